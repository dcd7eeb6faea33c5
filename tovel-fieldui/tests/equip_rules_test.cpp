/*
 * Checks how changing a worn piece alters a member's skills, bag, stats and preview, working up
 * from single table reads and list edits to whole swaps in a save. Two pieces of state run through
 * it: a worn block of five words, in the order head, body, arm, leg and weapon, and a skill list
 * whose empty entries are 0xFFFF. Armour categories 6 to 9 map to the first four words, and the
 * weapon's category follows the member's job. Each test builds its own small tables and teaches
 * chosen rows their skills, then compares the block, list or save afterwards. The last tests feed
 * random saves through the preview and the swap, and run the new game's refresh over the same
 * skill rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <ranges>

#include "equip_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/newgame.h"

namespace tovel::fieldui {
namespace {

using testing::EquipFrame;
using testing::equip_save;
using testing::set_block;
using testing::set_skills;
using testing::small_equip_tables;
using testing::teach;

// Entries after the given ids stay 0xFFFF, and a 0xFFFF among the ids makes a gap in the middle.
// The ids must fit in the list, as the copy does not check its length.
SkillList list_of(std::initializer_list<std::uint16_t> ids) {
  SkillList l;
  l.fill(0xFFFF);
  std::ranges::copy(ids, l.begin());
  return l;
}

// Words with the top bit set count as empty and are skipped, but the order is kept. Comparing the
// result therefore tests sorting too, though not where the gaps are.
std::vector<std::uint16_t> ids_of(const SkillList& l) {
  std::vector<std::uint16_t> out;
  for (const std::uint16_t id : l)
    if (id < 0x8000) out.push_back(id);
  return out;
}

// The list is split at its first empty entry: ids before it must ascend and everything after it
// must be exactly 0xFFFF. An id stranded behind a gap fails the second half. Equal neighbours
// pass, so this does not detect duplicates.
bool sorted_with_empties_last(const SkillList& l) {
  const auto first_empty = std::ranges::find_if(l, [](std::uint16_t w) { return w >= 0x8000; });
  return std::is_sorted(l.begin(), first_empty) && std::all_of(first_empty, l.end(), [](auto w) { return w == 0xFFFF; });
}

TEST(EquipRules, RowsReadBeforeRowsAndZerosOutsideTheTables) {
  EquipTables t = small_equip_tables();
  // The row before the first is what an empty slot, index -1, reads. Giving it a skill makes it
  // differ from a default piece, so the two lookups cannot be confused.
  t.before[7].skills = {40, -1, -1};
  EXPECT_EQ(t.row(7, -1), t.before[7]);
  EXPECT_EQ(t.row(7, 3).params[0], 73);
  // These miss the tables on each side: index 70 is past the rows, -2 is below the single
  // before-row, and categories 10 and -1 do not exist. The result must have skills of -1 and not
  // 0, because 0 is a valid skill id.
  for (const auto& [k, i] : {std::pair{7, 70}, {7, -2}, {10, 0}, {-1, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{k, i}));
    EXPECT_EQ(t.row(k, i), EquipPiece{});
    EXPECT_EQ(t.row(k, i).skills, (std::array<std::int16_t, 3>{-1, -1, -1}));
  }
}

TEST(EquipRules, AddingKeepsTheListSortedWithoutDuplicatesOrHighIds) {
  // The order of the steps shows in these cases. Grade 4 becomes 2 before the search for a
  // duplicate, so adding 5 to a list with 2 changes nothing. A duplicate returns before any
  // sorting, which is why {9, 3} stays unsorted. Only a real addition sorts the list and drops
  // stored ids of 304 or more.
  struct Case {
    const char* name;
    SkillList list;
    std::int32_t id;
    std::vector<std::uint16_t> want;
  } kCases[] = {
      {"into the gap, sorted", list_of({9, 0xFFFF, 3, 20}), 7, {3, 7, 9, 20}},
      {"grades 3 to 5 as 2", list_of({9}), 4, {2, 9}},
      {"grade 2 already held", list_of({2, 9}), 5, {2, 9}},
      {"already listed changes nothing, not even the order", list_of({9, 3}), 9, {9, 3}},
      {"ids of 304 and more dropped", list_of({400, 9, 304}), 10, {9, 10}},
      {"an empty list", list_of({}), 0, {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillList l = c.list;
    add_skill(l, c.id);
    EXPECT_EQ(ids_of(l), c.want);
  }
  // A full list gains nothing, but comes back in order.
  SkillList full;
  // The ids run downwards from 100, so the sorting is visible. Id 7 would come first in order, yet
  // it must not push out a larger one.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = std::uint16_t(100 - i);
  SkillList l = full;
  add_skill(l, 7);
  std::ranges::sort(full);
  EXPECT_EQ(l, full);
}

TEST(EquipRules, RemovingEmptiesEveryCopyInPlace) {
  SkillList l = list_of({4, 8, 4, 9});
  remove_skill(l, 4);
  // The freed entries are not closed up, so whole lists are compared here; ids_of would hide the
  // gaps.
  EXPECT_EQ(l, list_of({0xFFFF, 8, 0xFFFF, 9}));
}

TEST(EquipRules, SourcesCountTheArmourAndTheJobsWeapon) {
  EquipTables t = small_equip_tables();
  teach(t, 6, 1, {50, -1, -1});
  teach(t, 9, 2, {50, 50, -1});
  teach(t, 3, 4, {50, -1, -1});
  const EquipBlock block = {1, -1, -1, 2, 4};
  // The head piece gives one source, the leg piece two because it names the skill twice, and piece
  // 4 of job 3's weapon table one more, which makes 4.
  EXPECT_EQ(count_skill_sources(t, block, 50, 3), 4);
  EXPECT_EQ(count_skill_sources(t, block, 50, 2), 3);  // job 2's weapon 4 teaches nothing
  EXPECT_EQ(count_skill_sources(t, block, 50, 6), 3);  // no weapon table for job 6
  // An id of -1 marks an unused skill place. Although these pieces have several such places, they
  // must not be counted as sources.
  EXPECT_EQ(count_skill_sources(t, block, -1, 3), 0);
}

// Puts each (category, index) on in turn over a member wearing `block`.
SkillList wear(const EquipTables& t, EquipBlock& block, SkillList list,
               std::initializer_list<std::pair<std::int32_t, std::int16_t>> changes, std::uint16_t job = 0) {
  // The block is changed in place and the list is carried from one change to the next, so later
  // changes see the pieces and skills left by earlier ones.
  for (const auto& [k, n] : changes) apply_equip_skills(t, block, list, k, n, job);
  return list;
}

TEST(EquipRules, FourMatchingPiecesTeachTheirSetSkill) {
  const EquipTables t = small_equip_tables();
  struct Case {
    std::int16_t piece;
    std::uint16_t skill;
  } kCases[] = {{60, 291}, {61, 292}, {62, 293}, {63, 294}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.piece);
    // The leg slot is left open, and putting the same piece there completes the four. The set
    // skill must come from that last change.
    EquipBlock block = {c.piece, c.piece, c.piece, -1, -1};
    SkillList l = wear(t, block, list_of({12}), {{9, c.piece}});
    EXPECT_EQ(ids_of(l), (std::vector<std::uint16_t>{12, c.skill}));
    // Changing any piece of the four takes every set skill away.
    for (std::int32_t k = 6; k <= 9; ++k) {
      // Each category starts from a copy of the complete set, so one broken slot cannot hide the
      // next. The list is given all four set skills, though the pieces earn just one, to show that
      // breaking a set clears the others as well.
      EquipBlock b = block;
      SkillList changed = wear(t, b, list_of({12, 291, 292, 293, 294}), {{k, 5}});
      EXPECT_EQ(ids_of(changed), std::vector<std::uint16_t>{12}) << "category " << k;
    }
  }
}

TEST(EquipRules, TheOutfitWithItsSwordTeaches289) {
  const EquipTables t = small_equip_tables();
  EquipBlock block = {68, 67, 66, -1, 8};
  SkillList l = wear(t, block, list_of({}), {{9, 67}});
  EXPECT_EQ(ids_of(l), std::vector<std::uint16_t>{289});
  // Each change spoils one part of the outfit, using a neighbouring piece or an empty slot.
  // Category 0 is job 0's weapon, so {0, 9} replaces sword 8 with 9. Skill 289 needs every one of
  // the five to match.
  for (const auto& [k, n] : {std::pair{0, 9}, {6, 67}, {7, 68}, {8, -1}, {9, 66}}) {
    EquipBlock b = block;
    EXPECT_EQ(ids_of(wear(t, b, l, {{k, std::int16_t(n)}})), std::vector<std::uint16_t>{}) << k;
  }
}

TEST(EquipRules, ASkillTwoPiecesTeachStaysUntilBothAreOff) {
  EquipTables t = small_equip_tables();
  teach(t, 6, 10, {50, -1, -1});
  teach(t, 7, 10, {50, 51, -1});
  EquipBlock block = {-1, -1, -1, -1, -1};
  SkillList l = wear(t, block, list_of({}), {{6, 10}, {7, 10}});
  EXPECT_EQ(ids_of(l), (std::vector<std::uint16_t>{50, 51}));
  // Skill 50 survives because the body piece still teaches it. Taking a piece off has to count the
  // remaining sources before removing a skill.
  l = wear(t, block, l, {{6, -1}});
  EXPECT_EQ(ids_of(l), (std::vector<std::uint16_t>{50, 51}));
  l = wear(t, block, l, {{7, 3}});
  EXPECT_EQ(ids_of(l), std::vector<std::uint16_t>{});
  EXPECT_EQ(block, (EquipBlock{-1, 3, -1, -1, -1}));
}

TEST(EquipRules, AGradeIsStoredAsTwoAndStaysWhenItsPieceComesOff) {
  EquipTables t = small_equip_tables();
  // The piece names grade 4 but the list stores 2. Taking it off removes 30, which is stored under
  // its own id, and leaves the 2 behind.
  teach(t, 8, 11, {4, 30, -1});
  EquipBlock block = {-1, -1, -1, -1, -1};
  SkillList l = wear(t, block, list_of({}), {{8, 11}});
  EXPECT_EQ(ids_of(l), (std::vector<std::uint16_t>{2, 30}));
  l = wear(t, block, l, {{8, -1}});
  EXPECT_EQ(ids_of(l), std::vector<std::uint16_t>{2});
}

TEST(EquipRules, ACategoryPastTheEquipmentWritesNoSlot) {
  EquipTables t = small_equip_tables();
  EquipBlock block = {1, 2, 3, 4, 5};
  // Category 12 has no slot in the block and no row in the tables. It must neither overwrite one
  // of the five words nor teach or remove a skill.
  SkillList l = wear(t, block, list_of({7}), {{12, 9}});
  EXPECT_EQ(block, (EquipBlock{1, 2, 3, 4, 5}));
  EXPECT_EQ(ids_of(l), std::vector<std::uint16_t>{7});
}

TEST(EquipRules, TheSwapMovesPiecesBetweenTheBagAndTheSlot) {
  EquipTables t = small_equip_tables();
  teach(t, 6, 12, {77, -1, -1});
  teach(t, 6, 13, {78, -1, -1});
  SaveData save = equip_save();
  set_block(save, 4, {12, -1, -1, -1, -1});
  // The skill of the piece already worn is entered by hand, so the swap has something to take away
  // when 12 comes off.
  set_skills(save, 4, list_of({77}));
  const battle::items::CategoryOrder order{{{6, 99}}};
  EXPECT_EQ(battle::items::add(save, order, 4, 6, 13, 2), battle::items::Added::into_list);
  EXPECT_TRUE(equip_swap(save, t, order, 4, 6, 12, 13));
  EXPECT_EQ(worn_block(save, 4), (EquipBlock{13, -1, -1, -1, -1}));
  EXPECT_EQ(ids_of(skill_list(save, 4)), std::vector<std::uint16_t>{78});
  // Of the two carried, one 13 has gone to the slot, and the 12 it replaced is now in the bag.
  EXPECT_EQ(battle::items::count(save, 4, 6, 13), 1);
  EXPECT_EQ(battle::items::count(save, 4, 6, 12), 1);
  // Taking off puts the piece back and the slot reads -1.
  EXPECT_TRUE(equip_swap(save, t, order, 4, 6, 13, -1));
  EXPECT_EQ(worn_block(save, 4)[0], -1);
  EXPECT_EQ(battle::items::count(save, 4, 6, 13), 2);
  EXPECT_EQ(ids_of(skill_list(save, 4)), std::vector<std::uint16_t>{});
}

// Wearing a piece over an empty slot gives nothing back: no entry of id -1 is left for
// the page to list as a blank row.
TEST(EquipRules, ASwapOverAnEmptySlotAddsNothingToTheBag) {
  EquipTables t = small_equip_tables();
  SaveData save = equip_save();
  set_block(save, 4, {-1, -1, -1, -1, -1});
  const battle::items::CategoryOrder order{{{6, 99}}};
  EXPECT_EQ(battle::items::add(save, order, 4, 6, 20, 1), battle::items::Added::into_list);
  EXPECT_EQ(battle::items::add(save, order, 4, 10, 2, 3), battle::items::Added::into_list);
  EXPECT_TRUE(equip_swap(save, t, order, 4, 6, -1, 20));
  EXPECT_EQ(worn_block(save, 4)[0], 20);
  const std::size_t base = inventory_offset(4);
  // The bag is 40 entries of 4 bytes. Each must be either wholly held or exactly the free entry,
  // which rules out a half-cleared one.
  for (std::size_t j = 0; j < 40; ++j) {
    SCOPED_TRACE(j);
    const tovel::items::Slot slot = tovel::items::read_slot(save, base + 4 * j);
    const bool held = slot.id >= 0 && slot.kind >= 0 && slot.count > 0;
    EXPECT_TRUE(held || slot == tovel::items::kFreeSlot) << slot.id << " " << int(slot.kind) << " " << int(slot.count);
    // The only head piece carried is now worn, so any entry of category 6 left over would be one
    // the swap made up.
    EXPECT_NE(slot.kind, 6);
  }
  EXPECT_EQ(battle::items::count(save, 4, 10, 2), 3);
}

// A bag with no room for the piece taken off keeps the chosen one and wears it not.
TEST(EquipRules, ASwapTheBagCannotTakeMovesNothing) {
  EquipTables t = small_equip_tables();
  SaveData save = equip_save();
  set_block(save, 4, {12, -1, -1, -1, -1});
  const battle::items::CategoryOrder order{{{6, 99}}};
  EXPECT_EQ(battle::items::add(save, order, 4, 6, 13, 2), battle::items::Added::into_list);
  // These 39 different items and the entry of piece 13 fill all 40 slots. Two of 13 are carried,
  // so wearing one does not free its entry and piece 12 has nowhere to go.
  for (std::int16_t id = 0; id < 39; ++id)
    EXPECT_EQ(battle::items::add(save, order, 4, 11, id, 1), battle::items::Added::into_list);
  EXPECT_FALSE(equip_swap(save, t, order, 4, 6, 12, 13));
  EXPECT_EQ(worn_block(save, 4)[0], 12);
  EXPECT_EQ(battle::items::count(save, 4, 6, 13), 2);
  EXPECT_EQ(battle::items::count(save, 4, 6, 12), 0);
}

TEST(EquipRules, OnlyAPartyMemberIsRefreshedAndAnnounced) {
  EquipTables t = small_equip_tables();
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> rows;
    // Both cases place the same view in party slot 2. Only party_rows differs, so membership has
    // to be judged from the rows and not from the view that is present.
    bool refreshed;
  } kCases[] = {{"member 5 in slot 2", {0, 3, 5}, true}, {"member 5 away", {0, 3, -1}, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EquipFrame f(t);
    f.frame.world.party_rows = c.rows;
    CharaView view;
    view.reference = 0x01000005;
    f.frame.world.party[2] = view;
    const std::size_t r = battle::Param::save_offset(5);
    f.save().set_u32(r + 8, 1);  // on the party's side
    f.save().set_u16(r + 40, 100);
    f.save().set_u16(r + 136 + 2, 0xFFFB);  // a -5 modifier
    EXPECT_EQ(battle::items::add(f.save(), f.personal.menus.category_order, 5, 7, 3, 1), battle::items::Added::into_list);
    const SaveData before = f.save();
    equip_item(f.frame, 5, 7, -1, 3);
    // The piece goes on whether or not the member is in the party. Only the stat refresh and the
    // events depend on it.
    EXPECT_EQ(worn_block(f.save(), 5)[1], 3);
    if (c.refreshed) {
      // Body row 3 gives 73 + j; the modifiers sit on top of base and equipment.
      EXPECT_EQ(f.save().i16_at(r + 72), 100 + 73);
      // This second stat has no base set: the piece gives 74 and the modifier takes 5, so 69 is
      // stored.
      EXPECT_EQ(f.save().i16_at(r + 74), 74 - 5);
      EXPECT_EQ(f.save().i16_at(r + 104), 73);
      // The order is part of the check: 62 names only the character, then 63 adds the category and
      // the piece put on.
      ASSERT_EQ(f.events.size(), 2u);
      EXPECT_EQ(f.events[0], (FieldUiEvent{.kind = 62, .a = 0x01000005}));
      EXPECT_EQ(f.events[1], (FieldUiEvent{.kind = 63, .a = 0x01000005, .b = 7, .c = 3}));
    } else {
      EXPECT_EQ(f.save().i16_at(r + 72), before.i16_at(r + 72));
      EXPECT_EQ(f.save().i16_at(r + 104), before.i16_at(r + 104));
      EXPECT_TRUE(f.events.empty());
    }
  }
}

TEST(EquipRules, ARecordOnNoSideKeepsItsBlocks) {
  const EquipTables t = small_equip_tables();
  const battle::Tables bt = testing::battle_tables_of(t);
  SaveData save = equip_save();
  set_block(save, 2, {3, -1, -1, -1, -1});
  const SaveData before = save;
  // This record's word at offset 8 is not set here, unlike in the party test, where 1 puts it on
  // the party's side. Member 18 is refused for another reason: the last is 17.
  EXPECT_FALSE(refresh_member_params(bt, save, 2));
  EXPECT_FALSE(refresh_member_params(bt, save, 18));
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
}

TEST(EquipRules, ThePreviewMarksSkillsAndClampsEachSumWithoutWriting) {
  EquipTables t = small_equip_tables();
  // The worn row 20 and the previewed row 21 share skill 61. That gives one skill of each sort: 60
  // lost, 61 kept and 62 gained.
  teach(t, 7, 20, {60, 61, -1});
  teach(t, 7, 21, {61, 62, -1});
  t.rows[7][21].params[0] = 900;
  t.rows[7][21].params[1] = -990;
  t.rows[7][21].effects = {3, -4, 0, 0, -7};
  SaveData save = equip_save();
  const std::size_t r = battle::Param::save_offset(1);
  set_block(save, 1, {-1, 20, -1, -1, -1});
  set_skills(save, 1, list_of({40, 60, 61}));
  save.set_u16(r + 40, 500);                             // base 500 + 900 → 999 before the rest
  save.set_u16(r + 42, static_cast<std::uint16_t>(-500));  // -500 - 990 → -999
  save.set_u16(r + 136, static_cast<std::uint16_t>(-10));  // the modifier lowers the clamped 999
  const SaveData before = save;
  const EquipPreview p = equip_preview(save, t, 1, 7, 21);
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
  // Skills the member would have come first in ascending order, and lost ones follow. Mark 7 is
  // for those that stay, 23 for one gained and 20 for one lost. Skill 40 comes from neither piece
  // and simply stays.
  const std::vector<PreviewSkill> want = {{40, 7}, {61, 7}, {62, 23}, {60, 20}};
  EXPECT_TRUE(std::ranges::equal(p.skills | std::views::take(4), want));
  EXPECT_EQ(p.skills[4], PreviewSkill{});
  // Base, then head, body, arm, leg and weapon (the empty slots read their before-rows,
  // 1 each), then the modifiers: 500 + 1 + 900 clamps to 999 and stays there.
  EXPECT_EQ(p.totals[0], 999 - 10);
  // Clamping happens after each addition, not once at the end. -500 + 1 - 990 stops at -999, then
  // the arm, leg and weapon rows add 1 each and give -996. A single clamp of the full sum would
  // leave -999.
  EXPECT_EQ(p.totals[1], -999 + 3);
  // Effects have a floor of zero in the preview, so -4 and -7 both read as 0 while 3 passes
  // through.
  EXPECT_EQ(p.effects, (std::array<std::int16_t, 5>{3, 0, 0, 0, 0}));
}

TEST(EquipRules, SeededSavesKeepEveryListAndTotalInRange) {
  EquipTables t = small_equip_tables();
  // A fixed seed gives the same saves on every run, so a failure can be repeated.
  std::mt19937 rng(107);
  for (std::int32_t k = 0; k < kEquipCategories; ++k)
    for (std::size_t i = 0; i < 70; i += 3)
      teach(t, k, std::int32_t(i), {std::int16_t(rng() % 320), std::int16_t(rng() % 8), -1});
  for (int n = 0; n < 1000; ++n) {
    SaveData save = equip_save();
    // Members 18 and 19 do not exist. The clamped number is used to place the test's own data,
    // while the functions under test receive the raw one.
    const std::int32_t m = std::int32_t(rng() % 20);
    const std::int32_t mm = clamp_member(m);
    const std::size_t r = battle::Param::save_offset(std::size_t(mm));
    for (std::size_t i = 0; i < 5; ++i) save.set_u16(r + 200 + 2 * i, std::uint16_t(std::int32_t(rng() % 90) - 10));
    save.set_u16(r + 216, std::uint16_t(rng() % 9));
    // Full 16-bit words leave the stored list unsorted, with ids out of range and empties that are
    // not 0xFFFF. The swap has to leave it in proper form all the same.
    for (std::size_t j = 0; j < 20; ++j) save.set_u16(skill_slots_offset(mm) + 2 * j, std::uint16_t(rng()));
    for (std::size_t j = 0; j < 48; ++j) save.set_u16(r + 40 + 2 * j, std::uint16_t(rng()));
    const std::int32_t k = std::int32_t(rng() % 12);
    // Indices run from -10 to 79, so they fall below the before-row and past the 70 rows as well
    // as inside them. The categories above reach 11 for the same reason.
    const auto idx = std::int16_t(std::int32_t(rng() % 90) - 10);
    const EquipPreview p = equip_preview(save, t, m, k, idx);
    for (const std::int16_t v : p.totals) ASSERT_TRUE(v >= -999 && v <= 999);
    for (const PreviewSkill& s : p.skills) ASSERT_LT(s.id, 304);
    const battle::items::CategoryOrder order{};
    (void)equip_swap(save, t, order, m, k, worn_block(save, m)[k >= 6 && k <= 9 ? std::size_t(k - 6) : 4], idx);
    const SkillList l = skill_list(save, m);
    ASSERT_TRUE(sorted_with_empties_last(l));
    for (const std::uint16_t id : l) ASSERT_TRUE(id < 304 || id == 0xFFFF);
  }
}

TEST(EquipRules, ANewGamesPiecesTeachTheirSkillsAndSets) {
  EquipTables t = small_equip_tables();
  teach(t, 1, 5, {33, -1, -1});
  teach(t, 6, 60, {34, -1, -1});
  SaveData save = equip_save();
  set_block(save, 3, {60, 60, 60, 60, 5});
  set_skills(save, 3, list_of({12}));
  // The new game keeps the four armour pieces apart from the weapon word. This joins them into one
  // block in the usual order, weapon last, before the skill rules run.
  const auto wear_all = [&t](const EquipWords& e, std::int16_t job, std::array<std::uint16_t, 20>& skills) {
    wear_equipment_skills(t, {e.pieces[0], e.pieces[1], e.pieces[2], e.pieces[3], std::int16_t(e.word208)},
                          std::uint16_t(job), skills);
  };
  refresh_member_skills(save, 3, 1, wear_all);
  // Skill 12 was there already and stays, 33 comes from job 1's weapon 5, 34 from head piece 60,
  // and 291 from the four matching pieces.
  EXPECT_EQ(ids_of(skill_list(save, 3)), (std::vector<std::uint16_t>{12, 33, 34, 291}));
  EXPECT_EQ(worn_block(save, 3), (EquipBlock{60, 60, 60, 60, 5}));
  // A job past the weapon tables learns nothing from its weapon word.
  set_skills(save, 3, list_of({}));
  // Job 7 has no weapon table, so 33 is missing, but the armour's own skill and the set skill do
  // not depend on the job.
  refresh_member_skills(save, 3, 7, wear_all);
  EXPECT_EQ(ids_of(skill_list(save, 3)), (std::vector<std::uint16_t>{34, 291}));
}

}  // namespace
}  // namespace tovel::fieldui
