// The pause screen: its three states, the dimming layer it borrows from the session's
// fade, and its two lines in the ASCII bitmap font.
#include "tovel/demo/pause.h"

#include <string>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/view.h"

namespace tovel::demo {
namespace {

// The top byte is the coverage, so the dimming runs from clear black to black at 0x58.
constexpr std::uint32_t kDimFrom = 0x00000000, kDimTo = 0x58000000;  // black at 0x58 of 0x80
constexpr std::size_t kTextColour = 20;

// The cell size, the step for a byte that draws nothing, and the first cell's place in the font
// texture. The small font's 2048 and 2688 are texel 128 and texel 168.
struct Glyphs {
  std::int32_t width, height;
  float advance;
  std::int32_t first_u, first_v;  // 1/16 texel
};
constexpr Glyphs kLarge{12, 16, 12.0f, 0, 0};
constexpr Glyphs kSmall{8, 12, 8.0f, 2048, 2688};

}  // namespace

// Takes the fade by value, so the dimming runs in the pause's own copy. The first step runs here
// with the same buttons, so a Start already in `pressed` can resume on the opening frame.
std::pair<Pause, PauseFrame> Pause::open(std::array<std::vector<std::uint8_t>, 2> texts, ScreenFade fade,
                                         bool show_start, std::uint32_t pressed) {
  Pause p;
  p.texts = std::move(texts);
  p.fade = fade;
  // With length 1 the first step draws counter 0 of 1 and later ones hold at 1 of 1. When all four
  // layers are busy this is -1, which clear ignores, so the pause then runs undimmed.
  p.dim = std::int16_t(p.fade.fade_to(1, kDimFrom, kDimTo));
  p.state = kShowing;
  PauseFrame first = p.step(show_start, pressed);
  return {std::move(p), std::move(first)};
}

PauseFrame Pause::step(bool show_start, std::uint32_t pressed) {
  PauseFrame out;
  if (state != kShowing) {
    // Resuming: one frame without the pause, then done for the session to close it.
    if (state == kResuming) state = kDone;
    out.finished = out.finished_too = 1;
    return out;
  }
  out.fades = fade.step();
  out.texts.push_back({texts[0], 1, 192.0f, 160.0f});
  if (show_start) {
    // Start counts only while its line is shown; without show_start the pause goes on.
    out.texts.push_back({texts[1], 0, 144.0f, 192.0f});
    if (pressed & kStart) {
      // The dimming goes at once, so the last frame with the texts is already bright.
      fade.clear(dim);
      state = kResuming;
    }
  }
  return out;
}

DataResult<SystemFont> load_system_font(const Archive& archive) {
  const std::string file = "xasc00";
  auto bytes = archive.read(file);
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  const auto object = qrs::object_index(*index, "TEX_xasc00");
  if (!object) return std::unexpected(DataError::not_found("xasc00::TEX_xasc00"));
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());
  for (const qrs::Texture& t : set->textures) {
    if (t.id != *object) continue;
    // The mask keeps the shift below 32 bits; a height_log2 of 8 gives 256 rows.
    return SystemFont{gs::texref::Named{file, t.id, t.palette_id}, std::int32_t(1u << (t.height_log2 & 31u))};
  }
  return std::unexpected(DataError::not_found("TEX_xasc00"));
}

desktop::Sprite SystemFont::sprite() const {
  desktop::Sprite s;
  s.texture = texture;
  s.tex_height = tex_height;
  s.red = s.green = s.blue = s.alpha = 0x80;
  s.columns = 16;
  s.layer = layer;
  return s;
}

void draw_pause_texts(desktop::Layers& layers, const SystemFont& font, std::span<const PauseText> texts) {
  draw_pause_texts(layers, font, texts, store::kanji_current().sprite_color_table);
}

void draw_pause_texts(desktop::Layers& layers, const SystemFont& font, std::span<const PauseText> texts,
                      std::span<const Rgba> colours) {
  // Entry 20 needs at least 21 colours, so this comes before the table is indexed.
  if (colours.size() <= kTextColour)
    fatal(fmt::format("pause: the sprite colour table has {} entries, entry {} is wanted", colours.size(),
                      kTextColour));
  const desktop::Viewport viewport = desktop::Viewport::full_screen();
  desktop::Sprite s = font.sprite();
  s.red = colours[kTextColour][0];
  s.green = colours[kTextColour][1];
  s.blue = colours[kTextColour][2];
  s.alpha = 0x80;
  for (const PauseText& text : texts) {
    const Glyphs& g = text.size_kind == 1 ? kLarge : kSmall;
    s.cell_w = g.width, s.cell_h = g.height;
    s.width = float(g.width), s.height = float(g.height);
    s.grid_u = g.first_u, s.grid_v = g.first_v;
    s.x = text.x, s.y = text.y;
    for (const std::uint8_t b : text.bytes) {
      if (b == 0) break;
      // Cells are numbered from the space: '!' (33) is cell 1 and 127 is cell 95.
      if (b > 32 && b < 128) s.draw_cell(std::uint8_t(b - 32), viewport);
      else s.x = desktop::Ps2F32::add(s.x, g.advance);  // spaces, controls and high bytes
    }
  }
  // One flush after the loop serves both lines, as the sprite's texture and colour stay the same
  // throughout.
  s.flush(layers);
}

}  // namespace tovel::demo
