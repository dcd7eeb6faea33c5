// Display requests on the controller's screen noise: each kind's effect on the strips,
// the flash and the level, the sound of a start, and the noise's items at the end of the
// display pass.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/disp.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace display_request_test {

// Calls the display functions directly, without the driver's run(). The frame is built from input
// in its member initializer, so input must stay declared above it.
struct Rig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  FieldUiFrame frame = FieldUiFrame::build(input);

  // A built frame still needs its context, and the tests pass it on only after this call.
  Rig() { state->fill_context(frame, pad, context, 0); }
  std::size_t sounds(std::int32_t code) const {
    std::size_t n = 0;
    for (const FieldUiEvent& e : state->events) n += e.kind == event_kind::kSound && e.a == code ? 1 : 0;
    return n;
  }
};

// The request's four numbers are the kind, then a, b and c. Kind 0 sets strips, flash and level
// from a, b and c; kind 1 sets the strips, kind 2 the flash and kind 3 the level, each from a
// alone. The 7s and 1s in the other places must have no effect. Zero switches a part off, while a
// negative value leaves it as it was.
TEST(DisplayRequest, EachKindReachesItsPartOfTheNoise) {
  struct Case {
    const char* name;
    std::optional<DisplayRequest> before;
    DisplayRequest request;
    std::int32_t strips, flash, level, fade;
    std::size_t sounds;
  } kCases[] = {
      {"all three start, with the sound", std::nullopt, {0, 10, 15, 4}, 10, 15, 4, 6, 1},
      {"zeros stop everything silently", DisplayRequest{0, 12, 12, 12}, {0, 0, 0, 0}, 0, 0, 0, 6, 1},
      {"an unknown kind sets as kind 0", std::nullopt, {9, 3, 0, 0}, 3, 0, 0, 0, 1},
      {"new blocks run for a frames", std::nullopt, {1, 5, 0, 0}, 5, 0, 0, 0, 0},
      {"the flash alone", DisplayRequest{0, 12, 0, 12}, {2, 5, 7, 7}, 12, 5, 12, 6, 1},
      {"the flash off", DisplayRequest{0, 12, 12, 12}, {2, 0, 7, 7}, 12, 0, 12, 6, 1},
      {"a negative flash does nothing", DisplayRequest{0, 12, 12, 12}, {2, -1, 7, 7}, 12, 12, 12, 6, 1},
      {"the level alone", DisplayRequest{0, 12, 12, 12}, {3, 7, 1, 1}, 12, 12, 7, 6, 1},
      {"a negative level does nothing", DisplayRequest{0, 12, 12, 12}, {3, -1, 1, 1}, 12, 12, 12, 6, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // The earlier request plays its own sound, and the count covers both requests. A silent
    // request after it therefore still expects 1, as in the row of zeros.
    if (c.before) display_request(*r.state, r.frame, *c.before);
    display_request(*r.state, r.frame, c.request);
    ASSERT_TRUE(r.state->ctrl.screen_noise);
    const desktop::Noise& n = *r.state->ctrl.screen_noise;
    EXPECT_EQ(n.strip_timer, c.strips);
    EXPECT_EQ(n.tile_timer, c.flash);
    EXPECT_EQ(n.invert_timer, c.level);
    EXPECT_EQ(n.fade, c.fade);
    EXPECT_EQ(n.blocks.size(), 8u);
    EXPECT_EQ(r.sounds(94), c.sounds);
  }
}

// Without noise a display pass must not advance the random source, or later draws from it would
// shift.
TEST(DisplayRequest, TheNoiseDrawsLastAndAFieldWithoutNoiseDrawsNothingFromTheSource) {
  Rig r;
  r.state->ctrl.random = std::uint64_t{77};
  for (int i = 0; i < 3; ++i) fieldui_disp(*r.state, r.frame);
  EXPECT_EQ(std::get<std::uint64_t>(r.state->ctrl.random), 77u);
  EXPECT_FALSE(r.state->ctrl.screen_noise);
  for (const DrawEntry& e : r.state->ctrl.batches) EXPECT_NE(e.kind, DrawKind::Prebuilt);

  // Mode 2 asks for twelve frames of everything: the strips, the echo and the negative.
  r.state->ctrl.batches.clear();
  r.state->ctrl.noise = 2;
  fieldui_disp(*r.state, r.frame);
  ASSERT_FALSE(r.state->ctrl.batches.empty());
  // A reference into batches, so the list must not be changed in size while it is used; the last
  // check sees the rendering's effect through it.
  const DrawEntry& last = r.state->ctrl.batches.back();
  ASSERT_EQ(last.kind, DrawKind::Prebuilt);
  ASSERT_TRUE(last.items);
  // Eight strips, plus one item each for the echo and the negative.
  EXPECT_EQ(last.items->size(), 8u + 2u);
  EXPECT_NE(std::get<std::uint64_t>(r.state->ctrl.random), 77u);

  // Rendered, the items land at the prebuilt layer and the entry is spent.
  desktop::Layers layers;
  render_draw_list(r.state->ctrl.batches, RenderInput{}, layers);
  ASSERT_TRUE(layers.layers.contains(241));
  EXPECT_EQ(layers.layers.at(241).batches.front().size(), 10u);
  // Rendering moves the items out of the entry, so a second rendering of the same list would not
  // add them again.
  EXPECT_TRUE(last.items->empty());
}

}  // namespace display_request_test
}  // namespace tovel::fieldui
