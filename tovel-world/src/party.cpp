// Who fights and how: party membership through the characters' party motion, status
// effects through world combat's status application, and the commands the battle code
// asks the world to carry out. The world fixes the order of the calls and its own checks.
#include <algorithm>

#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The kind apply_status_all applies to each paired character, with value 0.
constexpr std::uint32_t kAllStatusKind = 20;

// The subject of a command: 0 the actor, 1 the target, 2 the slot the command names.
std::optional<std::uint64_t> command_slot(std::uint32_t selector, std::uint32_t explicit_slot, std::uint64_t actor,
                                          std::uint64_t target) {
  // A selector above 2 gives no slot. The callers then skip the command or leave its source empty.
  switch (selector) {
    case 0: return actor;
    case 1: return target;
    case 2: return explicit_slot;
    default: return std::nullopt;
  }
}

// Changes bit 0 alone: 6 turned on becomes 7, and 7 turned off becomes 6.
void set_bit0(std::uint32_t& word, bool on) { word = on ? (word | 1u) : (word & ~1u); }

}  // namespace

Bounds WorldState::wrap_bounds() const {
  // Stands in for the area's common part while no area is loaded, so the bounds can still be
  // worked out.
  static const AreaCommon kNoArea;
  return combat_bounds(area ? area->base() : kNoArea, place);
}

// Rebuilds the battle code's party record from the ids and the scene pairs. The count covers only
// ids that have a pair: ids 0, -1 and 7 with a pair for 0 alone give a count of 1, though id 7 is
// still copied.
void WorldState::recompute_party_record() {
  battle::Party record = battle::Party::none();
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int32_t id = party.party_ids[k];
    record.ids[k] = static_cast<std::uint32_t>(id);
    if (id < 0) continue;
    const auto pair = std::ranges::find(combat.pairs, id, &SceneEntry::id);
    if (pair == combat.pairs.end()) continue;
    record.members[k] = pair->slot;
    ++record.count;
  }
  combat.party = record;
}

// The shared path of adding, removing and checking members. The party motion makes the change and
// hands back the slots to sync again; the answer stays -1 unless the motion sets it.
std::int32_t WorldState::refresh_party(PartyMotion op, std::int32_t arg) {
  CombatOps& ops = combat_ops(combat);
  std::int32_t answer = -1;
  const std::vector<std::uint64_t> handed = chara->party_motion(*this, op, arg, answer);
  for (std::uint64_t slot : handed) {
    const auto member = combat.members.find(slot);
    // A slot without a member entry is synced with flag 1, and the flag that comes back is
    // dropped.
    const std::uint8_t flag = member == combat.members.end() ? 1 : member->second.flag;
    const std::uint8_t stored = ops.sync_chara_to_scene(*this, ops.chara_sync_record(*this, slot, flag));
    if (member != combat.members.end()) member->second.flag = stored;
  }
  for (const SceneEntry& pair : combat.pairs) ops.follow_find(*this, pair.slot);
  // Comes after the motion because it reads the party ids and pairs as the motion left them.
  recompute_party_record();
  return answer;
}

std::int32_t WorldState::add_party_member(std::uint16_t id) {
  // The cast is asked only when a place is free and the id is not registered yet. Otherwise the
  // party motion runs at once and its answer is the result.
  const bool place_free = std::ranges::find(party.party_ids, -1) != party.party_ids.end();
  const auto& entries = party.cast_entries.entries;
  const bool registered = std::ranges::find(entries, std::int32_t{id}, &CastEntry::id) != entries.end();
  if (place_free && !registered) {
    bool agreed = false;
    {
      // The inner block releases the guard before refresh_party runs.
      CastGuard guard(cast);
      agreed = guard.cast().add_party_member(this, id);
    }
    if (!agreed) return -1;
  }
  return refresh_party(PartyMotion::Add, id);
}

void WorldState::remove_party_member(std::int32_t code) { refresh_party(PartyMotion::Remove, code); }

void WorldState::drop_lost_members() { refresh_party(PartyMotion::Check, 0); }

// Writes the party block directly, without a party motion or a new battle record. The id must not
// hold a place already; add_party_member_later checks that before it calls.
std::int32_t WorldState::invite_member(std::uint16_t id) {
  auto& ids = party.party_ids;
  CastEntries& cast_entries = party.cast_entries;
  const auto place = std::ranges::find(ids, -1);
  // Each refusal comes before the first write, so a -1 leaves the party unchanged.
  if (place == ids.end() || cast_entries.count >= cast_entries.entries.size()) return -1;
  auto entry = std::ranges::find(cast_entries.entries, std::int32_t{id}, &CastEntry::id);
  // A registered id reuses its entry, so the entry count grows only for a new one.
  if (entry == cast_entries.entries.end()) {
    entry = std::ranges::find(cast_entries.entries, -1, &CastEntry::id);
    if (entry == cast_entries.entries.end()) return -1;
    entry->id = id;
    ++cast_entries.count;
  }
  // The mark keeps the place: party::refresh empties a place whose id has no marked entry.
  entry->marked = 1;
  *place = id;
  party.places[static_cast<std::size_t>(place - ids.begin())] = {1, entry->id};
  ++party.member_count;
  return 0;
}

// Answers -2 when the id already has a place, -1 when the invitation fails, and otherwise the
// index of the place taken.
std::int32_t WorldState::add_party_member_later(std::uint16_t id) {
  const auto& ids = party.party_ids;
  if (std::ranges::find(ids, std::int32_t{id}) != ids.end()) return -2;
  const auto place = std::ranges::find(ids, -1);
  // Taken before the invitation fills the place. With ids 0, -1, -1 the answer is 1.
  const auto index = static_cast<std::int32_t>(place - ids.begin());
  return invite_member(id) < 0 ? -1 : index;
}

bool WorldState::remove_character(std::int16_t kind, std::int16_t value) {
  CombatOps& ops = combat_ops(combat);
  if (kind == 2) {
    // The player's own place is never emptied.
    std::size_t k = 1;
    while (k < 3 && party.party_ids[k] != value) ++k;
    if (k == 3) return false;
    party.places[k] = {};
    // The entry stays registered and loses only its mark, so the entry count does not change.
    for (CastEntry& entry : party.cast_entries.entries) {
      if (entry.id == value) entry.marked = 0;
    }
    party.party_ids[k] = -1;
    if (party.member_count > 0) --party.member_count;
    for (const SceneEntry& pair : combat.pairs) ops.follow_find(*this, pair.slot);
    // Needs the id cleared above, or the removed member would be counted again.
    recompute_party_record();
    const auto pair = std::ranges::find(combat.pairs, std::int32_t{value}, &SceneEntry::id);
    if (pair != combat.pairs.end() && area) ops.town_combat_step(*this, pair->slot, area->base_edit());
    return true;
  }
  // Encounter characters can be removed only once the entry is done; before that the answer is
  // false.
  if ((kind == 5 || kind == 6) && combat.entry_done) {
    const std::optional<std::uint64_t> removed = ops.remove_encounter(*this, kind, value);
    if (!removed) return false;
    // The character the host waited for has arrived.
    if (talk.current.tag() == CharTag::Scene && talk.current.slot() == *removed) {
      talk.previous = talk.current;
      talk.current = CharRef::none();
    }
    return true;
  }
  return false;
}

void WorldState::set_party_hold(bool hold) {
  CombatOps& ops = combat_ops(combat);
  flags.party_free = hold ? 0 : 1;
  // The sense is inverted: combat.hold is 0 while the party is held and 1 when it is free.
  combat.hold = flags.party_free;
  if (!hold) {
    ops.set_party_params(*this, true);
    return;
  }
  for (const SceneEntry& pair : combat.pairs) {
    // Pairs with ids outside 0 to 17, or without a member entry, are passed over.
    if (pair.id < 0 || pair.id > 17 || !combat.members.contains(pair.slot)) continue;
    ops.hold_member(*this, pair.slot);
  }
  ops.refresh_party_entries(*this);
}

void WorldState::apply_status(std::uint64_t target, std::optional<std::uint64_t> source, std::uint32_t kind,
                              std::uint32_t value) {
  CombatOps& ops = combat_ops(combat);
  StatusCall call{target, source, kind, {static_cast<std::int32_t>(value), 0}, wrap_bounds()};
  // Cleared even when there is no area and the status itself is dropped.
  combat.one_shot = 0;
  if (!area) return;
  ops.apply_party_status(*this, call, area->base_edit());
}

// The player is the source here, and the target is whichever slot the caller names.
void WorldState::apply_status_to_player(std::uint64_t target, std::uint32_t kind) {
  apply_status(target, combat.player_slot, kind, 0);
}

// Members are found by id among the pairs and scene characters by slot; one that is not found is
// skipped without an error. Any other reference goes to the cast as an actor command.
void WorldState::apply_status_at(const CharRef& ref, std::uint32_t kind, std::uint32_t value) {
  if (ref.tag() == CharTag::Member) {
    const auto pair = std::ranges::find(combat.pairs, ref.id(), &SceneEntry::id);
    if (pair != combat.pairs.end()) apply_status(pair->slot, combat.player_slot, kind, value);
    return;
  }
  if (ref.tag() == CharTag::Scene) {
    if (ref.slot() < combat.scene.slot_count()) apply_status(ref.slot(), combat.player_slot, kind, value);
    return;
  }
  CastGuard guard(cast);
  guard.cast().actor_command(this, ref, static_cast<std::int32_t>(kind), static_cast<std::int32_t>(value));
}

void WorldState::apply_status_all() {
  // A copy, so that applying a status may change the pairs without upsetting the loops.
  const std::vector<SceneEntry> pairs = combat.pairs;
  for (const SceneEntry& pair : pairs) {
    std::optional<std::uint64_t> source = combat.player_slot;
    if (source && *source == pair.slot) {
      // The player is hit by the first other character still on its feet.
      source.reset();
      for (const SceneEntry& other : pairs) {
        if (other.slot == pair.slot || other.slot >= combat.scene.slot_count()) continue;
        const battle::Chara& c = combat.scene.slots[other.slot];
        // Hit points above 0 are enough, but states 0 and 5 also count at 0 hit points. If nobody
        // qualifies, the status is applied without a source.
        if (c.hp > 0 || c.state == 0 || c.state == 5) {
          source = other.slot;
          break;
        }
      }
    }
    apply_status(pair.slot, source, kAllStatusKind, 0);
  }
}

// The first value tells whether the kind is handled here, the second is the result. A handled
// command whose subject is missing still answers true and 0.
std::pair<bool, std::int32_t> WorldState::perform_battle_command(const BattleCommand& command, std::uint64_t actor,
                                                                 std::uint64_t target) {
  CombatOps& ops = combat_ops(combat);
  const auto subject = [&] { return command_slot(command.words[3], command.words[4], actor, target); };
  const auto chara_at = [&](std::uint64_t slot) -> battle::Chara* {
    return slot < combat.scene.slot_count() ? &combat.scene.slots[slot] : nullptr;
  };
  switch (command.kind) {
    case 0: {
      if (command.skip) return {true, 0};
      const auto who = subject();
      if (!who) return {true, 0};
      std::optional<std::uint64_t> source;
      // Words 5 and 6 name the source as words 3 and 4 name the subject, with 3 meaning no source.
      if (command.words[5] != 3) source = command_slot(command.words[5], command.words[6], actor, target);
      StatusCall call{*who, source, command.half, command.values, wrap_bounds()};
      if (area) ops.apply_party_status(*this, call, area->base_edit());
      return {true, 0};
    }
    case 1: {
      const std::optional<std::int32_t> value = ops.flow_request(*this, actor, target, command);
      return {true, value.value_or(0)};
    }
    case 4: {
      const auto who = subject();
      if (who) combat.requests.push_back({.kind = 16, .value = 1, .slot = *who});
      return {true, 0};
    }
    case 6: combat.stop = 1; return {true, 0};
    case 7: return {true, 0};
    case 17: combat.requests.push_back({.kind = 3, .value = 23, .position = command.position}); return {true, 0};
    case 18:
    case 28: {
      const auto who = subject();
      // Stays null for a missing subject or a slot past the scene, and then neither field is
      // written.
      battle::Chara* c = who ? chara_at(*who) : nullptr;
      if (c && command.kind == 18) c->look = command.values[0];
      if (c && command.kind == 28) c->no_loss = command.byte;
      return {true, 0};
    }
    case 24:
      if (combat.player_slot && area) {
        ops.sync_member(*this, *combat.player_slot, area->base_edit(), command.values[0],
                                  ops.all_down(*this));
      }
      return {true, 0};
    case 25:
      ops.post_party_message(*this, command.values[0], static_cast<std::uint16_t>(command.values[1]), -1, 0,
                             command.half, -1, 0, 0);
      return {true, 0};
    case 32:
      if (combat.player_slot) {
        if (battle::Chara* c = chara_at(*combat.player_slot)) set_bit0(c->motion_flags, command.flag != 0);
      }
      return {true, 0};
    case 38: {
      const auto who = subject();
      // The test of who comes first because two empty optionals compare equal, and an empty one
      // must not be read below.
      if (who && combat.player_slot == who) {
        if (battle::Chara* c = chara_at(*who)) set_bit0(c->motion_flags, command.byte != 0);
      }
      return {true, 0};
    }
    default: return {false, 0};
  }
}

}  // namespace tovel::world
