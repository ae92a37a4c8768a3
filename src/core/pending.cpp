// pending.cpp -- TEMPORARY weak placeholders so the engine links while subsystems are being
// written in parallel. A real (strong) definition anywhere overrides each one. This file is
// deleted once every subsystem is in; never add behaviour here.
#include <cstdlib>
#include "core/engine.h"
#include "editor/editor.h"
#include "host/host.h"
#include "platform/input.h"
#include "platform/video.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"

#define W __attribute__((weak))

// host services the editor calls (the host layer defines them)
W bool dos_findfirst(const char*, int, DosFind*) { return false; }
W bool dos_findnext(DosFind*) { return false; }
W void con_printf(const char*, ...) {}
W void host_reset_for_tests(const HostConfig&) {}
W void host_mouse_set(int, int, int) {}
W void host_keyboard_byte(std::uint8_t) {}
