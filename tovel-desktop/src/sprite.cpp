/*
 * Turns cells of a sprite sheet into textured GS batches, with an optional dark copy beneath each
 * one. Sprite::draw_cell() works out the colour and texel rectangle, then takes the two-vertex
 * path for upright sprites of one colour or the four-vertex path for rotation and corner colours.
 * Both paths add to the sprite's pending list and move its position on by one cell, so successive
 * calls set cells side by side. Nothing reaches the layers until flush() hands over the list.
 * Screen corners and texels are in sixteenths until a batch's vertices are made.
 */
#include "tovel/desktop/sprite.h"

#include <cmath>

#include "gs_units.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

using F = Ps2F32;

// The GS screen in 1/16 pixel: x 1792 to 2304, y 1824 to 2272.
constexpr std::int64_t kAreaLeft = 0x7000, kAreaRight = 0x9000, kAreaTop = 0x7200, kAreaBottom = 0x8E00;

// An alpha byte scaled as the console did: in its floats, truncated, the low byte kept.
std::uint32_t scaled_alpha(std::uint32_t alpha, float scale) {
  // The result wraps instead of saturating: 128 at a scale of 2 is 256, which leaves 0, and 200 at
  // 1.5 leaves 44.
  return static_cast<std::uint32_t>(trunc_i32(F::mul(F::from_i32(static_cast<std::int32_t>(alpha)), scale))) & 0xFFu;
}

std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) { return (colour & 0xFFFFFFu) | alpha << 24; }

// A GS corner moved one design unit (the viewport's scale) right or down, and back, in
// the console's floats: the way there and back can land one unit off.
std::int32_t nudged(std::int32_t c, float scale) { return trunc_i32(F::add(F::from_i32(c), scale)); }
std::int32_t unnudged(std::int32_t c, float scale) { return trunc_i32(F::sub(F::from_i32(c), scale)); }

constexpr std::uint32_t kShadowColour = 0x101010;

}  // namespace

gs::GsItem sprite_item(const SpriteCorner& a, const SpriteCorner& b, std::uint32_t colour,
                       const std::optional<gs::TexRef>& texture, std::uint64_t scissor, const gs::Blend& blend) {
  gs::GsBatch batch;
  fill_sprite(batch, a, b, colour, texture, scissor, blend);
  return batch;
}

// The two corners are opposite ends of an upright rectangle. The vertex list is replaced, not
// extended, so a batch can be filled again.
void fill_sprite(gs::GsBatch& batch, const SpriteCorner& a, const SpriteCorner& b, std::uint32_t colour,
                 const std::optional<gs::TexRef>& texture, std::uint64_t scissor, const gs::Blend& blend) {
  const auto rgba = rgba_bytes(colour);
  auto vertex = [&](const SpriteCorner& c) {
    gs::GsVertex v;
    v.x = frame_x(c.x);
    v.y = frame_y(c.y);
    // Texels arrive in sixteenths: 24 becomes 1.5.
    v.u = static_cast<float>(c.u) * 0.0625f;
    v.v = static_cast<float>(c.v) * 0.0625f;
    v.rgba = rgba;
    return v;
  };
  batch.vertices = {vertex(a), vertex(b)};
  batch.texture = texture;
  batch.wrap = {};
  batch.tcc = 1;
  batch.bilinear = 0;
  batch.tfx = 0;
  batch.scissor = Viewport{scissor}.gs_scissor();
  // Depth is neither tested nor written, so the order of submission alone decides what covers
  // what.
  batch.z_write = 0;
  batch.z_test = gs::ztst::kAlways;
  batch.blend = blend;
  batch.gouraud = 0;
  batch.prim = 0;
}

// Acts only on batches of exactly two vertices and leaves other items as they are.
void inset_sprite_uv(gs::GsItem& item, float du, float dv) {
  auto* batch = std::get_if<gs::GsBatch>(&item);
  if (!batch || batch->vertices.size() != 2) return;
  auto pull = [](float& a, float& b, float inset) {
    const float d = b - a;
    // Ends closer than twice the inset stay put, since they would otherwise meet or cross. The
    // sign follows the span's direction: with an inset of 0.5, 0 to 16 becomes 0.5 to 15.5 and a
    // mirrored 16 to 0 becomes 15.5 to 0.5.
    if (std::fabs(d) > 2 * inset) {
      const float s = std::copysign(inset, d);
      a += s;
      b -= s;
    }
  };
  auto& v = batch->vertices;
  pull(v[0].u, v[1].u, du);
  pull(v[0].v, v[1].v, dv);
}

// Returns the origin, the origin plus v, plus u, and plus both, the order in which
// draw_four_vertex() lists its texels and colours. Each corner is summed in console floats and
// converted to GS units by itself.
std::array<std::pair<std::int32_t, std::int32_t>, 4> sprite_corners(const Viewport& vp, float ox, float oy,
                                                                    std::array<float, 2> u,
                                                                    std::array<float, 2> v) {
  const float ux = F::add(ox, u[0]), uy = F::add(oy, u[1]);
  return {vp.to_gs(ox, oy), vp.to_gs(F::add(ox, v[0]), F::add(oy, v[1])), vp.to_gs(ux, uy),
          vp.to_gs(F::add(v[0], ux), F::add(v[1], uy))};
}

void Sprite::draw_cell(std::uint8_t cell, const Viewport& viewport) {
  const std::uint32_t a = scaled_alpha(alpha, alpha_scale);
  const std::uint32_t colour = red | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16 | a << 24;

  // The cell's texel rectangle in 1/16 texel, V running down from the sheet's far end.
  // Values from tables wrap as the console's 32-bit integers did.
  const std::uint32_t cols = columns >= 2 ? static_cast<std::uint32_t>(columns) : 1u;
  // Cells are numbered along the rows: with 4 columns, cell 6 is column 2 of row 1. Fewer than 2
  // columns count as one, which makes the cell number the row.
  const std::uint32_t col = cell % cols, row = cell / cols;
  const auto cw = static_cast<std::uint32_t>(cell_w) * 16u, ch = static_cast<std::uint32_t>(cell_h) * 16u;
  const std::uint32_t u0 = col * cw + static_cast<std::uint32_t>(grid_u), u1 = u0 + cw;
  // Both V ends are inclusive. On a sheet 256 high, row 1 of cells 32 high with no grid offset
  // starts at 4096 - 1 - 512 = 3583 and ends at 3583 - 512 + 1 = 3072.
  const std::uint32_t v0 = static_cast<std::uint32_t>(tex_height) * 16u - 1u - (row * ch + static_cast<std::uint32_t>(grid_v));
  // A mirrored span is sampled one sixteenth of a texel early, as the console did.
  const std::array<std::int32_t, 4> uv = {
      static_cast<std::int32_t>(flip_x ? u1 - 1u : u0), static_cast<std::int32_t>(flip_x ? u0 - 1u : u1),
      static_cast<std::int32_t>(v0), static_cast<std::int32_t>(v0 - ch + 1u)};

  if (rotation || corner_colours) {
    std::array<std::uint32_t, 4> colours{colour, colour, colour, colour};
    if (corner_colours)
      for (int i = 0; i < 4; ++i) {
        // Corner colours replace the sprite's own colour entirely; each brings its own alpha,
        // which is scaled separately.
        const std::uint32_t c = (*corner_colours)[static_cast<std::size_t>(i)];
        colours[static_cast<std::size_t>(i)] = with_alpha(c, scaled_alpha(c >> 24, alpha_scale));
      }
    draw_four_vertex(viewport, uv, colours);
  } else {
    draw_two_vertex(viewport, uv, colour);
  }
}

// The UV insets are applied on this path only.
void Sprite::draw_two_vertex(const Viewport& vp, const std::array<std::int32_t, 4>& uv, std::uint32_t colour) {
  const auto [gx, gy] = vp.to_gs(x + offset_x, y + offset_y);
  const std::int64_t w = trunc_i32(F::mul(width, vp.scale_x));
  const std::int64_t h = trunc_i32(F::mul(height, vp.scale_y));
  const auto [left_u, right_u, v0, v1] = uv;
  const std::int32_t top_v = flip_y ? v1 : v0, bottom_v = flip_y ? v0 : v1;
  const auto& mode = blend_mode(blend);

  std::int32_t cx = gx, cy = gy;
  // Pass 0 is the shadow and pass 1 the sprite, so the sprite lies on top. With a single free
  // place left the shadow takes it, and pass 1 then returns without drawing the sprite or moving
  // the position.
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    if (pending.size() >= max_items) return;  // neither drawn nor moved
    std::uint32_t c = colour;
    if (pass == 0) {
      cx = nudged(gx, vp.scale_x);
      cy = nudged(gy, vp.scale_y);
      c = with_alpha(kShadowColour, colour >> 24);
    } else if (shadow) {
      cx = unnudged(cx, vp.scale_x);
      cy = unnudged(cy, vp.scale_y);
    }
    // The bounds are inclusive. A sprite outside them adds no item, but the position below still
    // moves on. The sums are 64-bit because w and h are.
    if (cx <= kAreaRight && cx + w >= kAreaLeft && cy <= kAreaBottom && cy + h >= kAreaTop) {
      auto item = sprite_item({cx, cy, left_u, top_v},
                              {static_cast<std::int32_t>(cx + w), static_cast<std::int32_t>(cy + h), right_u, bottom_v},
                              c, texture, vp.scissor, mode);
      if (inset_u != 0 || inset_v != 0) inset_sprite_uv(item, inset_u, inset_v);
      pending.push_back(std::move(item));
    }
  }
  x += width;
}

void Sprite::draw_four_vertex(const Viewport& vp, const std::array<std::int32_t, 4>& uv,
                              const std::array<std::uint32_t, 4>& colours) {
  using Corners = std::array<std::pair<std::int64_t, std::int64_t>, 4>;
  Corners main{}, dark{};
  // Without rotation the position moves right by the width alone.
  float step_x = width, step_y = 0;
  if (!rotation) {
    const auto [gx, gy] = vp.to_gs(x + offset_x, y + offset_y);
    const std::int64_t w = trunc_i32(F::mul(width, vp.scale_x));
    const std::int64_t h = trunc_i32(F::mul(height, vp.scale_y));
    auto quad = [&](std::int64_t qx, std::int64_t qy) {
      // Top left, bottom left, top right, bottom right: texels and colours are matched to these by
      // index, and on_screen() relies on 0 and 3 being opposite corners.
      return Corners{{{qx, qy}, {qx, qy + h}, {qx + w, qy}, {qx + w, qy + h}}};
    };
    main = quad(gx, gy);
    dark = quad(nudged(gx, vp.scale_x), nudged(gy, vp.scale_y));
  } else {
    // With y running down, a positive angle turns the sprite anticlockwise. At a quarter turn a
    // width of 10 gives eu of about (0, -10), so the next cell is placed above this one.
    const float c = std::cos(*rotation), s = std::sin(*rotation), ns = -s;
    const float ox = F::sub(F::mul(c, offset_x), F::mul(ns, offset_y));
    const float oy = F::add(F::mul(ns, offset_x), F::mul(c, offset_y));
    const float px = F::add(ox, x), py = F::add(oy, y);
    const std::array<float, 2> eu = {F::sub(F::mul(c, width), F::mul(ns, 0.0f)),
                                     F::add(F::mul(ns, width), F::mul(c, 0.0f))};
    const std::array<float, 2> ev = {F::sub(F::mul(c, 0.0f), F::mul(ns, height)),
                                     F::add(F::mul(ns, 0.0f), F::mul(c, height))};
    auto widen = [](const std::array<std::pair<std::int32_t, std::int32_t>, 4>& p) {
      Corners out{};
      for (std::size_t i = 0; i < 4; ++i) out[i] = {p[i].first, p[i].second};
      return out;
    };
    main = widen(sprite_corners(vp, px, py, eu, ev));
    // The shadow is displaced along the screen's axes, not the sprite's, so it falls right and
    // down at any angle.
    dark = widen(sprite_corners(vp, F::add(px, 1.0f), F::add(py, 1.0f), eu, ev));
    step_x = eu[0];
    step_y = eu[1];
  }

  const auto [left_u, right_u, v0, v1] = uv;
  const std::array<std::pair<std::int32_t, std::int32_t>, 4> texels = {
      {{left_u, v0}, {left_u, v1}, {right_u, v0}, {right_u, v1}}};
  const bool rotated = rotation.has_value();
  auto on_screen = [&](const Corners& q) {
    // An upright quad needs only to overlap the area, while a rotated one passes when one of its
    // corners lies inside.
    if (!rotated) return q[0].first <= kAreaRight && q[0].second <= kAreaBottom && q[3].first >= kAreaLeft && q[3].second >= kAreaTop;
    for (const auto& [qx, qy] : q)
      if (qx >= kAreaLeft && qx <= kAreaRight && qy >= kAreaTop && qy <= kAreaBottom) return true;
    return false;
  };
  auto emit = [&](const Corners& q, bool dark_copy) {
    // Leaves only this helper: unlike on the two-vertex path, the position still moves on when the
    // list is full.
    if (pending.size() >= max_items || !on_screen(q)) return;
    gs::GsBatch b;
    b.vertices.resize(4);
    for (std::size_t i = 0; i < 4; ++i) {
      auto& v = b.vertices[i];
      v.x = frame_x(q[i].first);
      v.y = frame_y(q[i].second);
      v.u = static_cast<float>(texels[i].first) * 0.0625f;
      v.v = static_cast<float>(texels[i].second) * 0.0625f;
      // The dark copy takes each corner's own alpha, so it fades along with the sprite.
      v.rgba = rgba_bytes(dark_copy ? with_alpha(kShadowColour, colours[i] >> 24) : colours[i]);
    }
    b.texture = texture;
    b.tcc = 1;
    b.scissor = vp.gs_scissor();
    b.z_write = 0;
    b.z_test = gs::ztst::kAlways;
    b.blend = blend_mode(blend);
    b.gouraud = corner_colours ? 1 : 0;
    b.prim = 2;
    pending.emplace_back(std::move(b));
  };
  if (shadow) emit(dark, true);
  emit(main, false);
  x = F::add(x, step_x);
  y = F::add(y, step_y);
}

// The whole list goes to the layer in drawing order, and the count against max_items starts again
// from zero.
void Sprite::flush(Layers& layers) {
  Batch batch = std::move(pending);
  pending.clear();
  layers.push(layer, std::move(batch));
}

}  // namespace tovel::desktop
