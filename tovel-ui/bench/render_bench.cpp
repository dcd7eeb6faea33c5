// CPU cost of one launcher-like frame of about 200 elements: building the tree, laying
// it out with the real fonts, and painting it into Dear ImGui draw lists (no GPU).
#include <benchmark/benchmark.h>

#include <cmath>

#include "renderer.h"
#include "tovel/ui/fonts.h"
#include "tovel/ui/host.h"

namespace tovel::ui {
namespace {

// Draws three rings around the centre of its box. The volume is captured by value because the
// painter runs when the page is painted, after this function has returned.
Element emblem(int volume) {
  return canvas([volume](Painter& p, Rect b) {
    Point c = b.center();
    for (float r : {12.0f, 24.0f, 36.0f}) {
      Point pts[72];
      for (int i = 0; i < 72; ++i) {
        // Steps of 5 degrees: i = 18 is a quarter turn and gives the point (c.x, c.y + r). The
        // last step stops at 355 degrees, and the closed path joins it to the first point without
        // a duplicate.
        float a = float(i) / 72 * 6.2831853f;
        pts[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
      }
      // Adding the volume shifts the lowest colour byte, so volume 3 draws in 0x3CC8DF and no two
      // cards share a ring colour.
      p.stroke_path(pts, true, Color::rgb(0x3CC8DC + volume), 1.5f);
    }
  }).size(pct(100), pct(100));
}

// Builds the same tree on every call and keeps nothing between calls, so each benchmark iteration
// does equal work. The tree has 197 elements, 172 of them in the four cards.
Element page() {
  auto sidebar = div().w(px(210)).h(pct(100)).flex_none().gap(rem(0.5)).padding({rem(1.5), rem(1), rem(0), rem(1)})
                     .bg(Color::rgb(0x0B1421)).border_widths(0, 1, 0, 0).border_color(Color::rgb(0x263852));
  sidebar.child(div().child(text("tovel quodle").text_size(26).semibold())
                    .child(text("a native port of the .murk games").text_size(12)));
  for (const char* name : {"Library", "Database", "Settings", "Logs and help"})
    sidebar.child(div().id(std::string("page-") + name).padding_xy(rem(0.75), rem(0.5)).radius(rem(0.375))
                      .hover({.background = Color::rgb(0x1E304A)}).child(text(name).text_size(15)));
  auto column = div().id("page").flex_1().min_w(px(0)).gap(px(12)).padding({px(0), rem(1.5), rem(1.5), rem(1.5)}).scroll_y();
  column.child(div().padding({rem(1.25), px(0), rem(0.75), px(0)}).child(text("Library").text_size(30).semibold()));
  for (int v = 0; v < 4; ++v) {
    // One card makes 43 elements: itself, the emblem and its box, the body, two titles, ten rows
    // of three, and the button row with three buttons of two. The volume number in the ids keeps
    // them distinct between cards.
    auto card = div().id("card-" + std::to_string(v)).row().gap(rem(1)).padding(rem(1)).bg(Color::rgb(0x16253A))
                    .border(2, Color::rgb(0x263852)).radius(rem(0.375)).overflow_hidden();
    card.child(div().size(px(96), px(96)).flex_none().child(emblem(v)));
    auto body = div().flex_1().min_w(px(0)).gap(rem(0.25));
    body.child(text("Volume " + std::to_string(v + 1)).text_size(13).text_color(Color::rgb(0x93A4BA)));
    body.child(text("Saltwhirl").text_size(20).semibold());
    for (int i = 0; i < 10; ++i)
      body.child(div().row().justify(Justify::SpaceBetween)
                     .child(text("/home/player/discs/part " + std::to_string(i) + ".iso").ellipsis().min_w(px(0)))
                     .child(text("ready").text_size(13).flex_none()));
    auto buttons = div().row().gap(rem(0.5));
    for (const char* b : {"Play", "Build", "Open folder"})
      buttons.child(div().id(std::string(b) + std::to_string(v)).padding_xy(rem(1), rem(0.375)).radius(rem(0.375))
                        .bg(Color::rgb(0x2F7BE6)).border(2, kTransparent).cursor(Cursor::Pointer)
                        .hover({.background = Color::rgb(0x4089EE)}).child(text(b).text_size(15).semibold()));
    body.child(std::move(buttons));
    card.child(std::move(body));
    column.child(std::move(card));
  }
  column.child(div().padding(rem(0.75)).bg(Color::rgb(0x16253A)).child(text("Saltwhirl is ready to play.")));
  return div().id("root").size(pct(100), pct(100)).bg(Color::rgb(0x101B2B)).text_color(Color::rgb(0xE6EDF5))
      .child(div().id("frame-bar").row().h(px(32)).flex_none().bg(Color::rgb(0x0B1421))
                 .items(Align::Center).justify(Justify::SpaceBetween)
                 .child(text("tovel quodle").text_size(12)).child(div().row().h(pct(100))
                     .child(div().w(px(46))).child(div().w(px(46))).child(div().w(px(46)))))
      .child(div().row().flex_1().min_h(px(0)).child(std::move(sidebar)).child(std::move(column)));
}

// Sets up what the timed loops reuse. The fonts are filled before the renderer is built on them,
// and as the first member they are destroyed after it. One render and one paint here keep the font
// baking out of the measured time; the render comes first because paint() draws what the host has
// laid out.
struct Fixture {
  FontBook fonts;
  ElementHost host;
  std::unique_ptr<Renderer> renderer;
  Fixture() {
    (void)fonts.add(font_regular(), FontWeight::Regular);
    (void)fonts.add(font_semibold(), FontWeight::SemiBold);
    renderer = std::make_unique<Renderer>(fonts);
    host.render(page(), {1100, 720}, 16, &fonts);
    renderer->paint(host);  // bakes the fonts once
    host.pointer_moved({400, 200});
  }
};

// Times the tree alone, including its destruction at the end of each iteration. It needs no
// Fixture, since neither fonts nor a host take part.
void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    Element e = page();
    benchmark::DoNotOptimize(e);
  }
}

// Builds the tree inside the loop as well, so the layout's share is roughly this time less that of
// BM_Build.
void BM_BuildAndLayout(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.host.render(page(), {1100, 720}, 16, &f.fonts);
  state.counters["elements"] = double(f.host.layout().nodes.size());
}

// Adds painting to the work of BM_BuildAndLayout. The budget counter is a rate, inverted: 1000
// frames in 0.5 s of CPU time give 0.002 * 1000 / 0.5 = 4, and its inverse 0.25 says that a 0.5 ms
// frame uses a quarter of the 2 ms. A value above 1 is over budget.
void BM_Frame(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.host.render(page(), {1100, 720}, 16, &f.fonts);
    f.renderer->paint(f.host);
  }
  state.counters["elements"] = double(f.host.layout().nodes.size());
  // The frame's CPU time as a share of the 2 ms a frame may take.
  state.counters["of_budget"] = benchmark::Counter(0.002 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::ui
