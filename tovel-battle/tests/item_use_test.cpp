/*
 * Uses items in a small battle scene and checks both results of a use: the list of steps returned
 * for playing, and the state changed at once, such as base values, maximum HP or the user's
 * target. Most cases go through item_use with a code that packs category and id; the rest call the
 * skill start, the stat boost and the item search directly. Because a use writes into the scene,
 * cases that differ in their input build a new one. The foe cases turn on a parameter block that
 * lies with one foe and is lent to another for a change.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_kit.h"
#include "tovel/battle/item.h"
#include "tovel/battle/stat_boost.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::item {
namespace {

using testkit::PartyWorld;

ItemStep pause(Slot s, bool on) { return {step::Pause{Who::chara(s), on}}; }
template <typename S>
ItemStep st(S s) {
  return {std::move(s)};
}
// The receiver comes before the user: affect(8, 100, 2, 1) is kind 8 with amount 100 on slot 2,
// used by slot 1.
ItemStep affect(std::uint16_t kind, std::int16_t amount, Slot on, Slot by) {
  return {step::Affect{note::Affect{kind, EffectPayload{amount, 0, 0}, Who::chara(on), Who::chara(by)}}};
}
// The category fills the upper 16 bits and the id the lower: code(12, 24) is 786432 + 24 = 786456.
// An id above 0xFFFF would run into the category.
std::uint32_t code(std::uint32_t category, std::uint32_t id) { return category << 16 | id; }

TEST(ItemUse, EachItemGivesItsSteps) {
  using namespace step;
  // StatusUp{2, 1} goes with the rise of base[0] by 10 that the end of the loop checks. It is
  // shown when the player boosts itself; the same item on a member raises the value with no panel.
  const std::vector<ItemStep> kOwnBoost = {pause(0, true), st(Se{92}), st(Frames{8}), st(OpenInfo{StatusUp{2, 1}}),
                                           st(PanelStatus{3}), st(BgStatus{1}), st(WaitMessage{}), st(CloseMessage{}),
                                           pause(0, false)};
  // NoDeath opens and closes around the sequence and names slot 0, the player, although slot 1
  // uses the item in the rows below.
  const std::vector<ItemStep> kCreature = {
      st(VoicesOff{}), st(NoDeath{Who::chara(0), true}), st(CloseMenuDisp{}), st(PanelStatus{3}), st(WakeAllThread{}),
      st(Frames{1}), st(StillOff{}), st(Frames{8}), st(CloseMessageInstant{}), st(WaitParty{}), st(Se{81}),
      st(ClearConditionAllEnemy{}), st(Mogglesu{0}), st(PlwPause{false}), st(WaitRide{}),
      st(NoDeath{Who::chara(0), false})};
  std::vector<ItemStep> creature_3 = kCreature;
  // Index 12 is the Mogglesu step, counted from 0; a step added before it in kCreature moves this
  // index. Choice 3 is passed through as 3, while choice 9 gives 0.
  creature_3[12] = st(Mogglesu{3});
  // In the rows where slot 0 is the user, the steps lie between a pause on and a pause off, even
  // when the code has no branch. The same kind of miss by a member gives an empty list.
  struct Case {
    const char* name;
    // Signed and 64 bits wide, so that -1 and every 32-bit item code fit without meeting.
    std::int64_t code;
    Slot user, target;
    std::uint8_t volume;
    std::int32_t choice;
    std::vector<ItemStep> steps;
  } kCases[] = {
      {"a boost the player uses on itself", code(12, 0), 0, 0, 1, 0, kOwnBoost},
      {"a boost the player uses on a member", code(12, 0), 0, 1, 1, 0, {pause(0, true), pause(0, false)}},
      {"a boost a member uses on itself", code(12, 0), 1, 1, 1, 0, {}},
      {"the lowering boost", code(12, 24), 0, 0, 1, 0,
       {pause(0, true), st(Se{92}), st(Frames{8}), st(OpenInfo{StatusUp{6, -1}}), st(PanelStatus{3}), st(BgStatus{1}),
        st(WaitMessage{}), st(CloseMessage{}), pause(0, false)}},
      {"a negative code", -1, 0, 0, 1, 0, {pause(0, true), pause(0, false)}},
      {"a negative code from a member", -1, 1, 2, 1, 0, {}},
      {"a category without a branch", code(14, 0), 0, 1, 1, 0, {pause(0, true), pause(0, false)}},
      {"an id without a branch", code(15, 1000), 1, 1, 1, 0, {}},
      {"a small SP restore", code(10, 18), 1, 2, 1, 0, {affect(8, 100, 2, 1), st(EffHeal{Who::chara(2)})}},
      {"a full restore in the first volume", code(10, 21), 1, 2, 0, 0,
       {st(EffHeal{Who::chara(2)}), affect(7, 800, 2, 1), st(CloseMenuDisp{}), st(Frames{10}), affect(8, 80, 2, 1)}},
      {"a full restore later", code(10, 22), 1, 2, 1, 0,
       {st(EffHeal{Who::chara(2)}), affect(7, 800, 2, 1), affect(8, 80, 2, 1)}},
      {"row 23 starts no skill of -1", code(10, 23), 1, 2, 1, 0, {}},
      {"a restore on a slot not in the scene", code(10, 18), 1, 40, 1, 0, {}},
      {"the map", code(13, 2), 1, 1, 1, 0,
       {st(Se{97}), st(Frames{7}), st(OpenInfo{ShowMap{}}), st(Frames{7}), st(WaitMap{}), st(CloseMessage{})}},
      {"the leaving item", code(13, 1), 1, 1, 1, 0, {st(Se{96}), st(DisableThEvent{}), st(WarpFlagOff{}), st(ChangeMenu{86})}},
      {"the player's leaving item", code(13, 1), 0, 1, 0, 0,
       {pause(0, true), st(Se{96}), st(DisableThEvent{}), st(Frames{1}), st(ManualModeAI{1}),
        st(SysMsg{6, 1, 0xFFFF}), st(SysMsg{7, 50, 0xFFFF}), st(ChangeMenu{86}), pause(0, false)}},
      {"a trap's removal", code(13, 0), 1, 2, 1, 0,
       {st(ClearCmndTarget{}), st(Se{228}), st(RemoveTrap{{200, 0, 0, 1}}), st(CloseMenuDisp{}),
        st(BoxEnt{Who::chara(2), 0xFFFFFFFFu}), st(Frames{20}), st(OpenInfo{TrapDischarge{}}), st(PanelStatus{3}),
        st(BgStatus{1}), st(SleepAllThread{}), st(StillOn{}), st(WaitMessage{}), st(CloseMessage{}),
        st(BoxEnt{Who::chara(2), 1}), affect(12, 0, 2, 1)}},
      {"an epitaph", code(15, 288), 1, 1, 1, 0, {st(Epitaph{288, true}), st(CloseMessage{})}},
      {"the unknown epitaph", code(15, 47), 1, 1, 1, 0,
       {st(OpenInfo{EpitaphUnknown{}}), st(Frames{8}), st(WaitMessage{}), st(CloseMessage{})}},
      {"the creature with choice 9", code(15, 49), 1, 1, 1, 9, kCreature},
      {"the creature with choice 3", code(15, 49), 1, 1, 1, 3, creature_3},
      {"a warning", code(15, 61), 1, 1, 1, 0,
       {st(OpenInfo{InstallWarn{}}), st(Frames{8}), st(SeNote{196, 52}), st(Frames{8}), st(WaitMessage{}),
        st(CloseMessage{})}},
      {"a book", code(15, 275), 1, 1, 1, 0,
       {st(BookStart{2}), st(CloseChat{}), st(BgStatus{3}), st(Frames{1}), st(WaitBook{})}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    // These maxima are where the full restores get their amounts, 800 for kind 7 and 80 for kind
    // 8. The small SP restore keeps its 100 although the maximum is 80: the step's amount is not
    // cut.
    for (Slot s : {Slot{0}, Slot{1}, Slot{2}}) {
      w.at(s).max_hp = 800;
      w.at(s).max_sp = 80;
    }
    Mt19937 random;
    ItemUseContext cx{.player = 0, .members = {Slot{1}, Slot{2}, std::nullopt}, .parody = true};
    const bool boost = c.code == code(12, 0);
    // Read before the use changes it, and only in the boost rows: another row aims at slot 40,
    // which the scene does not have.
    const std::int16_t before = boost ? w.at(c.target).member()->base[0] : 0;
    EXPECT_EQ(item_use(w.tables, w.scene, cx, c.user, c.target, c.code, c.choice, random), c.steps);
    if (boost) {
      // The rise is the same in all three boost rows, whoever the user is and whether or not steps
      // come back.
      EXPECT_EQ(w.at(c.target).member()->base[0], before + 10);
    }
  }
}

TEST(ItemUse, SkillItemsStartTheirSkills) {
  PartyWorld w = testkit::party_of_three();
  w.tables.items[1] = w.tables.items[0];
  Mt19937 random;
  const ItemUseContext cx{.player = 0};
  const auto plain = item_use(w.tables, w.scene, cx, 1, 2, code(10, 0), 0, random);
  // The size and tag are asserted because the next lines index the list and call std::get, which
  // throws on another alternative.
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(plain[0].tag(), 1u);
  EXPECT_EQ(std::get<step::Skill>(plain[0].kind).request.skill, 150);
  EXPECT_EQ(std::get<step::Skill>(plain[0].kind).request.type, kPlainStart);
  const auto aimed = item_use(w.tables, w.scene, cx, 0, 2, code(11, 1), 0, random);
  ASSERT_EQ(aimed.size(), 3u);
  // The player's use puts a pause on either side, so the skill is the second of three steps.
  EXPECT_EQ(aimed[1].tag(), 1u);
  EXPECT_EQ(std::get<step::Skill>(aimed[1].kind).request.type, kItemStart);
  // Besides returning the step, the use has aimed the player at slot 2.
  EXPECT_EQ(w.at(0).target, std::optional<Slot>{2});
  // A skill of -1 starts nothing.
  EXPECT_FALSE(use_skill_on(w.tables, w.scene, 1, 2, -1, false, false, random));
}

TEST(ItemUse, TheFirstVolumeLetsTheMaximumHpPassItsCap) {
  struct Case {
    const char* name;
    // Item 30 adds 30 to a maximum of 9990: volume 0 keeps 10020, a later volume stops at 9999.
    // Current HP stops at 9999 in both.
    std::uint8_t volume;
    std::int16_t max_hp, hp;
  } kCases[] = {{"first volume", 0, 10020, 9999}, {"later", 1, 9999, 9999}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    w.at(1).member()->max_hp = 9990;
    w.at(1).hp = 9990;
    Mt19937 random;
    // One member uses the item on another, so there is nothing to play and the effect shows in the
    // state alone.
    EXPECT_EQ(item_use(w.tables, w.scene, ItemUseContext{}, 2, 1, code(12, 30), 0, random), std::vector<ItemStep>{});
    EXPECT_EQ(w.at(1).member()->max_hp, c.max_hp);
    EXPECT_EQ(w.at(1).hp, c.hp);
  }
}

TEST(ItemUse, ABoostRoundTripsThroughTheSaveImage) {
  PartyWorld w = testkit::party_of_three();
  Param p = Param::load(w.save, 3);
  const std::int16_t before = p.base[9];
  // The boost changes p, not the save, until store is called. Item 25 adds 30 to base[9] and
  // reports {11, 3}.
  EXPECT_EQ(stat_boost_item(p, 25, true), (StatChange{11, 3}));
  p.store(w.save, 3);
  EXPECT_EQ(Param::load(w.save, 3).base[9], before + 30);
  // Comparing the whole Param also catches a field that store and load do not carry alike.
  EXPECT_EQ(Param::load(w.save, 3), p);
}

TEST(ItemUse, TheFirstItemWithASkillSkipsOtherCategoriesAndMissingRows) {
  const Tables tables = testkit::party_tables(1);
  // The order matters: code(5, 0) stands before code(10, 0), so a search that looked at the id
  // alone would answer 150 with the wrong category. code(10, 99) comes first to show that a
  // missing row is passed over and does not end the search.
  const std::vector<std::uint32_t> codes = {code(10, 99), code(5, 0), code(10, 5), code(10, 0), code(10, 10)};
  struct Case {
    std::int32_t skill;
    std::optional<std::uint32_t> found;
  } kCases[] = {{150, code(10, 0)}, {180, code(10, 5)}, {-1, code(10, 10)}, {999, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.skill);
    EXPECT_EQ(first_item_with_attr(codes, tables, c.skill), c.found);
  }
  // No slot is 0 and slot n is n + 1, which keeps slot 0 apart from none.
  EXPECT_EQ(slot_code(std::nullopt), 0);
  EXPECT_EQ(slot_code(Slot{4}), 5);
}

// A foe owning its block (slot 0, base 0 of 40) and a part of it (slot 1).
Scene foe_and_part() {
  FoeRow row = testkit::sample_foe(0x80);
  row.base[0] = 40;
  Scene s;
  s.push(Chara::new_foe(row), 1);
  s.push(Chara::new_foe(row), 1);
  // The part gets an empty block of its own and the mark that the real one lies with slot 0.
  s.at(1).foe()->shared = SharedParam{SharedState::Elsewhere, 0, {}};
  s.at(0).hp = s.at(1).hp = 100;
  return s;
}

TEST(ItemUse, ABoostOnAFoeChangesItsSharedBlockThroughTheLend) {
  struct Case {
    const char* name;
    Slot slot;
    std::uint32_t id;
    // base0 is the expected change, while hp0 and hp1 are the expected values themselves.
    std::int16_t base0, hp0, hp1;
  } kCases[] = {
      {"on the owner", 0, 0, 10, 100, 100},
      {"on a part: the owner's block", 1, 12, 20, 100, 100},
      {"a lowering row leaves base 0 alone", 1, 24, 0, 100, 100},
      {"a maximum: the part's own HP alone", 1, 30, 0, 100, 130},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s = foe_and_part();
    const std::int16_t before = s.at(0).foe()->shared.read().current[0];
    (void)apply_stat_boost(s, c.slot, c.id, true);
    // Read through slot 0 in every row, since a change made on the part has to land in the owner's
    // block.
    EXPECT_EQ(s.at(0).foe()->shared.read().current[0], before + c.base0);
    EXPECT_EQ(s.at(1).foe()->shared.state, SharedState::Elsewhere) << "the block went back to its owner";
    EXPECT_EQ(s.at(0).hp, c.hp0);
    EXPECT_EQ(s.at(1).hp, c.hp1);
  }
}

TEST(ItemUseDeathTest, ABoostOnAPartWhileAnotherHoldsTheBlockStops) {
  Scene s = foe_and_part();
  s.push(Chara::new_foe(testkit::sample_foe(0x80)), 1);
  s.at(2).foe()->shared = SharedParam{SharedState::Elsewhere, 0, {}};
  // While slot 1 holds the block, it is not at slot 0 for slot 2 to borrow. EXPECT_DEATH runs the
  // boost in a child process, so the lend here still ends normally.
  s.lend(1, [&](Chara&) {
    EXPECT_DEATH((void)apply_stat_boost(s, 2, 0, true), "a shared param written without Scene::lend");
  });
}

TEST(ItemUseDeathTest, ATrapRemovalOnASlotPastTheSceneStops) {
  PartyWorld w = testkit::party_of_three();
  Mt19937 random;
  // Unlike the restore, which returns no steps for slot 40, trap removal stops the process. The
  // empty pattern accepts any message.
  EXPECT_DEATH((void)item_use(w.tables, w.scene, ItemUseContext{}, 1, 40, code(13, 0), 0, random), "");
}

}  // namespace
}  // namespace tovel::battle::item
