#pragma once
// The launcher's own window frame: caption buttons with vector glyphs, the title bar
// that holds them, the resize band's edge test, the volume emblems, and the two path
// operations all these pictures are painted with.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/ui/element.h"

namespace tovel::ui::frame {

// A title-bar glyph, one byte: 0 minimize, 1 maximize, 2 restore (shown instead of
// maximize while the window is maximized), 3 close.
enum class CaptionKind : std::uint8_t { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };
using FrameGlyph = CaptionKind;

inline constexpr float kBarHeight = 32;
inline constexpr float kButtonWidth = 46;
inline constexpr float kButtonBox = 3 * kButtonWidth;  // the three buttons at the top right
inline constexpr float kResizeBand = 5;
inline constexpr float kGlyphCanvas = 16;

// A colour as four floats from 0 to 1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
  static Rgba of(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
  Color color() const;
};

// The closed polygon through the points, filled; a path that cannot be built paints
// nothing and says nothing.
void fill_polygon(Painter& window, std::span<const Point> points, Rgba colour);
// The lines through the points (back to the first when `closed`), `line_width` wide.
void stroke_polyline(Painter& window, std::span<const Point> points, bool closed, Rgba colour, float line_width);

// The glyph's open polylines around the centre of its canvas.
std::vector<std::vector<Point>> frame_glyph_polylines(CaptionKind kind, Point centre);
void paint_frame_glyph(CaptionKind kind, Rect bounds, Painter& window);
// 0xD85158 behind the close button, 0x1E304A behind the others.
HoverStyle frame_button_hover(CaptionKind kind);
// A 46-px button as high as the bar, marked as a frame control, holding the glyph's
// 16 x 16 canvas; the title bar adds the click.
Element caption_button(std::string id, CaptionKind kind, WindowControl control);
Element frame_button(std::string id, CaptionKind kind, WindowControl control);

struct TitleBarActions {
  std::function<void(EventContext&)> minimize;
  std::function<void(EventContext&)> toggle_maximize;
  std::function<void(EventContext&)> close;  // asks the caller whether the window may close
};
// The bar: "frame-bar" with the title "tovel quodle" and the buttons "frame-min",
// "frame-max" (the restore glyph while maximized) and "frame-close". A double press on
// the bar runs the window system's title-bar action, a right click opens the window menu.
Element title_bar(bool maximized, TitleBarActions actions);

// The edge or corner of a window of size `window` under the point: 5 px bands, with no
// edge inside the button box at the top right.
std::optional<ResizeEdge> resize_edge(Point p, Size window);
Cursor resize_cursor(ResizeEdge edge);

// Volume emblems: volume number 0 to 3 (any other number draws volume 0's).
void paint_volume_emblem(std::uint8_t volume, Rect bounds, Painter& window);
// The emblem canvas, as wide and as high as its box.
Element volume_emblem(std::uint8_t volume);

}  // namespace tovel::ui::frame
