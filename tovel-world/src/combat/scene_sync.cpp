// The party character's two lives kept in step: the sync record out of the slot, its
// follow record and its AI record, and back.
#include "tovel/world/combat/scene_sync.h"

#include "tovel/battle/battle_world.h"

namespace tovel::world {
namespace {

// The act flags the record carries: bits 1 to 6, and 12.
constexpr std::uint32_t kSyncedActFlags = 0x107Eu;
constexpr unsigned kActFlag12 = 12;
// The follow record mirrors act flags 3, 5, 6 and 4 as its motion bytes.
constexpr std::size_t kMovingFlag = 2, kStoppedFlag = 3, kRunningFlag = 4, kLitFlag = 5;

std::uint8_t bit(std::uint32_t word, unsigned n) { return static_cast<std::uint8_t>((word >> n) & 1u); }

}  // namespace

SyncRecord make_chara_sync(const battle::Scene& scene, const battle::PartyAi& party_ai, battle::Slot slot,
                           bool player_flag, std::optional<battle::Slot> player, std::uint8_t result) {
  const battle::Chara& c = scene.at(slot);
  SyncRecord r;
  if (const auto ai = party_ai.member_ais.find(slot); ai != party_ai.member_ais.end()) r.turn = ai->second.turn;
  r.position = c.pos;
  r.slot = slot;
  if (const auto f = party_ai.follow_ais.find(slot); f != party_ai.follow_ais.end()) {
    r.follow_head = f->second.rot;
    r.fade_copies = {f->second.fade_shown, f->second.fade_base};
    r.volume = f->second.volume;
    r.follow_values = f->second.follow_values;
  }
  r.fade = c.down_level;
  r.volume_id = battle::volume_id(slot, player_flag && player == slot);
  r.turn_flag = r.turn ? r.turn->turning : 0;
  r.state = c.state;
  r.command_code = c.skill;
  r.command_flags = c.skill_mode;
  r.act = c.motion;
  r.act_playing = c.motion_sub;
  r.clip_end = static_cast<std::int16_t>(c.clip_ended);
  r.mode = static_cast<std::int8_t>(c.placement_mode());
  r.member_flag = result;
  for (unsigned i = 0; i < r.act_flags.size(); ++i) r.act_flags[i] = bit(c.motion_flags, i + 1);
  r.aux = c.no_loss;
  r.act_flag_12 = bit(c.motion_flags, kActFlag12);
  r.listed = scene.contains(slot) ? 1 : 0;
  return r;
}

std::uint8_t sync_chara_to_scene(battle::Scene& scene, battle::PartyAi& party_ai, const SyncRecord& r) {
  const battle::Slot slot = static_cast<battle::Slot>(r.slot);
  // 1. The slot.
  battle::Chara& c = scene.at(slot);
  c.pos = r.position;
  c.down_level = r.fade;
  c.up = r.volume.registered;
  c.state = r.state;
  c.skill = r.command_code;
  c.skill_mode = r.command_flags;
  c.motion = r.act;
  c.motion_sub = r.act_playing;
  c.clip_ended = static_cast<std::uint16_t>(r.clip_end);
  // The record keeps the mode alone; the rest of the word goes with the write.
  c.party_bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(r.mode)) & 7u;
  std::uint32_t flags = c.motion_flags & ~kSyncedActFlags;
  for (unsigned i = 0; i < r.act_flags.size(); ++i) flags |= static_cast<std::uint32_t>(r.act_flags[i] & 1u) << (i + 1);
  flags |= static_cast<std::uint32_t>(r.act_flag_12 & 1u) << kActFlag12;
  c.motion_flags = flags;
  c.no_loss = r.aux;
  // 2. The follow record.
  battle::FollowAi& f = battle::FollowAi::get_or_insert(party_ai.follow_ais, slot);
  f.rot = r.follow_head;
  f.fade_shown = r.fade_copies[0];
  f.fade_base = r.fade_copies[1];
  f.volume = r.volume;
  f.follow_state = r.act;
  f.follow_values = r.follow_values;
  f.moving = r.act_flags[kMovingFlag];
  f.running = r.act_flags[kRunningFlag];
  f.lit = r.act_flags[kLitFlag];
  f.stopped = r.act_flags[kStoppedFlag];
  // 3. The AI record's turn, only where both are there.
  if (r.turn) {
    if (const auto ai = party_ai.member_ais.find(slot); ai != party_ai.member_ais.end()) ai->second.turn = r.turn;
  }
  // 4. The listing.
  if (r.listed != 0 && !scene.contains(slot)) scene.enlist(slot);
  else if (r.listed == 0 && scene.contains(slot)) scene.delist(slot);
  return r.member_flag;
}

}  // namespace tovel::world
