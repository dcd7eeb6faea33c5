#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "moggle_models.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/world.h"

namespace tovel::moggle {
namespace {

std::uint32_t size_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
ps2f::Vec4 on_x(float x) { return {size_bits(x), 0, 0, ps2f::kOne}; }

// A flag model at twice its size: the small Moggle's block stands in for it, with a clip
// long enough to tell one step from none.
std::optional<RaceFlag> twice_sized_flag(float x) {
  const ArchiveRef files = test::moggle_town_archive();
  auto file = desktop::QrsFile::load(*files, "cdogbodb");
  if (!file) return std::nullopt;
  auto body = chara::prop_by_object_name(*file, "CMP_trall");
  if (!body) return std::nullopt;
  RaceFlag model;
  model.file = *file;
  model.body = std::make_shared<const chara::Prop>(std::move(*body));
  model.pose = chara::Pose::make(**file, "ANM_cdganut0");
  model.position = on_x(x);
  model.scale = size_bits(2.0f);
  return model;
}

std::uint64_t flag_batches(FlagRace& cast, world::WorldState& world) {
  desktop::Layers layers;
  const ps2f::Mat4 view = ps2f::Mat4::identity();
  world::CastDraw d{&world, &view, nullptr, &layers};
  cast.draw(d);
  std::uint64_t n = 0;
  for (const auto& entry : layers.batch_counts()) n += entry.second;
  return n;
}

TEST(FlagRaceFlagSize, AShownFlagStepsItsClipAndShrinksWithThePlayersDistanceFromTheEye) {
  struct Case {
    const char* name;
    float player, flag;
    // The frame's camera by its selector, its eye and look point; the other presets
    // look on from the origin.
    std::uint8_t selector;
    float eye, look;
    // The flag's size when shown; none when it is neither stepped nor drawn.
    std::optional<float> scale;
  } kCases[] = {
      {"1000 away at full size", 0, 1000, 0, -400, 0, 2.0f},
      {"7300 away at half size", 0, 7300, 0, -400, 200, 1.0f},
      // The player just short of the seam, the flag 7300 on across it. Measured from the
      // origin or from this look point, the two would lie 40700 apart and the flag would
      // shrink to nothing.
      {"7300 away across the world's seam", 23000, -17700, 0, 22000, 2000, 1.0f},
      {"across the seam, seen from the third camera", 23000, -17700, 3, 22000, 2000, 1.0f},
      {"9000 away", 0, 9000, 0, -400, 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    world::WorldState world;
    world.combat.scene.slots.resize(1);
    world.combat.slot_status.assign(1, 0);
    world.combat.player_slot = 0;
    world.move_player_to(on_x(c.player), {0, 0, size_bits(0.5f), ps2f::kOne});
    battle::Camera& camera = world.camera.camera;
    camera.selector = c.selector;
    const std::size_t preset = c.selector == 3 ? 2 : c.selector == 2 ? 1 : 0;
    camera.presets[preset].eye = on_x(c.eye);
    camera.presets[preset].target = on_x(c.look);
    std::optional<RaceFlag> model = twice_sized_flag(c.flag);
    ASSERT_TRUE(model);
    FlagRace cast(std::nullopt, nullptr);
    cast.flags.push_back(make_race_town_flag(std::move(*model)));
    ASSERT_EQ(cast.flags[0].frame.base_scale, size_bits(2.0f));

    world::CastUpdate frame{&world, nullptr, nullptr};
    cast.update(frame);
    const RaceTownFlag& flag = cast.flags[0];
    EXPECT_EQ(flag.frame.state, 0);
    if (!c.scale) {
      EXPECT_EQ(flag.model->pose->time, 0u);
      EXPECT_EQ(flag.frame.visible, 0u);
      EXPECT_EQ(flag_batches(cast, world), 0u);
      continue;
    }
    EXPECT_EQ(flag.model->pose->time, 256u) << "one frame on";
    EXPECT_EQ(flag.frame.visible, 1u);
    EXPECT_EQ(flag.frame.scale, size_bits(*c.scale));
    EXPECT_GT(flag_batches(cast, world), 0u);
  }
}

}  // namespace
}  // namespace tovel::moggle
