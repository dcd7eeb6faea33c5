// A frame's draw steps: bolts whose turns wait to be worked out together leave the same
// randoms drawn, the same records in the same places and the same points as each draw
// stepped by itself, whether few or many bolts wait, between other draws or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/elemdraw.h"

namespace tovel::effect {
namespace {

using test::point;

struct Frame {
  test::TaskRig rig;
  std::vector<ElementDraw> draws;
  std::size_t built_draws = 0;  // the randoms the builders drew
};

// `bolts` bolts, each `between` other draws after it, stepped for `frames` frames either
// each by itself or through one DrawSteps a frame; the subject stands where its window
// wraps the bolts' points.
void run(Frame& f, std::size_t bolts, std::size_t between, int frames, bool together, bool moving) {
  f.rig.host.battle = {0x12345678u, 0x9ABCDEF0u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0x0u, 0x3FFFFFFFu};
  f.rig.host.subject = point(20000, -20000, 10);
  auto& names = f.rig.world.tasks.tables.names;
  names.resize(53);
  for (int k = 0; k < 9; ++k) names[std::size_t(40 + k)] = "CMP_rock" + std::to_string(k);
  EffectCx cx = f.rig.cx();
  for (std::size_t b = 0; b < bolts; ++b) {
    ElementDraw d = particle_model_x012(cx);
    d.bolt_start = point(-4000.0f + float(b), 3990.0f - float(b) * 7, 1900);
    d.bolt_end = point(float(b) * 3, 0, 0);
    f.draws.push_back(std::move(d));
    for (std::size_t k = 0; k < between; ++k)
      f.draws.push_back(k % 3 == 0 ? spin_model_x604(cx) : k % 3 == 1 ? sprite_x006(cx) : posed_x300_model(cx));
  }
  f.built_draws = f.rig.host.battle_draws;
  for (int frame = 0; frame < frames; ++frame) {
    DrawSteps steps(cx);
    for (std::size_t i = 0; i < f.draws.size(); ++i) {
      // A subject that moves between two draws moves the window of the next bolt.
      if (moving) f.rig.host.subject = point(20000.0f - float(i % 3) * 9000, -20000, float(i % 2));
      if (together)
        steps.step(f.draws[i]);
      else
        f.draws[i].step(cx);
    }
  }
}

void expect_same_items(const std::vector<DrawItem>& got, const std::vector<DrawItem>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(got[i].index(), want[i].index());
    if (const auto* posed = std::get_if<PosedDraw>(&want[i])) {
      EXPECT_EQ(std::get<PosedDraw>(got[i]).matrix, posed->matrix);
      EXPECT_EQ(std::get<PosedDraw>(got[i]).alpha, posed->alpha);
    } else if (const auto* clump = std::get_if<ClumpDraw>(&want[i])) {
      EXPECT_EQ(std::get<ClumpDraw>(got[i]), *clump);
    } else {
      EXPECT_EQ(std::get<SpriteDraw>(got[i]), std::get<SpriteDraw>(want[i]));
    }
  }
}

TEST(DrawSteps, BoltsSteppedTogetherLeaveWhatEachSteppedAloneLeaves) {
  struct Case {
    const char* name;
    std::size_t bolts, between;
    int frames;
    bool moving = false;
  } kCases[] = {
      {"one bolt growing", 1, 0, 5},
      {"five bolts among other draws", 5, 2, 21},
      {"a full wait of sixteen", 16, 0, 20},
      {"seventeen, one past a full wait, among other draws", 17, 3, 22},
      // Grown, faded out and finished, still stepped.
      {"forty bolts past their end", 40, 1, 40},
      {"bolts whose window moves from one to the next", 12, 1, 21, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Frame alone, together;
    run(alone, c.bolts, c.between, c.frames, false, c.moving);
    run(together, c.bolts, c.between, c.frames, true, c.moving);
    EXPECT_EQ(together.rig.host.battle_draws, alone.rig.host.battle_draws);
    EXPECT_EQ(together.rig.host.battle_draws - together.built_draws, std::size_t(c.frames) * c.bolts * 36);
    expect_same_items(together.rig.world.element_draws, alone.rig.world.element_draws);
    ASSERT_EQ(together.draws.size(), alone.draws.size());
    for (std::size_t i = 0; i < alone.draws.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(together.draws[i].alpha, alone.draws[i].alpha);
      EXPECT_EQ(together.draws[i].done(), alone.draws[i].done());
      if (const auto* bolt = std::get_if<shape::Bolt>(&alone.draws[i].shape)) {
        const auto& got = std::get<shape::Bolt>(together.draws[i].shape);
        EXPECT_EQ(got.count, bolt->count);
        EXPECT_EQ(got.phase, bolt->phase);
        for (std::size_t k = 0; k < bolt->points.size(); ++k) {
          EXPECT_EQ(got.points[k].local, bolt->points[k].local) << k;
          EXPECT_EQ(got.points[k].world, bolt->points[k].world) << k;
        }
      }
    }
  }
}

// A host that draws its battle randoms one by one: its batches come from the same calls.
class SingleRandoms : public FixedEffectHost {
 public:
  std::uint32_t battle_random() override { return state = state * 69069u + 1u; }
  std::uint32_t state = 5;
};

// The batch of randoms a bolt draws gives what as many single draws give, in their order,
// between single draws and across batches of any size, the count kept.
TEST(BattleRandoms, ABatchGivesTheSingleDrawsInTurn) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> script;  // the test host's; none for the one-by-one host
    bool single_host = false;
  } kCases[] = {
      {"a host with single draws only", {}, true},
      {"the test host counting", {}},
      {"the test host cycling its script", {7, 0x80000000u, 0xFFFFFFFFu}},
  };
  constexpr std::size_t kBatches[] = {1, 0, 5, 36, 2, 36};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SingleRandoms one, batched;
    test::TaskHost task_one, task_batched;
    task_one.battle = task_batched.battle = c.script;
    EffectHost& a = c.single_host ? static_cast<EffectHost&>(one) : task_one;
    EffectHost& b = c.single_host ? static_cast<EffectHost&>(batched) : task_batched;
    for (const std::size_t n : kBatches) {
      SCOPED_TRACE(n);
      std::vector<std::uint32_t> got(n), want(n);
      for (std::uint32_t& r : want) r = a.battle_random();
      b.battle_randoms(got);
      EXPECT_EQ(got, want);
      EXPECT_EQ(b.battle_random(), a.battle_random());
    }
    EXPECT_EQ(task_batched.battle_draws, task_one.battle_draws);
  }
}

// Records a bolt took wait for their placements, and the rest of the frame's list goes on
// after them in order: a draw stepped after a waiting bolt lands behind its segments.
TEST(DrawSteps, ABoltsRecordsKeepTheirPlaceBeforeTheDrawsStepsAfterIt) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ElementDraw bolt = particle_model_x012(cx);
  bolt.bolt_start = point(0, 0, 1900);
  for (int i = 0; i < 19; ++i) bolt.step(cx);
  ElementDraw spin = spin_model_x604(cx), spin_alone = spin;
  rig.world.element_draws.clear();
  {
    DrawSteps steps(cx);
    steps.step(bolt);
    steps.step(spin);
    ASSERT_EQ(rig.world.element_draws.size(), 20u);
  }
  const std::vector<DrawItem> frame = rig.world.element_draws;
  for (std::size_t i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    const auto& m = std::get<ClumpDraw>(frame[i]).matrix;
    EXPECT_EQ(m[3].z, std::get<shape::Bolt>(bolt.shape).points[i].world.z);
    EXPECT_EQ(m[3].w, ps2f::kOne);
  }
  rig.world.element_draws.clear();
  spin_alone.step(cx);
  expect_same_items({frame.begin() + 19, frame.end()}, rig.world.element_draws);
}

}  // namespace
}  // namespace tovel::effect
