#pragma once
// Keeps a freshly built element tree laid out, with the state that outlives one render
// (hover, press, keyboard focus, scroll positions by id), and dispatches input to the
// tree's listeners. No display is needed: the window feeds it, and so can a test.
// Listeners run on the tree being dispatched, so they ask for a redraw and never render
// from inside (the window renders after the dispatch).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ui/layout.h"

namespace tovel::ui {

class ElementHost {
 public:
  explicit ElementHost(WindowOps* window = nullptr) : window_(window) {}

  // Lays out a newly built tree (which replaces the last one) in the viewport; hover
  // follows the last pointer position over the new layout.
  void render(Element root, Size viewport, float rem, const TextMeasure* measure);

  const Layout& layout() const { return layout_; }
  const Element& root() const { return root_; }
  std::uint64_t generation() const { return generation_; }

  // Whether a node of the current layout lies under the pointer (itself or a descendant).
  bool node_hovered(int node) const { return node >= 0 && std::size_t(node) < hovered_nodes_.size() && hovered_nodes_[node]; }
  bool hovered(std::string_view id) const;
  bool pressed(std::string_view id) const;
  const std::string& focused() const { return focus_; }
  void set_focus(std::string id) { focus_ = std::move(id); }
  float scroll_offset(const std::string& id) const;
  void set_scroll_offset(const std::string& id, float y) { scroll_[id] = y; }
  std::optional<Point> pointer() const { return pointer_; }

  // The pointer shape of the innermost hovered element that names one.
  Cursor cursor() const;
  // The frame control under a point (the innermost element that is one), for the
  // window system's hit test.
  WindowControl control_at(Point p) const;

  // Input. Each returns true when the window should be drawn again.
  bool pointer_moved(Point p);
  bool pointer_left();
  bool pointer_pressed(Point p, MouseButton button, int clicks);
  bool pointer_released(Point p, MouseButton button);
  bool wheel(Point p, float dy);  // dy > 0 scrolls the content up (towards its end)
  bool key_down(const KeyEvent& event);
  bool pad_down(const PadEvent& event);
  bool files_dropped(Point p, const std::vector<std::string>& paths);

 private:
  void update_hover(bool notify, bool& redraw);
  bool finish(EventContext& ctx);
  std::vector<int> chain_at(Point p) const;
  std::vector<int> focus_chain() const;
  // Hands an event to a listener of the focused element and its ancestors, until stopped.
  template <class Event, class Listener>
  bool from_focus(const Event& event, Listener Listeners::*listener);

  WindowOps* window_;
  Element root_;
  Layout layout_;
  std::uint64_t generation_ = 0;
  ScrollOffsets scroll_;
  std::optional<Point> pointer_;
  std::vector<bool> hovered_nodes_;
  std::vector<std::string> hovered_ids_;
  std::vector<std::string> pressed_ids_;
  std::vector<int> pressed_nodes_;
  std::uint64_t pressed_generation_ = 0;
  std::optional<MouseButton> pressed_button_;
  std::string focus_;
};

}  // namespace tovel::ui
