#pragma once
// Cells of a texture sheet drawn as GS quads: window frames, icons, cursors, menu parts.
// The owner fills a Sprite's fields, draws cells with a Viewport (each moves the pen by
// the quad's width) and flushes the pending items into the frame's Layers as one batch.
// Axis-aligned cells of one colour become two-vertex GS sprites; rotated cells and cells
// with per-corner colours become four-vertex strips.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// GS coordinates (1/16 pixel) and texel coordinates (1/16 texel) of one quad corner.
struct SpriteCorner {
  std::int32_t x = 0, y = 0, u = 0, v = 0;
};

// A two-vertex GS sprite from corner a to corner b in one colour (R in bits 0-7, alpha
// in 24-31), sampling the texture when one is given.
gs::GsItem sprite_item(const SpriteCorner& a, const SpriteCorner& b, std::uint32_t colour,
                       const std::optional<gs::TexRef>& texture, std::uint64_t scissor, const gs::Blend& blend);
// The same written into a default batch, whose vertex list keeps its room.
void fill_sprite(gs::GsBatch& batch, const SpriteCorner& a, const SpriteCorner& b, std::uint32_t colour,
                 const std::optional<gs::TexRef>& texture, std::uint64_t scissor, const gs::Blend& blend);

// Pulls the sampled area of a two-vertex item inward by du and dv texels on each side,
// where its span is wider than twice that; other items are left alone.
void inset_sprite_uv(gs::GsItem& item, float du, float dv);
inline void inset_half_texel(gs::GsItem& item) { inset_sprite_uv(item, 0.5f, 0.5f); }

// The GS corners of a quad at the design-space origin with edge vectors u and v:
// top-left, bottom-left, top-right, bottom-right.
std::array<std::pair<std::int32_t, std::int32_t>, 4> sprite_corners(const Viewport& viewport, float origin_x,
                                                                    float origin_y, std::array<float, 2> u,
                                                                    std::array<float, 2> v);

struct Sprite {
  std::vector<gs::GsItem> pending;
  std::optional<gs::TexRef> texture;
  std::optional<float> rotation;  // radians
  std::uint64_t blend = 0;        // blend_modes entry, clamped to 8
  std::uint64_t max_items = 1024;
  float inset_u = 0, inset_v = 0;  // texels, two-vertex items only
  std::int32_t tex_height = 0;     // texels; cell rows count from the sheet's far end
  std::uint8_t red = 0x80, green = 0x80, blue = 0x80;
  std::uint8_t alpha = 0x80;
  float alpha_scale = 1.0f;
  float offset_x = 0, offset_y = 0;  // from the pen, design units, rotated with the quad
  float x = 0, y = 0;                // the pen
  float width = 0, height = 0;       // the quad; the pen advances by width
  std::int32_t cell_w = 0, cell_h = 0;  // texels
  std::int32_t grid_u = 0, grid_v = 0;  // origin of the grid, 1/16 texel
  std::int32_t columns = 1;             // below 2 counts as 1
  std::int16_t layer = 0;
  bool shadow = false;  // a dark copy one design unit right and down, drawn first
  bool flip_x = false;
  bool flip_y = false;  // two-vertex items only
  // Top-left, bottom-left, top-right, bottom-right; they force the four-vertex form.
  std::optional<std::array<std::uint32_t, 4>> corner_colours;

  void draw_cell(std::uint8_t cell, const Viewport& viewport);
  // Pushes the pending items as one batch at the sprite's layer and empties the list.
  void flush(Layers& layers);

 private:
  // uv: the left and right u (flip_x applied) and V0, V1, in 1/16 texel.
  void draw_two_vertex(const Viewport& vp, const std::array<std::int32_t, 4>& uv, std::uint32_t colour);
  void draw_four_vertex(const Viewport& vp, const std::array<std::int32_t, 4>& uv,
                        const std::array<std::uint32_t, 4>& colours);
};

}  // namespace tovel::desktop
