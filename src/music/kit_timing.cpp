// kit_timing.cpp -- what the clock needs to know of a module: its positions' row counts, and
// when each row is heard, from one silent pass in the same slices as playback.
#include <cstring>
#include "music/kit.h"
#include "music/kit_internal.h"
#include "music/kit_stats.h"

std::int32_t kit_module_layout(KitModule* module, KitSongLayout* layout) {
    if (module == nullptr || layout == nullptr) {
        kit_note_error(KIT_ERR_BAD_ARGUMENT);
        return 0;
    }
    *layout = KitSongLayout{};
    const std::int32_t orders = openmpt_module_get_num_orders(module->mod);
    for (std::int32_t order = 0; order < orders; ++order) {
        // A skip or end marker in the order list names no pattern: no rows.
        const std::int32_t pattern = openmpt_module_get_order_pattern(module->mod, order);
        const bool real = pattern >= 0 && pattern < openmpt_module_get_num_patterns(module->mod);
        layout->position_rows.push_back(real ? openmpt_module_get_pattern_num_rows(module->mod, pattern) : 0);
    }
    layout->seconds = openmpt_module_get_duration_seconds(module->mod);
    return 1;
}

std::int32_t kit_module_row_starts(KitModule* module, KitRowStarts* starts) {
    if (module == nullptr || starts == nullptr) {
        kit_note_error(KIT_ERR_BAD_ARGUMENT);
        return 0;
    }
    *starts = KitRowStarts{};
    // A player of its own, so that the pass leaves the playing one as it was.
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(module->bytes.data(), module->bytes.size(),
                                                             openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                                             nullptr, &error, nullptr, nullptr);
    if (mod == nullptr) {
        kit_note_error(error == OPENMPT_ERROR_OUT_OF_MEMORY ? KIT_ERR_NO_MEMORY : KIT_ERR_BAD_MODULE);
        return 0;
    }
    // The row lengths depend on the rate (libopenmpt rounds the frames of a tick), so the pass
    // runs at the output's own rate. Mono and the shortest interpolation cost the least; neither
    // changes when a row starts. The song ends exactly where it would start again.
    const int rate = kit_audio_stats().rate > 0 ? kit_audio_stats().rate : 48000;
    openmpt_module_set_repeat_count(mod, 0);
    openmpt_module_ctl_set_text(mod, "play.at_end", "stop");
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    starts->rate = rate;
    float slice[kSliceFrames];
    std::int64_t frame = 0;
    for (;;) {
        const std::size_t got = openmpt_module_read_float_mono(mod, rate, kSliceFrames, slice);
        if (got == 0) break;
        // Playback labels a slice with the row of its last frame and reports that row from the
        // slice's first frame on; the same here.
        const std::int32_t position = openmpt_module_get_current_order(mod);
        const std::int32_t row = openmpt_module_get_current_row(mod);
        if (starts->rows.empty() || starts->rows.back().position != position || starts->rows.back().row != row) {
            starts->rows.push_back(KitRowStart{position, row, frame});
        }
        frame += std::int64_t(got);
    }
    starts->end_frame = frame;
    openmpt_module_destroy(mod);
    return 1;
}
