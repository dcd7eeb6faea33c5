#pragma once
// The style of one element: a flexbox subset with lengths in px, rem or percent, box
// decoration (background, border, corner radius), inherited text properties, the
// pointer shape, and the hover look that recolours an element while the pointer is on it.
#include <cstdint>
#include <optional>

#include "tovel/ui/geometry.h"

namespace tovel::ui {

enum class Unit : std::uint8_t { Auto, Px, Rem, Percent };

struct Length {
  Unit unit = Unit::Auto;
  float value = 0;
  constexpr bool is_auto() const { return unit == Unit::Auto; }
  friend constexpr bool operator==(Length, Length) = default;
};

constexpr Length px(float v) { return {Unit::Px, v}; }
constexpr Length rem(float v) { return {Unit::Rem, v}; }
constexpr Length pct(float v) { return {Unit::Percent, v}; }
inline constexpr Length kAuto{};

struct Edges {
  Length top = px(0), right = px(0), bottom = px(0), left = px(0);
  static constexpr Edges all(Length v) { return {v, v, v, v}; }
  static constexpr Edges xy(Length x, Length y) { return {y, x, y, x}; }
};

enum class Direction : std::uint8_t { Row, Column };
enum class Align : std::uint8_t { Start, Center, End, Stretch };
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Position : std::uint8_t { Relative, Absolute };
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };
enum class FontWeight : std::uint8_t { Regular, SemiBold };
enum class Cursor : std::uint8_t {
  Default, Pointer, Text, ResizeUpDown, ResizeLeftRight, ResizeUpLeftDownRight, ResizeUpRightDownLeft, Move
};
// How a text element treats a line that does not fit its box.
enum class TextOverflow : std::uint8_t { Wrap, NoWrap, Ellipsis };

// Properties a child takes from its parent unless it sets its own.
struct TextStyle {
  std::optional<Color> color;
  std::optional<float> size;  // px
  std::optional<FontWeight> weight;
  std::optional<TextOverflow> overflow;
};

// Only colours and the pointer change on hover, so hovering never moves anything.
struct HoverStyle {
  std::optional<Color> background;
  std::optional<Color> text_color;
  std::optional<Color> border_color;
};

// Corner bits of `Style::rounded`.
inline constexpr std::uint8_t kTopLeft = 1, kTopRight = 2, kBottomRight = 4, kBottomLeft = 8;
inline constexpr std::uint8_t kTopCorners = kTopLeft | kTopRight;
inline constexpr std::uint8_t kAllCorners = kTopCorners | kBottomRight | kBottomLeft;

struct Style {
  Direction direction = Direction::Column;
  bool wrap = false;
  Align align_items = Align::Stretch;
  std::optional<Align> align_self;
  Justify justify = Justify::Start;
  Length gap = px(0);  // between items on the main axis, and between wrapped lines

  Length width, height;
  Length min_width, min_height;  // auto: a flex item does not shrink below its content
  Length max_width, max_height;
  float grow = 0;
  float shrink = 1;
  Length basis;

  Edges padding;
  Edges margin;
  float border_top = 0, border_right = 0, border_bottom = 0, border_left = 0;  // px
  Color border_color = kTransparent;
  Length radius = px(0);
  // The corners the radius rounds (kAllCorners, or kTopCorners for a tab-like cell whose
  // foot meets what lies below it square).
  std::uint8_t rounded = kAllCorners;
  std::optional<Color> background;

  Position position = Position::Relative;
  Length top, right, bottom, left;  // insets of an absolute element in its parent's padding box
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;

  std::optional<Cursor> cursor;
  float opacity = 1;
  TextStyle text;
};

}  // namespace tovel::ui
