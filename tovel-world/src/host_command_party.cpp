// The hosts' commands on the party and the foes: the placements a party hold keeps and
// gives back, a struck character, a member synced at once, foes put at a point, and the
// display values the event script's `trans` sets on a member, an NPC or a foe.
#include <algorithm>

#include "tovel/world/host_commands.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The characters the party's saved states keep: ids 0 to 17.
constexpr std::int32_t kKeptCharas = 18;
// A foe's side flags: bits 5 and 6.
constexpr std::uint32_t kPutFoeSides = 0x60;
constexpr std::int32_t kSyncRequest = 49;
constexpr std::int32_t kModeRequest = 50;

bool kept_chara_id(std::int32_t id) { return id >= 0 && id < kKeptCharas; }

// The first foe of the scene's foe chain with the character id.
battle::Chara* first_foe_of(WorldState& world, std::int32_t id) {
  for (battle::Slot slot : world.combat.scene.foes) {
    battle::Chara& c = world.combat.scene.at(slot);
    if ((c.head().flags & kPutFoeSides) && c.head().char_id == id) return &c;
  }
  return nullptr;
}

}  // namespace

void WorldState::write_back_party(std::span<const WorldChara> records) {
  CombatOps& ops = combat_ops(combat);
  mount_services->write_back(*this, records);
  for (const SceneEntry& pair : combat.pairs) ops.follow_find(*this, pair.slot);
  recompute_party_record();
}

void WorldState::keep_placements() {
  for (const SceneEntry& pair : combat.pairs) {
    if (!kept_chara_id(pair.id) || !combat.members.contains(pair.slot)) continue;
    if (auto kept = command_services->keep_placement(*this, pair.slot)) {
      party.chara_state_backup[static_cast<std::size_t>(pair.id)] = std::move(kept);
    }
  }
}

void WorldState::release_party_hold() {
  // The party moves again, and so does every battle context built from here on.
  flags.party_free = 1;
  combat.hold = 1;
  std::vector<WorldChara> records = mount_services->chara_records(*this);
  for (WorldChara& record : records) {
    if (!kept_chara_id(record.id)) continue;
    const auto& kept = party.chara_state_backup[static_cast<std::size_t>(record.id)];
    if (kept) command_services->restore_placement(*this, record, *kept);
  }
}

bool WorldState::strike_character(std::int32_t id) {
  std::vector<WorldChara> records = mount_services->chara_records(*this);
  const auto record = std::ranges::find(records, id, &WorldChara::id);
  if (record == records.end()) return false;
  command_services->strike(*this, *record);
  write_back_party(std::span(&*record, 1));
  return true;
}

void WorldState::sync_member_now(std::int32_t kind, std::uint64_t slot, std::int32_t value) {
  if (slot >= combat.scene.slot_count()) return;
  CombatOps& ops = combat_ops(combat);
  if (kind == kSyncRequest) {
    if (area) ops.sync_member(*this, slot, area->base_edit(), value, ops.all_down(*this));
  } else if (kind == kModeRequest) {
    command_services->set_member_mode(*this, slot, static_cast<std::uint16_t>(value));
  }
}

bool WorldState::enemy_put(std::int16_t id, const ps2f::Vec4& position, std::int32_t mode, std::int32_t value) {
  bool put = false;
  for (battle::Slot slot : combat.scene.foes) {
    battle::Chara& c = combat.scene.at(slot);
    if (!(c.head().flags & kPutFoeSides) || c.head().char_id != id) continue;
    c.pos = position;
    put = true;
    if (mode == 1 && combat.party_ai.member_ais.contains(slot)) command_services->reset_member_ai(*this, slot, value);
  }
  return put;
}

bool WorldState::trans(std::int32_t kind, std::int32_t code, std::int32_t value) {
  switch (kind) {
    case 2: {
      // -1 and -2 name the party's second and third places, -3 the party's count word.
      std::int32_t id = code;
      if (code == -1 || code == -2) id = party.party_ids[static_cast<std::size_t>(-code)];
      if (code == -3) id = static_cast<std::int32_t>(party.member_count);
      if (id < 0) return false;
      const auto& registered = party.cast_entries.entries;
      if (std::ranges::find(registered, id, &CastEntry::id) == registered.end()) return false;
      std::vector<WorldChara> records = mount_services->chara_records(*this);
      const auto record = std::ranges::find(records, id, &WorldChara::id);
      if (record == records.end()) return false;
      record->display = static_cast<std::uint8_t>(value);
      write_back_party(std::span(&*record, 1));
      return true;
    }
    case 3:
    case 4: {
      CastGuard guard(cast);
      NpcEntry* npc = find_flagged_npc(guard.cast().npcs_edit(), code);
      if (!npc) return false;
      npc->record.display = value;
      return true;
    }
    case 5:
    case 6: {
      battle::Chara* foe = first_foe_of(*this, code);
      if (!foe) return false;
      const battle::Slot slot = static_cast<battle::Slot>(foe - combat.scene.slots.data());
      if (const auto member = combat.members.find(slot); member != combat.members.end()) {
        member->second.display = static_cast<std::uint8_t>(value);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace tovel::world
