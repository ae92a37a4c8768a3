// web_host.h -- what the page's program needs from the web backend beyond host.h: the browser's
// main loop and the page's own elements.
#pragma once
#include <cstdint>
#include <vector>

// One pass of the program's main loop; false when the run has ended.
using WebStep = bool (*)();
// Hands the main loop to the browser: before every `step` the backend plays the timer calls and
// queues the sound due by then. Returns at once; the browser calls back once a display frame.
void web_run_main_loop(WebStep step);
// Tells the page the run is over (it offers a replay); status 0 after a normal end.
void web_run_ended(int status);
// Writes `bytes` base64-encoded as the text of the page's element with id `frame`.
void web_publish_frame(const std::vector<std::uint8_t>& bytes);
// A line of the page's element `status`: the frame, the scene clock (ticks since the demo's
// start) and the heard row, which
// the page completes with its audio clock (a browser test follows the sync through it).
void web_report_status(long frame, std::int32_t scene_ticks, std::int32_t position, std::int32_t row);
