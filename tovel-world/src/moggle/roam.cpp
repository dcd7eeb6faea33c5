// Roaming between the waypoints: the creature turns toward its target on the spot, walks
// once it faces it within 22.5 degrees, steers along a wall it is pressed against, and
// picks another waypoint on arrival or when it has not got anywhere for 120 frames.
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/moggle/behaviour.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t roam_f(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr std::int32_t kWalkCone = 4096;
constexpr std::uint32_t kStep = 0x3FC00000u;  // 1.5

std::uint32_t target_distance(std::uint8_t sel, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const std::uint32_t dx = ps2f::sub(to.x, from.x), dy = ps2f::sub(to.y, from.y), dz = ps2f::sub(to.z, from.z);
  const std::uint32_t dot = ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz));
  return battle::battle_sqrt(sel, dot);
}

// The walking direction along a wall: 40 frames to one side, 20 straight, 40 to the
// other, 20 straight, then over again.
std::uint32_t wall_direction(Moggle& m, std::uint32_t wanted) {
  if (m.blocked == 0) return wanted;
  const std::int16_t c = m.blocked_frames;
  std::uint32_t d = wanted;
  if (c < 40) d = ps2f::sub(wanted, roam_f(0.5f));
  else if (c >= 60 && c < 100) d = ps2f::add(wanted, roam_f(0.5f));
  if (c >= 120) m.blocked_frames = 0;
  return d;
}

void choose_waypoint(Moggle& m, Lcg64* random) {
  const std::uint32_t k = random ? (random->next() & 3u) : 1u;
  if (k == 0 || k == 3) {
    m.state = 1;
    m.sub_step = 0;
    m.frames = 0;
    return;
  }
  std::uint64_t next = m.waypoint + k;
  if (!m.waypoints.empty()) next %= m.waypoints.size();
  m.waypoint = next;
  if (next < m.waypoints.size()) m.target = m.waypoints[next];
  m.stuck = 0;
}

void stuck_check(Moggle& m) {
  if (m.stuck == 0) {
    m.stuck_at = m.position;
    m.stuck = 1;
    return;
  }
  if (m.stuck != kStuckFrames) {
    if (m.stuck < kStuck) ++m.stuck;
    return;
  }
  for (const auto& [now, then] : {std::pair{m.position.x, m.stuck_at.x}, std::pair{m.position.y, m.stuck_at.y},
                                 std::pair{m.position.z, m.stuck_at.z}}) {
    if (ps2f::lt(roam_f(kStuckMove), ps2f::abs(ps2f::sub(now, then)))) {
      m.stuck_at = m.position;
      m.stuck = 1;
      return;
    }
  }
  m.stuck = kStuck;
}

}  // namespace

std::uint32_t ground_bits(std::span<const GroundRecord> records, std::uint32_t default_bits) {
  if (records.size() > 32) records = records.first(32);
  std::uint32_t nearest = roam_f(10000.0f);
  std::uint32_t chosen = default_bits;
  std::uint32_t others = 0;
  for (const GroundRecord& r : records) {
    others |= r.bits & 0xFF0F0F0Fu;
    if ((r.bits & 0x40000u) != 0 || (r.bits & 0xF0F0F0u) == 0xE000E0u) continue;
    const std::uint32_t d = ps2f::abs(r.distance);
    if (ps2f::lt(d, nearest)) {
      nearest = d;
      chosen = r.bits & 0xF0F0F0u;
    }
  }
  return chosen | others;
}

void roam_step(Moggle& m, MoggleContext& ctx) {
  const std::uint8_t sel = ctx.hits ? ctx.hits->selector() : 0;
  const std::uint32_t dist = target_distance(sel, m.position, m.target);
  const std::uint32_t wanted = battle::heading(m.position, m.target);
  m.heading = part_turn(m.heading, wanted, 8);
  const auto left = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(chara::world_radians_to_angle(wanted) - chara::world_radians_to_angle(m.heading)));
  const bool roaming = m.state == 3;
  if (left > -kWalkCone && left < kWalkCone) {
    if (ps2f::lt(roam_f(kArriveDistance), dist) && m.stuck < kStuck) {
      const std::uint32_t d = wall_direction(m, wanted);
      m.position.x = ps2f::add(m.position.x, ps2f::mul(kStep, libm::sinf(d)));
      m.position.y = ps2f::sub(m.position.y, ps2f::mul(kStep, libm::cosf(d)));
    } else {
      choose_waypoint(m, ctx.world_random);
    }
  }
  // The ground under it, and the surface bits its footsteps sound by.
  if (ctx.hits) {
    m.position.z = ctx.hits->move_point(m.position, chara::kWalkMask);
    m.ground_bits = ctx.hits->ground_attributes();
  }
  stuck_check(m);
  // A wait chosen this frame starts on the next; the walk clip starts on the first frame.
  if (roaming && m.sub_step == 0) {
    m.play(3, m.stage);
    m.previous_state = 3;
    m.sub_step = 1;
  }
}

}  // namespace tovel::moggle
