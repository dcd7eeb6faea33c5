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
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "battle_kit.h"
#include "boss_kit.h"
#include "damage_kit.h"
#include "first_fight.h"
#include "wall_timer.h"
#include "zenthra_battle.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/boss/ulvareth/stardust.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/hell.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/boss/zenthra/stars.h"
#include "tovel/battle/boss/zenthra/thunder.h"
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
// own system among two others, taken out of their slots and given back into the same set
// every frame, as a fight lends them (target 10 us, moves only and no allocation once the
// set has its room). The peer moves the same 19 bodies out of their foe records into a
// reserved vector and back.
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
  boss::LentParts set;
  set.lend_again(scene, slots, fresh, std::nullopt);
  set.give_back_all(scene);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] {
      set.lend_again(scene, slots, fresh, std::nullopt);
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

// Ulvareth's first form's frame with eight rooted seeds counting down, two shock waves and
// the light columns in its pool, through the boss frame order; every frame starts from the
// same kept state. The peer does the same frame's arithmetic in host floats: the eight
// countdown marks and their pulses, the waves' clips and their reach over the party, the
// columns' brightness, with the same commands pushed.
struct HostSeed {
  float x, y, z;
  int countdown, pulse;
};
struct HostColumn {
  float brightness;
  int state;
};

void host_frame(std::vector<HostSeed>& seeds, std::vector<HostColumn>& columns, std::array<float, 2>& waves,
                const std::array<std::array<float, 2>, 3>& members, Commands& out) {
  for (HostSeed& s : seeds) {
    cmd::Kind37 mark;
    mark.selector = 1;
    const float lanes[4] = {s.x, s.y, s.z + 100.0f, 1.0f};
    std::memcpy(mark.block.data(), lanes, 16);
    mark.last = static_cast<std::int32_t>(static_cast<float>(s.countdown + 29) / 30.0f);
    out.push_back(mark);
    if (--s.countdown > 0 && s.pulse != 0 && --s.pulse == 0) s.pulse = std::max(s.countdown * 30 / 150, 10);
  }
  for (float& frame : waves) {
    frame += 2.0f;
    out.push_back(cmd::Kind32{3, 0, 3, {}, {}, static_cast<std::int32_t>(frame)});
    for (const auto& m : members) benchmark::DoNotOptimize(std::sqrt(m[0] * m[0] + m[1] * m[1]) < 400.0f);
  }
  for (HostColumn& c : columns) {
    if (c.state == 0) continue;
    out.push_back(cmd::EffectStart{});
    c.brightness += c.state == 1 ? 1.0f / 30.0f : -1.0f / 30.0f;
    if (c.brightness >= 1.0f) c.state = 2;
    if (c.brightness <= 0.0f) c.state = 0;
  }
}

void BM_UlvarethFirstFormEightSeedsTwoWavesAndColumns(benchmark::State& state) {
  testkit::FirstFight f({2, 600, -1});
  f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{4000, 0}; };
  f.frame();
  for (std::size_t i = 0; i < 8; ++i) f.root(i, testkit::pt(200.0f * static_cast<float>(i), 900.0f, 50.0f));
  for (int i = 0; i < 2; ++i) {
    auto blast = std::make_unique<ulvareth::AnimatedBlast>();
    blast->motion.set("ANM_xx11wave", f.ctx.anim_lookup);
    blast->motion.speed = 512;
    blast->position = testkit::pt(0.0f, 100.0f * static_cast<float>(i));
    (void)f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(25),
                                 ulvareth::SmallObject::carrying(ulvareth::kBlastType, std::move(blast)),
                                 testkit::pt(0.0f, 100.0f * static_cast<float>(i)), {0, 0, 0, ps2f::kOne});
  }
  auto columns = std::make_unique<ulvareth::LightColumns>();
  columns->stage = 1;
  columns->clock = 80;
  for (auto& c : columns->columns) c.state = ulvareth::kColumnBrightening;
  (void)f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(28),
                               ulvareth::SmallObject::carrying(ulvareth::kColumnsType, std::move(columns)),
                               testkit::pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne});
  f.frames(3);
  f.ctx.commands.clear();
  f.ctx.notes.clear();
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  std::vector<HostSeed> seeds(8, HostSeed{0.0f, 900.0f, 50.0f, 140, 20});
  std::vector<HostColumn> host_columns(8, HostColumn{0.5f, 1});
  std::array<float, 2> waves{6.0f, 6.0f};
  const std::array<std::array<float, 2>, 3> members{{{0.0f, 100.0f}, {0.0f, 200.0f}, {0.0f, 300.0f}}};
  Commands peer;
  peer.reserve(64);
  f.ctx.commands.reserve(256);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    f.body = kept_body;
    f.scene = kept_scene;
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    peer.clear();
    const std::int64_t before = tovel::bench::allocations();
    const double ns = time_ns([&] { f.frame(); });
    allocations += tovel::bench::allocations() - before;
    ours += ns;
    theirs += time_ns([&] { host_frame(seeds, host_columns, waves, members, peer); });
    benchmark::DoNotOptimize(peer.data());
    ++rounds;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["host_float_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_UlvarethFirstFormEightSeedsTwoWavesAndColumns)->UseManualTime();

// --- Ulvareth's second form: its ring of sixteen images turning round the target, a
// stardust of 64 motes flying in with their 64 bolts, and its five roots risen. ---

struct SecondBenchFight : testkit::BossFight {
  SecondBenchFight() {
    combat.ulvareth_b_normal = {16, 2, 30, -1};
    combat.ulvareth_b_super = {2, 30, -1};
    // The lists hold views of their names, so the names outlive the fight.
    static const std::vector<std::string> kSecondBenchClips = [] {
      std::vector<std::string> v;
      for (int i = 0; i < 25; ++i) v.push_back("ANM_ex8b_" + std::to_string(i));
      return v;
    }();
    for (const std::string& clip : kSecondBenchClips) {
      combat.ulvareth_b_anims.emplace_back(clip);
      combat.ulvareth_root_anims_a.emplace_back(clip);
      combat.ulvareth_root_anims_b.emplace_back(clip);
    }
    combat.ulvareth_dmg_barrier.emplace_back("ANM_ex8bria");
    while (tables.bosses.size() <= ulvareth::second::kBarrierFoeRow) tables.bosses.push_back(testkit::fighter_row(0x80));
    ctx.anim_lookup = [](std::string_view) { return AnimInfo{4000, 0}; };
    ctx.current = testkit::kBossSlot;
    situation.event_word = -1;
    body = ulvareth::second::set_up(ctx, testkit::pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, testkit::pt(0.0f, 0.0f),
                                    ObjectPool());
    boss().hp = boss().max_hp = 30000;
    body.begin_frame(ctx);
  }
  void second_frame() {
    ctx.current = testkit::kBossSlot;
    systems::run_second_list(body, ctx);
    (void)body.take_instructions();
    systems::run_first_list(body, ctx);
    body.begin_frame(ctx);
  }
  ulvareth::second::SecondForm& form() {
    auto own = systems::take_kind(body.systems, ulvareth::second::kSecondKind);
    return *dynamic_cast<ulvareth::second::SecondForm*>(own->state);
  }
};

// The host-float peer: the same motes, bolts, ring and roots with host floats and libm.
struct SecondHostMote {
  float x, y, z, alpha, distance;
};
struct SecondHostBolt {
  std::array<std::array<float, 3>, 8> points;
  float width;
};

void second_host_frame(std::vector<SecondHostMote>& motes, std::vector<SecondHostBolt>& bolts,
                       std::array<float, 16>& angles, std::array<float, 5>& roots, std::uint32_t& seed,
                       Commands& out) {
  const float cx = 0.0f, cy = 500.0f, cz = 3000.0f;
  for (SecondHostMote& m : motes) {
    const float dx = cx - m.x, dy = cy - m.y, dz = cz - m.z;
    const float d2 = std::sqrt(dx * dx + dy * dy);
    const float pitch = std::atan2(-dz, d2), head = std::atan2(dx, -dy);
    m.x += 25.0f * std::cos(pitch) * std::sin(head);
    m.y -= 25.0f * std::cos(pitch) * std::cos(head);
    m.z -= 25.0f * std::sin(pitch);
    m.alpha = std::sqrt(dx * dx + dy * dy + dz * dz) / std::max(m.distance, 1.0f);
    out.emplace_back(cmd::Kind34{static_cast<std::int32_t>(m.x), static_cast<std::int32_t>(m.alpha * 100.0f), 10});
  }
  for (std::size_t b = 0; b < bolts.size(); ++b) {
    const SecondHostMote& m = motes[b % motes.size()];
    for (std::size_t k = 0; k < 8; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const float off = static_cast<float>(static_cast<std::int32_t>(seed)) * 0x1p-31f * 200.0f;
      seed = seed * 1664525u + 1013904223u;
      const float turn = static_cast<float>(static_cast<std::int32_t>(seed)) * 0x1p-31f * 3.14159265f;
      const float t = static_cast<float>(k) / 8.0f;
      bolts[b].points[k] = {m.x + (cx - m.x) * t, m.y + (cy - m.y) * t + off * std::cos(turn),
                            m.z + (cz - m.z) * t + off * std::sin(turn)};
    }
    out.emplace_back(cmd::Kind34{static_cast<std::int32_t>(bolts[b].points[3][0]), 8, 0});
  }
  for (float& a : angles) {
    a += 0.01f;
    if (a > 3.14159265f) a -= 6.2831853f;
    out.emplace_back(cmd::Kind34{static_cast<std::int32_t>(1000.0f * std::sin(a)),
                                 static_cast<std::int32_t>(1000.0f * std::cos(a)), 0});
  }
  for (float& r : roots) r = std::atan2(r, 1.0f);
}

void BM_UlvarethSecondFormImagesStardustAndRoots(benchmark::State& state) {
  SecondBenchFight f;
  // Into act 4's ring of images.
  for (int i = 0; i < 400 && !(f.body.part.act == 4 && f.body.part.act_step() == 3); ++i) f.second_frame();
  // A stardust whose 64 motes are all flying in, each with its bolt.
  auto dust = std::make_unique<ulvareth::stardust::Stardust>(
      ulvareth::stardust::make(f.ctx, testkit::pt(0.0f, 500.0f), testkit::pt(0.0f, 100.0f)));
  dust->centre.z = testkit::f32(3000.0f);
  dust->all_waiting = true;
  for (auto& m : dust->motes) {
    m.state = 6;
    m.delay = -1;
    m.distance = testkit::f32(3000.0f);
  }
  const std::int32_t at = f.body.part.pool.spawn(
      f.ctx, 9, PoolBlueprint::of_type(27),
      ulvareth::SmallObject::carrying(ulvareth::kStardustType, std::move(dust)), testkit::pt(0.0f, 500.0f),
      {0, 0, 0, ps2f::kOne});
  for (std::uint32_t i = 0; i < ulvareth::stardust::kMotes; ++i) {
    auto bolt = std::make_unique<ulvareth::stardust::StardustBolt>();
    bolt->stardust = at;
    bolt->mote = i;
    bolt->hold = 4000;
    bolt->end = testkit::pt(0.0f, 500.0f, 3000.0f);
    (void)f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(29),
                                 ulvareth::SmallObject::carrying(ulvareth::kStardustBoltType, std::move(bolt)),
                                 testkit::pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne});
  }
  // The five roots up and shaking the camera.
  for (const Slot s : f.form().root_slots) {
    Boss& root = *f.scene.at(s).foe()->boss;
    root.part.hold = 0;
    root.part.set_act(f.ctx, 3, 3, true);
  }
  f.second_frame();
  f.ctx.commands.clear();
  f.ctx.notes.clear();
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  std::vector<SecondHostMote> motes(64, SecondHostMote{300.0f, 200.0f, 400.0f, 1.0f, 3000.0f});
  std::vector<SecondHostBolt> bolts(64, SecondHostBolt{{}, 1.0f});
  std::array<float, 16> angles{};
  std::array<float, 5> roots{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  std::uint32_t seed = 1;
  Commands peer;
  peer.reserve(256);
  f.ctx.commands.reserve(1024);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    f.body = kept_body;
    f.scene = kept_scene;
    // The copy shares the kept pool's entries; the fight's own pool never is, so the frame
    // is timed on entries of its own.
    (void)f.body.part.pool.at(0);
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    peer.clear();
    const std::int64_t before = tovel::bench::allocations();
    const double ns = time_ns([&] { f.second_frame(); });
    allocations += tovel::bench::allocations() - before;
    ours += ns;
    theirs += time_ns([&] { second_host_frame(motes, bolts, angles, roots, seed, peer); });
    benchmark::DoNotOptimize(peer.data());
    ++rounds;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["host_float_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_UlvarethSecondFormImagesStardustAndRoots)->UseManualTime();

// Zenthra's second fight 200 frames in, the core flying and its Mobbles out, with 64 live
// objects in the body's pool: one frame of the boss step (the holders' lending, the disc,
// the script and acts, the core's and the Mobbles' frames, the pool pass), every frame
// from the same kept scene and draws. The peer does the frame's float work in host
// floats: the core's curve point and its Mobbles' (Catmull-Rom per lane), the body's
// drift and the 64 objects' ages.
struct HostCurve {
  std::array<std::array<float, 3>, 4> points;
  float t;
};

float host_catmull_rom(float t, float p0, float p1, float p2, float p3) {
  const float b = t * t, c = b * t;
  const float w0 = ((-0.5f * c) + b) - 0.5f * t, w1 = 1.0f + ((1.5f * c) + (-2.5f * b));
  const float w2 = 0.5f * t + ((-1.5f * c) + 2.0f * b), w3 = 0.5f * c - 0.5f * b;
  return ((p0 * w0 + p1 * w1) + p2 * w2) + p3 * w3;
}

void host_zenthra_frame(std::array<HostCurve, 6>& curves, std::array<float, 3>& drift, std::vector<float>& ages,
                        std::uint32_t& draw) {
  for (HostCurve& c : curves) {
    for (int lane = 0; lane < 3; ++lane) {
      benchmark::DoNotOptimize(host_catmull_rom(c.t, c.points[0][lane], c.points[1][lane], c.points[2][lane],
                                                c.points[3][lane]));
    }
    c.t += 0.005f;
    if (c.t > 1.0f) c.t = 0.0f;
  }
  for (float& d : drift) {
    draw = draw * 1664525u + 1013904223u;
    d = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(draw)) * 0x1p-31 * 20.0);
  }
  for (float& a : ages) a += 1.0f;
}

void BM_ZenthraFightTwoFrameWithSixtyFourObjects(benchmark::State& state) {
  testkit::ZenthraBattle b(1, 0);
  b.record = false;
  for (int i = 0; i < 200; ++i) b.step();
  BossPart& part = b.body().part;
  for (int i = 0; i < 64; ++i) {
    PoolBlueprint blueprint = PoolBlueprint::of_type(11);
    (void)part.pool.spawn_at(b.fight.ctx, blueprint, testkit::pt(static_cast<float>(i), 0.0f), {0, 0, 0, ps2f::kOne});
  }
  b.fight.ctx.commands.clear();
  const Scene kept_scene = b.fight.scene;
  const Mt19937 kept_rand = b.rand;
  std::array<HostCurve, 6> curves{};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    curves[i].t = 0.1f * static_cast<float>(i);
    for (std::size_t p = 0; p < 4; ++p) curves[i].points[p] = {100.0f * static_cast<float>(p), 50.0f, 400.0f};
  }
  std::array<float, 3> drift{};
  std::vector<float> ages(64, 0.0f);
  std::uint32_t draw = 1;
  b.fight.ctx.commands.reserve(256);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    b.fight.scene = kept_scene;
    b.rand = kept_rand;
    // The restored pool shares its entries with the kept one; its own copy is made here,
    // outside the frame.
    (void)b.body().part.pool.at(0);
    const double ns = time_ns([&] { b.step(); });
    ours += ns;
    theirs += time_ns([&] { host_zenthra_frame(curves, drift, ages, draw); });
    ++rounds;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["host_float_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["live_objects"] = static_cast<double>(b.body().part.pool.live_count());
}
BENCHMARK(BM_ZenthraFightTwoFrameWithSixtyFourObjects)->UseManualTime();

// Zenthra's heaviest attack frame: a magic ball of seven members circling, a storm's
// strikes (three on the members and the fifteen-bolt strike on the disc) and a shower of
// seven stars in the same pool, one pool pass each frame from the same kept pool and
// draws. The peer does the same float work in host floats: the members' curves and
// turns, every bolt segment's turn and the stars' cubic curves.
struct HostBolt {
  float x, y, z;
  int segments;
};

// The peers' generator: a linear congruential step read as a float in [-1, 1).
float host_draw(std::uint32_t& draw) {
  draw = draw * 1664525u + 1013904223u;
  return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(draw)) * 0x1p-31);
}

// Every bolt segment's turn and step in host floats, the draws as the boss code takes them.
void host_bolts(std::vector<HostBolt>& bolts, std::uint32_t& draw) {
  for (HostBolt& b : bolts) {
    for (int k = 0; k < 6; ++k) (void)host_draw(draw);
    float ex = b.x, ey = b.y, ez = b.z;
    for (int k = 0; k <= b.segments; ++k) {
      const float yaw = host_draw(draw) * 3.14159274f, tilt = 0.5f + std::abs(host_draw(draw) * 0.9f);
      const float ct = std::cos(tilt), st = std::sin(tilt), cy = std::cos(yaw), sy = std::sin(yaw);
      std::array<float, 12> m{2 * cy, 2 * sy, 0, -ct * sy, ct * cy, st, st * sy, -st * cy, ct, ex, ey, ez};
      benchmark::DoNotOptimize(m);
      ex += -200.0f * ct * sy;
      ey += 200.0f * ct * cy;
      ez += 200.0f * st;
    }
  }
}

void host_attack_frame(std::vector<HostBolt>& bolts, std::array<std::array<float, 3>, 7>& members,
                       std::array<float, 7>& stars, std::uint32_t& draw) {
  const auto next = [&draw] { return host_draw(draw); };
  float spin = next();
  const float cs = std::cos(spin), sn = std::sin(spin);
  for (auto& m : members) {
    for (int lane = 0; lane < 3; ++lane) m[lane] = host_catmull_rom(0.4f, m[lane], m[lane] + 100.0f, -m[lane], 50.0f);
    const float x = m[0] * cs - m[1] * sn, y = m[0] * sn + m[1] * cs;
    benchmark::DoNotOptimize(x + y + m[2]);
  }
  host_bolts(bolts, draw);
  for (float& t : stars) {
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    for (int lane = 0; lane < 3; ++lane) benchmark::DoNotOptimize(b0 * 10.0f + b1 * 20.0f + b2 * 30.0f + b3 * 40.0f);
    t = t > 0.9f ? 0.0f : t + 0.04f;
  }
}

void BM_ZenthraBallStormAndStarsInOnePool(benchmark::State& state) {
  testkit::ZenthraBattle b(2, 0);
  b.record = false;
  for (int i = 0; i < 200; ++i) b.step();
  BattleCtx& ctx = b.fight.ctx;
  ctx.current = testkit::kBossSlot;
  BossPart& part = b.body().part;
  const ps2f::Vec4 disc = b.disc().position;
  (void)zenthra::magic_ball::spawn(part.pool, ctx, disc);
  const zenthra::StormConfig storm = zenthra::storm_config(2, 2);
  for (int m = 0; m < 3; ++m) {
    (void)zenthra::thunder_at(part, ctx, testkit::pt(300.0f * static_cast<float>(m), -400.0f), {100000, 50, 3},
                              storm.member, std::nullopt);
  }
  (void)zenthra::thunder_at(part, ctx, disc, {100000, storm.big_radius, storm.big_bolts}, storm.big,
                            ps2f::Vec4{0, 0, testkit::f32(500.0f), ps2f::kOne});
  auto shower = std::make_unique<zenthra::stars::StarShower>(zenthra::stars::make(ctx.random(), disc, testkit::f32(500.0f), 7));
  (void)part.pool.spawn(ctx, zenthra::stars::kStateKind, PoolBlueprint::of_type(zenthra::stars::kObjectKind),
                        std::move(shower), disc, {0, 0, 0, ps2f::kOne});
  zenthra::ZenthraSystems systems = zenthra::take_systems(b.body().systems);
  // The ball into its circling and the stars into their fall.
  for (int i = 0; i < 40; ++i) zenthra::pool_pass(part, b.state(), systems, ctx);
  ctx.commands.clear();
  ctx.notes.clear();
  const ObjectPool kept_pool = part.pool;
  const Mt19937 kept_rand = b.rand;
  const zenthra::ZenthraWords kept_words = b.state();
  std::vector<HostBolt> bolts;
  for (int i = 0; i < 3 * 3 + 15; ++i) bolts.push_back({10.0f * static_cast<float>(i), 0.0f, 0.0f, 13});
  std::array<std::array<float, 3>, 7> members{};
  std::array<float, 7> stars{};
  std::uint32_t draw = 1;
  ctx.commands.reserve(256);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    part.pool = kept_pool;
    (void)part.pool.at(0);
    b.rand = kept_rand;
    static_cast<zenthra::ZenthraWords&>(b.state()) = kept_words;
    ctx.commands.clear();
    ctx.notes.clear();
    const double ns = time_ns([&] { zenthra::pool_pass(part, b.state(), systems, ctx); });
    ours += ns;
    theirs += time_ns([&] { host_attack_frame(bolts, members, stars, draw); });
    ++rounds;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["host_float_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["live_objects"] = static_cast<double>(part.pool.live_count());
}
BENCHMARK(BM_ZenthraBallStormAndStarsInOnePool)->UseManualTime();

// The storm's and the hell's float work in host floats: every bolt segment's turn, as in
// the attack frame's peer, and the hell's rings' curve points per lane.
void host_storm_and_hell(std::vector<HostBolt>& bolts, std::array<HostCurve, 3>& rings, std::uint32_t& draw) {
  host_bolts(bolts, draw);
  for (HostCurve& c : rings) {
    for (int lane = 0; lane < 3; ++lane) {
      benchmark::DoNotOptimize(host_catmull_rom(c.t, c.points[0][lane], c.points[1][lane], c.points[2][lane],
                                                c.points[3][lane]));
    }
    c.t = c.t > 1.0f ? 0.0f : c.t + 0.02f;
  }
}

// Zenthra's fourth fight in its final stage, the core reloaded and its five Mobbles out,
// with a thunderstorm's strikes (three on the members, the big one on the disc) and a hell
// attack live in the body's pool: one frame of the boss step, every frame from the same
// kept scene and draws. The peer is the second fight's host-float work, the strikes' bolt
// segments' turns and the hell's three rings on their curves in host floats.
void BM_ZenthraFourthFightFinalStageFrame(benchmark::State& state) {
  testkit::ZenthraBattle b(3, 0);
  b.record = false;
  for (int i = 0; i < 6000 && !(b.state().final_stage && b.state().final_stage->flag != 0); ++i) b.step();
  for (int i = 0; i < 200; ++i) b.step();
  {
    BattleCtx& ctx = b.fight.ctx;
    ctx.current = testkit::kBossSlot;
    BossPart& part = b.body().part;
    const ps2f::Vec4 disc = b.disc().position;
    const zenthra::StormConfig storm = zenthra::storm_config(3, 2);
    for (int m = 0; m < 3; ++m) {
      (void)zenthra::thunder_at(part, ctx, testkit::pt(300.0f * static_cast<float>(m), -400.0f), {100000, 50, 3},
                                storm.member, std::nullopt);
    }
    (void)zenthra::thunder_at(part, ctx, disc, {100000, storm.big_radius, storm.big_bolts}, storm.big,
                              ps2f::Vec4{0, 0, testkit::f32(500.0f), ps2f::kOne});
    (void)zenthra::hell::start_hell(part, ctx, disc, 1, 0, 2);
  }
  // The hell's rings out on their path.
  for (int i = 0; i < 90; ++i) b.step();
  b.fight.ctx.commands.clear();
  const Scene kept_scene = b.fight.scene;
  const Mt19937 kept_rand = b.rand;
  std::array<HostCurve, 6> curves{};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    curves[i].t = 0.1f * static_cast<float>(i);
    for (std::size_t p = 0; p < 4; ++p) curves[i].points[p] = {100.0f * static_cast<float>(p), 50.0f, 400.0f};
  }
  std::array<float, 3> drift{};
  std::vector<float> ages(64, 0.0f);
  std::vector<HostBolt> bolts;
  for (int i = 0; i < 3 * 3 + 15; ++i) bolts.push_back({10.0f * static_cast<float>(i), 0.0f, 0.0f, 13});
  std::array<HostCurve, 3> rings{};
  for (std::size_t i = 0; i < rings.size(); ++i) {
    rings[i].t = 0.3f * static_cast<float>(i);
    for (std::size_t p = 0; p < 4; ++p) rings[i].points[p] = {200.0f * static_cast<float>(p), 800.0f, 300.0f};
  }
  std::uint32_t draw = 1;
  b.fight.ctx.commands.reserve(256);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    b.fight.scene = kept_scene;
    b.rand = kept_rand;
    const double ns = time_ns([&] { b.step(); });
    ours += ns;
    theirs += time_ns([&] {
      host_zenthra_frame(curves, drift, ages, draw);
      host_storm_and_hell(bolts, rings, draw);
    });
    ++rounds;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["host_float_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["final_stage"] = b.state().final_stage && b.state().final_stage->flag != 0 ? 1.0 : 0.0;
  state.counters["live_objects"] = static_cast<double>(b.body().part.pool.live_count());
  state.counters["hell"] = zenthra::hell::alive_in(b.body().part.pool) ? 1.0 : 0.0;
}
BENCHMARK(BM_ZenthraFourthFightFinalStageFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
