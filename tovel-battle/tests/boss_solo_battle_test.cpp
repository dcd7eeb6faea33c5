// The two single-body fights run whole: every act reached, from set-up through the
// super or expert list and the drain to the defeat and the body's stop.
#include <gtest/gtest.h>

#include <set>

#include "support/solo_battle.h"
#include "tovel/battle/boss/kormat.h"

namespace tovel::battle::testkit {
namespace {

TEST(SoloBattle, EachFightReachesEveryActAndStopsAfterItsDefeat) {
  struct Case {
    const char* name;
    std::uint16_t number;
    std::set<std::int16_t> acts;
  };
  const Case kCases[] = {
      {"vorrakh", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 16, 17, 18}},
      {"veyla", 5, {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 16, 18, 20, 21, 22, 23, 24}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloBattle b(c.number, 0);
    std::uint32_t stopped = 0;
    bool took_second_list = false;
    for (std::uint32_t n = 1; n <= 3600; ++n) {
      b.step();
      took_second_list = took_second_list || b.body().part.pattern_set == 2;
      if (stopped == 0 && b.body().part.hold != 0) stopped = n;
    }
    EXPECT_EQ(b.acts(), c.acts);
    EXPECT_TRUE(took_second_list);
    EXPECT_EQ(b.body().part.pattern_set, 3);
    EXPECT_NE(stopped, 0u);
    EXPECT_FALSE(b.fight.scene.contains(kBossSlot));
  }
}

// Vorrakh walks his whole first list, his skill codes included, before the gauge fills,
// and his random skill makes the run depend on the seed.
TEST(SoloBattle, VorrakhReachesEveryPositionOfHisFirstListAndHisRandomSkillFollowsTheSeed) {
  std::set<std::int32_t> positions, codes;
  std::vector<BossBattleHash> plain;
  {
    SoloBattle b(0, 0);
    for (std::uint32_t n = 1; n <= 3600; ++n) {
      b.step();
      if (b.body().part.pattern_set == 1) positions.insert(b.body().part.pattern_position);
      codes.insert(b.body().part.pattern_code);
      plain.push_back(b.hash());
    }
  }
  // The list goes on from after each skill code's operands (9 at 18, 10 at 21, 11 at 23)
  // to the closing wait at 25 and the wrap at 27.
  for (const std::int32_t p : {18, 21, 23, 25, 27}) EXPECT_TRUE(positions.contains(p)) << "position " << p;
  // No operand is ever run as a code: the waits' 20s and 30 and the move's 800.
  for (const std::int32_t operand : {20, 30, 800}) EXPECT_FALSE(codes.contains(operand)) << "code " << operand;
  SoloBattle seeded(0, 7);
  std::uint32_t differing = 0;
  for (std::uint32_t n = 1; n <= 3600; ++n) {
    seeded.step();
    differing += seeded.hash() == plain[n - 1] ? 0 : 1;
  }
  EXPECT_GT(differing, 0u) << "the seed changes what his random skill is";
}

// Kormat's fight runs through both forms' lists, the second phase and the drain to his
// defeat, and reaches every act he has.
TEST(SoloBattle, KormatReachesHisDefeatThroughBothPhasesAndTheDrain) {
  SoloBattle b(6, 0);
  std::uint32_t stopped = 0;
  std::set<std::uint32_t> phases;
  for (std::uint32_t n = 1; n <= 5400; ++n) {
    b.step();
    const auto* state = dynamic_cast<const kormat::KormatState*>(b.body().systems[1].second.owned.get());
    ASSERT_NE(state, nullptr);
    phases.insert(state->phase);
    if (stopped == 0 && b.body().part.hold != 0) stopped = n;
  }
  EXPECT_EQ(phases, (std::set<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(b.acts(), (std::set<std::int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 25}));
  EXPECT_EQ(b.body().part.pattern_set, 3);
  EXPECT_NE(stopped, 0u);
  EXPECT_FALSE(b.fight.scene.contains(kBossSlot));
}

// A random combat group: lists short, empty or odd, codes and operands anywhere near the
// codes the fights know, clip tables with gaps.
Combat random_lists(Mt19937& r) {
  const auto below = [&](std::uint32_t n) { return n == 0 ? 0u : r.next_u32() % n; };
  const auto list = [&](std::uint32_t longest) { return random_code_list(r, longest); };
  Combat c;
  c.vorrakh_acts.resize(below(4));
  for (auto& l : c.vorrakh_acts) l = list(14);
  c.vorrakh_rand_skills = list(4);
  c.veyla_normal = list(14);
  c.veyla_expert = list(14);
  c.veyla_epitaph = list(14);
  c.veyla_magic_skills = list(5);
  c.kormat_normal = list(14);
  c.kormat_super = list(14);
  c.kormat_epitaph = list(14);
  c.kormat_skills = list(4);
  c.kormat_magic_skills = list(3);
  for (std::uint32_t i = below(30); i > 0; --i) c.kormat_anims.emplace_back(below(3) == 0 ? std::optional<std::string_view>() : "ANM_c");
  for (std::uint32_t i = below(30); i > 0; --i) c.vorrakh_anims.emplace_back(below(3) == 0 ? std::optional<std::string_view>() : "ANM_a");
  for (std::uint32_t i = below(30); i > 0; --i) c.veyla_anims.emplace_back(below(3) == 0 ? std::optional<std::string_view>() : "ANM_b");
  return c;
}

TEST(SoloBattle, NoCombatGroupStopsEitherFight) {
  std::uint16_t counter = 0;
  Mt19937 r = Mt19937::warmed(176, counter);
  for (std::uint32_t group = 0; group < 200; ++group) {
    SCOPED_TRACE(group);
    const Combat lists = random_lists(r);
    for (const std::uint16_t number : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{6}}) {
      SoloBattle b(number, group, &lists);
      for (std::uint32_t n = 0; n < 1000; ++n) b.step();
      EXPECT_LE(b.body().part.pool.live_count(), ObjectPool::kEntries);
    }
  }
}

// No list, clip table or full pool holds Kormat in an act: every act he enters he leaves
// within 600 frames, but for the idle acts, whose wait is the list's own, and his defeat.
TEST(SoloBattle, KormatLeavesEveryActHeEntersWithinSixHundredFrames) {
  std::uint16_t counter = 0;
  Mt19937 r = Mt19937::warmed(177, counter);
  std::set<std::int16_t> reached;
  for (std::uint32_t group = 0; group < 200; ++group) {
    SCOPED_TRACE(group);
    const Combat lists = random_lists(r);
    const bool full = group % 2 == 1;
    SoloBattle b(6, group, &lists);
    const LongestAct longest = longest_act(b, 2000, full, reached);
    EXPECT_LE(longest.frames, 600u) << "act " << longest.act;
  }
  // The random lists reach the acts of his own codes and the shared moves.
  for (const std::int16_t a : {3, 4, 5, 6, 7, 16, 17, 18, 21, 22, 23, 25}) EXPECT_TRUE(reached.contains(a)) << a;
}

}  // namespace
}  // namespace tovel::battle::testkit
