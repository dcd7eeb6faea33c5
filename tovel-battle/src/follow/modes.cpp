/*
 * Moves and turns party members by mode: chasing a target, facing it, keeping a place by the
 * leader, or giving way to the leader. dispatch unpacks a request and run_mode picks the mode,
 * passing other kinds to the handler. The modes measure gaps and headings, and those that walk
 * look for obstacles before they set moving and running in the member's FollowAi. keep_formation
 * and give_way start and stop at different distances, so a member near one limit doesn't switch
 * back and forth. Floats are held as 32-bit patterns and must go through ps2f or libm.
 */
#include "tovel/battle/follow/modes.h"

#include <algorithm>

#include "tovel/battle/follow/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/error.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::follow {

namespace {

constexpr std::uint32_t kPast = 0x43820000u;      // 260.0
constexpr std::uint32_t kClose = 0x43160000u;     // 150.0
constexpr std::uint32_t kWayOut = 0x438C0000u;    // 280.0
constexpr std::uint32_t kPlace = 0x43480000u;     // 200.0, the formation's radius too
constexpr std::uint32_t kSettled = 0x428C0000u;   // 70.0
constexpr std::uint32_t kOnPlace = 0x41A00000u;   // 20.0
constexpr std::uint32_t kStraying = 0x437A0000u;  // 250.0
constexpr std::uint32_t kFar = 0x43AF0000u;       // 350.0
constexpr std::uint32_t kUnlisted = 0x47C35000u;  // 100000.0
// Byte offsets into a class's ai_params row, each the start of a 4-byte word.
constexpr std::size_t kActRangeAt = 8, kEngageAt = 16, kHoldAt = 20, kTurnDistanceAt = 24;

// An unknown class or a row too short for the word gives 0, which reads as 0.0, a limit that any
// positive gap exceeds.
std::uint32_t row_word(const Tables& tables, const MemberAi& ai, std::size_t at) {
  if (ai.ai_class >= tables.ai_params.size()) return 0;
  return read_u32_at(ByteView{tables.ai_params[ai.ai_class]}, at).value_or(0);
}

// Searches by the slot inside the record, not by the entry's key. A member without a record is
// fatal, so callers use the reference untested.
MemberAi& member_record(PartyAi& party_ai, Slot member) {
  const auto it = std::ranges::find(party_ai.member_ais, std::size_t{member},
                                    [](const auto& entry) { return entry.second.slot; });
  if (it == party_ai.member_ais.end()) tovel::fatal("no entry found for key");
  return it->second;
}

// Modes 7, 8, 9, 15 and 16 turn the member on their own.
bool turns_itself(std::int16_t mode) { return (mode >= 7 && mode <= 9) || mode == 15 || mode == 16; }

// Gates the start of a movement; stopping one doesn't ask for it.
bool motion_free(const FollowAi& f, const Chara& c) { return f.mode < 5 && c.skill_mode == 0 && c.skill < 2; }

ps2f::Vec4 between(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  return {ps2f::sub(to.x, from.x), ps2f::sub(to.y, from.y), ps2f::sub(to.z, from.z), 0};
}

std::uint32_t flat_length(std::uint8_t volume, const ps2f::Vec4& v) {
  return libm::sqrtf_sel(volume, ps2f::add(ps2f::mul(v.x, v.x), ps2f::mul(v.y, v.y)));
}

void clear_flags(FollowAi& f) {
  f.moving = 0;
  f.running = 0;
}

// The gap between the two bodies on the plane; 100000.0 to a slot no list holds.
std::uint32_t body_gap(std::uint8_t volume, const Scene& scene, Slot from, std::optional<Slot> other) {
  if (!other || !scene.contains(*other)) return kUnlisted;
  const Chara& a = scene.at(from);
  const Chara& b = scene.at(*other);
  const std::uint32_t d = flat_length(volume, between(b.pos, a.pos));
  // Overlapping bodies give a negative gap: a distance of 30.0 with two radii of 20.0 gives -10.0.
  return ps2f::sub(d, ps2f::add(b.head().body_radius, a.head().body_radius));
}

// The chase's follow flags by its whole gap i to the target and the leader's gap l.
void chase_flags(FollowAi& f, const MemberAi& ai, const FollowCx& cx, std::uint32_t i, std::uint32_t l, bool free) {
  const std::uint32_t hold = row_word(cx.tables, ai, kHoldAt);
  const std::uint32_t range = row_word(cx.tables, ai, kActRangeAt);
  const bool near = ps2f::lt(i, hold);
  // In mode 2 the leader's gap counts too: a moving member stops once l reaches range, even with
  // the target still far off.
  if (ai.mode == 2) {
    if (f.moving != 0) {
      if (near || !ps2f::lt(l, range)) clear_flags(f);
      else f.running = 1;
    } else if (free && (ps2f::lt(hold, i) || ps2f::lt(l, range))) {
      f.moving = f.running = 1;
    }
    return;
  }
  // Between the two limits nothing starts or stops: with hold at 100.0 and engage at 200.0, a gap
  // of 150.0 keeps a moving member moving and a standing one still.
  if (f.moving != 0) {
    if (near) clear_flags(f);
    else f.running = 1;
  } else if (free && ps2f::lt(row_word(cx.tables, ai, kEngageAt), i)) {
    f.moving = f.running = 1;
  }
}

// Where a mode makes for and what a blocked way hands over.
struct Way {
  Slot member;
  ps2f::Vec4 to;
  std::int32_t a, b;
  // The formation takes only a positive answer and reads the slot's flags afresh first.
  bool formation;
};

// The control's way around what blocks: a steer held a while (the pose stored as it
// turns), or a probe ahead whose block goes to the member's own motion. True when the
// mode stops here.
bool blocked(FollowCx& cx, const Way& way, ps2f::Vec4& pose, Scene& scene, PartyAi& party_ai) {
  const Chara& me = scene.at(way.member);
  MemberAi& ai = member_record(party_ai, way.member);
  FollowAi& f = FollowAi::entry(party_ai, way.member);
  if (cx.control == kSteerControl) {
    const Steer s = steer_around(cx.world, {me.pos, f.probe_lift, ps2f::mul(cx.step_factor, f.step)}, way.to);
    // Answers 1 and 2 bring a fresh heading. After other answers steer_heading keeps its earlier
    // value, which a take below would then use.
    if (s.answer == 1 || s.answer == 2) cx.steer_heading = s.heading;
    const Unstick u = unstick(s.answer, ai.steer_hold);
    ai.steer_hold = u.hold;
    if (u.take) {
      pose.z = cx.steer_heading;
      // Stored here because the callers skip their own write of the pose while steer_hold is above
      // 0.
      f.rot = pose;
    }
    return false;
  }
  if (cx.control != kProbeControl || !probe_ahead(cx.world, cx.tables.volume, me.pos, pose.z, f.step, f.extra_step)) {
    return false;
  }
  const MemberRequest r{
      .kind = kBlockedWay, .values = {static_cast<std::int32_t>(way.member), 0, 0}, .points = {me.pos, way.to}};
  // The handler can write to scene and party_ai. Both ways out after this call return true, so the
  // caller stops there and doesn't go on with references it took earlier.
  const std::int32_t answer = cx.handler.request(r, scene, party_ai, way.a, way.b);
  // An answer of -1 shows the difference: a chase stops here with its flags kept, while the
  // formation goes on to clear them if moving is 1.
  if (way.formation ? answer > 0 : answer != 0) return true;
  FollowAi& now = way.formation ? FollowAi::find(scene, party_ai, way.member) : f;
  if (now.moving == 1) clear_flags(now);
  return true;
}

}  // namespace

void face_target(FollowCx& cx, Slot member, std::optional<Slot> target, Scene& scene, PartyAi& party_ai) {
  if (!target || !scene.contains(*target) || scene.at(*target).state == 1) return;
  const Chara& me = scene.at(member);
  const Chara& them = scene.at(*target);
  const ps2f::Vec4 v = between(me.center, them.center);
  const std::uint32_t h = angle_to_radians(direction_angle(v));
  // Takes off the target's radius alone, where chase_target takes off both. Heading and gap are
  // recorded below even if the member doesn't turn.
  const std::uint32_t d = ps2f::sub(flat_length(cx.tables.volume, v), them.head().body_radius);
  const std::uint32_t gap = ps2f::from_i32(ps2f::to_i32(d));
  MemberAi& ai = member_record(party_ai, member);
  ai.target_heading = h;
  ai.target_gap = gap;
  FollowAi& f = FollowAi::entry(party_ai, member);
  if (!turns_itself(f.mode) && ps2f::lt(row_word(cx.tables, ai, kTurnDistanceAt), gap)) f.rot.z = h;
}

void chase_target(FollowCx& cx, Slot member, std::optional<Slot> target, Scene& scene, PartyAi& party_ai,
                  std::int32_t a, std::int32_t b) {
  if (!target || !scene.contains(*target)) return;
  const Chara& me = scene.at(member);
  const Chara& them = scene.at(*target);
  const ps2f::Vec4 v = between(me.center, cx.world.near_point(them.pos));
  const std::uint32_t h = angle_to_radians(direction_angle(v));
  const std::uint32_t d =
      ps2f::sub(ps2f::sub(flat_length(cx.tables.volume, v), them.head().body_radius), me.head().body_radius);
  const std::uint32_t gap = ps2f::from_i32(ps2f::to_i32(d));
  MemberAi& ai = member_record(party_ai, member);
  ai.target_heading = h;
  ai.target_gap = gap;
  FollowAi& f = FollowAi::entry(party_ai, member);
  // A working copy, since blocked has to probe along the new heading before the pose is stored.
  ps2f::Vec4 pose = f.rot;
  // With a nonzero volume the member turns at any gap; otherwise the gap must exceed the class's
  // turn distance.
  if (!turns_itself(f.mode) && (cx.tables.volume != 0 || ps2f::lt(row_word(cx.tables, ai, kTurnDistanceAt), gap))) {
    pose.z = h;
  }
  if (blocked(cx, {member, them.pos, a, b, false}, pose, scene, party_ai)) return;
  // While a steer is held, f.rot has the pose that blocked stored, and writing here would turn the
  // member back towards the target.
  if (me.skill < 2 && ai.steer_hold <= 0) f.rot = pose;
  const std::uint32_t l = body_gap(cx.tables.volume, scene, member, cx.leader);
  chase_flags(f, ai, cx, gap, l, motion_free(f, me));
}

void keep_formation(FollowCx& cx, Slot member, Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b) {
  if (!cx.leader || !scene.contains(*cx.leader)) return;
  const Chara& me = scene.at(member);
  const auto place = std::ranges::find(cx.party_ids, me.head().char_id);
  // Entry 0 serves a member not found in party_ids and the rest use their place plus one, so the
  // third id reads entry 3. cx.formation therefore needs one entry more than party_ids.
  const std::size_t idx = place == cx.party_ids.end() ? 0 : static_cast<std::size_t>(place - cx.party_ids.begin()) + 1;
  // A copy, so the leader's heading and flags used below stay as they were at this moment.
  const FollowAi lead = FollowAi::entry(party_ai, *cx.leader);
  const std::uint32_t angle = angle_to_radians(radians_to_angle(lead.rot.z) + cx.formation[idx]);
  const ps2f::Vec4 spot{ps2f::mul(kPlace, libm::sinf(angle)), ps2f::neg(ps2f::mul(kPlace, libm::cosf(angle))), 0, 0};
  const ps2f::Vec4 v = between(me.center, spot);
  const std::uint32_t dist = flat_length(cx.tables.volume, v);
  MemberAi& ai = member_record(party_ai, member);
  FollowAi& f = FollowAi::entry(party_ai, member);
  ps2f::Vec4 pose = f.rot;
  if (ps2f::lt(kPlace, ai.leader_gap)) pose.z = angle_to_radians(direction_angle(v));
  const ps2f::Vec4 to = scene.at(*cx.leader).pos;
  if (blocked(cx, {member, to, a, b, true}, pose, scene, party_ai)) return;
  // Also true while the leader runs, not just when he stands; false means he is moving without
  // running.
  const bool leader_waits = lead.moving == 0 || lead.running == 1;
  if (f.moving != 0) {
    // The walk goes on while the spot is at least 70.0 off and the leader at least follow_distance
    // away. Otherwise, at 50.0 from the spot with a walking leader, the member slows to a walk; at
    // 20.0 or less it stops and takes the leader's heading.
    if (!ps2f::lt(dist, kSettled) && !ps2f::lt(ai.leader_gap, cx.follow_distance)) {
      if (ps2f::lt(kStraying, dist) && f.running == 0 && leader_waits) f.running = 1;
    } else {
      ai.released = 0;
      if (!ps2f::lt(kOnPlace, dist) || leader_waits) {
        pose.z = lead.rot.z;
        clear_flags(f);
      } else {
        f.running = 0;
      }
    }
  } else if (ps2f::lt(kWayOut, dist)) {
    if (motion_free(f, me)) {
      f.moving = 1;
      if (leader_waits || ps2f::lt(kFar, dist)) f.running = 1;
    }
  } else {
    ai.released = 0;
    f.moving = 0;
  }
  if (ai.steer_hold <= 0) f.rot = pose;
}

// Returns the handler's answer when the probe finds the way blocked, and 0 otherwise.
std::int32_t give_way(FollowCx& cx, Slot member, Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b) {
  FollowAi& f = FollowAi::entry(party_ai, member);
  if (!cx.leader || !scene.contains(*cx.leader)) {
    clear_flags(f);
    return 0;
  }
  const Chara& me = scene.at(member);
  const ps2f::Vec4 away = between(scene.at(*cx.leader).center, me.center);
  const std::int16_t away_angle = direction_angle(away);
  MemberAi& ai = member_record(party_ai, member);
  const std::uint32_t g = ai.leader_gap;
  // Heads straight away from the leader at the start and while closer than 200.0; beyond that a
  // moving member keeps its heading.
  std::uint32_t wanted = f.moving == 0 || ps2f::lt(g, kPlace) ? angle_to_radians(away_angle) : f.rot.z;
  if (cx.control == kProbeControl) {
    if (probe_ahead(cx.world, cx.tables.volume, me.pos, wanted, f.step, f.extra_step)) {
      const std::uint32_t len = flat_length(cx.tables.volume, away);
      // Stretches the way out to 280.0: for (30, 40) the length is 50 and k is 5.6, giving (168,
      // 224). A length of 0 would divide by zero, so k becomes 0 and the point is the member's own
      // place.
      const std::uint32_t k = ps2f::lt(0, len) ? ps2f::div(kWayOut, len) : 0;
      const ps2f::Vec4 out{ps2f::add(me.pos.x, ps2f::mul(away.x, k)), ps2f::add(me.pos.y, ps2f::mul(away.y, k)),
                           me.pos.z, me.pos.w};
      MemberRequest r{.kind = kBlockedWay, .values = {static_cast<std::int32_t>(member), 0, 0}, .points = {me.pos, out}};
      const std::int32_t answer = cx.handler.request(r, scene, party_ai, a, b);
      if (answer != 0) return answer;
      if (f.moving == 1) clear_flags(FollowAi::find(scene, party_ai, member));
      return 0;
    }
  }
  if (f.moving != 0) {
    if (ps2f::lt(kPast, g)) {
      ai.released = 0;
      // Flipping the top bit of the 16-bit angle is a half turn, 0x2000 becoming 0xA000, so the
      // member stops facing back the way it came.
      wanted = angle_to_radians(static_cast<std::int16_t>(radians_to_angle(wanted) ^ 0x8000));
      f.rot.z = wanted;
      clear_flags(f);
    }
  } else if (ps2f::lt(g, kClose) && motion_free(f, me)) {
    // Starts below 150.0 and stops above 260.0; between the two the member keeps doing what it was
    // doing.
    f.moving = 1;
  }
  // Skipped after the half turn, since moving is 0 by then, which is why that branch stores its
  // own heading.
  if (f.moving != 0) f.rot.z = wanted;
  return 0;
}

std::int32_t run_mode(FollowCx& cx, const MemberRequest& request, Slot member, std::optional<Slot> target,
                      Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b) {
  switch (request.kind) {
    case 2: chase_target(cx, member, target, scene, party_ai, a, b); return 0;
    case 3: face_target(cx, member, target, scene, party_ai); return 0;
    case 4: keep_formation(cx, member, scene, party_ai, a, b); return 0;
    // Giving way is the one mode here whose answer reaches the caller; the other three return 0.
    case 5: return give_way(cx, member, scene, party_ai, a, b);
    default: return cx.handler.request(request, scene, party_ai, a, b);
  }
}

std::int32_t dispatch(FollowCx& cx, const MemberRequest& request, Scene& scene, PartyAi& party_ai, std::int32_t a,
                      std::int32_t b) {
  // This range has to match the cases in run_mode, because the values are read as member and
  // target just for these kinds.
  if (request.kind < 2 || request.kind > 5) return cx.handler.request(request, scene, party_ai, a, b);
  const auto member = static_cast<Slot>(static_cast<std::uint32_t>(request.values[0]));
  const std::optional<Slot> target =
      request.values[1] != 0 && request.values[2] >= 0 ? std::optional<Slot>(static_cast<Slot>(request.values[2]))
                                                       : std::nullopt;
  return run_mode(cx, request, member, target, scene, party_ai, a, b);
}

}  // namespace tovel::battle::follow
