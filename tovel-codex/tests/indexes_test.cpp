#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory_resource>
#include <set>
#include <variant>
#include <vector>

#include "codex_fixture.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

template <class T>
std::vector<T> of_kind(const std::pmr::vector<ItemSource>* list) {
  std::vector<T> out;
  if (list)
    for (const ItemSource& s : *list)
      if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
  return out;
}

const std::pmr::vector<ItemSource>* sources_of(const Codex& c, ItemKey key) {
  const auto it = c.sources.find(key);
  return it == c.sources.end() ? nullptr : &it->second;
}

TEST(CodexIndexes, ShopListsEndByVolume) {
  test::FixtureGroups g = test::case_volume();
  g.fieldui.item_shop = {{(2 << 16) | 1, 0, (2 << 16) | 2, -1, (2 << 16) | 3}};
  struct Case {
    std::uint8_t volume;
    bool zero_is_item;
  } kCases[] = {{0, false}, {1, true}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.volume);
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(k.volume));
    EXPECT_EQ(of_kind<ShopSource>(sources_of(c, {0, 2, 1})), (std::vector<ShopSource>{{0, 0}}));
    EXPECT_EQ(of_kind<ShopSource>(sources_of(c, {0, 0, 0})).size(), k.zero_is_item ? 1u : 0u);
    EXPECT_EQ(of_kind<ShopSource>(sources_of(c, {0, 2, 2})).size(), k.zero_is_item ? 1u : 0u);
    EXPECT_TRUE(of_kind<ShopSource>(sources_of(c, {0, 2, 3})).empty());  // past the negative word
  }
}

TEST(CodexIndexes, AWordNamesTheKeyOfItsCategoryAndIndex) {
  // Every category at the ends of its indexes, and words whose top half names no category,
  // each at a place of the time-attack prizes, whose list no word ends.
  std::vector<std::int32_t> words;
  for (std::uint32_t category = 0; category < 16; ++category)
    for (std::uint32_t index : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFFu})
      words.push_back(static_cast<std::int32_t>(category << 16 | index));
  for (std::int32_t w : {16 << 16 | 3, 0x7FFF << 16 | 0xFFFF, -1, std::numeric_limits<std::int32_t>::min(), -(2 << 16)})
    words.push_back(w);
  test::FixtureGroups g = test::case_volume();
  g.fieldui.time_idol_item = words;
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  std::map<ItemKey, std::vector<TimeAttackSource>> want;
  for (std::size_t p = 0; p < words.size(); ++p) {
    const auto w = static_cast<std::uint32_t>(words[p]);
    if (const auto key = ItemKey::of_category(w >> 16, static_cast<std::uint16_t>(w & 0xFFFF)))
      want[*key].push_back({static_cast<std::uint8_t>(p + 1)});
  }
  ASSERT_EQ(want.size(), 80u);
  std::map<ItemKey, std::vector<TimeAttackSource>> got;
  for (const auto& [key, list] : c.sources)
    if (auto prizes = of_kind<TimeAttackSource>(&list); !prizes.empty()) got[key] = prizes;
  EXPECT_EQ(got, want);
}

TEST(CodexIndexes, TreasureKeepsAWordsFirstAndLastColumn) {
  test::FixtureGroups g = test::case_volume();
  const std::int32_t word = (10 << 16) | 4;  // group 2, table 0, index 4
  std::vector<std::int32_t> row(12, 0x00200000);
  row[3] = row[4] = row[9] = word;
  g.fieldui.item_box_list = {{}, {}, {}, {}, {}, {}, {}, row};  // row 7: server 1, Water
  g.fieldui.suka_item_box_list = {{}, {}, row};                 // by server: server 2
  g.fieldui.idol_item_list = std::vector<std::vector<std::int32_t>>(31);
  g.fieldui.idol_item_list[30] = row;  // server 5: not read
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  EXPECT_EQ(of_kind<TreasureTableSource>(sources_of(c, {2, 0, 4})),
            (std::vector<TreasureTableSource>{{true, 1, 1, 0, 3, 9}, {false, 0, 2, 2, 3, 9}}));
}

TEST(CodexIndexes, ALongTreasureRowGivesEachOfItsWordsOnce) {
  // 1000 columns of 402 words in a scattered order, enough for their table to be crowded,
  // one above category 15 and one negative, which name no item; columns past 255 are
  // kept as 255.
  std::vector<std::int32_t> words;
  for (std::int32_t w = 0; w < 400; ++w) words.push_back(((w % 16) << 16) | (w * 11 % 2000));
  words.push_back(0x00100005);
  words.push_back(-1);
  std::vector<std::int32_t> row(1000);
  for (std::size_t c = 0; c < row.size(); ++c) row[c] = words[(c * 7 + c / words.size()) % words.size()];
  test::FixtureGroups g = test::case_volume();
  g.fieldui.item_box_list = {{}, {}, {}, {}, {}, {}, {}, row};  // row 7: server 1, Water
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  std::size_t named = 0;
  for (std::int32_t w : words) {
    SCOPED_TRACE(w);
    const auto first = static_cast<std::size_t>(std::ranges::find(row, w) - row.begin());
    const auto from_end = static_cast<std::size_t>(std::ranges::find(row.rbegin(), row.rend(), w) - row.rbegin());
    ASSERT_LT(first, row.size());
    const std::size_t last = row.size() - 1 - from_end;
    const auto key = ItemKey::of_category(static_cast<std::uint32_t>(w) >> 16, static_cast<std::uint16_t>(w & 0xFFFF));
    if (!key) continue;
    ++named;
    const auto byte = [](std::size_t column) { return static_cast<std::uint8_t>(std::min<std::size_t>(column, 255)); };
    EXPECT_EQ(of_kind<TreasureTableSource>(sources_of(c, *key)),
              (std::vector<TreasureTableSource>{{true, 1, 1, 0, byte(first), byte(last)}}));
  }
  EXPECT_EQ(named, 400u);
}

// Rows of every treasure table naming hundreds of items in turn, each item in many
// rows with others between: every item's list holds its rows' sources in table and row
// order, whatever was listed for other items in between; a table of how many items the
// rows take turns over.
TEST(CodexIndexes, TreasureOfManyItemsInTurnGoesToEachItemsOwnList) {
  struct Case {
    const char* name;
    std::int32_t items;
  } kCases[] = {{"one item", 1}, {"a few items", 5}, {"many items", 300}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    test::FixtureGroups g = test::case_volume();
    const std::array<fieldui::ItemLists*, 6> tables = {&g.fieldui.item_box_list,  &g.fieldui.danger_item_box_list,
                                                       &g.fieldui.suka_item_box_list, &g.fieldui.area_item_list,
                                                       &g.fieldui.idol_item_list, &g.fieldui.idol_sub_item_list};
    std::int32_t next = 0;
    for (fieldui::ItemLists* table : tables) {
      table->assign(31, {});
      for (auto& row : *table)
        for (std::size_t c = 0; c < 40; ++c, ++next) {
          const std::int32_t w = next * 7 % k.items;
          row.push_back((w % 16) << 16 | w);
        }
    }
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
    std::map<ItemKey, std::vector<TreasureTableSource>> want;
    for (std::uint8_t cat = 0; cat < 6; ++cat) {
      const bool by_server = cat == 2 || cat == 5;
      for (std::size_t r = 0; r < tables[cat]->size(); ++r) {
        const std::size_t server = by_server ? r : r / 6;
        if (server > 4) continue;
        const auto& row = (*tables[cat])[r];
        for (std::size_t col = 0; col < row.size(); ++col) {
          if (std::find(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(col), row[col]) !=
              row.begin() + static_cast<std::ptrdiff_t>(col))
            continue;
          const auto last = static_cast<std::size_t>(std::find(row.rbegin(), row.rend(), row[col]).base() - row.begin() - 1);
          const auto w = static_cast<std::uint32_t>(row[col]);
          want[*ItemKey::of_category(w >> 16, static_cast<std::uint16_t>(w & 0xFFFF))].push_back(
              {!by_server, static_cast<std::uint8_t>(by_server ? 0 : r % 6), static_cast<std::uint8_t>(server), cat,
               static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(last)});
        }
      }
    }
    EXPECT_EQ(want.size(), static_cast<std::size_t>(k.items));
    std::size_t listed = 0;
    for (const auto& [key, list] : c.sources) {
      const auto got = of_kind<TreasureTableSource>(&list);
      listed += got.size();
      const auto it = want.find(key);
      EXPECT_EQ(got, it == want.end() ? std::vector<TreasureTableSource>{} : it->second) << key.text();
    }
    std::size_t wanted = 0;
    for (const auto& [key, list] : want) wanted += list.size();
    EXPECT_EQ(listed, wanted);
  }
}

TEST(CodexIndexes, TownTradesAndGiftTakers) {
  test::FixtureGroups g = test::case_volume();
  const ItemEntry given{5, 10, 1}, want_a{6, 10, 2}, want_b{7, 10, 1};
  TownTrades same{{{given, want_a, {}, {}}, {given, want_a, {}, {}}, {}}};
  TownTrades different{{{given, want_a, {}, {}}, {given, want_b, {}, {}}, {}}};
  struct Case {
    const char* name;
    TownTrades row;
    std::size_t trades;
  } kCases[] = {{"equal wanted lists", same, 1}, {"different wanted lists", different, 2}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    g.newgame.tpc_trade = {k.row};
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(0));
    const auto trades = of_kind<TownTradeSource>(sources_of(c, {2, 0, 5}));
    ASSERT_EQ(trades.size(), k.trades);
    EXPECT_EQ(trades[0].id, 66);
    EXPECT_EQ(trades[0].wanted, (TownTradeSource::Wanted{{{2, 0, 6}, 2}}));
    ASSERT_TRUE(c.takers.contains({2, 0, 6}));
    EXPECT_EQ(c.takers.at({2, 0, 6}), (std::pmr::vector<ItemTaker>{TradeTaker{2, 66, {2, 0, 5}}}));
    // Volume 0's one wish, whatever its table holds.
    ASSERT_TRUE(c.takers.contains({2, 4, 10}));
    EXPECT_EQ(c.takers.at({2, 4, 10}), (std::pmr::vector<ItemTaker>{GiftTaker{1}}));
  }
  // Later volumes read the table; a row of zeros is a member who chose nothing.
  g.fieldui.gift_wants.assign(3, {});
  g.fieldui.gift_wants[1][0] = {4, 14, 0};
  const Codex later = Codex::from_groups(g.groups(), Volume::from_index(1));
  EXPECT_FALSE(later.takers.contains({2, 4, 10}));
  EXPECT_EQ(later.takers.at({2, 4, 4}), (std::pmr::vector<ItemTaker>{GiftTaker{2}}));
  // The wish table's entries carry no count: the row's zeros name item (0, 0, 0) too.
  EXPECT_EQ(later.takers.at({0, 0, 0}), (std::pmr::vector<ItemTaker>{GiftTaker{2}}));
}

// A member's and a walking character's offers: each item of a list once, whether it
// comes again next to itself, further on, after an entry of count 0, or in a list short
// enough to be looked through itself or one too long for that; the same list under a
// member and a character gives each its own offer.
TEST(CodexIndexes, OffersListEachItemOfAListOnce) {
  const auto entry = [](std::int16_t index, std::uint8_t category, std::int8_t count) {
    return TradeEntry{ItemEntry{index, category, static_cast<std::uint8_t>(count)}, 0};
  };
  const auto cycle = [&](std::size_t size) {
    std::vector<TradeEntry> list;
    for (std::size_t i = 0; i < size; ++i)
      list.push_back(i % 7 == 6 ? entry(-1, 0, 1) : entry(static_cast<std::int16_t>(3 + i % 5), 0, 1));
    return list;
  };
  struct Case {
    const char* name;
    std::vector<TradeEntry> list;
  } kCases[] = {
      {"again next to itself", {entry(3, 0, 1), entry(3, 0, 2), entry(4, 0, 1)}},
      {"again further on", {entry(3, 0, 1), entry(4, 0, 1), entry(1, 2, 1), entry(3, 0, 1), entry(4, 0, 5)}},
      {"after a count of 0", {entry(3, 0, 0), entry(4, 0, 1), entry(3, 0, 1), entry(3, 0, -1)}},
      {"not items", {entry(-1, 0, 1), entry(3, 16, 1), entry(3, 0, 0)}},
      {"sixteen entries", cycle(16)},
      {"seventeen entries", cycle(17)},
      {"a long list", cycle(300)},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    test::FixtureGroups g = test::case_volume();
    g.newgame.spc_trade = {k.list};
    g.newgame.npc_trade[0] = k.list;  // character 30, who walks
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
    std::set<ItemKey> named;
    for (const TradeEntry& e : k.list)
      if (e.item.e0 >= 0 && e.item.e1 <= 15 && static_cast<std::int8_t>(e.item.e2) >= 1)
        named.insert(*ItemKey::of_category(e.item.e1, static_cast<std::uint16_t>(e.item.e0)));
    std::size_t offers = 0;
    for (const auto& [key, list] : c.sources) {
      std::vector<OfferedSource> ours;
      for (const OfferedSource& o : of_kind<OfferedSource>(&list))
        if (o == OfferedSource{0, 1} || o == OfferedSource{1, 30}) ours.push_back(o);
      offers += ours.size();
      const auto want = named.contains(key) ? std::vector<OfferedSource>{{0, 1}, {1, 30}} : std::vector<OfferedSource>{};
      EXPECT_EQ(ours, want) << key.text();
    }
    EXPECT_EQ(offers, 2 * named.size());
  }
}

TEST(CodexIndexes, AreaAppearancesCompareFloorsOnlyForFloors) {
  const AreaAppearance a{20, {{0, 0}, {2, 0}, {2, 2}}};
  EXPECT_EQ(a, (AreaAppearance{20, {{0, 7}, {2, 0}, {2, 2}}}));  // a field has no floor
  EXPECT_NE(a, (AreaAppearance{20, {{0, 0}, {2, 0}, {2, 3}}}));
  EXPECT_NE(a, (AreaAppearance{21, {{0, 0}, {2, 0}, {2, 2}}}));
  EXPECT_NE(a, (AreaAppearance{20, {{0, 0}, {2, 0}}}));
}

// A story source's number sits at any byte of a source: it keeps every value, order and
// sameness of a number, read from a list whose sources lie at every offset.
TEST(CodexIndexes, StorySourceNumbersKeepTheirValueAndOrder) {
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  const std::array<std::int32_t, 7> numbers = {kLeast, -65536, -1, 0, 1, 0x01020304, kMost};
  std::vector<ItemSource> list;
  for (const std::int32_t n : numbers) {
    list.emplace_back(std::in_place_type<DrainSource>, std::uint16_t{7}, std::uint8_t{1});
    list.emplace_back(std::in_place_type<StorySource>, n, std::uint8_t{5}, std::uint8_t{2}, std::uint8_t{9});
  }
  std::vector<ItemSource> copied = list;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    const auto* story = std::get_if<StorySource>(&copied[2 * i + 1]);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->number, numbers[i]);
    EXPECT_EQ(*story, (StorySource{numbers[i], 5, 2, 9}));
    EXPECT_EQ(story->category, 5);
    EXPECT_EQ(story->place_kind, 2);
    EXPECT_EQ(story->floor, 9);
    if (i > 0) {
      EXPECT_LT(copied[2 * i - 1], copied[2 * i + 1]);
      EXPECT_LT((StorySource{numbers[i - 1], 9, 9, 9}), (StorySource{numbers[i], 0, 0, 0}));
    }
  }
  EXPECT_EQ(copied, list);
}

TEST(CodexIndexes, StoryAreasGiveTreasureAndEnemiesOnce) {
  test::FixtureGroups g = test::case_volume();
  // A second record of the same story area: it adds nothing.
  g.area.event_areas.push_back(g.area.event_areas[0]);
  g.fieldui.item_box_list = std::vector<std::vector<std::int32_t>>(12, std::vector<std::int32_t>(140, (2 << 16) | 9));
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  const auto story = of_kind<StorySource>(sources_of(c, {0, 2, 9}));
  ASSERT_FALSE(story.empty());
  for (const StorySource& s : story) {
    EXPECT_EQ(s.number, 20);
    EXPECT_EQ(s.category, 0);
  }
  const auto area = area_detail(c.areas, 1, 1, 2, 4);
  ASSERT_TRUE(area);
  EXPECT_EQ(story.size(), area->places.size());
}

// Item (0, 0, 0)'s story sources, from places that read zeros inside their row and from
// places outside it alike, come after the item's sources from the earlier steps, in the
// order the area's page lists them, with only drains after them.
TEST(CodexIndexes, ItemZerosStorySourcesComeInWalkOrderAfterItsOtherSources) {
  // A short row with its even columns empty: a window reads zeros inside the row, lies
  // across one of its edges, or lies wholly outside it.
  std::vector<std::int32_t> row(12);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j % 2 == 0 ? 0 : (1 << 16) | static_cast<std::int32_t>(j + 1);
  for (const std::int32_t worth : {-30, -9, -6, -2, 0, 3, 7, 9, 12, 30}) {
    SCOPED_TRACE(worth);
    test::FixtureGroups g = test::case_volume();
    g.area.event_areas[0].treasure_worth = worth;
    g.fieldui.item_box_list.assign(12, row);
    g.fieldui.suka_item_box_list.assign(5, row);
    // On a later volume a shop's word 0 is item (0, 0, 0): a source from before the story step.
    g.fieldui.item_shop = {{0, -1}};
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
    const auto area = area_detail(c.areas, 1, 1, 2, 4);
    ASSERT_TRUE(area);
    std::vector<StorySource> want;
    for (const TreasureSource& t : area->treasure)
      for (const ItemKey& key : t.items)
        if (key == ItemKey{0, 0, 0}) want.push_back({20, t.category, t.place_kind, t.floor});
    ASSERT_FALSE(want.empty());
    const std::pmr::vector<ItemSource>* list = sources_of(c, {0, 0, 0});
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->empty());
    EXPECT_TRUE(std::holds_alternative<ShopSource>(list->front()));
    std::size_t at = 0;
    while (at < list->size() && !std::holds_alternative<StorySource>((*list)[at])) ++at;
    std::vector<StorySource> story;
    for (; at < list->size() && std::holds_alternative<StorySource>((*list)[at]); ++at)
      story.push_back(std::get<StorySource>((*list)[at]));
    EXPECT_EQ(story, want);
    // The fixture's enemies with an empty drain word drain item (0, 0, 0): they come last.
    EXPECT_LT(at, list->size());
    for (; at < list->size(); ++at) EXPECT_TRUE(std::holds_alternative<DrainSource>((*list)[at])) << at;
  }
}

// Every enemy's drains, listed without a look for an equal one: under each item, its
// drains are the enemies' drains of that item in enemy order, each once, on the case
// volume and on a full-size one.
TEST(CodexIndexes, DrainsAreEachEnemysDrainsInEnemyOrder) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    const test::FixtureGroups g = full ? test::full_size_volume() : test::case_volume();
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
    std::map<ItemKey, std::vector<DrainSource>> want;
    std::size_t drains = 0;
    for (const CodexEnemy& e : c.enemies)
      for (const auto& [rarity, key] : e.drain_items) {
        want[key].push_back({e.index, rarity});
        ++drains;
      }
    ASSERT_GT(drains, 2u);
    std::size_t listed = 0;
    for (const auto& [key, list] : c.sources) {
      const auto got = of_kind<DrainSource>(&list);
      listed += got.size();
      const auto it = want.find(key);
      EXPECT_EQ(got, it == want.end() ? std::vector<DrainSource>{} : it->second) << key.text();
    }
    EXPECT_EQ(listed, drains);
  }
}

// Only the first record of a number is read: an unflagged first record leaves the area
// out, though a later record of the same number is flagged.
TEST(CodexIndexes, TheFirstRecordOfAStoryNumberDecides) {
  test::FixtureGroups g = test::case_volume();
  g.fieldui.item_box_list = std::vector<std::vector<std::int32_t>>(12, std::vector<std::int32_t>(140, (2 << 16) | 9));
  ASSERT_NE(g.area.event_areas[0].flag, 0);
  EventArea unflagged = g.area.event_areas[0];
  unflagged.flag = 0;
  g.area.event_areas.insert(g.area.event_areas.begin(), unflagged);
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  for (const StorySource& s : of_kind<StorySource>(sources_of(c, {0, 2, 9}))) EXPECT_NE(s.number, 20);
}

}  // namespace
}  // namespace tovel::codex

namespace tovel::codex {
namespace {

// The index passes over each story area's places without keeping them; what it lists
// must be what the area's page shows, place by place, over a whole volume's story areas.
TEST(CodexIndexes, StorySourcesAreTheAreaPagesTreasureOfEveryStoryArea) {
  const test::FixtureGroups g = test::full_size_volume();
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  std::map<ItemKey, std::vector<StorySource>> want;
  std::set<std::int32_t> seen;
  std::size_t areas = 0;
  for (const CodexStoryArea& s : c.areas.story_areas) {
    if (!seen.insert(s.number).second || s.server == kNoServer || (s.flag & 1) == 0) continue;
    const auto area = area_detail(c.areas, s.server, s.words[0], s.words[1], s.words[2]);
    if (!area) continue;
    ++areas;
    for (const TreasureSource& t : area->treasure)
      for (const ItemKey& key : t.items) want[key].push_back({s.number, t.category, t.place_kind, t.floor});
  }
  ASSERT_GT(areas, 10u) << "the fixture's story areas make too few areas to show anything";
  std::size_t listed = 0;
  for (const auto& [key, list] : c.sources) {
    const auto got = of_kind<StorySource>(&list);
    listed += got.size();
    const auto it = want.find(key);
    EXPECT_EQ(got, it == want.end() ? std::vector<StorySource>{} : it->second) << key.text();
  }
  std::size_t wanted = 0;
  for (const auto& [key, list] : want) wanted += list.size();
  EXPECT_EQ(listed, wanted);
}

TEST(CodexIndexes, EnemiesAppearInStoryAreasOnceAndInGeneratedLists) {
  test::FixtureGroups g = test::case_volume();
  // Server 1: the story areas' group (6) holds enemy 7 only, Water's (1) enemies 8 and 9.
  g.battle.enemy_lists.resize(5);
  g.battle.enemy_list_ends.resize(5);
  g.battle.enemy_lists[1][6].list = std::vector<std::int32_t>(10, 7);
  g.battle.enemy_lists[1][1].list = std::vector<std::int32_t>{8, 9, 70000};
  // A second record of the same story area adds nothing.
  g.area.event_areas.push_back(g.area.event_areas[0]);
  const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
  const auto area = area_detail(c.areas, 1, 1, 2, 4);
  ASSERT_TRUE(area);
  AreaAppearance want{20, {}};
  for (const AreaPlace& p : area->places) want.places.emplace_back(p.kind, p.floor);
  ASSERT_TRUE(c.appearances.contains(7));
  EXPECT_EQ(c.appearances.at(7), (std::pmr::vector<EnemyAppearance>{want}));
  EXPECT_EQ(c.appearances.at(8), (std::pmr::vector<EnemyAppearance>{GeneratedAppearance{1, 1}}));
  EXPECT_EQ(c.appearances.at(9), (std::pmr::vector<EnemyAppearance>{GeneratedAppearance{1, 1}}));
  EXPECT_FALSE(c.appearances.contains(static_cast<std::uint16_t>(70000 & 0xFFFF)));
}

// Who is met where, against the areas' own pages and the generated lists read as they
// stand: each story area (the first record of a number) once for each enemy met there,
// then each server's and element's list once, though a list names an enemy again or
// names one a story area has; on the case volume with such lists and on a full-size one.
TEST(CodexIndexes, AppearancesAreEachStoryAreaAndGeneratedListOnce) {
  struct Case {
    const char* name;
    bool full;
  } kCases[] = {{"the case volume", false}, {"a full-size volume", true}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    test::FixtureGroups g = k.full ? test::full_size_volume() : test::case_volume();
    g.battle.enemy_lists.resize(std::max<std::size_t>(g.battle.enemy_lists.size(), 5));
    g.battle.enemy_list_ends.resize(g.battle.enemy_lists.size());
    for (std::size_t server = 0; server < 5; ++server) {
      g.battle.enemy_lists[server][6].list = std::vector<std::int32_t>{7, 8, 7};
      g.battle.enemy_lists[server][1].list = std::vector<std::int32_t>{8, 9, 8, 7, 9};
    }
    g.battle.enemy_lists[2][3].list = std::vector<std::int32_t>{9, 9};
    g.area.event_areas.push_back(g.area.event_areas[0]);
    const Codex c = Codex::from_groups(g.groups(), Volume::from_index(1));
    std::map<std::uint16_t, std::pmr::vector<EnemyAppearance>> want;
    const auto add = [&](std::uint16_t id, const EnemyAppearance& a) {
      auto& list = want[id];
      if (std::ranges::find(list, a) == list.end()) list.push_back(a);
    };
    std::set<std::int32_t> seen;
    std::size_t story = 0;
    for (const CodexStoryArea& s : c.areas.story_areas) {
      if (!seen.insert(s.number).second || s.server == kNoServer || (s.flag & 1) == 0) continue;
      const auto area = area_detail(c.areas, s.server, s.words[0], s.words[1], s.words[2]);
      if (!area) continue;
      std::map<std::uint16_t, AreaAppearance> met;
      for (const AreaPlace& p : area->places)
        for (std::uint16_t id : p.enemies) {
          auto& places = met.try_emplace(id, AreaAppearance{s.number, {}}).first->second.places;
          if (places.empty() || places.back() != std::pair{p.kind, p.floor}) places.emplace_back(p.kind, p.floor);
        }
      for (const auto& [id, a] : met) add(id, a);
      story += met.size();
    }
    ASSERT_GT(story, 0u);
    std::size_t generated = 0;
    for (std::int32_t server = 0; server < 5; ++server)
      for (std::int32_t element = 0; element < 6; ++element)
        if (const auto words = battle_rules::enemy_list_group(c.areas.encounters, server, element))
          for (std::uint32_t id : *words)
            if (id <= 0xFFFF) {
              add(static_cast<std::uint16_t>(id), GeneratedAppearance{static_cast<std::uint8_t>(server),
                                                                      static_cast<std::uint8_t>(element)});
              ++generated;
            }
    ASSERT_GT(generated, 0u);
    EXPECT_EQ(c.appearances.size(), want.size());
    for (const auto& [id, list] : want) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(c.appearances.contains(id));
      EXPECT_EQ(c.appearances.at(id), list);
    }
  }
}

// A built codex's indexes live in its arena. Every way a codex is copied, moved or put
// over another must leave indexes that read the same once the codex they came from, and
// the one they were put over, are gone; a copy's are on the heap, its own.
TEST(CodexIndexes, CopiesAndMovesKeepTheIndexesWholeAfterTheirCodexIsGone) {
  test::FixtureGroups g = test::full_size_volume();
  // Enemies met in generated lists too, so that every index has lists.
  g.battle.enemy_lists.resize(std::max<std::size_t>(g.battle.enemy_lists.size(), 5));
  g.battle.enemy_list_ends.resize(g.battle.enemy_lists.size());
  for (std::size_t server = 0; server < 5; ++server) g.battle.enemy_lists[server][1].list = {8, 9, 8, 7, 9};
  const auto built = [&g] { return Codex::from_groups(g.groups(), Volume::from_index(1)); };
  const Codex want = built();
  ASSERT_FALSE(want.sources.empty());
  ASSERT_FALSE(want.takers.empty());
  ASSERT_FALSE(want.appearances.empty());
  std::pmr::memory_resource* const heap = std::pmr::get_default_resource();
  EXPECT_NE(want.sources.get_allocator().resource(), heap);
  struct Case {
    const char* name;
    bool on_heap;
    std::function<Codex()> make;
  };
  // A codex copied over `over`, the one copied from gone before `over` is read.
  const auto copied_over = [&](Codex over) {
    {
      const Codex from = built();
      over = from;
    }
    return over;
  };
  const Case kCases[] = {
      {"moved", false, [&] { Codex from = built(); return Codex(std::move(from)); }},
      {"copied", true, [&] { const Codex from = built(); return Codex(from); }},
      {"moved over a built codex", false,
       [&] {
         Codex over = built();
         over = built();
         return over;
       }},
      {"copied over a built codex", false, [&] { return copied_over(built()); }},
      {"copied over an empty codex", true, [&] { return copied_over(Codex{}); }},
      {"moved over an empty codex", true,
       [&] {
         Codex over;
         over = built();
         return over;
       }},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const Codex c = k.make();
    EXPECT_EQ(c.sources, want.sources);
    EXPECT_EQ(c.takers, want.takers);
    EXPECT_EQ(c.appearances, want.appearances);
    EXPECT_EQ(c.sources.get_allocator().resource() == heap, k.on_heap);
  }
}

}  // namespace
}  // namespace tovel::codex
