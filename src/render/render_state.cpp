// render_state.cpp -- the renderer's frame-to-frame state.
#include "render/render_state.h"

RenderState render_state;

void render_reset_state() { render_state = {}; }
