/*
 * Feeds an ElementHost pointer, key, wheel and drop input and checks which handlers run. Most
 * tests render the tree from build(), whose handlers count into a Counts, and send input only
 * after a render, since hits are resolved against its layout. A new render replaces the elements,
 * so hover, scroll offset and a pending press carry over by id. The last test covers a list that
 * creates its rows on demand.
 */
#include "tovel/ui/host.h"

#include <gtest/gtest.h>

namespace tovel::ui {
namespace {

// Stands in for the platform window with fixed answers and actions that do nothing. Only the click
// test passes one; elsewhere the host runs without a window.
class FakeWindow final : public WindowOps {
 public:
  Size size() const override { return {200, 100}; }
  bool is_maximized() const override { return false; }
  bool is_fullscreen() const override { return false; }
  bool is_active() const override { return true; }
  bool client_decorated() const override { return true; }
  void minimize() override {}
  void toggle_maximize() override {}
  void titlebar_double_click() override {}
  void show_window_menu(Point) override {}
  void close() override {}
  std::optional<std::string> clipboard_text() const override { return std::nullopt; }
  void set_clipboard_text(const std::string&) override {}
};

// Captured by reference in the handlers of build(), so totals keep growing when the tree is built
// again.
struct Counts {
  int a_clicks = 0, plain_clicks = 0, right = 0, downs = 0, root_downs = 0;
  std::vector<std::string> keys;
  std::vector<std::string> hovers;
};

// Two buttons side by side on a bar that the window system drags: "a" (with an id) and
// one without an id, then a scrolling list below.
Element build(Counts& c) {
  auto list = div().id("list").h(px(50)).scroll_y();
  for (int i = 0; i < 5; ++i) list.child(div().id("row" + std::to_string(i)).h(px(20)));
  return div().id("root").size(pct(100), pct(100))
      .on_mouse_down([&c](EventContext&, const MouseEvent&) { ++c.root_downs; })
      .on_key_down([&c](EventContext&, const KeyEvent& k) { c.keys.push_back("root:" + k.key); })
      .child(div().id("bar").row().h(px(30)).window_control(WindowControl::Drag)
                 .child(div().id("a").w(px(40)).cursor(Cursor::Pointer).hover({.background = Color::rgb(0x1E304A)})
                            .on_click([&c](EventContext& ctx, const MouseEvent&) { ++c.a_clicks; ctx.request_redraw(); })
                            .on_right_click([&c](EventContext&, const MouseEvent&) { ++c.right; })
                            .on_hover([&c](EventContext&, bool h) { c.hovers.push_back(h ? "in" : "out"); })
                            .on_key_down([&c](EventContext& ctx, const KeyEvent& k) {
                              // Recorded before the stop, so enter shows up here but not at the
                              // root; other keys bubble on to it.
                              c.keys.push_back("a:" + k.key);
                              if (k.key == "enter") ctx.stop_propagation();
                            }))
                 .child(div().w(px(40)).on_click([&c](EventContext&, const MouseEvent&) { ++c.plain_clicks; })
                            .on_mouse_down([&c](EventContext& ctx, const MouseEvent&) {
                              ++c.downs;
                              ctx.stop_propagation();
                            })))
      .child(std::move(list));
}

TEST(Host, ClickNeedsPressAndReleaseOnTheSameElement) {
  FakeWindow win;
  ElementHost host(&win);
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  // The a, plain and right columns are running totals, not counts per step. "a" spans x 0 to 40
  // and the plain button 40 to 80, so x = 50 is on the second.
  struct Step { Point down, up; MouseButton button; bool rerender; int a, plain, right; } steps[] = {
      {{10, 10}, {12, 12}, MouseButton::Left, false, 1, 0, 0},
      {{10, 10}, {12, 12}, MouseButton::Left, true, 2, 0, 0},    // ids survive a new render
      {{10, 10}, {50, 10}, MouseButton::Left, false, 2, 0, 0},   // released elsewhere
      {{50, 10}, {10, 10}, MouseButton::Left, false, 2, 0, 0},
      {{50, 10}, {52, 10}, MouseButton::Left, false, 2, 1, 0},
      {{50, 10}, {52, 10}, MouseButton::Left, true, 2, 1, 0},    // no id: a new render loses the press
      {{10, 10}, {10, 10}, MouseButton::Right, false, 2, 1, 1},
  };
  for (const Step& s : steps) {
    host.pointer_pressed(s.down, s.button, 1);
    // Replaces the whole tree while the button is held, so the press can be matched to its release
    // only through an id.
    if (s.rerender) host.render(build(c), {200, 100}, 16, nullptr);
    host.pointer_released(s.up, s.button);
    EXPECT_EQ(c.a_clicks, s.a);
    EXPECT_EQ(c.plain_clicks, s.plain);
    EXPECT_EQ(c.right, s.right);
  }
}

TEST(Host, MouseDownBubblesUntilStopped) {
  ElementHost host;
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  host.pointer_pressed({10, 10}, MouseButton::Left, 1);  // "a" has no mouse-down: reaches the root
  host.pointer_pressed({50, 10}, MouseButton::Left, 1);  // stopped by the plain button
  EXPECT_EQ(c.root_downs, 1);
  EXPECT_EQ(c.downs, 1);
}

TEST(Host, HoverFollowsThePointerAcrossRenders) {
  ElementHost host;
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  EXPECT_TRUE(host.pointer_moved({10, 10}));
  EXPECT_TRUE(host.hovered("a"));
  // Hover covers the ancestors of the element under the pointer as well.
  EXPECT_TRUE(host.hovered("bar"));
  EXPECT_EQ(host.cursor(), Cursor::Pointer);
  host.render(build(c), {200, 100}, 16, nullptr);
  EXPECT_TRUE(host.hovered("a"));
  EXPECT_TRUE(host.node_hovered(host.layout().find("a")));
  host.pointer_moved({12, 12});  // still on "a": no new hover event
  host.pointer_moved({50, 10});
  EXPECT_FALSE(host.hovered("a"));
  EXPECT_EQ(host.cursor(), Cursor::Default);
  host.pointer_moved({10, 10});
  host.pointer_left();
  // The render in between adds no second "in", as the hover is carried over; the final "out" comes
  // from pointer_left.
  EXPECT_EQ(c.hovers, (std::vector<std::string>{"in", "out", "in", "out"}));
}

TEST(Host, KeysGoFromTheFocusedElementToTheRoot) {
  ElementHost host;
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  host.key_down({.key = "x"});
  host.set_focus("a");
  host.key_down({.key = "x"});
  host.key_down({.key = "enter"});
  host.set_focus("gone");  // a focus that left the tree falls back to the root
  host.key_down({.key = "y"});
  // Without a focus x goes straight to the root; with "a" focused it visits both, and enter ends
  // at "a".
  EXPECT_EQ(c.keys, (std::vector<std::string>{"root:x", "a:x", "root:x", "a:enter", "root:y"}));
}

TEST(Host, WheelScrollsTheContainerUnderThePointerWithinItsContent) {
  ElementHost host;
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  EXPECT_FALSE(host.wheel({10, 10}, 30));  // nothing scrolls on the bar
  EXPECT_TRUE(host.wheel({10, 40}, 30));
  EXPECT_FLOAT_EQ(host.scroll_offset("list"), 30);
  host.wheel({10, 40}, 500);
  EXPECT_FLOAT_EQ(host.scroll_offset("list"), 50);  // five rows of 20 in 50
  host.render(build(c), {200, 100}, 16, nullptr);
  // The offset outlives the render: the list starts at y = 30 below the bar, so row0 lands at -20.
  EXPECT_FLOAT_EQ(host.layout().nodes[host.layout().find("row0")].rect.y, 30 - 50);
}

TEST(Host, WindowControlsAreFoundUnderThePoint) {
  ElementHost host;
  Counts c;
  host.render(build(c), {200, 100}, 16, nullptr);
  EXPECT_EQ(host.control_at({100, 10}), WindowControl::Drag);
  EXPECT_EQ(host.control_at({10, 10}), WindowControl::Drag);  // a button on the bar is part of it
  EXPECT_EQ(host.control_at({10, 60}), WindowControl::None);
}

TEST(Host, DroppedFilesReachTheRoot) {
  ElementHost host;
  std::vector<std::string> got;
  host.render(div().size(pct(100), pct(100)).on_drop([&](EventContext&, std::span<const std::string> p) {
    got.assign(p.begin(), p.end());
  }), {100, 100}, 16, nullptr);
  // The point lies outside the root, yet the drop is still delivered to it.
  host.files_dropped({-1, -1}, {"/a.iso", "/b.iso"});
  EXPECT_EQ(got, (std::vector<std::string>{"/a.iso", "/b.iso"}));
}

}  // namespace
}  // namespace tovel::ui

namespace tovel::ui {
namespace {

TEST(Host, UniformListBuildsOnlyTheRowsInView) {
  ElementHost host;
  std::vector<std::size_t> built;
  ScrollHandle handle;
  auto build = [&] {
    // Emptied first, so built holds the rows of the latest render alone.
    built.clear();
    return div().child(uniform_list("rows", 1000, 20, [&](std::size_t i) {
                         built.push_back(i);
                         return div().id("row-" + std::to_string(i));
                       }).h(px(100)).track_scroll(handle));
  };
  host.render(build(), {200, 300}, 16, nullptr);
  // Five rows fill the 100 px, yet seven are built. The spare ones matter between rows: at offset
  // 510 the view spans 510 to 610 and touches rows 25 to 30, six in all.
  EXPECT_EQ(built, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  handle.set_offset(510);
  host.render(build(), {200, 300}, 16, nullptr);
  ASSERT_EQ(built.front(), 25u);
  EXPECT_EQ(built.size(), 7u);
  // The reference stays good across later renders, which refill the same Layout; node indices must
  // be looked up again with find().
  const Layout& l = host.layout();
  EXPECT_FLOAT_EQ(l.nodes[l.find("row-25")].rect.y, 25 * 20 - 510);
  EXPECT_FLOAT_EQ(l.nodes[l.find("row-26")].rect.h, 20);
  EXPECT_FLOAT_EQ(handle.max_offset(), 20000 - 100);
  handle.set_offset(1e9);  // clamped to the end: the last rows
  host.render(build(), {200, 300}, 16, nullptr);
  // The end offset is 20000 - 100 = 19900, so the first row in view is 995 and building stops at
  // the last row instead of running past 999.
  EXPECT_EQ(built.back(), 999u);
  EXPECT_FLOAT_EQ(l.nodes[l.find("row-999")].rect.bottom(), 100);
  // The wheel scrolls it like any column.
  EXPECT_TRUE(host.wheel({10, 10}, -40));
  // A negative delta scrolls back, and the handle sees the new offset without another render.
  EXPECT_FLOAT_EQ(handle.offset(), 20000 - 100 - 40);
}

}  // namespace
}  // namespace tovel::ui
