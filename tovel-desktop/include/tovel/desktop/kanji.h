#pragma once
// The game font and text layout. Every text the game shows is drawn with one bitmap font
// in two sizes (8 x 16 and 12 x 20), taken from the console executable's tables, and
// coloured through the palette of "xasc00". Drawing a line takes two steps, as on the
// console: the glyphs are rendered into a small 4-bit picture (the style's glyph buffer,
// stored upside down), and the line is then laid out as sprite quads sampling that
// picture, each with a drop shadow, in GS coordinates and clipped to the screen.
//
// Texts are the game's byte strings: ASCII, a few Shift-JIS symbols, and the escapes
// "#0"/"#1" (the names), "#B", "#G", "#R", "#Y", "#W" (colours) and "%" glyph escapes.
// Every walk goes over nul_padded_copy, so it may look two bytes past any position.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/error.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

class Layers;

using TextBytes = std::span<const std::uint8_t>;

// The bytes of an ASCII literal as a game text, for callers that hold their texts as
// string views.
inline TextBytes text_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The text up to its first NUL (or all of it) and three NULs after it.
std::vector<std::uint8_t> nul_padded_copy(TextBytes text);

// The name a "#0" ("#1") escape inserts. The counters measure an inserted name one level
// deep: they measure the name with no names at hand, so its own "#0" and "#1" count 0,
// just as expand inserts names without expanding them again. A name comes from the save
// block, which a card import brings from outside; a name holding "#0" must not make a
// counter call itself without end.
TextBytes inserted_name(const PlayerNames* names, std::uint8_t letter);

// The decimal digits of the value over sixteen places, the last min(digits, 16) of them;
// pad 0 drops leading zeros, 1 writes them as spaces, 2 as zeros.
std::vector<std::uint8_t> format_number(std::int32_t value, std::uint32_t digits, std::uint32_t pad);

// The style and scratch state of one text draw; a screen keeps one from frame to frame.
struct TextStyle {
  std::vector<std::uint8_t> glyph_buffer;  // 64 bytes a row, the lowest row on screen first
  std::uint64_t text_rows = 0;
  std::uint64_t max_quads = 0;
  std::uint64_t blend_mode = 0;  // blend_modes entry, clamped to 8
  std::uint64_t glyph_count = 0;  // out: glyphs the last layout rendered
  std::uint64_t quad_count = 0;   // 0 between layouts
  std::uint32_t colour = 0x80808080;  // r in bits 0-7 up to a in 24-31; 0x80 full
  float alpha_scale = 1.0f;
  float x = 0, y = 0;  // the pen, design space; layouts advance x
  float x_offset = 0, y_offset = 0;
  // Out: the last segment placed.
  float last_width = 0, cell_height = 0;
  std::int32_t last_width_px = 0, cell_height_px = 0, last_u = 0, last_v = 0;
  std::uint8_t shadow = 1;
  std::uint8_t size_class = 0;  // 0 small, 1 small fixed-pitch, 2 large, 3 large fixed-pitch

  // A picture of 1024 << k bytes and 16 << k rows, k = min(n, 3); large classes need k = 3.
  static TextStyle make(std::uint32_t n, std::uint64_t max_quads);
};

// One sprite of a laid-out line: GS coordinates in 1/16 pixel, texels of the text picture
// in 1/16 texel.
struct TextQuad {
  std::array<std::uint8_t, 4> rgba{};
  std::int32_t u0 = 0, v0 = 0, x0 = 0, y0 = 0, u1 = 0, v1 = 0, x1 = 0, y1 = 0;
  std::uint8_t shadow = 0;  // 1 for the drop shadow under a text quad
  bool operator==(const TextQuad&) const = default;
};

// What a text takes when it is laid out in lines of one picture band each.
struct TextSize {
  std::uint32_t lines = 0;  // bands filled: 16 glyphs a line (10 in the large classes)
  std::uint32_t width = 0;  // the widest line's advance in design pixels
  bool operator==(const TextSize&) const = default;
};

struct KanjiFont {
  struct Glyph {
    std::array<std::uint8_t, 128> pixels{};  // 16 rows of 8 palette indices, top first
    std::int16_t trim = 0;
  };

  std::vector<std::uint8_t> small_glyphs;  // 8 x 16 cells, 16 a row, 64 bytes a pixel row
  std::vector<std::uint8_t> large_glyphs;  // 12 x 20 cells, 16 a row, 96 bytes a pixel row
  std::vector<std::int16_t> small_trims;   // empty columns of each glyph, classes 0 and 1
  std::vector<std::int16_t> large_trims;   // classes 2 and 3
  std::vector<std::uint32_t> palette;      // "CLT_xasc00": r in bits 0-7 up to a in 24-31
  // The colour escapes' table (the current volume's sprite_color_table, which the store
  // keeps for the process); an escape's index past its end stops the process.
  std::span<const Rgba> colours;

  // "xasc00"'s palette and the volume's tables; the archive's and readers' errors,
  // NotFound "CLT_xasc00" when the file has no such palette, or NotFound with the store's
  // text when it cannot give a Fonts or Kanji group.
  static DataResult<KanjiFont> load(std::uint8_t volume, const Archive& archive);
  // The tables of the Fonts and Kanji groups: the current volume's, with the glyph rows
  // and trims past the small tables' ends from the font's volume.
  static KanjiFont load_tables(std::uint8_t volume, std::vector<std::uint32_t> palette);

  // The small glyph of a character 0x20 to 0x7F with its trim; none for the others.
  std::optional<Glyph> glyph(std::uint8_t c) const;
  // The text with its names inserted (as they are) and its symbols turned into glyph
  // escapes; no NUL.
  std::vector<std::uint8_t> expand(TextBytes text, const PlayerNames& names) const;
  // The width in design pixels as the layout advances through the text.
  std::uint32_t line_width(TextBytes text, std::uint8_t size_class, const PlayerNames& names) const;
  // Renders an expanded text into a picture of `rows` rows (writes outside the picture are
  // dropped); the glyphs rendered.
  std::uint64_t render_glyphs(TextBytes expanded, std::uint8_t size_class, std::int32_t rows,
                              std::span<std::uint8_t> picture) const;
  // Renders an expanded text into `glyph_buffer` (64 bytes a pixel row, as a style's) and
  // measures it: its first line starts at pen x, every line is cut at `line_width`, so a
  // screen can cut the picture into cells of one line each and size the window around it.
  TextSize measure(TextBytes expanded, std::int32_t x, std::uint32_t line_width, std::span<std::uint8_t> glyph_buffer,
                   std::uint8_t size_class = 0) const;
  // Renders the text into the style's picture and lays out its first `limit` glyphs (every
  // glyph when the limit's top bit is set) as quads from the style's pen.
  std::vector<TextQuad> layout(TextStyle& style, TextBytes text, std::uint32_t limit, const Viewport& viewport,
                               const PlayerNames& names) const;

  // The advance of glyph g in a size class, and the trim table entry (0 when missing).
  std::int32_t advance(std::uint32_t glyph, std::uint8_t size_class) const;
  std::int16_t trim(std::uint32_t glyph, bool large) const;

 private:
  std::uint32_t width_of(TextBytes text, std::uint8_t size_class, const PlayerNames* names) const;
};

// The frame's picture of a drawn text: the glyph buffer as a 128-pixel-wide Indexed4
// texture with the font's palette, its id the text's place in the Layers' list.
struct LayerText {
  static gs::GsFileTexture make(const TextStyle& style, std::int32_t index, const KanjiFont& font);
  // The same, the style's picture moved in (the style keeps an empty one).
  static gs::GsFileTexture make(TextStyle&& style, std::int32_t index, const KanjiFont& font);
};

// The sprite of one quad, sampling the frame's text picture `index`.
gs::GsItem text_quad_item(const TextQuad& quad, std::uint64_t scissor, std::int32_t index, const gs::Blend& blend);
// The same written into a default batch, whose vertex list keeps its room.
void fill_text_quad(gs::GsBatch& batch, const TextQuad& quad, std::uint64_t scissor, std::int32_t index,
                    const gs::Blend& blend);

// What the desktop screens' one-call text draw needs.
struct TextContext {
  const PlayerNames& names;
  Layers& layers;
  const KanjiFont& font;
};

// One line in a fresh style (8192-byte picture, 16 quads, class 0, with shadows).
void draw_text_at(const TextContext& context, std::int16_t layer, const Viewport& viewport, std::uint32_t colour,
                  TextBytes text, float x, float y);

}  // namespace tovel::desktop
