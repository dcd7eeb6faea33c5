#include "tovel/battle/entry.h"

#include <atomic>
#include <bit>
#include <utility>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {

// Kinds 203 to 206 share the model of 203, whatever their race says.
const log::Target kEntryLog{"tovel_battle::entry"};
// The most objects one placement of a gimmick row spawns.
constexpr std::int32_t kGroupCap = 16;

constexpr std::int32_t kSharedModelFirst = 203;
constexpr std::int32_t kSharedModelLast = 206;
constexpr std::uint32_t kLinked = 64;
// An area with its own puts of this bit draws no random group.
constexpr std::int16_t kOwnGroupBit = 0x40;
// Volumes 2 to 4 leave this area without encounters.
constexpr std::int32_t kQuietArea = 126;

bool in_marks(std::int32_t k) { return k >= 0 && static_cast<std::size_t>(k) < EncounterTable::kKinds; }

FoeKind kind_or_stop(const Tables& tables, std::int32_t kind) {
  const auto k = foe_kind(tables, kind);
  if (!k) tovel::fatal(fmt::format("foe kind {} past the {} foe records", kind, tables.enemies.size()));
  return *k;
}

// The first kind of the race the kind falls in: races come as consecutive runs of rows.
std::int32_t race_first(const Tables& tables, std::int32_t kind) {
  std::int64_t sum = 0;
  for (const std::int32_t size : tables.race_sizes) {
    if (sum + size > kind) return static_cast<std::int32_t>(sum);
    sum += size;
  }
  return static_cast<std::int32_t>(sum);
}

std::int16_t half(std::uint64_t word, unsigned at) { return static_cast<std::int16_t>(word >> at); }

std::int32_t magnitude(std::int32_t x) { return x < 0 ? -x : x; }

Bytes text_bytes(const std::optional<std::string_view>& text) { return text ? sjis::encode(*text) : Bytes{}; }

}  // namespace

std::optional<FoeKind> foe_kind(const Tables& tables, std::int32_t kind) {
  if (kind < 0 || static_cast<std::size_t>(kind) >= tables.enemies.size()) return std::nullopt;
  const CharaHead& head = tables.enemies[static_cast<std::size_t>(kind)].row.head;
  // The group maximum is the head's word after the radius.
  return FoeKind{head.flags, head.kind_source, head.word32};
}

void EncounterTable::add_model(std::int32_t kind) {
  for (std::int32_t i = 0; i < model_count; ++i) {
    const std::size_t at = kModelStart + static_cast<std::size_t>(i);
    const std::int32_t entry = at < kIds ? ids[at] : -1;
    if (entry == kind) return;
  }
  if (kModelStart + static_cast<std::size_t>(model_count) < kIds) ids[kModelStart + static_cast<std::size_t>(model_count)] = kind;
  ++model_count;
}

void EncounterTable::mark_kind(const Tables& tables, std::int32_t kind) {
  // 1. The kind itself, into the encounter list.
  if (in_marks(kind)) marks[static_cast<std::size_t>(kind)] = 1;
  if (id_count >= 0 && static_cast<std::size_t>(id_count) < kIds) ids[static_cast<std::size_t>(id_count)] = kind;
  ++id_count;
  // 2. A linked kind stands in for it from here on.
  FoeKind record = kind_or_stop(tables, kind);
  if (record.link == kLinked && record.linked >= 0) {
    if (in_marks(record.linked)) marks[static_cast<std::size_t>(record.linked)] = 1;
    add_model(record.linked);
    kind = record.linked;
    record = kind_or_stop(tables, kind);
  }
  // 3. The model kind: a further link, else the first kind of the race.
  std::int32_t model = 0;
  if (record.link == kLinked && record.linked >= 0) model = record.linked;
  else model = race_first(tables, kind);
  if (kind >= kSharedModelFirst && kind <= kSharedModelLast) model = kSharedModelFirst;
  if (in_marks(model)) marks[static_cast<std::size_t>(model)] = 1;
  add_model(model);
}

std::int32_t EncounterTable::draw_kind(std::uint32_t draw) const {
  const std::int32_t n = id_count;
  if (n == 0 || n == -1) return ids[0];
  const std::int32_t idx = magnitude(signed_remainder(static_cast<std::int32_t>(draw), n));
  return idx > 23 ? -1 : ids[static_cast<std::size_t>(idx)];
}

namespace entry {

void mark_area_foes(EncounterTable& table, const Tables& tables, std::span<const battle_rules::EnemyList> lists,
                    const AreaEncounters& area) {
  // 1. A fresh table; one area of the later volumes has no foes at all.
  table = EncounterTable{};
  if (tables.volume != 0 && area.area_number == kQuietArea) return;
  // 2. The random group, unless the area's own puts name theirs.
  bool own_group = false;
  for (const std::uint64_t word : area.puts) {
    const std::int16_t code = half(word, 0);
    if (code != -1 && (code & kOwnGroupBit) != 0) own_group = true;
  }
  const bool story_area = area.area_number >= 1 && area.area_number <= 13;
  if (!own_group && !story_area && (area.random_group & 1) != 0) {
    for (const std::uint32_t kind : battle_rules::encounter_foes(tables.volume, lists, area.list_row, area.list_group,
                                                                 area.list_start, 3)) {
      table.mark_kind(tables, static_cast<std::int32_t>(kind));
    }
  }
  // 3. The puts of foe codes 5 and 6, then the circles that stand.
  for (const std::uint64_t word : area.puts) {
    const std::int16_t code = half(word, 0);
    const std::int32_t rem = signed_remainder(code, 32);
    if (code != -1 && (rem == 5 || rem == 6)) table.mark_kind(tables, half(word, 16));
  }
  for (const std::uint64_t word : area.circles) {
    if (half(word, 0) == 0) table.mark_kind(tables, half(word, 16));
  }
}

std::int32_t foe_group_size(const Tables& tables, std::int32_t kind, Rand& random) {
  const auto draw = static_cast<std::int32_t>(random.next_u32());
  const auto record = foe_kind(tables, kind);
  if (!record) return 1;
  const std::int32_t g = record->group_max;
  if (g == 0 || g == -1) return 1;
  const std::int32_t q = signed_remainder(draw, g);
  if (q == 0 && g == 4) return 2;
  if (q == 0 && g == 3) return (random.next_u32() & 0x4) != 0 ? 2 : 1;
  return magnitude(q) + 1;
}

}  // namespace entry

GimmickRow gimmick_row(const qrGimmickTable& row) {
  GimmickRow out;
  out.model = text_bytes(row.e0);
  out.func = row.entry.func;
  if (row.entry.anm) {
    for (const std::string_view clip : *row.entry.anm) out.clips.push_back(sjis::encode(clip));
  }
  out.clut = sjis::encode(row.entry.clut);
  out.place = {std::bit_cast<std::uint32_t>(row.e2), std::bit_cast<std::uint32_t>(row.e3)};
  out.words = {row.e4, row.e5};
  out.group_size = row.e6;
  out.halves = {row.e7, row.e8, row.e9};
  return out;
}

GimmickTable GimmickTable::build(const Battle& battle, std::uint8_t volume) {
  GimmickTable table;
  table.gimmicks.reserve(battle.gimmicks.size());
  for (const qrGimmickTable& row : battle.gimmicks) table.gimmicks.push_back(gimmick_row(row));
  table.enemy_lists = battle_rules::paired_rows(battle.enemy_lists, battle.enemy_list_ends);
  table.volume = volume;
  return table;
}

GimmickTable GimmickTable::build(Volume volume) { return build(store::battle(volume), volume.index()); }

std::int32_t GimmickTable::group_size(std::int32_t kind) const {
  if (kind < 0 || static_cast<std::size_t>(kind) >= gimmicks.size()) return 0;
  const std::int32_t size = gimmicks[static_cast<std::size_t>(kind)].group_size;
  // A row from damaged disc data could ask for millions of objects at one place.
  if (size > kGroupCap) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kEntryLog.warn("gimmick row {} asks for groups of {}; they hold {}", kind, size, kGroupCap);
    return kGroupCap;
  }
  return size;
}

const EntryBoxState* EntryChains::boxed(Slot slot) const {
  if (slot >= entries.size()) return nullptr;
  const Entry& e = entries[slot];
  if (const auto* c = std::get_if<CircleEntry>(&e)) return c->state.get();
  if (const auto* o = std::get_if<ObjectEntry>(&e)) return o->state.get();
  return nullptr;
}

EntryBoxState* EntryChains::boxed(Slot slot) {
  return const_cast<EntryBoxState*>(std::as_const(*this).boxed(slot));
}

}  // namespace tovel::battle
