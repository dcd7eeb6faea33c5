/*
 * Feeds battle state into a StateHash, field by field and in a fixed order. Larger types hand
 * their members on to the smaller ones, so hashing a Boss reaches its part and systems, and a lent
 * part reaches the whole body it holds.
 */
#include "tovel/battle/boss/state_hash.h"

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/helpers.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle {

void hash_value(StateHash& h, const ps2f::Vec4& v) { h.add(v.x, v.y, v.z, v.w); }
void hash_value(StateHash& h, const ps2f::Mat4& m) { h.add(m.rows); }
void hash_value(StateHash& h, const std::string& s) {
  // The length goes in first, so that "ab" then "c" differs from "a" then "bc".
  h.u64(s.size());
  for (char c : s) h.byte(static_cast<std::uint8_t>(c));
}
void hash_value(StateHash& h, const Motion& m) { h.add(m.name, m.frame, m.length, m.reached, m.speed, m.loop); }
void hash_value(StateHash& h, const Tween& t) {
  h.add(t.start, t.end, t.step_size, t.acceleration, t.active, t.current);
}
void hash_value(StateHash& h, const FadeRamp& r) { h.add(r.value, r.spare, r.step, r.threshold, r.rate, r.counter); }
void hash_value(StateHash& h, const FadeRecord& r) { h.add(r.ramps, r.fade, r.fade_rate); }

// Only the listed fields count: parts that differ just in kept_hits or kept_commands feed in the
// same values.
void hash_value(StateHash& h, const BossPart& p) {
  h.add(p.speed, p.move_heading, p.rotation, p.aim_point, p.aim_image, p.aim_distance, p.aim_heading);
  h.add(p.stun, p.stun_counter, p.act, p.act_timer, p.motion, p.motion_ended, p.hold, p.shown, p.defeated);
  h.add(p.pattern_position, p.wait, p.fade, p.defeat_state);
}

void hash_value(StateHash& h, const BossSystem& s) {
  h.add(s.kind);
  // The presence byte keeps an empty state apart from one whose contents happen to hash alike.
  h.byte(s.state ? 1 : 0);
  if (s.state) h.add(*s.state);
  h.byte(s.owned ? 1 : 0);
  if (s.owned) s.owned.get()->hash(h);
}

void hash_value(StateHash& h, const Boss& b) {
  h.add(b.part, b.motion_frame, b.output.position, b.output.rotation, b.output.shown, b.sub_bodies, b.systems);
}

namespace boss {

void hash_value(StateHash& h, const ObjectRef& r) { h.add(r.presence, r.index); }
void hash_value(StateHash& h, const LentPart& p) {
  h.add(p.slot, p.own);
  h.byte(p.body ? 1 : 0);
  if (p.body) h.add(*p.body);
}
void hash_value(StateHash& h, const LentParts& p) { h.add(p.entries, p.taken); }

}  // namespace boss
}  // namespace tovel::battle
