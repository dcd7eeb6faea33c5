// The battle's list queries: what each keeps, in source order, and the draws it takes.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/collect.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {

using namespace testkit;

// A kept code is the kind shifted up 16 bits over the id: id 5 of kind 12 gives 0xC0005. An id of
// -1 or a zero third field drops the entry. For id -2 the widened upper bits are already set, so
// the kind leaves no trace: 0xFFFFFFFE | 0xB0000 is still 0xFFFFFFFE.
TEST(BattleCollect, UsableEntriesAreEnabledKindsTenToFifteenWithAnId) {
  struct Case {
    PackedEntry entry;
    std::optional<std::uint32_t> kept;
  } kCases[] = {
      {{5, 12, 1}, 0xC0005u},      {{1, 10, 1}, 0xA0001u}, {{1, 15, 7}, 0xF0001u}, {{1, 9, 1}, std::nullopt},
      {{1, 16, 1}, std::nullopt},  {{-1, 12, 1}, std::nullopt}, {{3, 12, 0}, std::nullopt},
      // The id is widened with its sign before the kind is put over it.
      {{-2, 11, 1}, 0xFFFFFFFEu},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.entry.id << " kind " << int(c.entry.kind));
    const std::vector<std::uint32_t> got = collect_usable_entries(std::span(&c.entry, 1));
    EXPECT_EQ(got, c.kept ? std::vector<std::uint32_t>{*c.kept} : std::vector<std::uint32_t>{});
  }
  EXPECT_TRUE(collect_usable_entries({}).empty());
}

// Splits a code into its low 16 bits and what lies above them. 0xFFFFF is the last code taken and
// 0x100000 the first refused. 0x80000001 is refused as well, so the comparison is unsigned; a
// signed one would see a negative number and keep it.
TEST(BattleCollect, CodesUnpackBelowTheLimit) {
  const std::vector<std::uint32_t> codes{0xA0003u, 0x100000u, 0x80000001u, 0xFFFFFu, 0, 0xFFFFFFFFu};
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> want{{3, 10}, {0xFFFF, 0xF}, {0, 0}};
  EXPECT_EQ(unpack_codes(codes), want);
}

// Members 0 to 3 of a party fixture: id 10 up in mode 1, id 11 reviving in mode 2, id 12 up
// in mode 4 (negative), and slot 3 standing outside the party.
Scene party_scene() {
  SceneBuilder b;
  const std::int32_t modes[] = {1, 2, 4, 1};
  const std::uint16_t states[] = {0, 5, 0, 0};
  for (std::uint32_t i = 0; i < 4; ++i) {
    // last() is the member just added, so its mode and state must be set before the next one goes
    // in.
    b.member(sample_param(i));
    b.last().set_placement_mode(modes[i]);
    b.last().state = states[i];
  }
  return b.build();
}

Party party_of_three() {
  Party p;
  p.members = {Slot{0}, Slot{1}, Slot{2}};
  // Runs parallel to `members`: id 12 in place 2 belongs to slot 2.
  p.ids = {10, 11, 12};
  p.count = 3;
  return p;
}

TEST(BattleCollect, PartyQueriesKeepTheirMembers) {
  Scene scene = party_scene();
  Party party = party_of_three();
  // Id 99 names nobody in the party, so its case shows who is up with no one left out for being
  // the asker: slots 0 and 1. Slot 1 counts despite its state 5, slot 2 in mode 4 does not.
  struct Case {
    std::uint32_t id;
    std::vector<Slot> up;
  } kCases[] = {{10, {1}}, {11, {0}}, {12, {0, 1}}, {99, {0, 1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(other_members_up(party, c.id, scene), c.up);
  }

  // Fighting is judged differently from being up: here slot 2 is in and slot 1 is out.
  EXPECT_EQ(fighting_party_slots(party, scene), (std::vector<Slot>{0, 2}));
  // With slot 2 delisted and the first place empty, slot 1 alone remains, up but not fighting. The
  // empty place is passed over and does not end the walk.
  scene.delist(2);
  party.members[0].reset();
  EXPECT_EQ(fighting_party_slots(party, scene), std::vector<Slot>{});
  EXPECT_EQ(other_members_up(party, 99, scene), std::vector<Slot>{1});
}

TEST(BattleCollect, ActiveSlotsAndSlotsOfIds) {
  const Scene scene = party_scene();
  EXPECT_TRUE(active_slots(std::nullopt, scene).empty());
  EXPECT_EQ(active_slots(std::vector<std::optional<Slot>>{std::nullopt, 1, 3, 0}, scene), (std::vector<Slot>{3, 0}));

  // Entry 4 pairs slot 8 with id -1, so asking for -1 would return 8 if -1 counted as an id.
  // Misses leave no gap, so the places of the result do not line up with `asked`, and an id asked
  // twice is answered twice.
  const std::array<std::optional<Slot>, 5> slots{Slot{4}, std::nullopt, Slot{6}, Slot{7}, Slot{8}};
  const std::array<std::int32_t, 5> ids{7, 8, 7, 9, -1};
  // 7 finds entry 0 before entry 2; 8 finds an absent slot; -1 and 5 find nothing.
  const std::vector<std::int32_t> asked{-1, 7, 8, 9, 5, 7};
  EXPECT_EQ(slots_of_ids(asked, slots, ids), (std::vector<Slot>{4, 7, 4}));
}

TEST(BattleCollect, FlaggedMembersAreTheSlotsWhoseFlagByteIsOneInSlotOrder) {
  EXPECT_TRUE(flagged_member_slots({}).empty());
  struct Member {
    Slot slot;
    std::uint8_t first_flag, flag_byte;
  } kMembers[] = {{9, 0, 1}, {2, 0, 1}, {5, 0, 2}, {7, 1, 0}, {4, 1, 1}, {3, 0, 0xFF}};
  // The map sorts by slot, which is why 9 comes out last although it is put in first.
  std::map<Slot, MemberAi> members;
  for (const Member& m : kMembers) {
    MemberAi& ai = members[m.slot];
    ai.first_flag = m.first_flag;
    ai.flag_byte = m.flag_byte;
  }
  // Only the flag byte decides, and only its value 1; the first flag is not read.
  EXPECT_EQ(flagged_member_slots(members), (std::vector<Slot>{2, 4, 9}));
}

TEST(BattleCollect, LinkedRowsNameARowOfTheSameList) {
  EXPECT_TRUE(linked_rows({}).empty());
  struct Row {
    const char* name;
    std::uint32_t flags;
    std::int32_t linked;
    bool kept;
  } kRows[] = {
      {"linked forward", 0x40, 3, true},
      {"linked to itself", 0x40, 1, true},
      {"linked to the first row", 0x40, 0, true},
      {"linked to the last row", 0x40, 7, true},
      {"linked to no row", 0x40, -1, false},
      {"linked past the rows", 0x40, 8, false},
      {"other side bits beside 64", 0x41, 2, false},
      {"a boss's sides", 0xC0, 2, false},
  };
  // There are eight rows, so 7 is the last valid link and 8 the first past the end. Row 3 is kept
  // for its link to row 7 although row 7 itself is not: the target's flags play no part.
  std::vector<EnemyEntry> rows(std::size(kRows));
  std::vector<std::pair<std::size_t, std::int32_t>> want;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].row.head.flags = kRows[i].flags;
    rows[i].row.head.kind_source = kRows[i].linked;
    if (kRows[i].kept) want.emplace_back(i, kRows[i].linked);
  }
  const auto got = linked_rows(rows);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(kRows[got[k].first].name);
    EXPECT_EQ(got[k], want[k]);
  }
  // A link is checked against the list it is in: row 0's link to row 3 is none in a list of three.
  const std::vector<std::pair<std::size_t, std::int32_t>> first_three{{1, 1}, {2, 0}};
  EXPECT_EQ(linked_rows(std::span(rows).first(3)), first_three);
}

TEST(BattleCollect, SkillTargetsKeepASlotExactlyAtTheRange) {
  SceneBuilder b;
  for (std::uint32_t i = 0; i < 3; ++i) b.member(sample_param(i));
  Scene scene = b.build();
  // Centre (30, 40) is 50 from the origin; less the radius of 10, the edge is 40 away.
  for (Chara& c : scene.slots) c.center = {f32(30), f32(40), 0, f32(1)};
  // This slot shares its centre with the others, yet even a range of 1000.0 leaves it out, so it
  // is the state that mask 0x01 turns away.
  scene.at(2).state = 2;
  const std::vector<Slot> all{0, 1, 2};
  const ps2f::Vec4 origin{0, 0, 0, f32(1)};
  // 39.999996f is the next float below 40.0, which pins the range as inclusive to the last bit.
  struct Case {
    std::uint32_t mask;
    float range;
    std::vector<Slot> kept;
  } kCases[] = {{0x01, 40.0f, {0, 1}}, {0x01, 39.999996f, {}}, {0x06, 40.0f, {}}, {0x01, 1000.0f, {0, 1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.range);
    EXPECT_EQ(skill_targets_in_range(all, scene, c.mask, 0, origin, f32(c.range)), c.kept);
  }
}

TEST(BattleCollect, PresentEntriesWalkTheInclusiveRange) {
  std::array<std::optional<Words4>, 12> table{};
  std::array<std::uint32_t, 12> values{};
  // Each value is 100 plus its place, so a result shows where it came from: entry 2 must arrive
  // with 102.
  for (std::size_t i = 0; i < 12; ++i) values[i] = static_cast<std::uint32_t>(100 + i);
  table[2] = Words4{1, 2, 3, 4};
  table[11] = Words4{5, 6, 7, 8};
  using Result = std::vector<std::pair<Words4, std::uint32_t>>;
  EXPECT_EQ(present_entries_in_range(table, values, 0, 11), (Result{{{1, 2, 3, 4}, 102}, {{5, 6, 7, 8}, 111}}));
  EXPECT_EQ(present_entries_in_range(table, values, 3, 10), Result{});
  // A start beyond the end is an empty range, while an end beyond the table is a fatal error.
  EXPECT_EQ(present_entries_in_range(table, values, 5, 4), Result{});
  EXPECT_DEATH(present_entries_in_range(table, values, 11, 12), "index 12 past the 12 entries");
}

TEST(BattleCollect, DrawsAreOnePerValueInOrder) {
  {
    ScriptedRand rand({});
    EXPECT_TRUE(random_rotations(rand, 5, 5).empty());
    EXPECT_TRUE(random_rotations(rand, 5, -3).empty());
  }
  {
    // The range is half-open, so -1 to 1 makes two rotations of three draws each, in x, y, z
    // order. A draw is read as signed with 2^31 standing for pi: 0x40000000 gives pi/2, 0x80000000
    // gives -pi and 0xC0000000 gives -pi/2.
    ScriptedRand rand({0, 0x40000000u, 0x80000000u, 0xC0000000u, 1, 2});
    const std::vector<ps2f::Vec4> r = random_rotations(rand, -1, 1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (ps2f::Vec4{0, 0x3FC90FDBu, 0xC0490FDBu, f32(1)}));
    EXPECT_EQ(r[1].x, 0xBFC90FDBu);
  }
  // Both functions use the magnitude of the signed draw. The float is -|draw| / 2^30, so a draw of
  // 0 gives -0.0, whose bits are 0x80000000. The counts fit 10 + |draw| % 8: -7 gives 17, where
  // masking its low three bits would give 11.
  struct Case {
    std::uint32_t draw;
    std::uint32_t negative;
    std::uint16_t small;
  } kCases[] = {
      {0, 0x80000000u, 10},
      {0x80000000u, f32(-2.0f), 10},
      {0x40000000u, f32(-1.0f), 10},
      {0xFFFFFFFFu, f32(static_cast<float>(-0x1p-30)), 11},
      {8, f32(static_cast<float>(-8 * 0x1p-30)), 10},
      {7, f32(static_cast<float>(-7 * 0x1p-30)), 17},
      {static_cast<std::uint32_t>(-7), f32(static_cast<float>(-7 * 0x1p-30)), 17},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    ScriptedRand a({c.draw, c.draw});
    EXPECT_EQ(random_negative_floats(2, a), (std::vector<std::uint32_t>{c.negative, c.negative}));
    ScriptedRand b({c.draw});
    EXPECT_EQ(random_small_counts(1, b), std::vector<std::uint16_t>{c.small});
  }
}

TEST(BattleCollect, PartRecordsAreTakenUpToTheFirstEmptyEntry) {
  const auto note = [](std::int32_t v) { return BattleNote{note::FlyFont{1, v, {}}}; };
  // The range is half-open and is erased whole, empty entry included. In 0..4 taking stops at the
  // gap in place 3, and note 4 stays in the list. In 0..5 note 4 lies inside the range but behind
  // the gap, so it is removed without being returned. A -1 in `left` stands for an empty entry.
  struct Case {
    std::size_t first, last;
    std::vector<std::int32_t> taken, left;
  } kCases[] = {
      {0, 4, {0, 1, 2}, {4}},
      {3, 5, {}, {0, 1, 2}},
      {1, 1, {}, {0, 1, 2, -1, 4}},
      {0, 5, {0, 1, 2}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    std::vector<std::optional<BattleNote>> list{note(0), note(1), note(2), std::nullopt, note(4)};
    std::vector<BattleNote> want;
    for (const std::int32_t v : c.taken) want.push_back(note(v));
    EXPECT_EQ(collect_part_records(list, c.first, c.last), want);
    std::vector<std::optional<BattleNote>> rest;
    for (const std::int32_t v : c.left) rest.push_back(v < 0 ? std::nullopt : std::optional(note(v)));
    EXPECT_EQ(list, rest);
  }
}

TEST(BattleCollect, TextListsEncodeToShiftJis) {
  const std::vector<std::string_view> texts{"a", "\xe3\x81\x82", "bc"};
  EXPECT_EQ(sjis_encode_list(texts), (std::vector<Bytes>{{'a'}, {0x82, 0xA0}, {'b', 'c'}}));
  // A limit above the list's length gives the whole list.
  EXPECT_EQ(sjis_encode_first(texts, 100).size(), 3u);
  EXPECT_EQ(sjis_encode_first(texts, 2), (std::vector<Bytes>{{'a'}, {0x82, 0xA0}}));
  EXPECT_TRUE(sjis_encode_first(texts, 0).empty());
  const std::vector<std::optional<std::string_view>> optional{std::nullopt, "", "x"};
  EXPECT_EQ(sjis_encode_optional_list(optional), (std::vector<std::optional<Bytes>>{std::nullopt, Bytes{}, Bytes{'x'}}));

  // `names` is complete before the rows take views into it. An encoded row stops at 16 texts, so
  // of these 20 the last one kept is "15".
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back(std::to_string(i));
  const std::vector<std::vector<std::string_view>> rows{{names.begin(), names.end()}, {"x"}, {}};
  const std::vector<std::vector<Bytes>> encoded = sjis_encode_row_texts(rows);
  ASSERT_EQ(encoded.size(), 3u);
  EXPECT_EQ(encoded[0].size(), 16u);
  EXPECT_EQ(encoded[0][15], (Bytes{'1', '5'}));
  EXPECT_EQ(encoded[1].size(), 1u);
  EXPECT_TRUE(encoded[2].empty());

  // Unlike the encoded rows, these keep all 22 places, the empty ones included.
  std::array<std::string_view, 22> clips{};
  clips[21] = "last";
  const std::vector<std::array<std::string_view, 22>> clip_rows{clips, clips};
  const std::vector<std::vector<std::string>> owned = own_text_rows(clip_rows);
  ASSERT_EQ(owned.size(), 2u);
  ASSERT_EQ(owned[1].size(), 22u);
  EXPECT_EQ(owned[1][21], "last");
  EXPECT_EQ(own_texts(texts), (std::vector<std::string>{"a", "\xe3\x81\x82", "bc"}));
}

TEST(BattleCollect, PartPositionsAndScores) {
  SceneBuilder b;
  for (std::uint32_t i = 0; i < 3; ++i) b.member(sample_param(i));
  Scene scene = b.build();
  for (std::size_t i = 0; i < 3; ++i) scene.slots[i].pos = {f32(float(i)), 0, 0, f32(1)};
  // Leads from a part number to a slot, with unset places naming slot 0: parts 4, 0, 4 give slots
  // 2, 0, 2. Two bounds apply in turn: part 16 fails against the table's 16 places, while part 5
  // passes that but its slot 7 fails against the scene's 3.
  std::array<Slot, 16> table{};
  table[4] = 2;
  table[5] = 7;
  const std::vector<std::uint32_t> parts{4, 0, 4};
  const std::vector<ps2f::Vec4> got = part_positions(parts, table, scene);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].x, f32(2));
  EXPECT_EQ(got[1].x, f32(0));
  EXPECT_DEATH(part_positions(std::vector<std::uint32_t>{16}, table, scene), "index 16 past the 16 entries");
  EXPECT_DEATH(part_positions(std::vector<std::uint32_t>{5}, table, scene), "index 7 past the 3 entries");

  const std::vector<Slot> slots{2, 0};
  EXPECT_EQ(slot_scores(slots, [](Slot s) { return static_cast<std::uint32_t>(s * 10); }),
            (std::vector<std::uint32_t>{20, 0}));
  // A first field of 1 lets the value through, divided by the scale: 9 / 3 is 3 and -3 / 3 is -1.
  // The rows with 2 and 0 there give 0, but keep their place in the result.
  const std::vector<FlaggedValue> rows{{1, f32(9)}, {2, f32(9)}, {0, f32(9)}, {1, f32(-3)}};
  EXPECT_EQ(scaled_row_values(rows, f32(3)), (std::vector<std::uint32_t>{f32(3), 0, 0, f32(-1)}));
}

}  // namespace
}  // namespace tovel::battle
