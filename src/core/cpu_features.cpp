// cpu_features.cpp -- the processor's answers, kept after the first question.
#include "core/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
bool cpu_has_avx2() {
    // The static local is initialised once, on the first call, and that is thread-safe under
    // C++11, so later calls return the kept answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

bool cpu_has_avx512() {
    // AVX2 is also required so that callers taking this path need not check cpu_has_avx2
    // separately.
    static const bool yes =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
    return yes;
}

bool cpu_has_bmi2() {
    static const bool yes = __builtin_cpu_supports("bmi2");
    return yes;
}
#else
// Elsewhere each answer is no.
bool cpu_has_avx2() { return false; }
bool cpu_has_avx512() { return false; }
bool cpu_has_bmi2() { return false; }
#endif
