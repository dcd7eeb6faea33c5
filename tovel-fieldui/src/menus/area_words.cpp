// Area records from three keywords, the gate's keyword conditions and two small lookups.
// The generator, the rank order and the strongest-word-decides rule are the area
// module's, shared with the gate's own lookup; what differs is the field UI's: a word the
// copy lacks counts as an empty word instead of making no area, a pair of attributes is
// set or unset together, and the special areas' overrides come from the copied rows.
#include "tovel/fieldui/menus/area_words.h"

#include <algorithm>

#include "tovel/battle/tables.h"
#include "tovel/data/area.h"
#include "tovel/data/fatal.h"
#include "tovel/data/rng.h"
#include "tovel/data/savedata.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/personal.h"

namespace tovel::fieldui {

namespace {

// The area table is copied into keyword and special-area rows, which the lookups search from the
// front, so the first match wins. An area record starts from a seed made of three keyword ids; the
// draws give defaults, keywords replace them, and a matching special area replaces those in turn.
// The gate conditions are tested against the same rows. The last functions are separate lookups
// for foe levels, character names and set bytes in the save block.
constexpr std::size_t kSetBytes = 3324;

Bytes word_text(std::optional<std::string_view> text) { return text ? sjis::encode(*text) : Bytes{}; }

// A word the copy does not have: no name, id 0, rank 0, nothing set.
const AreaKeywordRow& empty_row() {
  static const AreaKeywordRow row = [] {
    AreaKeywordRow r;
    // The level attribute, index 1, uses 0 for unset where the others use kUnsetAttribute. Filling
    // it like the rest would make an empty word appear to set a level.
    r.attributes.fill(kUnsetAttribute);
    r.attributes[1] = 0;
    return r;
  }();
  return row;
}

// The pointer leads into the vector, so it holds only while the rows stay unchanged.
const AreaKeywordRow* row_by_id(const std::vector<AreaKeywordRow>& rows, std::int32_t id) {
  for (const auto& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

const SpecialAreaRow* special_by_code(const std::vector<SpecialAreaRow>& rows, std::int32_t code) {
  for (const auto& r : rows)
    if (r.code == code) return &r;
  return nullptr;
}

// The position must match as well as the name, unlike in word_id; -1 means that no such keyword
// stands there.
std::int32_t id_at(const std::vector<AreaKeywordRow>& rows, const Bytes& name, std::int32_t position) {
  for (const auto& r : rows)
    if (r.position == position && r.name == name) return r.id;
  return -1;
}

std::int32_t sub_kind_of(std::int32_t kind, std::int32_t source) {
  // A negative kind is one of the plain kinds (those up to 4).
  return limit_sky(kind < 0 ? 0u : static_cast<std::uint32_t>(kind), source);
}

}  // namespace

AreaWords AreaWords::from_table(const AreaTable& table, std::span<const std::uint16_t> character_table) {
  AreaWords w;
  w.keywords.reserve(table.keywords.size());
  for (const Keyword& k : table.keywords) {
    // area_from_words reads the attributes by index, taking 3 with 4 and 6 with 7 as pairs, so
    // this order must stay in step with it.
    w.keywords.push_back({sjis::encode(k.word), static_cast<std::int32_t>(k.position), k.id, k.rank,
                          {k.field_type, k.dungeon_size, k.sky, k.hills, k.scenery, k.area_level, k.enemy_strength,
                           k.treasure_worth, k.magic_circles}});
  }
  auto special = [](const EventArea& e) {
    return SpecialAreaRow{0,
                          {word_text(e.words[0]), word_text(e.words[1]), word_text(e.words[2])},
                          static_cast<std::int32_t>(e.code),
                          e.server,
                          e.magic_circles,
                          {e.enemy_strength, e.treasure_worth},
                          e.field_type,
                          e.sky};
  };
  // Event areas go in before code areas, so an event area wins when both carry the same code.
  for (const EventArea& e : table.event_areas) w.specials.push_back(special(e));
  for (const EventArea& e : table.code_areas) w.specials.push_back(special(e));
  for (std::size_t i = 0; i < w.values.size(); ++i) {
    const auto& pair = table.dungeon_data[i];
    // The first number fills the low half and the second the high half. Going through 32 unsigned
    // bits keeps a negative first number out of the high half: {-1, 2} becomes 0x00000002FFFFFFFF.
    w.values[i] =
        std::uint64_t(static_cast<std::uint32_t>(pair[0])) | std::uint64_t(static_cast<std::uint32_t>(pair[1])) << 32;
  }
  w.characters.assign(character_table.begin(), character_table.end());
  // The stored volume is one higher than the table's number, so volume_num 2 passes the volume > 2
  // test in area_from_words.
  w.volume = table.volume_num + 1;
  return w;
}

AreaWords AreaWords::load(std::int32_t volume_index, std::span<const std::uint16_t> character_table) {
  return from_table(store::area(Volume::from_index(static_cast<std::uint8_t>(volume_index))), character_table);
}

// The ids are turned into names, which must match a special area in the same order and under the
// same key. An unknown id gives 0, the same answer as no special area.
std::int32_t AreaWords::special_code(const std::array<std::int32_t, 3>& ids, std::int32_t key) const {
  std::array<const AreaKeywordRow*, 3> rows{};
  for (std::size_t i = 0; i < 3; ++i)
    if (!(rows[i] = row_by_id(keywords, ids[i]))) return 0;
  for (const auto& s : specials)
    if (s.key == key && s.names[0] == rows[0]->name && s.names[1] == rows[1]->name && s.names[2] == rows[2]->name)
      return s.code;
  return 0;
}

std::int32_t AreaWords::word_id(std::span<const std::uint8_t> name) const {
  for (const auto& r : keywords)
    if (std::ranges::equal(r.name, name)) return r.id;
  return -1;
}

// Ids 12, 34 and 56 give the seed 12034056. The seed uses the ids of the rows found, so an unknown
// id such as -1 adds 0, although the record keeps the ids as passed.
AreaRecord AreaWords::area_from_words(const std::array<std::int32_t, 3>& ids, std::int32_t key, bool flag) const {
  // 1. Each id's row, or the empty word.
  std::array<const AreaKeywordRow*, 3> rows{};
  for (std::size_t i = 0; i < 3; ++i) {
    const AreaKeywordRow* found = row_by_id(keywords, ids[i]);
    rows[i] = found ? found : &empty_row();
  }
  // 2. The order by rank.
  const auto order = rank_order({rows[0]->rank, rows[1]->rank, rows[2]->rank});
  // 3. The seed from the rows' ids: a missing word adds 0.
  const std::uint32_t x0 = static_cast<std::uint32_t>(rows[0]->id) * 1000000u +
                           static_cast<std::uint32_t>(rows[1]->id) * 1000u + static_cast<std::uint32_t>(rows[2]->id);
  // 4. Thirteen draws.
  Rng rng{x0, 0};
  std::array<std::uint32_t, 14> x{};
  x[0] = x0;
  // All thirteen draws are made whatever the words set, so one word's attributes cannot shift the
  // draws behind another value. x[1] to x[4] merely move the generator on.
  for (std::size_t i = 1; i < x.size(); ++i) x[i] = rng.next();
  const auto K = std::int32_t(x[5] % 11), R = std::int32_t(x[6] % 10), L = std::int32_t(x[7] % 10 + 1);
  const auto W = std::int32_t(x[8] % 3), X = std::int32_t(x[9] % 3), S5 = std::int32_t(x[10] % 5 + 1);
  // The remainder is made signed before 9 is taken off, giving -9 to 10; a remainder of 3 gives -6
  // instead of wrapping.
  const auto Z1 = std::int32_t(x[11] % 20) - 9, Z2 = std::int32_t(x[12] % 20) - 9, T = std::int32_t(x[13] % 3);
  // 5.-6. The strongest word that sets a value decides it.
  auto value = [&](std::size_t a, std::int32_t unset, std::int32_t fallback) {
    return ranked_value(order, {rows[0]->attributes[a], rows[1]->attributes[a], rows[2]->attributes[a]}, unset,
                        fallback);
  };
  auto pair = [&](std::size_t a, std::array<std::int32_t, 2> fallback) {
    // The walk starts at the strongest word, last in the order. One set attribute is enough to
    // take both, so the other may enter the record as kUnsetAttribute.
    for (std::size_t n = 3; n-- > 0;) {
      const auto& at = rows[order[n]]->attributes;
      if (at[a] != kUnsetAttribute || at[a + 1] != kUnsetAttribute)
        return std::array<std::int32_t, 2>{at[a], at[a + 1]};
    }
    return fallback;
  };
  AreaRecord r;
  r.seed = static_cast<std::int32_t>(x0);
  r.kind = value(0, kUnsetAttribute, K);
  r.level = value(1, 0, L);
  // The draw gives 1 to 10, so this catches levels set by a word: 12 becomes 1.
  if (r.level >= 11) r.level = 1;
  // The fallback is limited by the drawn kind K, even if a word has set another kind; the final
  // kind limits the result again below.
  std::int32_t source = value(2, kUnsetAttribute, sub_kind_of(K, R));
  r.p1 = pair(3, {W, X});
  r.size = value(5, kUnsetAttribute, S5);
  r.p2 = pair(6, {Z1, Z2});
  r.t = value(8, kUnsetAttribute, T);
  // 7. A special area's own values.
  r.code = special_code(ids, key);
  if (r.code != 0) {
    // This lookup goes by code alone, so the first row with the code supplies the values, even if
    // the names and key matched a later one.
    if (const SpecialAreaRow* s = special_by_code(specials, r.code)) {
      if (s->value_a != kUnsetAttribute) r.t = s->value_a;
      if (s->value_c != kUnsetAttribute) r.kind = s->value_c;
      if (s->value_d != kUnsetAttribute) source = s->value_d;
      // The two fixed pairs come before the row's own pair. If none of the three applies, p2 keeps
      // what the words or draws gave.
      if (flag && r.code == 'G') {
        r.p2 = {0x77, 0x77};
      } else if (volume > 2 && r.code == '/') {
        r.p2 = {0x4E, 0x7A};
      } else if (s->value_b[0] != kUnsetAttribute || s->value_b[1] != kUnsetAttribute) {
        r.p2 = s->value_b;
      }
    }
  }
  // 8.-9. The sub-kind the kind allows, and the record.
  r.sub_kind = sub_kind_of(r.kind, source);
  r.ids = ids;
  r.next = x[13];
  return r;
}

// Mode 0 bars the named area under its own key; mode 1 bars everything except that area under that
// key. A mode 1 condition whose code has no row therefore refuses all words, while mode 0 then
// does nothing.
bool AreaWords::words_allowed(const std::array<std::int32_t, 3>& ids, std::int32_t key,
                              std::span<const GateCondition, 16> conditions) const {
  bool allowed = true;
  for (const GateCondition& c : conditions) {
    bool same = false;
    const SpecialAreaRow* s = c.code >= 0 ? special_by_code(specials, c.code) : nullptr;
    if (s) {
      same = true;
      for (std::size_t p = 0; p < 3; ++p) same = same && id_at(keywords, s->names[p], std::int32_t(p)) == ids[p];
    }
    if (same) {
      if ((c.mode == 0 && s->key == key) || (c.mode == 1 && s->key != key)) allowed = false;
    } else if (c.mode == 1) {
      allowed = false;
    }
  }
  return allowed;
}

// Takes the highest level among the foes. Ids past the enemy table are skipped and negative levels
// count as 0, so a group without usable foes gives 0.
std::int32_t area_foe_level(const battle::Tables& tables, std::span<const battle_rules::EnemyList> lists,
                            std::int32_t row, std::int32_t group, std::int32_t start) {
  std::int32_t level = 0;
  for (const std::uint32_t foe : battle_rules::encounter_foes(tables.volume, lists, row, group, start, 3)) {
    if (foe >= tables.enemies.size()) continue;
    level = std::max<std::int32_t>(level, std::max<std::int16_t>(tables.enemies[foe].row.head.level, 0));
  }
  return level;
}

Bytes pc_name_text(const FieldUiFrame& frame, std::int32_t index) {
  const std::span<const std::uint8_t> name = pc_name_bytes(frame, index);
  return {name.begin(), name.end()};
}

// Index 0 is the name in the save; other indexes read character_names, where a negative one is
// clamped to entry 0. Missing data or an index past the end gives an empty span.
std::span<const std::uint8_t> pc_name_bytes(const FieldUiFrame& frame, std::int32_t index) {
  if (index == 0) {
    if (frame.context == nullptr || !frame.context->save) return {};
    return frame.context->save->character_name();
  }
  if (frame.personal == nullptr) return {};
  const std::size_t at = std::size_t(std::max(index, 0));
  const auto& names = frame.personal->character_names;
  return at < names.size() ? std::span<const std::uint8_t>(names[at]) : std::span<const std::uint8_t>{};
}

// Call it repeatedly to walk the set bytes; after true, the byte found is at range[0] - 1. With
// bytes 0, 5, 0, 1 and range {0, 4}, the calls leave {2, 4}, then {4, 4}, then return false. Bytes
// are read as signed, so 0x80 and above count as not set.
bool next_set_save_byte(std::array<std::int32_t, 2>& range, const SaveData& save) {
  for (std::int32_t i = range[0]; i < range[1]; ++i) {
    if (i < 0 || kSetBytes + std::size_t(i) >= SaveData::kSize) tovel::fatal("a set-byte range past the save block");
    if (save.i8_at(kSetBytes + std::size_t(i)) > 0) {
      range[0] = i + 1;
      return true;
    }
  }
  range[0] = range[1];
  return false;
}

}  // namespace tovel::fieldui
