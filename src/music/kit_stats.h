// kit_stats.h -- what the kit's audio output has cost so far (measurement programs and tests).
#pragma once
#include <cstdint>

struct KitAudioStats {
    std::int64_t callback_nanos = 0;  // wall time spent inside the audio callback
    std::int64_t callbacks = 0;
    std::int64_t frames = 0;          // frames delivered to the output
    int rate = 0;                     // output frames per second
};

KitAudioStats kit_audio_stats();
