// Brannoch's trail: a stream of particles fired from one point that fall on scattered
// points round the target, each bursting where it lands; the last one, aimed at the
// target itself, is the head the fight's camera follows down.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "boss/brannoch/eff/draws.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::brannoch::eff {

namespace {

using detail::draw;
using detail::f32;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kTwo = f32(2.0f), kLastAcceleration = f32(3.0f), kHeadRise = 0x43480000u;  // 200.0
constexpr std::int32_t kTrailFirstWait = 31, kTrailLastWait = 31;
constexpr std::int32_t kArrivalCues[] = {35, 40};
constexpr std::int32_t kEveryEighthCue = 57;
// The burst where a particle lands: the starter that takes a point alone.
constexpr std::uint32_t kLandingEffect = 1;

// The aim round a path point: the offset turned by the angle about z, added to the point.
Vec4 scattered(const Vec4& path, std::uint32_t angle, std::uint32_t offset) {
  const Mat4 m = Mat4::rotate_z(Mat4::from_translation({offset, 0, 0, ps2f::kOne}), angle);
  return detail::moved(path, Mat4::apply(m, {0, 0, 0, ps2f::kOne}));
}

void arrive(const TrailEntry& e, Host& host) {
  const TrailParticle& p = e.particle;
  // The landing height comes from end_z, not from start.z, because the particle's last move can
  // carry it below the point it was aimed at.
  const Vec4 at{p.start.x, p.start.y, p.end_z, ps2f::kOne};
  const std::array<std::uint32_t, 4> words{at.x, at.y, at.z, at.w};
  host.push_command(detail::effect_words(kLandingEffect, words));
  for (const std::int32_t cue : kArrivalCues) host.push_command(cmd::CueAt{at, cue});
}

}  // namespace

Trail make_trail(Host& host, const Vec4& origin, const Vec4& target, std::uint32_t count, std::uint32_t amplitude,
                 std::uint32_t speed) {
  Trail trail;
  if (count == 0) return trail;
  trail.particles.reserve(count);
  Rand& rand = host.rand();
  // Runs count - 1 times and leaves the last place for the head; a count of 1 gives the head
  // alone.
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    const std::uint32_t angle = draw(rand, detail::kPi);
    const std::uint32_t offset = draw(rand, amplitude);
    const Vec4 aim = scattered(target, angle, offset);
    // The absolute value keeps this at 2.0 or more, so make_particle takes it as a real length and
    // does not leave the second vector at rest.
    const std::uint32_t acceleration = ps2f::add(ps2f::abs(draw(rand, kTwo)), kTwo);
    TrailEntry e;
    e.particle = make_particle(host, origin, aim, speed, acceleration);
    // The mask adds 0 to 31, so a scattered particle waits 31 to 62 steps.
    e.delay = kTrailFirstWait + static_cast<std::int32_t>(rand.next_u32() & 0x1Fu);
    trail.particles.push_back(e);
  }
  // The head has to be the last entry, since step_trail knows it by its index. Its wait of 31
  // equals the shortest a scattered particle can get.
  TrailEntry last;
  last.particle = make_particle(host, origin, target, speed, kLastAcceleration);
  last.delay = kTrailLastWait;
  trail.particles.push_back(last);
  return trail;
}

TrailStep step_trail(Trail& trail, Host& host) {
  TrailStep out;
  if (trail.particles.empty()) return out;
  bool waiting = false, moved = false;
  const std::size_t last = trail.particles.size() - 1;
  for (std::size_t i = 0; i < trail.particles.size(); ++i) {
    TrailEntry& e = trail.particles[i];
    e.drawn = false;
    // A delay of 31 holds the particle for 31 calls and lets it move on the 32nd; after that the
    // count runs on below zero.
    if (e.delay-- > 0) {
      waiting = true;
      continue;
    }
    e.active = true;
    if (e.done) {
      // alive drops one step after the head has landed, even if scattered particles with longer
      // waits are still falling.
      if (i == last) trail.alive = false;
      continue;
    }
    TrailParticle& p = e.particle;
    // Moved as an offset round riv everi's reference, then taken back into the field.
    p.start = host.wrap_point(detail::moved(host.unwrap_point(p.start), p.velocity));
    // Velocity grows after the move, so the first move has the launch length: speed 50.0 with a
    // second of 3.0 gives moves of 50, 53, 56.
    p.velocity = detail::moved(p.velocity, p.second);
    e.drawn = true;
    moved = true;
    if (ps2f::le(p.start.z, p.end_z)) {
      e.done = true;
      arrive(e, host);
      // Sounds for entries 0, 8, 16 and so on; in a trail of 50 that is seven landings, and the
      // head at 49 is not among them.
      if (i % 8 == 0 && !e.sounded) {
        e.sounded = true;
        host.push_command(cmd::Cue{kEveryEighthCue});
      }
    }
    // The head is reported on its landing step too, then no more, because the done branch above
    // skips this.
    if (i == last) {
      out.reported = true;
      out.head = p.start;
      out.head.z = ps2f::add(out.head.z, kHeadRise);
    }
  }
  // A step in which the last particle lands still counts as running; the false answer comes one
  // step later.
  out.running = waiting || moved;
  return out;
}

EffectStepAnswer step_trail_record(PoolState& record, BattleHost& host) {
  auto* trail = dynamic_cast<Trail*>(&record);
  if (trail == nullptr) tovel::fatal("a trail's step on another record");
  const TrailStep s = step_trail(*trail, host);
  EffectStepAnswer answer{s.running, std::nullopt};
  if (s.reported) answer.point = s.head;
  return answer;
}

bool Trail::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Trail*>(&other);
  return o != nullptr && o->particles == particles && o->alive == alive;
}

void Trail::append_words(std::vector<std::uint32_t>& out) const {
  const auto put = [&](const Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); };
  for (const TrailEntry& e : particles) {
    const TrailParticle& p = e.particle;
    put(p.start);
    put(p.velocity);
    put(p.second);
    out.insert(out.end(), {p.pad0, p.pitch, p.yaw, p.one, p.pad1, p.end_z, p.pad2, static_cast<std::uint32_t>(e.delay)});
    // The flags pack into one word: a particle that has landed, with its sound played, gives 15 on
    // that step and 11 on the next, when drawn is cleared.
    out.push_back((e.active ? 1u : 0u) | (e.done ? 2u : 0u) | (e.drawn ? 4u : 0u) | (e.sounded ? 8u : 0u));
  }
  out.push_back(alive ? 1u : 0u);
}

}  // namespace tovel::battle::brannoch::eff
