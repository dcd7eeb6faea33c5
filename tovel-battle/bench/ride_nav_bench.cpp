// The battle grid's refresh of a full 256 x 256 square (target: under 0.5 ms) against a
// plain copy of the 65536-byte map, and one frame of the Moggle's ride with the test
// kit's host (target: under 10 us) against that host's 25 operations called once each
// ("ratio" is our time over the peer's).
#include <benchmark/benchmark.h>

#include <cstring>

#include "ride_kit.h"
#include "wall_timer.h"
#include "tovel/battle/nav.h"
#include "tovel/battle/ride_step.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;
using testkit::f32;

// Supplies a synthetic map for the grid benchmark, then times a grid refresh and a ride step, each
// alternating with its peer in the same loop. The world, grid, ride and host are made once and
// reused, so allocation for them stays outside the timings. In the ride benchmark both sides share
// one host, whose event list is emptied after each side has run, while the peer gets its own copy
// of the ride.
class FullMap final : public NavWorld {
 public:
  std::vector<std::uint8_t> map = std::vector<std::uint8_t>(NavGrid::kCells);
  // Taken as rows of 256, the walls shift from row to row because 256 is not a multiple of 7: row
  // 0 has them at columns 0, 7, 14 and row 1 at 3, 10, 17.
  FullMap() {
    // Open ground with walls every seventh cell, so the neighbour tests take both ways.
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = i % 7 == 0 ? 0x04 : 0x01;
  }
  NavSquare nav_square() const override { return {0, 0, 256}; }
  // The span views map without copying it, so it is valid only while this object lives and map is
  // not resized.
  std::span<const std::uint8_t> walk_map() const override { return map; }
};

void BM_NavGridRefreshAgainstACopy(benchmark::State& state) {
  const FullMap world;
  NavGrid grid;
  std::vector<std::uint8_t> copy(NavGrid::kCells);
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    ours += time_ns([&] { nav_grid::refresh(grid, 2, world); });
    benchmark::DoNotOptimize(grid.walk.data());
    // Both buffers hold kCells bytes, so the length taken from copy also fits the source.
    peer += time_ns([&] { std::memcpy(copy.data(), world.map.data(), copy.size()); });
    benchmark::DoNotOptimize(copy.data());
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["refresh_us"] = ours * 1e-3 / static_cast<double>(rounds);
  state.counters["copy_us"] = peer * 1e-3 / static_cast<double>(rounds);
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_NavGridRefreshAgainstACopy)->UseManualTime();

// Each of the host's operations once, with the ride's own arguments.
void host_alone(testkit::FakeRideHost& host, MoggleRide& ride) {
  // p is a reference into ride, not a copy of its position.
  const ps2f::Vec4& p = ride.position;
  benchmark::DoNotOptimize(host.ground_height(p, 0x20000001u));
  benchmark::DoNotOptimize(host.ground_attribute(p));
  benchmark::DoNotOptimize(host.zone_test(p));
  benchmark::DoNotOptimize(host.line_test(p, ride.contact.next, 0x40000001u));
  benchmark::DoNotOptimize(host.body_collision(ride.contact));
  host.register_body(ride.contact, true, ride.charge_range);
  benchmark::DoNotOptimize(host.wrap_into(p));
  benchmark::DoNotOptimize(host.rider_steering());
  benchmark::DoNotOptimize(host.camera_heading(ride.heading));
  benchmark::DoNotOptimize(host.lock_angle());
  host.lock_follow(12);
  host.steered_pose(ride);
  host.free_pose(ride);
  benchmark::DoNotOptimize(host.camera_value(p, ride.default_camera));
  benchmark::DoNotOptimize(host.camera_distance(p, f32(120.0f), f32(120.0f), f32(7000.0f), f32(600.0f)));
  host.set_layer(0, "RIDE_walk");
  benchmark::DoNotOptimize(host.advance_layer(0, 256));
  benchmark::DoNotOptimize(host.footstep_events());
  benchmark::DoNotOptimize(host.node_position("OBJ_t0 fl leg2"));
  benchmark::DoNotOptimize(host.random());
  benchmark::DoNotOptimize(host.charge_candidates(0));
  benchmark::DoNotOptimize(host.distance(p, ride.charge_position));
  benchmark::DoNotOptimize(host.target_position("food_a"));
  benchmark::DoNotOptimize(host.name_lookup(1));
  host.push_event({.kind = 2, .points = {p, ride.move}});
  // This clear is part of the peer's timed work; without it the pushed events would pile up from
  // frame to frame.
  host.events.clear();
}

void BM_RideStepAgainstItsHostCalls(benchmark::State& state) {
  const RideTables kind = testkit::ride_tables(2);
  testkit::FakeRideHost host;
  Mt19937 random;
  // The variable shares its name with the namespace. Lookup before :: ignores variables, so
  // ride::step below still reaches the namespace.
  MoggleRide ride = ride::make(kind, 1, {f32(200.0f), f32(-300.0f), 0, f32(1.0f)}, {}, host, random);
  // Copied before the first step, so the peer's calls get a ride of their own and cannot disturb
  // the one being stepped.
  MoggleRide spare = ride;
  double ours = 0, peer = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    // The script repeats after 2000 frames, so frame 2000 gets input 0 again; the input is made
    // before the clock starts.
    const RiderInput input = testkit::scripted_input(static_cast<std::size_t>(frames % 2000));
    ours += time_ns([&] { ride::step(ride, host, kind, input); });
    // Emptied outside both timings, so the peer starts without the events the step pushed.
    host.events.clear();
    peer += time_ns([&] { host_alone(host, spare); });
    ++frames;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(frames));
  }
  state.counters["step_us"] = ours * 1e-3 / static_cast<double>(frames);
  state.counters["host_calls_us"] = peer * 1e-3 / static_cast<double>(frames);
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_RideStepAgainstItsHostCalls)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
