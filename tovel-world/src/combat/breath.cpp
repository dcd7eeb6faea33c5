// The breaths of the field: kept by breathing slot and id, started, aimed and stepped by
// the combat events, and what they make collected for the effect host.
#include "tovel/world/combat/breath.h"

#include <fmt/format.h>

#include <bit>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tovel/battle/blocks.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/member_record.h"

namespace tovel::world {

namespace {

// Kinds of the tag-3 entry events that combat_breath_step acts on. The character step relays both:
// its handler for kind 7 returns true after erasing the slot's member record, and kind 10 falls to
// its default case.
constexpr std::uint8_t kLeftFight = 7, kStartBreath = 10;
// BreathAim::table indexes this list, so the order is part of the event's meaning: 0 picks the
// first name, 1 the second, and any higher index an empty name.
constexpr std::array<std::string_view, 2> kParamTables = {"elBrParam", "ehkBrParam"};

// Prefers the tables held by the shared setup. Otherwise it asks the store by volume, taking
// volume 0 when no setup is present.
const Combat& breath_tables(const CombatState& state) {
  if (state.shared && state.shared->combat) return *state.shared->combat;
  return store::combat(Volume::from_index(state.shared ? state.shared->volume : 0));
}

// Keeps the bit pattern and converts nothing: 1.0f becomes 0x3F800000, not 1.
std::uint32_t float_word(float f) { return std::bit_cast<std::uint32_t>(f); }

// The parameter row's halfwords are the particles' life and window, its floats their
// velocity, size and growth, in the particle record's order.
battle::BreathWords breath_words(const BreathParamRow& r) {
  battle::BreathWords w;
  w.lifetime = r.e0;
  // These casts keep the low 16 bits, so a row value of -1 is stored as 65535.
  w.first_frame = static_cast<std::uint16_t>(r.e1);
  w.last_frame = static_cast<std::uint16_t>(r.e2);
  w.mask = static_cast<std::uint16_t>(r.e3);
  w.velocity = {float_word(r.e4), float_word(r.e5), float_word(r.e6)};
  w.start_size = float_word(r.e7);
  w.flight_growth = {float_word(r.e8), float_word(r.e9), float_word(r.e10)};
  w.flight_size_growth = float_word(r.e11);
  w.spread = {float_word(r.e12), float_word(r.e13), float_word(r.e14)};
  w.spread_size_growth = float_word(r.e15);
  return w;
}

// The two empty answers differ. Without a member record there is no value and step_breath drops
// the draws; a record without a model file gives an empty name and the draws are still queued.
std::optional<std::string_view> model_name(const CombatState& state, battle::Slot slot) {
  const MemberRecord* record = member_record_of(state, slot);
  if (!record) return std::nullopt;
  const desktop::QrsFile* file = record->model && record->model->file ? record->model->file.get() : nullptr;
  return intern_name(file ? std::string_view(file->name) : std::string_view());
}

// Advances one breath by a step and sorts what it made: hits go to breath_hits, draws to
// breath_effects. An id that is not kept for the slot is ignored, so a step event may outlive its
// breath.
void step_breath(CombatState& state, battle::Slot slot, std::uint64_t id, battle::BattleWorld& world) {
  const std::optional<std::string_view> model = model_name(state, slot);
  const auto it = state.breaths.find({slot, id});
  if (it == state.breaths.end()) return;
  BreathRecord& breath = it->second;
  FieldBreathHost host(world);
  std::vector<battle::BreathOutput> out;
  breath.state.step(host, state.mt, out);
  // Interned names do not depend on the breath record, which a later start or a kind 7 event can
  // destroy.
  const std::string_view first = intern_name(breath.first_effect);
  const std::string_view second = intern_name(breath.second_effect.value_or(""));
  for (const battle::BreathOutput& o : out) {
    if (const auto* hit = std::get_if<battle::BreathHit>(&o)) {
      ++state.breath_counters[1];
      state.breath_hits.push(BreathHitRecord{.kind = static_cast<std::uint64_t>(hit->kind),
                                             .owner = static_cast<std::uint64_t>(hit->owner),
                                             .centre = hit->centre,
                                             .radius = hit->radius,
                                             .flags = static_cast<std::uint64_t>(hit->flags_a),
                                             .second_flags = static_cast<std::uint16_t>(hit->flags_b),
                                             .eight = static_cast<std::uint16_t>(hit->eight)});
      continue;
    }
    const auto& draw = std::get<battle::BreathDraw>(o);
    ++state.breath_counters[0];
    // The draw is counted before this test, so breath_counters[0] can exceed the number of effects
    // queued. Hits need no model and are recorded either way.
    if (!model) continue;
    // The flag separates a breath with no second effect from one whose second name is empty, since
    // both give the same empty text.
    state.breath_effects.push_back(BreathEffect{.second = breath.second_effect ? std::uint8_t{1} : std::uint8_t{0},
                                                .second_effect = second,
                                                .model = *model,
                                                .first_effect = first,
                                                .position = draw.position,
                                                .index = draw.index,
                                                .word = static_cast<std::uint64_t>(draw.word),
                                                .frame = draw.frame});
  }
}

// Emits from a kept breath with the words of a parameter row, placed by the matrix of its node. A
// breath that is not kept is left alone.
void aim_breath(CombatState& state, battle::Slot slot, std::uint64_t id, const BreathAim& aim) {
  const std::string_view table = aim.table < kParamTables.size() ? kParamTables[aim.table] : std::string_view();
  const BreathParamRow row = battle::blocks::breath_param(breath_tables(state), table, aim.row);
  const auto it = state.breaths.find({slot, id});
  if (it == state.breaths.end()) return;
  BreathRecord& breath = it->second;
  // Identity stands in when the breath names no node, when the slot has no member record, or when
  // no matrix is found for the node.
  const ps2f::Mat4 matrix =
      (breath.node ? node_matrix_of(state, slot, *breath.node) : std::nullopt).value_or(ps2f::Mat4::identity());
  // Working on a copy keeps the orientation and owner set at the start, while the row's words
  // replace only the copy's.
  battle::BreathInfo from = breath.state.info;
  from.words = breath_words(row);
  breath.state.emit(from, aim.on != 0, aim.strength, static_cast<std::int16_t>(aim.frame), matrix);
}

}  // namespace

// The slot and id in the command head are what combat_breath_step reads back to find the breath.
CombatEvent breath_step_event(battle::Slot slot, std::uint64_t id) {
  battle::PostedCommand command;
  command.head.kind = kBreathStep;
  command.head.slot = slot;
  command.head.word64 = id;
  return CombatEvent{.tag = 4, .slot = slot, .command = command};
}

CombatEvent breath_aim_event(battle::Slot slot, std::uint64_t id, const BreathAim& aim) {
  battle::PostedCommand command;
  command.head.kind = kBreathAim;
  command.head.slot = slot;
  command.head.word64 = id;
  command.head.value = aim.frame;
  // This order is a contract with the decoding in combat_breath_step, where words[2] is the
  // strength and words[3] the on flag; change both together.
  command.head.words = {aim.table, aim.row, aim.strength, aim.on};
  return CombatEvent{.tag = 4, .slot = slot, .command = command};
}

// Tells whether combat_breath_step could change anything from the given event on. With no breath
// kept only a start event matters, because steps, aims and departures would find nothing to act
// on.
bool breath_work_in(const CombatState& state, std::size_t first) {
  if (!state.breaths.empty()) return true;
  for (std::size_t i = first; i < state.events.size(); ++i) {
    const CombatEvent& e = state.events[i];
    if (e.tag == 3 && e.entry && e.entry->kind == kStartBreath) return true;
  }
  return false;
}

// Handles events in queue order, so a breath started by one event can be aimed and stepped by
// later ones in the same pass. A first index equal to the count is valid and does nothing; one
// past it is fatal.
void combat_breath_step(CombatState& state, std::size_t first, battle::BattleWorld& world) {
  const std::size_t count = state.events.size();
  if (first > count) tovel::fatal(fmt::format("breath step: event index {} is past the {} events", first, count));
  for (std::size_t i = first; i < count; ++i) {
    // Breath work never appends to the queue, so the event stays where it is.
    const CombatEvent& e = state.events[i];
    if (e.tag == 4 && e.command) {
      const battle::StageCommand& head = e.command->head;
      if (head.kind == kBreathStep) {
        step_breath(state, head.slot, head.word64, world);
      } else if (head.kind == kBreathAim) {
        const BreathAim aim{.table = static_cast<std::uint32_t>(head.words[0]),
                            .row = static_cast<std::uint32_t>(head.words[1]),
                            .on = static_cast<std::uint8_t>(head.words[3]),
                            .strength = static_cast<std::uint32_t>(head.words[2]),
                            .frame = head.value};
        aim_breath(state, head.slot, head.word64, aim);
      }
    } else if (e.tag == 3 && e.entry) {
      if (e.entry->kind == kLeftFight) {
        // The key is (slot, id), so matching the slot alone removes every breath the slot had,
        // whatever its id.
        std::erase_if(state.breaths, [&](const auto& kept) { return kept.first.first == e.entry->slot; });
      } else if (e.entry->kind == kStartBreath) {
        // The entry's value is both the breath's id and its row.
        const auto row = static_cast<std::size_t>(std::max(e.entry->value, 0));
        // A value of 3 gives id 3 and row 3. A negative value reads row 0 but keeps its own id: -1
        // becomes 18446744073709551615.
        start_breath(state, e.entry->slot, static_cast<std::uint64_t>(e.entry->value), e.entry->table, row);
      }
    }
  }
}

void start_breath(CombatState& state, battle::Slot slot, std::uint64_t id, std::string_view table, std::size_t row) {
  const qrEnemyBrInfo info = battle::blocks::breath_info(breath_tables(state), table, row);
  BreathRecord record{.state = battle::Breath::make(battle::BreathInfo{.orientation = info.e0, .owner = info.e1})};
  if (info.e2) record.node = std::string(*info.e2);
  // A missing first name is stored as empty text, while the second stays optional so that
  // step_breath can tell whether there is one.
  record.first_effect = std::string(info.e3.value_or(""));
  if (info.e4) record.second_effect = std::string(*info.e4);
  // Starting an id the slot already has replaces the running breath and its state.
  state.breaths.insert_or_assign({slot, id}, std::move(record));
}

// The member record's own place stands for the character's world matrix.
std::optional<ps2f::Mat4> node_matrix_of(const CombatState& state, battle::Slot slot, std::string_view node) {
  const MemberRecord* record = member_record_of(state, slot);
  if (!record) return std::nullopt;
  return member_node_matrix(*record, node);
}

// The set's strings keep their address when it rehashes and none is erased, so a returned view
// stays valid until its thread ends. Each thread has its own set.
std::string_view intern_name(std::string_view name) {
  thread_local std::unordered_set<std::string> names;
  return *names.emplace(name).first;
}

}  // namespace tovel::world
