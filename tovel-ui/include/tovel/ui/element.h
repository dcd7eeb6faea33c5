#pragma once
// The element tree the launcher rebuilds on every render: boxes, text, images and
// canvases with a style, an optional id (the key of the state kept between renders:
// hover, press, focus, scroll) and listeners. Builders chain:
//
//   div().id("frame-bar").row().items(Align::Center).bg(Color::rgb(0x0B1421))
//        .child(text("tovel quodle").text_size(12))
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/ui/geometry.h"
#include "tovel/ui/painter.h"
#include "tovel/ui/style.h"

namespace tovel::ui {

enum class MouseButton : std::uint8_t { Left, Middle, Right };

struct MouseEvent {
  Point position;
  MouseButton button = MouseButton::Left;
  int clicks = 1;  // 2 for the second press of a double click
  bool held = false;  // a move while a button is down (a drag)
};

struct Modifiers {
  bool control = false, alt = false, shift = false, platform = false, function = false;
  bool any() const { return control || alt || shift || platform || function; }
};

// Key names are lower case: "up", "enter", "space", "escape", "backspace", "pageup", "a".
struct KeyEvent {
  std::string key;
  std::string text;  // what the key typed, empty when nothing
  bool repeat = false;
  Modifiers modifiers;
};

// A game controller's button going down; the button names are SDL's ("a", "dpup", ...).
struct PadEvent {
  std::string button;
  int controller = 0;
};

// A region of a client-drawn frame as the window system should treat it.
enum class WindowControl : std::uint8_t { None, Drag, Minimize, Maximize, Close };

enum class ResizeEdge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };

// The window seen from a listener. The real window implements it; tests pass a fake.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual Size size() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_active() const = 0;
  virtual bool client_decorated() const = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void titlebar_double_click() = 0;
  virtual void show_window_menu(Point at) = 0;
  virtual void close() = 0;
  virtual std::optional<std::string> clipboard_text() const = 0;
  virtual void set_clipboard_text(const std::string& text) = 0;
};

// Handed to every listener: the window, and the ways a listener steers the dispatch.
class EventContext {
 public:
  explicit EventContext(WindowOps* window) : window_(window) {}
  WindowOps* window() const { return window_; }
  void stop_propagation() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  void request_redraw() { redraw_ = true; }
  bool redraw_requested() const { return redraw_; }
  // Key events go to the element with this id (and bubble from it) until changed.
  void focus(std::string id) { focus_ = std::move(id); }
  const std::optional<std::string>& focus_request() const { return focus_; }

 private:
  WindowOps* window_;
  bool stopped_ = false;
  bool redraw_ = false;
  std::optional<std::string> focus_;
};

using MouseListener = std::function<void(EventContext&, const MouseEvent&)>;
using KeyListener = std::function<void(EventContext&, const KeyEvent&)>;
using PadListener = std::function<void(EventContext&, const PadEvent&)>;
using HoverListener = std::function<void(EventContext&, bool hovered)>;
using DropListener = std::function<void(EventContext&, std::span<const std::string> paths)>;
using PaintStep = std::function<void(Painter&, Rect bounds)>;

// Pixels of a picture held in memory, straight RGBA, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A scroll position owned by the caller (kept across renders in its state), and a
// request to bring a child into view at the next layout.
class ScrollHandle {
 public:
  struct State {
    float offset = 0;
    float max_offset = 0;
    std::optional<std::size_t> reveal_child;
  };
  ScrollHandle() : state_(std::make_shared<State>()) {}
  float offset() const { return state_->offset; }
  float max_offset() const { return state_->max_offset; }
  void set_offset(float y) { state_->offset = y; }
  void scroll_to_child(std::size_t index) { state_->reveal_child = index; }
  State& state() const { return *state_; }

 private:
  std::shared_ptr<State> state_;
};

enum class ElementKind : std::uint8_t { Box, Text, Image, Canvas };

class Element;

// Rows of one height, of which only those in view are built at each layout.
struct VirtualRows {
  std::size_t count = 0;
  float row_height = 0;  // px
  std::function<Element(std::size_t)> build;
};

struct Listeners {
  MouseListener click;        // left press and release on the same element
  MouseListener right_click;  // right press and release on the same element
  MouseListener mouse_down;   // any button, bubbling from the innermost element
  MouseListener mouse_move;   // bubbling, while the pointer moves over the element
  KeyListener key_down;       // from the focused element up to the root
  PadListener pad_down;       // from the focused element up to the root
  HoverListener hover;        // when the hover of an element with an id changes
  DropListener drop;          // files dropped on the window, from the element under the pointer
};

#define TOVEL_UI_SETTER(name, params, body) \
  Element& name params& { body; return *this; } \
  Element&& name params&& { body; return std::move(*this); }

class Element {
 public:
  ElementKind kind = ElementKind::Box;
  std::string id_text;
  Style style;
  HoverStyle hover_style;
  std::string content;  // the text of a text element
  std::shared_ptr<const Image> picture;
  PaintStep paint;
  Listeners on;
  WindowControl control = WindowControl::None;
  std::optional<ScrollHandle> scroll;
  std::shared_ptr<const VirtualRows> rows;  // set by uniform_list: the children are made from it
  std::vector<Element> children;

  TOVEL_UI_SETTER(id, (std::string v), id_text = std::move(v))
  TOVEL_UI_SETTER(row, (), style.direction = Direction::Row)
  TOVEL_UI_SETTER(column, (), style.direction = Direction::Column)
  TOVEL_UI_SETTER(wrap, (), style.wrap = true)
  TOVEL_UI_SETTER(items, (Align a), style.align_items = a)
  TOVEL_UI_SETTER(self_align, (Align a), style.align_self = a)
  TOVEL_UI_SETTER(justify, (Justify j), style.justify = j)
  TOVEL_UI_SETTER(gap, (Length v), style.gap = v)
  TOVEL_UI_SETTER(w, (Length v), style.width = v)
  TOVEL_UI_SETTER(h, (Length v), style.height = v)
  TOVEL_UI_SETTER(size, (Length w, Length h), style.width = w; style.height = h)
  TOVEL_UI_SETTER(min_w, (Length v), style.min_width = v)
  TOVEL_UI_SETTER(min_h, (Length v), style.min_height = v)
  TOVEL_UI_SETTER(max_w, (Length v), style.max_width = v)
  TOVEL_UI_SETTER(max_h, (Length v), style.max_height = v)
  TOVEL_UI_SETTER(grow, (float v = 1), style.grow = v)
  TOVEL_UI_SETTER(shrink, (float v = 1), style.shrink = v)
  TOVEL_UI_SETTER(basis, (Length v), style.basis = v)
  // Grows and shrinks from a zero basis: takes the space left.
  TOVEL_UI_SETTER(flex_1, (), style.grow = 1; style.shrink = 1; style.basis = px(0))
  TOVEL_UI_SETTER(flex_none, (), style.grow = 0; style.shrink = 0)
  TOVEL_UI_SETTER(padding, (Edges e), style.padding = e)
  TOVEL_UI_SETTER(padding, (Length v), style.padding = Edges::all(v))
  TOVEL_UI_SETTER(padding_xy, (Length x, Length y), style.padding = Edges::xy(x, y))
  TOVEL_UI_SETTER(margin, (Edges e), style.margin = e)
  TOVEL_UI_SETTER(border, (float w, Color c),
                  style.border_top = style.border_right = style.border_bottom = style.border_left = w;
                  style.border_color = c)
  TOVEL_UI_SETTER(border_widths, (float t, float r, float b, float l),
                  style.border_top = t; style.border_right = r; style.border_bottom = b; style.border_left = l)
  TOVEL_UI_SETTER(border_color, (Color c), style.border_color = c)
  TOVEL_UI_SETTER(radius, (Length v), style.radius = v; style.rounded = kAllCorners)
  TOVEL_UI_SETTER(radius_top, (Length v), style.radius = v; style.rounded = kTopCorners)
  TOVEL_UI_SETTER(bg, (Color c), style.background = c)
  TOVEL_UI_SETTER(absolute, (), style.position = Position::Absolute)
  TOVEL_UI_SETTER(inset, (Length t, Length r, Length b, Length l),
                  style.top = t; style.right = r; style.bottom = b; style.left = l)
  TOVEL_UI_SETTER(overflow_hidden, (), style.overflow_x = style.overflow_y = Overflow::Hidden)
  TOVEL_UI_SETTER(scroll_y, (), style.overflow_y = Overflow::Scroll)
  TOVEL_UI_SETTER(track_scroll, (ScrollHandle h), style.overflow_y = Overflow::Scroll; scroll = std::move(h))
  TOVEL_UI_SETTER(cursor, (Cursor c), style.cursor = c)
  TOVEL_UI_SETTER(opacity, (float v), style.opacity = v)
  TOVEL_UI_SETTER(text_color, (Color c), style.text.color = c)
  TOVEL_UI_SETTER(text_size, (float v), style.text.size = v)
  TOVEL_UI_SETTER(weight, (FontWeight v), style.text.weight = v)
  TOVEL_UI_SETTER(semibold, (), style.text.weight = FontWeight::SemiBold)
  TOVEL_UI_SETTER(nowrap, (), style.text.overflow = TextOverflow::NoWrap)
  TOVEL_UI_SETTER(ellipsis, (), style.text.overflow = TextOverflow::Ellipsis)
  TOVEL_UI_SETTER(hover, (HoverStyle h), hover_style = h)
  TOVEL_UI_SETTER(window_control, (WindowControl c), control = c)
  TOVEL_UI_SETTER(on_click, (MouseListener f), on.click = std::move(f))
  TOVEL_UI_SETTER(on_right_click, (MouseListener f), on.right_click = std::move(f))
  TOVEL_UI_SETTER(on_mouse_down, (MouseListener f), on.mouse_down = std::move(f))
  TOVEL_UI_SETTER(on_mouse_move, (MouseListener f), on.mouse_move = std::move(f))
  TOVEL_UI_SETTER(on_key_down, (KeyListener f), on.key_down = std::move(f))
  TOVEL_UI_SETTER(on_pad_down, (PadListener f), on.pad_down = std::move(f))
  TOVEL_UI_SETTER(on_hover, (HoverListener f), on.hover = std::move(f))
  TOVEL_UI_SETTER(on_drop, (DropListener f), on.drop = std::move(f))
  TOVEL_UI_SETTER(child, (Element c), children.push_back(std::move(c)))
  TOVEL_UI_SETTER(children_from, (std::vector<Element> cs),
                  for (auto& c : cs) children.push_back(std::move(c)))
  // Applies a builder step written elsewhere (a shared look, a conditional part).
  template <class F>
  Element& with(F&& f) & { f(*this); return *this; }
  template <class F>
  Element&& with(F&& f) && { f(*this); return std::move(*this); }
};
#undef TOVEL_UI_SETTER

inline Element div() { return Element{}; }
inline Element text(std::string s) {
  Element e;
  e.kind = ElementKind::Text;
  e.content = std::move(s);
  return e;
}
inline Element image(std::shared_ptr<const Image> picture) {
  Element e;
  e.kind = ElementKind::Image;
  e.picture = std::move(picture);
  return e;
}
// A vertically scrolling list of `count` rows of `row_height` px, building only the rows
// in view (and the one after) with `build` when the host lays it out. Its scroll position
// is kept by its id, or by a handle given with track_scroll.
inline Element uniform_list(std::string id, std::size_t count, float row_height,
                            std::function<Element(std::size_t)> build) {
  Element e;
  e.id_text = std::move(id);
  e.style.overflow_y = Overflow::Scroll;
  e.rows = std::make_shared<const VirtualRows>(VirtualRows{count, row_height, std::move(build)});
  return e;
}

inline Element canvas(PaintStep paint) {
  Element e;
  e.kind = ElementKind::Canvas;
  e.paint = std::move(paint);
  return e;
}

}  // namespace tovel::ui
