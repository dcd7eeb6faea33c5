// A walking PC on its way: the route from marker to marker, the weave and the chatter on
// the road, the turn back when it is stuck, the stop at a stall, and leaving the street
// to come back elsewhere.
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/hit.h"
#include "town_npc_parts.h"

namespace tovel::world {

namespace npc_parts {

namespace {

constexpr std::uint32_t kNpcWeave = 0x3F000000u;          // 0.5
constexpr std::uint32_t kNpcWaypointReach = 0x42C80000u;  // 100.0
constexpr std::uint32_t kNpcSpeechReach = 0x42C80000u;    // 100.0
constexpr std::int32_t kNpcWalkArc = 4096;                // 22.5 degrees either side

// The route keeps its start byte first: waypoint p of the plan is byte p + 1, and the
// plan's length leaves the start byte out.
std::uint8_t npc_waypoint(const chara::NaviRoute& route, std::uint16_t p) {
  const std::size_t at = p < chara::kRouteBytes ? p : 0;
  // Both clamps keep the read inside the array: an index past the end reads as waypoint 0, and the
  // last index stays on the last byte.
  return route.route[at + 1 < chara::kRouteBytes ? at + 1 : chara::kRouteBytes - 1];
}

std::uint16_t npc_waypoints(const chara::NaviRoute& route) {
  // A length of 4 gives 3 waypoints. Without the test, a length of 0 would become -1 and wrap to
  // 65535.
  return route.length > 0 ? static_cast<std::uint16_t>(route.length - 1) : 0;
}

}  // namespace

std::int16_t turn_facing(TownNpc& n, std::uint32_t angle) {
  const std::int16_t facing = chara::world_radians_to_angle(n.rotation.z);
  const std::int16_t target = chara::world_radians_to_angle(angle);
  // The 16-bit wrap picks the shorter way round. From 32000 to -32000 the plain difference is
  // -64000, but d is 1536: the step is 384, the facing becomes 32384 and 1152 is left.
  const auto d = static_cast<std::uint16_t>(target - facing);
  std::int32_t step = 0;
  if (d != 0) {
    const bool up = d < 32769;
    const std::int32_t size = up ? d : 65536 - d;
    // A gap under 4 units divides down to 0; the minimum of 1 lets the facing still reach its
    // target.
    step = std::max(size * 16 / 64, 1) * (up ? 1 : -1);
  }
  const auto turned = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing + step));
  n.rotation.z = chara::world_angle_to_radians(turned);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(target - turned));
}

void step_forward(TownNpc& n, std::uint32_t angle) {
  // Angle 0 points along negative y: at speed 3.5 it takes 3.5 off y and leaves x alone. The
  // height is not touched, so settle() has to follow.
  n.position.x = ps2f::add(n.position.x, ps2f::mul(n.speed, libm::sinf(angle)));
  n.position.y = ps2f::sub(n.position.y, ps2f::mul(n.speed, libm::cosf(angle)));
}

std::uint32_t distance_between(const TownNpc& n, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const ps2f::Vec4 d = ps2f::Vec4::sub(to, from);
  return libm::sqrtf_sel(n.sqrt_selector, ps2f::Vec4::dot3(d, d));
}

void settle(TownNpc& n, hit::HitSet& hits) {
  n.position.z = hits.move_point({n.position.x, n.position.y, n.position.z, ps2f::kOne}, chara::kWalkMask);
  n.ground_bits = hits.ground_attributes();
}

void count(TownNpc& n, town::TownNpcData& data) {
  ++data.active_count;
  n.counted = 1;
}

void uncount(TownNpc& n, town::TownNpcData& data) {
  // `counted` is not consulted here or in count(), so callers must pair the two calls; an extra
  // one shifts the limit for every wanderer of the town.
  --data.active_count;
  n.counted = 0;
}

bool marker_in_list(const town::TownNpcData& data, std::uint8_t m) {
  return data.marker_valid(m) && m < data.markers.size();
}

ps2f::Vec4 marker_at(const town::TownNpcData& data, std::uint8_t m) {
  return marker_in_list(data, m) ? data.markers[m].point : ps2f::Vec4{};
}

void plan_route(TownNpc& n, const town::TownNpcData& data, chara::HitSet& hits, std::uint8_t m, bool advance) {
  data.graph.step(n.route, n.position, marker_at(data, m), hits);
  if (advance) ++n.route.cursor;
  // With a length of 3 there are 2 waypoints: cursor 1 reads byte 2 of the route, and cursor 2 is
  // past the plan and heads for the goal.
  n.next_target = n.route.cursor < npc_waypoints(n.route) ? marker_at(data, npc_waypoint(n.route, n.route.cursor))
                                                          : n.route.goal;
}

bool pick_destination(TownNpc& n, const town::TownNpcData& data, chara::HitSet& hits, Rand& random, bool advance) {
  n.route_requested = 1;
  // Town tables give every PC another marker among its four; one without would draw
  // forever, so it keeps its marker and its way.
  bool other = false;
  for (const std::uint8_t c : n.candidates) other = other || c != n.current;
  if (!other) return false;
  std::uint8_t pick = n.current;
  while (pick == n.current) pick = n.candidates[random.next_u32() & 3u];
  // The old marker is saved before it is overwritten; walk() heads back to it when the PC gets
  // stuck.
  n.previous = n.current;
  n.current = n.destination = pick;
  plan_route(n, data, hits, pick, advance);
  return true;
}

chara::FootPositions footstep_feet(const TownNpc& n) {
  // The model is dereferenced unchecked, so callers must have one; the tail calls this only inside
  // its own model test.
  const desktop::QrsFile& file = *n.model;
  const std::optional<std::int32_t> left = file.object_index(chara::kLeftFoot);
  const std::optional<std::int32_t> right = file.object_index(chara::kRightFoot);
  chara::FootPositions out;
  if (!left || !right) return out;
  const std::array<std::int32_t, 2> feet{*left, *right};
  const ps2f::Mat4 root = ps2f::Mat4::from_rotation_translation(n.position, n.rotation);
  const chara::NodeWorld world = n.pose.evaluate(file, root, feet);
  const auto l = world.find(*left), r = world.find(*right);
  if (l == world.end() || r == world.end()) return out;
  out.found = 1;
  out.left = {l->second[3].x, l->second[3].y, l->second[3].z, ps2f::kOne};
  out.right = {r->second[3].x, r->second[3].y, r->second[3].z, ps2f::kOne};
  return out;
}

}  // namespace npc_parts

using namespace npc_parts;

void TownNpc::walk(const TownNpcContext& c, town::TownNpcData& data) {
  // 1. Toward the next waypoint.
  const std::uint32_t d = distance_between(*this, position, next_target);
  std::uint32_t a = battle::heading(position, next_target);
  // This is the gap left after turning. A PC 45 degrees off (8192 units) has 6144, 4608 and then
  // 3456 left, so it starts moving on the third frame.
  const std::int16_t left = turn_facing(*this, a);

  // 2. Only once it faces the way does it move on.
  if (left >= -kNpcWalkArc && left < kNpcWalkArc) {
    if (ps2f::lt(kNpcWaypointReach, d)) {
      // A PC on the ground weaves a little either side of its line.
      if (!recovering && grounded) {
        // Frames 0 to 39 bear 0.5 radians one way, 60 to 99 the other, and those between go
        // straight. The facing was already turned to the true line, so only the path sways, not
        // the body.
        const std::uint16_t g = grounded_frames;
        if (g < 40)
          a = ps2f::sub(a, kNpcWeave);
        else if (g >= 60 && g < 100)
          a = ps2f::add(a, kNpcWeave);
        if (g >= 120) grounded_frames = 0;
      }
      step_forward(*this, a);
      if (speech_cooldown != 0) {
        if (++speech_cooldown >= 60) speech_cooldown = 0;
      } else if (ps2f::lt(distance, kNpcSpeechReach) && solid()) {
        // The number is drawn even when speech is off, so the switch does not change the random
        // sequence.
        const std::uint32_t r = c.random.next_u32();
        if (!data.speech_off) requests.push_back({.kind = NpcRequest::kSpeech, .line = data.general_lines[r & 3u]});
        speech_cooldown = 1;
      }
    } else {
      ++route.cursor;
      if (route.cursor < npc_waypoints(route)) {
        next_target = marker_at(data, npc_waypoint(route, route.cursor));
        // Zero makes the end of this function record a new stuck point, so progress is measured
        // afresh from each waypoint.
        stuck = 0;
        step_forward(*this, a);
      } else {
        // Marker 44 in row 0 is the one destination that leads to leaving the street; any other
        // goes to the arrival state.
        state = destination == 44 && data.row == 0 ? 7 : 4;
        stuck = 0;
      }
    }
  }

  // 3. Onto the ground.
  settle(*this, c.hits);

  // 4. Every 60 frames: a PC that has not got 100.0 further turns back the way it came.
  if (stuck == 60) {
    if (ps2f::lt(kNpcWaypointReach, distance_between(*this, stuck_point, position))) {
      recovering = 0;
    } else {
      route_requested = 1;
      // This swaps the two ends of the trip: bound for 12 from 7, the PC now heads for 7 with 12
      // as its previous marker. Getting stuck again sends it back to 12.
      destination = previous;
      previous = current;
      current = destination;
      position.w = ps2f::kOne;
      plan_route(*this, data, c.hits, destination, true);
      // Recovering turns the weave off until a later check finds enough progress.
      recovering = 1;
    }
  }
  // A window opens at 0 or straight after a check, so successive checks compare positions 60
  // frames apart.
  if (stuck == 0 || stuck == 60) {
    stuck_point = position;
    stuck = 1;
  } else {
    ++stuck;
  }
}

void TownNpc::arrive(chara::HitSet& hits, Rand& random, town::TownNpcData& data) {
  if (sub_step == 0) {
    std::int16_t k = -1;
    for (std::size_t i = 0; i < town::TownNpcData::kStallPoints && k < 0; ++i)
      if (data.stall_marker(i) == destination) k = static_cast<std::int16_t>(i);
    if (k < 0) {
      stall = -1;
      state = 3;
      // State 3 sets its clip at sub-step 0; entering at 1 lets the PC walk on without restarting
      // it.
      sub_step = 1;
      pick_destination(*this, data, hits, random, true);
      return;
    }
    const town::StallPoint& p = data.stall_points[static_cast<std::size_t>(k)];
    look_heading = battle::heading_quantized(position, p.found ? p.point : ps2f::Vec4{0, 0, 0, ps2f::kOne});
    stall = k;
    set_walking_pc_anim(*this, 0);
    sub_step = 1;
    timer = 0;
  } else if (sub_step == 1) {
    rotation.z = battle::turn_toward(rotation.z, look_heading, kTurnRate);
    if (++timer > 60) {
      timer = 0;
      // After 61 frames of looking, the next route is already planned; the PC then stands another
      // 31 frames before it speaks and sets off.
      pick_destination(*this, data, hits, random, true);
      sub_step = 2;
    }
  } else if (sub_step == 2) {
    if (++timer > 30) {
      state = 3;
      sub_step = 0;
      std::string_view line;
      if (stall >= 0 && static_cast<std::size_t>(stall) < town::TownNpcData::kStalls)
        line = data.stall_lines[static_cast<std::size_t>(stall)][random.next_u32() & 3u];
      requests.push_back({.kind = NpcRequest::kSpeech, .line = line});
    }
  }
}

void TownNpc::choose_destination(town::TownNpcData& data, chara::HitSet& hits, Rand& random) {
  pick_destination(*this, data, hits, random, false);
}

void TownNpc::leave(chara::HitSet& hits, Rand& random, town::TownNpcData& data, bool register_body) {
  switch (sub_step) {
    case 0:
      set_walking_pc_anim(*this, 0);
      ++sub_step;
      break;
    case 1:
      // Body and count go before the fade out and come back in step 5, after the fade in, so the
      // PC holds neither while it is away.
      hits.remove_body(body);
      uncount(*this, data);
      requests.push_back({.kind = NpcRequest::kAppearance});
      ++sub_step;
      break;
    case 2:
      opacity = ps2f::sub(opacity, kFadeRate);
      if (ps2f::lt(opacity, 0)) {
        opacity = 0;
        sub_step = 3;
        timer = 0;
        // The new route is picked while the PC is invisible, so the 92 frames of the next step can
        // turn it toward its first waypoint before it shows again.
        pick_destination(*this, data, hits, random, true);
      }
      break;
    case 3:
      if (++timer > 91) {
        sub_step = 4;
        requests.push_back({.kind = NpcRequest::kAppearance});
      }
      rotation.z = battle::turn_toward(rotation.z, battle::heading(position, next_target), kTurnRate);
      break;
    case 4:
      opacity = ps2f::add(opacity, kFadeRate);
      if (ps2f::lt(ps2f::kOne, opacity)) {
        opacity = ps2f::kOne;
        sub_step = 5;
        timer = 0;
      }
      break;
    case 5:
      state = 3;
      sub_step = 0;
      counted = 1;
      // The caller passes solid() here, so a translucent PC is counted again but does not join the
      // bodies.
      if (register_body) hits.add_body(body);
      ++data.active_count;
      break;
    default:
      break;
  }
}

}  // namespace tovel::world
