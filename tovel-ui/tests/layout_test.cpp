/*
 * Checks flex layout, text fitting, scrolling and hit testing on small trees whose rectangles were
 * worked out by hand. In the flex table each case supplies a function that builds its tree; check
 * lays it out in a 400 by 300 viewport and looks up the expected elements by id. A fake measure
 * with a fixed advance replaces real fonts, so text widths follow from character counts. The later
 * tests exercise the text, scroll and hit-test functions directly.
 */
#include "tovel/ui/layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovel::ui {
namespace {

// Text at 16 px with the fake measure: 8 px per character, 20 px per line.
Element box(const char* id, float w, float h) { return div().id(id).size(px(w), px(h)); }

// The rectangle is absolute in the viewport, not relative to the parent, so a child of a scrolled
// box can have a negative y.
struct Expect {
  const char* id;
  Rect rect;
};

struct Case {
  const char* name;
  std::function<Element()> tree;
  std::vector<Expect> expect;
  float scroll = 0;  // offset kept for the element "s"
};

// Returns void because ASSERT_GE leaves the function on failure: a missing id, which find reports
// as a negative index, ends this case only and the caller's loop goes on.
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  FixedAdvanceMeasure measure;
  ScrollOffsets scroll{{"s", c.scroll}};
  Element root = c.tree();
  Layout l = layout_tree(root, {.viewport = {400, 300}, .rem = 16, .measure = &measure, .scroll = &scroll});
  for (const Expect& e : c.expect) {
    SCOPED_TRACE(e.id);
    int i = l.find(e.id);
    ASSERT_GE(i, 0);
    Rect r = l.nodes[i].rect;
    EXPECT_NEAR(r.x, e.rect.x, 0.01);
    EXPECT_NEAR(r.y, e.rect.y, 0.01);
    EXPECT_NEAR(r.w, e.rect.w, 0.01);
    EXPECT_NEAR(r.h, e.rect.h, 0.01);
  }
}

TEST(Layout, FlexCasesGiveExpectedRectangles) {
  const Case cases[] = {
      {"grow shares the free space by factor",
       [] {
         // 300 - 50 leaves 250 free, split 1:2 into 83.33 and 166.67; b and c have no height of
         // their own and stretch to 100.
         return div().row().size(px(300), px(100))
             .child(box("a", 50, 10))
             .child(div().id("b").grow(1))
             .child(div().id("c").grow(2));
       },
       {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 250.0f / 3, 100}}, {"c", {50 + 250.0f / 3, 0, 500.0f / 3, 100}}}},
      {"shrink is weighted by the basis",
       [] {
         return div().row().size(px(100), px(20)).child(box("a", 80, 20).min_w(px(0)))
             .child(box("b", 40, 20).min_w(px(0)));
       },
       {{"a", {0, 0, 80 - 20.0f * 80 / 120, 20}}, {"b", {80 - 20.0f * 80 / 120, 0, 40 - 20.0f * 40 / 120, 20}}}},
      {"shrink stops at the minimum and the rest shrinks more",
       [] {
         // By weight alone a would fall to 66.67, so it is held at 70 and b gives up the rest,
         // ending at 30 instead of 33.33.
         return div().row().size(px(100), px(20)).child(box("a", 80, 20).min_w(px(70)))
             .child(box("b", 40, 20).min_w(px(0)));
       },
       {{"a", {0, 0, 70, 20}}, {"b", {70, 0, 30, 20}}}},
      {"items that cannot shrink overflow",
       [] { return div().row().size(px(100), px(20)).child(box("a", 80, 20).flex_none()).child(box("b", 40, 20).flex_none()); },
       {{"a", {0, 0, 80, 20}}, {"b", {80, 0, 40, 20}}}},
      {"grow stops at the maximum",
       [] { return div().row().size(px(300), px(10)).child(div().id("a").grow().max_w(px(60))).child(div().id("b").grow()); },
       {{"a", {0, 0, 60, 10}}, {"b", {60, 0, 240, 10}}}},
      {"min height of a column item",
       [] { return div().size(px(100), px(100)).child(div().id("a").min_h(px(30))).child(box("b", 10, 10)); },
       {{"a", {0, 0, 100, 30}}, {"b", {0, 30, 10, 10}}}},
      {"wrap moves items to a new line with the gap",
       [] {
         // Two items and a gap take 90 of the 100, a third would need 140. The gap also separates
         // the lines, so c starts at 20 + 10.
         return div().row().wrap().gap(px(10)).w(px(100))
             .child(box("a", 40, 20)).child(box("b", 40, 20)).child(box("c", 40, 20));
       },
       {{"a", {0, 0, 40, 20}}, {"b", {50, 0, 40, 20}}, {"c", {0, 30, 40, 20}}}},
      {"space between and centred cross axis",
       [] {
         return div().row().size(px(200), px(50)).justify(Justify::SpaceBetween).items(Align::Center)
             .child(box("a", 20, 10)).child(box("b", 20, 10)).child(box("c", 20, 10));
       },
       {{"a", {0, 20, 20, 10}}, {"b", {90, 20, 20, 10}}, {"c", {180, 20, 20, 10}}}},
      {"centre and end justification",
       [] {
         return div().size(px(200), px(100))
             .child(div().id("r1").row().h(px(10)).justify(Justify::Center).child(box("a", 20, 10)))
             .child(div().id("r2").row().h(px(10)).justify(Justify::End).items(Align::End).child(box("b", 20, 5)));
       },
       {{"a", {90, 0, 20, 10}}, {"b", {180, 15, 20, 5}}}},
      {"padding, border and margin offset the content",
       [] {
         // The width includes border and padding: 2 + 8 + 4 = 14 goes on each side, leaving 100 -
         // 28 = 72 for a.
         return div().border(2, Color::rgb(0)).padding(px(8)).w(px(100))
             .child(div().id("a").h(px(10)).margin({px(4), px(4), px(4), px(4)}));
       },
       {{"a", {14, 14, 72, 10}}}},
      {"rem and percent lengths",
       [] { return div().size(px(200), px(100)).row().child(div().id("a").size(pct(50), rem(2))).child(div().id("b").w(rem(1.5))); },
       {{"a", {0, 0, 100, 32}}, {"b", {100, 0, 24, 100}}}},
      {"absolute children sit in the padding box by their insets",
       [] {
         // Insets run top, right, bottom, left from the inner edge of the border: tl lands at 1 +
         // 5 = 6 and br at 200 - 1 - 20 = 179. Padding moves only the in-flow child, to 1 + 10 =
         // 11.
         return div().size(px(200), px(100)).padding(px(10)).border(1, Color::rgb(0))
             .child(box("in", 10, 10))
             .child(box("tl", 20, 20).absolute().inset(px(5), kAuto, kAuto, px(5)))
             .child(box("br", 20, 20).absolute().inset(kAuto, px(0), px(0), kAuto))
             .child(div().id("fill").absolute().inset(px(0), px(0), px(0), px(0)));
       },
       {{"in", {11, 11, 10, 10}}, {"tl", {6, 6, 20, 20}}, {"br", {179, 79, 20, 20}}, {"fill", {1, 1, 198, 98}}}},
      {"absolute children do not take part in the flow",
       [] { return div().row().w(px(100)).child(box("abs", 50, 50).absolute()).child(box("a", 10, 10)); },
       {{"abs", {0, 0, 50, 50}}, {"a", {0, 0, 10, 10}}}},
      {"a scrolled column moves its children up",
       [] {
         auto s = div().id("s").h(px(100)).scroll_y();
         for (const char* id : {"c0", "c1", "c2", "c3", "c4"}) s.child(div().id(id).h(px(40)));
         return div().w(px(100)).child(std::move(s));
       },
       {{"s", {0, 0, 100, 100}}, {"c0", {0, -50, 100, 40}}, {"c2", {0, 30, 100, 40}}},
       50},
      {"a scroll offset past the end is clamped",
       [] {
         // The offset can reach 200 - 100 = 100 at most, so c4 ends flush with the bottom: 160 -
         // 100 = 60.
         auto s = div().id("s").h(px(100)).scroll_y();
         for (const char* id : {"c0", "c1", "c2", "c3", "c4"}) s.child(div().id(id).h(px(40)));
         return div().child(std::move(s));
       },
       {{"c0", {0, -100, 400, 40}}, {"c4", {0, 60, 400, 40}}},
       1000},
      {"a scroll container in a column shrinks to the room left",
       [] {
         // The zero minimum lets s go below its 600 px of content to 300 - 32 = 268, while c1
         // keeps its 200 and runs past the end.
         auto s = div().id("s").flex_1().min_h(px(0)).scroll_y();
         for (const char* id : {"c0", "c1", "c2"}) s.child(div().id(id).h(px(200)));
         return div().h(pct(100)).child(box("bar", 10, 32).flex_none()).child(std::move(s));
       },
       {{"s", {0, 32, 400, 268}}, {"c1", {0, 232, 400, 200}}}},
      {"text wraps at the box width",
       [] { return div().w(px(100)).child(text("aaaa bbbb cccc").id("t")); },
       {{"t", {0, 0, 100, 40}}}},
      {"text in a row keeps its natural width and shrinks to its longest word",
       [] {
         // The text wants 7 * 8 = 56 but 60 - 20 leaves 40, still more than the 32 of its longest
         // word, so it breaks into two lines.
         return div().row().w(px(60)).child(text("aa bbbb").id("t")).child(box("fixed", 20, 5).flex_none());
       },
       {{"t", {0, 0, 40, 40}}, {"fixed", {40, 0, 20, 5}}}},
      {"a growing column with zero min width lets a long title wrap beside a fixed value",
       [] {
         return div().row().w(px(200)).gap(px(10))
             .child(div().id("left").flex_1().min_w(px(0)).child(text("one two three four five").id("t")))
             .child(text("value").id("v").flex_none());
       },
       {{"left", {0, 0, 150, 40}}, {"v", {160, 0, 40, 40}}}},
      {"ellipsis text shrinks to the room",
       [] { return div().row().w(px(50)).child(text("abcdefghij").ellipsis().id("t")); },
       {{"t", {0, 0, 50, 20}}}},
      {"stretch in a column fills the width, auto rows take their content height",
       [] { return div().child(div().id("r").row().child(box("a", 10, 25))); },
       {{"r", {0, 0, 400, 25}}}},
  };
  for (const Case& c : cases) check(c);
}

// The ellipsis counts as one 8 px character: at 45 px four letters and the dots take 40, and a
// fifth letter would make 48.
TEST(Layout, EllipsisCutsTextToFit) {
  FixedAdvanceMeasure m;
  struct C { const char* text; float width; const char* want; } cases[] = {
      {"abcdefghij", 80, "abcdefghij"},
      {"abcdefghij", 45, "abcd\xE2\x80\xA6"},
      {"ab cdefghij", 30, "ab\xE2\x80\xA6"},  // the space before the dots goes
      {"abcdefghij", 8, "\xE2\x80\xA6"},
      {"abcdefghij", 4, ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 24, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},  // cut between characters
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    TextLine l = ellipsize(m, c.text, 16, FontWeight::Regular, c.width);
    EXPECT_EQ(l.text, c.want);
    EXPECT_LE(l.width, c.width);
  }
}

// Five characters fill the 40 px exactly and still fit. cc and dd would fit on one line too, but
// the line feed parts them.
TEST(Layout, WrapBreaksAtSpacesAndLineFeeds) {
  FixedAdvanceMeasure m;
  auto lines = wrap_text(m, "aa bb cc\ndd", 16, FontWeight::Regular, 40);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "aa bb");
  EXPECT_EQ(lines[1].text, "cc");
  EXPECT_EQ(lines[2].text, "dd");
  // A word wider than the limit, 64 against 16, stays whole and overflows instead of being split.
  auto long_word = wrap_text(m, "abcdefgh x", 16, FontWeight::Regular, 16);
  ASSERT_EQ(long_word.size(), 2u);
  EXPECT_EQ(long_word[0].text, "abcdefgh");
}

// The handle holds a scroll request until the next layout turns it into an offset, and it carries
// that offset over to the next, newly built tree.
TEST(Layout, ScrollHandleRevealsAChildAndKeepsItsOffset) {
  ScrollHandle handle;
  auto build = [&] {
    auto s = div().h(px(100)).track_scroll(handle);
    for (int i = 0; i < 10; ++i) s.child(div().id("c" + std::to_string(i)).h(px(30)));
    return div().child(std::move(s));
  };
  Element root = build();
  handle.scroll_to_child(5);  // rows 150..180
  Layout l = layout_tree(root, {.viewport = {100, 300}});
  // Row 5 lies below the view, so it scrolls just far enough to show the row's bottom: 180 - 100 =
  // 80. Ten rows of 30 allow at most 300 - 100 = 200.
  EXPECT_FLOAT_EQ(handle.offset(), 80);
  EXPECT_FLOAT_EQ(handle.max_offset(), 200);
  EXPECT_FLOAT_EQ(l.nodes[l.find("c5")].rect.bottom(), 100);
  handle.scroll_to_child(1);  // above the view: to its top
  Element again = build();
  l = layout_tree(again, {.viewport = {100, 300}});
  EXPECT_FLOAT_EQ(handle.offset(), 30);
  EXPECT_FLOAT_EQ(l.nodes[l.find("c1")].rect.y, 0);
}

// over covers 10..30 on both axes and wins against big beneath it. At (100, 100) big's rectangle
// still covers the point, but clip ends at 50 and cuts it off. That right edge is exclusive, so
// 49.5 hits big and 50 does not.
TEST(Layout, HitTestFindsTheTopmostNodeInsideItsClip) {
  Element root = div().size(px(200), px(200))
                     .child(div().id("clip").size(px(50), px(50)).overflow_hidden()
                                .child(box("big", 150, 150)))
                     .child(box("over", 20, 20).absolute().inset(px(10), kAuto, kAuto, px(10)));
  Layout l = layout_tree(root, {.viewport = {200, 200}});
  struct C { Point p; const char* want; } cases[] = {
      {{15, 15}, "over"}, {{40, 40}, "big"}, {{100, 100}, ""}, {{49.5f, 10}, "big"}, {{50, 10}, ""}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.want);
    int i = hit_test(l, c.p);
    ASSERT_GE(i, 0);
    EXPECT_EQ(l.nodes[i].element->id_text, c.want);
  }
  EXPECT_EQ(hit_test(l, {300, 10}), -1);
  auto chain = ancestors(l, l.find("big"));
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(l.nodes[chain[1]].element->id_text, "clip");
}

}  // namespace
}  // namespace tovel::ui
