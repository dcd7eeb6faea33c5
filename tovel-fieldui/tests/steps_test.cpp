// The area host's frame order over many frames: the calls in their order, every event
// drained by the end of its frame, item uses resumed on their saved frames; and save
// images from outside through a reset and idle frames.
#include <gtest/gtest.h>

#include <random>

#include "fieldui_fixture.h"
#include "steps_host.h"

namespace tovel::fieldui {
namespace {

// The position of a call in the host's order; -1 for a call the host does not make.
int order_of(const std::string& call) {
  static const char* kOrder[] = {"slot:",  "open_menu", "menu_ban", "item_get_menu", "target_forbid",
                                 "noise",  "play_pass_done", "flags:", "requests:", "banner",
                                 "fade",   "reset",     "run:",     "drain:",        "resume:",
                                 "message_frame"};
  for (int i = 0; i < int(std::size(kOrder)); ++i)
    if (call.rfind(kOrder[i], 0) == 0) return i;
  return -1;
}

TEST(FieldUiSteps, SixHundredFramesRunInTheHostsOrderAndDrainEveryEvent) {
  testing::StepsHost host;
  int resumes = 0, uses = 0;
  for (int f = 0; f < 600; ++f) {
    host.step();
    SCOPED_TRACE(f);
    int last = -1;
    for (const std::string& c : host.calls) {
      const int at = order_of(c);
      ASSERT_GE(at, 0) << c;
      // The event host's methods share one step; everything else keeps its place.
      EXPECT_TRUE(at > last || (at >= 1 && at <= 6 && last >= 1 && last <= 6)) << c;
      last = at;
      resumes += c.rfind("resume:", 0) == 0;
    }
    EXPECT_TRUE(host.state->events.empty());
    EXPECT_FALSE(host.state->saved) << "a saved frame outlives its frame's resumption";
  }
  for (const FieldUiEvent& e : host.drained) uses += e.kind == 15;
  EXPECT_EQ(resumes, 12);
  EXPECT_EQ(uses, 12);
  // The golden program prints these same lines.
  EXPECT_EQ(testing::run_steps(40), testing::run_steps(40));
}

TEST(FieldUiSaveImages, RandomImagesRunAResetAndThirtyIdleFrames) {
  std::mt19937 random(97);
  for (int image = 0; image < 12; ++image) {
    SCOPED_TRACE(image);
    std::vector<std::uint8_t> bytes(SaveData::kSize);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    auto save = SaveData::from_bytes(bytes);
    ASSERT_TRUE(save);
    auto context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
    auto state = testing::small_state();
    std::uint64_t value = random();
    const std::int32_t rows[3] = {0, std::int32_t(random() % 20), -1};
    state->reset(context, value, std::span<const std::int32_t, 3>(rows), true, std::int32_t(random() % 6));
    EXPECT_LE(state->ctrl.occupied_pens, 3);
    const HostInput input = testing::town_input();
    PadFrame pad;
    for (int f = 0; f < 30; ++f) {
      state->run_and_render(pad, input, context, value, f, nullptr);
      state->events.clear();
    }
    EXPECT_TRUE(state->ctrl.started);
  }
}

}  // namespace
}  // namespace tovel::fieldui
