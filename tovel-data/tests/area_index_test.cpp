#include "tovel/data/area_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace tovel {
namespace {

// Keywords with shared ids, shared words and a position past 2, so each search has a
// first row to find past a later one.
std::vector<Keyword> tangled_keywords() {
  return {
      {.word = "Hidden", .position = 0, .id = 1, .rank = 3, .field_type = 7},
      {.word = "Hidden", .position = 0, .id = 2, .rank = 1, .sky = 2},  // a word twice at a position
      {.word = "Holy", .position = 1, .id = 2, .rank = 5, .area_level = 3},
      {.word = "Holy", .position = 1, .id = 3, .rank = 0, .treasure_worth = 4},
      {.word = "Ground", .position = 2, .id = 4, .rank = 2, .dungeon_size = 12},
      {.word = "Holy", .position = 2, .id = 5, .rank = 2, .enemy_strength = -3},
      {.word = "Ground", .position = 2, .id = 4, .rank = 9, .field_type = 4},  // an id twice at a position
      {.word = "Far", .position = 3, .id = 6},                                   // past the three positions
      {.word = "Ground", .position = 1, .id = 7, .hills = 2},
      {.word = "", .position = 0, .id = 0},
  };
}

struct TableCase {
  const char* name;
  std::vector<EventArea> events;
  std::vector<EventArea> codes;
  std::int32_t volume_num;
};

std::vector<TableCase> table_cases() {
  std::vector<TableCase> out;
  // Rows of the same words on other servers, a word missing, a row of code 0 and two rows
  // of one code.
  out.push_back({"event rows of every kind",
                 {{.code = 40, .words = {"Hidden", "Holy", "Ground"}, .server = 1, .treasure_worth = 9},
                  {.code = 41, .words = {"Hidden", "Holy", "Ground"}, .server = 1, .sky = 1},
                  {.code = 'G', .words = {"Hidden", "Holy", "Ground"}, .server = 2, .field_type = 5},
                  {.code = 0, .words = {"Hidden", "Ground", "Holy"}, .server = 0, .flag = 1},
                  {.code = 42, .words = {"Hidden", std::nullopt, "Ground"}, .server = 0},
                  {.code = '/', .words = {"Hidden", "Ground", "Ground"}, .server = 3, .enemy_strength = 1, .flag = 1},
                  {.code = 40, .words = {"Hidden", "Holy", "Holy"}, .server = 4, .flag = 1}},
                 {},
                 3});
  // The same, beside coded rows that answer 'G' and '/' (and one that never may).
  out.push_back(out.back());
  out.back().name = "beside coded rows";
  out.back().codes = {{.code = 'G', .enemy_strength = 5, .flag = 1}, {.code = '/', .sky = 3}, {.code = 40, .flag = 1},
                      {.code = 'G', .enemy_strength = 6}};
  out.back().volume_num = 2;
  // A code whose first row lies past the rows a search by code reaches.
  TableCase many{"rows past the search's reach", {}, {}, 4};
  for (std::uint32_t i = 0; i < 130; ++i)
    many.events.push_back({.code = 100 + i % 128, .words = {"Hidden", "Holy", i < 127 ? "Ground" : "Holy"},
                           .server = static_cast<std::int32_t>(i % 6), .treasure_worth = static_cast<std::int32_t>(i),
                           .flag = static_cast<std::int32_t>(i % 2)});
  out.push_back(many);
  out.push_back(many);
  out.back().name = "rows past the search's reach beside a coded row";
  out.back().codes = {{.code = 227}};
  out.push_back({"no rows", {}, {}, 1});
  return out;
}

TEST(AreaIndex, AnswersWhatTheTableAnswers) {
  for (const TableCase& c : table_cases()) {
    SCOPED_TRACE(c.name);
    AreaTable t;
    t.keywords = tangled_keywords();
    for (int n = 0; n < 11; ++n) t.dungeon_data[static_cast<std::size_t>(n)] = {100 + n, 200 + n};
    t.event_areas = c.events;
    t.code_areas = c.codes;
    t.volume_num = c.volume_num;
    const AreaIndex index{t};
    ASSERT_EQ(index.table(), &t);
    std::size_t areas = 0;
    for (std::uint32_t a = 0; a <= 8; ++a)
      for (std::uint32_t b = 0; b <= 8; ++b)
        for (std::uint32_t w = 0; w <= 8; ++w)
          for (std::int32_t server = -1; server <= 5; ++server) {
            SCOPED_TRACE(fmt::format("{} {} {} on {}", a, b, w, server));
            ASSERT_EQ(index.event_code(a, b, w, server), t.event_code(a, b, w, server));
            for (bool flag : {false, true}) {
              const auto want = t.area_from_words(a, b, w, server, flag);
              ASSERT_EQ(index.area_from_words(a, b, w, server, flag), want);
              areas += want.has_value();
            }
          }
    EXPECT_GT(areas, 0u);  // the cases reach areas, not only the words' misses
    std::vector<std::uint32_t> codes = {0, 5, 'G', '/', 40, 41, 42, 43};
    for (std::uint32_t code = 100; code <= 230; ++code) codes.push_back(code);
    for (std::uint32_t code : codes)
      for (bool flag : {false, true}) {
        SCOPED_TRACE(fmt::format("code {} flag {}", code, flag));
        EXPECT_EQ(index.area_row(code, flag), t.special_area(code, flag));
        EXPECT_EQ(index.area_row_flag(code, flag), t.special_area_flag(code, flag));
      }
  }
}

TEST(AreaIndex, FindsTheFirstKeywordOfAWordAtItsPosition) {
  AreaTable t;
  t.keywords = tangled_keywords();
  const AreaIndex index{t};
  struct Case {
    std::uint32_t position;
    std::string_view word;
    std::optional<std::int32_t> id;
  } kCases[] = {
      {0, "Hidden", 1}, {1, "Holy", 2},   {2, "Holy", 5},   {2, "Ground", 4}, {1, "Ground", 7},  {3, "Far", 6},
      {0, "", 0},       {0, "Holy", {}}, {2, "hidden", {}}, {4, "Far", {}},   {0, "Hidden ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.word, c.position));
    const Keyword* k = index.keyword_named(c.position, c.word);
    EXPECT_EQ(k ? std::optional(k->id) : std::nullopt, c.id);
    // The first of the rows that have it, as a search down the list stops.
    const Keyword* first = nullptr;
    for (const Keyword& row : t.keywords)
      if (row.position == c.position && row.word == c.word) {
        first = &row;
        break;
      }
    EXPECT_EQ(k, first);
  }
}

// Words of every length up to past two chunks of eight bytes, and the same words with
// one byte changed at each place: each is found as itself, and a word one byte longer
// or changed elsewhere is not, however its bytes fall among the hash's loads.
TEST(AreaIndex, FindsWordsOfEveryLengthByEachOfTheirBytes) {
  const std::string letters = "abcdefghijklmnopqrstu";
  std::vector<std::string> words;
  for (std::size_t n = 0; n <= 20; ++n) {
    words.push_back(letters.substr(0, n));
    for (std::size_t at = 0; at < n; ++at) {
      std::string changed = letters.substr(0, n);
      changed[at] = 'Z';
      words.push_back(changed);
    }
  }
  AreaTable t;
  for (std::size_t i = 0; i < words.size(); ++i)
    t.keywords.push_back({.word = words[i], .position = 0, .id = static_cast<std::int32_t>(i)});
  const AreaIndex index{t};
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    const Keyword* k = index.keyword_named(0, words[i]);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k, &t.keywords[i]);
    EXPECT_EQ(index.keyword_named(1, words[i]), nullptr);
    for (const std::string& missing : {words[i] + "#", words[i] + '\0', "Y" + words[i]})
      EXPECT_EQ(index.keyword_named(0, missing), nullptr) << missing;
    for (std::size_t at = 0; at < words[i].size(); ++at) {
      std::string other = words[i];
      other[at] = 'Y';
      EXPECT_EQ(index.keyword_named(0, other), nullptr) << other;
    }
  }
}

// Ids far apart, next to each other, of many low zero bits and negative, some twice at
// a position: each address of them is the table's, however the ids fall among the slots.
TEST(AreaIndex, AnswersForIdsOfEveryKind) {
  const std::vector<std::int32_t> ids = {0,       1,         2,          1 << 20,    2 << 20, 3 << 20, 1 << 30,
                                         -1,      -2,        0x7FFFFFFF, INT32_MIN,  12345678, 4096,   8192};
  // The table's rows view their words: the words are kept here.
  std::array<std::array<std::string, 5>, 3> words;
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t k = 0; k < 5; ++k) words[p][k] = fmt::format("w{}-{}", p, k);
  AreaTable t;
  for (std::uint32_t p = 0; p < 3; ++p)
    for (std::size_t i = 0; i < ids.size(); ++i)
      t.keywords.push_back({.word = words[p][i % 5], .position = p, .id = ids[i],
                            .rank = static_cast<std::int32_t>(i % 3), .area_level = static_cast<std::int32_t>(i % 4)});
  t.keywords.push_back({.word = "again", .position = 1, .id = 1 << 20});  // a later row of an id at a position
  for (int n = 0; n < 11; ++n) t.dungeon_data[static_cast<std::size_t>(n)] = {n, n};
  for (std::uint32_t i = 0; i < 20; ++i)
    t.event_areas.push_back({.code = 50 + i % 7,
                             // The event code reads each id's first row, here the one at position 0.
                             .words = {words[0][i % 5], words[0][(i / 5) % 5], words[0][i % 3]},
                             .server = static_cast<std::int32_t>(i % 2), .treasure_worth = static_cast<std::int32_t>(i)});
  t.volume_num = 2;
  const AreaIndex index{t};
  std::size_t coded = 0;
  for (const std::int32_t a : ids)
    for (const std::int32_t b : ids)
      for (const std::int32_t c : ids)
        for (std::int32_t server = 0; server <= 1; ++server) {
          const auto [ua, ub, uc] = std::array{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                               static_cast<std::uint32_t>(c)};
          SCOPED_TRACE(fmt::format("{} {} {} on {}", a, b, c, server));
          ASSERT_EQ(index.event_code(ua, ub, uc, server), t.event_code(ua, ub, uc, server));
          const auto want = t.area_from_words(ua, ub, uc, server, false);
          ASSERT_TRUE(want);
          ASSERT_EQ(index.area_from_words(ua, ub, uc, server, false), want);
          coded += want->code != 0;
        }
  EXPECT_GT(coded, 0u);  // some addresses name event rows
  // Ids no keyword has.
  for (const std::uint32_t missing : {3u, 5u << 20, 0x7FFFFFFEu})
    EXPECT_EQ(index.area_from_words(missing, 0, 0, 0, false), std::nullopt);
}

TEST(AreaIndex, AnEmptyIndexAnswersNone) {
  const AreaIndex index;
  EXPECT_EQ(index.table(), nullptr);
  EXPECT_EQ(index.area_from_words(1, 2, 3, 0, false), std::nullopt);
  EXPECT_EQ(index.event_code(1, 2, 3, 0), (EventCode{false, 0}));
  EXPECT_EQ(index.area_row('G', true), nullptr);
  EXPECT_FALSE(index.area_row_flag('G', true));
  EXPECT_EQ(index.keyword_named(0, "Hidden"), nullptr);
}

}  // namespace
}  // namespace tovel
