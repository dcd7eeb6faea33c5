// A boss fight's effect frame: fourteen keyed generators moved to their points, twenty
// boss effect parts flying their curves (each flies again once it ends), set B's four
// keyed sprites set and pushed, with the world's element and particle passes. Its steps
// must stay under 0.4 ms of one core, drawing excluded. Measured in the same run, the
// peer: the same steps in host floats (the curves and their facing, the generators'
// points and their particles' motion, the sprites' records).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "particle_fixture.h"
#include "task_fixture.h"
#include "tovel/effect/boss/commands.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/world.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::bits;
using tovel::test::point;

constexpr std::size_t kKeyed = 14, kParts = 20;
constexpr std::uint32_t kSpriteCommands[] = {4, 8, 9, 17};

// The boss table rows the keyed sub-types 1 to 14 and the parts name.
void fill_boss_tables(effect::Effects& world) {
  auto& t = world.files.boss_generators;
  // An endless generator of one particle a frame, each living 100 frames.
  const effect::particle::GeneratorRow row = test::emitting_row(1.0f);
  for (const std::uint32_t r : {0x5EFF60u, 0x5F1A90u, 0x5F1B10u, 0x5F1B10u + 56, 0x5F1B10u + 112, 0x5F1CA0u,
                                0x5F1D00u, 0x5EEED0u, 0x5EEED0u + 56, 0x5F0360u + 112, 0x5F0360u + 224, 0x5F1D60u})
    t.rows[r] = row;
  for (std::uint32_t r = 0; r < 13; ++r) t.rows[effect::boss::part_row(r)] = row;
}

// Four control points, shifted by i so that each part flies its own curve. Part 0 goes from (-400,
// 600, 0) to (-100, 750, 0), and the inner points at z 200 make it rise and come down again.
effect::boss::Path boss_path(std::size_t i) {
  const float x = -400.0f + 40.0f * float(i), y = 600.0f + 20.0f * float(i);
  return {point(x, y, 0), point(x + 100, y + 50, 200), point(x + 200, y + 100, 200), point(x + 300, y + 150, 0)};
}

// The key doubles as the sub-type, so keys 1 to 14 start fourteen different kinds, 20 units apart
// in x.
void start_keyed(effect::Effects& world, effect::EffectCx& cx, std::uint32_t key) {
  effect::boss::BossCommand c;
  c.number = 22;
  c.sub_type = key;
  c.key = key;
  c.position = point(float(key) * 20, 800, 0);
  effect::boss::boss_commands_b(world, world.elements, cx, 9, c);
}

// The boss code starts a keyed generator again once its row's life has run out.
void keep_keyed(effect::Effects& world, effect::EffectCx& cx) {
  // An entry in generator_owners isn't enough, since it can outlast its generator: a live
  // generator must also have that id and be running. Otherwise the key is started again, which
  // keeps the load steady over a long run.
  for (std::uint32_t k = 1; k <= kKeyed; ++k) {
    const auto it = world.generator_owners.find(k);
    const bool live = it != world.generator_owners.end() &&
                      std::any_of(world.particles.live.begin(), world.particles.live.end(), [&](const auto& g) {
                        return std::uint32_t(g.id) == it->second && g.state == effect::particle::state::kRunning;
                      });
    if (!live) start_keyed(world, cx, k);
  }
}

// Counts the pool slots in use; the host-float peer is sized from it.
std::size_t boss_live_particles(const effect::Effects& world) {
  std::size_t n = 0;
  for (const auto& p : world.particles.pool) n += !p.free();
  return n;
}

struct BossHostPart {
  std::array<std::array<float, 3>, 4> path;
  float t = 0, step = 0;
  std::array<float, 3> at{}, facing{};
};

struct BossHostParticle {
  std::array<float, 3> position{}, velocity{};
  int life = 0;
};

struct BossHostSprite {
  std::array<float, 3> position{};
  float scale = 1, alpha = 1, rotation = 0;
};

// The peer's whole state. It lives across frames, as the world does, so that the vectors keep
// their storage.
struct BossHostFrame {
  std::vector<BossHostPart> parts;
  std::vector<std::array<float, 3>> generators;
  std::vector<BossHostParticle> particles;
  std::vector<BossHostSprite> sprites, pushed;
};

void boss_host_frame(BossHostFrame& f, float phase) {
  for (BossHostPart& p : f.parts) {
    p.t += p.step;
    // With a step of 1/44 a part starts its curve again after about 44 frames.
    if (p.t > 1.0f) p.t = 0;
    // The cubic Bezier weights, which add up to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const float u = 1 - p.t, b0 = u * u * u, b1 = 3 * u * u * p.t, b2 = 3 * u * p.t * p.t, b3 = p.t * p.t * p.t;
    std::array<float, 3> at{};
    for (int k = 0; k < 3; ++k)
      at[k] = b0 * p.path[0][k] + b1 * p.path[1][k] + b2 * p.path[2][k] + b3 * p.path[3][k];
    // The facing is taken from the vector to the curve's end point, not from the tangent: pitch
    // from the height over the horizontal distance, then heading from x and y.
    const float dx = p.path[3][0] - at[0], dy = p.path[3][1] - at[1], dz = p.path[3][2] - at[2];
    p.facing = {std::atan2(dz, std::sqrt(dx * dx + dy * dy)), 0, std::atan2(dx, dy)};
    p.at = at;
  }
  for (std::size_t g = 0; g < f.generators.size(); ++g)
    f.generators[g] = {std::cos(phase + float(g)) * 300, 800, std::sin(phase + float(g)) * 100};
  for (std::size_t k = 0; k < f.particles.size(); ++k) {
    BossHostParticle& q = f.particles[k];
    // A new particle has life 0, so it is placed on its first frame. The modulo spreads the
    // particles over the generators, which must not be empty when there are particles.
    if (--q.life <= 0) q = {f.generators[k % f.generators.size()], {0.5f, 0.2f, 3.0f}, 60};
    q.velocity[2] -= 0.1f;
    for (int c = 0; c < 3; ++c) q.position[c] += q.velocity[c];
  }
  // clear keeps the capacity, so later frames push without allocating.
  f.pushed.clear();
  for (BossHostSprite& s : f.sprites) {
    s.position = {phase, 800, 100};
    s.scale = 3;
    s.alpha = 0.5f;
    s.rotation = phase;
    f.pushed.push_back(s);
  }
}

void BM_BossFrame(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  fill_boss_tables(world);
  test::TaskHost host;
  host.set_view(test::perspective_view());
  effect::EffectCx cx = world.context(host);
  // The generators and parts are started before the loop, so their first set-up isn't timed.
  for (std::uint32_t k = 1; k <= kKeyed; ++k) start_keyed(world, cx, k);
  std::vector<effect::boss::BossEffectPart> parts;
  for (std::size_t i = 0; i < kParts; ++i)
    parts.push_back(effect::boss::new_part_boxed(cx, std::int32_t(i), std::uint8_t(i % 3), 1, boss_path(i)));

  BossHostFrame peer;
  // The peer flies the same curves, converted to host floats.
  for (std::size_t i = 0; i < kParts; ++i) {
    BossHostPart p;
    const auto path = boss_path(i);
    for (int k = 0; k < 4; ++k)
      p.path[std::size_t(k)] = {test::real(path[std::size_t(k)].x), test::real(path[std::size_t(k)].y),
                                test::real(path[std::size_t(k)].z)};
    p.step = 1.0f / 44.0f;
    peer.parts.push_back(p);
  }
  peer.generators.resize(kKeyed);
  peer.sprites.resize(std::size(kSpriteCommands));

  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t live = 0;
  double generators = 0;
  for (auto _ : state) {
    // Both sides take the same phase, so their generators and sprites move alike.
    const float phase = 0.01f * float(frames);
    // The timed frame. The world updates first, then generators that have ended are started again,
    // so that the move commands after it find all fourteen keys. The particle pass comes last and
    // works with this frame's positions.
    frame_ns += time_ns([&] {
      world.update(host);
      keep_keyed(world, cx);
      for (std::uint32_t k = 1; k <= kKeyed; ++k) {
        effect::boss::BossCommand move;
        move.number = 20;
        move.key = k;
        move.position = point(std::cos(phase + float(k)) * 300, 800, std::sin(phase + float(k)) * 100);
        effect::boss::boss_commands_b(world, world.elements, cx, 9, move);
      }
      // A part whose step returns go_on 0 has ended its flight; it gets a new motion on the same
      // path, so all twenty stay in the air.
      for (std::size_t i = 0; i < parts.size(); ++i)
        if (effect::boss::step_frame(parts[i], world.elements, cx).go_on == 0)
          *parts[i].motion = effect::boss::BossMotion::make(boss_path(i));
      for (const std::uint32_t n : kSpriteCommands) {
        effect::boss::BossCommand s;
        s.number = n;
        s.key = 1;
        s.position = point(phase, 800, 100);
        s.size = bits(3);
        s.alpha = bits(0.5f);
        effect::boss::boss_commands_b(world, world.elements, cx, 9, s);
      }
      world.update_particles(host);
    });
    // Counted and resized between the two timers, so the peer moves as many particles as the world
    // has live and the resizing isn't charged to either side.
    live = boss_live_particles(world);
    generators += double(world.particles.live.size());
    if (peer.particles.size() != live) peer.particles.resize(live);
    peer_ns += time_ns([&] { boss_host_frame(peer, phase); });
    // Without this the compiler could drop peer work whose result is never read.
    benchmark::DoNotOptimize(peer.pushed.data());
    ++frames;
    // Reports the running mean of both sides together, not this frame alone. The benchmark's own
    // time therefore includes the peer; frame_us is the figure for the effect code.
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / double(frames));
  }
  // Nanoseconds to microseconds: the 0.4 ms limit is 400 here.
  state.counters["frame_us"] = frame_ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  // How many times longer the effect code takes than the host floats.
  state.counters["factor"] = frame_ns / peer_ns;
  state.counters["particles"] = double(live);
  // Particles and draws are those of the last frame, while generators is a mean over all frames.
  state.counters["draws"] = double(world.element_draws.size() + world.particle_draws.size());
  state.counters["generators"] = generators / double(frames);
}
BENCHMARK(BM_BossFrame)->UseManualTime();

}  // namespace
