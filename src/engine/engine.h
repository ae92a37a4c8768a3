// engine.h -- start-up, the main loop and shutdown: the one place that knows every subsystem.
#pragma once
#include <cstdint>

struct VideoMode;

// The engine's own state: engine_reset_state puts a fresh record in place.
struct EngineState {
    // Drawing order, rebuilt every frame: entry `layer` holds the index of the object at that layer.
    std::int32_t draw_order[1000] = {};
    // The mode the start-up set, handed back at shutdown.
    VideoMode* video_mode_record = nullptr;
};
extern EngineState engine_state;
inline std::int32_t (&draw_order)[1000] = engine_state.draw_order;

// The renderer's tables, built once in the order the start-up builds them (radial order, light,
// ripple, blend and mix tables). The ripple map is built later, once the scene is set.
void build_effect_tables();
// The first start-up stage: VBE check, buffers, renderer tables, built-in pictures. Ends the
// process on a missing VBE 2.0 BIOS (status 0).
void engine_init();
// The last shutdown stage: frees the ripple map and draw_buffer, shuts the music down if it was
// set up.
void engine_shutdown();

// The whole run: start-up, main loop, shutdown. Returns the exit status (0 after a normal run).
int engine_run();
// engine_run in its parts, for drivers that run the frames themselves (fuzzing, long runs):
// every start-up step before the main loop, and every shutdown step after it (returns 0).
void engine_startup();
int engine_finish();
// One pass of the main loop body, from the buffer swap to the frame count; used by engine_run
// and by tests.
void run_frame();
// The exit test at the top of the main loop: 1 when the loop must end.
int frame_exit_test();

// A fresh EngineState (tests).
void engine_reset_state();
// Every subsystem's state back to its start-up value, in one call: the base (buffers, pictures,
// stop request, tick counters), input, video, renderer, scene, clock, soundtrack, kit, editor
// and the engine's own. The host keeps its configuration (tests set it with host_reset_for_tests).
void reset_all_state();
