#pragma once
// Fly texts: the damage numbers, miss texts, experience gains and level-down texts that
// float up over a character, and the 16 fly-number slots. Each text is drawn glyph by
// glyph from the sprite font of "xasc00" on 2-D layer 242, with a dark shadow under
// every glyph. Floats are console float bits; every conversion to an integer truncates.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Archive;
struct Effect;
}  // namespace tovel
namespace tovel::desktop {
class Layers;
struct Viewport;
}  // namespace tovel::desktop

namespace tovel::effect {

class EffectHost;
struct EffectView;

using FlyBytes = std::vector<std::uint8_t>;
using FlyColour = std::array<std::uint8_t, 4>;  // a sprite colour table entry, RGBA

inline constexpr std::int16_t kFlyLayer = 242;
inline constexpr std::size_t kFlyLineBytes = 15;

// The group's texts in Shift-JIS and the powers of ten numbers are cut with.
struct FlyStrings {
  FlyBytes miss, ff_miss, ff_exp, ff_level_down;
  std::array<std::int32_t, 9> pow10{};

  static FlyStrings from_group(const Effect& group);
};

// One glyph sprite: texture corners in 1/16 texel, screen corners in GS units.
struct FlyGlyph {
  std::int32_t red = 0, green = 0, blue = 0, alpha = 0;
  std::int32_t u_a = 0, v_a = 0, x_a = 0, y_a = 0;
  std::int32_t u_b = 0, v_b = 0, x_b = 0, y_b = 0;
  std::uint8_t shadow = 0;
  friend bool operator==(const FlyGlyph&, const FlyGlyph&) = default;
};

// One row of the font's mode table.
struct FlyMode {
  std::uint32_t cell_w = 0, cell_h = 0;  // floats
  std::int32_t cell_w_texels = 0, cell_h_texels = 0;
  std::int32_t origin_u = 0, origin_v = 0;
  std::int32_t columns = 1;
};
inline constexpr std::array<FlyMode, 4> kFlyModes{{
    {0x41000000u, 0x41400000u, 8, 12, 2048, 2688, 16},
    {0x41400000u, 0x41800000u, 12, 16, 0, 0, 16},
    {0x41200000u, 0x41400000u, 10, 12, 2048, 1536, 12},
    {0x41600000u, 0x41800000u, 14, 16, 3072, 0, 4},
}};

namespace fly_flag {
inline constexpr std::uint32_t kShadow = 0x10, kMirrorU = 0x20, kMirrorV = 0x40;
}

// The glyph pen: the colour, the cell and the sprites emitted this frame.
struct FlyStyle {
  std::vector<FlyGlyph> glyphs;
  std::uint32_t red = 128, green = 128, blue = 128;
  std::int32_t alpha = 128;
  std::uint64_t glyph_count = 0;
  std::uint64_t glyph_limit = 160;
  std::uint32_t flags = 1;
  std::uint32_t alpha_scale = 0x3F800000u;
  std::uint32_t offset_x = 0, offset_y = 0;
  std::uint32_t pen_x = 0, pen_y = 0;
  std::uint32_t cell_w = 0, cell_h = 0;
  std::int32_t cell_w_texels = 0, cell_h_texels = 0;
  std::int32_t origin_u = 0, origin_v = 0;
  std::int32_t columns = 1;
  std::int32_t texture_height = 256;

  // Copies the mode's row into the cell when its low four bits name one.
  void set_mode(std::int32_t mode);
  // Red, green and blue from entry clamp(colour, 0, 23) of the table.
  void set_colour(std::span<const FlyColour> colours, std::int32_t colour);
  // The glyph rule: one sprite (and its shadow) per byte above 32, the pen advancing by
  // a cell for every byte.
  void draw_text(std::span<const std::uint8_t> bytes, const desktop::Viewport& viewport);
};

// The font texture the glyphs sample.
struct FlyFont {
  std::string file;
  std::int32_t texture = 0;
  std::int32_t palette = 0;
  std::uint32_t width = 0, height = 0;
};

struct FlyLine {
  FlyBytes text;
  std::int32_t colour = 0;
  std::int32_t life = 0;
  std::uint32_t scale_x = 0, scale_y = 0;
  std::int16_t alpha = 0;
  std::int16_t x_offset = 0;
  std::int16_t y_offset = 0;
  std::int16_t pending_rise = 0;
  std::int16_t mode = 0;
};

// All texts of one character: a ring of 16 lines, the newest at `newest`.
struct FlyText {
  std::array<FlyLine, 16> lines{};
  std::int16_t count = 0;
  std::int16_t newest = 0;
  std::int16_t x = 0, y = 0;
  std::uint8_t visible = 0;
  std::int32_t kind = 0;
  std::int32_t id = 0;
  // Whether x and y were ever set: a text whose head never projected has nowhere to go.
  std::uint8_t anchored = 0;

  void add_line(std::span<const std::uint8_t> text, std::int32_t colour, std::int16_t mode, std::uint32_t scale_x,
                std::uint32_t scale_y, FlyStyle& pen);
  // The `n`-th line counted back from the newest (0 is the newest).
  const FlyLine& back(std::size_t n) const { return lines[(std::size_t(newest) + 16 * 16 - n) % 16]; }
  FlyLine& back(std::size_t n) { return lines[(std::size_t(newest) + 16 * 16 - n) % 16]; }
  // One frame of rising and fading.
  void age();
  void draw(FlyStyle& pen, std::span<const FlyColour> colours, const desktop::Viewport& viewport) const;
};

struct FlyTexts {
  // The text into its character's record (kind odd) or the unanchored one; its index.
  static std::size_t push(std::vector<FlyText>& list, std::span<const std::uint8_t> text, std::int32_t colour,
                          std::int16_t mode, std::int32_t kind, std::int32_t id, std::uint32_t scale_x,
                          std::uint32_t scale_y, FlyStyle& pen);
  // A number, growing with its size, or the miss text for -1.
  static std::size_t push_number(std::vector<FlyText>& list, const FlyStrings& strings, std::int32_t colour,
                                 std::int32_t value, std::int32_t kind, std::int32_t id, FlyStyle& pen);
  // A number followed by the experience suffix.
  static std::size_t push_number_suffix(std::vector<FlyText>& list, const FlyStrings& strings, std::int32_t colour,
                                        std::int32_t value, std::int32_t kind, std::int32_t id, FlyStyle& pen);
  // Anchors, rises and fades every character's texts; a gone character's record goes
  // once its last line has faded.
  static void update(std::vector<FlyText>& list, EffectHost& host, const EffectView& view);
  // Hands the frame's glyphs to layer 242 as one batch and empties the pen.
  static void draw(FlyStyle& pen, const FlyFont& font, desktop::Layers& layers);
};

struct FlySlot {
  FlyBytes text;
  ps2f::Vec4 position;
  std::int32_t colour = 0;
  std::int32_t timer = 0;  // 0: free
  std::int32_t number = 0;
  std::int32_t x_offset = 0;
  std::uint32_t scale_x = 0x3F800000u, scale_y = 0x3F800000u;
};

struct FlySlots {
  static void step_draw(std::span<FlySlot> slots, bool freeze, FlyStyle& pen, const EffectView& view,
                        std::span<const FlyColour> colours, const desktop::Viewport& viewport);
};

DataResult<FlyFont> load_fly_font(const Archive& archive);

// The fly-font bytes of a number: byte 33 + digit, byte 55 for the minus sign.
FlyBytes int_to_fly_string(std::span<const std::int32_t> pow10, std::int32_t value, std::int32_t places);
// width + 1 ASCII bytes: the sign cell, then the last `width` digits right-aligned.
FlyBytes format_padded_number(std::int32_t width, std::int32_t value, std::int32_t sign);

struct SlotPoint {
  bool ok = false;
  std::int32_t x = 0, y = 0;  // GS 12.4
};
// A slot's world point on the GS screen; not ok behind the camera.
SlotPoint project_slot_point(const ps2f::Mat4& world_to_screen, const ps2f::Vec4& position);

}  // namespace tovel::effect
