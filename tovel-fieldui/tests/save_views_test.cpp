// A thousand random save images with random host records through the field UI's frames,
// the HUD and every list built from the save: under the sanitizers each read stays inside
// the image and every frame returns, as the fuzz target checks with its own inputs.
#include <gtest/gtest.h>

#include <random>

#include "../fuzz/save_views.h"
#include "fieldui_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/save_context.h"

namespace tovel::fieldui {
namespace save_views_tests {

TEST(FieldUiSaveViews, RandomImagesReadOnlyInsideTheImage) {
  auto state = testing::small_state();
  state->personal.gauge_colours.assign(6, std::array<std::int32_t, 12>{200, 10, 10, 10, 200, 10, 10, 10, 200, 9, 9, 9});
  std::mt19937 rng(101);
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (int n = 0; n < 1000; ++n) {
    SCOPED_TRACE(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    auto save = SaveData::from_bytes(bytes);
    ASSERT_TRUE(save);
    auto context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
    std::uint64_t value = std::uint64_t(n);
    const std::int32_t rows[3] = {0, bytes[0] % 20, -1};
    state->reset(context, value, std::span<const std::int32_t, 3>(rows), true, bytes[1] % 6);
    save_views::hud_words(*state, bytes);
    const HostInput input = save_views::host_input(bytes);
    PadFrame pad;
    for (std::int32_t frame = 0; frame < 3; ++frame) {
      desktop::Layers layers;
      state->run_and_render(pad, input, context, value, frame, &layers);
      state->events.clear();
      FieldUiFrame f = FieldUiFrame::build(input);
      f.context = &context;
      f.personal = &state->personal;
      save_views::read_lists(*state, f, *context.save, bytes);
    }
  }
}

}  // namespace save_views_tests
}  // namespace tovel::fieldui
