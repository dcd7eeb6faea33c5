#include "tovel/codex/keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../src/keywords/area_walk.h"
#include "field_fixture.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/field/generate.h"

namespace tovel::codex {
namespace {

// Words for the area cases: every attribute a test looks at is set by a word, so no draw
// decides it.
AreaTable case_area() {
  AreaTable t;
  t.keywords = {
      {.word = "Hidden", .position = 0, .table = 1, .id = 1, .rank = 3, .field_type = 7, .sky = 5, .hills = 1,
       .scenery = 1, .enemy_strength = 0, .treasure_worth = 0},
      {.word = "Twin", .position = 0, .table = 1, .id = 131, .rank = 3, .field_type = 0, .dungeon_size = 7,
       .sky = 0, .hills = 0, .scenery = 0, .enemy_strength = 0, .treasure_worth = 0},
      {.word = "Old Gate", .position = 0, .table = 1, .id = 6, .rank = 3, .field_type = 4, .dungeon_size = 2,
       .sky = 1, .hills = 0, .scenery = 0, .enemy_strength = 0, .treasure_worth = 0},
      {.word = "Holy", .position = 1, .table = 1, .id = 2, .area_level = 1},
      {.word = "Deep", .position = 1, .table = 1, .id = 3, .area_level = 6},
      {.word = "Low", .position = 1, .table = 1, .id = 7, .area_level = 0},
      {.word = "Ground", .position = 2, .table = 1, .id = 4, .dungeon_size = 3},
      {.word = "Snow", .position = 2, .table = 1, .id = 5, .rank = 5, .field_type = 5, .dungeon_size = 2, .sky = 8},
      {.word = "ground", .position = 2, .table = 2, .id = 8},
  };
  t.event_areas = {
      {.code = 30, .words = {"Hidden", "Deep", "Snow"}, .server = 1, .enemy_strength = 40, .treasure_worth = 2},
      {.code = 31, .words = {"Hidden", "Holy", "Nowhere"}, .server = 5},
      {.code = 32, .words = {"Hidden", std::nullopt, "Ground"}, .server = 255, .flag = 1},
  };
  t.volume_num = 2;
  return t;
}

// Server s, group g holds foes 100 s + 10 g + 0..9; foe i has level i % 50.
std::vector<battle_rules::EnemyList> case_encounters() {
  std::vector<battle_rules::EnemyList> rows(5);
  for (std::uint32_t s = 0; s < 5; ++s)
    for (std::uint32_t g = 0; g < 7; ++g)
      for (std::uint32_t i = 0; i < 10; ++i) rows[s][g].words.push_back(100 * s + 10 * g + i);
  return rows;
}

struct AreaCase {
  AreaTable table = case_area();
  DungeonTable dungeon;
  FieldUi fieldui;
  AreaTables areas;

  AreaCase() {
    areas = area_tables({&table, &dungeon, &fieldui, nullptr}, 1);
    areas.encounters = case_encounters();
    for (int i = 0; i < 600; ++i) areas.enemy_levels.push_back(static_cast<std::int16_t>(i % 50));
  }
};

TEST(CodexKeywords, SettingsAreWhatTheWordSets) {
  const AreaCase c;
  struct Case {
    std::int32_t id;
    std::vector<std::string> texts;
  } kCases[] = {
      {2, {"the area level (1)"}},                      // dungeon size 0 sets nothing
      {7, {"the area level (0)"}},
      {5, {"the kind of field", "the dungeon's size", "the sky"}},  // area level 255 sets nothing
      {1, {"the kind of field", "the sky", "the hills", "the scenery", "the enemies' strength (+0)",
           "the treasure's worth (+0)"}},
      {4, {"the dungeon's size"}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.id);
    const CodexKeyword* word = c.areas.keyword(k.id);
    ASSERT_TRUE(word);
    std::vector<std::string> texts;
    for (const WordSetting& s : word->settings) texts.push_back(s.text());
    EXPECT_EQ(texts, k.texts);
  }
  EXPECT_EQ((WordSetting{6, -3}).text(), "the enemies' strength (-3)");
  EXPECT_EQ((WordSetting{7, 4}).text(), "the treasure's worth (+4)");
  EXPECT_EQ((WordSetting{8, 1}).text(), "the magic circles");
}

TEST(CodexKeywords, StoryAreasTakeTheirWordsAndServer) {
  const AreaCase c;
  ASSERT_EQ(c.areas.story_areas.size(), 3u);
  struct Case {
    std::uint32_t complete;
    std::array<std::int32_t, 3> words;
    std::int32_t number;
    std::uint8_t flag, server;
  } kCases[] = {
      {1, {1, 3, 5}, 30, 0, 1},
      {0, {1, 2, 0}, 31, 0, kNoServer},  // server 5 is none
      {0, {1, 0, 4}, 32, 1, kNoServer},  // no word B; "Ground" before "ground"
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CodexStoryArea& s = c.areas.story_areas[i];
    const auto& k = kCases[i];
    EXPECT_EQ(s.complete, k.complete);
    EXPECT_EQ(s.words, k.words);
    EXPECT_EQ(s.number, k.number);
    EXPECT_EQ(s.flag, k.flag);
    EXPECT_EQ(s.server, k.server);
  }
  // The console searched one row fewer when the coded rows are missing.
  AreaTable many;
  many.event_areas.resize(130);
  EXPECT_EQ(area_tables({&many, nullptr, nullptr, nullptr}, 1).story_areas.size(), 126u);
  many.code_areas.resize(1);
  EXPECT_EQ(area_tables({&many, nullptr, nullptr, nullptr}, 1).story_areas.size(), 127u);
}

TEST(CodexAreaDetail, WeatherTimeElementAndFloors) {
  AreaCase c;
  c.dungeon.types.tables[0] = 8;  // field kind 0: a single-floor first floor
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> words;
    std::uint8_t element;
    std::uint32_t weather, time, floors;
  } kCases[] = {
      {"kind 7 sky 5", {1, 2, 4}, 0, 2, 2, 3},
      {"kind 5 sky 4", {1, 2, 5}, 1, 5, 0, 2},
      {"131 on a single-floor type", {131, 2, 4}, 2, 0, 0, 1},
      {"a lake", {6, 2, 4}, 3, 0, 1, 2},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    const auto d = area_detail(c.areas, 0, k.words[0], k.words[1], k.words[2]);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->element, k.element);
    EXPECT_EQ(d->weather, k.weather);
    EXPECT_EQ(d->time, k.time);
    EXPECT_EQ(d->floors, k.floors);
    EXPECT_TRUE(d->generated_dungeon);
    EXPECT_EQ(d->words, k.words);
  }
  // Word A of id 131 makes four floors whatever the size, once the type is not single.
  c.dungeon.types.tables[0] = 0x0303;
  EXPECT_EQ(area_detail(c.areas, 0, 131, 2, 4)->floors, 4u);
  EXPECT_EQ(area_detail(c.areas, 0, 1, 2, 4)->floors, 3u);
  c.dungeon.types.tables[7] = 9;
  EXPECT_EQ(area_detail(c.areas, 0, 1, 2, 4)->floors, 1u);
  // Words at the wrong positions make no area.
  EXPECT_FALSE(area_detail(c.areas, 0, 2, 1, 4));
  EXPECT_FALSE(area_detail(c.areas, 0, 1, 2, 99));
}

TEST(CodexAreaDetail, PlacesMeetEnemiesByLevel) {
  const AreaCase c;
  // Level 1 (Holy): 25 - 15 + 0 = 10, past the group's ten words the run stays inside it.
  const auto d = area_detail(c.areas, 2, 1, 2, 4);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->places.size(), 4u);
  EXPECT_EQ(d->places[0].kind, 0);
  const auto field = battle_rules::encounter_foes(1, c.areas.encounters, 2, 0, 10, 3);
  ASSERT_EQ(field.size(), 3u);
  EXPECT_EQ(d->places[0].enemies, (std::vector<std::uint16_t>(field.begin(), field.end())));
  for (std::uint8_t f = 0; f < 3; ++f) {
    EXPECT_EQ(d->places[1 + f].kind, 2);
    EXPECT_EQ(d->places[1 + f].floor, f);
    const auto foes = battle_rules::encounter_foes(1, c.areas.encounters, 2, 0, 10 + f + 1, 3);
    EXPECT_EQ(d->places[1 + f].enemies, (std::vector<std::uint16_t>(foes.begin(), foes.end())));
  }
  std::int32_t highest = 0;
  for (std::uint32_t id : field) highest = std::max<std::int32_t>(highest, c.areas.enemy_levels[id]);
  EXPECT_EQ(d->battle_level, highest);
  EXPECT_FALSE(d->story);
  EXPECT_EQ(d->field.field_state, 0);
}

TEST(CodexAreaDetail, AStoryAreaUsesItsOwnLevelsWithoutAnElement) {
  const AreaCase c;
  const auto d = area_detail(c.areas, 1, 1, 3, 5);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->story, 30u);
  const auto field = battle_rules::encounter_foes(1, c.areas.encounters, 1, 6, 40, 3);
  EXPECT_EQ(d->places[0].enemies, (std::vector<std::uint16_t>(field.begin(), field.end())));
  EXPECT_EQ(d->field.area_code, 30u);
}

TEST(CodexAreaDetail, TreasureColumnsPastTheTableReadTheEdgeOrZero) {
  AreaCase c;
  // Category 0, server 0, element Earth (kind 7): row 0.
  c.fieldui.item_box_list = {std::vector<std::int32_t>(130, 0x00110000)};
  c.fieldui.item_box_list[0][129] = (2 << 16) | 7;
  // Level 6: 135 + 0 - 1 + 1 and on are all past 128, so every draw reads column 129.
  auto deep = area_detail(c.areas, 0, 1, 3, 4);
  ASSERT_TRUE(deep);
  ASSERT_EQ(deep->treasure.size(), 6 * deep->places.size());
  EXPECT_EQ(deep->treasure[0].category, 0);
  EXPECT_EQ(deep->treasure[0].place_kind, 0);
  EXPECT_EQ(deep->treasure[0].items, (std::vector<ItemKey>{{0, 2, 7}}));
  // Level 0: -15 and on is below the table: entry 0, item (0, 0, 0), once after the sort.
  auto low = area_detail(c.areas, 0, 1, 7, 4);
  ASSERT_TRUE(low);
  EXPECT_EQ(low->treasure[0].items, (std::vector<ItemKey>{{0, 0, 0}}));
  // Every pair of category and place has its source, also an empty one: the other
  // tables are empty, so they read entry 0 as well.
  for (const TreasureSource& s : low->treasure) EXPECT_EQ(s.items.size(), 1u);
  // Words above category 15 give nothing.
  c.fieldui.item_box_list[0][129] = 0x00100000;
  EXPECT_TRUE(area_detail(c.areas, 0, 1, 3, 4)->treasure[0].items.empty());
}

TEST(CodexAreaDetail, TreasureWindowsAcrossTheRowsEdgesReadZerosOutside) {
  // A short row, column j holding item (0, 1, j + 1): a window of five draws may start
  // before the row, end past it, or lie wholly outside it on either side.
  std::vector<std::int32_t> row(12);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = (1 << 16) | static_cast<std::int32_t>(j + 1);
  const auto entry = [&](std::int64_t column) {
    if (column < 0 || column >= static_cast<std::int64_t>(row.size())) return ItemKey{0, 0, 0};
    return ItemKey{0, 1, static_cast<std::uint16_t>(column + 1)};
  };
  // The story area on server 1 takes its treasure level from its row's worth.
  for (std::int32_t worth : {-9, -6, -5, -4, -2, 0, 5, 7, 8, 9, 11, 12, 20}) {
    SCOPED_TRACE(worth);
    AreaCase c;
    c.table.event_areas[0].treasure_worth = worth;
    c.areas = area_tables({&c.table, &c.dungeon, &c.fieldui, nullptr}, 1);
    c.areas.encounters = case_encounters();
    c.fieldui.item_box_list.assign(30, row);
    const auto d = area_detail(c.areas, 1, 1, 3, 5);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->story, 30u);
    // Each place once, in the places' order, whether its window reads the row or not.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> seen, places;
    for (const TreasureSource& s : d->treasure) {
      if (s.category != 0) continue;
      const std::int64_t place = s.place_kind == 0 ? -1 : s.place_kind == 1 ? 0 : s.floor;
      std::vector<ItemKey> want;
      for (std::int64_t i = 1; i <= 5; ++i) want.push_back(entry(worth + place + i));
      std::ranges::sort(want);
      want.erase(std::unique(want.begin(), want.end()), want.end());
      EXPECT_EQ(s.items, want) << "place " << int{s.place_kind} << " floor " << int{s.floor};
      seen.emplace_back(s.place_kind, s.floor);
    }
    for (const AreaPlace& p : d->places) places.emplace_back(p.kind, p.floor);
    EXPECT_EQ(seen, places);
  }
}

// The places whose window reads the row are found once per row from the window's rule:
// the same places as asking each place whether its five columns reach the row.
TEST(CodexAreaDetail, InsidePlacesAreThoseWhoseWindowReadsTheRow) {
  const auto reads_row = [](std::int64_t level, bool lake, std::uint32_t j, std::size_t cells) {
    const std::int64_t place = j == 0 ? (lake ? 0 : -1) : std::int64_t{j} - 1;
    const std::int64_t low = level + place + 1;
    return !(low + 4 < 0 || static_cast<std::size_t>(std::clamp<std::int64_t>(low, 0, 129)) >= cells);
  };
  for (const bool lake : {false, true})
    for (const std::int64_t level : {-300, -40, -10, -7, -6, -5, -4, -3, -1, 0, 1, 5, 60, 123, 124, 125, 128, 129,
                                     130, 400})
      for (const std::uint32_t places : {1u, 2u, 4u, 9u, 256u})
        for (const std::size_t cells : {0, 1, 3, 5, 12, 128, 129, 130, 140}) {
          const InsidePlaces got = inside_places(level, lake, places, cells);
          std::vector<bool> want(places), have(places);
          bool any = false;
          for (std::uint32_t j = 0; j < places; ++j) {
            want[j] = reads_row(level, lake, j, cells);
            have[j] = j >= got.from && j < got.to;
            any = any || want[j];
          }
          EXPECT_EQ(have, want) << "lake " << lake << " level " << level << " places " << places << " cells " << cells;
          if (!any) {
            EXPECT_EQ(got.from, places);
          }
          EXPECT_LE(got.from, got.to);
          EXPECT_LE(got.to, places);
        }
}

TEST(CodexAreaDetail, TreasureIsSortedByGroupTableAndIndexEachOnce) {
  AreaCase c;
  // Every five columns hold the same five entries, out of order and one twice, so each
  // place's five draws read all of them whatever the level.
  const std::array<std::int32_t, 5> entries = {(13 << 16) | 1, (1 << 16) | 9, (6 << 16) | 4, (1 << 16) | 9,
                                               (1 << 16) | 2};
  std::vector<std::int32_t> row(130);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = entries[j % entries.size()];
  c.fieldui.item_box_list.assign(30, row);
  // Word 2 sets area level 1: the draws start at column 10.
  const auto d = area_detail(c.areas, 0, 1, 2, 4);
  ASSERT_TRUE(d);
  const std::vector<ItemKey> sorted = {{0, 1, 2}, {0, 1, 9}, {1, 0, 4}, {2, 3, 1}};
  std::size_t seen = 0;
  for (const TreasureSource& s : d->treasure) {
    if (s.category != 0) continue;
    EXPECT_EQ(s.items, sorted);
    ++seen;
  }
  EXPECT_EQ(seen, d->places.size());
}

TEST(CodexGate, CommandFallsBackToIdsWhenANameIsShared) {
  const AreaCase c;
  const auto named = area_detail(c.areas, 0, 1, 2, 5);
  ASSERT_TRUE(named);
  EXPECT_EQ(gate_command(*named, c.areas.keywords), "gate Hidden Holy Snow");
  const auto shared = area_detail(c.areas, 0, 1, 2, 4);
  ASSERT_TRUE(shared);
  EXPECT_EQ(gate_command(*shared, c.areas.keywords), "gate 1 2 4");
}

TEST(CodexGate, WordsFromTheConsolesText) {
  AreaCase c;
  // Names that read as numbers, one at each position.
  c.areas.keywords.push_back({GameText::parse("10"), {}, 40, 0, 0, 1});
  c.areas.keywords.push_back({GameText::parse("20"), {}, 41, 0, 1, 1});
  c.areas.keywords.push_back({GameText::parse("30"), {}, 42, 0, 2, 1});
  using Ids = std::optional<std::array<std::int32_t, 3>>;
  struct Case {
    std::string text;
    Ids ids;
  } kCases[] = {
      {"Hidden Holy Snow", Ids{{1, 2, 5}}},
      {"  hidden\tHOLY   snow ", Ids{{1, 2, 5}}},
      {"Old Gate Holy Snow", Ids{{6, 2, 5}}},
      {"Old Gate Deep ground", Ids{{6, 3, 4}}},  // the first keyword of the name
      {"1 2 4", Ids{{1, 2, 4}}},
      {"+1 2 4", Ids{{1, 2, 4}}},
      {"2 1 4", std::nullopt},
      {"10 20 30", std::nullopt},  // numbers are ids only, never names
      {"10 20 30 ", std::nullopt},
      {"10 Holy 30", Ids{{40, 2, 42}}},
      {"1 2 99999999999", std::nullopt},
      {"Hidden Holy", std::nullopt},
      {"", std::nullopt},
      {"Hidden Holy Snow Snow", std::nullopt},
      {"Old Gate", std::nullopt},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(gate_words(c.areas.keywords, k.text), k.ids);
  }
  // A long pasted text stops at the longest name: no cut is tried past it.
  std::string pasted;
  for (int i = 0; i < 20000; ++i) pasted += "Old ";
  EXPECT_FALSE(gate_words(c.areas.keywords, pasted));
}

using Rgb = std::array<std::uint8_t, 3>;

Rgb pixel(const std::vector<std::uint8_t>& picture, int column, int row) {
  const auto at = static_cast<std::size_t>((row * 80 + column) * 3);
  return {picture[at], picture[at + 1], picture[at + 2]};
}

TEST(CodexFieldMap, PaintsTheGeneratedField) {
  const FieldTable table = tovel::test::expected_field_table();
  const FieldKey key{12345, 2, 1, 1, 1, 0, 0, 0};
  const auto picture = field_map(table, key);
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_EQ(picture->size(), 19200u);
  auto field = Field::generate(table, {12345, 2, 1, 1, 1, 0, false, false});
  ASSERT_TRUE(field);
  // The picture the rules make, worked out here pixel by pixel.
  std::vector<std::uint8_t> want(19200);
  const auto put = [&](int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= 80 || y >= 80) return;
    for (int i = 0; i < 3; ++i) want[static_cast<std::size_t>((y * 80 + x) * 3 + i)] = c[static_cast<std::size_t>(i)];
  };
  float lo = INFINITY, hi = -INFINITY;
  for (std::uint32_t b : field->map) {
    const float h = std::bit_cast<float>(b);
    if (!std::isnan(h)) lo = std::min(lo, h), hi = std::max(hi, h);
  }
  const float range = std::max(hi - lo, 1.0f);
  const Rgb shades[] = {{22, 58, 40}, {34, 84, 52}, {52, 112, 64}, {86, 140, 78}, {132, 170, 104}};
  ASSERT_EQ(field->map.size(), 6400u);
  for (int k = 0; k < 6400; ++k) {
    const float s = std::floor((std::bit_cast<float>(field->map[static_cast<std::size_t>(k)]) - lo) / range * 5.0f);
    put(k / 80, k % 80, shades[std::isnan(s) || s < 0 ? 0 : std::min(4, static_cast<int>(s))]);
  }
  for (const Object& o : field->objects)
    for (std::uint32_t x = o.x; x < o.x + o.w; ++x)
      for (std::uint32_t z = o.y; z < o.y + o.h; ++z)
        if (2 * x < 80 && 2 * z < 80)
          for (int d = 0; d < 4; ++d) put(static_cast<int>(2 * x) + d % 2, static_cast<int>(2 * z) + d / 2, {92, 64, 44});
  const auto marker = [&](std::array<std::uint32_t, 2> p, Rgb c) {
    for (int dz = -3; dz <= 4; ++dz)
      for (int dx = -3; dx <= 4; ++dx)
        put(static_cast<int>(2 * p[0]) + dx, static_cast<int>(2 * p[1]) + dz,
            dx == -3 || dx == 4 || dz == -3 || dz == 4 ? Rgb{16, 16, 16} : c);
  };
  if (field->entrance) marker(*field->entrance, {232, 72, 72});
  marker(field->start, {255, 224, 122});
  EXPECT_EQ(*picture, want);
  EXPECT_FALSE(field->objects.empty());
}

TEST(CodexFieldMap, MarkersAtTheEdgeAreCutAndFailuresAreText) {
  Field field;
  field.map.assign(6400, std::bit_cast<std::uint32_t>(1.0f));
  field.map[1] = 0x7FC00000;  // not a number: shade 0, no part in the range
  field.map[20 * 80 + 30] = std::bit_cast<std::uint32_t>(9.0f);
  field.start = {39, 39};
  field.entrance = std::array<std::uint32_t, 2>{0, 0};
  const auto p = paint_field(field);
  ASSERT_EQ(p.size(), 19200u);
  EXPECT_EQ(pixel(p, 0, 0), (Rgb{232, 72, 72}));   // inside the corner marker
  EXPECT_EQ(pixel(p, 4, 4), (Rgb{16, 16, 16}));    // its ring
  EXPECT_EQ(pixel(p, 79, 79), (Rgb{255, 224, 122}));
  EXPECT_EQ(pixel(p, 75, 75), (Rgb{16, 16, 16}));
  EXPECT_EQ(pixel(p, 10, 10), (Rgb{22, 58, 40}));  // the lowest height
  EXPECT_EQ(pixel(p, 20, 30), (Rgb{132, 170, 104}));  // height k at column k div 80, row k mod 80
  const auto failed = field_map(tovel::test::expected_field_table(), {1, 11, 0, 0, 0, 0, 0, 0});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "field type 11 is not 0-10");
}

}  // namespace
}  // namespace tovel::codex
