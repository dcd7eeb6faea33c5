// The level 4 ice field mid-wave and a rising ring of rocks drawn headless: the field and
// every woken entry are draw items at the entries' places, each grown entry shows where
// its square lands, and each rock shows where it stands.
// The picture is kept beside the log when a check fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "particle_fixture.h"
#include "frame_checks.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/upheaval_object.h"
#include "upheaval_rig.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::real;

TEST(UpheavalFrame, TheIceFieldMidWaveDrawsItsWokenEntriesWhereTheyStand) {
  test::UpheavalRig rig;
  rig.host.set_view(test::perspective_view());
  // The ice's model is the fixture's 60-unit square; the entries turn a quarter to three
  // eighths of a turn about z, so each faces the camera, on four places of the left ring.
  rig.world.tasks.tables.names.assign(49, "");
  rig.world.tasks.tables.names[48] = "CMP_x030";
  rig.host.battle = {0x10000000u, 0x40000000u, 0x10000000u, 0x30000000u,
                     0x10000000u, 0x50000000u, 0x10000000u, 0x20000000u};
  rig.cast_at(220);
  EffectCx cx = rig.cx();
  auto built = upheaval::build_object(cx, rig.cast(), 4);
  ASSERT_TRUE(built);
  upheaval::Object& o = *built;
  // Into phase 2 and four frames past its second wave: the first wave grown, the second
  // halfway.
  int frames = 0;
  while (!(o.phase == 2 && o.counter == 20) && frames++ < 200) {
    rig.world.element_draws.clear();
    upheaval::step_object(o, rig.world.elements, cx);
  }
  ASSERT_EQ(o.phase, 2);
  rig.world.element_draws.clear();
  upheaval::step_object(o, rig.world.elements, cx);

  const auto& entries = o.ice->entries;
  const std::size_t awake =
      std::size_t(std::ranges::count_if(entries, [](const upheaval::IceModel& m) { return m.active != 0; }));
  ASSERT_EQ(awake, 86u);
  ASSERT_EQ(rig.world.element_draws.size(), 1 + awake) << "the field and every woken entry";
  std::size_t grown = 0, shown = 0;
  for (std::size_t i = 0; i < awake; ++i) {
    const auto* item = std::get_if<ClumpDraw>(&rig.world.element_draws[1 + i]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->matrix[3].x, entries[i].draw.position.x);
    EXPECT_EQ(item->matrix[3].y, entries[i].draw.position.y);
    EXPECT_EQ(item->alpha, entries[i].draw.alpha);
    // Every entry stands on the 300 ring about the target, at its height.
    const float dx = real(item->matrix[3].x), dy = real(item->matrix[3].y) - 800.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 300.0f, 0.05f);
    EXPECT_EQ(item->matrix[3].z, 0u);
    if (i < 43) {
      // The first wave has settled at full size and opacity.
      EXPECT_EQ(item->alpha, ps2f::kOne);
      EXPECT_EQ(entries[i].draw.scale.z, bits(2.0f));
      ++grown;
    } else {
      EXPECT_LT(real(entries[i].draw.scale.z), 2.0f);
    }
  }
  EXPECT_EQ(grown, 43u);

  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  // A grown entry's square: its centre (30, 0, 30) in the model shows.
  for (std::size_t i = 0; i < 43; ++i) {
    const auto* item = std::get_if<ClumpDraw>(&rig.world.element_draws[1 + i]);
    shown += test::lit_at(*picture, test::screen_point(item->matrix, 30, 30));
  }
  EXPECT_EQ(shown, 43u);
  // The ring lies left of the target: the right half and the corners stay dark.
  EXPECT_FALSE(test::lit_at(*picture, 400, 224));
  EXPECT_FALSE(test::lit_at(*picture, 20, 20));
  EXPECT_FALSE(test::lit_at(*picture, 500, 440));
  desktop::testing::keep_if_failed(*picture, "upheaval_ice_frame");
}

TEST(UpheavalFrame, ARisingRingOfRocksShowsEachRockWhereItStands) {
  test::UpheavalRig rig;
  rig.host.set_view(test::perspective_view());
  // The rocks are the fixture's 60-unit square, on angles that turn each to face the camera,
  // the last placed (and lowest) farthest away.
  auto& u = rig.world.tasks.systems.upheaval;
  u.rocks = {"CMP_x030", "CMP_x030", "CMP_x030", "CMP_x030"};
  u.rock_deg = {-0x4000, 0x2000, 0x6000, 0x4000};
  rig.cast_at(204);
  EffectCx cx = rig.cx();
  auto built = upheaval::build_object(cx, rig.cast(), 4);
  ASSERT_TRUE(built);
  auto object = std::make_unique<upheaval::Object>(std::move(*built));
  ASSERT_TRUE(rig.world.tasks.insert(task_kind::kUpheaval, std::move(object)).started);
  // Rock 1 is placed at 35 and rock 4 at 41; at 46 all four are rising and none has burst.
  for (int c = 0; c <= 46; ++c) rig.world.update(rig.host);
  std::vector<ClumpDraw> rocks;
  for (const DrawItem& item : rig.world.element_draws)
    if (const auto* d = std::get_if<ClumpDraw>(&item)) rocks.push_back(*d);
  ASSERT_EQ(rocks.size(), 4u);
  for (const ClumpDraw& rock : rocks) {
    const ClumpDraw* d = &rock;
    // On the 250 ring about the target, below the ground on its way up, faded in or fading.
    const float dx = real(d->matrix[3].x), dy = real(d->matrix[3].y) - 800.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 250.0f, 0.05f);
    EXPECT_LT(real(d->matrix[3].z), 0.0f);
    EXPECT_GT(real(d->alpha), 0.0f);
    EXPECT_LE(real(d->alpha), 1.0f);
  }

  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  for (const ClumpDraw& d : rocks) {
    const auto at = test::screen_point(d.matrix, 30, 30);
    EXPECT_TRUE(test::lit_at(*picture, at)) << at[0] << ", " << at[1];
  }
  // Above the horizon nothing has risen yet; the corners stay dark.
  EXPECT_FALSE(test::lit_at(*picture, 256, 150));
  EXPECT_FALSE(test::lit_at(*picture, 20, 20));
  EXPECT_FALSE(test::lit_at(*picture, 500, 440));
  desktop::testing::keep_if_failed(*picture, "upheaval_rocks_frame");
}

}  // namespace
}  // namespace tovel::effect
