/*
 * Covers the lists and slots of a Scene, the parameter block that boss parts share with their
 * owner, and end_of_action. A part's record says Elsewhere and names a slot; reads follow that
 * link one step, and lend moves the block into the part for the length of a callback and then
 * back. The parameter tests share the seven slots of boss_scene, so a slot number means the same
 * character in all of them. EXPECT_DEATH runs its statement in a child process, so the scene lives
 * on afterwards.
 */
#include "tovel/battle/scene.h"

#include <gtest/gtest.h>

#include "battle_kit.h"

namespace tovel::battle {
namespace {

// Flag 0x20 makes slot 1 the one foe, so foes is empty after the first delist. The second returns
// false because the slot is in no list any more, while slot 2 stays listed under its old number.
TEST(Scene, DelistTakesTheSlotFromTheListItsSidesChoose) {
  Scene scene = testkit::SceneBuilder{}
                    .inline_slot({.flags = 0x01})
                    .inline_slot({.flags = 0x20})
                    .inline_slot({.flags = 0x100})
                    .build();
  // The head's flags choose the list, whatever the other words of the slot hold.
  scene.slots[1].party_bits = 0x01;
  EXPECT_TRUE(scene.delist(1));
  EXPECT_TRUE(scene.foes.empty());
  EXPECT_FALSE(scene.contains(1));
  EXPECT_FALSE(scene.delist(1));
  EXPECT_TRUE(scene.contains(2));
  EXPECT_DEATH((void)scene.at(3), "scene slot 3");
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

Chara foe_with(std::int16_t attack) {
  FoeRow row = testkit::sample_foe(0x80);
  row.base[0] = attack;
  return Chara::new_foe(row);
}

// The part's row still holds attack 1, but in the state Elsewhere that value is out of use: a read
// that returned 1 would have missed the owner. The owner's slot need not exist yet when the part
// is made, which lets slot 5 name itself.
Chara part_of(Slot owner) {
  Chara part = foe_with(1);
  part.foe()->shared = SharedParam{SharedState::Elsewhere, owner, {}};
  return part;
}

CharaHead head_with(std::uint32_t flags) {
  CharaHead h;
  h.flags = flags;
  return h;
}

// Slot 0 the owner (attack 40), 1 and 2 its parts, 3 a member, 4 an inline object, 5 a
// part that names itself, 6 a part whose owner is the member.
Scene boss_scene() {
  Scene s;
  s.push(foe_with(40), 1);
  s.push(part_of(0), 1);
  s.push(part_of(0), 1);
  s.push(Chara::new_member(testkit::sample_param(0)), 0);
  s.at(3).member()->current[0] = 100;
  ParamBlock block;
  block[0] = 9;
  s.push(Chara::new_inline(head_with(0x100), block), 2);
  s.push(part_of(5), 1);
  s.push(part_of(3), 1);
  return s;
}

// One scene runs through the table, so each row lists the state after all pushes so far. List
// kinds 3 and 200 still take up a slot, which is why slot_count ends at 5, but contains answers
// false since no list names them.
TEST(Scene, PushListsTheSlotByItsListKind) {
  Scene s;
  struct Case {
    std::uint8_t list;
    std::vector<Slot> party, foes, others;
  } kCases[] = {
      {0, {0}, {}, {}}, {1, {0}, {1}, {}}, {2, {0}, {1}, {2}}, {3, {0}, {1}, {2}}, {200, {0}, {1}, {2}},
  };
  Slot expected = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(s.push(Chara::new_member(testkit::sample_param(0)), c.list), expected);
    EXPECT_EQ(s.party, c.party);
    EXPECT_EQ(s.foes, c.foes);
    EXPECT_EQ(s.others, c.others);
    EXPECT_EQ(s.contains(expected), c.list <= 2);
    ++expected;
  }
  EXPECT_EQ(s.slot_count(), 5u);
  EXPECT_FALSE(s.contains(5));
  EXPECT_FALSE(s.contains(~Slot{0}));
}

TEST(SlotList, HoldsWhatItsOperationsLeftInIt) {
  SlotList list = {4, 2, 4};
  // The steps below share one list and build on each other, so their order matters. This slot is 2
  // to the 40th: a membership table with a place per slot number would need over a trillion places
  // to hold it.
  const Slot far = Slot{1} << 40;
  struct Step {
    const char* name;
    std::function<void(SlotList&)> change;
    std::vector<Slot> items;
    std::vector<Slot> held, not_held;
  } kSteps[] = {
      {"a duplicate counts twice", [](SlotList&) {}, {4, 2, 4}, {2, 4}, {0, 3, 5, far}},
      {"erasing one copy keeps the other", [](SlotList& l) { l.erase(l.begin()); }, {2, 4}, {2, 4}, {0}},
      {"a slot far past any scene", [&](SlotList& l) { l.push_back(far); }, {2, 4, far}, {far, 4}, {far + 1, 3}},
      {"erasing it", [](SlotList& l) { l.erase(l.end() - 1); }, {2, 4}, {2}, {far}},
      {"assigning replaces every slot", [](SlotList& l) { l = {7}; }, {7}, {7}, {2, 4}},
      {"clearing", [](SlotList& l) { l.clear(); }, {}, {}, {7, 0}},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    step.change(list);
    EXPECT_EQ(list, step.items);
    for (const Slot s : step.held) EXPECT_TRUE(list.holds(s)) << s;
    for (const Slot s : step.not_held) EXPECT_FALSE(list.holds(s)) << s;
  }
}

// When a mask has bits of both sides the party wins: 0x22 holds 0x02 and 0x20 and gives slot 0.
// Masks with none of the bits 2, 4, 32, 64 and 128, such as 1 or 0x19, give nullopt and not an
// empty list.
TEST(Scene, MembersOfChoosesAListBySideMask) {
  Scene s;
  s.push(Chara::new_member(testkit::sample_param(0)), 0);
  s.push(foe_with(1), 1);
  s.push(foe_with(1), 1);
  struct Case {
    std::uint8_t mask;
    std::optional<std::vector<Slot>> slots;
  } kCases[] = {
      {0, std::nullopt}, {1, std::nullopt}, {2, std::vector<Slot>{0}}, {4, std::vector<Slot>{0}},
      {32, std::vector<Slot>{1, 2}}, {64, std::vector<Slot>{1, 2}}, {128, std::vector<Slot>{1, 2}},
      {0x22, std::vector<Slot>{0}}, {0x19, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(s.members_of(c.mask), c.slots);
  }
}

TEST(Scene, ParamFollowsOneRedirection) {
  const Scene s = boss_scene();
  struct Case {
    const char* name;
    Slot slot;
    std::int16_t attack;
    std::size_t tag;
    bool stats, shared;
  } kCases[] = {
      {"the owner", 0, 40, 1, true, true},
      {"a part reads its owner", 1, 40, 1, true, true},
      {"a member", 3, 100, 0, true, false},
      {"an inline object", 4, 9, 2, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto view = s.param(c.slot);
    EXPECT_EQ((*view.block)[0], c.attack);
    EXPECT_EQ(view.tag, c.tag);
    EXPECT_EQ(s.stat_block(c.slot).has_value(), c.stats);
    EXPECT_EQ(s.shared_param(c.slot) != nullptr, c.shared);
  }
  // A part whose owner is no foe has no shared block to give.
  Scene m = boss_scene();
  // The ways of asking differ for slot 6: shared_param answers null because the member has no
  // shared block, while param treats the failed link as fatal. A caller that may meet such a part
  // has to test the pointer.
  EXPECT_EQ(m.shared_param(6), nullptr);
  EXPECT_EQ(m.shared_param_write(6), nullptr);
  EXPECT_DEATH((void)s.param(6), "a shared param read without Scene::lend");
  EXPECT_DEATH((void)s.stat_block(6), "a shared param read without Scene::lend");
  // A part naming itself reaches a block that is not here.
  EXPECT_DEATH((void)s.param(5), "a shared param read without Scene::lend");
  EXPECT_DEATH((void)m.shared_param_write(5), "a shared param written without Scene::lend");
  EXPECT_DEATH((void)s.param(7), "scene slot 7 past the scene's 7 slots");
  Scene far = boss_scene();
  far.at(1).foe()->shared.slot = 40;
  EXPECT_DEATH((void)far.param(1), "scene slot 40 past the scene's 7 slots");
}

TEST(Scene, LendMovesTheOwnersBlockIntoThePartForTheCall) {
  Scene s = boss_scene();
  // During the callback the link runs the other way: the part holds the block and the owner points
  // at slot 1. Slot 2 still names slot 0, would need a second step to reach the block, and so dies
  // on a read. Afterwards the links are as before, but the block keeps the 77 and 5 written here.
  const std::int16_t seen = s.lend(1, [&](Chara& part) {
    part.foe()->shared.write().current[0] = 77;
    part.foe()->shared.write().protect = 5;
    // The owner and the other part point elsewhere while the block is out.
    EXPECT_EQ(s.slots[0].foe()->shared.state, SharedState::Elsewhere);
    EXPECT_EQ(s.slots[0].foe()->shared.slot, 1u);
    EXPECT_DEATH((void)s.param(2), "a shared param read without Scene::lend");
    // The owner itself reads on through its one redirection, into the part.
    EXPECT_EQ((*s.param(0).block)[0], 77);
    return part.params()[0];
  });
  EXPECT_EQ(seen, 77);
  for (const Slot slot : {Slot{0}, Slot{1}, Slot{2}}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ((*s.param(slot).block)[0], 77);
    EXPECT_EQ(s.shared_param(slot)->protect, 5);
  }
  EXPECT_EQ(s.slots[1].foe()->shared.state, SharedState::Elsewhere);
  EXPECT_EQ(s.slots[1].foe()->shared.slot, 0u);
  EXPECT_EQ(s.slots[0].foe()->shared.state, SharedState::Here);
}

TEST(Scene, LendOfASlotWithoutAnOwnerRunsInPlace) {
  struct Case {
    const char* name;
    Slot slot;
  } kCases[] = {{"the owner itself", 0}, {"a member", 3}, {"a part naming itself", 5}, {"an owner that is no foe", 6}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s = boss_scene();
    // A second, untouched scene serves for comparison: lend must leave the links of all foes alone
    // when it has no block to move.
    const Scene before = boss_scene();
    Chara* seen = nullptr;
    s.lend(c.slot, [&](Chara& slot) { seen = &slot; });
    EXPECT_EQ(seen, &s.slots[c.slot]);
    for (Slot i = 0; i < s.slot_count(); ++i) {
      if (const FoeRecord* f = s.slots[i].foe()) {
        EXPECT_EQ(f->shared, before.slots[i].foe()->shared);
      }
    }
  }
}

TEST(Scene, LentCopyHoldsACopyOfTheOwnersBlock) {
  Scene s = boss_scene();
  const Scene::LentView view = s.lent_copy(1);
  ASSERT_TRUE(view.copied());
  EXPECT_EQ(view->foe()->shared.state, SharedState::Here);
  EXPECT_EQ(view->foe()->shared.read(), s.slots[0].foe()->shared.read());
  // The Chara is copied out of the const view before it is written to. The scene still reads 40
  // afterwards, because the lent block is itself a copy and nothing is written back.
  Chara changed = view.get();
  changed.foe()->shared.write().current[0] = 1;
  EXPECT_EQ((*s.param(1).block)[0], 40);
  EXPECT_EQ(s.slots[1].foe()->shared.state, SharedState::Elsewhere);
  for (const Slot slot : {Slot{0}, Slot{3}, Slot{5}, Slot{6}}) {
    SCOPED_TRACE(slot);
    const Scene::LentView same = s.lent_copy(slot);
    EXPECT_FALSE(same.copied());
    EXPECT_EQ(&same.get(), &s.slots[slot]);
  }
}

// With a target, the cost is settled before the clip is looked at: skill 7 takes 50 SP down to 20
// even while the clip still runs, but the skill is cleared once the clip has ended. In these rows
// payment goes with answer 1, action 0 and a party side. Answer 2 means nothing was done and holds
// the action open.
TEST(Scene, EndOfActionPaysTheCostAndWaitsForTheClip) {
  Tables tables = testkit::tables();
  tables.skills[7].sp_cost = 30;
  tables.skills[8].sp_cost = -5;
  struct Case {
    const char* name;
    bool targeted, self;
    std::int32_t answer, skill;
    std::int8_t action;
    std::uint32_t flags;
    std::uint16_t clip;
    std::int16_t sp;
    bool done;
    std::int16_t actor_sp, target_sp;
    std::int16_t actor_skill, target_skill;
  } kCases[] = {
      {"no target: done unless nothing was done", false, false, 1, 7, 0, 1, 0, 50, true, 50, 50, 3, 3},
      {"no target, nothing done", false, false, 2, 7, 0, 1, 0, 50, false, 50, 50, 3, 3},
      {"self, nothing done", true, true, 2, 7, 0, 1, 1, 50, false, 50, 50, 3, 3},
      {"self pays and clears on a clip end", true, true, 1, 7, 0, 1, 1, 50, true, 20, 50, 0, 3},
      {"a cost above sp leaves 0", true, true, 1, 7, 0, 4, 1, 12, true, 0, 12, 0, 3},
      {"a negative cost gives sp back", true, true, 1, 8, 0, 1, 1, 10, true, 15, 10, 0, 3},
      {"a skill past the rows costs nothing", true, true, 1, 999, 0, 1, 1, 10, true, 10, 10, 0, 3},
      {"a negative skill costs nothing", true, true, 1, -1, 0, 1, 1, 10, true, 10, 10, 0, 3},
      {"the clip still runs", true, true, 1, 7, 0, 1, 0, 50, false, 20, 50, 3, 3},
      {"answer 0 pays nothing", true, true, 0, 7, 0, 1, 1, 50, true, 50, 50, 0, 3},
      {"action 1 ends at once", true, true, 0, 7, 1, 1, 0, 50, true, 50, 50, 3, 3},
      {"action 2 waits for the clip", true, true, 1, 7, 2, 1, 0, 50, false, 50, 50, 3, 3},
      {"a foe side never waits", true, true, 1, 7, 0, 0x20, 0, 50, true, 50, 50, 3, 3},
      {"another target pays in the actor's place", true, false, 1, 7, 0, 1, 1, 50, true, 50, 20, 3, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Chara> slots(2, Chara::new_inline(head_with(c.flags), {}));
    for (Chara& slot : slots) {
      slot.sp = c.sp;
      slot.skill = 3;
      slot.skill_mode = 3;
      slot.clip_ended = c.clip;
    }
    ActionEnd end;
    if (c.targeted) end.target = c.self ? 0 : 1;
    end.skill = c.skill;
    end.action = c.action;
    std::vector<Slot> ended;
    const bool done = end_of_action(slots, tables, end, [&](Chara& slot) {
      // The slot number is recovered from the address, which works because the callback gets the
      // vector's own element. The list must be {0} even in the row where slot 1 pays: the actor is
      // the one asked, and once.
      ended.push_back(static_cast<Slot>(&slot - slots.data()));
      return c.answer;
    });
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(ended, std::vector<Slot>{0});
    EXPECT_EQ(slots[0].sp, c.actor_sp);
    EXPECT_EQ(slots[1].sp, c.target_sp);
    EXPECT_EQ(slots[0].skill, c.actor_skill);
    EXPECT_EQ(slots[0].skill_mode, static_cast<std::uint16_t>(c.actor_skill));
    EXPECT_EQ(slots[1].skill, c.target_skill);
  }
}

}  // namespace
}  // namespace tovel::battle
