#include <algorithm>

#include "tovel/battle/fellow.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/param.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/combat/scene_sync.h"
#include "tovel/world/combat/setup.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kActing = 1u << 1, kListedBits = 18, kDownBits = 82;
constexpr std::uint32_t kHalf = 0x3F000000u, kTwo = 0x40000000u;
constexpr std::int16_t kArriving = 13, kPlaced = 2, kJoining = 65;
constexpr std::uint32_t kAimWord = 0x40000001u;
constexpr std::int32_t kTownWait = 150;
constexpr std::uint16_t kVolumeBase = 4096;
constexpr std::int16_t kPartyStance = 1;
constexpr std::uint8_t kStanceLook = 255;

// A character the save image keeps no battle record for (a registered character past
// the party's) fights with an empty one.
battle::Param record_of(const SaveData& save, std::int32_t id) {
  if (id < 0 || static_cast<std::size_t>(id) > battle::Param::kLastPc) {
    battle::Param p;
    p.head.char_id = static_cast<std::int16_t>(id);
    return p;
  }
  return battle::Param::load(save, static_cast<std::size_t>(id));
}

// The motion-set name lookup counts the member kinds from 1, as the ids do.
std::string_view motion_set(const combat::CombatSetup* shared, std::int32_t id, std::int16_t mode) {
  if (!shared) return {};
  return shared->member_motions.clip(static_cast<std::int16_t>(id), mode);
}

}  // namespace

MemberEntrySettings member_entry_settings(const CombatState& combat) {
  return {static_cast<std::uint16_t>(combat.word_26 & 0xFFFFu), static_cast<std::uint8_t>(combat.word_26 >> 16),
          static_cast<std::uint8_t>(combat.word_26 >> 24)};
}

std::pair<battle::Slot, std::int32_t> enlist_member(CombatState& combat, const SaveData& save,
                                                    const Enlistment& entry) {
  const MemberEntrySettings settings = member_entry_settings(combat);
  // 1. The battle record and its three values the follow record takes.
  battle::Param param = record_of(save, entry.id);
  const std::uint32_t first = param.head.body_radius, second = static_cast<std::uint32_t>(param.head.word32),
                      third = static_cast<std::uint32_t>(param.head.word24);
  // 2. Two draws, for the random word and value.
  const std::uint32_t draw_word = combat.world_random.next(), draw_value = combat.world_random.next();
  // 3. The slot, standing at the position and, in the field's frame, next to the player.
  battle::Chara chara = battle::Chara::new_member(std::move(param));
  battle::CharaHead& head = chara.head();
  head.flags = (head.flags & ~7u) | (entry.side & 7u);
  chara.pos = entry.position;
  ps2f::Vec4 around{0, 0, 0, ps2f::kOne};
  if (combat.player_slot && *combat.player_slot < combat.scene.slot_count())
    around = combat.scene.at(*combat.player_slot).pos;
  const battle::FieldBounds box{entry.bounds.x0, entry.bounds.y0, entry.bounds.x1, entry.bounds.y1};
  chara.center = battle::wrap_near(box, around, entry.position).offset;
  chara.speed = ps2f::kOne;
  chara.motion_flags = kListedBits;
  // A member the fight enlists is the battle AI's to drive from the start (its control
  // bits 1), so its decision takes up the orders the field menu gives it; the pad drives
  // the player.
  if (!entry.player) chara.set_placement_mode(1);
  // 4. A party character back from leaving takes up where it was; one that was down
  // comes back down.
  if (entry.restore && (entry.side & 7u) != 0 && entry.id >= 0 && entry.id < 18) {
    if (const auto& saved = combat.chara_states[static_cast<std::size_t>(entry.id)]; saved && saved->present) {
      chara.pos = saved->position;
      chara.center = saved->center;
      chara.look = saved->look;
      if (saved->up == 0) {
        chara.motion_flags = kDownBits;
        chara.speed = kHalf;
        chara.state = 4;
      }
    }
  }
  // 5. One that joins after the first step comes in unlisted and not yet acting.
  std::uint8_t list = (entry.flags & 4u) ? 3 : 0;
  if (settings.stepping) {
    chara.motion_flags &= ~kActing;
    list = 3;
  }
  const std::int16_t mode = settings.arrival && !settings.stepping ? kArriving : kPlaced;
  // An arriving member comes in through its appear act, whose end (the act machine's)
  // stands it, takes it out of its arrival into follow mode 2 and puts it in the hit set;
  // until then no follow mode moves it.
  if (mode == kArriving) chara.motion = kArriving;
  const std::uint16_t state = chara.state;
  const battle::Slot slot = combat.scene.push(std::move(chara), list);
  // The lists kept beside the scene stay as long as it, a member's foe state empty.
  if (combat.slot_status.size() <= slot) combat.slot_status.resize(slot + 1, 0);
  if (combat.enemy_states.size() <= slot) combat.enemy_states.resize(slot + 1);
  if (entry.player) combat.player_slot = slot;
  // 6. Members arriving in the field start a few frames apart.
  std::int16_t delay = 0;
  if (entry.town != 2 && mode == kArriving) delay = static_cast<std::int16_t>(5 * (combat.world_random.next() & 3u));
  // 7. The follow record.
  battle::FollowAi& follow = battle::FollowAi::entry(combat.party_ai, slot);
  follow.rot.z = entry.heading;
  follow.speed = third;
  follow.scales = {ps2f::kOne, ps2f::kOne};
  follow.mode = mode;
  follow.velocity = {};
  if (combat.shared && combat.shared->run_speed) follow.run_speed = *combat.shared->run_speed;
  battle::FollowAi::Arrival& a = follow.arrival;
  a.speed_scale = ps2f::kOne;
  a.start_delay = delay;
  a.random_word = draw_word >> 3;
  a.random_value = static_cast<std::uint8_t>((draw_value >> 3) & 0x1Fu);
  a.chara_id = entry.id;
  a.placement_value = entry.value;
  a.ready = 1;
  a.joining_motion = settings.stepping ? kJoining : 0;
  if (entry.entry_point) {
    ps2f::Vec4 d = ps2f::Vec4::sub(*entry.entry_point, entry.position);
    d.w = ps2f::kOne;
    a.entry_direction = d;
  }
  a.aim_target = -1;
  a.aim_word = kAimWord;
  a.state = 6;
  a.record_value = second;
  a.reach = ps2f::mul(first, kTwo);
  a.home = entry.position;
  // 8. A member already placed stands in the hit set at once.
  if (mode != kArriving && state == 0 && follow.volume.registered == 0) {
    const bool player = combat.player_slot && *combat.player_slot == slot;
    const auto id = player ? 0u : static_cast<std::uint32_t>(slot + kVolumeBase);
    if (entry.hits) {
      // The set marks the entry registered as it takes it in.
      chara::HitEntry body = volume_entry(follow.volume, id, 0, 0);
      entry.hits->add_body(body);
    }
    follow.volume.registered = 1;
  }
  // 9. The slot through the sync pair, so its listing follows its flags.
  sync_chara_to_scene(combat.scene, combat.party_ai,
                      make_chara_sync(combat.scene, combat.party_ai, slot, true, combat.player_slot, 0));
  // 10. The party AI's record.
  const std::int16_t wait = entry.town == 0 ? kTownWait : static_cast<std::int16_t>(settings.value);
  combat.party_ai.member_ais.insert_or_assign(
      slot, battle::MemberAi::make(slot, static_cast<std::size_t>(std::max(entry.id, 0)), combat.ai_value, wait,
                                   combat.world_random));
  // 11. The member takes the party's stance, keeping the one it had; one placed with its
  // heading also turns to it and stands.
  battle::Chara& placed = combat.scene.at(slot);
  if (placed.stance != kPartyStance) {
    placed.previous_stance = placed.stance;
    placed.stance = kPartyStance;
    placed.look_byte = kStanceLook;
    if (entry.flags & 4u) {
      combat.party_ai.member_ais.at(slot).facing_angle = chara::world_radians_to_angle(entry.heading);
      placed.motion = 64;
      placed.state = 0;
    }
  }
  battle::sync_follow_to_chara(combat.scene, combat.party_ai, slot);
  // 12. The member record on its motion set.
  const std::string_view name = motion_set(combat.shared.get(), entry.id, mode);
  const ps2f::Vec4 rotation{0, 0, entry.heading, 0};
  if (std::optional<MemberRecord> record =
          MemberRecord::make(entry.body, name, 2, entry.id, entry.position, rotation, {first, second}))
    combat.members.insert_or_assign(slot, std::move(*record));
  // 13. The id's slot.
  combat.pairs.push_back({entry.id, slot});
  return {slot, name.empty() ? entry.id : 0};
}

}  // namespace tovel::world
