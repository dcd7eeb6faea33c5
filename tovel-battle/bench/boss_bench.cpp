// One boss frame's framework work: 64 commands pushed through the context (half of them
// positional cues, each behind its camera snapshot) and four breaths of 64 particles
// stepped against a floor. The target is 50 us a frame. The peer is the same 64 commands
// push_back'ed into a reserved vector ("ratio" is our time over the peer's); the
// allocations are counted per frame once the queues have grown. Every frame starts from
// the same four breaths, so a frame's cost does not depend on how many frames the run
// takes: particles that flew on for the whole run would keep speeding up, and all of them
// would end their lives together partway through it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "alloc_count.h"
#include "battle_kit.h"
#include "boss_kit.h"
#include "wall_timer.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/breath.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

class Floor final : public BreathHost {
 public:
  std::uint32_t ray(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t) override { return 0xBF800000u; }
  std::uint32_t ground(const ps2f::Vec4&, std::uint32_t) override { return 0; }
  ps2f::Vec4 image(const ps2f::Vec4& p) override { return p; }
  ps2f::Vec4 wrap(const ps2f::Vec4& p) override { return p; }
};

BreathInfo cone() {
  BreathInfo info;
  info.words.velocity = {testkit::f32(12.0f), testkit::f32(0.5f), testkit::f32(-1.0f)};
  info.words.start_size = testkit::f32(4.0f);
  info.words.flight_growth = {testkit::f32(0.01f), 0, 0};
  info.words.flight_size_growth = testkit::f32(0.5f);
  info.words.spread = {testkit::f32(-0.1f), testkit::f32(0.05f), 0};
  info.words.spread_size_growth = testkit::f32(0.25f);
  info.words.lifetime = 30000;
  info.words.last_frame = 0x7FFF;
  return info;
}

std::vector<BattleCommand> frame_commands() {
  std::vector<BattleCommand> out;
  for (std::int32_t i = 0; i < 32; ++i) {
    out.emplace_back(cmd::CueAt{testkit::pt(static_cast<float>(i), 5.0f), 100 + i});
    out.emplace_back(cmd::NumberShown{2, i});
  }
  return out;
}

// Four breaths that have blown for 64 frames, a particle a frame: the cone holds every age
// from just out of the mouth through the ground contact, with its hit spheres, to long
// spread on the floor.
std::vector<Breath> blowing(const BreathInfo& info, const ps2f::Mat4& mouth, BreathHost& host, Rand& rand) {
  std::vector<Breath> breaths(4, Breath::make(info));
  std::vector<BreathOutput> out;
  for (std::int16_t frame = 0; frame < 64; ++frame) {
    for (Breath& b : breaths) {
      b.emit(info, true, ps2f::kOne, frame, mouth);
      b.step(host, rand, out);
    }
  }
  return breaths;
}

void BM_BossFrameCommandsAndFourBreaths(benchmark::State& state) {
  testkit::BossFight f;
  const std::vector<BattleCommand> commands = frame_commands();
  const BreathInfo info = cone();
  const ps2f::Mat4 mouth = ps2f::Mat4::translate(ps2f::Mat4::identity(), testkit::pt(0, 0, 200));
  Floor host;
  const std::vector<Breath> start = blowing(info, mouth, host, f.rand);
  std::vector<Breath> breaths = start;
  std::vector<BreathOutput> out;
  out.reserve(4 * 64 * 2);
  std::vector<BattleCommand> peer;
  peer.reserve(commands.size());
  f.ctx.commands.reserve(2 * commands.size());
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    f.ctx.commands.clear();
    out.clear();
    peer.clear();
    std::copy(start.begin(), start.end(), breaths.begin());
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] {
      for (const BattleCommand& c : commands) f.ctx.push_command(c);
      for (Breath& b : breaths) {
        b.emit(info, true, ps2f::kOne, 1, mouth);
        b.step(host, f.rand, out);
      }
    });
    allocations += tovel::bench::allocations() - before;
    theirs += time_ns([&] {
      for (const BattleCommand& c : commands) peer.push_back(c);
    });
    benchmark::DoNotOptimize(peer.data());
    benchmark::DoNotOptimize(out.data());
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["push64_peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_BossFrameCommandsAndFourBreaths)->UseManualTime();

// The command pushes alone against the same peer, for the queue's own ratio.
void BM_SixtyFourPushesAgainstPushBack(benchmark::State& state) {
  testkit::BossFight f;
  const std::vector<BattleCommand> commands = frame_commands();
  std::vector<BattleCommand> peer;
  peer.reserve(commands.size());
  f.ctx.commands.reserve(2 * commands.size());
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    f.ctx.commands.clear();
    peer.clear();
    ours += time_ns([&] {
      for (const BattleCommand& c : commands) f.ctx.push_command(c);
    });
    theirs += time_ns([&] {
      for (const BattleCommand& c : commands) peer.push_back(c);
    });
    benchmark::DoNotOptimize(peer.data());
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters["push64_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_SixtyFourPushesAgainstPushBack)->UseManualTime();

// The largest lender's frame: 19 part bodies, each with a pool of 64 live objects and its
// own system among two others, taken out of their slots and given back (target 10 us,
// moves only: the allocations counted are the set's two lists). The peer moves the same
// 19 bodies out of their foe records into a reserved vector and back.
void BM_NineteenPartsLentAndGivenBack(benchmark::State& state) {
  testkit::BossFight f;
  static BossDef def;
  def.kinds = {3, 27, 9};
  Scene scene;
  std::vector<Slot> slots;
  const PoolBlueprint blueprint = PoolBlueprint::of_type(11);
  for (Slot s = 0; s < 19; ++s) {
    scene.push(Chara::new_foe(testkit::sample_foe(0x80)), 1);
    Boss body;
    body.def = &def;
    for (int i = 0; i < 64; ++i) body.part.pool.spawn_at(f.ctx, blueprint, {}, {});
    for (const std::uint8_t k : def.kinds) {
      body.systems.push_back({k, BossSystem{k, Box<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(4, 0)), nullptr, {}}});
    }
    scene.at(s).foe()->boss = Box<Boss>(std::move(body));
    slots.push_back(s);
  }
  const BossSystem fresh{27, Box<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(4, 0)), nullptr, {}};
  std::vector<Box<Boss>> peer;
  peer.reserve(slots.size());
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] {
      boss::LentParts set = boss::LentParts::lend(scene, slots, fresh, std::nullopt);
      benchmark::DoNotOptimize(set.entries.data());
      set.give_back_all(scene);
    });
    allocations += tovel::bench::allocations() - before;
    theirs += time_ns([&] {
      for (const Slot s : slots) peer.push_back(std::move(scene.at(s).foe()->boss));
      for (std::size_t i = 0; i < peer.size(); ++i) scene.at(slots[i]).foe()->boss = std::move(peer[i]);
      peer.clear();
    });
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters["lend19_us"] = ours * 1e-3 / n;
  state.counters["move19_peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_NineteenPartsLentAndGivenBack)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
