/*
 * Checks the window frame's geometry and drawing by exact numbers, with no real window or
 * renderer. Shapes are painted into a recorder that keeps path calls in order, so tests index into
 * that list to name a ring, spoke or line and depend on the paint order. The title bar is instead
 * rendered through an ElementHost, whose layout nodes are inspected and which is sent simulated
 * presses.
 */
#include "tovel/ui/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tovel/ui/host.h"

namespace tovel::ui::frame {
namespace {

// One painter call with its points copied, since the span passed in is only borrowed. Fills are
// stored as closed with width 0, so those two fields carry meaning for strokes only.
struct Recorded {
  bool fill;
  std::vector<Point> points;
  bool closed;
  Color color;
  float width;
};

class RecordingPainter final : public Painter {
 public:
  std::vector<Recorded> calls;
  // Records before judging the size, so a refused path still shows up in calls. Fewer than three
  // points enclose no area and get false; stroke_path needs two.
  bool fill_path(std::span<const Point> p, Color c) override {
    calls.push_back({true, {p.begin(), p.end()}, true, c, 0});
    return p.size() >= 3;
  }
  bool stroke_path(std::span<const Point> p, bool closed, Color c, float w) override {
    calls.push_back({false, {p.begin(), p.end()}, closed, c, w});
    return p.size() >= 2;
  }
};

TEST(Frame, EdgeTestKeepsTheButtonBoxFreeOfEdges) {
  const Size win{800, 600};
  // The button box is three buttons of 46 px, so it starts at x = 800 - 138 = 662. The resize band
  // is under 5 px deep: 4.9 is still Left, while 5 is not.
  struct C { Point p; std::optional<ResizeEdge> edge; } cases[] = {
      {{798, 2}, std::nullopt},            // top-right corner band, but inside the button box
      {{663, 31}, std::nullopt},           // the box's first pixel
      {{661, 2}, ResizeEdge::Top},         // just left of the box
      {{2, 2}, ResizeEdge::TopLeft},
      {{798, 40}, ResizeEdge::Right},
      {{2, 300}, ResizeEdge::Left},
      {{300, 16}, std::nullopt},           // on the bar: a move, not a resize
      {{400, 598}, ResizeEdge::Bottom},
      {{2, 598}, ResizeEdge::BottomLeft},
      {{798, 598}, ResizeEdge::BottomRight},
      {{5, 5}, std::nullopt},              // 5 px in is no longer the band
      {{4.9f, 300}, ResizeEdge::Left},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(resize_edge(c.p, win), c.edge);
  }
  struct K { ResizeEdge e; Cursor c; } shapes[] = {
      {ResizeEdge::Top, Cursor::ResizeUpDown}, {ResizeEdge::Left, Cursor::ResizeLeftRight},
      {ResizeEdge::TopLeft, Cursor::ResizeUpLeftDownRight}, {ResizeEdge::BottomRight, Cursor::ResizeUpLeftDownRight},
      {ResizeEdge::TopRight, Cursor::ResizeUpRightDownLeft}, {ResizeEdge::BottomLeft, Cursor::ResizeUpRightDownLeft}};
  for (const K& k : shapes) EXPECT_EQ(resize_cursor(k.e), k.c);
}

TEST(Frame, GlyphsAreOpenWhitePolylinesRoundTheCanvasCentre) {
  // The canvas centre is (8, 8) and the shapes are offsets from it, such as 8 - 5 = 3 and 8 + 5 =
  // 13. Squares repeat their first point because strokes are passed as open. Restore's second line
  // traces only the part of the rear square that the front one leaves showing.
  struct C { CaptionKind kind; std::vector<std::vector<Point>> want; } cases[] = {
      {CaptionKind::Minimize, {{{3, 8.5f}, {13, 8.5f}}}},
      {CaptionKind::Maximize, {{{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}}},
      {CaptionKind::Restore, {{{3, 6}, {11, 6}, {11, 14}, {3, 14}, {3, 6}}, {{6, 6}, {6, 3}, {14, 3}, {14, 11}, {11, 11}}}},
      {CaptionKind::Close, {{{3, 3}, {13, 13}}, {{13, 3}, {3, 13}}}},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(int(c.kind));
    RecordingPainter p;
    paint_frame_glyph(c.kind, {0, 0, 16, 16}, p);
    ASSERT_EQ(p.calls.size(), c.want.size());
    for (std::size_t i = 0; i < p.calls.size(); ++i) {
      EXPECT_FALSE(p.calls[i].fill);
      EXPECT_FALSE(p.calls[i].closed);
      EXPECT_EQ(p.calls[i].width, 1);
      EXPECT_EQ(p.calls[i].color, Color::rgb(0xE6EDF5));
      EXPECT_EQ(p.calls[i].points, c.want[i]);
    }
  }
  // A moved canvas moves its glyph: the centre is taken at paint time, unrounded.
  EXPECT_EQ(frame_glyph_polylines(CaptionKind::Minimize, Rect{100.5f, 7, 16, 16}.center())[0][0],
            (Point{103.5f, 15.5f}));
}

TEST(Frame, TitleBarPlacesTheButtonsAndTheirHoverColours) {
  ElementHost host;
  int mins = 0, maxes = 0, closes = 0;
  auto build = [&](bool maximized) {
    return div().size(pct(100), pct(100)).child(title_bar(maximized, {
        [&](EventContext&) { ++mins; }, [&](EventContext&) { ++maxes; }, [&](EventContext&) { ++closes; }}));
  };
  host.render(build(false), {800, 600}, 16, nullptr);
  const Layout& l = host.layout();
  struct C { const char* id; Rect rect; WindowControl control; Color hover; } cases[] = {
      {"frame-min", {662, 0, 46, 31}, WindowControl::Minimize, Color::rgb(0x1E304A)},
      {"frame-max", {708, 0, 46, 31}, WindowControl::Maximize, Color::rgb(0x1E304A)},
      {"frame-close", {754, 0, 46, 31}, WindowControl::Close, Color::rgb(0xD85158)},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.id);
    int n = l.find(c.id);
    ASSERT_GE(n, 0);
    EXPECT_EQ(l.nodes[n].rect, c.rect);
    EXPECT_EQ(l.nodes[n].element->control, c.control);
    EXPECT_EQ(l.nodes[n].element->hover_style.background, c.hover);
    // The glyph canvas sits in the middle of the button.
    int glyph = l.nodes[n].first_child;
    // Centring a 16 px canvas gives (46 - 16) / 2 = 15 across and (31 - 16) / 2 = 7.5 down; the
    // half pixel is not rounded away.
    EXPECT_EQ(l.nodes[glyph].rect, (Rect{c.rect.x + 15, 7.5f, 16, 16}));
  }
  int bar = l.find("frame-bar");
  EXPECT_EQ(l.nodes[bar].rect, (Rect{0, 0, 800, 32}));
  EXPECT_EQ(l.nodes[bar].element->control, WindowControl::Drag);
  EXPECT_FALSE(l.nodes[bar].element->hover_style.background);  // the bar's own colour shows

  // The x values fall in the minimize, maximize, maximize and close buttons, so the repeated one
  // must count twice.
  for (Point p : {Point{680, 10}, Point{720, 10}, Point{720, 10}, Point{780, 10}}) {
    host.pointer_pressed(p, MouseButton::Left, 1);
    host.pointer_released(p, MouseButton::Left);
  }
  EXPECT_EQ(mins, 1);
  EXPECT_EQ(maxes, 2);
  EXPECT_EQ(closes, 1);

  // The maximize button shows the restore glyph while maximized.
  auto glyph_lines = [&](bool maximized) {
    host.render(build(maximized), {800, 600}, 16, nullptr);
    // Looked up afresh because the render above rebuilt the tree; the reference is used up before
    // the next render replaces the layout.
    const LayoutNode& canvas = host.layout().nodes[host.layout().nodes[host.layout().find("frame-max")].first_child];
    RecordingPainter p;
    canvas.element->paint(p, canvas.rect);
    return p.calls.size();
  };
  EXPECT_EQ(glyph_lines(true), 2u);
  EXPECT_EQ(glyph_lines(false), 1u);
}

TEST(Frame, TooShortPolylinesPaintNothingQuietly) {
  RecordingPainter p;
  Point one[] = {{1, 1}};
  stroke_polyline(p, one, false, Rgba::of(Color::rgb(0xFFFFFF)), 1);
  fill_polygon(p, std::span<const Point>(), Rgba{1, 0, 0, 1});
  ASSERT_EQ(p.calls.size(), 2u);  // handed on; the painter refuses them
  EXPECT_EQ(p.calls[1].color, Color::rgb(0xFF0000));
}

// Distance between the first two points, which suits straight lines; the path must hold at least
// two.
float length(const Recorded& r) {
  return std::hypot(r.points[1].x - r.points[0].x, r.points[1].y - r.points[0].y);
}

TEST(Frame, EmblemsOfEachVolume) {
  // Off the origin and wider than tall, so mixing up x and y or forgetting the offset changes the
  // numbers. The centre is (74, 70).
  const Rect box{10, 20, 128, 100};
  const Point c = box.center();
  // Volume 0, and any number above 3: three rings and a disc.
  for (std::uint8_t v : {0, 4, 255}) {
    SCOPED_TRACE(int(v));
    RecordingPainter p;
    paint_volume_emblem(v, box, p);
    ASSERT_EQ(p.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(p.calls[i].fill);
      EXPECT_TRUE(p.calls[i].closed);
      // 72 points are 5 degrees apart, which puts index 18 at 90 degrees.
      EXPECT_EQ(p.calls[i].points.size(), 72u);
      EXPECT_FLOAT_EQ(p.calls[i].width, 1.5f);
      EXPECT_NEAR(p.calls[i].points[0].x - c.x, 12.0f * float(i + 1), 1e-4);
      EXPECT_NEAR(p.calls[i].points[18].y - c.y, 12.0f * float(i + 1), 1e-4);  // a quarter turn: downwards
    }
    EXPECT_TRUE(p.calls[3].fill);
    EXPECT_NEAR(p.calls[3].points[0].x - c.x, 4, 1e-4);
    EXPECT_EQ(p.calls[3].color, Color::rgb(0x3CC8DC));
  }
  {
    RecordingPainter p;
    paint_volume_emblem(1, box, p);
    ASSERT_EQ(p.calls.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      // Feet run from 4 * 14 = 56 px left of the box's left edge to 154 px right of it, beyond the
      // 128 px width. Each line leans right by 55, so starting at k = 0 would leave the upper left
      // bare.
      int k = i - 4;
      const Recorded& s = p.calls[i];
      EXPECT_FLOAT_EQ(s.points[0].x, box.x + 14.0f * float(k));
      EXPECT_FLOAT_EQ(s.points[0].y, box.bottom());
      EXPECT_FLOAT_EQ(s.points[1].x - s.points[0].x, 55);  // 0.55 of the height
      EXPECT_FLOAT_EQ(s.points[1].y, box.y);
      EXPECT_FLOAT_EQ(s.width, (k == -3 || k == 0 || k == 3 || k == 6 || k == 9) ? 3.0f : 1.2f);
      EXPECT_EQ(s.color, Color::rgb(0xA88AF5));
    }
  }
  {
    RecordingPainter p;
    paint_volume_emblem(2, box, p);
    ASSERT_EQ(p.calls.size(), 17u);
    // Spokes alternate long and short; starting 10 from the centre, the first reaches 40.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(length(p.calls[k]), k % 2 == 0 ? 30 : 16, 1e-3);
    EXPECT_NEAR(p.calls[0].points[0].x - c.x, 10, 1e-4);
    EXPECT_TRUE(p.calls[16].fill);
  }
  {
    RecordingPainter p;
    paint_volume_emblem(3, box, p);
    ASSERT_EQ(p.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
      float s = std::array{8.0f, 20.0f, 32.0f}[i];
      EXPECT_TRUE(p.calls[i].closed);
      // Unlike the caption glyphs, the first corner is not repeated: closed joins the last point
      // to it.
      EXPECT_EQ(p.calls[i].points, (std::vector<Point>{{c.x - s, c.y - s}, {c.x + s, c.y - s}, {c.x + s, c.y + s},
                                                       {c.x - s, c.y + s}}));
    }
    EXPECT_EQ(p.calls[3].points, (std::vector<Point>{{c.x - 44, c.y}, {c.x + 44, c.y}}));
    EXPECT_FLOAT_EQ(p.calls[3].width, 3);
    EXPECT_EQ(p.calls[3].color, Color::rgb(0xE06478));
  }
  // The emblem canvas fills its box.
  Element root = div().size(px(128), px(100)).child(volume_emblem(2));
  Layout l = layout_tree(root, {.viewport = {300, 300}});
  EXPECT_EQ(l.nodes[1].rect, (Rect{0, 0, 128, 100}));
}

}  // namespace
}  // namespace tovel::ui::frame
