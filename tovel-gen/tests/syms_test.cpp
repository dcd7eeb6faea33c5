// The insertion-ordered map of the symbol passes and the five section labels.
#include "tovel/gen/syms.h"

#include <gtest/gtest.h>

#include <string>

namespace tovel {
namespace {

using Map = syms::InsertionOrderedMap<std::string, int>;

std::vector<std::pair<std::string, int>> walk(const Map& m) {
  std::vector<std::pair<std::string, int>> out;
  // The pairs are gathered in walk order, so comparing two vectors checks the order as well as the
  // values.
  m.walk([&](const std::string& k, int v) { out.emplace_back(k, v); });
  return out;
}

TEST(Syms, WalksKeysInTheOrderTheyFirstWentIn) {
  using Walk = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* name;
    // Runs on an empty map; a step may hold checks of its own on what a call returns.
    std::function<void(Map&)> steps;
    Walk want;
  } cases[] = {
      {"a, b, a again", [](Map& m) { m.insert("a", 1), m.insert("b", 2), m.insert("a", 3); }, {{"a", 3}, {"b", 2}}},
      {"a removed and inserted again",
       [](Map& m) { m.insert("a", 1), m.insert("b", 2), m.remove("a"), m.insert("a", 4); }, {{"b", 2}, {"a", 4}}},
      {"get or insert empty on a present key",
       [](Map& m) {
         m.insert("a", 1), m.insert("b", 2);
         EXPECT_EQ(m.get_or_insert_empty("a"), 1);
       },
       {{"a", 1}, {"b", 2}}},
      {"get or insert empty on an absent key",
       [](Map& m) {
         m.insert("a", 1);
         // An absent key starts at 0, and the call returns a reference into the map, so adding 5
         // stores 5 there.
         m.get_or_insert_empty("c") += 5;
       },
       {{"a", 1}, {"c", 5}}},
      {"removing an absent key",
       [](Map& m) {
         m.insert("a", 1), m.insert("b", 2);
         EXPECT_EQ(m.remove("z"), std::nullopt);
       },
       {{"a", 1}, {"b", 2}}},
      {"removing the middle keeps the others' order",
       [](Map& m) {
         m.insert("a", 1), m.insert("b", 2), m.insert("c", 3);
         EXPECT_EQ(m.remove("b"), 2);
       },
       {{"a", 1}, {"c", 3}}},
      {"many removals compact the order",
       [](Map& m) {
         // Of 100 keys just 98 and 99 remain, so nearly the whole order is removed entries. `0`
         // was among the removed and must come back at the end, not at its first place.
         for (int i = 0; i < 100; ++i) m.insert(std::to_string(i), i);
         for (int i = 0; i < 98; ++i) m.remove(std::to_string(i));
         m.insert("0", 7);
       },
       {{"98", 98}, {"99", 99}, {"0", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map m;
    c.steps(m);
    EXPECT_EQ(walk(m), c.want);
    // Size and look-ups are checked apart from the walk, because a removal has to reach both the
    // order and the entries.
    EXPECT_EQ(m.size(), c.want.size());
    for (const auto& [k, v] : c.want) {
      EXPECT_TRUE(m.contains(k));
      // ASSERT leaves the test on a null pointer, which the next check would dereference.
      ASSERT_NE(m.get(k), nullptr);
      EXPECT_EQ(*m.get(k), v);
    }
  }
}

TEST(Syms, KeysOfManyParts) {
  syms::InsertionOrderedMap<std::tuple<std::string, std::uint32_t, std::string_view>, std::vector<int>> votes;
  votes.get_or_insert_empty({"qrInit", 8, "main"}).push_back(1);
  votes.get_or_insert_empty({"qrInit", 8, "gcmn"}).push_back(2);
  // The same three parts find the first entry again, which becomes {1, 3}; the key that differs in
  // its last part alone keeps {2}.
  votes.get_or_insert_empty({"qrInit", 8, "main"}).push_back(3);
  std::vector<std::vector<int>> seen;
  votes.walk([&](const auto&, const std::vector<int>& v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 3}, {2}}));
  syms::InsertionOrderedMap<std::pair<std::string_view, std::string>, std::uint32_t> va;
  va.insert({"main", "a"}, 1);
  EXPECT_EQ(va.at({"main", "a"}), 1u);
}

TEST(Syms, KnowsTheFiveSections) {
  for (std::string_view label : {"main", "gcmn", "demo", "desktop", "toppage"}) {
    // The copy has storage of its own, so the pointer check below shows that the returned view
    // does not refer to the argument and outlives it.
    const std::string copy(label);
    EXPECT_EQ(syms::known_section(copy), label);
    EXPECT_NE(syms::known_section(copy).data(), copy.data());  // the static label
  }
}

TEST(SymsDeathTest, StopsOnAnUnknownSectionOrAMissingEntry) {
  // Labels must match whole: `desk` is just the start of desktop, and `gcmn.prg` runs on past
  // gcmn.
  EXPECT_DEATH(syms::known_section("desk"), "unknown section desk: Saltwhirl's executable has five");
  EXPECT_DEATH(syms::known_section("gcmn.prg"), "unknown section gcmn.prg: Saltwhirl's executable has five");
  EXPECT_DEATH(syms::known_section(""), "unknown section : Saltwhirl's executable has five");
  Map m;
  EXPECT_DEATH(m.at("a"), "no entry found for key");
}

}  // namespace
}  // namespace tovel
