/*
 * Turns the stored rows of one volume into the tables the battle reads, with texts as Shift-JIS
 * and several records laid out as little-endian bytes. The path is load, then sources_from_store,
 * which converts row by row, then build, which moves the lists over, lets linked enemies share
 * kind blocks and checks the fixed sizes. A wrong fixed size stops the program, while a race table
 * that disagrees with itself is only logged. The lookups near the end return pointers into the
 * tables' own lists, or null for a row out of range.
 */
#include "tovel/battle/tables.h"

#include <bit>
#include <utility>

#include <fmt/core.h>

#include "tovel/battle/collect.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {

const log::Target kTablesLog{"tovel_battle::tables"};

// A fixed-size table taken whole, or the build stops naming it.
template <std::size_t N, class T>
std::array<T, N> fixed(const std::vector<T>& rows, std::string_view name) {
  // Checked before the copy, because more than N rows would run past the array and fewer would
  // leave default rows that look like real ones.
  if (rows.size() != N) tovel::fatal(fmt::format("{}'s size", name));
  std::array<T, N> out{};
  std::copy(rows.begin(), rows.end(), out.begin());
  return out;
}

// Each entry linked to another row takes that row's kind block. The pairs are found
// first and applied in row order, so two rows naming each other end with the first
// holding the second's block and the second copying that back: it keeps its own.
void fix_up_kinds(std::vector<EnemyEntry>& enemies) {
  // The whole block is replaced, reference and entry list included. Chains are not followed to
  // their end: if row 2 names 5 and row 5 names 9, row 2 gets the block 5 had before 5 takes the
  // one of 9.
  for (const auto& [i, n] : linked_rows(enemies)) enemies[i].kind_block = enemies[static_cast<std::size_t>(n)].kind_block;
}

// The first rows of the races should be the running totals of their sizes; the reading
// of the two columns rests on that, so a table that disagrees is worth a line.
void check_races(const std::vector<std::int32_t>& first, const std::vector<std::int32_t>& sizes) {
  // Sizes 3, 2, 4 need first rows 0, 3, 5. The size of the last race is added but compared with
  // nothing, and sizes must be at least as long as first, which build ensures by filling both
  // together.
  std::int64_t total = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first[i] != total) {
      // One line is enough, since after one wrong row the later ones usually disagree too. The
      // table is kept as read.
      kTablesLog.warn("races: first rows and sizes disagree");
      return;
    }
    total += sizes[i];
  }
}

// A missing text and an empty one both come out as empty bytes, so a caller that must tell them
// apart has to test the optional itself, as foe_row does.
Bytes text_bytes(const std::optional<std::string_view>& text) {
  return text ? sjis::encode(*text) : Bytes{};
}

Bytes first_text(const PackedTexts& texts) {
  if (!texts || texts->empty()) return {};
  return sjis::encode((*texts)[0]);
}

// The texts after the name: a skill's or an equipment's help lines.
std::vector<Bytes> later_texts(const PackedTexts& texts) {
  // Starts at entry 1 because first_text takes entry 0 as the name. A list that is missing or
  // holds the name alone gives no lines.
  std::vector<Bytes> out;
  if (texts)
    for (std::size_t i = 1; i < texts->size(); ++i) out.push_back(sjis::encode((*texts)[i]));
  return out;
}

// The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined. Low
// 1 and high 2 give 0x0000000200000001.
std::uint64_t wide(std::uint32_t low, std::uint32_t high) { return low | std::uint64_t{high} << 32; }

// The file holds the parts list's address only: the row gives no count for it, so the
// parts stay empty (the battle reads none of them).
SkillRow skill_row(const qrSkillParam& r) {
  SkillRow s;
  s.name = first_text(r.str);
  s.texts = later_texts(r.str);
  s.motion_name = text_bytes(r.motion_name);
  // Packs four signed halves with the first in the low 16 bits. Going through uint16_t stops a
  // negative value from spreading its sign over its neighbours: 1, -1, 0, 0 gives 0xFFFF0001.
  // SkillRow::six_value undoes this packing.
  for (std::size_t g = 0; g < 4; ++g) s.value_a |= std::uint64_t{static_cast<std::uint16_t>(r.element[g])} << (16 * g);
  s.value_b = static_cast<std::uint16_t>(r.element[4]) | std::uint32_t{static_cast<std::uint16_t>(r.element[5])} << 16;
  // Kept as little-endian bytes because SkillRow::range reads the second word back from byte 4.
  for (std::size_t w = 0; w < r.block.size(); ++w) le::store32(s.block.data() + 4 * w, r.block[w]);
  s.sp_cost = r.sp_cost;
  s.flags = r.flags;
  for (std::size_t h = 0; h < r.tail.size(); ++h)
    le::store16(s.tail.data() + 2 * h, static_cast<std::uint16_t>(r.tail[h]));
  return s;
}

// Serves the bosses and also the first part of each enemy entry, so a change here reaches both
// lists.
FoeRow foe_row(const qrBossParamData& r) {
  FoeRow f;
  f.name = text_bytes(r.name);
  CharaHead& h = f.head;
  // Set only when the row has a name; otherwise the head keeps its default while f.name is simply
  // empty.
  if (r.name) h.name = f.name;
  h.id = r.id;
  h.word4 = r.word4;
  h.flags = r.flags;
  h.kind_source = r.kind_source;
  h.word24 = r.word24;
  // The 32 bits are carried over unchanged, not converted to a whole number.
  h.body_radius = std::bit_cast<std::uint32_t>(r.body_radius);
  h.word32 = r.word32;
  h.char_id = r.char_id;
  h.level = r.level;
  h.exp = r.exp;
  std::copy(r.base.begin(), r.base.end(), f.base.v.begin());
  f.drain_a = r.drain_a;
  f.drain_b = r.drain_b;
  f.drain_c = r.drain_c;
  f.max_hp = r.max_hp;
  f.max_sp = r.max_sp;
  f.guard = r.guard;
  f.protect_max = r.protect_max;
  le::store32(f.spare.data(), r.spare);
  f.immunity = r.immunity;
  return f;
}

// As with the skills' parts, the file holds the entry list's address only, so the list
// stays empty.
EnemyEntry enemy_entry(const qrEnemyTable& r) {
  EnemyEntry e;
  e.row = foe_row(r.e0);
  // The order is part of the data's meaning: the two atc skills take places 0 and 1, the two ski
  // skills 2 and 3.
  e.skills = {skill_row(r.skill.atc0), skill_row(r.skill.atc1), skill_row(r.skill.ski0), skill_row(r.skill.ski1)};
  e.kind_block.a = wide(r.kind_words[0], r.kind_words[1]);
  e.kind_block.b = wide(r.kind_words[2], r.kind_words[3]);
  // Zero means the row names no other, so the reference then stays as constructed.
  if (r.kind_ref != 0) e.kind_block.reference = r.kind_ref;
  // Each 64-bit word takes two source words, low one first: word 1 is built from source words 2
  // and 3.
  for (std::size_t i = 0; i < e.words.size(); ++i) e.words[i] = wide(r.words[2 * i], r.words[2 * i + 1]);
  if (r.entry.anm) {
    // Created before the loop, so a list that is present but empty stays distinct from one that is
    // absent.
    e.names.emplace();
    for (const std::string_view name : *r.entry.anm) e.names->push_back(sjis::encode(name));
  }
  return e;
}

EquipRow equip_row(const qrEquipmentParam& r) {
  EquipRow e;
  e.name = first_text(r.str);
  e.texts = later_texts(r.str);
  const auto& m = r.elm;
  // Filled by position, so the order of the sixteen values must match the indexes used to read the
  // bonus.
  e.bonus.v = {m.e0, m.e1, m.e2, m.e3, m.e4, m.e5, m.e6, m.e7, m.e8, m.e9, m.e10, m.e11, m.e12, m.e13, m.e14, m.e15};
  e.guard = {r.beff.e0, r.beff.e1, r.beff.e2, r.beff.e3, r.beff.e4};
  e.price = static_cast<std::uint32_t>(r.price);
  e.code = r.code;
  e.rating = r.rating;
  e.level = r.level;
  e.skill_id = r.skill_id;
  return e;
}

std::vector<EquipRow> equip_rows(const std::vector<qrEquipmentParam>& rows) {
  std::vector<EquipRow> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(equip_row(r));
  return out;
}

std::vector<ItemRow> item_rows(const std::vector<qrItemParam>& rows) {
  std::vector<ItemRow> out;
  for (const auto& r : rows)
    out.push_back({.name = first_text(r.str), .price = r.price, .skill = r.skill, .code = r.code, .word = r.e4});
  return out;
}

// Bytes 0 to 23 hold the six floats as bit patterns and bytes 24 to 35 the three whole numbers,
// each little-endian.
std::array<std::uint8_t, 36> ai_row(const qrAIParam& r) {
  std::array<std::uint8_t, 36> out{};
  const float f[6] = {r.e0, r.e1, r.e2, r.e3, r.e4, r.e5};
  for (std::size_t i = 0; i < 6; ++i) le::store32(out.data() + 4 * i, std::bit_cast<std::uint32_t>(f[i]));
  le::store32(out.data() + 24, static_cast<std::uint32_t>(r.e6));
  le::store32(out.data() + 28, static_cast<std::uint32_t>(r.e7));
  le::store32(out.data() + 32, static_cast<std::uint32_t>(r.e8));
  return out;
}

// Low byte first for each half: 1, -2 becomes 01 00 FE FF.
template <std::size_t N>
std::array<std::uint8_t, 2 * N> halves_bytes(const std::array<std::int16_t, N>& h) {
  std::array<std::uint8_t, 2 * N> out{};
  for (std::size_t i = 0; i < N; ++i) le::store16(out.data() + 2 * i, static_cast<std::uint16_t>(h[i]));
  return out;
}

// Builds the byte form that build later hands to Param::from_bytes. The buffer starts zeroed, so
// bytes that no writer touches stay 0, and the last half at 218 ends exactly at byte 220.
std::array<std::uint8_t, Param::kBytes> character_record(const CharacterRow& row) {
  std::array<std::uint8_t, Param::kBytes> rec{};
  row.write_fields(rec);
  le::store16(rec.data() + 36, static_cast<std::uint16_t>(row.field11));
  le::store16(rec.data() + 38, static_cast<std::uint16_t>(row.field12));
  row.write_block40(std::span(rec).subspan(40, 32));
  row.write_block200(std::span(rec).subspan(200, 12));
  le::store32(rec.data() + 212, std::bit_cast<std::uint32_t>(row.field20));
  le::store16(rec.data() + 216, static_cast<std::uint16_t>(row.field21));
  le::store16(rec.data() + 218, static_cast<std::uint16_t>(row.field22));
  return rec;
}

}  // namespace

std::uint32_t SkillRow::range() const { return le::u32(block.data() + 4); }

// The narrowing cast brings the sign back. Index 5 takes the upper half of value_b; index 6 or
// more stops the program, and the message counts from one, so it reports 7.
std::int16_t SkillRow::six_value(std::size_t g) const {
  if (g < 4) return static_cast<std::int16_t>(value_a >> (16 * g));
  if (g < 6) return static_cast<std::int16_t>(value_b >> (16 * (g - 4)));
  tovel::fatal(fmt::format("a skill has six values, not {}", g + 1));
}

std::int16_t SkillRow::tail_value(std::size_t i) const {
  if (i >= 4) tovel::fatal(fmt::format("a skill's tail has four values, not {}", i + 1));
  return static_cast<std::int16_t>(le::u16(tail.data() + 2 * i));
}

// Gives just the lists that build checks with fixed their required sizes, so build accepts the
// result. The other lists stay empty, and an empty race table passes check_races.
TableSources TableSources::blank() {
  TableSources s;
  s.exp_calc.resize(21);
  s.drain_erosion.resize(5);
  s.erosion.resize(16);
  s.debuff_priority.resize(3);
  s.buff_priority.resize(3);
  for (auto* list : {&s.debuff_skill_ability, &s.debuff_skill_attribute, &s.buff_skill_ability, &s.buff_skill_attribute}) {
    list->resize(6);
  }
  return s;
}

Tables Tables::build(TableSources s, std::uint8_t volume) {
  Tables t;
  // 1. The characters' records, through their 220-byte form.
  for (auto& [name, bytes] : s.chars) t.chars.emplace_back(std::move(name), Param::from_bytes(bytes));
  // 2. to 4. The row lists as they come (level-up, skills, enemies, bosses, items,
  // equipment, default items, AI and shop lists), then the enemies' kind fix-up.
  static_cast<TableRows&>(t) = std::move(static_cast<TableRows&>(s));
  // Has to follow the move, as t.enemies is empty before it. The move took only the TableRows part
  // of s, so the members read from s below are still intact.
  fix_up_kinds(t.enemies);
  // 5. The fixed-size tables in their order, the races between them.
  t.exp_calc = fixed<21>(s.exp_calc, "exp_calc");
  t.drain_erosion = fixed<5>(s.drain_erosion, "drain_erosion");
  for (const qrEnemyRace& r : s.races) {
    t.races.push_back(r.e0);
    t.race_sizes.push_back(r.e1);
  }
  check_races(t.races, t.race_sizes);
  t.erosion = fixed<16>(s.erosion, "erosion");
  t.debuff_priority = fixed<3>(s.debuff_priority, "debuff_priority");
  t.buff_priority = fixed<3>(s.buff_priority, "buff_priority");
  t.debuff_skill_ability = fixed<6>(s.debuff_skill_ability, "debuff_skill_ability");
  t.debuff_skill_attribute = fixed<6>(s.debuff_skill_attribute, "debuff_skill_attribute");
  t.buff_skill_ability = fixed<6>(s.buff_skill_ability, "buff_skill_ability");
  t.buff_skill_attribute = fixed<6>(s.buff_skill_attribute, "buff_skill_attribute");
  // 6. The chat lines in Shift-JIS under their keys; the volume last.
  if (s.chat) t.chat = build_chat_tables(*s.chat);
  t.volume = volume;
  return t;
}

// The chat lines are not set here; load adds them afterwards, and build skips the chat tables when
// they are absent.
TableSources sources_from_store(const Battle& b, const NewGame& newgame) {
  TableSources s;
  for (const CharacterRow& row : newgame.chars) s.chars.emplace_back(text_bytes(row.field1), character_record(row));
  for (const qrLevelUpTbl& r : b.level_up) {
    s.level_up.push_back({r.e0, r.e1, r.e2, r.e3, r.e4, r.e5, r.e6, r.e7, r.e8, r.e9, r.e10, r.e11, r.e12, r.e13,
                          r.e14, r.e15, r.e16, r.e17});
  }
  for (const auto& r : b.skills) s.skills.push_back(skill_row(r));
  for (const auto& r : b.boss_skills) s.boss_skills.push_back(skill_row(r));
  for (const qrEnemyTable& r : b.enemies) s.enemies.push_back(enemy_entry(r));
  for (const auto& r : b.bosses) s.bosses.push_back(foe_row(r));
  s.items = {item_rows(b.item_r), item_rows(b.item_d), item_rows(b.item_u),
             item_rows(b.item_x), item_rows(b.item_t), item_rows(b.item_e)};
  s.head = equip_rows(b.head);
  s.body = equip_rows(b.body);
  s.arm = equip_rows(b.arm);
  s.leg = equip_rows(b.leg);
  // The list numbered 1 lands at index 0, so weapon_row expects classes 0 to 5.
  s.weapons = {equip_rows(b.weapon1), equip_rows(b.weapon2), equip_rows(b.weapon3),
               equip_rows(b.weapon4), equip_rows(b.weapon5), equip_rows(b.weapon6)};
  s.races = b.races;
  for (const DefaultItems& d : b.spc_default_items) s.spc_default_items.emplace_back(d.begin(), d.end());
  s.player_default_items = b.player_default_items;
  s.player_default_important = b.player_default_important;
  for (const auto& r : b.ai_params) s.ai_params.push_back(ai_row(r));
  for (auto [from, to] : {std::pair{&b.debuff_table_index, &s.debuff_table_index},
                          std::pair{&b.buff_table_index, &s.buff_table_index}}) {
    for (std::int16_t v : *from) {
      // Each 16-bit value becomes two bytes, low first: 0x0102 is stored as 02 01. The unsigned
      // cast on the next line keeps the shift free of sign bits.
      to->push_back(static_cast<std::uint8_t>(v));
      to->push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
  }
  for (const DrainErosion& d : b.drain_erosion) {
    // Room for sixteen 32-bit words. A shorter source row would leave zeros at the end, and a
    // longer one would overrun the array.
    std::array<std::uint8_t, 64> row{};
    for (std::size_t i = 0; i < d.size(); ++i) le::store32(row.data() + 4 * i, static_cast<std::uint32_t>(d[i]));
    s.drain_erosion.push_back(row);
  }
  s.erosion = b.erosion;
  s.debuff_skill_ability = b.debuff_skill_ability;
  s.debuff_skill_attribute = b.debuff_skill_attribute;
  s.buff_skill_ability = b.buff_skill_ability;
  s.buff_skill_attribute = b.buff_skill_attribute;
  s.exp_calc = b.exp_calc;
  for (const DebuffPriority& p : b.debuff_priority) s.debuff_priority.push_back(halves_bytes(p));
  for (const BuffPriority& p : b.buff_priority) s.buff_priority.push_back(halves_bytes(p));
  return s;
}

Tables Tables::load(std::uint8_t volume) {
  const Volume v = Volume::from_index(volume);
  TableSources sources = sources_from_store(store::battle(v), store::newgame(v));
  sources.chat = store::party_chat(v);
  return build(std::move(sources), volume);
}

DataResult<Tables> Tables::for_source(const DiscSource& source) {
  const DataResult<Volume> volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  return load(volume->index());
}

// The source is asked for its volume only so that its error can be passed on; the lists come from
// the given tables. For tables made by build, a linked enemy gives the entry list of the row it
// took its block from.
DataResult<AreaBattleLists> area_battle_lists(const DiscSource& source, const Tables& tables) {
  const DataResult<Volume> volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  AreaBattleLists out;
  out.race_sizes = tables.race_sizes;
  for (const EnemyEntry& e : tables.enemies) out.entry_lists.push_back(e.kind_block.entry_list);
  return out;
}

// The pointer goes into the caller's list and holds only until that list is changed or destroyed.
// A negative row gives null, so callers can pass such a value without testing it.
const EquipRow* Tables::equip_row(const std::vector<EquipRow>& list, std::int32_t row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(row)];
}

const EquipRow* Tables::weapon_row(std::uint32_t weapon_class, std::int32_t row) const {
  if (weapon_class >= weapons.size()) return nullptr;
  return equip_row(weapons[weapon_class], row);
}

const LevelUpRow* Tables::level_up_row(std::int32_t char_id) const {
  if (char_id < 0 || static_cast<std::size_t>(char_id) >= level_up.size()) return nullptr;
  return &level_up[static_cast<std::size_t>(char_id)];
}

// Looks in the general skills alone; boss_skills is a separate list with its own numbering.
const SkillRow* Tables::skill(std::int32_t id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= skills.size()) return nullptr;
  return &skills[static_cast<std::size_t>(id)];
}

}  // namespace tovel::battle
