#pragma once
// Two drawing steps of the game's scenes: the four-layer colour fade over the whole
// picture (the area's far and near fades, the game-over flash), and the squeeze that
// moves a finished frame's items into a rectangle of the screen (the game-over noise
// pressing the area's picture together).
#include <cstdint>

#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/frame.h"

namespace tovel {

// A fade and its freeze word: while the word is not 0 the fade neither draws nor moves.
struct FadeRecord {
  demo::ScreenFade fade;
  std::uint32_t freeze = 0;
};

// Draws every running layer as a full-screen fade at `layer`, then advances them a frame.
void draw_fade_layers(FadeRecord& record, desktop::Layers& layers, std::int16_t layer);

// The rectangle a squeezed picture is drawn into: design-space x, y, width and height
// (512 x 384), its half sizes and the scales.
struct SqueezeRect {
  float x = 0, y = 0, width = 0, height = 0, half_width = 0, half_height = 0, x_scale = 1, y_scale = 1;
};

// Moves one item so the frame's centre lands on the rectangle's centre, scaled, and
// narrows its scissor to the rectangle.
void squeeze_item(gs::GsItem& item, const SqueezeRect& squeeze);

}  // namespace tovel
