/*
 * Checks the look, geometry and click behaviour of the widgets by rendering them into an
 * ElementHost and reading the nodes back. Actions are a small test type: ActionView turns them
 * into element ids through debug_text and hands them to a callback on a click, so the tests can
 * find nodes by id and compare what was sent. A click is a press and a release at a point taken
 * from the node's own rectangle.
 */
#include "tovel/ui/widgets.h"

#include <gtest/gtest.h>

#include "tovel/ui/host.h"

namespace tovel::ui::widgets {
namespace {

// A stand-in for the launcher's action type: a tag and a payload, compared whole.
struct Act {
  std::string name;
  int payload = -1;
  friend bool operator==(const Act&, const Act&) = default;
};

// The payload is part of the text, so DbTab with 3 and DbTab with 4 get different ids; a negative
// payload leaves just the name.
std::string debug_text(const Act& a) {
  return a.payload < 0 ? a.name : a.name + "(" + std::to_string(a.payload) + ")";
}

constexpr Color kYellow = Color::rgb(0xFFE07A);

// A missing id records a failure and falls back to node 0, so the test goes on with a valid
// reference, provided the host has been rendered. The reference points into the host's layout, so
// read it before the next render.
const LayoutNode& node(const ElementHost& h, std::string_view id) {
  int n = h.layout().find(id);
  if (n < 0) ADD_FAILURE() << id << " is not in the tree";
  return h.layout().nodes[n < 0 ? 0 : n];
}

// The yellow border needs four things at once: focus is shown, the finder is closed, the button's
// action equals the view's focused one, and the button is enabled. Otherwise the border keeps its
// 2 px and only changes colour, so focus does not move the contents.
TEST(Widgets, LauncherButtonsFollowTheFocusRuleAndTheirState) {
  std::vector<Act> acted;
  ActionView<Act> view{true, false, Act{"UpdateGet"}, debug_text, [&](const Act& a) { acted.push_back(a); }};
  struct C {
    const char* name;
    bool focus_shown, finder_open;
    Act action;
    bool quiet, enabled;
    Color border, fill;
    bool clickable;
  } cases[] = {
      {"focused filled", true, false, {"UpdateGet"}, false, true, kYellow, Color::rgb(0x2F7BE6), true},
      {"after a mouse click elsewhere", false, false, {"UpdateGet"}, false, true, kTransparent, Color::rgb(0x2F7BE6), true},
      {"another action", true, false, {"UpdateSkip"}, false, true, kTransparent, Color::rgb(0x2F7BE6), true},
      {"quiet unfocused", true, false, {"UpdateSkip"}, true, true, Color::rgb(0x5A7496), kTransparent, true},
      {"quiet focused", true, false, {"UpdateGet"}, true, true, kYellow, kTransparent, true},
      {"disc finder open", true, true, {"UpdateGet"}, false, true, kTransparent, Color::rgb(0x2F7BE6), true},
      {"disabled and focused", true, false, {"UpdateGet"}, false, false, kTransparent, Color::rgb(0x1F2D42), false},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    view.focus_shown = c.focus_shown;
    view.finder_open = c.finder_open;
    // A new host for each case, so no pointer state carries over.
    ElementHost host;
    host.render(div().child(launcher_button(view, c.action, "Get it", c.quiet, c.enabled)), {400, 100}, 16, nullptr);
    const LayoutNode& b = node(host, c.action.name);
    const Element& e = *b.element;
    EXPECT_EQ(e.style.border_color, c.border);
    EXPECT_EQ(e.style.border_top, 2);
    EXPECT_EQ(e.style.background.value_or(kTransparent), c.fill);
    EXPECT_EQ(e.style.cursor.has_value(), c.clickable);
    EXPECT_EQ(e.hover_style.background.has_value(), c.clickable);
    EXPECT_EQ(b.inner.x - b.rect.x, 16 + 2);  // 1 rem of padding inside the border
    // acted grows over all the cases, so each one compares with the count it started from.
    std::size_t before = acted.size();
    host.pointer_pressed({b.rect.x + 5, b.rect.y + 5}, MouseButton::Left, 1);
    host.pointer_released({b.rect.x + 5, b.rect.y + 5}, MouseButton::Left);
    EXPECT_EQ(acted.size(), before + (c.clickable ? 1 : 0));
  }
  EXPECT_EQ(acted.front(), (Act{"UpdateGet"}));
  Act volume{"Volume", 2};
  EXPECT_EQ(launcher_button(view, volume, "x", false, true).id_text, "Volume(2)");
}

// Both builders follow the buttons' focus rule, the owned one with a label put together at run
// time. An open finder takes the focus mark away even from the focused action.
TEST(Widgets, ActionSegmentsCarryIdSelectionFocusAndClick) {
  std::vector<Act> acted;
  ActionView<Act> view{true, false, Act{"DbTab", 3}, debug_text, [&](const Act& a) { acted.push_back(a); }};
  OptionSegment fixed = action_segment(view, Act{"DbTab", 3}, "Items", true);
  OptionSegment owned = action_segment_owned(view, Act{"DbTab", 4}, std::string("Enemies (") + "12)", false);
  EXPECT_EQ(fixed.id, "DbTab(3)");
  EXPECT_TRUE(fixed.selected);
  EXPECT_TRUE(fixed.pad_focused);
  EXPECT_EQ(owned.label, "Enemies (12)");
  EXPECT_FALSE(owned.pad_focused);
  owned.on_click();
  EXPECT_EQ(acted, (std::vector<Act>{{"DbTab", 4}}));
  view.finder_open = true;
  EXPECT_FALSE(action_segment(view, Act{"DbTab", 3}, "Items", true).pad_focused);
}

TEST(Widgets, EntryRowTakesClicksOnlyWithAHandler) {
  int clicks = 0;
  ClickHandler count = [&](EventContext&, const MouseEvent&) { ++clicks; };
  struct C { const char* name; bool handler; bool description; } cases[] = {
      {"with handler and description", true, true}, {"without handler", false, true}, {"without description", true, false}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    ElementHost host;
    auto desc = c.description ? std::optional<std::string>("Drops from the lake") : std::nullopt;
    host.render(div().w(px(500)).child(entry_row("db-entry-7", text("Bronze sword"), desc, "12 G", false,
                                                 c.handler ? count : ClickHandler{})),
                {500, 200}, 16, nullptr);
    const LayoutNode& row = node(host, "db-entry-7");
    const Layout& l = host.layout();
    // The row holds a left column and then the value; children are linked by index, and a negative
    // index ends the chain.
    const LayoutNode& left = l.nodes[row.first_child];
    const LayoutNode& right = l.nodes[left.next_sibling];
    int left_children = 0;
    for (int k = left.first_child; k >= 0; k = l.nodes[k].next_sibling) ++left_children;
    EXPECT_EQ(left_children, c.description ? 2 : 1);
    EXPECT_FLOAT_EQ(right.rect.right(), row.rect.right() - 2 - 16);  // the value at the right edge
    // Cursor and hover fill promise a click, so a row without a handler must have neither.
    EXPECT_EQ(row.element->style.cursor.has_value(), c.handler);
    EXPECT_EQ(row.element->hover_style.background.has_value(), c.handler);
    host.pointer_pressed({row.rect.x + 30, row.rect.y + 10}, MouseButton::Left, 1);
    host.pointer_released({row.rect.x + 30, row.rect.y + 10}, MouseButton::Left);
    EXPECT_EQ(clicks, c.handler ? 1 : 0);
  }
}

// The tab item and the choice chip: selected or not, focused or not, and inert without
// a click, laid out in a row as the Database's tab bar and chip groups hold them.
TEST(Widgets, TabItemsAndChoiceChipsShowSelectionFocusAndInertness) {
  constexpr Color kBlue = Color::rgb(0x2F7BE6), kMuted = Color::rgb(0x93A4BA), kText = Color::rgb(0xE6EDF5);
  int clicks = 0;
  struct C {
    const char* name;
    bool selected, focused, clickable;
  } cases[] = {{"selected", true, false, true}, {"focused", false, true, true}, {"inert", false, false, false}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    // A null handler makes the item inert: clicks do nothing and its opacity drops to half.
    OptionSegment item{"t", "Items", c.selected, c.focused, c.clickable ? std::function<void()>([&] { ++clicks; }) : nullptr};
    // The copy keeps the same handler, so both widgets count into clicks, and it needs its own id
    // for find to tell them apart.
    OptionSegment chip = item;
    chip.id = "c";
    ElementHost host;
    host.render(div().row().child(tab_item(item)).child(choice_chip(chip)), {400, 100}, 16, nullptr);
    const LayoutNode& tab = node(host, "t");
    const LayoutNode& ch = node(host, "c");
    EXPECT_EQ(tab.element->style.border_color, c.focused ? kYellow : kTransparent);
    EXPECT_EQ(ch.element->style.border_color, c.focused ? kYellow : kTransparent);
    // The bar under the label, and the chip's fill.
    EXPECT_EQ(tab.element->children.back().style.background, c.selected ? kBlue : kTransparent);
    // Nodes are stored parent first: the tab, its label, then the bar at + 2. Another node inside
    // the label would shift this index.
    EXPECT_FLOAT_EQ(host.layout().nodes[std::size_t(host.layout().find("t")) + 2].rect.h, 2);
    EXPECT_EQ(ch.element->style.background.value_or(kTransparent), c.selected ? kBlue : kTransparent);
    EXPECT_EQ(ch.text.color, c.selected ? kText : kMuted);
    EXPECT_FLOAT_EQ(tab.opacity, c.clickable ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(ch.opacity, c.clickable ? 1.0f : 0.5f);
    for (const LayoutNode* n : {&tab, &ch}) {
      host.pointer_pressed({n->rect.x + 4, n->rect.y + 4}, MouseButton::Left, 1);
      host.pointer_released({n->rect.x + 4, n->rect.y + 4}, MouseButton::Left);
    }
    EXPECT_EQ(clicks, c.clickable ? 2 : 0);
  }
}

// A virtual list asked to reveal a row far below brings it into view, and only the rows
// in view are built.
TEST(Widgets, AVirtualListRevealsARowByItsIndex) {
  // Counts rows over all renders, so the limit below holds only after the first one.
  std::size_t built = 0;
  ScrollHandle handle;
  auto tree = [&] {
    return div().h(px(300)).child(uniform_list("rows", 5000, 30, [&](std::size_t i) {
                                    ++built;
                                    return div().id("row-" + std::to_string(i));
                                  }).track_scroll(handle).h(px(300)));
  };
  ElementHost host;
  handle.scroll_to_child(4000);
  host.render(tree(), {400, 300}, 16, nullptr);
  EXPECT_GE(host.layout().find("row-4000"), 0);
  // Row 4000 spans 120000..120030, so an offset of 119730 puts its bottom at 300. Ten rows fill
  // the view, and the limit of 12 leaves room for two more.
  EXPECT_FLOAT_EQ(node(host, "row-4000").rect.bottom(), 300);
  EXPECT_LE(built, 12u);
  // Revealing a row above scrolls up to it; one in view does not scroll.
  handle.scroll_to_child(10);
  // Row 10 starts at 300, which becomes the offset. The view is then 300..600 and row 12 at
  // 360..390 lies inside it, so the last request changes nothing.
  host.render(tree(), {400, 300}, 16, nullptr);
  EXPECT_FLOAT_EQ(node(host, "row-10").rect.y, 0);
  handle.scroll_to_child(12);
  host.render(tree(), {400, 300}, 16, nullptr);
  EXPECT_FLOAT_EQ(node(host, "row-10").rect.y, 0);
}

// Renders the same tree with and without focus and compares every rectangle: if the border took up
// space only with focus, the contents would jump whenever focus moved.
TEST(Widgets, FocusChangesOnlyTheBorderColour) {
  auto rects = [](bool focused) {
    ElementHost host;
    host.render(div().w(px(300)).child(entry_row("r", text("A very long title that has to wrap in the row"),
                                                  "desc", "value", focused, {}))
                    .child(link_chip("db-link-1", "Lake of the moon", focused, [](EventContext&, const MouseEvent&) {})),
                {300, 300}, 16, nullptr);
    std::vector<Rect> out;
    for (const LayoutNode& n : host.layout().nodes) out.push_back(n.rect);
    // Colours and rectangles are copied out because the host and its layout end with this call.
    Color row = node(host, "r").element->style.border_color, chip = node(host, "db-link-1").element->style.border_color;
    return std::tuple(out, row, chip);
  };
  auto [on, row_on, chip_on] = rects(true);
  auto [off, row_off, chip_off] = rects(false);
  EXPECT_EQ(on, off);
  EXPECT_EQ(row_on, kYellow);
  EXPECT_EQ(chip_on, kYellow);
  EXPECT_EQ(row_off, kTransparent);
  EXPECT_EQ(chip_off, kTransparent);
}

TEST(Widgets, LongTitlesWrapAndTheValueKeepsItsWidthAndChipsStayOnOneLine) {
  FixedAdvanceMeasure m;  // 16 px text: 8 px a character
  ElementHost host;
  host.render(div().w(px(300))
                  .child(entry_row("r", text("one two three four five six seven"), std::nullopt, "value", false, {}))
                  .child(div().row().w(px(60)).child(link_chip("chip", "Lake of the moon", false, {}))),
              {300, 300}, 16, &m);
  const Layout& l = host.layout();
  const LayoutNode& row = node(host, "r");
  const LayoutNode& title = l.nodes[l.nodes[row.first_child].first_child];
  const LayoutNode& value = l.nodes[l.nodes[row.first_child].next_sibling];
  // The title's 33 characters need 264 px, more than the 300 px row has left beside the value, its
  // border and its padding.
  EXPECT_GT(title.lines.size(), 1u);
  EXPECT_FLOAT_EQ(value.rect.w, 5 * 13 * 0.5f);  // 13 px text
  const LayoutNode& chip = node(host, "chip");
  EXPECT_EQ(l.nodes[chip.first_child].lines.size(), 1u);
  // 16 characters take 128 px and the sides add 14, so the chip is 142 wide and overflows its 60
  // px row instead of wrapping or shrinking.
  EXPECT_FLOAT_EQ(chip.rect.w, 16 * 8 + 2 * 6 + 2);
}

// The checks for unset properties guard against a look that carries a second one: a background in
// the text look would paint behind the text on hover.
TEST(Widgets, HoverLooksSetOneProperty) {
  EXPECT_EQ(hover_primary().background, Color::rgb(0x4089EE));
  EXPECT_EQ(hover_subtle().background, Color::rgb(0x1E304A));
  EXPECT_EQ(hover_bright_text().text_color, Color::rgb(0xE6EDF5));
  EXPECT_FALSE(hover_bright_text().background);
  EXPECT_FALSE(hover_primary().text_color);
  Element card = card_panel();
  EXPECT_EQ(card.style.background, Color::rgb(0x16253A));
  EXPECT_EQ(card.style.border_color, Color::rgb(0x263852));
  EXPECT_EQ(card.style.border_left, 1);
  // Compared as a rem length, not in pixels; at 16 px per rem it comes to 6 px.
  EXPECT_EQ(card.style.radius, rem(0.375));
}

}  // namespace
}  // namespace tovel::ui::widgets
