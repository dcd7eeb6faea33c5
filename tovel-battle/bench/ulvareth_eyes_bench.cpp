// One frame of the third form's own parts: sixteen eyes orbiting and flashing, three
// killer eyes at their patterns, the laser charging and sixteen reflected beams in flight
// through chains of four eyes, against the
// same orbits, looks and beam heads worked in host floats in the same run. Every timed
// frame starts from the same state, kept once and put back outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "alloc_count.h"
#include "boss_kit.h"
#include "third_fight.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/data/mt19937.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

namespace eyes_ns = ulvareth::eye;
namespace laser_ns = ulvareth::laser;
using tovel::bench::time_ns;

// Holds the warmed-up parts that each timed frame is restored from. Setup spawns and steps eyes,
// killer eyes and the laser in one scene, aims the beams through the eyes' positions, and then
// copies that scene. A frame puts back scene and parts together, since the parts refer to the
// scene by slot, and steps eyes, killers, laser and beams in that order. Heap allocations are
// counted beside the time, with the beams' share kept apart, and the float peer runs afterwards on
// fresh copies.
struct EyesFrame {
  std::vector<boss::LentPart> eyes, killers;
  std::vector<laser_ns::LaserBeam> beams;
  laser_ns::Laser laser;
};

// The host-float peer: each eye's orbit turned by its spin, its look at the centre, and
// each beam head's step toward its next point.
struct HostEye {
  float orbit[3], spin[3], pitch = 0, yaw = 0;
};
struct HostBeam {
  float head[3], goal[3];
};

void host_frame(std::vector<HostEye>& eyes, std::vector<HostBeam>& beams) {
  for (HostEye& e : eyes) {
    float* o = e.orbit;
    for (int axis = 0; axis < 3; ++axis) {
      const float c = std::cos(e.spin[axis]), s = std::sin(e.spin[axis]);
      // The axis picks the plane of the other two coordinates: axis 0 turns (1, 2), axis 1 turns
      // (2, 0) and axis 2 turns (0, 1). The spins are applied one after another, so their order
      // matters.
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      // Both new values are worked out before either is stored, because each needs the old o[i]
      // and o[j].
      const float a = o[i] * c - o[j] * s, b = o[i] * s + o[j] * c;
      o[i] = a;
      o[j] = b;
    }
    // Pitch is the height over the distance in the ground plane, and yaw is 0 along +y: an orbit
    // of (0, 1000, 0) gives 0 for both.
    e.pitch = std::atan2(o[2], std::sqrt(o[0] * o[0] + o[1] * o[1]));
    e.yaw = std::atan2(-o[0], o[1]);
  }
  for (HostBeam& b : beams) {
    const float dx = b.goal[0] - b.head[0], dy = b.goal[1] - b.head[1], dz = b.goal[2] - b.head[2];
    const float pitch = std::atan2(-dz, std::sqrt(dx * dx + dy * dy)), yaw = std::atan2(dy, dx);
    // The three parts add up to a step of length 200 toward the goal. Pitch is taken from -dz,
    // hence the minus on z: a goal straight above gives -90 degrees and raises the head by 200.
    // Nothing stops the head at the goal, but the goals here are about 5000 away and each frame
    // takes one step from a fresh copy.
    b.head[0] += 200.0f * std::cos(pitch) * std::cos(yaw);
    b.head[1] += 200.0f * std::cos(pitch) * std::sin(yaw);
    b.head[2] -= 200.0f * std::sin(pitch);
  }
}

void BM_UlvarethEyesLaserAndSixteenBeams(benchmark::State& state) {
  testkit::ThirdFight f(testkit::third_lists({2, 1000, -1}, {2, 1000, -1}));
  Mt19937 rand;
  // The context keeps a pointer to this local generator, so rand has to outlive every call that
  // uses f.ctx.
  f.ctx.rand = &rand;
  f.ctx.current = testkit::kBossSlot;
  ulvareth::third::ThirdForm& form = f.form();
  const ulvareth::third::SmallEyeMaster master{std::nullopt, testkit::pt(0.0f, 500.0f),
                                               testkit::pt(0.0f, 500.0f, 300.0f), 0, 0};
  EyesFrame kept;
  for (std::int32_t i = 0; i < 16; ++i) {
    kept.eyes.push_back(eyes_ns::make(f.ctx, boss::spawn_foe(f.ctx, 9)));
    eyes_ns::place(kept.eyes.back(), f.ctx, testkit::kBossSlot, i);
    // The slot is recorded so that the beam chains below can look up the eye's position in the
    // scene.
    form.small_slots[static_cast<std::size_t>(i)] = kept.eyes.back().slot;
  }
  // These steps come before the beams are made, so the chain points are read from eyes already
  // moving on their orbits.
  for (int n = 0; n < 5; ++n) {
    for (boss::LentPart& e : kept.eyes) eyes_ns::step(f.ctx, e, master);
  }
  // Sixteen beams far from their ends, each through four eyes.
  for (std::uint64_t k = 0; k < 16; ++k) {
    std::vector<std::uint64_t> chain;
    std::vector<ps2f::Vec4> points;
    for (std::uint64_t j = 0; j < 4; ++j) {
      // Steps of 5 around 16 eyes give four different ones: beam 0 goes through 0, 5, 10, 15 and
      // beam 14 through 14, 3, 8, 13.
      chain.push_back((k + j * 5) % 16);
      points.push_back(f.ctx.scene->at(form.small_slots[chain.back()]).pos);
    }
    kept.beams.push_back(
        laser_ns::new_beam(f.ctx, testkit::pt(0.0f, 0.0f, 200.0f), testkit::pt(0.0f, 60000.0f), chain, points));
  }
  // Three killer eyes launched and stepped through their entrances into their patterns.
  const ulvareth::third::GreatEyeMaster great{testkit::kBossSlot, {0, 0, 0, ps2f::kOne},
                                              testkit::pt(0.0f, 1500.0f, 200.0f), false};
  for (std::int32_t i = 0; i < 3; ++i) {
    kept.killers.push_back(ulvareth::killer_eye::make(f.ctx, boss::spawn_foe(f.ctx, 9), testkit::pt(0.0f, 2500.0f),
                                                      {0, 0, 0, ps2f::kOne}));
    // The index is set before launch, so launch already sees which of the three this one is.
    ulvareth::third::great_state(kept.killers.back()).index = i;
    ulvareth::killer_eye::launch(f.ctx, kept.killers.back(), great);
  }
  for (int n = 0; n < 400; ++n) {
    for (boss::LentPart& k : kept.killers) ulvareth::killer_eye::step(f.ctx, k, f.part(), great);
  }
  kept.laser = laser_ns::make(f.ctx, testkit::pt(0.0f, 600.0f, 800.0f), {0, 0, 0, ps2f::kOne},
                              {testkit::f32(5.0f), testkit::f32(5.0f), testkit::f32(1.5f), ps2f::kOne},
                              testkit::pt(0.0f, 100.0f), 7, 8);
  for (int n = 0; n < 100; ++n) (void)laser_ns::step(kept.laser, f.ctx, f.part());
  f.ctx.commands.clear();
  // Copied after the last warm-up step, so the scene agrees with the parts in kept; a scene taken
  // earlier would not match them.
  const Scene kept_scene = f.scene;

  std::vector<HostEye> host_eyes(16);
  std::vector<HostBeam> host_beams(16);
  for (std::size_t i = 0; i < 16; ++i) {
    host_eyes[i] = {{4800.0f, 100.0f * static_cast<float>(i), 700.0f}, {0.01f, -0.005f, 0.002f}};
    host_beams[i] = {{0.0f, 0.0f, 200.0f}, {100.0f * static_cast<float>(i), 5000.0f, 300.0f}};
  }
  double frame = 0, host = 0;
  std::int64_t frames = 0, allocations = 0, beam_allocations = 0;
  for (auto _ : state) {
    // The restoring and the copies below happen before the allocation count and the clock start,
    // so they appear in neither figure.
    f.scene = kept_scene;
    form.small_eyes.entries = kept.eyes;
    form.small_eyes.taken.assign(16, 0);
    std::vector<laser_ns::LaserBeam> beams = kept.beams;
    std::vector<boss::LentPart> killers = kept.killers;
    laser_ns::Laser laser = kept.laser;
    f.ctx.commands.clear();
    // Room is reserved up front, so commands within the first 4096 cause no growth that would be
    // counted as an allocation of the frame.
    f.ctx.commands.reserve(4096);
    f.ctx.notes.clear();
    f.ctx.notes.reserve(256);
    std::int64_t in_beams = 0;
    const std::int64_t before = tovel::bench::allocations();
    const double ns = time_ns([&] {
      for (boss::LentPart& e : form.small_eyes.entries) eyes_ns::step(f.ctx, e, master);
      for (boss::LentPart& k : killers) ulvareth::killer_eye::step(f.ctx, k, f.part(), great);
      (void)laser_ns::step(laser, f.ctx, f.part());
      // A second reading inside the timed block separates the beams: with 10 allocations before
      // them and 14 after, the beams made 4 and the frame at least 14.
      const std::int64_t beams_from = tovel::bench::allocations();
      for (laser_ns::LaserBeam& b : beams) (void)laser_ns::step_beam(b, f.ctx, f.part(), &form);
      in_beams = tovel::bench::allocations() - beams_from;
    });
    // Read before the peer's copies are made, so their allocations stay out of the count.
    allocations += tovel::bench::allocations() - before;
    beam_allocations += in_beams;
    std::vector<HostEye> he = host_eyes;
    std::vector<HostBeam> hb = host_beams;
    host += time_ns([&] {
      host_frame(he, hb);
      benchmark::DoNotOptimize(he.data());
      benchmark::DoNotOptimize(hb.data());
    });
    frame += ns;
    ++frames;
    // Here the time of this frame alone is reported; the sums are used only for the counters.
    state.SetIterationTime(ns * 1e-9);
  }
  form.small_eyes.entries.clear();
  form.small_eyes.taken.clear();
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = frame * 1e-3 / n;
  state.counters["host_us"] = host * 1e-3 / n;
  state.counters["ratio"] = frame / host;
  // A mean over the frames, so it can be a fraction: 3 allocations in 2 frames show as 1.5.
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
  state.counters["beam_allocs_per_frame"] = static_cast<double>(beam_allocations) / n;
}
BENCHMARK(BM_UlvarethEyesLaserAndSixteenBeams)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
