// A map's entry list into GS sprites: each quad placed through its sheet's transform,
// culled against the GS screen, and turned into a two-vertex sprite or a four-vertex
// strip of the sheet's texture.
#include "tovel/world/map/draw.h"

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/save_context.h"

namespace tovel::map {
namespace {

// The GS screen in 1/16 pixel.
constexpr std::int64_t kLeft = 0x7000, kRight = 0x9000, kTop = 0x7200, kBottom = 0x8E00;
constexpr std::int32_t kMirrorU = 0x20, kMirrorV = 0x40;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The GS frame pixel of a GS coordinate (the frame's top-left is 0x7000, 0x7200).
float frame_x(std::int64_t x) { return static_cast<float>(x - kLeft) * 0.0625f; }
float frame_y(std::int64_t y) { return static_cast<float>(y - kTop) * 0.0625f; }

}  // namespace

MapTransform MapTransform::of(const desktop::Viewport& view) {
  return {bits(view.scale_x), bits(view.scale_y), bits(view.offset_x), bits(view.offset_y)};
}

std::array<std::int32_t, 2> map_to_screen(const MapTransform& t, std::uint32_t x, std::uint32_t y) {
  return {ps2f::to_i32(ps2f::add(ps2f::mul(t.x_scale, x), t.x_offset)),
          ps2f::to_i32(ps2f::add(ps2f::mul(t.y_scale, y), t.y_offset))};
}

std::optional<MapCorners> sprite_corners(const MapQuad& q, bool turned, const MapTransform& t,
                                         std::int32_t texture_height) {
  // 1. The cell's texels in 1/16 texel, rows counted from the sheet's far end. Values
  // from the map wrap as 32-bit words did.
  const auto cw = static_cast<std::uint32_t>(q.texel_width) * 16u;
  const auto ch = static_cast<std::uint32_t>(q.texel_height) * 16u;
  const auto u0 = static_cast<std::uint32_t>(q.u);
  const std::uint32_t vtop = static_cast<std::uint32_t>(texture_height) * 16u - static_cast<std::uint32_t>(q.v) - 1u;
  // 2. The alpha through the map value as its scale.
  MapCorners out;
  out.alpha = static_cast<std::uint8_t>(ps2f::to_i32(ps2f::mul(ps2f::from_i32(q.alpha), q.value)));
  // 3. Mirrored spans start one sixteenth early, as the console sampled them.
  const bool mu = (q.blend & kMirrorU) != 0, mv = (q.blend & kMirrorV) != 0;
  const auto ua = static_cast<std::int32_t>(mu ? u0 + cw - 1u : u0);
  const auto ub = static_cast<std::int32_t>(mu ? u0 - 1u : u0 + cw);
  const auto va = static_cast<std::int32_t>(mv ? vtop - ch + 1u : vtop);
  const auto vb = static_cast<std::int32_t>(mv ? vtop : vtop - ch + 1u);
  if (turned) {
    // 4. Turned about the quad's origin offset; drawn only wholly on the screen.
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), ps2f::neg(q.angle));
    const ps2f::Vec4 w = ps2f::Mat4::apply(m, {q.width, 0, 0, ps2f::kOne});
    const ps2f::Vec4 h = ps2f::Mat4::apply(m, {0, q.height, 0, ps2f::kOne});
    const ps2f::Vec4 o = ps2f::Mat4::apply(m, {q.offset_x, q.offset_y, 0, ps2f::kOne});
    const std::uint32_t ox = ps2f::add(o.x, q.x), oy = ps2f::add(o.y, q.y);
    const std::array<std::array<std::uint32_t, 2>, 4> points{{
        {ox, oy},
        {ps2f::add(ox, h.x), ps2f::add(oy, h.y)},
        {ps2f::add(ox, w.x), ps2f::add(oy, w.y)},
        {ps2f::add(ps2f::add(ox, w.x), h.x), ps2f::add(ps2f::add(oy, w.y), h.y)},
    }};
    const std::array<std::array<std::int32_t, 2>, 4> texels{{{ua, va}, {ua, vb}, {ub, va}, {ub, vb}}};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto [gx, gy] = map_to_screen(t, points[i][0], points[i][1]);
      if (gx < kLeft || gx > kRight || gy < kTop || gy > kBottom) return std::nullopt;
      out.corners[i] = {gx, gy, texels[i][0], texels[i][1]};
    }
    out.count = 4;
    return out;
  }
  // 5. Plain: drawn while any part of it is on the screen.
  const auto [x0, y0] = map_to_screen(t, ps2f::add(q.x, q.offset_x), ps2f::add(q.y, q.offset_y));
  const std::int64_t w = ps2f::to_i32(ps2f::mul(q.width, t.x_scale));
  const std::int64_t hh = ps2f::to_i32(ps2f::mul(q.height, t.y_scale));
  if (x0 > kRight || x0 + w < kLeft || y0 > kBottom || y0 + hh < kTop) return std::nullopt;
  out.corners[0] = {x0, y0, ua, va};
  out.corners[1] = {static_cast<std::int32_t>(x0 + w), static_cast<std::int32_t>(y0 + hh), ub, vb};
  out.count = 2;
  return out;
}

std::vector<gs::GsItem> sprite_items(const MapSheet& sheet, const MapQuads& batch) {
  std::vector<gs::GsItem> out;
  const MapTransform t = MapTransform::of(sheet.view);
  const gs::Blend& blend = desktop::blend_mode(0);
  for (const MapQuad& q : batch.quads) {
    const std::optional<MapCorners> c = sprite_corners(q, batch.turned, t, sheet.height);
    if (!c) continue;
    const std::uint32_t colour = 0x808080u | std::uint32_t{c->alpha} << 24;
    if (c->count == 2) {
      out.push_back(desktop::sprite_item(c->corners[0], c->corners[1], colour, sheet.texture, sheet.view.scissor, blend));
      continue;
    }
    gs::GsBatch b;
    b.vertices.resize(4);
    for (std::size_t i = 0; i < 4; ++i) {
      const desktop::SpriteCorner& k = c->corners[i];
      b.vertices[i].x = frame_x(k.x);
      b.vertices[i].y = frame_y(k.y);
      b.vertices[i].u = static_cast<float>(k.u) * 0.0625f;
      b.vertices[i].v = static_cast<float>(k.v) * 0.0625f;
      b.vertices[i].rgba = {0x80, 0x80, 0x80, c->alpha};
    }
    b.texture = sheet.texture;
    b.tcc = 1;
    b.scissor = sheet.view.gs_scissor();
    b.z_write = 0;
    b.z_test = gs::ztst::kAlways;
    b.blend = blend;
    b.gouraud = 0;
    b.prim = 2;
    out.emplace_back(std::move(b));
  }
  return out;
}

void draw_map_sprites(std::span<const MapDrawEntry> entries, const SheetLookup& sheets, const StyleLookup& styles,
                      const desktop::KanjiFont* font, desktop::Layers& layers) {
  for (const MapDrawEntry& entry : entries) {
    if (const auto* batch = std::get_if<MapQuads>(&entry)) {
      if (const std::optional<MapSheet> sheet = sheets(batch->slot))
        layers.push(sheet->layer, sprite_items(*sheet, *batch));
      continue;
    }
    if (font == nullptr) continue;
    const auto& text = std::get<MapText>(entry);
    const std::optional<MapTextStyle> style = styles(text.style);
    if (!style) continue;
    // Map texts name no player, so no names are inserted.
    const desktop::PlayerNames names;
    const desktop::TextContext context{names, layers, *font};
    desktop::draw_text_at(context, style->layer, style->view, text.colour, text.text, std::bit_cast<float>(text.x),
                          std::bit_cast<float>(text.y));
  }
}

}  // namespace tovel::map
