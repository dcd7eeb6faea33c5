/*
 * Checks how three keyword ids and a server key become an area record, when gate conditions refuse
 * a triple, and how two helpers read names and set bytes from a save. The area tests build an
 * AreaTable with small_table, change attributes by keyword index, and only then convert it with
 * from_table. The ids form the generator's seed, values set by words replace drawn ones, and a
 * special row matching both triple and key replaces those in turn. One test runs the table's own
 * area_from_words beside this one to pin where the two lookups agree and where they part.
 */
#include "tovel/fieldui/menus/area_words.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tovel/data/area.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/personal.h"

namespace tovel::fieldui {
namespace area_words_tests {

Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// A keyword that sets nothing: every attribute unset, the level's 0.
Keyword word(std::string_view name, std::uint32_t position, std::int32_t id, std::int32_t rank = 0) {
  Keyword k;
  k.word = name;
  k.position = position;
  k.id = id;
  k.rank = rank;
  return k;
}

// The key lands in server, so the row applies just to lookups that pass the same key as well as
// the same three words.
EventArea special(std::uint32_t code, std::string_view a, std::string_view b, std::string_view c, std::int32_t key) {
  EventArea e;
  e.code = code;
  e.words = {a, b, c};
  e.server = key;
  return e;
}

// Three words a position each, a pair of special triples and the wrap seeds' words.
AreaTable small_table(std::int32_t volume_num = 2) {
  // The volume tests see is one more than volume_num: the default 2 makes AreaWords report volume
  // 3.
  AreaTable t;
  // Tests change these rows by index (0 alpha, 1 beta, 2 gamma, 3 delta, 4 w709), so new words
  // belong at the end. The numbered words' ids join into the wrapping seeds, as 709, 260 and 645
  // give 709260645.
  t.keywords = {word("alpha", 0, 1), word("beta", 1, 2), word("gamma", 2, 3), word("delta", 0, 4),
                word("w709", 0, 709), word("w260", 1, 260), word("w645", 2, 645), word("w78", 0, 78),
                word("w806", 1, 806), word("w730", 2, 730)};
  EventArea g = special('G', "alpha", "beta", "gamma", 0);
  g.magic_circles = 2;
  g.field_type = 5;
  g.sky = 9;
  g.enemy_strength = 3;
  g.treasure_worth = 4;
  EventArea slash = special('/', "delta", "beta", "gamma", 0);
  slash.enemy_strength = 6;
  slash.treasure_worth = kUnset;
  t.event_areas = {g, slash};
  t.volume_num = volume_num;
  return t;
}

// The seed is first * 1000000 + second * 1000 + third, and an id without a keyword counts as 0, so
// 900, 901, 902 seed 0 while the record still keeps the ids as passed. The last value of each
// wanted record is the generator's state thirteen steps after the seed. Seed 709260645 steps to 0
// first, so it ends one step short of where seed 0 does.
TEST(AreaWords, UnknownAndWrappingSeedsGiveTheGeneratorsValues) {
  // Worked by hand from x * 109 + 1021: seed 709260645 steps to 0xFFFFFFFE, which the
  // console replaces with x * 109 + 1023 = 0; seed 78806730 reaches 0xFFFFFFFF and gives 1.
  static_assert(Rng::step(709260645u) == 0u && Rng::step(78806730u) == 1u);
  const AreaWords words = AreaWords::from_table(small_table(), {});
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> ids;
    // Filled by position, so a change in the order of AreaRecord's fields has to be repeated here
    // and in from_gate below.
    AreaRecord want;
  } kCases[] = {
      {"three unknown ids",
       {900, 901, 902},
       {{}, 0, 0, 0, 9, 6, 4, {2, 2}, 5, {10, -9}, 0, {900, 901, 902}, 0, 3869746881u}},
      {"a draw of 0xFFFFFFFE",
       {709, 260, 645},
       {{}, 0, 709260645, 0, 0, 5, 3, {2, 2}, 5, {5, 10}, 1, {709, 260, 645}, 0, 2005670740u}},
      {"a draw of 0xFFFFFFFF",
       {78, 806, 730},
       {{}, 0, 78806730, 0, 1, 6, 0, {1, 2}, 4, {-6, 7}, 1, {78, 806, 730}, 0, 2377679749u}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words.area_from_words(c.ids, 0, false), c.want);
  }
}

// A value is looked for per attribute, not per word: gamma has the lowest rank yet still supplies
// the hills, because no stronger word sets them. The unset half of that pair then reads 255
// instead of a drawn value.
TEST(AreaWords, TheStrongestWordThatSetsAValueDecidesIt) {
  AreaTable t = small_table();
  t.keywords[0].rank = 5, t.keywords[1].rank = 5, t.keywords[2].rank = 1;
  t.keywords[0].area_level = 3;  // size: the first of two equal ranks is the weaker
  t.keywords[1].area_level = 4;
  t.keywords[2].field_type = 2;  // kind: only the lowest sets it
  t.keywords[0].field_type = 7;  // ... and a higher one overrides
  t.keywords[1].dungeon_size = 15;  // a level of 11 or more becomes 1
  t.keywords[2].hills = 1;          // half a pair sets the whole pair
  // Key 9 keeps the 'G' row for this same triple, which has key 0, from replacing the values under
  // test.
  const AreaRecord r = AreaWords::from_table(t, {}).area_from_words({1, 2, 3}, 9, false);
  EXPECT_EQ(r.size, 4);
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(r.level, 1);
  EXPECT_EQ(r.p1, (std::array<std::int32_t, 2>{1, 255}));
  EXPECT_EQ(r.code, 0);  // the key differs from the special row's
}

// The pair comes from the row's enemy_strength and treasure_worth, 3 and 4 for 'G', unless the
// flag or the volume puts a fixed pair in its place. An unset half reads 255, as '/' shows with 6
// and 255.
TEST(AreaWords, SpecialAreasOverrideWithTheirOwnValues) {
  struct Case {
    const char* name;
    std::int32_t volume_num;
    std::array<std::int32_t, 3> ids;
    bool flag;
    std::int32_t code;
    std::array<std::int32_t, 2> p2;
  } kCases[] = {
      {"'G' without the flag uses its own pair", 2, {1, 2, 3}, false, 'G', {3, 4}},
      {"'G' with the flag", 2, {1, 2, 3}, true, 'G', {0x77, 0x77}},
      {"'/' on volume 2 uses its own pair", 1, {4, 2, 3}, false, '/', {6, 255}},
      {"'/' on volume 3", 2, {4, 2, 3}, false, '/', {0x4E, 0x7A}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The volume is read from the table, so the lookup is rebuilt for each case.
    const AreaWords words = AreaWords::from_table(small_table(c.volume_num), {});
    const AreaRecord r = words.area_from_words(c.ids, 0, c.flag);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.p2, c.p2);
    // small_table gives these values to the 'G' row alone.
    if (c.code == 'G') {
      EXPECT_EQ(r.t, 2);
      EXPECT_EQ(r.kind, 5);
      EXPECT_EQ(r.sub_kind, 5);  // source 9 on kind 5
    }
  }
}

TEST(AreaWords, LookupsFindTheFirstMatch) {
  AreaTable t = small_table();
  // A second "alpha" with another id and position: word_id goes by the name and stops at the
  // earlier row, giving 1 and not 99.
  t.keywords.push_back(word("alpha", 2, 99));
  const AreaWords words = AreaWords::from_table(t, std::array<std::uint16_t, 2>{7, 0xFFFF});
  EXPECT_EQ(words.word_id(text("alpha")), 1);
  EXPECT_EQ(words.word_id(text("nothing")), -1);
  EXPECT_EQ(words.special_code({1, 2, 3}, 0), 'G');
  EXPECT_EQ(words.special_code({1, 2, 3}, 1), 0);
  EXPECT_EQ(words.special_code({1, 2, 77}, 0), 0);
  EXPECT_EQ(words.volume, 3);
  // The 16-bit codes are widened without a sign, so 0xFFFF stays 65535 and does not turn into -1.
  EXPECT_EQ(words.characters, (std::vector<std::int32_t>{7, 0xFFFF}));
}

// Mode 0 refuses the triple its code names, mode 1 refuses everything but that triple, and both
// compare the key too. A code that matches no row, negative or unknown, therefore passes in mode 0
// and refuses in mode 1.
TEST(AreaWords, ConditionsRefuseByTheirMode) {
  const AreaWords words = AreaWords::from_table(small_table(), {});
  std::array<GateCondition, 16> none;
  none.fill({-1, 0});
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> ids;
    std::int32_t key;
    GateCondition extra;
    bool want;
  } kCases[] = {
      {"sixteen negative codes of mode 0", {1, 2, 3}, 0, {-1, 0}, true},
      {"a negative code of mode 1", {1, 2, 3}, 0, {-1, 1}, false},
      {"the triple of mode 0 with its key", {1, 2, 3}, 0, {'G', 0}, false},
      {"the triple of mode 0 with another key", {1, 2, 3}, 4, {'G', 0}, true},
      {"the triple of mode 1 with another key", {1, 2, 3}, 4, {'G', 1}, false},
      {"the triple of mode 1 with its key", {1, 2, 3}, 0, {'G', 1}, true},
      {"another triple of mode 1", {4, 2, 3}, 0, {'G', 1}, false},
      {"another triple of mode 0", {4, 2, 3}, 0, {'G', 0}, true},
      {"a code without a row of mode 1", {1, 2, 3}, 0, {'Q', 1}, false},
      {"another mode does nothing", {1, 2, 3}, 0, {'G', 2}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto conditions = none;
    // The condition under test sits in the middle of the sixteen, behind seven that refuse
    // nothing, so a check that stopped at the first entry would fail here.
    conditions[7] = c.extra;
    EXPECT_EQ(words.words_allowed(c.ids, c.key, conditions), c.want);
  }
}

// Both lookups share the generator, the rank order and the strongest-word rule; they part
// where the field UI keeps its own rules: a missing word, a level past 10, half a pair and
// the special areas' pairs.
TEST(AreaWords, AgreesWithTheGatesLookupWhereTheRulesAgree) {
  AreaTable t = small_table();
  t.keywords[0].rank = 3, t.keywords[0].sky = 2, t.keywords[0].magic_circles = 1;
  t.keywords[1].rank = 3, t.keywords[1].hills = 2, t.keywords[1].scenery = 0, t.keywords[1].enemy_strength = -4,
  t.keywords[1].treasure_worth = 8;
  t.keywords[3].rank = 7, t.keywords[3].dungeon_size = 12, t.keywords[3].field_type = 6;
  t.keywords[4].hills = 1;  // half a pair
  const AreaWords words = AreaWords::from_table(t, {});
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> ids;
    std::int32_t key;
    bool same;
  } kCases[] = {
      {"plain words", {1, 260, 645}, 7, true},
      {"ranks and sets", {1, 2, 730}, 7, true},
      {"a level past 10 folds to 1 in both", {4, 806, 3}, 7, true},
      {"the wrap seeds", {709, 260, 645}, 7, false},  // word 709 sets half a pair
      {"the other wrap seed", {78, 806, 730}, 7, true},
      {"a special area's own pair", {1, 2, 3}, 0, true},
      {"a special area's half pair", {4, 2, 3}, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto gate = t.area_from_words(std::uint32_t(c.ids[0]), std::uint32_t(c.ids[1]), std::uint32_t(c.ids[2]),
                                        c.key, false);
    // An assertion that ends the test, because gate is dereferenced right below.
    ASSERT_TRUE(gate);
    const AreaRecord r = words.area_from_words(c.ids, c.key, false);
    const AreaRecord from_gate{{},
                               0,
                               gate->seed,
                               0,
                               std::int32_t(gate->field_type),
                               gate->dungeon_size,
                               gate->sky,
                               {gate->hills, gate->scenery},
                               gate->area_level,
                               {gate->enemy_strength, gate->treasure_worth},
                               gate->magic_circles,
                               c.ids,
                               std::int32_t(gate->code),
                               gate->rng.seed};
    EXPECT_EQ(r == from_gate, c.same);
    // Seed and final state must match even in the cases whose records differ: both lookups take
    // the same number of draws, whatever the words set.
    EXPECT_EQ(r.seed, from_gate.seed);
    EXPECT_EQ(r.next, from_gate.next);
  }
  // A word the gate does not know makes no area there, and an empty word here.
  EXPECT_FALSE(t.area_from_words(900, 2, 3, 7, false));
  // Word 900 counts as 0, which leaves 2 * 1000 + 3.
  EXPECT_EQ(words.area_from_words({900, 2, 3}, 7, false).seed, 2003);
}

TEST(AreaWords, NamesAndSetBytes) {
  auto save = std::make_unique<SaveData>(SaveData::zeroed());
  save->set_bytes(0, std::array<std::uint8_t, 6>{'K', 'a', 'i', 't', 'o', 0});
  save->set_u8(3324 + 5, 3);
  save->set_u8(3324 + 6, 0x80);  // negative: not set
  save->set_u8(3324 + 9, 1);
  // The context takes the save over, so the bytes are written before this and read through
  // context.save afterwards.
  desktop::SaveContext context = desktop::SaveContext::from_data(std::move(save));
  PersonalData personal;
  personal.character_names = {text("first"), text("second")};
  FieldUiFrame frame;
  frame.context = &context;
  frame.personal = &personal;
  struct Case {
    std::int32_t index;
    const char* want;
  } kCases[] = {{0, "Kaito"}, {-3, "first"}, {1, "second"}, {2, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(pc_name_text(frame, c.index), text(c.want));
  }

  // range[0] counts from offset 3324 and moves one past each hit, so a repeated call carries on
  // from there: byte 5 gives 6, byte 6 is skipped as negative, byte 9 gives 10. With nothing left
  // it stops at the end, 12.
  std::array<std::int32_t, 2> range{0, 12};
  EXPECT_TRUE(next_set_save_byte(range, *context.save));
  EXPECT_EQ(range[0], 6);
  EXPECT_TRUE(next_set_save_byte(range, *context.save));
  EXPECT_EQ(range[0], 10);
  EXPECT_FALSE(next_set_save_byte(range, *context.save));
  EXPECT_EQ(range[0], 12);
  std::array<std::int32_t, 2> past{32900, 32910};
  EXPECT_DEATH((void)next_set_save_byte(past, *context.save), "past the save block");
}

}  // namespace area_words_tests
}  // namespace tovel::fieldui
