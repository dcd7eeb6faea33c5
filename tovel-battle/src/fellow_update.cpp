// One frame of a party member beside the player: upkeep, the party AI's decision,
// walking, settling on the ground, the move, the act machine and the clip's events.
#include <algorithm>
#include <cstring>

#include "fellow_detail.h"
#include "tovel/battle/fellow.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::fellow {
namespace {

constexpr std::uint32_t kGroundMask = 0x20000001u, kWallMask = 0x40000001u;
constexpr std::uint32_t kWalkSpeed = 0x40400000u;    // 3.0
constexpr std::uint32_t kFarOut = 0x45DAC000u;       // 7000.0
constexpr std::uint32_t kNoWall = 0xBF800000u;       // -1.0
constexpr std::uint32_t kSettleNear = 0x3F800000u, kSettleNearWide = 0x41000000u;     // 1.0, 8.0
constexpr std::uint32_t kSettleBack = 0xC0800000u, kSettleBackWide = 0xBF000000u;     // -4.0, -0.5
constexpr std::uint32_t kGuardBits = 0x300u;

// The guard signal's two bits read as a signed number.
std::int32_t guard_signal(std::uint32_t flags) {
  const std::int32_t v = static_cast<std::int32_t>((flags >> 8) & 3u);
  return v >= 2 ? v - 4 : v;
}

// The area's place for the member this frame, carried into the world's frame.
std::optional<ps2f::Vec4> area_point(FellowCx& cx) {
  if (!cx.motion.has_area_box()) return std::nullopt;
  return cx.motion.near_point(cx.motion.area_box());
}

void add_offset(ps2f::Vec4& out, const ps2f::Vec4& a, const ps2f::Vec4& b) {
  out = {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), ps2f::kOne};
}

// Step 8: a member asked to leave starts to appear out (act 13); one whose mode says it
// is gone leaves the party AI, the lists and the hit set.
void leave(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if ((c.motion_flags & kLeaveRequest) != 0 && (c.party_bits & 4u) != 0 && f.follow_state == kGone) {
    c.motion_flags &= ~kLeaveRequest;
    c.party_bits = 1;
    f.follow_state = kAppear;
    if (MemberAi* ai = member_ai(cx.party_ai, slot)) {
      ai->leaving[0] = 1;
      ai->leave_values = {95, -1};
    }
  }
  if ((c.party_bits & 7u) == 6u && f.follow_state == kGone) {
    cx.party_ai.remove_member(static_cast<std::uint16_t>(member_id(cx.party_ai, slot)));
    if (cx.scene.contains(slot)) cx.scene.delist(slot);
    cx.notes.push_back(own_note(kWithdrawn, slot));
    HitVolume v = f.volume;
    cx.motion.set_volume(slot, v, false);
    if (first_flag(cx.party_ai, slot)) f.volume = v;
    c.motion_flags |= kLeftParty;
  }
}

// Step 14: the events the member's body clip raised, kind and value each.
void body_events(FellowCx& cx, Slot slot) {
  std::vector<BodyEvent> events;
  cx.motion.body_list(slot, false, events);
  for (const BodyEvent& e : events) {
    std::uint32_t kind = 0, value = 0;
    std::memcpy(&kind, e.data(), 4);
    std::memcpy(&value, e.data() + 4, 4);
    on_body_event(cx, slot, kind, value);
  }
}

// Step 16: whether the member is shown this frame, and the countdown back into the lists.
void shown(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if ((c.motion_flags & kActing) == 0) return;
  const std::int16_t a = f.follow_state;
  const bool standing = (f.lit != 0 && c.state == 4) || c.state == 0;
  const bool seen = cx.motion.member_camera_approach(slot) && standing && a != kVanish && a != kAppear && a != kGone;
  cx.notes.push_back(own_note(seen ? kShown : kHidden, slot));
  if (f.relist_countdown > 0) {
    --f.relist_countdown;
    if (f.relist_countdown <= 0) {
      f.relist_countdown = 0;
      c.motion_flags |= kActing;
      cx.scene.enlist(slot);
    }
  }
}

}  // namespace

void update(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  // 1. The follow record mirrors the slot.
  FollowAi::find(cx.scene, cx.party_ai, slot);
  // 2. A raised guard signal is heard on one frame and lowered on the next.
  if (const std::int32_t g = guard_signal(c.motion_flags); g == 1) {
    cx.notes.push_back(own_note(kGuardRaised, slot));
    c.motion_flags |= kGuardBits;
  } else if (g == -1) {
    cx.notes.push_back(own_note(kGuardLowered, slot));
    c.motion_flags &= ~kGuardBits;
  }
  // 3. Upkeep; one character under the AI's hold keeps its timers still on a bit flag.
  std::int32_t hit_state = c.state;
  const Param* p = c.member();
  if (p != nullptr && p->head.char_id == 8 && first_flag(cx.party_ai, slot) && cx.switches[2] == 1 &&
      c.no_loss == 1) {
    hit_state = -1;
  }
  upkeep(cx, slot, hit_state);
  // 4. Levels from experience.
  if (c.level_up(cx.tables) > 0 && FollowAi::entry(cx.party_ai, slot).follow_state != kGone)
    cx.notes.push_back(own_note(kLevelUp, slot));
  // 5.
  sync_position(cx, slot);
  FollowAi::entry(cx.party_ai, slot).velocity = {0, 0, 0, ps2f::kOne};
  // 6. The area may place the member this frame.
  if (!first_flag(cx.party_ai, slot)) {
    if (const std::optional<ps2f::Vec4> at = area_point(cx)) {
      add_offset(c.center, *at, FollowAi::entry(cx.party_ai, slot).offset);
      c.pos = cx.motion.wrap_point(c.center);
    }
  }
  // 7. A knocked-back member falls down when its countdown has run out.
  if (c.state == 2) {
    const auto before = static_cast<std::int32_t>(c.down_clock);
    c.down_clock = static_cast<std::uint32_t>(before - 1);
    if (before < 0) {
      c.down_clock = 0;
      c.clip_ended = 1;
      c.motion_sub = kDown;
      c.state = 3;
      FollowAi::entry(cx.party_ai, slot).follow_state = kDown;
      for (int i = 0; i < 2; ++i) {
        MemberNote n = own_note(kKnockedBack, slot);
        n.position = c.pos;
        cx.notes.push_back(n);
      }
    }
  }
  // 8.
  leave(cx, slot);
  // 9. The party AI's choice.
  if (member_ai(cx.party_ai, slot) != nullptr && cx.ai_off != 1 && cx.decision != nullptr)
    cx.decision->decide(cx, slot);
  // 10. A staggered or held member does not walk.
  if (c.event_mark != 0 || c.cond_a_timer != 0 || c.cond_d_timer != 0) {
    FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    f.moving = 0;
    f.speed = 0;
  } else {
    walk(cx, slot);
  }
  // 11, 12. The ground decides the move; the member stands on it.
  settle(cx, slot);
  {
    FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    c.pos.x = ps2f::add(c.pos.x, f.velocity.x);
    c.pos.y = ps2f::add(c.pos.y, f.velocity.y);
    c.pos.z = cx.motion.ground_height(c.pos, kGroundMask);
    f.contact = cx.motion.ground_kind();
  }
  // 13.
  sync_position(cx, slot);
  act(cx, slot);
  // 14.
  body_events(cx, slot);
  // 15. Where the member stands and faces, for the world's body.
  {
    FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    MemberNote n = own_note(kPlace, slot);
    n.position = c.pos;
    n.facing = f.rot;
    cx.notes.push_back(n);
    f.fade_shown = c.down_level;
    f.fade_base = c.down_level;
  }
  // 16.
  shown(cx, slot);
  // 17. A member the AI holds keeps its offset from the area's place.
  if (first_flag(cx.party_ai, slot)) {
    if (const std::optional<ps2f::Vec4> at = area_point(cx)) {
      FollowAi& f = FollowAi::entry(cx.party_ai, slot);
      f.offset = {ps2f::sub(c.center.x, at->x), ps2f::sub(c.center.y, at->y), ps2f::sub(c.center.z, at->z),
                  ps2f::kOne};
    }
  }
  // 18. The frame counters.
  c.event_mark = 0;
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (f.moving == 0) f.still_frames = static_cast<std::int16_t>(std::min<std::int32_t>(f.still_frames + 1, 32767));
  f.clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.clock) + 1u);
  // 19.
  sync_follow_to_chara(cx.scene, cx.party_ai, slot);
}

void upkeep(FellowCx& cx, Slot slot, std::int32_t hit_state) {
  Chara& c = cx.scene.at(slot);
  Notes notes;
  // 1. to 3. The ticks collect their conditions as notes, which the member then takes
  // on itself; a resting member regains SP faster.
  refresh_params(cx.tables, c, slot, true, cx.frame, notes);
  if (hit_state == 0) {
    FrameInfo frame = cx.frame;
    frame.regen_fast = FollowAi::entry(cx.party_ai, slot).moving == 0 && c.skill == 0 ? 1 : 0;
    tick_conditions(c, slot, frame, notes);
  }
  refresh_params(cx.tables, c, slot, true, cx.frame, notes);
  handle_notes(cx, slot, std::move(notes));
  // 4.
  if ((hit_state == 0 || hit_state == -1) && cx.frame.show_conditions != 0) {
    MemberNote n = own_note(9, slot);
    n.note = note::DispCondition{Who::chara(slot)};
    cx.notes.push_back(n);
  }
}

void sync_position(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  c.center = cx.motion.near_point(c.pos);
  c.pos = cx.motion.wrap_point(c.center);
}

void walk(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  c.center = cx.motion.near_point(c.pos);
  if (c.state == 2 || c.state == 3) return;
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  const std::uint32_t d = f.running != 0 ? f.scales[0] : kWalkSpeed;
  std::uint32_t t = 0;
  if (f.moving != 0) {
    t = ps2f::kOne;
    if ((c.skill_mode & 2u) != 0) stage_stop(cx, slot);
  }
  const std::uint32_t o = f.scales[1], m = f.rot.z, v = c.speed;
  const std::uint32_t to = ps2f::mul(t, o);
  const std::uint32_t vd = ps2f::mul(v, d);
  f.velocity.x = ps2f::mul(to, ps2f::mul(vd, libm::sinf(m)));
  f.velocity.y = ps2f::mul(to, ps2f::mul(ps2f::mul(v, ps2f::neg(d)), libm::cosf(m)));
  f.speed = ps2f::mul(vd, to);
}

// The probe order is fixed: the ground under the step first, then the wall along it;
// a member the hit set stops is held in place.
std::uint32_t settle(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  ps2f::Vec4 to;
  add_offset(to, c.pos, f.velocity);
  to.z = c.pos.z;
  (void)cx.motion.ground_height(to, kGroundMask);
  f.probe = ps2f::add(c.head().body_radius, f.speed);
  if ((c.flags() & 1u) == 0 && cx.switches[1] == 1 && !cx.motion.member_camera_approach(slot)) {
    const std::uint32_t sq = ps2f::add(ps2f::mul(c.center.x, c.center.x), ps2f::mul(c.center.y, c.center.y));
    if (ps2f::lt(kFarOut, battle_sqrt(cx.tables.volume, sq))) {
      f.velocity = {0, 0, 0, ps2f::kOne};
      return 4;
    }
  }
  std::uint32_t bits = 0;
  if (c.state != 4 && f.follow_state != kGone) {
    HitVolume v = f.volume;
    v.a = to;
    if ((cx.motion.move_volume(slot, v) & 1u) != 0 && cx.motion.wall_word() != 0) bits |= 1;
  }
  const std::uint32_t wall = cx.motion.ray_distance(c.pos, to, kWallMask, true);
  if (wall != kNoWall) bits |= 1;
  if ((bits & 1u) != 0) f.velocity = {0, 0, 0, ps2f::kOne};
  const std::uint32_t near = f.moving != 0 ? kSettleNearWide : kSettleNear;
  const std::uint32_t back = f.moving != 0 ? kSettleBackWide : kSettleBack;
  const auto within = [&](std::uint32_t x) { return ps2f::le(x, near) && ps2f::lt(back, x); };
  if (within(f.velocity.x) && within(f.velocity.y)) bits |= 2;
  return bits;
}

void face_target(FellowCx& cx, Slot slot) {
  const FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (!f.target || *f.target == slot || !cx.scene.contains(*f.target)) return;
  const Chara& c = cx.scene.at(slot);
  const Chara& t = cx.scene.at(*f.target);
  const std::uint32_t angle =
      libm::atan2f(ps2f::sub(t.pos.x, c.pos.x), ps2f::neg(ps2f::sub(t.pos.y, c.pos.y)));
  FollowAi::entry(cx.party_ai, slot).rot.z = angle;
  if (first_flag(cx.party_ai, slot))
    set_member_facing(cx.party_ai, slot, static_cast<std::int16_t>(radians_to_angle(angle)));
}

bool target_in_reach(FellowCx& cx, Slot slot) {
  const FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (f.target && cx.scene.contains(*f.target) && cx.scene.at(*f.target).state == 0) {
    std::uint32_t gap = member_gap(cx, slot, *f.target);
    const MemberAi* ai = member_ai(cx.party_ai, slot);
    if (gap == kNoWall) gap = ai != nullptr ? ai->range : 0u;
    if (ps2f::le(ps2f::abs(gap), ps2f::abs(member_reach(cx, slot)))) return true;
  }
  stage_stop(cx, slot);
  cx.scene.at(slot).motion_arg = 0;
  return false;
}

void on_body_event(FellowCx& cx, Slot slot, std::uint32_t kind, std::uint32_t value) {
  const Chara& c = cx.scene.at(slot);
  if (kind == 1 || kind == 2) {
    const FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    if ((c.motion_flags & kActing) != 0) {
      MemberNote n = own_note(kClipEvent, slot);
      n.value = static_cast<std::int32_t>(value);
      cx.notes.push_back(n);
    }
    if (f.follow_state == kRun) {
      MemberNote n = own_note(kStepEvent, slot);
      n.value = f.value;
      cx.notes.push_back(n);
    }
    return;
  }
  if (kind != 0x8005u) return;
  // The attack connects on its clip's frame.
  cx.scene.at(slot).target = FollowAi::entry(cx.party_ai, slot).target;
  const MemberAi* ai = member_ai(cx.party_ai, slot);
  Notes notes;
  basic_hit(cx.tables, cx.scene, slot, member_reach(cx, slot), ai != nullptr ? ai->range : 0u, cx.rand, notes);
  handle_notes(cx, slot, std::move(notes));
}

}  // namespace tovel::battle::fellow
