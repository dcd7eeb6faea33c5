// The field's frame registers its layer settings and emits its systems' commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_area_fixture.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

TEST(FieldEmit, EveryFrameRegistersTheLayerSettingsAndDrawsTheSystemsCommandsAsItems) {
  // The third number of a command picks the flare's element: 0 gives EFF_sflenz_2, 5 gives
  // EFF_sflenz_1 and 1 gives EFF_sflenz_3. The last number, 6, is the id the flare is inserted
  // under below.
  struct Case {
    const char* name;
    bool layers;
    std::vector<systems::DrawCommand> commands;
    std::vector<std::string> objects;
  } kCases[] = {
      {"no commands", true, {}, {}},
      {"a flare element", true, {{8, 0, 0, {1, 2, 3, 4}, 6}}, {"EFF_sflenz_2"}},
      {"two elements without layers", false, {{8, 0, 5, {}, 6}, {8, 0, 1, {}, 6}}, {"EFF_sflenz_1", "EFF_sflenz_3"}},
      {"a separator and a kind the field lacks", true, {{0xFFFF, 0, 0, {}, 6}, {9, 0, 0, {}, 22}}, {}},
  };
  const world::AreaRecord record = testing::field_record(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own area, so the inserted flare and the registered settings do not
    // carry over to the next.
    auto area = build_field_area(testing::field_table(), testing::field_build(testing::field_archive(), record));
    ASSERT_TRUE(area) << area.error();
    FieldState& s = *field_of(**area);
    // Ahead of the type's own systems, so that it is the flare the commands find.
    s.systems.entries.insert(s.systems.entries.begin(), {6, systems::LensFlare{"sflare"}});
    s.commands = c.commands;
    battle::Camera camera;
    SaveData save = SaveData::zeroed();
    Mt19937 random;
    desktop::Layers layers;
    world::AreaFrame frame{camera, save, s.start, random};
    // A draw-only frame draws what the last running frame's systems published.
    frame.step = false;
    // Null layers must not stop the pass: the settings are still registered and the two elements
    // still become effect requests.
    frame.layers = c.layers ? &layers : nullptr;
    (*area)->update(frame);
    ASSERT_EQ(s.emit.settings.size(), 1u);
    EXPECT_EQ(s.emit.settings[0],
              std::vector<systems::LayerSetting>(kFieldLayerSettings.begin(), kFieldLayerSettings.end()));
    EXPECT_EQ(s.emit.target, nullptr) << "the pass's target lives only for the pass";
    // The sizes must match before the loop indexes both lists. The order matters too, as requests
    // follow the commands: 5 then 1 gives EFF_sflenz_1 then EFF_sflenz_3.
    ASSERT_EQ(frame.effect_requests.size(), c.objects.size());
    for (std::size_t i = 0; i < c.objects.size(); ++i) {
      EXPECT_EQ(frame.effect_requests[i].object, c.objects[i]);
      EXPECT_EQ(frame.effect_requests[i].file, "sflare");
      EXPECT_EQ(frame.effect_requests[i].count, 20);
      // The scale is compared as a bit pattern; 0x3F800000 is 1.0f.
      EXPECT_EQ(frame.effect_requests[i].scale, 0x3F800000u);
    }
    // A second frame registers the same two settings, not four.
    world::AreaFrame again{camera, save, s.start, random};
    (*area)->update(again);
    EXPECT_EQ(s.emit.settings[0].size(), 2u);
  }
}

// The test above compares against the constants themselves and would pass whatever they held, so
// the literal values are pinned here.
TEST(FieldEmit, TheLayerSettingsAreTheFieldsTwoPairs) {
  EXPECT_EQ(kFieldLayerSettings[0], (systems::LayerSetting{1800, 3000.0f}));
  EXPECT_EQ(kFieldLayerSettings[1], (systems::LayerSetting{1543, 6000.0f}));
}

}  // namespace
}  // namespace tovel::field
