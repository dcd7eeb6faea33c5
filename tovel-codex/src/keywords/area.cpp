// A volume's gate words and story areas, and the area three words make on a server.
#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "area_walk.h"
#include "tovel/codex/keywords.h"
#include "tovel/data/area.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/fatal.h"
#include "tovel/data/fieldui.h"

namespace tovel::codex {

namespace {

constexpr std::uint32_t kDungeonSize = 1;

// Into `out`, empty: the settings are written where the keyword keeps them.
void word_settings(const Keyword& k, WordSettings& out) {
  const std::array<std::int32_t, WordSettings::kKinds> values = {k.field_type, k.dungeon_size,   k.sky,
                                                                 k.hills,      k.scenery,        k.area_level,
                                                                 k.enemy_strength, k.treasure_worth, k.magic_circles};
  for (std::uint32_t kind = 0; kind < values.size(); ++kind) {
    // The dungeon size leaves 0 unset, every other attribute 255.
    const bool sets = kind == kDungeonSize ? values[kind] >= 1 : values[kind] != kUnset;
    if (sets) out.push_back({kind, values[kind]});
  }
}

// The same element rule the world's areas take from their field type and sky.
std::uint8_t area_element(std::uint32_t kind, std::int32_t sky) {
  return static_cast<std::uint8_t>(tovel::area_kind(static_cast<std::int32_t>(kind), sky));
}

// The codex's own weather and time by sky; past a row the time is night, which the
// ambient systems' table leaves open.
struct SkyRow {
  std::vector<std::uint32_t> weather;
  std::uint32_t weather_beyond;
  std::vector<std::uint32_t> time;
};
const SkyRow& sky_row(std::uint32_t kind) {
  static const SkyRow kPlain{{0, 0, 0, 1}, 0, {0, 1, 2, 0}};
  static const SkyRow kWet{{0, 0, 0, 1, 2, 2, 3, 3}, 0, {0, 1, 2, 0, 0, 2, 0}};
  static const SkyRow kSnow{{4, 4, 4, 4}, 5, {0, 1, 2, 0, 0}};
  if (kind == 4 || (kind >= 7 && kind <= 10)) return kWet;
  if (kind == 5 || kind == 6) return kSnow;
  return kPlain;
}

bool single_floor(std::uint8_t type) { return type == 8 || type == 9; }

// An item word's key as one number (group, table, index from the top), by its category
// (the word's top half): categories above 15 name nothing, and have no top here.
std::uint32_t key_top(std::uint32_t category) {
  const std::optional<ItemKey> key = ItemKey::of_category(category, 0);
  return std::uint32_t{key->group} << 24 | std::uint32_t{key->table} << 16;
}
const std::array<std::uint32_t, 16> kKeyTops = [] {
  std::array<std::uint32_t, 16> tops{};
  for (std::uint32_t c = 0; c < tops.size(); ++c) tops[c] = key_top(c);
  return tops;
}();
const ItemKey kZeroKey = *ItemKey::of_category(0, 0);

// AreaTable::dungeon_type_of asks the process's store for the dungeon group; the codex
// reads its own, so it puts the same question to the group it was given. `event` is the
// area code's row, as the index finds it.
DungeonTypePair dungeon_types_of(const AreaTables& areas, const EventArea* event, const AreaInfo& r) {
  if (!areas.dungeon) return {};
  const DungeonTypes& types = areas.dungeon->types;
  if (r.code == 0) return types.dungeon_type(r.field_type, 0, 0, false);
  const std::int32_t kind = event != nullptr && event->dungeon_kind == 3 ? 3 : 0;
  return types.dungeon_type(r.field_type, static_cast<std::int32_t>(r.code), kind, false);
}

}  // namespace

void WordSettings::push_back(const WordSetting& s) {
  if (size_ == items_.size()) tovel::fatal("a word set more than its nine kinds");
  items_[size_++] = s;
}

std::string WordSetting::text() const {
  switch (kind) {
    case 0: return "the kind of field";
    case 1: return "the dungeon's size";
    case 2: return "the sky";
    case 3: return "the hills";
    case 4: return "the scenery";
    case 5: return fmt::format("the area level ({})", value);
    case 6: return fmt::format("the enemies' strength ({:+})", value);
    case 7: return fmt::format("the treasure's worth ({:+})", value);
    default: return "the magic circles";
  }
}

const CodexKeyword* AreaTables::keyword(std::int32_t id) const {
  for (const CodexKeyword& k : keywords)
    if (k.id == id) return &k;
  return nullptr;
}

AreaTables area_tables(const AreaGroups& groups, std::uint8_t volume) {
  AreaTables out;
  out.table = groups.area;
  if (groups.area) out.index = AreaIndex{*groups.area};
  out.dungeon = groups.dungeon;
  out.fieldui = groups.fieldui;
  out.volume = volume;
  if (groups.battle) {
    out.encounters = battle_rules::paired_rows(groups.battle->enemy_lists, groups.battle->enemy_list_ends);
    out.enemy_levels.reserve(groups.battle->enemies.size());
    for (const qrEnemyTable& e : groups.battle->enemies) out.enemy_levels.push_back(e.e0.level);
  }
  if (!groups.area) return out;
  const AreaTable& t = *groups.area;

  // 1. One keyword per record, in table order. Each is filled where it stays: a keyword
  //    or story area put together on the stack and then copied is read back in wide
  //    loads across the narrower stores just made, which wait for them. The keywords
  //    are cleared all at once first; one cleared at each step was cleared by a string
  //    instruction whose stores the parse's first read of the text then waited for.
  out.keywords.resize(t.keywords.size());
  for (std::size_t i = 0; i < t.keywords.size(); ++i) {
    const Keyword& k = t.keywords[i];
    CodexKeyword& kept = out.keywords[i];
    kept.name.assign_parsed(k.word);
    word_settings(k, kept.settings);
    kept.id = k.id;
    kept.priority = k.rank;
    kept.position = static_cast<std::uint8_t>(std::min<std::uint32_t>(k.position, 2));
    kept.table = k.table;
  }

  // 2. The story areas: the rows the console's search reaches, one fewer when the coded
  //    rows are missing.
  const std::size_t limit = std::min(t.event_areas.size(), t.code_areas.empty() ? std::size_t{126} : std::size_t{127});
  out.story_areas.reserve(limit);
  for (std::size_t i = 0; i < limit; ++i) {
    const EventArea& e = t.event_areas[i];
    CodexStoryArea& s = out.story_areas.emplace_back();
    s.number = static_cast<std::int32_t>(e.code);
    s.complete = 1;
    for (std::size_t p = 0; p < 3; ++p) {
      const Keyword* found = e.words[p] ? out.index.keyword_named(static_cast<std::uint32_t>(p), *e.words[p]) : nullptr;
      s.words[p] = found ? found->id : 0;
      if (!found) s.complete = 0;
    }
    s.flag = e.flag != 0 ? 1 : 0;
    s.server = e.server >= 0 && e.server <= 4 ? static_cast<std::uint8_t>(e.server) : kNoServer;
  }
  return out;
}

InsidePlaces inside_places(std::int64_t treasure_level, bool lake, std::uint32_t places, std::size_t cells) {
  // Place 0 starts at first_low, place j >= 1 at treasure_level + j.
  const std::int64_t first_low = treasure_level + (lake ? 1 : 0);
  const auto at_most_places = [&](std::int64_t j) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, places));
  };
  // The first place whose window reaches column 0: its start is at least -4.
  const std::uint32_t from = first_low >= -4 ? 0 : at_most_places(-4 - treasure_level);
  // The first place from there whose start is at or past the row's end (no start is,
  // past column 129, when the row is longer than that).
  std::uint32_t to = places;
  if (cells == 0) to = from;
  else if (cells <= 129) to = from == 0 && first_low >= static_cast<std::int64_t>(cells)
                                  ? 0
                                  : at_most_places(std::max<std::int64_t>({from, 1, static_cast<std::int64_t>(cells) - treasure_level}));
  if (from >= to) return {places, places};
  return {from, to};
}

namespace {

bool walk_indexed(const AreaTables& areas, const AreaIndex& t, std::uint8_t server, std::int32_t a, std::int32_t b,
                  std::int32_t c, AreaDetail& d, AreaVisitor& visit);

}  // namespace

bool walk_area(const AreaTables& areas, std::uint8_t server, std::int32_t a, std::int32_t b, std::int32_t c,
               AreaDetail& d, AreaVisitor& visit) {
  if (!areas.table) return false;
  // The tables' own index, or one made here for tables put together without it. The
  // index made here lives in a call of its own: an empty optional index on this frame
  // was cleared whole at every walk, once for each story area an open describes.
  if (areas.index.table() == areas.table) return walk_indexed(areas, areas.index, server, a, b, c, d, visit);
  const AreaIndex own{*areas.table};
  return walk_indexed(areas, own, server, a, b, c, d, visit);
}

namespace {

bool walk_indexed(const AreaTables& areas, const AreaIndex& t, std::uint8_t server, std::int32_t a, std::int32_t b,
                  std::int32_t c, AreaDetail& d, AreaVisitor& visit) {
  // 1. The record the words make, without the save's code-G variant.
  auto found = t.area_from_words(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                 static_cast<std::uint32_t>(c), server, false);
  if (!found) return false;
  const AreaInfo& r = *found;

  // 2. The element of the field.
  d.element = area_element(r.field_type, r.sky);

  // 3. An area code makes a story area, with or without its row.
  const EventArea* story_row = r.code != 0 ? t.area_row(r.code, false) : nullptr;
  if (r.code != 0) d.story = r.code;

  // 4. The enemy level; a story area's encounters have no element.
  std::int64_t enemy_level = 25LL * r.area_level - 15 + r.enemy_strength;
  std::int32_t encounter_element = d.element;
  if (r.code != 0) {
    if (story_row && story_row->enemy_strength != kUnset) enemy_level = story_row->enemy_strength;
    enemy_level = std::max<std::int64_t>(enemy_level, 0);
    encounter_element = 6;
  }
  const auto level_of = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
  };
  // The first three foes at a level, in a buffer of this walk: asked once a place, a
  // vector a call was a heap block made and freed at every place of every area.
  std::array<std::uint32_t, 3> foe_ids;
  const auto foes = [&](std::int64_t level) {
    const std::size_t found = battle_rules::encounter_foes(areas.volume, areas.encounters, server, encounter_element,
                                                           level_of(level), foe_ids);
    return std::span<const std::uint32_t>(foe_ids.data(), found);
  };

  // 5. The battle level: the strongest of the field's first three foes.
  std::int32_t battle_level = 0;
  for (std::uint32_t id : foes(enemy_level))
    if (id < areas.enemy_levels.size()) battle_level = std::max<std::int32_t>(battle_level, areas.enemy_levels[id]);
  d.battle_level = battle_level;

  // 6, 7. The dungeon's types and floors.
  const DungeonTypePair types = dungeon_types_of(areas, story_row, r);
  const bool lake = r.field_type == 4;
  const std::uint8_t picked = lake ? types.other_floors : types.first_floor;
  std::optional<std::int32_t> story_floors;
  if (r.code != 0 && areas.dungeon)
    story_floors = dungeon_floor_count(*areas.dungeon, static_cast<std::int32_t>(r.code), lake ? 1 : 0);
  std::uint32_t floors = 0;
  if (story_floors) {
    floors = static_cast<std::uint32_t>(std::max(*story_floors, 0));
  } else {
    d.generated_dungeon = true;
    if (single_floor(picked)) floors = 1;
    else if (r.first_is_131) floors = 4;
    else floors = static_cast<std::uint32_t>(std::max(r.dungeon_size, 0));
  }
  d.floors = floors;

  // 8, 9. The places and who is met there; on volumes 2 to 4 a single-floor type keeps
  //       the area's own level.
  const bool later_volume = areas.volume >= 1;
  std::array<std::uint16_t, 3> met;
  const std::uint32_t floor_places = std::min<std::uint32_t>(floors, 255);
  // The places in order: the field or the lake first, then floor f as place f + 1, in
  // one loop.
  const std::uint8_t first_kind = lake ? 1 : 0;
  const std::int64_t first_level =
      !lake ? enemy_level : later_volume && single_floor(types.first_floor) ? enemy_level : enemy_level + 1;
  const bool floors_keep_level = later_volume && single_floor(picked);
  for (std::uint32_t j = 0; j <= floor_places; ++j) {
    const auto [kind, floor] = place_at(first_kind, j);
    const std::int64_t level = j == 0 ? first_level : floors_keep_level ? enemy_level : enemy_level + j;
    std::size_t count = 0;
    for (std::uint32_t id : foes(level))
      if (id <= 0xFFFF) met[count++] = static_cast<std::uint16_t>(id);
    visit.place(kind, floor, std::span<const std::uint16_t>(met.data(), count));
  }

  // 10, 11. The treasure of every category at every place.
  std::int64_t treasure_level = 25LL * r.area_level - 15 + r.treasure_worth;
  if (story_row) treasure_level = story_row->treasure_worth;
  if (areas.fieldui) {
    const FieldUi& ui = *areas.fieldui;
    const std::array<const fieldui::ItemLists*, 6> tables = {&ui.item_box_list,  &ui.danger_item_box_list,
                                                    &ui.suka_item_box_list, &ui.area_item_list,
                                                    &ui.idol_item_list, &ui.idol_sub_item_list};
    for (std::uint8_t cat = 0; cat < 6; ++cat) {
      const std::int64_t row = cat == 2 || cat == 5 ? std::int64_t{server} : std::int64_t{server} * 6 + d.element;
      // The console read past its rows into zeros: a row or column outside the table, or
      // a negative column, is entry 0, which is item (0, 0, 0) and so is kept.
      const fieldui::ItemLists& table = *tables[cat];
      std::span<const std::int32_t> cells;
      if (row >= 0 && static_cast<std::size_t>(row) < table.size()) cells = table[static_cast<std::size_t>(row)];
      const std::uint32_t places = 1 + floor_places;
      // A window wholly before the row or past its end reads five zeros: item (0, 0, 0)
      // alone, as on every floor above a short row's last column.
      const auto [inside_from, inside_to] = inside_places(treasure_level, lake, places, cells.size());
      if (inside_from > 0) visit.lone_item(cat, kZeroKey, first_kind, 0, inside_from);
      for (std::uint32_t j = inside_from; j < inside_to; ++j) {
        const auto [kind, floor] = place_at(first_kind, j);
        const std::int64_t place = kind == 0 ? -1 : kind == 1 ? 0 : floor;
        // The five entries sorted and each once, gathered in place. Each is sorted as one
        // number (group, table, index from the top): a key copied whole just after its
        // fields were written would wait on them.
        std::array<std::uint32_t, 5> sorted;
        std::size_t count = 0;
        for (std::int64_t i = 1; i <= 5; ++i) {
          // Columns past 128 read column 129.
          const std::int64_t column = std::min<std::int64_t>(treasure_level + place + i, 129);
          const auto at_column = static_cast<std::size_t>(column);
          const auto word = column >= 0 && at_column < cells.size() ? static_cast<std::uint32_t>(cells[at_column]) : 0u;
          if ((word >> 16) >= kKeyTops.size()) continue;
          const std::uint32_t k = kKeyTops[word >> 16] | (word & 0xFFFF);
          std::size_t at = count;
          while (at > 0 && k < sorted[at - 1]) --at;
          if (at > 0 && sorted[at - 1] == k) continue;
          // At most four keys move up: a loop, where a library move would be a call.
          for (std::size_t m = count; m > at; --m) sorted[m] = sorted[m - 1];
          sorted[at] = k;
          ++count;
        }
        std::array<ItemKey, 5> found;
        for (std::size_t n = 0; n < count; ++n)
          found[n] = {static_cast<std::uint8_t>(sorted[n] >> 24), static_cast<std::uint8_t>(sorted[n] >> 16 & 0xFF),
                      static_cast<std::uint16_t>(sorted[n] & 0xFFFF)};
        visit.treasure(kind, floor, cat, std::span<const ItemKey>(found.data(), count));
      }
      if (inside_to < places) visit.lone_item(cat, kZeroKey, first_kind, inside_to, places);
    }
  }

  // 12. Whether the field is drawn, and the story's own map.
  std::uint8_t state = 0;
  std::uint8_t flag = 0;
  if (story_row) d.story_map = story_row->value_4 != 0;
  if (lake || d.story_map) state = 2;
  else flag = story_row != nullptr && story_row->flag != 0 ? 1 : 0;  // the code's row, found once above

  // 13. Weather and time by sky.
  const SkyRow& row = sky_row(r.field_type);
  const auto sky = static_cast<std::size_t>(std::max(r.sky, 0));
  d.weather = sky < row.weather.size() ? row.weather[sky] : row.weather_beyond;
  d.time = sky < row.time.size() ? row.time[sky] : 2;

  // 14.
  d.record = r;
  d.field = {r.draws[0],
             r.field_type,
             static_cast<std::uint32_t>(r.sky),
             static_cast<std::uint32_t>(r.hills),
             static_cast<std::uint32_t>(r.scenery),
             r.code,
             flag,
             state};
  d.words = {a, b, c};
  d.server = server;
  return true;
}

}  // namespace

std::optional<AreaDetail> area_detail(const AreaTables& areas, std::uint8_t server, std::int32_t a,
                                      std::int32_t b, std::int32_t c) {
  // The page keeps every place and every treasure list.
  struct Keep final : AreaVisitor {
    AreaDetail& d;
    explicit Keep(AreaDetail& detail) : d(detail) {}
    void place(std::uint8_t kind, std::uint8_t floor, std::span<const std::uint16_t> enemies) override {
      d.places.push_back({kind, floor, {enemies.begin(), enemies.end()}});
    }
    void treasure(std::uint8_t place_kind, std::uint8_t floor, std::uint8_t category,
                  std::span<const ItemKey> items) override {
      d.treasure.push_back({place_kind, floor, category, {items.begin(), items.end()}});
    }
    void lone_item(std::uint8_t category, const ItemKey& item, std::uint8_t first_kind, std::uint32_t from,
                   std::uint32_t to) override {
      for (std::uint32_t j = from; j < to; ++j) {
        const auto [kind, floor] = place_at(first_kind, j);
        d.treasure.push_back({kind, floor, category, {item}});
      }
    }
  };
  AreaDetail d;
  Keep keep{d};
  if (!walk_area(areas, server, a, b, c, d, keep)) return std::nullopt;
  return d;
}

}  // namespace tovel::codex
