// The event camera runs once a frame while an event holds the camera: two curves through
// sixteen points each must stay under 2 us a frame. Measured in the same run: the peer,
// a straight move of kind 0 on both paths ("ratio" is the curves' time over the move's).
#include <benchmark/benchmark.h>

#include <bit>
#include <optional>

#include "bench_timing.h"
#include "tovel/world/camera.h"
#include "tovel/world/camera/evcam.h"
#include "tovel/world/hosts.h"

namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

class StillWorld final : public EventCameraServices {
 public:
  std::optional<ps2f::Vec4> chara_position(std::int32_t, std::int32_t) override { return std::nullopt; }
  ps2f::Vec4 player_position() override { return {}; }
  std::optional<ps2f::Vec4> marker_point(std::int32_t) override { return std::nullopt; }
  ps2f::Vec4 aim_point() override { return {}; }
};

// Both paths on the same moves: sixteen points on a winding line, over a long duration so
// no frame rests.
EventCamera curving(std::int16_t kind) {
  EventCamera ev;
  ev.look_mode = EventCamera::kCurve;
  ev.mode = EventCamera::kRunning;
  for (CameraPath& path : ev.paths) {
    for (int i = 0; i < 16; ++i) {
      path.points[i] = {bits(100.0f * static_cast<float>(i)), bits(static_cast<float>((i * 37) % 11) * 50.0f),
                        bits(200.0f + 10.0f * static_cast<float>(i)), bits(1.0f)};
    }
    path.count_word = 16;
    path.set_mode(CameraPath::kCurve);
    path.set_speed_kind(kind);
    path.duration = bits(1.0e6f);
  }
  return ev;
}

EventCamera straight() {
  EventCamera ev;
  ev.look_mode = EventCamera::kStraight;
  ev.mode = EventCamera::kRunning;
  for (CameraPath& path : ev.paths) {
    path.end = {bits(5000.0f), bits(-3000.0f), bits(800.0f), bits(1.0f)};
    path.set_mode(CameraPath::kStraight);
    path.duration = bits(1.0e6f);
  }
  return ev;
}

void BM_EventCameraBezierAgainstStraightMove(benchmark::State& state) {
  FollowCamera camera;
  camera.camera.selector = 3;
  StillWorld world;
  const EventCameraPad pad;
  EventCamera curves = curving(4);
  EventCamera move = straight();
  constexpr int kFrames = 512;
  double curve_ns = 0, move_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    curve_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        curves.update(camera, pad, world);
        benchmark::DoNotOptimize(camera.camera.presets[2].eye);
      }
    });
    move_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        move.update(camera, pad, world);
        benchmark::DoNotOptimize(camera.camera.presets[2].eye);
      }
    });
    done += kFrames;
    state.SetIterationTime(curve_ns * 1e-9 / static_cast<double>(done / kFrames));
    // Keep both away from their rest: restart before the durations run out.
    if (done % (kFrames * 256) == 0) {
      curves = curving(4);
      move = straight();
    }
  }
  state.counters["bezier_ns"] = curve_ns / static_cast<double>(done);
  state.counters["straight_ns"] = move_ns / static_cast<double>(done);
  state.counters["ratio"] = curve_ns / move_ns;
}
BENCHMARK(BM_EventCameraBezierAgainstStraightMove)->UseManualTime();

void BM_EventCameraCardinal(benchmark::State& state) {
  FollowCamera camera;
  camera.camera.selector = 3;
  StillWorld world;
  const EventCameraPad pad;
  EventCamera curves = curving(0);
  for (auto _ : state) {
    curves.update(camera, pad, world);
    benchmark::DoNotOptimize(camera.camera.presets[2].eye);
  }
}
BENCHMARK(BM_EventCameraCardinal);

}  // namespace
