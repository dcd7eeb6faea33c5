// Ulvareth's small objects as the pool steps them: the shock wave's strikes by its speed,
// the mark's fade and its early death, the light columns' pairs and the keyed burst's
// stages, the laser pieces passed on to their own steps, and stardust pieces without their
// records kept alive.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <variant>

#include "boss_kit.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/battle/boss/ulvareth/small.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;
using namespace ulvareth;

// Hands the object over to the boss part's pool and returns its index there, which small_pass
// needs. A full pool gives -1, so the index must not be negative when it is used.
std::int32_t spawn_small_object(BossFight& f, std::unique_ptr<SmallObject> object) {
  return f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(25), std::move(object), pt(0.0f, 100.0f),
                                {0, 0, 0, ps2f::kOne});
}

// One pool pass; whether the object at the index still lives.
bool small_pass(BossFight& f, std::int32_t index) {
  // The pass runs with the boss as the current slot, so this is set again each time before the
  // pool steps its kind 9 entries.
  f.ctx.current = testkit::kBossSlot;
  f.body.part.pool.step_kind9(f.ctx, false, f.body.part, nullptr, small_object::step_pooled);
  const PoolObject& o = f.body.part.pool.at(static_cast<std::size_t>(index));
  // Both fields are tested, so an entry that has ended or that holds another kind counts as dead.
  return o.kind == 9 && o.alive == 1;
}

template <class T>
std::size_t small_count_of(const Commands& commands) {
  std::size_t n = 0;
  for (const BattleCommand& c : commands) n += std::holds_alternative<T>(c) ? 1 : 0;
  return n;
}

TEST(UlvarethSmall, BlastStrikesWhileItsWholeFrameIsEight) {
  // Speed 256 advances one clip frame per pass, so the whole part of the frame stays at 8 for 256
  // / speed passes: two at 128 and four at 64. At 512 the frame moves by two and still lands on 8
  // once.
  struct Case {
    const char* name;
    std::uint16_t speed;
    std::size_t strikes;
  } kCases[] = {
      {"the first form's wave at twice the speed", 512, 1},
      {"normal speed", 256, 1},
      {"half speed lingers two frames on the eighth", 128, 2},
      {"a quarter speed four", 64, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    const std::uint32_t reach = f32(400.0f);
    // The skill's block is raw bytes, so the float's bits are copied to byte 4. The member stands
    // at the wave's own centre, well within 400.
    std::memcpy(f.tables.skills.at(27).block.data() + 4, &reach, 4);
    // Answers every clip name alike, and has to be in place before motion.set receives it below.
    f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{20, 0}; };
    auto blast = std::make_unique<AnimatedBlast>();
    blast->motion.set("ANM_xx11wave", f.ctx.anim_lookup);
    blast->motion.speed = c.speed;
    blast->position = pt(0.0f, 100.0f);
    const std::int32_t at = spawn_small_object(f, SmallObject::carrying(kBlastType, std::move(blast)));
    ASSERT_GE(at, 0);
    // Drops whatever spawning sent, so that the first pass is counted alone and must send exactly
    // one Kind32.
    f.ctx.commands.clear();
    std::size_t strikes = 0, frames = 0;
    bool shaken = false;
    // The pass comes first in the condition, so the one on which the wave ends is neither counted
    // in frames nor looked at for a strike.
    while (small_pass(f, at) && frames < 400) {
      ++frames;
      // A strike reaches the member at (0, 100) standing in the wave.
      EXPECT_EQ(small_count_of<cmd::Kind32>(f.ctx.commands), 1u);
      // Adds one per pass however many notes it left, which makes strikes a count of passes that
      // hit.
      strikes += f.ctx.notes.empty() ? 0 : 1;
      shaken = shaken || f.body.part.view.shake_active != 0;
      f.ctx.commands.clear();
      f.ctx.notes.clear();
    }
    EXPECT_LT(frames, 400u) << "the wave ends with its clip";
    EXPECT_EQ(strikes, c.strikes);
    EXPECT_TRUE(shaken);
    // Read after the wave has ended: the shake's strengths stay in the view.
    EXPECT_EQ(f.body.part.view.shake_x, f32(35.0f));
    EXPECT_EQ(f.body.part.view.shake_z, f32(50.0f));
  }
}

TEST(UlvarethSmall, MarkFadesInTenStepsAndDiesAtOnceWithItsEndAbove) {
  struct Case {
    const char* name;
    float start, end;
    std::size_t frames_alive;
  } kCases[] = {
      {"the seeds' mark, 1000 down to 0", 1000.0f, 0.0f, 10},
      {"an end above the start", 0.0f, 1000.0f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    // With its end above its start, the mark is already past its end on the first pass, so it dies
    // there after a single draw and the loop below counts 0.
    const std::int32_t at =
        spawn_small_object(f, SmallObject::of_mark({pt(0.0f, 0.0f), f32(c.start), f32(c.end), f32(c.start)}));
    std::size_t alive = 0;
    while (small_pass(f, at) && alive < 50) ++alive;
    EXPECT_EQ(alive, c.frames_alive);
    // Each frame it lived and the one it died on drew it.
    std::size_t effects = small_count_of<cmd::EffectStart>(f.ctx.commands);
    // The commands are not cleared in this test, so the sum covers every pass: 11 starts for the
    // fading mark and 1 for the other. Spawning must add none.
    EXPECT_EQ(effects, c.frames_alive + 1);
  }
}

TEST(UlvarethSmall, LightColumnsSwitchOnInPairsEverySixteenFramesFromThirtyTwo) {
  BossFight f;
  auto columns = std::make_unique<LightColumns>();
  columns->centre = pt(0.0f, 0.0f);
  for (std::size_t i = 0; i < 8; ++i) columns->columns[i].vector = pt(static_cast<float>(i), 0.0f);
  const std::int32_t at = spawn_small_object(f, SmallObject::carrying(kColumnsType, std::move(columns)));
  f.ctx.commands.clear();
  std::vector<std::size_t> on_by_clock;
  std::size_t frames = 0;
  bool flashed = false;
  // The pass that ends the columns returns false and is not counted, which is why stage 2 adds 119
  // to the total of 270 and not 120.
  while (small_pass(f, at) && frames < 400) {
    ++frames;
    // The pool owns the columns now, so their state is read back through the pool entry after each
    // pass.
    const auto* small = dynamic_cast<const SmallObject*>(f.body.part.pool.at(static_cast<std::size_t>(at)).state.get());
    ASSERT_NE(small, nullptr);
    const auto* c = dynamic_cast<const LightColumns*>(small->record.get());
    std::size_t lit = 0;
    for (const LightColumn& col : c->columns) lit += col.state != kColumnOff ? 1 : 0;
    // Only stage 1 is recorded, which keeps each index equal to the clock. From clock 32 the count
    // is 2 * ((clock - 32) / 16 + 1), up to 8: clock 47 gives 2, clock 48 gives 4 and clock 80
    // gives 8.
    if (c->stage == 1) on_by_clock.push_back(lit);
    flashed = flashed || small_count_of<cmd::Kind33>(f.ctx.commands) > 0;
  }
  // Stage 0 takes the first frame, stage 1 counts to 150, stage 2 dies on its 120th.
  EXPECT_EQ(frames, 1u + 150u + 119u);
  // Entry k is the count after clock k (entry 0 the stage-0 frame).
  ASSERT_GE(on_by_clock.size(), 90u);
  EXPECT_EQ(on_by_clock[31], 0u);
  EXPECT_EQ(on_by_clock[32], 2u);
  EXPECT_EQ(on_by_clock[47], 2u);
  EXPECT_EQ(on_by_clock[48], 4u);
  EXPECT_EQ(on_by_clock[64], 6u);
  EXPECT_EQ(on_by_clock[80], 8u);
  EXPECT_TRUE(flashed);
}

TEST(UlvarethSmall, KeyedBurstRunsItsStagesThenWaitsForItsEffect) {
  BossFight f;
  bool running = true;
  // The lambda holds running by reference, so the test can end the effect later by changing the
  // variable. Keys other than 7 count as not running.
  f.ctx.effect_running = [&](std::int32_t key) { return key == 7 && running; };
  auto burst = std::make_unique<KeyedBurst>();
  burst->position = pt(0.0f, 0.0f);
  burst->key = 7;
  const std::int32_t at = spawn_small_object(f, SmallObject::carrying(kBurstType, std::move(burst)));
  // 1 frame to rise, 35, 60 and 20 to build up.
  for (int i = 0; i < 1 + 35 + 60 + 20; ++i) ASSERT_TRUE(small_pass(f, at)) << i;
  const auto* small = dynamic_cast<const SmallObject*>(f.body.part.pool.at(static_cast<std::size_t>(at)).state.get());
  // b points into an object the pool owns, so it is read here, before the pass that ends the
  // burst.
  const auto* b = dynamic_cast<const KeyedBurst*>(small->record.get());
  EXPECT_EQ(b->stage, 5u);
  EXPECT_EQ(b->started, 1);
  EXPECT_EQ(b->position.z, f32(50.0f));
  EXPECT_TRUE(small_pass(f, at)) << "its effect still runs";
  running = false;
  // The burst has no time limit left at this stage: it lived through the pass before and ends on
  // the first one that finds its effect stopped.
  EXPECT_FALSE(small_pass(f, at));
}

// A missing record is not an end for these two types, unlike the laser pieces below, so such an
// entry keeps its place in the pool.
TEST(UlvarethSmall, StardustPiecesWithoutTheirRecordsStayAliveUnchanged) {
  for (const std::uint32_t type : {kStardustType, kStardustBoltType}) {
    SCOPED_TRACE(type);
    BossFight f;
    const std::int32_t at = spawn_small_object(f, SmallObject::carrying(type, nullptr));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(small_pass(f, at));
  }
}

TEST(UlvarethSmall, LaserPiecesRunTheirOwnStepsAndEndWithoutTheirRecords) {
  for (const std::uint32_t type : {kOrbVariant, kLaserVariant}) {
    SCOPED_TRACE(type);
    BossFight f;
    const std::int32_t at = spawn_small_object(f, SmallObject::carrying(type, nullptr));
    EXPECT_FALSE(small_pass(f, at)) << "a laser piece without its record ends at once";
  }
  {
    SCOPED_TRACE("the laser steps without the third form");
    BossFight f;
    const ps2f::Vec4 one{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
    auto main = std::make_unique<laser::Laser>(
        laser::make(f.ctx, pt(0.0f, 600.0f, 800.0f), {0, 0, 0, ps2f::kOne}, one, pt(0.0f, 100.0f), 7, 8));
    // The type decides which record is expected: kOrbVariant carries a laser::Laser, and
    // kLaserVariant further down carries a laser::LaserBeam.
    const std::int32_t at = spawn_small_object(f, SmallObject::carrying(kOrbVariant, std::move(main)));
    EXPECT_TRUE(small_pass(f, at));
    EXPECT_TRUE(small_pass(f, at));
    const auto* small = dynamic_cast<const SmallObject*>(f.body.part.pool.at(static_cast<std::size_t>(at)).state.get());
    const auto* l = dynamic_cast<const laser::Laser*>(small->record.get());
    ASSERT_NE(l, nullptr);
    // The clock goes up by one on each pass, so two passes leave 2.
    EXPECT_EQ(l->clock, 2u);
  }
  {
    SCOPED_TRACE("a beam without the third form only answers its alive byte");
    BossFight f;
    const std::array<std::uint64_t, 0> no_eyes{};
    const std::array<ps2f::Vec4, 0> no_points{};
    auto beam = std::make_unique<laser::LaserBeam>(
        laser::new_beam(f.ctx, pt(0.0f, 0.0f), pt(0.0f, 2000.0f), no_eyes, no_points));
    // Copies only the BeamWords part, which is what the comparison after the pass looks at.
    const laser::BeamWords before = *beam;
    // Moving the unique_ptr hands over ownership without moving the beam itself, so this pointer
    // stays good while the pool keeps the object. It is not used after the pass that ends the
    // beam.
    laser::LaserBeam* held = beam.get();
    const std::int32_t at = spawn_small_object(f, SmallObject::carrying(kLaserVariant, std::move(beam)));
    EXPECT_TRUE(small_pass(f, at));
    EXPECT_TRUE(static_cast<const laser::BeamWords&>(*held) == before) << "the beam is not stepped";
    // With the beam not being stepped, changing this flag from outside is what makes the next pass
    // end it.
    held->alive = false;
    EXPECT_FALSE(small_pass(f, at));
  }
}

}  // namespace
}  // namespace tovel::battle
