// Battle records are values: a copy owns every list, text, box and nested body of its
// source and shares only the static boss def.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

#include "support/battle_kit.h"
#include "support/copy_kit.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/snapshot.h"

namespace tovel::battle {
namespace {

using namespace testkit;

// Holds a factory rather than a finished Chara, so each check builds its own value by a separate
// call and the reference it compares with is no copy of the source.
struct SlotCase {
  const char* name;
  std::function<Chara()> make;
};
const SlotCase kSlots[] = {
    {"member", member_slot},
    {"inline", inline_slot},
    {"foe without a body", plain_foe},
    {"boss with nested forms and brothers", [] { return boss_foe(1); }},
    {"boss three forms deep", [] { return boss_foe(3); }},
};

TEST(BattleCopy, ACopyEqualsItsSourceAndNeitherSeesTheOthersChanges) {
  for (const SlotCase& c : kSlots) {
    SCOPED_TRACE(c.name);
    // Built by its own call to make, so storage shared between source and copy could not change
    // this reference along with them.
    const Chara pristine = c.make();
    {
      Chara source = c.make();
      const Chara copy = source;
      EXPECT_EQ(copy, source);
      touch_owned(source);
      // Without this check, a touch_owned that changed nothing would let the next comparison pass
      // even for a copy that shared everything.
      ASSERT_NE(source, pristine) << "the change reaches nothing";
      EXPECT_EQ(copy, pristine);
    }
    {
      const Chara source = c.make();
      Chara copy = source;
      // The reverse direction: here the copy is changed and the source has to stay as it was
      // built.
      touch_owned(copy);
      EXPECT_EQ(source, pristine);
    }
  }
}

TEST(BattleCopy, ACopyOutlivesItsSource) {
  // On the heap so that reset() destroys the source before the copy is touched; a copy that still
  // pointed into it would then work on freed memory.
  auto source = std::make_unique<Chara>(boss_foe(2));
  Chara copy = *source;
  source.reset();
  touch_owned(copy);
  Chara expected = boss_foe(2);
  // The same change applied to a separately built boss gives the expected result, so the
  // comparison needs touch_owned to do the same thing on equal values.
  touch_owned(expected);
  EXPECT_EQ(copy, expected);
}

TEST(BattleCopy, CopiesShareTheDefOfEveryNestedBody) {
  const Chara source = boss_foe(2);
  const Chara a = source, b = source;
  // The lists hold addresses, not defs, so equal lists mean the very same objects met in the same
  // order.
  std::vector<const BossDef*> defs_source, defs_a, defs_b;
  collect_defs(*source.foe()->boss, defs_source);
  collect_defs(*a.foe()->boss, defs_a);
  collect_defs(*b.foe()->boss, defs_b);
  // Each of the two levels counts its own body, a first-list body with two brothers and a
  // second-list body (five), and the innermost level is one plain body.
  EXPECT_EQ(defs_source.size(), 11u);
  EXPECT_EQ(defs_a, defs_source);
  EXPECT_EQ(defs_b, defs_source);
  // Agreement with the source alone would also hold if both pointed at some other def; this ties
  // each pointer to the one static object.
  for (const BossDef* d : defs_a) EXPECT_EQ(d, &copy_def());
}

TEST(BattleCopy, PoolObjectsKeepTheirStandingAndStates) {
  const Boss source = plain_body(1);
  Boss copy = source;
  const ObjectPool& pool = copy.part.pool;
  // Fatal on a mismatch, because the cases below index up to entry 1023.
  ASSERT_EQ(pool.size(), ObjectPool::kEntries);
  EXPECT_EQ(pool.live_count(), source.part.pool.live_count());
  struct Case {
    std::size_t index;
    std::int64_t kind;
    // Whether the entry holds a state object; of the entries checked only entry 2, of kind 5, has
    // one.
    bool state;
  } kCases[] = {{0, kPoolStateless, false}, {1, kPoolFree, false}, {2, 5, true}, {3, kPoolStateless, false},
                {4, kPoolFree, false},      {1023, kPoolFree, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(pool.at(c.index).kind, c.kind);
    EXPECT_EQ(static_cast<bool>(pool.at(c.index).state), c.state);
  }
  // A dynamic_cast to a reference throws when the type differs, so this also shows that the copied
  // state is still a CueTimer. Emptying its buffer must leave the source's three elements in
  // place.
  dynamic_cast<CueTimer&>(*copy.part.pool.at(2).state.get()).buffer.clear();
  EXPECT_EQ(dynamic_cast<const CueTimer&>(*source.part.pool.at(2).state.get()).buffer.size(), 3u);
}

TEST(BattleCopy, CommandsKeepAbsentListsAbsentAndEmptyListsEmpty) {
  const Commands source = owning_commands();
  Commands copy = source;
  ASSERT_EQ(copy, source);
  struct Case {
    std::size_t index;
    std::uint8_t kind;
    // Tells an absent list from an empty one: entries 0 and 1 both have length 0, but only entry 1
    // has a list. The length is compared only when a list is present.
    bool present;
    std::size_t length;
  } kCases[] = {{0, 16, false, 0}, {1, 16, true, 0}, {2, 16, true, 2}, {4, 26, true, 1}, {5, 26, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    // Checked before std::get, which throws if the command holds another alternative. Kind 16 has
    // its subjects directly, kind 26 inside its nested start.
    ASSERT_EQ(command_kind(copy[c.index]), c.kind);
    const auto& subjects = c.kind == 16 ? std::get<cmd::SkillStarted>(copy[c.index]).subjects
                                        : std::get<cmd::SkillStartedBy>(copy[c.index]).start.subjects;
    ASSERT_EQ(subjects.has_value(), c.present);
    if (c.present) {
      EXPECT_EQ(subjects->size(), c.length);
    }
  }
  EXPECT_EQ(command_kind(copy[3]), 22);
  EXPECT_FALSE(std::get<cmd::ModelCommand>(copy[6]).clip.has_value());
  EXPECT_EQ(std::get<cmd::ModelCommand>(copy[7]).clip, "roar");
  EXPECT_EQ(std::get<cmd::Kind30>(copy[8]).text, "message");
  EXPECT_TRUE(std::get<cmd::Kind30>(copy[9]).text.empty());

  // One change for each sort of owned storage: a list, request bytes, an optional text and a plain
  // text. Entry 1 is used because entry 0 has no list to append to.
  std::get<cmd::SkillStarted>(copy[1]).subjects->push_back({2, 1, 0, 0});
  std::get<cmd::EffectStart>(copy[3]).request[0] = 0xFF;
  std::get<cmd::ModelCommand>(copy[7]).clip->append("!");
  std::get<cmd::Kind30>(copy[8]).text.clear();
  EXPECT_EQ(source, owning_commands());
}

// A part of a boss reads its values from the boss's slot; the snapshot carries a copy of
// them, and nothing of it follows the scene afterwards.
TEST(BattleSnapshot, IsWholeAndStandsApartFromTheScene) {
  // Called twice so that pristine is built afresh and not copied from the scene under test.
  const auto make_scene = [] {
    Scene scene = SceneBuilder().slot(boss_foe(2)).foe(sample_foe(kFoeSides)).member(sample_param(1)).build();
    // A marker value in the boss's block; finding 333 in the part's snapshot proves where it was
    // read from.
    scene.at(0).foe()->shared.data.current[3] = 333;
    scene.at(1).foe()->shared = SharedParam{SharedState::Elsewhere, 0, {}};
    return scene;
  };
  Scene scene = make_scene();
  const Scene pristine = make_scene();

  const Chara boss = snapshot(scene, 0);
  const Chara part = snapshot(scene, 1);
  const Chara member = snapshot(scene, 2);
  EXPECT_EQ(boss, scene.at(0));
  EXPECT_EQ(member, scene.at(2));
  // The part's snapshot cannot equal its slot as the other two do: its block is now held in place,
  // while the slot still says Elsewhere.
  ASSERT_EQ(part.foe()->shared.state, SharedState::Here);
  EXPECT_EQ(part.foe()->shared.read(), scene.at(0).foe()->shared.read());
  EXPECT_EQ(part.foe()->shared.data.current[3], 333);
  EXPECT_EQ(scene.at(1).foe()->shared.state, SharedState::Elsewhere);

  for (Slot s = 0; s < 3; ++s) touch_owned(scene.at(s));
  EXPECT_EQ(boss, pristine.at(0));
  EXPECT_EQ(member, pristine.at(2));
  // The boss's slot has been changed by now, so 333 can only come from the snapshot's own copy.
  EXPECT_EQ(part.foe()->shared.data.current[3], 333);
  EXPECT_EQ(part.foe()->row, pristine.at(1).foe()->row);
}

}  // namespace
}  // namespace tovel::battle
