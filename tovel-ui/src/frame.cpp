/*
 * Draws the window's own frame and the volume emblems, and decides which edge a pointer would
 * resize. The title bar is an element tree whose buttons paint their glyphs as polylines through a
 * canvas, while clicks go to the actions the caller passed in. The bar's press handler and the
 * edge test both leave out the same button area at the top right, so the two must change together.
 * Nothing here keeps state between calls.
 */
#include "tovel/ui/frame.h"

#include <cmath>

#include "tovel/ui/palette.h"

namespace tovel::ui::frame {
namespace {

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. Values outside are clamped, but NaN and
// both infinities give 0, since rounding them to an integer has no usable result.
std::uint8_t channel(float v) {
  float c = std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::lround(c * 255));
}

constexpr float kTwoPi = 6.28318530717958647692f;

// 72 points, 5 degrees apart, without repeating the first at the end; an outline therefore has to
// be stroked as closed.
std::vector<Point> circle(Point c, float r) {
  std::vector<Point> pts(72);
  for (int i = 0; i < 72; ++i) {
    float a = float(i) / 72 * kTwoPi;
    pts[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  return pts;
}

}  // namespace

Color Rgba::color() const { return {channel(r), channel(g), channel(b), channel(a)}; }

void fill_polygon(Painter& window, std::span<const Point> points, Rgba colour) {
  (void)window.fill_path(points, colour.color());
}

void stroke_polyline(Painter& window, std::span<const Point> points, bool closed, Rgba colour, float line_width) {
  (void)window.stroke_path(points, closed, colour.color(), line_width);
}

// Offsets are pixels from the centre `c`, so a glyph keeps its size whatever its bounds. The lines
// are stroked open, which is why the squares repeat their first corner as the last point.
std::vector<std::vector<Point>> frame_glyph_polylines(CaptionKind kind, Point c) {
  auto at = [c](float dx, float dy) { return Point{c.x + dx, c.y + dy}; };
  switch (kind) {
    case CaptionKind::Minimize:
      return {{at(-5, 0.5f), at(5, 0.5f)}};
    case CaptionKind::Maximize:
      return {{at(-5, -5), at(5, -5), at(5, 5), at(-5, 5), at(-5, -5)}};
    case CaptionKind::Restore:
      // The front square comes first. The second line is the same square moved by (3, -3), drawn
      // only where the front one does not hide it: from the front's top edge at (-2, -2) round to
      // its right edge at (3, 3).
      return {{at(-5, -2), at(3, -2), at(3, 6), at(-5, 6), at(-5, -2)},
              {at(-2, -2), at(-2, -5), at(6, -5), at(6, 3), at(3, 3)}};
    case CaptionKind::Close:
      return {{at(-5, -5), at(5, 5)}, {at(5, -5), at(-5, 5)}};
  }
  return {};
}

void paint_frame_glyph(CaptionKind kind, Rect bounds, Painter& window) {
  for (const auto& line : frame_glyph_polylines(kind, bounds.center()))
    stroke_polyline(window, line, false, Rgba::of(palette::kText), 1);
}

HoverStyle frame_button_hover(CaptionKind kind) {
  return {.background = kind == CaptionKind::Close ? palette::kFailure : palette::kSubtleHover};
}

// Carries the look and the window-control role but no click handler; `title_bar` attaches one to
// each of its buttons.
Element caption_button(std::string id, CaptionKind kind, WindowControl control) {
  return div().id(std::move(id)).row().w(px(kButtonWidth)).h(pct(100)).flex_none()
      .items(Align::Center).justify(Justify::Center)
      .window_control(control).hover(frame_button_hover(kind))
      .child(canvas([kind](Painter& p, Rect b) { paint_frame_glyph(kind, b, p); })
                 .size(px(kGlyphCanvas), px(kGlyphCanvas)).flex_none());
}

Element frame_button(std::string id, CaptionKind kind, WindowControl control) {
  return caption_button(std::move(id), kind, control);
}

Element title_bar(bool maximized, TitleBarActions actions) {
  // Wraps an action as a click handler that owns it. An empty action is skipped, yet the redraw is
  // still requested, and it comes after the action so the new frame is asked for once its changes
  // are made.
  auto clicked = [](std::function<void(EventContext&)> f) {
    return [f = std::move(f)](EventContext& ctx, const MouseEvent&) {
      if (f) f(ctx);
      ctx.request_redraw();
    };
  };
  auto buttons = div().row().h(pct(100))
      .child(caption_button("frame-min", CaptionKind::Minimize, WindowControl::Minimize)
                 .on_click(clicked(std::move(actions.minimize))))
      .child(caption_button("frame-max", maximized ? CaptionKind::Restore : CaptionKind::Maximize,
                            WindowControl::Maximize)
                 .on_click(clicked(std::move(actions.toggle_maximize))))
      .child(caption_button("frame-close", CaptionKind::Close, WindowControl::Close)
                 .on_click(clicked(std::move(actions.close))));
  return div().id("frame-bar").row().w(pct(100)).h(px(kBarHeight)).flex_none()
      .items(Align::Center).justify(Justify::SpaceBetween)
      .bg(palette::kSidebar).border_widths(0, 0, 1, 0).border_color(palette::kLine)
      .window_control(WindowControl::Drag)
      .on_mouse_down([](EventContext& ctx, const MouseEvent& ev) {
        // Returning here leaves the event to propagate; a left press on the rest of the bar is
        // stopped below, whether single or double.
        if (ev.button != MouseButton::Left || !ctx.window()) return;
        Size s = ctx.window()->size();
        if (ev.position.y < kBarHeight && ev.position.x >= s.w - kButtonBox) return;  // the buttons take it
        // Where the window system moves the window itself the press never gets here;
        // elsewhere the double press is the one thing left to do.
        if (ev.clicks == 2) ctx.window()->titlebar_double_click();
        ctx.stop_propagation();
      })
      .on_right_click([](EventContext& ctx, const MouseEvent& ev) {
        if (ctx.window()) ctx.window()->show_window_menu(ev.position);
      })
      .child(div().padding({px(0), px(0), px(0), px(12)}).text_size(12).text_color(palette::kTextDim)
                 .child(text("tovel quodle").nowrap()))
      .child(std::move(buttons));
}

// The button area is ruled out first, so a press there reaches the buttons even within the resize
// band. Top and bottom are tested before the sides, and each checks left and right itself, which
// is how corners win: (0, 0) gives TopLeft, not Left. The comparisons are strict, so a point
// exactly `kResizeBand` from the left is outside that band. Away from all bands there is no edge.
std::optional<ResizeEdge> resize_edge(Point p, Size w) {
  if (p.x >= w.w - kButtonBox && p.y < kBarHeight) return std::nullopt;
  bool left = p.x < kResizeBand, right = p.x > w.w - kResizeBand;
  if (p.y < kResizeBand) return left ? ResizeEdge::TopLeft : right ? ResizeEdge::TopRight : ResizeEdge::Top;
  if (p.y > w.h - kResizeBand)
    return left ? ResizeEdge::BottomLeft : right ? ResizeEdge::BottomRight : ResizeEdge::Bottom;
  if (left) return ResizeEdge::Left;
  if (right) return ResizeEdge::Right;
  return std::nullopt;
}

// Opposite edges and opposite corners share a cursor, as they resize along the same line.
Cursor resize_cursor(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Top: case ResizeEdge::Bottom: return Cursor::ResizeUpDown;
    case ResizeEdge::Left: case ResizeEdge::Right: return Cursor::ResizeLeftRight;
    case ResizeEdge::TopLeft: case ResizeEdge::BottomRight: return Cursor::ResizeUpLeftDownRight;
    case ResizeEdge::TopRight: case ResizeEdge::BottomLeft: return Cursor::ResizeUpRightDownLeft;
  }
  return Cursor::Default;
}

// Paints one of four line drawings centred in the box, except the stripes of volume 1, which start
// from its left edge. Radii and spacings are fixed pixels, so a larger box gives more room around
// the drawing rather than a larger one.
void paint_volume_emblem(std::uint8_t volume, Rect b, Painter& window) {
  // Anything above 3 is drawn as volume 0, which also keeps the palette index within 0..3.
  if (volume > 3) volume = 0;
  Rgba colour = Rgba::of(palette::kVolume[volume]);
  Point c = b.center();
  switch (volume) {
    case 0:
      for (float r : {12.0f, 24.0f, 36.0f}) stroke_polyline(window, circle(c, r), true, colour, 1.5f);
      fill_polygon(window, circle(c, 4), colour);
      break;
    case 1:
      // Stripes 14 px apart along x at every height, every third one thick.
      for (int k = -4; k <= 11; ++k) {
        float x = b.x + 14.0f * float(k);
        Point line[] = {{x, b.y + b.h}, {x + 0.55f * b.h, b.y}};
        stroke_polyline(window, line, false, colour, ((k % 3) + 3) % 3 == 0 ? 3.0f : 1.2f);
      }
      break;
    case 2:
      // 16 rays, 22.5 degrees apart, ending 40 px and 26 px from the centre in turn. They start at
      // 10 px, which leaves a 6 px gap around the disc of radius 4.
      for (int k = 0; k < 16; ++k) {
        float a = float(k) / 16 * kTwoPi, r = k % 2 == 0 ? 40.0f : 26.0f;
        Point ray[] = {{c.x + 10 * std::cos(a), c.y + 10 * std::sin(a)}, {c.x + r * std::cos(a), c.y + r * std::sin(a)}};
        stroke_polyline(window, ray, false, colour, 1.5f);
      }
      fill_polygon(window, circle(c, 4), colour);
      break;
    // Volume 3: nested squares of 16, 40 and 64 px a side, crossed by a bar 88 px long that
    // reaches 12 px past the largest on both sides.
    default:
      for (float s : {8.0f, 20.0f, 32.0f}) {
        Point sq[] = {{c.x - s, c.y - s}, {c.x + s, c.y - s}, {c.x + s, c.y + s}, {c.x - s, c.y + s}};
        stroke_polyline(window, sq, true, colour, 1.5f);
      }
      {
        Point bar[] = {{c.x - 44, c.y}, {c.x + 44, c.y}};
        stroke_polyline(window, bar, false, colour, 3);
      }
      break;
  }
}

// Fills its parent; the volume is captured by value, so the paint callback does not depend on this
// call's argument.
Element volume_emblem(std::uint8_t volume) {
  return canvas([volume](Painter& p, Rect b) { paint_volume_emblem(volume, b, p); }).size(pct(100), pct(100));
}

}  // namespace tovel::ui::frame
