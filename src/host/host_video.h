// host_video.h -- recording a run to a video file through ffmpeg (--video FILE), shared by the
// host's own files. Nothing outside src/host includes this.
#pragma once
#include <cstdint>
#include <string>
#include "host/host.h"

// Checks that the recording can be made (known extension, ffmpeg on PATH, FILE's folder
// writable) and starts the encoder. False with the reason in *error.
bool video_open(const HostConfig& config, std::string* error);
bool video_active();
// One presented frame: the 640 x 480 framebuffer, or null when text mode shows (black).
// False when the encoder stopped taking frames (the recording is then thrown away).
bool video_frame(const std::uint16_t* framebuffer640x480);
// What is heard, in the order it is heard (interleaved 16-bit stereo).
void video_audio_rate(int rate);
void video_audio(const std::int16_t* frames, int count);
// Ends the recording: the encoder is finished, the soundtrack muxed in, and the result takes
// FILE's name. On any failure nothing is left under FILE's name.
void video_finish();
// Ends the recording and throws it away (a run that failed).
void video_abort();
