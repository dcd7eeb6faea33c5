#pragma once
// Every field UI drawing is a list of sprite and text records with a pen: a draw sets the
// pen (position, size, cell, page, colour, alpha, mirror flags) and pushes a cell or a
// text; the record takes a copy of the pen. The renderer turns each record into sprite cells.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;
using ColourRow = std::array<std::uint8_t, 4>;  // a sprite colour table entry

// The default sheet's low byte: no texture of its own (the window frame draws it).
inline constexpr std::uint32_t kDefaultSheet = 24;

struct SprPen {
  // The scale pair: flag 1 scales that axis around its anchor at a UI scale other than 1.
  std::int32_t scale_x = 0;
  float anchor_x = 0;
  std::int32_t scale_y = 0;
  float anchor_y = 0;
  std::int32_t setting = 20;  // stays with the pen
  float x = 0, y = 0;         // design-space pixels
  float width = 0, height = 0;
  float extra_x = 0, extra_y = 0;
  float rotation = 0;  // radians
  std::int32_t cell_w = 0, cell_h = 0;  // texels
  std::int32_t cell_u = 0, cell_v = 0;  // sixteenths of a texel
  std::int32_t page = 1;                // cells in one row of the grid
  std::int32_t alpha = 128;
  std::uint32_t sheet = kDefaultSheet;  // low byte: texture and depth; sheet 12: byte 1 the face slot
  std::uint8_t gouraud = 0;
  std::array<std::array<std::uint8_t, 3>, 4> corners{};
  std::uint8_t style = 0;
  std::array<std::uint8_t, 3> colour{128, 128, 128};
  // The cell sampled right to left, and bottom to top (the latter on plain upright cells
  // only, as the desktop sprite draws them); the draw that sets one clears it.
  bool mirror_x = false, mirror_y = false;
  bool operator==(const SprPen&) const = default;
};

struct SprRecord {
  std::optional<Bytes> text;  // none: a sprite cell
  std::int32_t scale_x = 0;
  float anchor_x = 0;
  std::int32_t scale_y = 0;
  float anchor_y = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float extra_x = 0, extra_y = 0, rotation = 0;
  std::int32_t cell_w = 0, cell_h = 0, cell_u = 0, cell_v = 0, page = 1;
  std::array<std::uint8_t, 3> colour{};
  std::uint8_t alpha = 0;
  std::uint32_t sheet = kDefaultSheet;
  std::uint8_t gouraud = 0;
  std::array<std::uint32_t, 4> corners{};  // ABGR, alpha in the high byte
  std::uint8_t style = 0;
  std::uint8_t cell = 0;  // 0 for texts
  bool mirror_x = false, mirror_y = false;
  bool operator==(const SprRecord&) const = default;
};

struct SprList {
  std::vector<SprRecord> records;
  SprPen pen;
  // Byte buffers of texts already drawn, which this list's next texts are copied into, so
  // a steady frame's texts take no new room.
  std::vector<Bytes> text_room;

  // The pen's colour from entry n of the sprite colour table; an n past its end stops.
  void set_sprite(std::span<const ColourRow> table, std::size_t n);
  // Cell 255 pushes nothing; any other appends a sprite record and moves the pen one width.
  void push_sprite(std::uint8_t cell);
  // Appends a text record (an empty text too) and moves the pen one width a byte.
  void push_text(std::span<const std::uint8_t> bytes);
  // A number as its decimal text record (a minus sign first when negative).
  void set_number(std::int32_t n);
  // Both scale flags and anchors back to 0.
  void reset_scale();
  // The records, moved out; the pen stays.
  std::vector<SprRecord> take() { return std::exchange(records, {}); }
};

// The two-part banner the world asks for, with its counters and styles.
struct Banner {
  SprList list;
  std::int32_t counter = 90, length = 90;
  std::int32_t alpha = 0;
  float scale = 2.0f, lift = 0.0f;
  std::int32_t style_a = 0, style_b = 0;
};

// One frame of the banner: true while it runs, false in the frame it ends.
bool banner_step(Banner& banner, std::span<const ColourRow> colours);

}  // namespace tovel::fieldui
