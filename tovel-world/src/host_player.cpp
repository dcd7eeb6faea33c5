// The world's answers about the characters in the scene and the player: who is there,
// what a character's number is, where the player stands, and the player's messages and
// actions started by the hosts.
#include "tovel/world/combat_ops.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The party AI message the area host sends the members from the player: every member,
// value 0, after 30 frames.
constexpr std::int16_t kHostMessageReceiver = -1;
constexpr std::uint16_t kHostMessageDelay = 30;
// The save image's word an action's mask is tested against before the player acts.
constexpr std::size_t kHostActionMaskWord = 33806;

}  // namespace

bool WorldState::chara_present(const CharRef& ref) {
  switch (ref.tag()) {
    case CharTag::Member:
    case CharTag::Scene: {
      const auto slot = resolve_char(ref);
      return slot && combat.scene.contains(*slot);
    }
    case CharTag::Npc:
    case CharTag::Object: {
      CastGuard guard(cast);
      const FoundChara found = guard.cast().find({this, ref});
      return found.found() && found.present != 0;
    }
    case CharTag::Ride: return ride.ride_record && ride.ride_record->present != 0;
    default: return false;
  }
}

bool WorldState::code_present(std::uint32_t code) {
  const auto ref = CharRef::from_event_code(code);
  return ref && chara_present(*ref);
}

bool WorldState::pending_idle() const {
  const auto slot = pending_slot();
  return slot && *slot < combat.scene.slot_count() && combat.scene.at(*slot).state == 0;
}

std::optional<std::uint16_t> WorldState::chara_number(const CharRef& ref) const {
  switch (ref.tag()) {
    case CharTag::Member:
    case CharTag::Scene: {
      const auto slot = resolve_char(ref);
      if (!slot || *slot >= combat.scene.slot_count()) return std::nullopt;
      return static_cast<std::uint16_t>(combat.scene.at(*slot).head().char_id);
    }
    case CharTag::Npc: {
      // Read in place: the cast's NPC part answers without the world.
      const NpcCast* npcs = cast.get().npcs();
      const NpcEntry* entry = npcs ? npcs->find_npc(ref.id()) : nullptr;
      if (!entry) return std::nullopt;
      return static_cast<std::uint16_t>(entry->record.number);
    }
    case CharTag::Object: return static_cast<std::uint16_t>(ref.number());
    default: return std::nullopt;
  }
}

ps2f::Vec4 WorldState::player_reference() const {
  if (combat.player_slot && combat.party_ai.follow_ais.contains(*combat.player_slot) &&
      *combat.player_slot < combat.scene.slot_count())
    return combat.scene.at(*combat.player_slot).pos;
  return entry_place.position;
}

PlayerView WorldState::player_view() const {
  PlayerView view{player_reference(), std::nullopt, std::nullopt};
  if (combat.player_slot) {
    if (const auto f = combat.party_ai.follow_ais.find(*combat.player_slot); f != combat.party_ai.follow_ais.end()) view.follow = f->second;
    if (const auto m = combat.members.find(*combat.player_slot); m != combat.members.end()) view.member = m->second;
  }
  return view;
}

void WorldState::move_player_to(const ps2f::Vec4& position, const ps2f::Vec4& rotation) {
  if (!combat.player_slot || *combat.player_slot >= combat.scene.slot_count()) return;
  const battle::Slot slot = *combat.player_slot;
  combat.scene.at(slot).pos = position;
  battle::FollowAi::entry(combat.party_ai, slot).rot = rotation;
}

std::uint16_t WorldState::player_member_id() const {
  if (!combat.player_slot) return 0xFFFF;
  const auto ai = combat.party_ai.member_ais.find(*combat.player_slot);
  return ai == combat.party_ai.member_ais.end() ? 0xFFFF : ai->second.id;
}

void WorldState::post_player_message(std::int32_t message) {
  if (!combat.player_slot) return;
  combat_ops(combat).post_party_message(*this, message, player_member_id(), kHostMessageReceiver, 0, kHostMessageDelay,
                                        -1, 0, 0);
}

void WorldState::start_player_action(std::int32_t target, std::int32_t skill) {
  if (!combat.player_slot) return;
  std::optional<battle::Slot> aimed;
  if (target >= 0 && static_cast<std::uint64_t>(target) < combat.scene.slot_count())
    aimed = static_cast<battle::Slot>(target);
  combat_ops(combat).start_world_action(*this, *combat.player_slot, aimed, skill);
}

void WorldState::player_skill_step(std::uint32_t mask, SkillProgress& progress) {
  if (!combat.player_slot) return;
  // While the player's last action still runs nothing changes.
  if (combat_ops(combat).current_action(*this, *combat.player_slot) != 0) return;
  if ((save_record.save.u16_at(kHostActionMaskWord) & mask) != 0) {
    progress.waiting = 1;
    combat_ops(combat).start_world_action(*this, *combat.player_slot, pending_slot(), progress.action);
  } else {
    progress.waiting = 0;
  }
}

bool WorldState::group_has(std::int32_t group, std::uint32_t flag_bits, std::int16_t id) const {
  if (group < 0) return false;
  for (const battle::Slot slot : battle::party_chain(combat.entry_chains, 2 * static_cast<std::size_t>(group))) {
    // A chain slot past the scene's count is a broken invariant of world combat.
    const battle::CharaHead& head = combat.scene.at(slot).head();
    if ((head.flags & flag_bits) != 0 && head.char_id == id) return true;
  }
  return false;
}

void WorldState::toggle_entry_object() {
  host.toggle = 1;
  const auto slot = resolve_char(talk.current);
  if (!slot) return;
  if (*slot < combat.enemy_states.size() && combat.enemy_states[*slot].present()) {
    combat.enemy_states[*slot].toggle = 0;
    return;
  }
  if (battle::EntryBoxState* boxed = combat.entry_chains.boxed(*slot)) boxed->toggle = 0;
}

}  // namespace tovel::world
