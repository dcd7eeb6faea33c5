// The task pass, the particle model and the target test.
#include <gtest/gtest.h>

#include <bit>

#include "task_fixture.h"
#include "tovel/effect/element.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

constexpr std::uint32_t kOneAndHalf = 0x3FC00000u;
const ps2f::Vec4 kAt{0x42C80000u, 0, 0, ps2f::kOne};  // (100, 0, 0)

// The slot owns its record through a unique_ptr, so the reference holds only until the slot is
// dropped. std::get throws if the slot keeps another type of task.
const ParticleModel& model_in(const TaskSlot& slot) { return *std::get<std::unique_ptr<ParticleModel>>(slot.task); }

// The number in a variant palette's name is the code's distance from the first code of its run:
// 164 - 161 = 3 gives c3 and 203 - 197 = 6 gives c6. At distance 0 the variant is the base palette
// itself.
TEST(ParticleModel, CodesChooseTheirObjectAndPalettes) {
  struct Case {
    const char* name;
    std::uint8_t code;
    ParticleModelNames want;
  } kCases[] = {
      {"code 164 is the third variant", 164, {"CMP_x030", "CLT_x030", "CLT_x030c3"}},
      {"code 161 is the base as its own variant", 161, {"CMP_x030", "CLT_x030", "CLT_x030"}},
      {"the space code draws the base", 32, {"CMP_x030", "CLT_x030", "CLT_x030"}},
      {"code 174 is the last variant of its run", 174, {"CMP_x031", "CLT_x031", "CLT_x031c6"}},
      {"code 34 has no palettes", 34, {"CMP_x032", "", ""}},
      {"code 197 takes another object's palettes", 203, {"CMP_x038", "CLT_x003", "CLT_x003c6"}},
      {"code 50 names nothing", 50, {}},
      {"code 160 names nothing", 160, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ParticleModelNames got = particle_model_names(c.code);
    EXPECT_EQ(got.object, c.want.object);
    EXPECT_EQ(got.base_clut, c.want.base_clut);
    EXPECT_EQ(got.variant_clut, c.want.variant_clut);
  }
}

TEST(ParticleModel, APaletteSwapNeedsBothPalettesInTheFile) {
  test::TaskRig rig;
  const EffectCx cx = rig.cx();
  const ps2f::Vec4 one{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  // The fixture file has CLT_x031 and CLT_x031c1, which code 169 needs. Code 170 finds its object
  // but not both palettes, and the swap is then left off as a whole.
  const ParticleModel both = ParticleModel::make(cx, kAt, {}, one, 169);
  EXPECT_TRUE(both.found);
  EXPECT_TRUE(both.clut_swap);
  EXPECT_NE(both.base_clut_object, both.variant_clut_object);
  const ParticleModel missing = ParticleModel::make(cx, kAt, {}, one, 170);
  EXPECT_TRUE(missing.found);
  EXPECT_FALSE(missing.clut_swap);
  // With no object to find, the model is still given its fade: a step of 0.05, which takes an
  // alpha of 1 down in twenty steps.
  const ParticleModel none = ParticleModel::make(cx, kAt, {}, one, 50);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.alpha, ps2f::kOne);
  EXPECT_EQ(none.fade_step, 0x3D4CCCCDu);
  EXPECT_EQ(none.growth, (ps2f::Vec4{0x3F000000u, 0x3F000000u, 0x3F000000u, 0x3F000000u}));
}

// A step grows the scale, queues the draw, then lowers the alpha: the first draw already has scale
// 1.5 but still has alpha 1. The twentieth draw goes out at about 0.05, and that same step marks
// the model finished.
TEST(ParticleModel, AFadingModelGrowsAndFinishesOnItsTwentiethStep) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ASSERT_EQ(rig.world.tasks.add(cx, kAt, {}, 169), (StartResult{true, 0}));
  ParticleModel& m = *std::get<std::unique_ptr<ParticleModel>>(rig.world.tasks.slots[0].task);
  m.step(cx);
  EXPECT_EQ(m.scale, (ps2f::Vec4{kOneAndHalf, kOneAndHalf, kOneAndHalf, kOneAndHalf}));
  ASSERT_EQ(cx.draws.size(), 1u);
  // A reference into the draw list. Later steps append to that list and may move its items, so
  // item must not be read once the loop below has begun.
  const auto& item = std::get<ClumpDraw>(cx.draws[0]);
  EXPECT_EQ(item.alpha, ps2f::kOne);
  EXPECT_EQ(item.layer, 20);
  ASSERT_TRUE(item.swap.has_value());
  EXPECT_EQ(item.swap->from, m.base_clut_object);
  EXPECT_EQ(item.swap->to, m.variant_clut_object);
  EXPECT_EQ(item.matrix, ps2f::Mat4::from_srt_xyz(kAt, {}, m.scale));
  for (int n = 2; n <= 19; ++n) m.step(cx);
  EXPECT_EQ(m.header.finished, 0u);
  m.step(cx);
  EXPECT_EQ(m.header.finished, 1u);
  ASSERT_EQ(cx.draws.size(), 20u);
  // Nineteen truncated subtractions leave a little under the step itself.
  EXPECT_EQ(std::get<ClumpDraw>(cx.draws[19]).alpha, 0x3D4CCC95u);
  EXPECT_EQ(std::get<ClumpDraw>(cx.draws[18]).alpha, 0x3DCCCCB1u);
  EXPECT_EQ(m.scale.x, test::bits(11.0f));
}

TEST(ParticleModel, ItsMatrixIsBitForBitTheScaleTurnAndPlaceOfItsFields) {
  const ps2f::Vec4 turns[] = {{test::bits(0.3f), test::bits(-1.2f), test::bits(2.9f), ps2f::kOne},
                              {0x80000000u, test::bits(3.1415927f), test::bits(-3.1415927f), 0},
                              {test::bits(1e-20f), 0, test::bits(0.5f), 0}};
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ParticleModel m = ParticleModel::make(cx, {test::bits(-5.0f), 0x80000000u, test::bits(7.0f), ps2f::kOne},
                                        turns[0], {}, 33);
  m.fading = true;
  m.scale = {test::bits(0.7f), test::bits(1.3f), test::bits(-2.0f), ps2f::kOne};
  for (const ps2f::Vec4& turn : turns) {
    SCOPED_TRACE(test::real(turn.x));
    m.rotation = turn;  // a turn set after the model was made is taken up
    // The second frame keeps the turn of the first, so both a newly set and an unchanged rotation
    // are checked.
    for (int frame = 0; frame < 2; ++frame) {
      cx.draws.clear();
      m.step(cx);
      ASSERT_EQ(cx.draws.size(), 1u);
      // The expected matrix reads the scale after the step, so any growth the step makes is
      // already in it.
      EXPECT_EQ(std::get<ClumpDraw>(cx.draws[0]).matrix, ps2f::Mat4::from_srt_xyz(m.position, m.rotation, m.scale));
    }
  }
}

TEST(ParticleModel, ALifeOfZeroFinishesOnTheNextStepAndAModelWithoutObjectDrawsNothing) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ParticleModel m = ParticleModel::make(cx, kAt, {}, {}, 50);
  // A life of 1 takes two steps to end: the first counts it down to 0, the second finds the 0 and
  // sets the flag.
  m.header.life = 1;
  m.step(cx);
  EXPECT_EQ(m.header.finished, 0u);
  EXPECT_EQ(m.header.life, 0);
  m.step(cx);
  EXPECT_EQ(m.header.finished, 1u);
  EXPECT_TRUE(cx.draws.empty());
}

// The pass looks at the finished flag before it steps a slot. On frame 20 the step sets the flag
// and still draws; pass 21 finds it, frees the slot and draws nothing.
TEST(TaskPass, AFinishedTaskIsDrawnOnItsLastFrameAndDroppedOnTheNext) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Tasks& t = rig.world.tasks;
  ASSERT_TRUE(t.add(cx, kAt, {}, 33).started);
  for (int frame = 1; frame <= 20; ++frame) {
    cx.draws.clear();
    t.step(rig.world.elements, cx);
    ASSERT_EQ(cx.draws.size(), 1u) << frame;
    ASSERT_EQ(t.slots[0].kind, task_kind::kParticleModel) << frame;
  }
  EXPECT_TRUE(finished(t.slots[0]));
  cx.draws.clear();
  t.step(rig.world.elements, cx);
  EXPECT_TRUE(cx.draws.empty());
  EXPECT_EQ(t.slots[0].kind, task_kind::kFree);
}

// The pass goes through the slots in rising order and add takes the lowest free one. In both cases
// the new model lands in slot 1: with the adder in slot 0 the pass still has to reach it, with the
// adder in slot 3 it has already gone by.
TEST(TaskPass, ATaskAddedDuringThePassIsSteppedThisPassOnlyInALaterSlot) {
  struct Case {
    const char* name;
    std::size_t adder;   // the slot of the task that adds
    std::size_t free;    // the one free slot below the adder, or none
    std::size_t steps_this_pass;
  } kCases[] = {
      {"into a later slot", 0, Tasks::kSlots, 1},
      {"into an earlier slot", 3, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    Tasks& t = rig.world.tasks;
    // Kind 5 stands for a kind that adds a model each time it runs.
    TaskSteps table = task_steps();
    table[task_kind::kDrawGroup] = [](Task&, Elements&, EffectCx& inner) {
      inner.tasks.add(inner, kAt, {}, 33);
    };
    // Only a pointer to these steps is kept, so the local table must outlive the pass below.
    t.steps = &table;
    for (std::size_t i = 0; i <= c.adder; ++i)
      t.insert(i == c.adder ? task_kind::kDrawGroup : task_kind::kElementDraw, std::make_unique<ElementDraw>());
    if (c.free < Tasks::kSlots) drop(t.slots[c.free]);
    const std::size_t added = c.free < Tasks::kSlots ? c.free : c.adder + 1;
    t.step(rig.world.elements, cx);
    ASSERT_EQ(t.slots[added].kind, task_kind::kParticleModel);
    EXPECT_EQ(cx.draws.size(), c.steps_this_pass);
    EXPECT_EQ(model_in(t.slots[added]).scale.x, c.steps_this_pass ? kOneAndHalf : ps2f::kOne);
  }
}

TEST(TaskPass, AKindWithoutItsStepStaysInItsSlotUnstepped) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Tasks& t = rig.world.tasks;
  auto draw = std::make_unique<ElementDraw>();
  draw->countdown = 0;
  // insert does not tie the kind to the record's type: the slot says shield but holds an element
  // draw. With no step for its kind, the pass must neither run nor free it.
  t.insert(task_kind::kShield, std::move(draw));
  for (int frame = 0; frame < 3; ++frame) t.step(rig.world.elements, cx);
  ASSERT_EQ(t.slots[0].kind, task_kind::kShield);
  EXPECT_FALSE(finished(t.slots[0]));
}

TEST(TaskPass, TheWorldsUpdateRunsThePassAfterTheElements) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ASSERT_TRUE(rig.world.tasks.add(cx, kAt, {}, 33).started);
  rig.world.update(rig.host);
  ASSERT_EQ(rig.world.element_draws.size(), 1u);
  EXPECT_EQ(model_in(rig.world.tasks.slots[0]).scale.x, kOneAndHalf);
}

TEST(TaskPass, AFullTableAnswersFalseWithTheSlotsScannedAndKeepsItsSerial) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Tasks& t = rig.world.tasks;
  for (std::size_t i = 0; i < Tasks::kSlots; ++i) ASSERT_TRUE(t.add(cx, kAt, {}, 33).started);
  EXPECT_EQ(t.add(cx, kAt, {}, 33), (StartResult{false, 1024}));
  EXPECT_EQ(t.serial, 1024u);
  EXPECT_EQ(model_in(t.slots[1]).header.serial, 2u);
}

// A lane is reached once current is at or past the target as seen from the start, and is then set
// to the target's own bits, sign of zero included. From 0 towards 10, 12 becomes 10 but 5 stays 5,
// and that one short lane makes the answer false. Only x, y and z count: the w of 7 stays although
// the target's is 9.
TEST(ReachTarget, LanesReachFromTheStartsSideAndZerosOfBothSignsAreZero) {
  const std::uint32_t ten = test::bits(10.0f), twelve = test::bits(12.0f), five = test::bits(5.0f);
  const std::uint32_t minus_two = test::bits(-2.0f), minus_zero = 0x80000000u;
  struct Case {
    const char* name;
    ps2f::Vec4 current, start, target;
    ps2f::Vec4 want;
    bool reached;
  } kCases[] = {
      {"past, short and on", {twelve, five, ten, 7}, {}, {ten, ten, ten, 9}, {ten, five, ten, 7}, false},
      {"all reached from above", {five, five, test::bits(-3.0f), 0}, {twelve, twelve, twelve, 0},
       {ten, ten, minus_two, 0}, {ten, ten, minus_two, 0}, true},
      {"a negative zero meets a zero target", {minus_zero, 1, 0, 0}, {five, five, five, 0}, {0, 0, minus_zero, 0},
       {0, 0, minus_zero, 0}, true},
      {"a zero start below a negative zero target reads as equal", {test::bits(-1.0f), 0, 0, 0}, {0, 0, 0, 0},
       {minus_zero, 0, 0, 0}, {minus_zero, 0, 0, 0}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ps2f::Vec4 current = c.current;
    EXPECT_EQ(reach_target(current, c.start, c.target), c.reached);
    EXPECT_EQ(current, c.want);
  }
  // The key turns float bits into integers that compare in the floats' order. Values with a zero
  // exponent, such as -0 and the bit pattern 1, count as 0, and a negative value gets the negated
  // bits of its magnitude: -2.0 gives -0x40000000.
  EXPECT_EQ(ordering_key(minus_zero), 0);
  EXPECT_EQ(ordering_key(1), 0);
  EXPECT_EQ(ordering_key(minus_two), -std::int32_t(test::bits(2.0f)));
}

}  // namespace
}  // namespace tovel::effect
