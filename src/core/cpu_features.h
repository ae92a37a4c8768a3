// cpu_features.h -- what this processor's vector units offer, asked once. The fast paths check
// these before they take their AVX2 or AVX-512 bodies; on other processors (and in the web page)
// every answer is no and the plain loops run.
#pragma once

bool cpu_has_avx2();
// AVX-512 with 16-bit lanes (F and BW), on a processor that has AVX2 as well.
bool cpu_has_avx512();
bool cpu_has_bmi2();
