// The dust and weapon steps over the frame's new combat events.
#include "tovel/world/combat/dust_weapons.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "tovel/battle/blocks.h"
#include "tovel/battle/entry_object.h"
#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/member_record.h"

namespace tovel::world {
namespace {

// The kind of the foe command a tag-4 event carries; -1 for any other event.
std::int32_t note_kind(const CombatEvent& e) {
  // Kinds below kFoeCommand are turned away before the subtraction, so a foe command gives zero or
  // more and -1 can only mean "not a note".
  if (e.tag != 4 || !e.command || e.command->head.kind < battle::enemy_motion::kFoeCommand) return -1;
  return e.command->head.kind - battle::enemy_motion::kFoeCommand;
}

// The companion of note_kind for tag-3 events. An event has one tag, so at most one of the two
// functions gives something other than -1 for it.
std::int32_t battle_kind(const CombatEvent& e) { return e.tag == 3 && e.entry ? e.entry->kind : -1; }

// These are the same three causes that raise_dust handles. A cause added there must be added here
// too, or dust_step may return early and pass it over.
bool raises_dust(const CombatEvent& e) {
  const std::int32_t note = note_kind(e);
  return note == kDustBurstNote || note == kDustPointNote || battle_kind(e) == kDustSource;
}

std::uint8_t volume_of(const CombatState& state) { return state.shared ? state.shared->volume : 0; }

// A start equal to the event count is allowed and means an empty range; only a start beyond it is
// fatal. Both steps call this before they form an iterator or index from start.
void check_start(const CombatState& state, std::size_t start, std::string_view step) {
  if (start > state.events.size())
    fatal(fmt::format("the {} step from event {} past the {} combat events", step, start, state.events.size()));
}

// The dust the event at `at` raises, appended behind it.
void raise_dust(CombatState& state, std::size_t at, const DustWeaponRules& rules) {
  // This reference points into the vector that the branches below append to, and growth may move
  // the storage. Whatever is needed from the event is therefore read before the append, which
  // comes last.
  const CombatEvent& e = state.events[at];
  const battle::Slot slot = e.slot;
  if (battle_kind(e) == kDustSource) {
    // A negative value counts as zero and leaves the slot with an empty list. A value of 3 gives
    // three zeroed entries, replacing whatever list the slot had.
    const std::int32_t n = std::max(e.entry->value, 0);
    state.dust_sources.insert_or_assign(slot, std::vector<std::uint16_t>(static_cast<std::size_t>(n), 0));
    return;
  }
  const std::int32_t kind = note_kind(e);
  if (kind != kDustBurstNote && kind != kDustPointNote) return;
  const std::optional<StageNote> note = stage_note_of(e);
  const std::uint8_t volume = volume_of(state);
  if (kind == kDustBurstNote) {
    // The note's fifth word says whether the source bursts at all.
    if (note->words[4] == 0) return;
    const std::vector<DustInfoRow> rows = note->data.empty() ? std::vector<DustInfoRow>{} : rules.block_table(volume, *note);
    // A burst needs a source that an earlier event set up for the same slot. The list is passed on
    // as mutable, so what burst_items changes in it is still there for the slot's next burst.
    const auto source = state.dust_sources.find(slot);
    if (source == state.dust_sources.end()) return;
    std::vector<CombatEvent> made = rules.burst_items(rows, source->second, *note);
    state.dust_count += made.size();
    state.events.insert(state.events.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return;
  }
  // Each test from here on may end the work without dust, and the count rises only once all have
  // passed, so dust_count stays in step with the events appended.
  const std::optional<DustPoint> point = rules.dust_point(volume, *note);
  if (!point || !rules.block_test(volume, note->vectors[0])) return;
  const std::optional<ps2f::Vec4> at_node = member_node_position(state, slot, point->node);
  if (!at_node) return;
  ++state.dust_count;
  // The two values come from the row's e4 and e5, in that order. The cycle keeps only the low 16
  // bits of the note's third word, so 65537 would become 1.
  battle::EntryEvent burst{.slot = slot,
                           .kind = kDustPointBurst,
                           .position = *at_node,
                           .value = point->values[0],
                           .index = point->values[1],
                           .cycle = static_cast<std::uint16_t>(note->words[2])};
  state.events.push_back(CombatEvent{.tag = 3, .slot = slot, .entry = std::move(burst)});
}

void drop_weapon(CombatState& state, battle::Slot slot) {
  state.weapons.erase(slot);
  state.hit_shapes.erase(slot);
  // Pieces are ordered by slot and then id, so a slot's pieces form one run. With keys (2,0),
  // (2,3) and (3,0), dropping slot 2 erases the first two and stops at the third.
  const auto from = state.weapon_pieces.lower_bound({slot, 0});
  auto to = from;
  while (to != state.weapon_pieces.end() && to->first.first == slot) ++to;
  state.weapon_pieces.erase(from, to);
}

void act(CombatState& state, battle::Slot slot, const StageNote& note, const WeaponView& view,
         const DustWeaponRules& rules) {
  const auto weapon = state.weapons.find(slot);
  if (weapon == state.weapons.end()) return;
  // A shape is remembered only while bit 0 of the first aim's flag is set. On later notes without
  // the bit the last remembered shape is used again, and a slot that never had one passes a null
  // pointer.
  if (const MemberRecord* record = member_record_of(state, slot); record && (record->aims[0].flag & 1) != 0) {
    state.hit_shapes.insert_or_assign(slot, record->aims[0]);
  }
  const auto shape = state.hit_shapes.find(slot);
  const WeaponRun run{&note, shape == state.hit_shapes.end() ? nullptr : &shape->second, view.camera, view.bounds,
                      view.player};
  // Items are applied in the order given, and an end item drops whatever follows it in the list.
  for (WeaponItem& item : rules.run(weapon->second, run)) {
    if (item.kind == WeaponItem::kEnd) return;
    if (item.kind == WeaponItem::kSummary) {
      // The sizes are added before the summary is moved away on the next line; after the move they
      // could no longer be relied on.
      state.weapon_results += item.summary.results[0].size() + item.summary.results[1].size();
      state.weapon_summaries.push(std::move(item.summary));
    } else if (item.kind <= 1) {
      // A piece with an id the slot already holds replaces the old one; kind 2 below removes by
      // the same key.
      state.weapon_pieces.insert_or_assign({slot, item.id}, item.piece);
    } else if (item.kind == 2) {
      state.weapon_pieces.erase({slot, item.id});
    } else {
      state.weapon_hits.push(item.hit);
    }
  }
}

}  // namespace

std::optional<StageNote> stage_note_of(const CombatEvent& event) {
  const std::int32_t kind = note_kind(event);
  if (kind < 0) return std::nullopt;
  const battle::FoeEvent foe = battle::enemy_motion::foe_event_of(*event.command);
  return StageNote{static_cast<std::uint16_t>(kind), foe.name, foe.words, foe.vectors};
}

std::span<const qrEnemyWpInfo> DustWeaponRules::weapon_rows(std::uint8_t volume, std::string_view table) const {
  return battle::blocks::weapon_info(volume, table, 0);
}

std::optional<DustPoint> DustWeaponRules::dust_point(std::uint8_t volume, const StageNote& note) const {
  const Combat& combat = store::combat(Volume::from_index(volume));
  const std::span<const DustInfoRow> rows = battle::blocks::dust_info(combat.dust_infos, note.data, 0);
  const std::int32_t index = note.words[0], variant = note.words[1];
  // An index outside the table gives no point at all, while a variant outside the foot list below
  // still gives a point, only without a node name set from that list.
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return std::nullopt;
  const DustInfoRow& row = rows[static_cast<std::size_t>(index)];
  // The points rise from the feet, one foot a variant.
  DustPoint point{{}, {row.e4, row.e5}};
  if (variant >= 0 && static_cast<std::size_t>(variant) < combat.foot_objs.size()) {
    point.node = std::string(combat.foot_objs[static_cast<std::size_t>(variant)]);
  }
  return point;
}

std::vector<DustInfoRow> DustWeaponRules::block_table(std::uint8_t volume, const StageNote& note) const {
  return battle::blocks::dust_rows(store::combat(Volume::from_index(volume)).dust_infos, note.data, 0, note.words[0]);
}

// The rules' base answers are neutral: this test lets each point through, and burst_items makes no
// events and leaves the source list as it was.
bool DustWeaponRules::block_test(std::uint8_t, const ps2f::Vec4&) const { return true; }

std::vector<CombatEvent> DustWeaponRules::burst_items(std::span<const DustInfoRow>, std::vector<std::uint16_t>&,
                                                      const StageNote&) const {
  return {};
}

std::vector<WeaponItem> DustWeaponRules::run(WeaponState&, const WeaponRun&) const { return {WeaponItem{}}; }

void DustWeaponRules::set_values(WeaponState& weapon, std::int32_t first, std::int32_t second) const {
  weapon.values = {first, second};
}

const DustWeaponRules& default_dust_weapon_rules() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const DustWeaponRules rules;
  return rules;
}

void dust_step(CombatState& state, std::size_t start, const DustWeaponRules& rules) {
  check_start(state, start, "dust");
  std::vector<CombatEvent>& events = state.events;
  const auto first = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(start), events.end(), raises_dust);
  if (first == events.end()) return;
  // What comes before the first cause raises nothing and stays; the rest goes back one by
  // one, each followed by its dust.
  std::vector<CombatEvent> tail(std::make_move_iterator(first), std::make_move_iterator(events.end()));
  events.erase(first, events.end());
  for (CombatEvent& e : tail) {
    // The position is kept as an index because raise_dust appends to the same vector. If events a,
    // b, c, d start at b and only c raises two, the result is a, b, c, x, y, d. The new dust is
    // not examined itself, since the loop walks the tail.
    const std::size_t at = events.size();
    events.push_back(std::move(e));
    raise_dust(state, at, rules);
  }
}

void weapon_state_new(CombatState& state, battle::Slot slot, std::string_view table, std::int32_t count,
                      const DustWeaponRules& rules) {
  WeaponState weapon{std::string(table), {}, {}};
  if (count > 0) {
    const std::span<const qrEnemyWpInfo> rows = rules.weapon_rows(volume_of(state), table);
    // The smaller of the count and the table's length is copied: a count of 5 over 3 rows gives 3.
    // A count of zero or less never looks the table up and leaves the weapon without rows.
    weapon.rows.assign(rows.begin(), rows.begin() + std::min<std::ptrdiff_t>(count, std::ssize(rows)));
  }
  state.weapons.insert_or_assign(slot, std::move(weapon));
}

void weapon_step(CombatState& state, std::size_t start, const WeaponView& view, const DustWeaponRules& rules) {
  check_start(state, start, "weapon");
  for (std::size_t i = start; i < state.events.size(); ++i) {
    const CombatEvent& e = state.events[i];
    const battle::Slot slot = e.slot;
    // Events act in queue order, so a slot that leaves and is then set up again in the same range
    // ends with the new weapon. The continue statements go on to the next event, not just out of
    // the switch.
    switch (battle_kind(e)) {
      case kMemberLeaves:
        drop_weapon(state, slot);
        continue;
      case kWeaponSetUp:
        weapon_state_new(state, slot, e.entry->table, e.entry->value, rules);
        continue;
      default:
        break;
    }
    const std::int32_t kind = note_kind(e);
    if (kind != kWeaponValuesNote && kind != kWeaponActsNote) continue;
    const StageNote note = *stage_note_of(e);
    if (kind == kWeaponValuesNote) {
      // Values for a slot without a weapon are ignored; they do not create one.
      if (const auto weapon = state.weapons.find(slot); weapon != state.weapons.end()) {
        rules.set_values(weapon->second, note.words[0], note.words[1]);
      }
    } else {
      act(state, slot, note, view, rules);
    }
  }
}

}  // namespace tovel::world
