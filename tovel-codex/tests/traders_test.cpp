#include "tovel/codex/traders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codex_fixture.h"

namespace tovel::codex {
namespace {

std::vector<std::uint16_t> trader_ids(const Codex& c) {
  std::vector<std::uint16_t> ids;
  for (const Trader& t : c.traders) ids.push_back(t.id);
  return ids;
}

TEST(CodexTraders, ListsOnlyNamedCharactersWithDealings) {
  const test::FixtureGroups f = test::case_volume();
  const Codex first = Codex::from_groups(f.groups(), Volume::from_index(0));
  // 31 (empty list), 32 (counts all 0) and 33 (a blank name) trade nothing; on volume 1
  // 120, 121 and 180-183 do not walk and have no pens.
  EXPECT_EQ(trader_ids(first), (std::vector<std::uint16_t>{30, 66, 67, 145, 146}));
  const Codex later = Codex::from_groups(f.groups(), Volume::from_index(1));
  EXPECT_EQ(trader_ids(later), (std::vector<std::uint16_t>{30, 66, 67, 120, 121, 145, 146, 180, 181, 182, 183}));

  const Trader* alda = first.trader(30);
  ASSERT_TRUE(alda);
  EXPECT_EQ(alda->name, GameText::parse("#YAlda#R"));
  EXPECT_EQ(alda->trade_table, std::optional<std::uint32_t>(0));
  EXPECT_EQ(alda->kind, kWalkingTrader);
  EXPECT_EQ(alda->whereabouts, Whereabouts{WalkingPc{}});
  const auto& list = std::get<TradeList>(alda->dealings);
  // Count 0, index -1 and category 16 are left out.
  EXPECT_EQ(list.offers, (std::vector<TradeOffer>{{{0, 0, 0}, 1, 0}, {{2, 5, 5}, 3, 1}}));
  EXPECT_EQ(list.rates[0], 5);
  EXPECT_EQ(list.rates[13], 18);

  const Trader* late = later.trader(180);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->trade_table, std::optional<std::uint32_t>(49));
  EXPECT_EQ(late->whereabouts, Whereabouts{WalkingPc{300}});
  // No rate record for its list: every kind is rated x1.
  TradeRates ones;
  ones.fill(10);
  EXPECT_EQ(std::get<TradeList>(late->dealings).rates, ones);
  EXPECT_EQ(later.trader(181)->whereabouts, Whereabouts{WalkingPc{358}});
  EXPECT_EQ(later.trader(182)->whereabouts, Whereabouts{WalkingPc{315}});
  EXPECT_EQ(later.trader(120)->whereabouts, Whereabouts{WalkingPc{300}});
}

TEST(CodexTraders, SwapsAndMoggles) {
  const test::FixtureGroups f = test::case_volume();
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  const Trader* swapper = c.trader(66);
  ASSERT_TRUE(swapper);
  EXPECT_EQ(swapper->kind, kSwapTrader);
  EXPECT_FALSE(swapper->trade_table);
  const auto& swaps = std::get<Swaps>(swapper->dealings);
  EXPECT_TRUE(swaps.swaps_from_start);
  // The second swap wants category 16 and the fourth a count of 0: both are dropped.
  ASSERT_EQ(swaps.swaps.size(), 2u);
  EXPECT_EQ(swaps.swaps[0], (Swap{{2, 0, 0}, 2, {{{2, 0, 1}, 1, 0}}}));
  EXPECT_EQ(swaps.swaps[1], (Swap{{2, 5, 1}, 1, {{{0, 0, 0}, 1, 0}}}));

  // 67's first swap has category byte 128: it is no swap, and the trades do not run from
  // the start; with it gone 67 still has its second.
  NewGame newgame = f.newgame;
  std::vector<Trader> traders = build_traders(0, newgame, f.fieldui, f.world, c.pc_names);
  const auto late = std::find_if(traders.begin(), traders.end(), [](auto& t) { return t.id == 67; });
  ASSERT_NE(late, traders.end());
  EXPECT_FALSE(std::get<Swaps>(late->dealings).swaps_from_start);
  EXPECT_EQ(std::get<Swaps>(late->dealings).swaps.size(), 1u);

  const Trader* moggle = c.trader(145);
  ASSERT_TRUE(moggle);
  EXPECT_EQ(moggle->kind, kMoggleTrader);
  EXPECT_EQ(moggle->whereabouts, Whereabouts{(GrownMoggle{{1, 2, 3, 4}})});
  EXPECT_EQ(c.trader(146)->whereabouts, Whereabouts{(GrownMoggle{{1}})});
  EXPECT_TRUE(std::is_sorted(c.traders.begin(), c.traders.end(), [](auto& a, auto& b) { return a.id < b.id; }));
}

// Each entry of a trade list on its own: it is an offer only with a count of 1-127, an
// index of 0 or more and a category of 0-15, and an offer keeps its key, its count and
// whether its value is not 0.
TEST(CodexTraders, EachEntryIsAnOfferOrNot) {
  struct Case {
    const char* name;
    TradeEntry entry;
    std::optional<TradeOffer> offer;
  } kCases[] = {
      {"a weapon", {{5, 0, 1}, 0}, TradeOffer{{0, 0, 5}, 1, 0}},
      {"the first armour", {{0, 6, 2}, 5}, TradeOffer{{1, 0, 0}, 2, 1}},
      {"the last armour, the top index", {{0x7FFF, 9, 1}, -1}, TradeOffer{{1, 3, 0x7FFF}, 1, 1}},
      {"a key item, the top count", {{7, 15, 127}, 0}, TradeOffer{{2, 5, 7}, 127, 0}},
      {"category 16", {{3, 16, 1}, 0}, std::nullopt},
      {"category 255", {{3, 255, 1}, 0}, std::nullopt},
      {"index -1", {{-1, 0, 1}, 0}, std::nullopt},
      {"the lowest index", {{-0x8000, 10, 1}, 0}, std::nullopt},
      {"count 0", {{3, 0, 0}, 1}, std::nullopt},
      {"count -128", {{3, 0, 0x80}, 0}, std::nullopt},
      {"count -1", {{3, 0, 0xFF}, 0}, std::nullopt},
  };
  const test::FixtureGroups f = test::case_volume();
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    NewGame newgame = f.newgame;
    // Alda's list: the entry, then one plain offer so the list is never empty.
    newgame.npc_trade[0] = {k.entry, {{1, 10, 2}, 0}};
    const std::vector<Trader> traders = build_traders(0, newgame, f.fieldui, f.world, c.pc_names);
    const auto alda = std::find_if(traders.begin(), traders.end(), [](auto& t) { return t.id == 30; });
    ASSERT_NE(alda, traders.end());
    std::vector<TradeOffer> want;
    if (k.offer) want.push_back(*k.offer);
    want.push_back({{2, 0, 1}, 2, 0});
    EXPECT_EQ(std::get<TradeList>(alda->dealings).offers, want);
  }
}

// The traders come out in id order as each is met, with the swappers 66-79 between the
// list traders and the late joiners last, each character once: on a full-size later
// volume every character that can trade does.
TEST(CodexTraders, ComeInIdOrderEachOnce) {
  const test::FixtureGroups f = test::full_size_volume();
  std::vector<std::uint16_t> every;
  for (std::uint16_t n = 30; n <= 79; ++n) every.push_back(n);
  for (std::uint16_t n : {120, 121}) every.push_back(n);
  for (std::uint16_t n = 145; n <= 153; ++n) every.push_back(n);
  for (std::uint16_t n = 180; n <= 183; ++n) every.push_back(n);
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::size_t count;
  } kCases[] = {{"the first volume", 0, 59}, {"a later volume", 1, 65}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const Codex c = Codex::from_groups(f.groups(), Volume::from_index(k.volume));
    const std::vector<std::uint16_t> ids = trader_ids(c);
    EXPECT_EQ(ids.size(), k.count);
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>{}) == ids.end());
    EXPECT_TRUE(std::includes(every.begin(), every.end(), ids.begin(), ids.end()));
    for (const Trader& t : c.traders) {
      const bool swapper = t.id >= 66 && t.id <= 79;
      EXPECT_EQ(std::holds_alternative<Swaps>(t.dealings), swapper) << t.id;
      EXPECT_EQ(t.trade_table.has_value(), !swapper) << t.id;
      EXPECT_EQ(t.name, c.pc_names.at(static_cast<std::int16_t>(t.id))) << t.id;
    }
  }
  EXPECT_EQ(trader_ids(Codex::from_groups(f.groups(), Volume::from_index(1))), every);
}

// The names by id: sorted and one each whatever order they come in, the earlier of two
// with one id kept, each found where it sits or past a gap; in a codex the first NPC row
// of an id names it.
TEST(CodexTraders, PcNamesKeepTheFirstOfEachIdInIdOrder) {
  using Names = std::vector<PcNames::value_type>;
  const auto named = [](std::initializer_list<std::pair<std::int16_t, const char*>> list) {
    Names out;
    for (const auto& [id, text] : list) out.emplace_back(id, GameText::parse(text));
    return out;
  };
  struct Case {
    const char* name;
    Names given;
    std::vector<std::int16_t> ids;
    std::vector<std::string> texts;
  } kCases[] = {
      {"none", {}, {}, {}},
      {"dense from 0", named({{0, "A"}, {1, "B"}, {2, "C"}}), {0, 1, 2}, {"A", "B", "C"}},
      {"out of order with gaps", named({{7, "G"}, {2, "C"}, {40, "X"}, {0, "A"}}), {0, 2, 7, 40}, {"A", "C", "G", "X"}},
      {"the earlier of an id kept", named({{5, "first"}, {1, "B"}, {5, "second"}, {1, "late"}}), {1, 5},
       {"B", "first"}},
      {"the largest id", named({{32767, "Z"}, {3, "D"}}), {3, 32767}, {"D", "Z"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const PcNames names(k.given);
    std::vector<std::int16_t> ids;
    std::vector<std::string> texts;
    for (const auto& [id, name] : names) {
      ids.push_back(id);
      texts.push_back(spans_text(name));
    }
    EXPECT_EQ(ids, k.ids);
    EXPECT_EQ(texts, k.texts);
    for (std::size_t i = 0; i < k.ids.size(); ++i) {
      ASSERT_TRUE(names.contains(k.ids[i]));
      EXPECT_EQ(spans_text(names.at(k.ids[i])), k.texts[i]);
      EXPECT_EQ(names.find(k.ids[i])->first, k.ids[i]);
    }
    for (const std::int16_t missing : {std::int16_t{-1}, std::int16_t{4}, std::int16_t{6}, std::int16_t{41}})
      if (std::find(k.ids.begin(), k.ids.end(), missing) == k.ids.end()) {
        EXPECT_FALSE(names.contains(missing));
      }
    EXPECT_EQ(names, PcNames(Names(names.begin(), names.end())));
  }

  test::FixtureGroups f = test::case_volume();
  f.battle.npcs.clear();
  for (const auto& [text, id] : std::initializer_list<std::pair<const char*, std::int32_t>>{
           {"Late", 40}, {"#YAlda#R", 30}, {"Nobody", -1}, {"Too far", 40000}, {"Second Alda", 30}, {"Early", 2}})
    f.battle.npcs.push_back({.e0 = f.keep(text), .e6 = id});
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  std::vector<std::int16_t> ids;
  for (const auto& [id, name] : c.pc_names) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::int16_t>{2, 30, 40}));
  EXPECT_EQ(c.pc_names.at(30), GameText::parse("#YAlda#R"));
  EXPECT_EQ(spans_text(c.pc_names.at(40)), "Late");
}

// The NPC rows in rising id order are read as they stand, any other order through a
// sort: both give the first row of each id, in id order, rows of ids out of range left
// out wherever they stand.
TEST(CodexTraders, PcNamesReadInAnyRowOrder) {
  struct Row {
    std::optional<const char*> text;
    std::int32_t id;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::int16_t> ids;
    std::vector<std::string> texts;
  } kCases[] = {
      {"no rows", {}, {}, {}},
      {"rising, out-of-range ids between", {{"Neg", -5}, {"A", 0}, {"Far", 40000}, {"B", 3}, {"Min", std::numeric_limits<std::int32_t>::min()}, {"Z", 32767}},
       {0, 3, 32767}, {"A", "B", "Z"}},
      {"rising, a row with no text", {{"A", 1}, {std::nullopt, 2}, {"C", 9}}, {1, 2, 9}, {"A", "", "C"}},
      {"an id twice side by side", {{"A", 1}, {"first", 4}, {"second", 4}, {"E", 6}}, {1, 4, 6}, {"A", "first", "E"}},
      {"falling", {{"C", 9}, {"B", 5}, {"A", 2}}, {2, 5, 9}, {"A", "B", "C"}},
      {"rising until the last row", {{"A", 1}, {"B", 2}, {"C", 3}, {"early", 0}}, {0, 1, 2, 3},
       {"early", "A", "B", "C"}},
      {"only out-of-range ids", {{"Neg", -1}, {"Far", 32768}}, {}, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    test::FixtureGroups f = test::case_volume();
    f.battle.npcs.clear();
    for (const Row& row : k.rows) {
      qrNpcTable npc{};
      if (row.text) npc.e0 = f.keep(*row.text);
      npc.e6 = row.id;
      f.battle.npcs.push_back(npc);
    }
    const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
    std::vector<std::int16_t> ids;
    std::vector<std::string> texts;
    for (const auto& [id, name] : c.pc_names) {
      ids.push_back(id);
      texts.push_back(spans_text(name));
    }
    EXPECT_EQ(ids, k.ids);
    EXPECT_EQ(texts, k.texts);
  }
}

TEST(CodexTraders, WhereaboutsByNumber) {
  const std::vector<std::int32_t> late = {120, 121, 180, 181, 182, 183, 200};
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t n;
    bool trades;
    std::uint8_t kind;
  } kCases[] = {{"a walking PC", 0, 30, true, 0},   {"a swapper", 0, 79, true, 1},    {"past them", 0, 80, false, 0},
                {"121 on volume 1", 0, 121, false, 0}, {"121 later", 2, 121, true, 0}, {"the last Moggle", 0, 153, true, 2},
                {"past the Moggles", 0, 154, false, 0}, {"183 later", 3, 183, true, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto where = trader_whereabouts(c.volume, late, c.n);
    EXPECT_EQ(where.has_value(), c.trades);
    if (where) {
      EXPECT_EQ(where->kind, c.kind);
    }
  }
  EXPECT_EQ(std::get<GrownMoggle>(trader_whereabouts(0, late, 153)->whereabouts).pens, (MogglePens{4}));
  EXPECT_EQ(std::get<GrownMoggle>(trader_whereabouts(0, late, 149)->whereabouts).pens, (MogglePens{2}));
}

TEST(CodexLadders, KeepTheRowsTheServersReach) {
  const test::FixtureGroups f = test::case_volume();
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  // Row 9 has an empty list; the other nine have ladders.
  ASSERT_EQ(c.ladders.size(), 10u);
  // f_limit 10-14 are 1, 2, 0, -4, 3: the highest is 3, so four items.
  const Ladder& twin = c.ladders[0];
  EXPECT_EQ(twin.last_row, (std::array<std::uint32_t, 5>{1, 2, 0, 0, 3}));
  EXPECT_EQ(twin.items, (std::vector<ItemKey>{{0, 0, 3}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}}));
  // The third table reads 15-19.
  EXPECT_EQ(c.ladders[2].last_row, (std::array<std::uint32_t, 5>{4, 4, 4, 4, 6}));
  EXPECT_EQ(c.ladders[2].items.size(), 7u);
  EXPECT_EQ(c.ladders[6].group, 1);
  EXPECT_EQ(c.ladders[6].table, 0);
  EXPECT_TRUE(c.ladders[9].items.empty());
  // All limits 0: one item stays.
  FieldUi zero = f.fieldui;
  zero.f_limit.assign(20, 0);
  const auto one = build_ladder(zero, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->items, (std::vector<ItemKey>{{0, 1, 3}}));
  FieldUi short_lists = f.fieldui;
  short_lists.fe_tbl.resize(4);
  EXPECT_FALSE(build_ladder(short_lists, 4));
}

}  // namespace
}  // namespace tovel::codex
