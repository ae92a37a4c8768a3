// reset_all.cpp -- every subsystem's state back to its start-up value, for tests and fuzzing.
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/autosave.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "engine/engine.h"
#include "engine/picture_watch.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "platform/video.h"
#include "render/render_state.h"
#include "scene/scene.h"

void reset_all_state() {
    // The soundtrack first: it frees its module through the kit.
    playback_reset_state();
    kit_reset_for_tests();
    timeline_reset_state();
    tick_reset_state();
    scene_reset_state();
    autosave_reset_state();  // first among the editor's: it stops the writer thread
    undo_reset_state();
    editor_reset_state();  // after the scene: it installs its keyframe listener
    render_reset_state();
    input_reset_state();
    video_reset_state();
    picture_watch_reset();
    engine_reset_state();
    core_reset_state();
}
