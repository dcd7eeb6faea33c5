/*
 * Puts party members into a known condition and compares what the party AI's queries say about
 * them, from choosing a heal or cure to finding a partner or reading the message board. A case
 * builds a small battle world, writes HP, SP, lists or timers into it, and takes from it the AiCtx
 * that the queries read. That context sees later changes to the world, so some tests alter a
 * member and ask again through the same one. Slots and character numbers differ: slot 1's skills
 * and items are kept under character 2, slot 2's under character 3.
 */
#include "tovel/battle/party_ai/queries.h"

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "party_kit.h"
#include "tovel/battle/damage.h"
#include "tovel/data/item_list.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;
using testkit::said;
using testkit::ScriptedRand;
namespace pa = party_ai;


// Ties go opposite ways: among sufficient heals a later equal one replaces the earlier, among
// short ones the first of equals stays. At 200 of 500 HP, 300 are missing, so 151 and 154 (400
// each) both suffice; 154 wins as the later one, and the full heal behind it does not displace it.
TEST(PartyAiQueries, HealSkillForPicksTheSmallestSufficientHealElseTheLargestShortOne) {
  struct Case {
    const char* name;
    std::initializer_list<std::int16_t> skills;
    // What slot 1, the healer, can spend: 15 pays for skill 150 but not for 151.
    std::int16_t sp;
    // The target's HP of 500, or no target.
    std::optional<std::int16_t> target_hp;
    std::int32_t want;
  } cases[] = {
      {"500 missing: only the full heal suffices", {150, 151, 152}, 100, 0, 152},
      {"500 missing without a full heal: the 400 heal", {150, 151}, 100, 0, 151},
      {"two sufficient heals of 400: the later one", {151, 154, 152}, 100, 200, 154},
      {"two short heals of 150: the earlier one", {153, 150}, 100, 0, 153},
      {"without a target the full heals never count", {152, 155, 151}, 100, std::nullopt, 151},
      {"without a target the smallest heal", {151, 150, 152}, 100, std::nullopt, 150},
      {"an unaffordable heal is left out", {151, 150}, 15, 200, 150},
      {"no heal known", {1, 20, -1}, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.set_skills(2, c.skills);
    w.at(1).sp = c.sp;
    if (c.target_hp) w.at(0).hp = *c.target_hp;
    Lcg64 rand;
    const AiCtx ctx = w.ctx(rand);
    // Slot 0 is the one to be healed. Without a target there is no missing amount to reach, so the
    // smallest heal wins wherever it stands in the list.
    const std::optional<Slot> target = c.target_hp ? std::optional<Slot>{0} : std::nullopt;
    EXPECT_EQ(pa::heal_skill_for(ctx, 1, target), c.want);
  }
}

// The amount missing selects a band, and above 400 the carrying order matters too. For 600
// missing, {1, 3, 0} settles on 3 although 0 follows, while {1, 0} ends on 0, the weaker heal,
// because the later entry replaces the earlier. At 400 or less the fitting size wins: 0 for 100
// missing, 1 for 300.
TEST(PartyAiQueries, HealItemForMatchesTheMissingHp) {
  // Category 10: 0 heals 150, 1 heals 400, 2 fully, 3 the big item heal, 21 the special.
  struct Case {
    const char* name;
    std::initializer_list<std::int16_t> carried;
    std::int32_t missing;
    std::int32_t want;  // the item id, -1 none
  } cases[] = {
      {"over 800: the full heal at once", {0, 2, 1}, 900, 2},
      {"over 800: a special item at once", {0, 21, 2}, 900, 21},
      {"over 800 without one: the last lesser heal", {0, 1, 20}, 900, 1},
      {"401 to 800: the big item heal at once", {1, 3, 0}, 600, 3},
      {"401 to 800 without it: the last heal seen", {1, 0}, 600, 0},
      {"150 or less: the small heal", {1, 0, 2}, 100, 0},
      {"151 to 400: the middle heal", {0, 1, 2}, 300, 1},
      {"nothing that heals", {4, 5}, 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    std::size_t entry = 0;
    // Entries are filled from 0 upward in the order written in the case, so that order is the one
    // the search meets.
    for (const std::int16_t id : c.carried) w.give_item(2, entry++, 10, id, 2);
    Lcg64 rand;
    const std::int32_t got = pa::heal_item_for(w.ctx(rand), 1, c.missing);
    // An item code holds the category in its upper half and the id in its lower, so item 2 is
    // 0xA0002. The answer for no item stays a plain -1 and must not be packed.
    EXPECT_EQ(got, c.want < 0 ? -1 : (10 << 16 | c.want));
  }
}

// The answer is the number of pieces left, or -1 when the code matches no entry; both category and
// id have to match. 0 therefore means that the last piece was used, not that the item was absent.
TEST(PartyAiQueries, ConsumingTheLastPieceEmptiesTheEntryAndAnAbsentItemChangesNothing) {
  struct Case {
    const char* name;
    std::uint8_t count;
    std::uint32_t code;
    std::int32_t want;
    // From the lowest byte up: two bytes of id, the category, the count. 0x020A0004 is two pieces
    // of item 4 in category 10; an emptied entry has id and category filled with FF and a count of
    // 0.
    std::uint32_t entry_after;  // the entry's four bytes, little-endian
  } cases[] = {
      {"three pieces", 3, 10 << 16 | 4, 2, 0x020A0004},
      {"the last piece", 1, 10 << 16 | 4, 0, 0x00FFFFFF},
      {"an item not carried", 1, 10 << 16 | 5, -1, 0x010A0004},
      {"the same id in another category", 1, 11 << 16 | 4, -1, 0x010A0004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.give_item(2, 5, 10, 4, c.count);
    const SaveData before = w.save;
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::consume_item(ctx, 1, c.code), c.want);
    // Entries are four bytes each, so entry 5 begins 20 bytes into the character's list.
    const std::size_t at = tovel::items::character_list(2)->offset + 4 * 5;
    EXPECT_EQ(w.save.u32_at(at), c.entry_after);
    if (c.want == -1) {
      EXPECT_EQ(w.save.bytes()[at + 3], before.bytes()[at + 3]);
    }
  }
}

// An unlisted character number must not be used as an index. The list queries answer empty, and
// those built on them give their own value for nothing: false, -1 or 0.
TEST(PartyAiQueries, ACharacterNumberWithoutAListAnswersTheEmptyValues) {
  // A card can carry any character number; the image keeps skill lists for 0 to 43 and
  // item lists for 0 to 30.
  for (const std::int16_t c : {std::int16_t{-1}, std::int16_t{44}, std::int16_t{0x7FFF}}) {
    SCOPED_TRACE(c);
    PartyWorld w = testkit::party_of_three();
    w.at(1).head().char_id = c;
    const SaveData before = w.save;
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    EXPECT_TRUE(pa::skill_list(w.save, c).empty());
    EXPECT_TRUE(pa::inventory(w.save, c).empty());
    EXPECT_FALSE(pa::knows_skill(ctx, 1, 150));
    EXPECT_EQ(pa::item_for_skill(ctx, 1, 150), -1);
    EXPECT_EQ(pa::consume_item(ctx, 1, 10 << 16), -1);
    EXPECT_EQ(pa::best_heal(ctx, 1), 0);
    // The sizes are compared as well because this form of std::equal walks the first range only
    // and would not notice extra bytes in the second.
    EXPECT_EQ(w.save.bytes().size(), before.bytes().size());
    EXPECT_TRUE(std::equal(w.save.bytes().begin(), w.save.bytes().end(), before.bytes().begin()));
  }
  PartyWorld w = testkit::party_of_three();
  // The two limits differ: 43 is the last number with a skill list, while 31 is already the first
  // without an item list.
  EXPECT_EQ(pa::skill_list(w.save, 43).size(), 20u);
  EXPECT_TRUE(pa::inventory(w.save, 31).empty());
}

// States 0 and 5 count as up, 2 and 4 as down. The poison and the 10 HP stay set throughout, so
// the state alone decides between an answer and none.
TEST(PartyAiQueries, ADownSlotGivesNoCureAndNoLowHp) {
  PartyWorld w = testkit::party_of_three();
  Lcg64 rand;
  for (const std::uint16_t state : {std::uint16_t{0}, std::uint16_t{2}, std::uint16_t{4}, std::uint16_t{5}}) {
    SCOPED_TRACE(state);
    w.at(2).state = state;
    w.at(2).poison_timer = 30;
    w.at(2).hp = 10;
    const AiCtx ctx = w.ctx(rand);
    const bool up = state == 0 || state == 5;
    // The true makes the query look at slot 2; with false, as in the HP test further down, it
    // looks at the asking member. A negative last argument names a group of conditions, a positive
    // one a single cure skill.
    EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -1), up ? 156 : 0);
    EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -2), 0) << "poison is not in the second group";
    EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -3), up ? 156 : 0);
    EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, 156), up ? 156 : 0);
    EXPECT_EQ(pa::hp_below(ctx, 1, true, 2, f32(50.0f)), up);
  }
}

// Four conditions hold at once, so each answer shows which one its group puts first. Group -3
// draws on both others but has an order of its own: 160 comes before 158, and 158 before 167.
TEST(PartyAiQueries, CureCodesFollowEachGroupsOrder) {
  PartyWorld w = testkit::party_of_three();
  Chara& c = w.at(2);
  c.cond_a_timer = 5;     // 160
  // These are the bits of 0.5, half speed.
  c.speed = 0x3F000000u;  // 158
  c.member()->mods[5] = -3;  // 167
  c.member()->mods[9] = -1;  // 170
  Lcg64 rand;
  const AiCtx ctx = w.ctx(rand);
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -1), 158);
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -2), 160);
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -3), 160);
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, 170), 170);
  // Asking for a single cure does not fall back on another: the condition behind 169 is absent, so
  // the answer is 0 despite the four that hold.
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, 169), 0);
  c.cond_a_timer = 0;
  c.speed = 0;  // a zero speed counts as slowed
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -2), 167);
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -3), 158);
  // The same conditions are still set; the change of flags alone turns the answer from 158 to 0.
  c.head().flags = 0x01;  // no condition side
  EXPECT_EQ(pa::cure_code(ctx, 1, true, 2, -3), 0);
}

// In the first volume the row's 50% applies only when percent is 0, call mode is 1 and the order
// is 0; otherwise any loss of HP counts, even with a percent given. In the second volume the
// percent itself is used and the threshold cut to a whole number: 33.333% of 500 is 166.665, cut
// to 166, so 165 is below and 166 is not.
TEST(PartyAiQueries, HpBelowReadsTheFirstVolumesRowOnlyForPercentZeroAndCallModeOne) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t call_mode;
    float percent;
    std::int16_t order_now;
    std::int16_t hp;
    bool want;
  } cases[] = {
      // The row's percentage is 50: 250 of 500.
      {"first volume, percent 0, call mode 1: under the row's 50%", 0, 1, 0.0f, 0, 249, true},
      {"first volume, percent 0, call mode 1: at the row's 50%", 0, 1, 0.0f, 0, 250, false},
      {"first volume, call mode 0: anything short of full", 0, 0, 0.0f, 0, 499, true},
      {"first volume, a percent of its own: short of full", 0, 1, 33.333f, 0, 499, true},
      {"first volume, order 3: short of full", 0, 1, 0.0f, 3, 499, true},
      {"first volume, full", 0, 0, 0.0f, 0, 500, false},
      {"second volume, a third of 500 is 166", 1, 1, 33.333f, 0, 165, true},
      {"second volume, at a third", 1, 1, 33.333f, 0, 166, false},
      {"second volume, percent 0", 1, 1, 0.0f, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    w.area.call_mode = c.call_mode;
    w.ai(1).order_now = c.order_now;
    w.at(1).hp = c.hp;
    Lcg64 rand;
    // With false the member asks about itself, so the HP written to slot 1 is what counts and the
    // 0 is not used as a slot.
    EXPECT_EQ(pa::hp_below(w.ctx(rand), 1, false, 0, f32(c.percent)), c.want);
  }
}

// Related categories answer for one another: 2 and 8 form one group; 5, 0xB and a category 6
// message for skill 180 form another. The window follows the category that was posted, not the one
// asked for: an offer 100 frames old still satisfies a question about 2 in the first volume.
TEST(PartyAiQueries, RequestWindowsDependOnTheCategoryAndTheVolume) {
  // A message about member 2 (id 2) delivered `ago` frames before the question.
  struct Case {
    const char* name;
    std::uint8_t volume;
    // Category in the upper half, the member it concerns in the lower: 0x50001 is about member 1
    // and so says nothing about member 2.
    std::uint32_t kind;
    std::uint32_t ago;
    // A bare category; the member is passed to the query separately.
    std::uint32_t asked;
    bool want;
  } cases[] = {
      {"help wanted 80 frames ago", 1, 0x20002, 80, 0x20000, true},
      {"help wanted 100 frames ago: past 90", 0, 0x20002, 100, 0x80000, false},
      {"an offer 100 frames ago, first volume: within 180", 0, 0x80002, 100, 0x20000, true},
      {"an offer 100 frames ago, later volumes: past 20", 1, 0x80002, 100, 0x80000, false},
      {"an offer 15 frames ago, later volumes", 1, 0x80002, 15, 0x20000, true},
      {"a revive intent 60 frames ago, first volume", 0, 0x50002, 60, 0x50000, true},
      {"a revive intent 150 frames ago, first volume", 0, 0x50002, 150, 0xB0000, false},
      {"a request for skill 180, later volumes", 1, 0x60002, 50, 0x50000, true},
      {"a request for skill 180, 100 frames ago", 1, 0x60002, 100, 0xB0000, false},
      {"a revive about somebody else", 1, 0x50001, 10, 0x50000, false},
      {"a skill request is no open request", 1, 0x60002, 10, 0x60000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    // Takes the clock past 180, the longest window in the cases, before anything is posted.
    for (int i = 0; i < 200; ++i) w.party_ai.step();
    const std::int32_t value = (c.kind >> 16) == 6 ? 180 : -1;
    // With a delay of 0 the message is delivered at once and the post answers 1. Below, a delay of
    // 40 leaves it waiting and the answer is -1.
    ASSERT_EQ(w.party_ai.post(c.kind, 1, -1, 0, 0, value, std::nullopt), 1);
    for (std::uint32_t i = 0; i < c.ago; ++i) w.party_ai.step();
    Lcg64 rand;
    EXPECT_EQ(pa::request_open(w.ctx(rand), c.asked, Slot{2}), c.want);
  }
  // A message still waiting on the board counts whatever its age.
  PartyWorld w = testkit::party_of_three(1);
  ASSERT_EQ(w.party_ai.post(0x30002, 1, -1, 0, 40, -1, std::nullopt), -1);
  Lcg64 rand;
  EXPECT_TRUE(pa::request_open(w.ctx(rand), 0x30000, Slot{2}));
  EXPECT_FALSE(pa::request_open(w.ctx(rand), 0x10000, Slot{2})) << "category 1 is no request";
}

TEST(PartyAiQueries, PartyNeedsSaysWhetherTheMemberCoversWhatThePartyLacks) {
  struct Case {
    const char* name;
    std::int16_t hurt_hp;
    bool poisoned;
    std::initializer_list<std::int16_t> skills;
    std::int16_t sp;
    bool carries_cure;
    // -2 nothing is needed, 2 everything needed is covered, 1 a part of it, 0 none of it, -1 the
    // heal is known but the SP do not reach.
    std::int32_t want;
  } cases[] = {
      {"nothing needed", 500, false, {150}, 100, false, -2},
      {"a heal needed and known", 100, false, {151}, 100, false, 2},
      {"a heal needed, known but unaffordable", 100, false, {151}, 5, false, -1},
      {"a heal needed and nothing to give", 100, false, {20}, 100, false, 0},
      {"heal and cure needed, only the heal", 100, true, {151}, 100, false, 1},
      {"heal and cure needed, the cure carried", 100, true, {151}, 100, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.at(2).hp = c.hurt_hp;
    // Item 4 answers this condition: the same member scores 2 when carrying it and 1 without.
    if (c.poisoned) w.at(2).cond_d_timer = 10;
    w.set_skills(2, c.skills);
    w.at(1).sp = c.sp;
    if (c.carries_cure) w.give_item(2, 0, 10, 4, 1);
    Lcg64 rand;
    EXPECT_EQ(pa::party_needs(w.ctx(rand), 1, f32(75.0f)), c.want);
  }
}

// One candidate, slot 2, is altered step by step, so the order of the blocks matters: each refusal
// has to come from the single thing changed just before it.
TEST(PartyAiQueries, PartnersAreTheOtherPositionsThatAreFreeAndPermitted) {
  PartyWorld w = testkit::party_of_three();
  w.set_skills(3, {151});
  w.ai(2).permits = 0x4;
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  // Member 1 looks for someone to heal 300: member 2 knows the 400 heal.
  EXPECT_EQ(pa::find_heal_partner(ctx, 1, 300), (std::pair<bool, std::optional<Slot>>{true, 2}));
  EXPECT_EQ(w.party_ai.heal_helper_item, -1);
  // Not for 500, but an item that heals fully will do.
  EXPECT_FALSE(pa::find_heal_partner(ctx, 1, 500).first);
  // A full heal serves any amount, so 900 missing is covered too, and the helper's item code is
  // recorded; it was -1 while a skill sufficed.
  w.give_item(3, 0, 10, 2, 1);
  EXPECT_EQ(pa::find_heal_partner(ctx, 1, 900).second, std::optional<Slot>{2});
  EXPECT_EQ(w.party_ai.heal_helper_item, 10 << 16 | 2);
  // Busy with a request, or without the permit, it is nobody's partner.
  ASSERT_EQ(w.party_ai.post(0x40000, 1, 2, 0, 50, -1, std::nullopt), -1);
  EXPECT_FALSE(pa::find_heal_partner(ctx, 1, 300).first);
  // Removes the waiting request, so that the next refusal comes from the missing permit alone.
  w.party_ai.cancel(0x40000, -1, -1);
  w.ai(2).permits = 0;
  EXPECT_FALSE(pa::find_heal_partner(ctx, 1, 300).first);
  // The support partner needs the permit of the skill's class (class 2 is bit 4).
  w.set_skills(3, {178});
  w.ai(2).permits = 0x10;
  EXPECT_EQ(pa::find_support_partner(ctx, 1, 178).second, std::optional<Slot>{2});
  w.party.count = 2;
  EXPECT_FALSE(pa::find_support_partner(ctx, 1, 178).first) << "a party of two has no partners";
}

// Counting by type goes by entries, not pieces: two cures in one entry count as 1, and the emptied
// revive entry still counts. The inventory differs, listing item 5 once although two entries name
// it.
TEST(PartyAiQueries, ItemAndSkillCountsReadTheListsAndTheSkillRows) {
  PartyWorld w = testkit::party_of_three();
  w.set_skills(2, {1, 178, 179, 180, 20, 150});
  w.give_item(2, 0, 10, 5, 1);  // revives
  w.give_item(2, 1, 10, 5, 0);  // an entry with no pieces still counts by type
  w.give_item(2, 2, 10, 4, 2);  // cures
  w.give_item(2, 3, 10, 7, 1);  // casts the attack skill 20
  w.give_item(2, 4, 9, 5, 1);   // armour is no item
  Lcg64 rand;
  const AiCtx ctx = w.ctx(rand);
  EXPECT_EQ(pa::count_items_of_type(ctx, 1, 0), 2);
  EXPECT_EQ(pa::count_items_of_type(ctx, 1, 4), 1);
  EXPECT_EQ(pa::count_items_of_type(ctx, 1, 7), 4) << "every item skill here has bit 1";
  EXPECT_EQ(pa::count_items_of_type(ctx, 1, 3), 0);
  EXPECT_EQ(pa::item_count(ctx, 1, 10 << 16 | 4), std::optional<std::int32_t>{2});
  // An item not carried gives no value at all, which keeps it apart from a count of 0.
  EXPECT_EQ(pa::item_count(ctx, 1, 10 << 16 | 9), std::nullopt);
  EXPECT_EQ(pa::has_attack_item(ctx, 1), (std::pair<bool, std::int32_t>{true, 0}));
  EXPECT_FALSE(pa::has_support_item(ctx, 1)) << "cures and revivals are not support items";
  EXPECT_EQ(pa::count_support_skills(ctx, 1), 0);
  EXPECT_TRUE(pa::knows_skill(ctx, 1, 180));
  EXPECT_FALSE(pa::knows_skill(ctx, 1, 151));
  EXPECT_EQ(pa::best_heal(ctx, 1), 150);
  EXPECT_EQ(pa::inventory(w.save, 2), (std::vector<std::uint32_t>{10 << 16 | 5, 10 << 16 | 4, 10 << 16 | 7}));
}

TEST(PartyAiQueries, TheEstimateIsTheHitRulesOnTheSlotsAsTheyAre) {
  PartyWorld w = testkit::party_of_three();
  const std::uint64_t hit = skill_hit(w.tables, w.at(1), w.at(3), 1, true, true, HitOptions{});
  // The hit result is 64 bits wide and the estimate is its lower half read as a signed number. The
  // inner cast drops the upper half first.
  EXPECT_EQ(pa::damage_estimate(w.tables, w.scene, 1, 3, 1), static_cast<std::int32_t>(static_cast<std::uint32_t>(hit)));
  w.scene.foes.clear();
  EXPECT_EQ(pa::damage_estimate(w.tables, w.scene, 1, 3, 1), 0) << "an unlisted defender takes nothing";
}

// A row fixes follow state, skill and mode, and all seven types are asked of it. State 3 with
// skill 5 in mode 1, for example, satisfies type 2 and nothing else.
TEST(PartyAiQueries, FollowStatesAnswerEachType) {
  PartyWorld w = testkit::party_of_three();
  Lcg64 rand;
  const AiCtx ctx = w.ctx(rand);
  struct Case {
    std::int16_t state;
    std::int16_t skill;
    std::uint16_t mode;
    std::array<bool, 7> want;  // types 0 to 6
  } cases[] = {
      {0, 0, 0, {true, true, true, true, false, true, true}},
      {5, 0, 0, {true, false, true, true, true, false, true}},
      {8, 0, 0, {false, false, false, false, false, false, true}},
      {15, 0, 1, {false, false, false, true, false, false, true}},
      {3, 5, 1, {false, false, true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The record is inserted on the first pass and found again on later ones, so each row must
    // overwrite state, skill and mode or it would inherit them from the row before.
    FollowAi::get_or_insert(w.party_ai.follow_ais, 1).follow_state = c.state;
    w.at(1).skill = c.skill;
    w.at(1).skill_mode = c.mode;
    for (std::int32_t t = 0; t < 7; ++t) EXPECT_EQ(pa::follow_state_test(ctx, 1, t), c.want[static_cast<std::size_t>(t)]) << t;
  }
}

// A member without a record is a broken precondition, not an empty answer as with an unlisted
// character number. The quoted text is matched against what the dying process prints, so rewording
// a message breaks this test.
TEST(PartyAiQueriesDeathTest, AMemberWithoutAnAiRecordStops) {
  PartyWorld w = testkit::party_of_three();
  Lcg64 rand;
  const AiCtx ctx = w.ctx(rand);
  EXPECT_DEATH(pa::best_heal(ctx, 7), "no entry found for key");
  EXPECT_DEATH(pa::request_for(ctx, 7), "an AI for the member");
}

}  // namespace
}  // namespace tovel::battle
