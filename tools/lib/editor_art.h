// editor_art.h -- our pictures for the editor: its twenty buttons and fields, the ten counter
// digits and the empty-sprite picture.
#pragma once
#include <string>
#include <vector>
#include "canvas.h"

struct NamedPicture {
    std::string name;  // base name of its file: "addspr", "_0", "NOOBJ", ...
    Canvas picture;
};

// The twenty button and field pictures, in the engine's button order (addspr, menu, ...).
std::vector<NamedPicture> editor_button_pictures();
// The counter digits "_0" .. "_9": white on black, 10 x 10, with a black outer border.
std::vector<NamedPicture> digit_pictures();
// "NOOBJ": what an object without a sprite of its own shows.
NamedPicture empty_sprite_picture();
