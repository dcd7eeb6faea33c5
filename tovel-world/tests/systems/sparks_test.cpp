// The sparks over magma over a room built in code: seven draws a spark at placement, the
// drift and rebirth, the fade and the palettes of the colour variants.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "room_marks.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

using testing::mark_bits;
using testing::marks_named;
using testing::MarkedRoom;

TEST(Sparks, OneSparkOnEachMagmaNodeForSevenDraws) {
  MarkedRoom room(marks_named("OBJ_o_magma", 3));
  Sparks s = sparks_build(sparks_descriptor(1), room.set);
  RoomEventContext c = room.context();
  Rng mirror = room.rng;
  sparks_room_link(s, 2, c, room.rng);
  ASSERT_EQ(s.sparks.size(), 3u);
  EXPECT_EQ(room.rng.count, 21u);
  // The first spark's timers and rebirth, drawn as the Part orders them.
  const std::uint32_t s1 = mirror.next(), s2 = mirror.next();
  (void)mirror.next();
  (void)mirror.next();
  const std::uint32_t vx = mirror.next();
  (void)mirror.next();
  const std::uint32_t vz = mirror.next();
  const Spark& first = s.sparks[0];
  EXPECT_EQ(first.drift, std::int32_t(s1 % 10 + 3));
  EXPECT_EQ(first.life, std::int32_t(s2 % 50 + 10));
  EXPECT_EQ(first.velocity.x, mark_bits((float(vx % 15) - 7.5f) / 10.0f));
  EXPECT_EQ(first.velocity.z, mark_bits(float(vz % 3 + 2)));
  EXPECT_EQ(first.home, (ps2f::Vec4{mark_bits(1000.0f), mark_bits(2000.0f), mark_bits(-100.0f), ps2f::kOne}));
  EXPECT_EQ(first.position, first.home);
  EXPECT_EQ(first.shown, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(s.sparks[2].home.x, mark_bits(1020.0f));

  // Phase 0 empties; other phases and a room without magma place nothing.
  sparks_room_link(s, 3, c, room.rng);
  EXPECT_EQ(s.sparks.size(), 3u);
  sparks_room_link(s, 0, c, room.rng);
  EXPECT_TRUE(s.sparks.empty());
  MarkedRoom dry(marks_named("OBJ_o_lava", 3));
  Sparks none = sparks_build(nullptr, dry.set);
  RoomEventContext d = dry.context();
  sparks_room_link(none, 2, d, dry.rng);
  EXPECT_TRUE(none.sparks.empty());
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  frame.rng = &dry.rng;
  sparks_update(none, UpdateMessage::kStep, frame);
  EXPECT_TRUE(commands.empty());
}

TEST(Sparks, FadeRebirthAndTheGenerator) {
  MarkedRoom room(marks_named("OBJ_o_magma", 1));
  Sparks s = sparks_build(sparks_descriptor(1), room.set);
  RoomEventContext c = room.context();
  sparks_room_link(s, 2, c, room.rng);
  Spark& spark = s.sparks[0];
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;

  // Without a generator a step moves nothing and draws nothing; draw-only still draws.
  const Spark before = spark;
  sparks_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(spark, before);
  EXPECT_TRUE(commands.empty());
  sparks_update(s, UpdateMessage::kDrawOnly, frame);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (DrawCommand{9, 0, 0, {}, 22}));

  frame.rng = &room.rng;
  struct Case {
    std::int32_t life;
    std::uint32_t fade;
  } kCases[] = {{33, ps2f::kOne},
                {32, ps2f::div(ps2f::from_i32(31), ps2f::from_i32(100))},
                {2, ps2f::div(ps2f::from_i32(1), ps2f::from_i32(100))}};
  for (const Case& k : kCases) {
    spark.life = k.life;
    spark.drift = 100;
    const ps2f::Vec4 from = spark.position;
    sparks_update(s, UpdateMessage::kStep, frame);
    EXPECT_EQ(spark.fade, k.fade) << k.life;
    // The console's quotient, within a step of the nearest float to a hundredth of the life.
    const float hundredth = k.life > 32 ? 1.0f : float(k.life - 1) / 100.0f;
    EXPECT_LE(std::abs(std::bit_cast<float>(spark.fade) - hundredth), 1e-7f);
    EXPECT_EQ(spark.position.z, ps2f::add(from.z, spark.velocity.z));
    EXPECT_EQ(spark.shown, spark.position);
  }
  // The frame life reaches 0 the spark is reborn at home and its new life sets the fade.
  spark.life = 1;
  spark.drift = 100;
  const std::uint32_t count = room.rng.count;
  sparks_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.rng.count, count + 6);
  EXPECT_EQ(spark.position, (ps2f::Vec4{spark.home.x, spark.home.y, spark.home.z, ps2f::kOne}));
  EXPECT_GE(spark.life, 20);
  EXPECT_LE(spark.life, 79);
  EXPECT_EQ(spark.fade, spark.life > 31 ? ps2f::kOne : ps2f::div(ps2f::from_i32(spark.life), ps2f::from_i32(100)));
  // The drift's turn: three draws and a new sideways speed.
  spark.drift = 1;
  spark.life = 50;
  const std::uint32_t again = room.rng.count;
  sparks_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.rng.count, again + 3);
  EXPECT_GE(spark.drift, 3);
  EXPECT_LE(spark.drift, 12);
}

TEST(Sparks, PaletteByColourVariant) {
  struct Case {
    std::uint8_t variant;
    const SparksDesc* d;
    bool recolour;
    std::string_view replacement;
  } kCases[] = {
      {3, sparks_descriptor(1), true, "CLT_sd100o11c1"},
      {4, sparks_descriptor(2), true, "CLT_sd200o19c2"},
      {5, sparks_descriptor(1), false, ""},
      {3, sparks_descriptor(3), false, ""},
      {4, nullptr, false, ""},
  };
  for (const Case& k : kCases) {
    MarkedRoom room(marks_named("OBJ_o_magma", 1));
    room.set->colour_variant = k.variant;
    Sparks s = sparks_build(k.d, room.set);
    EXPECT_EQ(s.recolour, k.recolour);
    RoomEventContext c = room.context();
    sparks_room_link(s, 2, c, room.rng);
    const auto item = sparks_item({9, 0, 0, {}, 22}, s);
    ASSERT_TRUE(item);
    const EffectDraw& e = std::get<EffectItem>(*item).effect;
    EXPECT_EQ(e.name, "EFF_o_spark_s0_");
    EXPECT_EQ(e.group, "dg_eff");
    EXPECT_EQ(e.scale_x, mark_bits(0.5f));
    EXPECT_EQ(e.scale_z, ps2f::kOne);
    EXPECT_EQ(e.length, 20);
    EXPECT_EQ(e.replacement, k.replacement);
    EXPECT_EQ(e.palette, k.recolour ? k.d->palette : std::string_view());
    EXPECT_FALSE(sparks_item({9, 0, 1, {}, 22}, s));
    EXPECT_FALSE(sparks_item({8, 0, 0, {}, 22}, s));
  }
}

}  // namespace
}  // namespace tovel::systems
