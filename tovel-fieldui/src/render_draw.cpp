// The renderer: each draw-list entry into the 2-D toolkit's layers. A sprite batch takes
// its texture and layer from its first record's sheet; each record becomes sprite cells.
// A text batch lays its text out with the game font and draws strips of that picture.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/sprite.h"
#include "tovel/fieldui/render.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;
using Opt = std::optional<desktop::ClutTexture>;

constexpr std::int16_t kUiLayer = 242;
constexpr std::size_t kStripGlyphs = 16;
constexpr std::uint32_t kStripWidth = 128;

std::optional<SheetTarget> target(const Opt& texture, std::int16_t layer) {
  if (!texture) return std::nullopt;
  return SheetTarget{&*texture, layer};
}

// One record into the sprite's pending cells, at the UI scale.
void draw_record(const SprRecord& r, bool corner_mode, bool swap_corners, float scale,
                 const desktop::Viewport& viewport, desktop::Sprite& sprite) {
  float x = r.x, y = r.y, w = r.width, h = r.height, ex = r.extra_x, ey = r.extra_y;
  if (scale != 1.0f) {
    if (r.scale_x == 1) {
      x = F::add(F::mul(F::sub(F::add(x, ex), r.anchor_x), scale), r.anchor_x);
      w = F::mul(w, scale);
      ex = 0;
    }
    if (r.scale_y == 1) {
      y = F::add(F::mul(F::sub(F::add(y, ey), r.anchor_y), scale), r.anchor_y);
      h = F::mul(h, scale);
      ey = 0;
    }
    if (r.scale_x != 0) x = F::add(x, 0.5f);
    if (r.scale_y != 0) y = F::add(y, 0.5f);
  }
  sprite.x = x, sprite.y = y, sprite.width = w, sprite.height = h;
  sprite.offset_x = ex, sprite.offset_y = ey;
  sprite.rotation = r.rotation != 0.0f ? std::optional<float>(r.rotation) : std::nullopt;
  sprite.cell_w = r.cell_w, sprite.cell_h = r.cell_h;
  sprite.grid_u = r.cell_u, sprite.grid_v = r.cell_v;
  sprite.columns = r.page;
  sprite.red = r.colour[0], sprite.green = r.colour[1], sprite.blue = r.colour[2];
  sprite.alpha = r.alpha;
  sprite.flip_x = r.mirror_x, sprite.flip_y = r.mirror_y;
  sprite.corner_colours.reset();
  if (corner_mode) {
    std::array<std::uint32_t, 4> corners = r.corners;
    if (swap_corners) std::swap(corners[1], corners[2]);
    sprite.corner_colours = corners;
  }
  if (!r.text) {
    sprite.draw_cell(r.cell, viewport);
    return;
  }
  for (const std::uint8_t byte : *r.text) {
    if (byte > 32) sprite.draw_cell(static_cast<std::uint8_t>(byte - 32), viewport);
    else sprite.x = F::add(sprite.x, sprite.width);
  }
}

void draw_with(const std::vector<SprRecord>& records, std::int16_t layer, std::int32_t tex_height,
               gs::TexRef texture, const RenderInput& input, desktop::Layers& layers) {
  if (records.empty()) return;
  const std::uint32_t low = records.front().sheet & 0xFF;
  const desktop::Viewport viewport =
      low == 20 || low == 21 ? desktop::Viewport::full_screen() : desktop::full_screen_scaled();
  desktop::Sprite sprite;
  sprite.texture = std::move(texture);
  sprite.tex_height = tex_height;
  sprite.layer = layer;
  sprite.pending.reserve(records.size());
  for (const SprRecord& r : records)
    draw_record(r, (r.sheet & 0xFF) == 4 || r.gouraud == 1, low == 2, input.scale, viewport, sprite);
  sprite.flush(layers);
}

void draw_records(const std::vector<SprRecord>& records, const RenderInput& input, desktop::Layers& layers,
                  std::optional<SheetTarget> forced) {
  if (records.empty()) return;
  const std::optional<SheetTarget> t = forced ? forced : sheet_target(records.front().sheet, input);
  if (!t) return;
  draw_with(records, t->layer, static_cast<std::int32_t>(t->texture->height), t->texture->tex_ref(), input, layers);
}

// A text laid out with the game font into a picture of 128 x 16 strips, sixteen glyphs
// each, pushed onto the layers; answers the picture's number and its height. A text of
// one strip takes the small picture.
std::pair<std::int32_t, std::int32_t> laid_out_strips(std::span<const std::uint8_t> text, const RenderInput& input,
                                                      desktop::Layers& layers) {
  const desktop::PlayerNames none{};
  const auto expanded = input.font->expand(text, input.names ? *input.names : none);
  desktop::TextStyle style = desktop::TextStyle::make(expanded.size() > kStripGlyphs ? 3 : 0, 0);
  input.font->measure(expanded, 0, kStripWidth, style.glyph_buffer);
  const auto index = static_cast<std::int32_t>(layers.textures.size());
  const auto rows = static_cast<std::int32_t>(style.text_rows);
  layers.textures.push_back(desktop::LayerText::make(std::move(style), index, *input.font));
  return {index, rows};
}

// A text pushed on a text-strip pen (128 x 16 cells) is a line of the game font, drawn as
// the first strip of its own picture where the pen stood. As sheet cells of the strip's
// size each of its characters would show sixteen letters of the ASCII sheet.
bool on_strip_pen(const SprRecord& r) { return r.cell_w == std::int32_t(kStripWidth) && r.cell_h == 16; }

void draw_strip_line(const SprRecord& r, const RenderInput& input, desktop::Layers& layers) {
  const auto [index, rows] = laid_out_strips(*r.text, input, layers);
  std::vector<SprRecord> strip{r};
  strip.front().text.reset();
  strip.front().cell = 0;
  draw_with(strip, kUiLayer, rows, gs::texref::Picture{index}, input, layers);
}

// A text layer's text becomes a picture of strips, and its sprites draw strips of it:
// sprite n shows the text's n-th strip, which is how the menus place their rows.
void draw_text_batch(const DrawEntry& e, const RenderInput& input, desktop::Layers& layers) {
  // Most text layers hold only strips; only a mixed one is split (a copy of its records).
  std::vector<SprRecord> split_cells, split_texts;
  const auto is_text = [](const SprRecord& r) { return r.text.has_value(); };
  const bool all_text = std::all_of(e.records.begin(), e.records.end(), is_text);
  const bool no_text = std::none_of(e.records.begin(), e.records.end(), is_text);
  if (!all_text && !no_text)
    for (const SprRecord& r : e.records) (r.text ? split_texts : split_cells).push_back(r);
  static const std::vector<SprRecord> kNone;
  const std::vector<SprRecord>& cells = no_text ? e.records : all_text ? kNone : split_cells;
  const std::vector<SprRecord>& texts = all_text ? e.records : no_text ? kNone : split_texts;
  if (!e.text.empty() && input.font) {
    // A text no sprite shows (the field texts while nothing draws a strip) is not laid out.
    if (!cells.empty()) {
      const auto [index, rows] = laid_out_strips(e.text, input, layers);
      draw_with(cells, kUiLayer, rows, gs::texref::Picture{index}, input, layers);
    }
  } else {
    // Without a text the sprites are pictures of their own sheet (a panel's face).
    draw_records(cells, input, layers, std::nullopt);
  }
  // Texts pushed on the layer itself are lines of the game font on a strip pen, else
  // ASCII-font cells whatever the layer's sheet.
  if (std::any_of(texts.begin(), texts.end(), on_strip_pen)) {
    std::vector<SprRecord> ascii;
    for (const SprRecord& r : texts)
      if (!on_strip_pen(r)) ascii.push_back(r);
      else if (input.font) draw_strip_line(r, input, layers);
    if (input.textures && input.textures->ascii_font)
      draw_records(ascii, input, layers, SheetTarget{&*input.textures->ascii_font, kUiLayer});
    return;
  }
  if (input.textures && input.textures->ascii_font)
    draw_records(texts, input, layers, SheetTarget{&*input.textures->ascii_font, kUiLayer});
}

}  // namespace

std::optional<SheetTarget> sheet_target(std::uint32_t sheet, const RenderInput& input) {
  if (!input.textures) return std::nullopt;
  const TextureSet& t = *input.textures;
  switch (sheet & 0xFF) {
    case 5: case 6: case 7: case 8: case 9: case 23: return std::nullopt;
    case 27: return target(t.window_frame, 243);
    case 10: case 11: return target(t.ascii_font, kUiLayer);
    case 21: return target(t.ascii_font, 240);
    case 12: {
      const std::size_t slot = (sheet >> 8) & 0xFF;
      if (slot >= input.faces.size()) return std::nullopt;
      const std::int32_t face = input.faces[slot];
      if (face < 0 || static_cast<std::size_t>(face) >= t.faces.size()) return std::nullopt;
      return target(t.faces[static_cast<std::size_t>(face)], kUiLayer);
    }
    case 13: case 14: case 15: case 22: return target(t.icons, kUiLayer);
    case 16: return target(t.window_background, kUiLayer);
    case 17: case 18: return target(t.gauge_window, kUiLayer);
    case 19: return target(t.group_picture, kUiLayer);
    case 20: return target(t.murk_screen, 128);
    case 24: return target(t.window_parts, kUiLayer);
    case 25: return target(t.extra_sheet, kUiLayer);
    default: return target(t.window_frame, kUiLayer);
  }
}

void render_draw_list(const DrawList& list, const RenderInput& input, desktop::Layers& layers) {
  for (const DrawEntry& e : list) {
    switch (e.kind) {
      case DrawKind::Sprites: draw_records(e.records, input, layers, std::nullopt); break;
      case DrawKind::Text: draw_text_batch(e, input, layers); break;
      case DrawKind::MessageBox:
        if (input.font && !e.message.empty()) {
          const desktop::PlayerNames none{};
          const desktop::ClutTexture* frame =
              input.textures && input.textures->window_frame ? &*input.textures->window_frame : nullptr;
          desktop::MessageBox::draw(e.message, layers, *input.font, input.names ? *input.names : none, frame);
        }
        break;
      case DrawKind::ScreenRect:
        layers.fade_screen(kUiLayer, e.from, e.to, static_cast<std::uint32_t>(std::max(e.step, 0)),
                           static_cast<std::uint32_t>(std::max(e.steps, 0)));
        break;
      case DrawKind::Prebuilt:
        if (e.items && !e.items->empty()) layers.push(241, std::exchange(*e.items, {}));
        break;
      case DrawKind::LaidText:
        // A page's cell texts are drawn in the font cells at their own positions.
        if (input.textures && input.textures->ascii_font)
          draw_records(e.records, input, layers, SheetTarget{&*input.textures->ascii_font, kUiLayer});
        break;
      case DrawKind::Animation: break;
    }
  }
}

}  // namespace tovel::fieldui
