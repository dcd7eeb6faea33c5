// The four-layer screen fade: which layer a starter takes, the frames each kind of layer
// draws, and a half-way fade drawn headless and read back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "picture.h"
#include "tovel/demo/screen_fade.h"

namespace tovel::demo {
namespace {

// Alpha is the top byte, where 0x80 is full coverage, and red is the lowest byte.
constexpr std::uint32_t kBlack = 0x80000000, kWhite = 0x80FFFFFF, kClear = 0x00000000;

// The (counter, length) pairs a layer draws, frame by frame, until it frees itself or
// `limit` frames have passed.
std::vector<std::pair<int, int>> run(ScreenFade& fade, int limit) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < limit; ++i) {
    // Each step returns what is drawn in this frame and then moves the counter on, so the first
    // pair has counter 0.
    const auto draws = fade.step();
    // An empty result means that no layer is active any more. A held fade never gets here and is
    // stopped by the limit.
    if (draws.empty()) break;
    out.emplace_back(draws[0].counter, draws[0].length);
  }
  return out;
}

TEST(ScreenFade, StartersFillTheirLayerAsTheTableGives) {
  // In the expected layers the third value is the flags, different for each kind and never 0,
  // since 0 marks a free layer. The fourth is the counter and the fifth the length of the first
  // phase. The transparent end of a flash keeps the colour's own red, green and blue, so only the
  // coverage changes. The pulse uses 20 and 21 so that swapped lengths would show.
  struct Case {
    const char* name;
    std::function<int(ScreenFade&)> start;
    FadeLayer want;
  } cases[] = {
      {"fade_to", [](ScreenFade& f) { return f.fade_to(30, kClear, kBlack); }, {kClear, kBlack, 1, 0, 30, 0, 0}},
      {"flash", [](ScreenFade& f) { return f.flash(8, kWhite); }, {kWhite, 0x00FFFFFF, 3, 0, 8, 0, 0}},
      {"flash_hold", [](ScreenFade& f) { return f.flash_hold(4, 6, 0x80102030); },
       {0x00102030, 0x80102030, 5, 0, 4, 6, 0}},
      {"pulse", [](ScreenFade& f) { return f.pulse(20, 21, 5, kBlack); }, {kClear, kBlack, 9, 0, 20, 21, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFade fade;
    EXPECT_EQ(c.start(fade), 0);
    EXPECT_EQ(fade.layers[0], c.want);
    EXPECT_EQ(fade.layers[1], FadeLayer{});
  }
}

TEST(ScreenFade, EdgeCases) {
  struct Case {
    std::string name;
    std::function<void(ScreenFade&)> setup;
    int limit;
    std::vector<std::pair<int, int>> frames;  // of layer 0 ... or of the first active layer
    bool idle_after;
  };
  // Both ends are included: counting(2, 2) gives 0, 1 and 2, so a phase of length n lasts n + 1
  // frames.
  auto counting = [](int n, int length) {
    std::vector<std::pair<int, int>> v;
    for (int t = 0; t <= n; ++t) v.emplace_back(t, length);
    return v;
  };
  // The 31 frames from 0 to 30 and nine repeats of the last make the 40 that the limit allows.
  std::vector<std::pair<int, int>> held = counting(30, 30);
  for (int i = 0; i < 9; ++i) held.emplace_back(30, 30);
  // The phases follow as in, hold, back, while pulse takes its lengths as in, back, hold. That
  // makes 21 + 6 + 21 = 48 frames.
  std::vector<std::pair<int, int>> pulse = counting(20, 20);
  for (auto p : counting(5, 5)) pulse.push_back(p);
  for (auto p : counting(20, 20)) pulse.push_back(p);
  // With a negative length the first frame still shows counter 0. A flash then frees itself, while
  // a fade_to falls to its length, so -3 gives (0, -3) and after that (-3, -3).
  const std::vector<Case> cases = {
      {"fade_to holds its last step until cleared", [](ScreenFade& f) { f.fade_to(30, kClear, kBlack); }, 40, held,
       false},
      {"a flash of length 0 draws one frame and frees", [](ScreenFade& f) { f.flash(0, kWhite); }, 10, {{0, 0}}, true},
      {"flash fades out over its length", [](ScreenFade& f) { f.flash(2, kWhite); }, 10, counting(2, 2), true},
      {"pulse 20/20/5 is active for 48 steps", [](ScreenFade& f) { f.pulse(20, 20, 5, kBlack); }, 100, pulse, true},
      {"flash_hold fades in then back", [](ScreenFade& f) { f.flash_hold(1, 2, kBlack); }, 10,
       {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}}, true},
      {"a negative flash length draws as 0 once", [](ScreenFade& f) { f.flash(-5, kWhite); }, 10, {{0, -5}}, true},
      {"a negative fade_to length stays at its only step",
       [](ScreenFade& f) { f.fade_to(-3, kClear, kBlack); }, 3, {{0, -3}, {-3, -3}, {-3, -3}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFade fade;
    c.setup(fade);
    // This has to run before idle is asked, because it is the stepping that lets a layer free
    // itself.
    EXPECT_EQ(run(fade, c.limit), c.frames);
    EXPECT_EQ(fade.idle(), c.idle_after);
  }
  EXPECT_EQ(pulse.size(), 48u);
}

TEST(ScreenFade, TheHoldAndTheFadeBackKeepTheirColours) {
  ScreenFade fade;
  // Zero lengths leave one frame per phase, so three of the four steps below draw and the last
  // finds the layer already free.
  fade.pulse(0, 0, 0, 0x80204060);
  std::vector<FadeDraw> seen;
  for (int i = 0; i < 4; ++i)
    for (const FadeDraw& d : fade.step()) seen.push_back(d);
  const std::vector<FadeDraw> want = {
      {0x00204060, 0x80204060, 0, 0},  // in
      {0x80204060, 0x80204060, 0, 0},  // held: the colour stands still
      {0x80204060, 0x00204060, 0, 0},  // back
  };
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(fade.idle());
}

TEST(ScreenFade, AFifthStarterFindsNoLayerAndAFreedLayerIsTakenFirst) {
  ScreenFade fade;
  // Starters take the lowest free layer and return its index.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fade.fade_to(30, kClear, kBlack), i);
  const auto before = fade.layers;
  struct Case {
    const char* name;
    std::function<int(ScreenFade&)> start;
  } cases[] = {
      {"fade_to", [](ScreenFade& f) { return f.fade_to(1, kClear, kBlack); }},
      {"flash", [](ScreenFade& f) { return f.flash(1, kWhite); }},
      {"flash_hold", [](ScreenFade& f) { return f.flash_hold(1, 1, kWhite); }},
      {"pulse", [](ScreenFade& f) { return f.pulse(1, 1, 1, kWhite); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.start(fade), -1);
    // A starter that fails must not disturb any running layer, not even its counter.
    EXPECT_EQ(fade.layers, before);
  }

  // Freed in mid-phase: never drawn again, and the next starter takes it.
  fade.step();
  fade.clear(2);
  // Clearing the flags by hand has the same effect as clear: layers 1 and 2 are free, and only 0
  // and 3 still draw.
  fade.layers[1].flags = 0;
  const auto draws = fade.step();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(fade.flash(3, kWhite), 1);
  EXPECT_EQ(fade.flash(3, kWhite), 2);
  EXPECT_EQ(fade.flash(3, kWhite), -1);
  fade.clear(7);  // outside the four: nothing
  fade.clear(-1);
}

TEST(ScreenFade, DrawPutsEachActiveLayerAtLayer240) {
  ScreenFade fade;
  fade.fade_to(4, kClear, kBlack);
  // The flash has a negative length, so this draw also goes through the clamping that the peer
  // below spells out as n = 0.
  fade.flash(-2, kWhite);
  desktop::Layers layers;
  fade.draw(layers);
  ASSERT_EQ(layers.layers.size(), 1u);
  ASSERT_TRUE(layers.layers.contains(ScreenFade::kLayer));
  EXPECT_EQ(layers.layers.at(ScreenFade::kLayer).batches.size(), 2u);

  // The same draws as the collector's own fade with the clamped t and n.
  desktop::Layers peer;
  peer.fade_screen(240, kClear, kBlack, 0, 4);
  peer.fade_screen(240, kWhite, 0x00FFFFFF, 0, 0);
  // Both into_frame calls consume their layers, so the checks on the layer map have to come first.
  // Only the number of items is compared here, not their contents.
  EXPECT_EQ(std::move(layers).into_frame().items.size(), std::move(peer).into_frame().items.size());
}

TEST(ScreenFadeFrame, AHalfWayFadeToBlackHalvesThePicture) {
  desktop::Layers layers;
  layers.fade_screen(0, 0x803C64C8, 0x803C64C8, 0, 0);  // (200, 100, 60) under everything
  ScreenFade fade;
  fade.fade_to(30, kClear, kBlack);
  // The counter starts at 0 and each step adds one, so the draw that follows sees t = 15.
  for (int i = 0; i < 15; ++i) fade.step();
  fade.draw(layers);  // t = 15 of 30: black at coverage 0x40
  // 0x80 x 15 / 30 = 0x40, with no colour under it because both ends are black.
  ASSERT_EQ(desktop::blend_rgba(kClear, kBlack, 15, 30), 0x40000000u);
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame());
  if (!picture) return;
  // (0 - Cd) x 0x40 / 0x80 + Cd.
  const desktop::testing::Px want{100, 50, 30, 255};
  for (auto [x, y] : {std::pair{0u, 0u}, {255u, 200u}, {511u, 447u}}) {
    const auto got = picture->at(x, y);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(got[ch], want[ch]) << fmt::format("channel {} at ({}, {})", ch, x, y);
  }
  desktop::testing::keep_if_failed(*picture, "screen_fade_half_way");
}

}  // namespace
}  // namespace tovel::demo
