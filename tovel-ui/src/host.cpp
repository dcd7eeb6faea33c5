/*
 * Keeps one laid-out element tree and routes pointer, wheel, key, pad and drop input to it. A
 * render replaces the tree and its layout; input is then offered from the hit or focused node up
 * towards the root. Hover, press, focus and scroll are carried from one render to the next by
 * element id, while node indices mean something only within the layout that made them. Listeners
 * act through a context, whose focus and redraw requests are gathered after the walk.
 */
#include "tovel/ui/host.h"

#include <algorithm>

namespace tovel::ui {
namespace {

bool contains(const std::vector<std::string>& v, std::string_view s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

namespace {

Element spacer(float h) { return div().h(px(h)).flex_none(); }

// The search stops at a list, so a collected element never lies inside another one. That keeps the
// pointers valid while render rebuilds each list's children.
void collect_lists(Element& e, std::vector<Element*>& out) {
  if (e.rows) {
    out.push_back(&e);
    return;  // its children are made here
  }
  for (Element& c : e.children) collect_lists(c, out);
}

}  // namespace

void ElementHost::render(Element root, Size viewport, float rem, const TextMeasure* measure) {
  // Layout nodes point at the elements inside root_, so the tree must reach its final place before
  // the first layout.
  root_ = std::move(root);
  LayoutInput in{.viewport = viewport, .rem = rem, .measure = measure, .scroll = &scroll_};
  std::vector<Element*> lists;
  collect_lists(root_, lists);
  // First with each list's full height, so that its scroll position is clamped to it;
  // then with the rows in view.
  for (Element* l : lists) {
    l->children.clear();
    l->children.push_back(spacer(float(l->rows->count) * l->rows->row_height));
  }
  layout_ = layout_tree(root_, in);
  if (!lists.empty()) {
    for (Element* l : lists) {
      int n = -1;
      // Rebuilding an earlier list's children destroys elements that this first layout still
      // points to. Element pointers are therefore just compared here, not followed, until layout_
      // is made again below.
      for (std::size_t i = 0; i < layout_.nodes.size() && n < 0; ++i)
        if (layout_.nodes[i].element == l) n = static_cast<int>(i);
      const VirtualRows& rows = *l->rows;
      if (n < 0 || rows.row_height <= 0) continue;
      const LayoutNode& node = layout_.nodes[n];
      // Read after the first pass, which clamps the stored offset and applies a pending reveal
      // request.
      float offset = l->scroll ? l->scroll->offset() : scroll_offset(l->id_text);
      std::size_t first = std::min(rows.count, static_cast<std::size_t>(std::max(0.0f, offset / rows.row_height)));
      // The two extra rows cover the partly scrolled first row and the fraction cut off by the
      // division. With rows of 20, an offset of 50 and a height of 100, first is 2 and last is 2 +
      // 5 + 2 = 9, so rows 2 to 8 are built.
      std::size_t last = std::min(rows.count, first + static_cast<std::size_t>(node.inner.h / rows.row_height) + 2);
      l->children.clear();
      // The two spacers stand in for the rows left out, so the heights still add up to count *
      // row_height and the scroll range stays the same.
      l->children.push_back(spacer(float(first) * rows.row_height));
      for (std::size_t i = first; i < last; ++i)
        l->children.push_back(rows.build(i).h(px(rows.row_height)).flex_none());
      l->children.push_back(spacer(float(rows.count - last) * rows.row_height));
    }
    layout_ = layout_tree(root_, in);
  }
  ++generation_;
  bool unused = false;
  update_hover(false, unused);
}

bool ElementHost::hovered(std::string_view id) const { return contains(hovered_ids_, id); }
bool ElementHost::pressed(std::string_view id) const { return contains(pressed_ids_, id); }

float ElementHost::scroll_offset(const std::string& id) const {
  auto it = scroll_.find(id);
  return it == scroll_.end() ? 0 : it->second;
}

std::vector<int> ElementHost::chain_at(Point p) const {
  int hit = hit_test(layout_, p);
  return hit < 0 ? std::vector<int>{} : ancestors(layout_, hit);
}

// Without a focused id, or when that id is gone from the tree, input goes to node 0, the root.
std::vector<int> ElementHost::focus_chain() const {
  if (layout_.nodes.empty()) return {};
  int n = focus_.empty() ? -1 : layout_.find(focus_);
  return ancestors(layout_, n < 0 ? 0 : n);
}

Cursor ElementHost::cursor() const {
  if (!pointer_) return Cursor::Default;
  for (int n : chain_at(*pointer_))
    if (auto c = layout_.nodes[n].element->style.cursor) return *c;
  return Cursor::Default;
}

WindowControl ElementHost::control_at(Point p) const {
  for (int n : chain_at(p))
    if (layout_.nodes[n].element->control != WindowControl::None) return layout_.nodes[n].element->control;
  return WindowControl::None;
}

void ElementHost::update_hover(bool notify, bool& redraw) {
  std::vector<int> chain = pointer_ ? chain_at(*pointer_) : std::vector<int>{};
  std::vector<bool> nodes(layout_.nodes.size(), false);
  std::vector<std::string> ids;
  for (int n : chain) {
    nodes[n] = true;
    if (!layout_.nodes[n].element->id_text.empty()) ids.push_back(layout_.nodes[n].element->id_text);
  }
  if (nodes != hovered_nodes_) redraw = true;
  if (notify) {
    EventContext ctx(window_);
    // Listeners of the current tree hear about ids that came or went.
    for (int n : chain) {
      const Element& e = *layout_.nodes[n].element;
      if (e.on.hover && !e.id_text.empty() && !contains(hovered_ids_, e.id_text)) e.on.hover(ctx, true);
    }
    for (const std::string& gone : hovered_ids_) {
      if (contains(ids, gone)) continue;
      int n = layout_.find(gone);
      if (n >= 0 && layout_.nodes[n].element->on.hover) layout_.nodes[n].element->on.hover(ctx, false);
    }
    if (finish(ctx)) redraw = true;
  }
  // Stored last, since both loops above need the previous ids.
  hovered_nodes_ = std::move(nodes);
  hovered_ids_ = std::move(ids);
}

bool ElementHost::finish(EventContext& ctx) {
  if (ctx.focus_request()) focus_ = *ctx.focus_request();
  return ctx.redraw_requested();
}

bool ElementHost::pointer_moved(Point p) {
  pointer_ = p;
  bool redraw = false;
  update_hover(true, redraw);
  EventContext ctx(window_);
  MouseEvent ev{p, pressed_button_.value_or(MouseButton::Left), 0, pressed_button_.has_value()};
  for (int n : chain_at(p)) {
    const Element& e = *layout_.nodes[n].element;
    if (e.on.mouse_move) e.on.mouse_move(ctx, ev);
    if (ctx.stopped()) break;
  }
  // finish comes first because it also applies a focus request, which short-circuiting on redraw
  // would skip.
  return finish(ctx) || redraw;
}

bool ElementHost::pointer_left() {
  pointer_.reset();
  bool redraw = false;
  update_hover(true, redraw);
  return redraw;
}

bool ElementHost::pointer_pressed(Point p, MouseButton button, int clicks) {
  pointer_ = p;
  bool redraw = false;
  update_hover(true, redraw);
  std::vector<int> chain = chain_at(p);
  pressed_nodes_ = chain;
  pressed_generation_ = generation_;
  pressed_button_ = button;
  pressed_ids_.clear();
  for (int n : chain)
    if (!layout_.nodes[n].element->id_text.empty()) pressed_ids_.push_back(layout_.nodes[n].element->id_text);
  EventContext ctx(window_);
  MouseEvent ev{p, button, clicks};
  for (int n : chain) {
    const Element& e = *layout_.nodes[n].element;
    if (e.on.mouse_down) e.on.mouse_down(ctx, ev);
    if (ctx.stopped()) break;
  }
  return finish(ctx) || redraw || !pressed_ids_.empty();
}

bool ElementHost::pointer_released(Point p, MouseButton button) {
  pointer_ = p;
  bool had_press = pressed_button_ == button;
  // The press is taken out of the members before a listener runs, and whichever button was
  // released. Letting go of the right button during a left press thus ends that press without a
  // click.
  std::vector<std::string> ids = std::move(pressed_ids_);
  std::vector<int> nodes = std::move(pressed_nodes_);
  pressed_ids_.clear();
  pressed_nodes_.clear();
  pressed_button_.reset();
  if (!had_press) return !ids.empty();
  EventContext ctx(window_);
  MouseEvent ev{p, button, 1};
  for (int n : chain_at(p)) {
    const Element& e = *layout_.nodes[n].element;
    // One arm is a temporary, so l is bound to a temporary copy that lives as long as l does.
    // Buttons other than left and right give an empty listener.
    const MouseListener& l = button == MouseButton::Left ? e.on.click
                             : button == MouseButton::Right ? e.on.right_click : MouseListener{};
    if (!l) continue;
    // A click needs the press on the same element: the same id across renders, or the
    // same node of an unchanged layout for elements without one.
    bool same = e.id_text.empty()
                    ? pressed_generation_ == generation_ && std::find(nodes.begin(), nodes.end(), n) != nodes.end()
                    : contains(ids, e.id_text);
    if (same) l(ctx, ev);
    // The innermost element with a listener settles the release, even when the press began
    // elsewhere; its ancestors get no click.
    break;
  }
  return finish(ctx) || !ids.empty();
}

bool ElementHost::wheel(Point p, float dy) {
  for (int n : chain_at(p)) {
    const LayoutNode& node = layout_.nodes[n];
    const Element& e = *node.element;
    if (e.style.overflow_y != Overflow::Scroll) continue;
    float max_off = std::max(0.0f, node.content_height - node.rect.h);
    // A box whose content fits passes the wheel on to its ancestors, while one already at its end
    // still takes it.
    if (max_off <= 0) continue;
    if (e.scroll) {
      auto& st = e.scroll->state();
      st.offset = std::clamp(st.offset + dy, 0.0f, max_off);
    } else if (!e.id_text.empty()) {
      float& off = scroll_[e.id_text];
      off = std::clamp(off + dy, 0.0f, max_off);
    } else {
      continue;
    }
    return true;
  }
  return false;
}

// The member pointer picks the listener, so keys and pad share one walk.
template <class Event, class Listener>
bool ElementHost::from_focus(const Event& event, Listener Listeners::*listener) {
  EventContext ctx(window_);
  for (int n : focus_chain()) {
    const Listener& l = layout_.nodes[n].element->on.*listener;
    if (l) l(ctx, event);
    if (ctx.stopped()) break;
  }
  return finish(ctx);
}

bool ElementHost::key_down(const KeyEvent& event) { return from_focus(event, &Listeners::key_down); }
bool ElementHost::pad_down(const PadEvent& event) { return from_focus(event, &Listeners::pad_down); }

bool ElementHost::files_dropped(Point p, const std::vector<std::string>& paths) {
  EventContext ctx(window_);
  std::vector<int> chain = chain_at(p);
  if (chain.empty() && !layout_.nodes.empty()) chain.push_back(0);
  for (int n : chain) {
    const Element& e = *layout_.nodes[n].element;
    if (e.on.drop) e.on.drop(ctx, paths);
    if (ctx.stopped()) break;
  }
  return finish(ctx);
}

}  // namespace tovel::ui
