/*
 * Carries a member's state between its scene character and its follow record in the party AI.
 * FollowAi::find pulls the character into the record and sync_follow_to_chara pushes the record
 * back, so edits to the copied fields are lost if find runs again before the sync. Alongside sit a
 * setter for the member's facing and a pass that turns affect notes into inflicted conditions.
 */
#include "tovel/battle/fellow.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "tovel/battle/geometry.h"

namespace tovel::battle {

FollowAi& FollowAi::find(const Scene& scene, PartyAi& party_ai, Slot slot) {
  const Chara& c = scene.at(slot);
  FollowAi& f = entry(party_ai, slot);
  f.target = c.target;
  f.follow_state = c.motion;
  f.moving = (c.motion_flags & kMovingBit) != 0 ? 1 : 0;
  f.running = (c.motion_flags & kRunningBit) != 0 ? 1 : 0;
  f.lit = (c.motion_flags & kLitBit) != 0 ? 1 : 0;
  f.stopped = (c.motion_flags & kStoppedBit) != 0 ? 1 : 0;
  return f;
}

void sync_follow_to_chara(Scene& scene, const PartyAi& party_ai, Slot slot) {
  const auto f = party_ai.follow_ais.find(slot);
  if (f == party_ai.follow_ais.end()) return;
  Chara& c = scene.at(slot);
  c.motion = f->second.follow_state;
  c.target = f->second.target;
  c.motion_flags = f->second.motion_bits(c.motion_flags);
  c.up = f->second.up_copy;
  const auto m = party_ai.member_ais.find(slot);
  c.msg_id = m == party_ai.member_ais.end() ? std::int16_t{-1} : static_cast<std::int16_t>(m->second.id);
}

void set_member_facing(PartyAi& party_ai, Slot slot, std::int16_t angle) {
  // A record whose stored slot matches wins over the one keyed by the slot; with neither, just the
  // follow record turns.
  auto m = std::ranges::find(party_ai.member_ais, std::size_t{slot},
                             [](const auto& entry) { return entry.second.slot; });
  if (m == party_ai.member_ais.end()) m = party_ai.member_ais.find(slot);
  if (m != party_ai.member_ais.end()) m->second.facing_angle = angle;
  FollowAi::entry(party_ai, slot).rot.z = angle_to_radians(angle);
}


Notes run_affect_notes(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Notes notes,
                       Rand& rand) {
  Notes out;
  out.reserve(notes.size());
  for (BattleNote& n : notes) {
    // The end mark and whatever follows it are dropped.
    if (note_kind(n) == kNoteListEnd) break;
    out.push_back(n);
    const note::Affect* a = std::get_if<note::Affect>(&n);
    if (a == nullptr || a->on.tag != Who::Char) continue;
    const std::optional<Slot> cause = a->by.tag == Who::Char ? std::optional<Slot>(a->by.slot) : std::nullopt;
    // Notes that inflict appends land right behind their cause and are not run again, as the loop
    // walks notes, not out.
    affect::inflict(skills, scene, env, a->on.slot, cause, a->kind, a->p, rand, out);
  }
  return out;
}

}  // namespace tovel::battle
