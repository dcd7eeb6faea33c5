/*
 * Pins down the vocabulary tables for instructions, conditions and settings, and the lookups
 * between numbers and keywords in both directions. The row tables are checked first for size,
 * spelling and key counts, then the keyword lookups are run against fixed words and against the
 * tables themselves. Settings have no separate wording: each repeats a condition one number
 * higher. Many totals are written out as literals, so adding, removing or renaming a row or key
 * means updating the numbers here.
 */
#include "tovel/event/vocab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ranges>
#include <set>
#include <string>

namespace tovel::event {
namespace {

TEST(Vocab, TablesHoldEveryTypeKindAndSetting) {
  EXPECT_EQ(instruction_rows().size(), 169u);
  EXPECT_EQ(condition_rows().size(), 40u);
  EXPECT_EQ(setting_rows().size(), 10u);
  for (std::size_t s = 0; s < setting_rows().size(); ++s) {
    SCOPED_TRACE(s);
    // Setting s shares its keyword, fields and word count with condition s + 1, so setting 1 and
    // condition 2 are both "phase". Inserting a condition among the first eleven rows breaks this
    // pairing.
    const auto& twin = condition_rows()[s + 1];
    EXPECT_EQ(setting_keyword(static_cast<std::uint16_t>(s)), twin.keyword);
    EXPECT_TRUE(std::ranges::equal(setting_fields(static_cast<std::uint16_t>(s)), twin.keys.view()));
    EXPECT_EQ(setting_word_count(static_cast<std::uint16_t>(s)), twin.words);
  }
  // The loop compares the two tables only with each other; these two lines fix the words
  // themselves, so a change made to both tables alike is still noticed.
  EXPECT_EQ(setting_keyword(0), "block_done");
  EXPECT_EQ(setting_keyword(9), "status_range");
}

// Keywords are lower-case words of letters, digits and underscores.
bool is_word(std::string_view w) {
  // The empty check is needed because all_of is true for an empty word.
  return !w.empty() && std::ranges::all_of(w, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

TEST(Vocab, KeywordsAreDistinctWordsOfTheirLengths) {
  struct Case {
    const char* name;
    std::vector<std::string_view> keywords;
    std::size_t shortest, longest;
    std::string_view first_shortest, first_longest;
  };
  std::vector<std::string_view> instructions, conditions;
  for (const auto& r : instruction_rows()) instructions.push_back(r.keyword);
  for (const auto& r : condition_rows()) conditions.push_back(r.keyword);
  const Case kCases[] = {
      {"instructions", instructions, 4, 20, "wait", "cam_look_marker_half"},
      {"conditions", conditions, 3, 13, "pad", "in_party_of_2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Among words of equal length, minmax gives the leftmost shortest and the rightmost longest,
    // so the expected words depend on row order as well as on length.
    const auto [lo, hi] = std::ranges::minmax(c.keywords, {}, &std::string_view::size);
    EXPECT_EQ(lo.size(), c.shortest);
    EXPECT_EQ(hi.size(), c.longest);
    EXPECT_EQ(lo, c.first_shortest);
    EXPECT_EQ(hi, c.first_longest);
    // A set drops repeats, so its size falls below the list's when two rows share a keyword. Words
    // need to differ only within one family: "phase" is both a condition and a setting.
    EXPECT_EQ(std::set(c.keywords.begin(), c.keywords.end()).size(), c.keywords.size());
    for (auto k : c.keywords) EXPECT_TRUE(is_word(k)) << k;
  }
}

TEST(Vocab, InstructionKeysMatchTheirStatedCounts) {
  std::map<std::string_view, int> uses;
  int without = 0;
  std::vector<std::string_view> longest;
  for (const auto& r : instruction_rows()) {
    if (r.keys.count == 0) ++without;
    if (r.keys.count == 8) longest.push_back(r.keyword);
    for (auto k : r.keys.view()) {
      ++uses[k];
      EXPECT_TRUE(is_word(k) && k.size() <= 8) << k;
      // The comparison key is kept for conditions; no instruction may use it.
      EXPECT_NE(k, kComparisonKey) << r.keyword;
    }
  }
  // This must come before the lookups below: indexing the map with an absent key adds it with a
  // count of 0 and would raise the size.
  EXPECT_EQ(uses.size(), 63u);
  EXPECT_EQ(without, 38);
  EXPECT_EQ(longest, (std::vector<std::string_view>{"camz_move", "radiator"}));
  EXPECT_EQ(uses["pc"], 33);
  EXPECT_EQ(uses["num"], 26);
  EXPECT_EQ(uses["code"], 24);
  EXPECT_EQ(uses["type"], 22);
  EXPECT_EQ(std::ranges::min(uses | std::views::keys, {}, &std::string_view::size).size(), 1u);
  // This key is exactly 8 letters long, the limit checked in the loop, as the line above finds the
  // other end, a key of one letter.
  EXPECT_EQ(uses["category"], 3);
}

TEST(Vocab, ComparisonIsTheLastKeyOfSixConditionKinds) {
  std::vector<std::string_view> with_comp;
  std::map<std::string_view, int> uses;
  for (const auto& r : condition_rows()) {
    const auto keys = r.keys.view();
    EXPECT_EQ(r.words, keys.size()) << r.keyword;
    for (std::size_t j = 0; j < keys.size(); ++j) {
      ++uses[keys[j]];
      if (keys[j] == kComparisonKey) {
        // Keys count from 0, so the last one has j + 1 equal to the size. A condition's word count
        // equals its number of keys, which puts the comparison in its last word.
        EXPECT_EQ(j + 1, keys.size()) << r.keyword;
        with_comp.push_back(r.keyword);
      }
    }
  }
  EXPECT_EQ(with_comp,
            (std::vector<std::string_view>{"phase", "status", "near_marker", "has_item", "friendship", "volume"}));
  EXPECT_EQ(uses["pc"], 9);
  EXPECT_EQ(uses["num"], 7);
  EXPECT_EQ(uses["mail"], 4);
}

// A keyword matches only as a whole and in its exact case: "Menu", "menu " and "men" all miss.
// Each family has its own lookup, so "no_menu" is condition 31 but no setting, and "mail", a key
// name, is no condition while "mail_5" is.
TEST(Vocab, KeywordsAreLookedUpWhole) {
  using Lookup = std::optional<std::uint16_t> (*)(std::string_view);
  struct Case {
    const char* family;
    Lookup lookup;
    std::string_view word;
    std::optional<std::uint16_t> id;
  } kCases[] = {
      {"instruction", instruction_type_by_keyword, "menu", 149},
      {"instruction", instruction_type_by_keyword, "Menu", std::nullopt},
      {"instruction", instruction_type_by_keyword, "menu ", std::nullopt},
      {"instruction", instruction_type_by_keyword, "men", std::nullopt},
      {"instruction", instruction_type_by_keyword, "end_event", 0},
      {"instruction", instruction_type_by_keyword, "ending_kanji", 168},
      {"instruction", instruction_type_by_keyword, "hodrin_colour", 136},
      {"instruction", instruction_type_by_keyword, "", std::nullopt},
      {"condition", condition_kind_by_keyword, "in_party_of_2", 24},
      {"condition", condition_kind_by_keyword, "in_party_of_two", std::nullopt},
      {"condition", condition_kind_by_keyword, "Phase", std::nullopt},
      {"condition", condition_kind_by_keyword, "phase", 2},
      {"condition", condition_kind_by_keyword, "mail", std::nullopt},
      {"condition", condition_kind_by_keyword, "mail_5", 19},
      {"condition", condition_kind_by_keyword, "no_menu", 31},
      {"setting", setting_id_by_keyword, "phase", 1},
      {"setting", setting_id_by_keyword, "status_range", 9},
      {"setting", setting_id_by_keyword, "event_done", std::nullopt},
      {"setting", setting_id_by_keyword, "no_menu", std::nullopt},
      {"setting", setting_id_by_keyword, "in_room", std::nullopt},
  };
  for (const auto& c : kCases) {
    // The quotes make a trailing space or an empty word visible in a failure message.
    SCOPED_TRACE(std::string(c.family) + " '" + std::string(c.word) + "'");
    EXPECT_EQ(c.lookup(c.word), c.id);
  }
}

TEST(Vocab, EveryKeywordFindsItsOwnRow) {
  // The full round trip relies on distinct keywords: if two rows shared one, the lookup could
  // return only one of their numbers and the other row would fail.
  for (const auto& r : instruction_rows()) EXPECT_EQ(instruction_type_by_keyword(r.keyword), r.type);
  for (const auto& r : condition_rows()) EXPECT_EQ(condition_kind_by_keyword(r.keyword), r.kind);
  for (std::uint16_t s = 0; s < kSettingIds; ++s) EXPECT_EQ(setting_id_by_keyword(setting_keyword(s)), s);
}

// 169, 40 and 10 are the first numbers past each table's end.
TEST(Vocab, UnknownNumbersHaveNoFieldsOrCounts) {
  EXPECT_TRUE(instruction_fields(169).empty());
  EXPECT_TRUE(condition_fields(40).empty());
  EXPECT_TRUE(setting_fields(10).empty());
  EXPECT_EQ(instruction_word_count(169), std::nullopt);
  EXPECT_EQ(condition_word_count(40), std::nullopt);
  EXPECT_EQ(setting_word_count(10), std::nullopt);
  // A known instruction without words answers 0, while an unknown number answers nullopt. An empty
  // field list alone cannot tell the two apart, so callers must ask for the count.
  EXPECT_EQ(instruction_word_count(3), 0u);
  EXPECT_EQ(instruction_word_count(44), 8u);
  EXPECT_EQ(condition_word_count(5), 6u);
  EXPECT_EQ(setting_word_count(4), 6u);
}

}  // namespace
}  // namespace tovel::event
