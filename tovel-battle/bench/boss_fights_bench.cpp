// The heaviest frames of the boss fights, each through the boss frame order (second list,
// instructions, first list, form change, next frame): Vorrakh's magic while his bolts and
// bursts stand, Veyla's falling storm with both eye beams in flight, and Ulvareth's third
// form with its sixteen lasers out, its nineteen eye bodies lent and given back, and
// Kormat's ring with his beam alive beside it (the pool pass, both objects' steps and their
// effect commands). The first two are quoted against the framework's frame of 64 commands
// and four breaths, run in the same program; the third against the lending of its nineteen
// bodies alone, in the same run; Kormat's frame against the pass that ages a pool of 1024
// stateless objects, timed beside it; Quillan's frame with its three images and a barrage
// out stands on its own, beside its curve in console and in host floats. Every timed frame
// starts from the same state, kept once and put back outside the timing. The later fights'
// parts follow, each against the empty pool's pass.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "alloc_count.h"
#include "boss_parts_kit.h"
#include "solo_fight.h"
#include "tessik_battle.h"
#include "third_fight.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/fatal.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// A frame's figures beside its peer's, from the nanoseconds both took over the frames
// timed: each per frame in microseconds, and their ratio.
void put_against_peer(benchmark::State& state, double ours, double theirs, std::int64_t frames) {
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
}

// Frames from the kept state until `done`, each timed alone; the state is put back when
// the stretch is over.
// Frames until the act reaches the stage, their commands dropped.
void run_to_stage(testkit::SoloFight& f, std::uint16_t stage) {
  while (f.part().act_step() < stage) {
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
}

template <class Done>
void time_stretch(benchmark::State& state, testkit::SoloFight& f, Done done) {
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  double total = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (done(f)) {
      f.body = kept_body;
      f.scene = kept_scene;
    }
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    const double ns = time_ns([&] { f.frame(); });
    total += ns;
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  state.counters["frame_us"] = total * 1e-3 / static_cast<double>(frames);
}

void BM_VorrakhMagicWithBolts(benchmark::State& state) {
  Combat lists;
  lists.vorrakh_acts = {{16, -1, 0}, {16, -1, 0}, {16, -1, 0}};
  testkit::SoloFight f(0, lists);
  // Stage 1 ends as the bolts fall on the three members.
  run_to_stage(f, 2);
  time_stretch(state, f, [](testkit::SoloFight& s) { return s.part().act != 6; });
}
BENCHMARK(BM_VorrakhMagicWithBolts)->UseManualTime();

void BM_VeylaStormWithEyeBeams(benchmark::State& state) {
  Combat lists;
  lists.veyla_normal = {14, -1};
  // The storm waits on her clip's frames.
  for (int i = 0; i < 25; ++i) lists.veyla_anims.emplace_back("ANM_ex6xact");
  testkit::SoloFight f(5, lists, 200);
  run_to_stage(f, 2);
  // Two beams that never meet anything fly beside the storm.
  for (int i = 0; i < 2; ++i) {
    auto beam = std::make_unique<veyla::VeylaObject>();
    beam->span.turned = testkit::pt(100.0f, 0.0f);
    (void)f.part().pool.spawn(f.ctx, 7, PoolBlueprint::of_type(20), std::move(beam), testkit::pt(0, 0, 300.0f),
                              {0, 0, 0, ps2f::kOne});
  }
  time_stretch(state, f, [](testkit::SoloFight& s) { return s.part().act_step() != 2; });
}
BENCHMARK(BM_VeylaStormWithEyeBeams)->UseManualTime();

// The eyes' stand-ins with the time spent in them counted, so that the form's own share of
// the frame can be told from theirs until the eyes' own code takes their place.
class TimedEyes final : public ulvareth::third::EyeParts {
 public:
  explicit TimedEyes(testkit::RecordingEyes& inner) : inner_(inner) {}
  boss::LentPart great_eye(BattleCtx& ctx, Slot slot, const ps2f::Vec4& spawn, const ps2f::Vec4& rotation) override {
    return inner_.great_eye(ctx, slot, spawn, rotation);
  }
  boss::LentPart small_eye(BattleCtx& ctx, Slot slot) override { return inner_.small_eye(ctx, slot); }
  void place(boss::LentPart& eye, BattleCtx& ctx, Slot owner, std::int32_t index) override {
    inner_.place(eye, ctx, owner, index);
  }
  void follow_small(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::SmallEyeMaster& master) override {
    ns += time_ns([&] { inner_.follow_small(ctx, eye, master); });
  }
  void follow_great(BattleCtx& ctx, boss::LentPart& eye, BossPart& body,
                    const ulvareth::third::GreatEyeMaster& master) override {
    ns += time_ns([&] { inner_.follow_great(ctx, eye, body, master); });
  }
  void revive(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::GreatEyeMaster& master) override {
    inner_.revive(ctx, eye, master);
  }
  void summon(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::GreatEyeMaster& master) override {
    inner_.summon(ctx, eye, master);
  }
  PoolBox laser(BattleCtx& ctx, const ps2f::Vec4& start, const ps2f::Vec4& member, std::span<const ps2f::Vec4> path,
                std::span<const std::uint64_t> eyes) override {
    return inner_.laser(ctx, start, member, path, eyes);
  }
  PoolBox orb(BattleCtx& ctx, const ps2f::Vec4& drop, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
              const ps2f::Vec4& target, std::int32_t first, std::int32_t second) override {
    return inner_.orb(ctx, drop, rotation, scale, target, first, second);
  }
  PoolStep small_object_step() override { return inner_.small_object_step(); }
  double ns = 0;

 private:
  testkit::RecordingEyes& inner_;
};

void BM_UlvarethThirdFormWithSixteenLasers(benchmark::State& state) {
  testkit::ThirdFight f(testkit::third_lists({14, -1}, {14, -1}));
  f.eyes.laser_frames = 1 << 20;
  TimedEyes timed(f.eyes);
  f.form().parts = &timed;
  while (f.part().act_step() < 5) {
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  double frame = 0, lend = 0, stand_ins = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    f.body = kept_body;
    f.scene = kept_scene;
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    timed.ns = 0;
    const double ns = time_ns([&] { f.frame(); });
    stand_ins += timed.ns;
    frame += ns;
    lend += time_ns([&] {
      ulvareth::third::step(f.form(), 11, f.part(), f.ctx);
      ulvareth::third::step(f.form(), 12, f.part(), f.ctx);
    });
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = frame * 1e-3 / n;
  state.counters["stand_ins_us"] = stand_ins * 1e-3 / n;
  state.counters["lend19_us"] = lend * 1e-3 / n;
  state.counters["ratio"] = frame / lend;
}
BENCHMARK(BM_UlvarethThirdFormWithSixteenLasers)->UseManualTime();

std::size_t live_kind8(const BossPart& part) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < part.pool.size(); ++i) n += part.pool.at(i).kind == 8 && part.pool.at(i).alive != 0 ? 1 : 0;
  return n;
}

void BM_KormatRingWithBeam(benchmark::State& state) {
  Combat lists;
  lists.kormat_normal = {21, -1};
  lists.kormat_super = lists.kormat_epitaph = {2, 10, -1};
  for (int i = 0; i < 27; ++i) lists.kormat_anims.emplace_back("ANM_ex7xact");
  testkit::SoloFight f(6, lists);
  f.part().view.camera_state = 0;
  // The ring forms on the first frame; the beam falls on the leader beside it.
  f.frame();
  auto beam = std::make_unique<kormat::eff::KormatObject>();
  beam->beam = kormat::eff::make_beam(f.ctx, 0);
  PoolBlueprint blueprint;
  std::memcpy(blueprint.bytes.data(), &beam->beam, blueprint.bytes.size());
  blueprint.bytes[0] = 22;
  (void)f.part().pool.spawn(f.ctx, 8, blueprint, std::move(beam), f.member(0).pos, {0, 0, 0, ps2f::kOne});
  f.ctx.commands.clear();
  // The peer: a pool of 1024 stateless objects aged by one pass.
  ObjectPool peer;
  for (std::size_t i = 0; i < ObjectPool::kEntries; ++i) (void)peer.spawn_at(f.ctx, PoolBlueprint::of_type(11), {}, {});
  f.ctx.commands.clear();
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (live_kind8(f.part()) < 2) {
      f.body = kept_body;
      f.scene = kept_scene;
    }
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    const double ns = tovel::bench::time_ns([&] { f.frame(); });
    theirs += tovel::bench::time_ns([&] { peer.step_kind5(f.ctx, false); });
    ours += ns;
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  put_against_peer(state, ours, theirs, frames);
}
BENCHMARK(BM_KormatRingWithBeam)->UseManualTime();

quillan::QuillanImages& quillan_images(testkit::SoloFight& f) {
  return *dynamic_cast<quillan::QuillanImages*>(systems::take_kind(f.body.systems, 20)->state);
}

// All three images in flight toward their target and a barrage's three projectiles out.
void BM_QuillanImagesAndProjectiles(benchmark::State& state) {
  Combat lists;
  lists.quillan_pattern = {17, 29};
  for (int i = 0; i < 15; ++i) lists.quillan_anims.emplace_back("ANM_ex21act");
  testkit::SoloFight f(1, lists);
  // Far enough that the images fly a while before they burst.
  f.member(0).pos = f.member(0).center = testkit::pt(0.0f, -9000.0f);
  f.member(1).state = f.member(2).state = 2;
  const auto flying = [](testkit::SoloFight& s) {
    for (const quillan::QuillanImage& image : quillan_images(s).images) {
      if (image.part.act != 7 || image.delay > 0 || image.bursting) return false;
    }
    return true;
  };
  for (int n = 0; n < 400 && !flying(f); ++n) {
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
  if (!flying(f)) {
    state.SkipWithError("the images never took off");
    return;
  }
  f.ctx.current = testkit::kBossSlot;
  quillan::QuillanState& own = *dynamic_cast<quillan::QuillanState*>(systems::take_kind(f.body.systems, 19)->state);
  quillan::spawn_projectiles(f.part(), own, 0, f.ctx);
  time_stretch(state, f, [&](testkit::SoloFight& s) { return !flying(s) || s.objects_of_type(9).size() < 3; });
}
BENCHMARK(BM_QuillanImagesAndProjectiles)->UseManualTime();

// The projectiles' curve on console floats, and the same sums on the host's for the ratio.
const std::array<ps2f::Vec4, 4> kCurve{testkit::pt(10.0f, -20.0f, 30.0f), testkit::pt(500.0f, 700.0f, 900.0f),
                                       testkit::pt(-300.0f, 100.0f, 800.0f), testkit::pt(1234.5f, -987.25f, 10.0f)};

void BM_QuillanCurveConsole(benchmark::State& state) {
  quillan::BezierMover m = quillan::BezierMover::make(kCurve[0]);
  for (auto _ : state) {
    m.t = ps2f::add(m.t, 0x3CA3D70Au);  // 0.02
    if (ps2f::lt(ps2f::kOne, m.t)) m.t = 0;
    m.eval(kCurve);
    benchmark::DoNotOptimize(m.point);
  }
}
BENCHMARK(BM_QuillanCurveConsole);

void BM_QuillanCurveHost(benchmark::State& state) {
  std::array<std::array<float, 3>, 4> p{};
  for (std::size_t i = 0; i < 4; ++i) {
    p[i] = {std::bit_cast<float>(kCurve[i].x), std::bit_cast<float>(kCurve[i].y), std::bit_cast<float>(kCurve[i].z)};
  }
  float t = 0;
  std::array<float, 3> out{};
  for (auto _ : state) {
    t += 0.02f;
    if (t > 1.0f) t = 0;
    benchmark::DoNotOptimize(t);
    const float s = 1.0f - t;
    const float c0 = s * (s * s), c1 = t * ((3.0f * s) * s), c2 = t * ((3.0f * s) * t), c3 = t * (t * t);
    for (std::size_t k = 0; k < 3; ++k) out[k] = ((p[0][k] * c0 + p[1][k] * c1) + p[2][k] * c2) + p[3][k] * c3;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_QuillanCurveHost);

// The peer of the later fights' parts: the idle pass over an empty pool, which every body
// makes a frame, timed in the same loop.
struct EmptyPoolPeer {
  testkit::BossFight f;
  ObjectPool pool;
  EmptyPoolPeer() {
    pool.spawn_at(f.ctx, PoolBlueprint::of_type(11), {}, {});
    pool.at(0).alive = 0;
    pool.sweep();
    f.ctx.commands.clear();
  }
  double time() {
    return tovel::bench::time_ns([&] { pool.step_kind5(f.ctx, false); });
  }
};

// Zenthra's core frame (its fades, flight, Mobble scheduling, exposure watch and acts)
// with its five Mobbles lent and out in the field; the stand-ins' own frames are not
// timed. The kept state is put back every 120 frames.
void BM_ZenthraCoreFrameWithFiveMobbles(benchmark::State& state) {
  testkit::CoreRig rig(1);
  for (int n = 0; n < 260; ++n) {
    rig.step();
    rig.fight.ctx.commands.clear();
    rig.fight.ctx.notes.clear();
  }
  EmptyPoolPeer peer;
  rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& mobbles) {
    const boss::LentPart kept_core = core;
    const std::vector<boss::LentPart> kept_mobbles = mobbles;
    const Scene kept_scene = rig.fight.scene;
    double ours = 0, theirs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
      if (frames % 120 == 0) {
        core = kept_core;
        mobbles = kept_mobbles;
        rig.fight.scene = kept_scene;
      }
      rig.fight.ctx.commands.clear();
      rig.fight.ctx.notes.clear();
      const double ns =
          tovel::bench::time_ns([&] { zenthra::core::body_step(rig.fight.ctx, core.slot, core, mobbles); });
      ours += ns;
      theirs += peer.time();
      ++frames;
      state.SetIterationTime(ns * 1e-9);
    }
    put_against_peer(state, ours, theirs, frames);
  });
}
BENCHMARK(BM_ZenthraCoreFrameWithFiveMobbles)->UseManualTime();

// Twelve of Tessik's leaves burning their fuses, each leaf's frame with its clip.
void BM_TwelveLeavesBurningTheirFuses(benchmark::State& state) {
  testkit::LeafRig rig(12);
  for (std::size_t i = 0; i < 12; ++i) rig.order(i, 24);
  for (int n = 0; n < 60; ++n) {
    for (std::size_t i = 0; i < 12; ++i) rig.step_leaf(i);
  }
  rig.fight.ctx.commands.clear();
  const tessik::LeafList kept = rig.leaves;
  EmptyPoolPeer peer;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (rig.state(0).fuse < 20) rig.leaves = kept;
    rig.fight.ctx.commands.clear();
    const double ns = tovel::bench::time_ns([&] {
      for (std::size_t i = 0; i < 12; ++i) rig.step_leaf(i);
    });
    ours += ns;
    theirs += peer.time();
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  put_against_peer(state, ours, theirs, frames);
}
BENCHMARK(BM_TwelveLeavesBurningTheirFuses)->UseManualTime();

// One whole frame of Tessik's fight (its boss frame order through its five systems) with
// its twelve leaves out burning their fuses and the laser firing all twelve beams. The
// kept state is put back every 20 frames, before the leaves burst or the laser ends.
void BM_TessikFrameWithTwelveLeavesAndTheLaser(benchmark::State& state) {
  testkit::TessikBattle b(0, false);
  b.state().laser_due = 1;
  b.state().circle_flag = 0;
  while (b.part().act != 25) b.step();
  // Every leaf is sent out while the laser rises.
  {
    tessik::LeafList lent;
    for (const Slot s : b.leaves().slots) {
      if (auto taken = boss::LentPart::take(b.fight.scene, s, tessik::kLeafKind)) lent.entries.push_back(std::move(*taken));
    }
    b.fight.ctx.current = testkit::kBossSlot;
    for (std::size_t i = 0; i < lent.entries.size(); ++i) {
      lent.entries[i].body->part.hold = 0;
      tessik::leaf::order(lent, i, 24, b.part(), b.state(), b.fight.ctx);
    }
    for (boss::LentPart& leaf : lent.entries) std::move(leaf).give_back(b.fight.scene);
  }
  while (!(b.part().act_step() == 2 && b.part().motion.frame >= 190u << 8)) b.step();
  const Scene kept = b.fight.scene;
  b.record = false;
  EmptyPoolPeer peer;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (frames % 20 == 0) b.fight.scene = kept;
    const double ns = tovel::bench::time_ns([&] { b.step(); });
    ours += ns;
    theirs += peer.time();
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  put_against_peer(state, ours, theirs, frames);
}
BENCHMARK(BM_TessikFrameWithTwelveLeavesAndTheLaser)->UseManualTime();

// The act of Duskel's first brother, from his slot.
const BossPart& duskel_brother(testkit::SoloFight& f) {
  for (auto& [k, s] : f.body.systems) {
    if (const auto* held = k == 4 ? dynamic_cast<const duskel::BrothersState*>(s.owned.get()) : nullptr) {
      return f.scene.at(held->brothers.slots[0]).foe()->boss->part;
    }
  }
  tovel::fatal("Duskel's def has its brothers");
}

// The native-float peer of the Tornade's spin: both brothers' offsets turned, the angle
// wrapped and the turn quickened, as host floats.
struct NativeSpinPeer {
  float x[2] = {300.0f, -300.0f}, y[2] = {0, 0}, angle[2] = {0, 0}, speed[2] = {0.0087f, 0.0087f};
  double time() {
    return tovel::bench::time_ns([&] {
      for (int i = 0; i < 2; ++i) {
        const float c = std::cos(angle[i]), s = std::sin(angle[i]);
        const float nx = c * x[i] - s * y[i], ny = s * x[i] + c * y[i];
        x[i] = nx;
        y[i] = ny;
        angle[i] = speed[i] > 3.1415927f ? speed[i] - 6.2831855f : speed[i];
        speed[i] = std::min(speed[i] + 0.0035f, 0.7853982f);
      }
      benchmark::DoNotOptimize(x);
    });
  }
};

// Duskel's frame with both brothers spinning in the Tornade: his step, both brothers'
// steps, the lending and the pools. The kept state is put back once the spin ends; the
// heap allocations are counted over the steady frames of the spin: not the first after
// the state is put back, nor the one whose joint spell starts a skill (the put-back
// scene's start list grows then).
void BM_DuskelFrameWithBothBrothersInTheTornade(benchmark::State& state) {
  Combat lists;
  lists.duskel_normal = {17, -1};
  lists.duskel_super = lists.duskel_epitaph = {2, 10, -1};
  lists.duskel_tornade_skills = {210, 211};
  testkit::SoloFight f(4, lists);
  while (duskel_brother(f).act != 21 || duskel_brother(f).act_step() != 2) {
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  NativeSpinPeer peer;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0, counted = 0, allocations = 0;
  bool fresh = true;
  for (auto _ : state) {
    if (duskel_brother(f).act != 21 || duskel_brother(f).act_step() != 2) {
      f.body = kept_body;
      f.scene = kept_scene;
      fresh = true;
    }
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    const std::int64_t before = tovel::bench::allocations();
    const double ns = tovel::bench::time_ns([&] { f.frame(); });
    const bool cast = std::ranges::any_of(
        f.ctx.commands, [](const BattleCommand& c) { return std::holds_alternative<cmd::SkillStartedBy>(c); });
    if (!fresh && !cast) {
      allocations += tovel::bench::allocations() - before;
      ++counted;
    }
    fresh = false;
    ours += ns;
    theirs += peer.time();
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  put_against_peer(state, ours, theirs, frames);
  state.counters["allocs_per_frame"] = counted == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(counted);
}
BENCHMARK(BM_DuskelFrameWithBothBrothersInTheTornade)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
