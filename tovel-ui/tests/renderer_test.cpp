#include "renderer.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <set>

namespace tovel::ui {
namespace {

// The colours of every vertex the renderer emitted, as 0xAABBGGRR.
std::multiset<ImU32> vertex_colours(const Renderer& r) {
  std::multiset<ImU32> out;
  ImDrawData* d = r.draw_data();
  for (int i = 0; i < d->CmdListsCount; ++i)
    for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) out.insert(v.col);
  return out;
}

ImU32 col(std::uint32_t rgb, std::uint8_t a = 0xFF) {
  return IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, a);
}

struct Scene {
  FontBook fonts;
  ElementHost host;
  Renderer renderer{fonts};
  Scene() { EXPECT_TRUE(add_embedded_fonts(fonts)); }
  std::multiset<ImU32> draw(Element root) {
    host.render(std::move(root), {400, 300}, 16, &fonts);
    renderer.paint(host);
    return vertex_colours(renderer);
  }
};

Element link() {
  return div().size(pct(100), pct(100))
      .child(div().id("link").w(px(200)).text_color(Color::rgb(0x93A4BA)).hover({.text_color = Color::rgb(0xE6EDF5)})
                 .child(div().child(text("Open the logs folder"))));
}

TEST(Renderer, HoverTextColourReachesTheTextInside) {
  Scene s;
  auto before = s.draw(link());
  EXPECT_GT(before.count(col(0x93A4BA)), 0u);
  EXPECT_EQ(before.count(col(0xE6EDF5)), 0u);
  s.host.pointer_moved({10, 5});
  auto after = s.draw(link());
  EXPECT_EQ(after.count(col(0x93A4BA)), 0u);
  EXPECT_EQ(after.count(col(0xE6EDF5)), before.count(col(0x93A4BA)));
}

TEST(Renderer, OpacityScalesAlphaAndHiddenNodesEmitNothing) {
  Scene s;
  auto drawn = s.draw(div().size(pct(100), pct(100))
                          .child(div().size(px(50), px(50)).bg(Color::rgb(0x2F7BE6)).opacity(0.5f))
                          .child(div().h(px(40)).overflow_hidden()
                                     .child(div().h(px(100)).flex_none())
                                     .child(div().h(px(20)).flex_none().bg(Color::rgb(0xD85158)))));  // clipped away
  EXPECT_GT(drawn.count(col(0x2F7BE6, 0x80)), 0u);
  EXPECT_EQ(drawn.count(col(0x2F7BE6)), 0u);
  for (ImU32 c : drawn) EXPECT_NE(c & 0x00FFFFFF, col(0xD85158) & 0x00FFFFFF);
}

TEST(Renderer, HoverBackgroundOnlyUnderThePointer) {
  Scene s;
  auto build = [] {
    return div().size(pct(100), pct(100)).row()
        .child(div().id("a").size(px(50), px(50)).bg(Color::rgb(0x2F7BE6)).hover({.background = Color::rgb(0x4089EE)}))
        .child(div().id("b").size(px(50), px(50)).bg(Color::rgb(0x2F7BE6)).hover({.background = Color::rgb(0x4089EE)}));
  };
  s.host.pointer_moved({60, 10});
  auto drawn = s.draw(build());
  EXPECT_GT(drawn.count(col(0x4089EE)), 0u);
  EXPECT_EQ(drawn.count(col(0x4089EE)), drawn.count(col(0x2F7BE6)));  // one of each, same shape
}

// A cell rounded at its top only keeps its two lower corners square: the fill reaches
// them exactly, and the upper ones are cut by their arcs.
TEST(Renderer, TopRoundingLeavesTheLowerCornersSquare) {
  struct Case {
    const char* name;
    bool top_only;
    bool upper_square, lower_square;
  } cases[] = {{"top only", true, false, true}, {"all corners", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    auto cell = div().size(px(44), px(20)).bg(Color::rgb(0x1E304A));
    if (c.top_only) cell.radius_top(px(4));
    else cell.radius(px(4));
    s.draw(div().size(pct(100), pct(100)).padding(px(10)).child(std::move(cell)));
    // A square corner has a fill vertex on it (half a pixel in where the fill is
    // smoothed); an arc of 4 px passes more than a pixel inside it.
    const auto has_vertex = [&](float x, float y) {
      ImDrawData* d = s.renderer.draw_data();
      for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer)
          if (v.col == col(0x1E304A) && std::abs(v.pos.x - x) <= 0.75f && std::abs(v.pos.y - y) <= 0.75f) return true;
      return false;
    };
    EXPECT_EQ(has_vertex(10, 10), c.upper_square);
    EXPECT_EQ(has_vertex(54, 10), c.upper_square);
    EXPECT_EQ(has_vertex(10, 30), c.lower_square);
    EXPECT_EQ(has_vertex(54, 30), c.lower_square);
  }
}

}  // namespace
}  // namespace tovel::ui
