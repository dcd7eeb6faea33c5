// Brannoch's bolt storm: bolts round a point wait their turn in threes, grow down from
// 1000.0 above the ground one segment a frame with a fresh flicker each frame, strike
// on their ninth frame, fade and go dark. After the first bolt has gone the thunder
// rolls on five set counts and the storm lasts at least 85 frames more.
#include <algorithm>
#include <array>
#include <cstdint>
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

constexpr std::uint32_t kTop = f32(1000.0f), kSegment = f32(100.0f), kSpread = f32(10.0f);
constexpr std::int32_t kWakeCue = 68, kStrikeCue = 35, kRollCue = 41, kRollByte = 67, kThunderCue = 68;
constexpr std::int32_t kBoltFirstWait = 15, kWaitStep = 5, kDarkFrames = 30, kStormTail = 85;
constexpr std::uint32_t kStrikeEffect = 3;
// The console's whole heap: a storm larger than this could never have been allocated.
constexpr std::uint64_t kHeapBytes = 32u << 20;
constexpr std::uint64_t kBoltBytes = 248;

Vec4 around_z(std::uint32_t angle, const Vec4& v) { return Mat4::apply(Mat4::rotate_z(Mat4::identity(), angle), v); }

bool thunder_count(std::int32_t c) { return c == 4 || c == 23 || c == 39 || c == 48 || c == 57; }

// The bolt's eight points hanging from its top, each jittered round it.
void hang_points(Bolt& b, Rand& rand) {
  for (std::size_t j = 0; j < Bolt::kPoints; ++j) {
    const std::uint32_t x = draw(rand, kSegment);
    const std::uint32_t z = ps2f::sub(ps2f::mul(kSegment, ps2f::from_i32(-static_cast<std::int32_t>(j))), kSegment);
    const std::uint32_t angle = draw(rand, detail::kPi);
    b.points[j] = detail::moved(b.top, around_z(angle, {x, 0, z, ps2f::kOne}));
  }
}

// The strike's flash on the ground with five scattered sparks.
void strike(Bolt& b, Host& host, std::size_t i) {
  Rand& rand = host.rand();
  std::array<std::uint32_t, 25> words{};
  words[0] = draw(rand, detail::kPi);
  words[1] = b.ground.x;
  words[2] = b.ground.y;
  words[3] = kSpread;
  words[4] = b.ground.w;
  for (std::size_t k = 0; k < 5; ++k) {
    const std::int32_t dx = detail::signed_draw(rand), dy = detail::signed_draw(rand), ds = detail::signed_draw(rand);
    words[5 + 4 * k] = detail::scaled(dx, kSpread);
    words[6 + 4 * k] = detail::scaled(dy, kSpread);
    words[7 + 4 * k] = (ds & 1) != 0 ? kSpread : 0;
    words[8 + 4 * k] = ps2f::kOne;
  }
  host.push_command(detail::effect_words(kStrikeEffect, words));
  b.phase = 2;
  if (i % 2 == 1) host.push_command(cmd::Cue{kStrikeCue});
}

void fade(Bolt& b) {
  const std::uint32_t next = ps2f::sub(b.brightness, detail::kFadeStep);
  if (ps2f::lt(next, 0)) {
    b.brightness = 0;
    if (b.dark_frames++ == kDarkFrames) b.alive = false;
  } else {
    b.brightness = next;
  }
  b.phase = 3;
}

void step_active(Bolt& b, Host& host, std::size_t i) {
  Rand& rand = host.rand();
  hang_points(b, rand);
  const std::int32_t g = b.growth;
  if (g < 0 || static_cast<std::size_t>(g) > Bolt::kFlickers) tovel::fatal("index out of range: a bolt's tenth flicker");
  for (std::int32_t k = 0; k < g; ++k) b.flicker[static_cast<std::size_t>(k)] = rand.next_u32();
  b.flicker_count = g;
  b.flicker_level = b.brightness;
  if (g == 8) b.phase = 1;
  b.growth = std::min(g + 1, static_cast<std::int32_t>(Bolt::kFlickers));
  if (b.phase == 1) {
    strike(b, host, i);
  } else if (b.phase == 2 || b.phase == 3) {
    fade(b);
  }
}

}  // namespace

BoltStorm make_rings(Host& host, const Vec4& centre, std::uint32_t radius, std::uint64_t count) {
  if (count > kHeapBytes / kBoltBytes) tovel::fatal("allocation failure: a bolt storm past the heap");
  host.push_command(cmd::CueByte{kRollCue, kRollByte});
  BoltStorm storm;
  storm.bolts.resize(static_cast<std::size_t>(count));
  Rand& rand = host.rand();
  for (std::size_t i = 0; i < storm.bolts.size(); ++i) {
    Bolt& b = storm.bolts[i];
    const std::uint32_t a = draw(rand, detail::kPi);
    b.ground = detail::moved(centre, around_z(a, {radius, 0, 0, ps2f::kOne}));
    // Ten more values the console drew for each bolt and never used.
    for (int k = 0; k < 10; ++k) rand.next_u32();
    b.top = {b.ground.x, b.ground.y, kTop, b.ground.w};
    b.points.fill({0, 0, 0, ps2f::kOne});
    b.base = b.ground;
    b.delay = kBoltFirstWait + kWaitStep * static_cast<std::int32_t>(i / 3);
  }
  storm.centre = centre;
  return storm;
}

StormStep step(BoltStorm& storm, Host& host) {
  StormStep out;
  bool pending = false;
  for (std::size_t i = 0; i < storm.bolts.size(); ++i) {
    Bolt& b = storm.bolts[i];
    b.flicker_count = 0;
    switch (b.state) {
      case BoltState::waiting:
        pending = true;
        if (b.delay-- == 0) {
          b.state = BoltState::active;
          host.push_command(cmd::Cue{kWakeCue});
          if (i % 2 == 1) host.push_command(cmd::CueByte{kRollCue, kRollByte});
        }
        break;
      case BoltState::active:
        pending = true;
        if (!b.alive) {
          b.state = BoltState::finished;
          if (i == 0) {
            out.centre = storm.centre;
            storm.events += 1;
            out.first_done = 1;
          }
        } else {
          step_active(b, host, i);
        }
        break;
      case BoltState::finished:
        break;
    }
  }
  // A storm of no bolts is over at once: nothing of it would ever finish.
  if (storm.bolts.empty()) return out;
  if (storm.bolts[0].state != BoltState::finished) {
    out.running = true;
    return out;
  }
  const std::int32_t c = storm.rumble++;
  if (thunder_count(c)) {
    storm.events += 1;
    const auto byte = static_cast<std::uint8_t>((host.rand().next_u32() & 7u) ^ 0x3Fu);
    host.push_command(cmd::CueByte{kThunderCue, byte});
    out.running = true;
  } else {
    out.running = pending || storm.rumble < kStormTail;
  }
  return out;
}

bool BoltStorm::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const BoltStorm*>(&other);
  return o != nullptr && o->bolts == bolts && o->centre == centre && o->rumble == rumble && o->events == events;
}

void BoltStorm::append_words(std::vector<std::uint32_t>& out) const {
  const auto put = [&](const Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); };
  const auto word = [&](std::int32_t v) { out.push_back(static_cast<std::uint32_t>(v)); };
  for (const Bolt& b : bolts) {
    put(b.ground);
    word(b.growth);
    word(b.phase);
    out.push_back(b.brightness);
    word(b.dark_frames);
    put(b.top);
    for (const Vec4& p : b.points) put(p);
    put(b.base);
    word(b.flicker_count);
    out.push_back(b.flicker_level);
    out.insert(out.end(), b.flicker.begin(), b.flicker.end());
    out.push_back(b.alive ? 1u : 0u);
    out.push_back(static_cast<std::uint32_t>(b.state));
    word(b.delay);
  }
  put(centre);
  word(rumble);
  word(events);
}

}  // namespace tovel::battle::brannoch::eff
