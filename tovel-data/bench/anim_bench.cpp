// Sampling a body's animation every frame, in console floats against the same evaluation
// in host floats ("ratio" is console time over host time), and reading a file of models
// and animations.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>

#include "qrs_builder.h"
#include "tovel/data/anim.h"
#include "tovel/data/model.h"

namespace {

using namespace tovel;
namespace ctl = test::ctl;

// kFrames divides evenly by 8, so the nine keys of each list in body_anim fall exactly 15 frames
// apart. With a count that does not, the integer division there would space them unevenly.
constexpr int kObjects = 60, kFrames = 120;

// Gives each of the kObjects objects its own translation, rotation and scale keys, with ids
// starting at 1.
test::AnimBuilder body_anim() {
  test::AnimBuilder a(1, kFrames);
  for (int o = 0; o < kObjects; ++o) {
    std::vector<ctl::Key3> t, r, s;
    for (int k = 0; k <= 8; ++k) {
      const auto frame = std::uint32_t(k * kFrames / 8);
      // k + o runs from 0 to 67, so the scales below stay positive: at 67 they are 1.67, 1 and
      // 0.33.
      const float f = float(k + o);
      t.push_back({frame, {f, -f * 0.5f, 2.0f * f}});
      r.push_back({frame, {10.0f * f, 7.0f * f, -5.0f * f}});
      s.push_back({frame, {1.0f + 0.01f * f, 1.0f, 1.0f - 0.01f * f}});
    }
    a.controller(o + 1, 2 | 2 << 3 | 2 << 6, {ctl::vec3_keys(t), ctl::vec3_keys(r), ctl::vec3_keys(s)});
  }
  return a;
}

// Goes through file bytes and the real reader, so the benchmark samples what a loaded file would
// give. Built on the first call and shared after that.
const anim::Anim& body() {
  static const anim::Anim a = [] {
    test::QrsBuilder q;
    q.anim(body_anim());
    auto index = qrs::QrsIndex::read(q.build());
    auto objects = qrs::read_objects(*index);
    return std::move(anim::read_anims(*index, *objects)->front());
  }();
  return a;
}

// The same controllers in host floats: segments with float deltas, rotations as host
// axis-angle matrices chained from the first key.
struct HostSeg {
  std::uint32_t duration;
  float delta[3];
};
// start is the row-major rotation at the segment's beginning, and angle the whole turn about axis
// over its duration, in radians.
struct HostRot {
  std::uint32_t duration;
  float start[9], axis[3], angle;
};
struct HostController {
  float t0[3], s0[3];
  std::vector<HostSeg> t, s;
  std::vector<HostRot> r;
};

// Reinterprets the stored bits as a host float; no numeric conversion takes place.
float f(std::uint32_t b) { return std::bit_cast<float>(b); }

// Copies the controllers into host form ahead of the timed loop, so the conversion is not charged
// to the host side.
std::vector<HostController> host_of(const anim::Anim& a) {
  std::vector<HostController> out;
  for (const auto& c : a.controllers) {
    HostController h{};
    for (int l = 0; l < 3; ++l) h.t0[l] = f(c.translation.value[l]), h.s0[l] = f(c.scale.value[l]);
    for (const auto& s : c.translation.segments) h.t.push_back({s.duration, {f(s.delta[0]), f(s.delta[1]), f(s.delta[2])}});
    for (const auto& s : c.scale.segments) h.s.push_back({s.duration, {f(s.delta[0]), f(s.delta[1]), f(s.delta[2])}});
    for (const auto& s : c.rotation.segments) {
      HostRot r{s.duration, {}, {f(s.axis[0]), f(s.axis[1]), f(s.axis[2])}, f(s.angle)};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.start[3 * i + j] = f(s.start[i][j]);
      h.r.push_back(r);
    }
    out.push_back(std::move(h));
  }
  return out;
}

// Adds up the deltas of the segments already passed, then a fraction of the current one. With two
// segments of duration 10 and t = 15, the first delta is added whole and half of the second. segs
// must not be empty.
void host_vec(const float* start, const std::vector<HostSeg>& segs, std::uint32_t t, float* out) {
  float acc[3] = {start[0], start[1], start[2]};
  std::size_t i = 0;
  // A time equal to the duration stays in its segment at fraction 1. The last segment is never
  // left, so a later time extrapolates along it.
  while (i + 1 < segs.size() && t > segs[i].duration) {
    for (int l = 0; l < 3; ++l) acc[l] += segs[i].delta[l];
    t -= segs[i].duration;
    ++i;
  }
  // A zero duration yields the segment's start value instead of dividing by zero.
  const float frac = segs[i].duration ? float(t) / float(segs[i].duration) : 0.0f;
  for (int l = 0; l < 3; ++l) out[l] = acc[l] + segs[i].delta[l] * frac;
}

void host_sample(const std::vector<HostController>& cs, std::uint32_t t, std::vector<std::array<float, 16>>& out) {
  out.resize(cs.size());
  for (std::size_t k = 0; k < cs.size(); ++k) {
    const HostController& c = cs[k];
    float tr[3], sc[3];
    host_vec(c.t0, c.t, t, tr);
    host_vec(c.s0, c.s, t, sc);
    std::uint32_t u = t;
    std::size_t i = 0;
    while (i + 1 < c.r.size() && u > c.r[i].duration) u -= c.r[i].duration, ++i;
    const HostRot& r = c.r[i];
    const float th = (r.duration ? float(u) / float(r.duration) : 0.0f) * r.angle;
    const float co = std::cos(th), si = std::sin(th), om = 1 - co, x = r.axis[0], y = r.axis[1], z = r.axis[2];
    // Axis-angle matrix laid out for row vectors, which needs a unit axis. At th = 0 it is the
    // identity, leaving m equal to start.
    const float R[9] = {co + x * x * om,     si * z + x * y * om, -si * y + x * z * om,
                        -si * z + x * y * om, co + y * y * om,     si * x + y * z * om,
                        si * y + x * z * om,  -si * x + y * z * om, co + z * z * om};
    float m[9];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) m[3 * a + b] = r.start[3 * a] * R[b] + r.start[3 * a + 1] * R[3 + b] + r.start[3 * a + 2] * R[6 + b];
    auto& o = out[k];
    for (int a = 0; a < 3; ++a) {
      // Scaling whole rows applies the scale before the rotation; the translation goes in the
      // fourth row.
      for (int b = 0; b < 3; ++b) o[std::size_t(4 * a + b)] = sc[a] * m[3 * a + b];
      o[std::size_t(4 * a + 3)] = 0;
    }
    o[12] = tr[0], o[13] = tr[1], o[14] = tr[2], o[15] = 1;
  }
}

void BM_SampleBody(benchmark::State& state) {
  const anim::Anim& a = body();
  const auto host = host_of(a);
  std::vector<std::array<float, 16>> host_out;
  double console_ns = 0, host_ns = 0;
  std::uint32_t t = 0;
  for (auto _ : state) {
    // Steps 293 time units an iteration and wraps at the end, so samples land in different
    // segments and at different fractions.
    t = (t + 256 + 37) % a.end_time();
    auto t0 = std::chrono::steady_clock::now();
    auto poses = a.sample(t);
    std::vector<ps2f::Mat4> matrices;
    matrices.reserve(poses.size());
    for (const auto& [id, p] : poses) matrices.push_back(p.matrix());
    benchmark::DoNotOptimize(matrices.data());
    // t1 ends the console span and starts the host one. The console span includes allocating the
    // matrices, while host_out keeps its storage between iterations.
    auto t1 = std::chrono::steady_clock::now();
    host_sample(host, t, host_out);
    benchmark::DoNotOptimize(host_out.data());
    auto t2 = std::chrono::steady_clock::now();
    console_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    host_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  state.counters["console_us"] = console_ns / double(state.iterations()) / 1000;
  state.counters["host_us"] = host_ns / double(state.iterations()) / 1000;
  // A ratio of the summed times, not a mean of per-iteration ratios.
  state.counters["ratio"] = console_ns / host_ns;
}
BENCHMARK(BM_SampleBody);

// About 1 MiB of models and animations.
const std::vector<std::uint8_t>& big_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    test::QrsBuilder q;
    int n = 0;
    std::size_t size = 0;
    // The size is known only by building the file, so it is rebuilt after each model until it
    // reaches 1 MiB.
    while (size < (1u << 20)) {
      test::QrsModelPart p;
      for (int i = 0; i < 300; ++i) {
        p.positions.push_back({std::int16_t(i), std::int16_t(-i), std::int16_t(i * 3)});
        p.normals.push_back({1, 2, 3, std::int8_t(i % 7 == 0)});
        p.colours.push_back({1, 2, 3, 4});
        p.uvs.push_back(std::uint32_t(i));
      }
      q.model({"MDL_" + std::to_string(n), 4096.0f, 0, 0, 0, {p, p, p}});
      // n = 0 qualifies, so the file holds at least one animation.
      if (n % 4 == 0) q.anim(body_anim());
      size = q.build().size();
      ++n;
    }
    return q.build();
  }();
  return bytes;
}

void BM_ReadModelsAndAnims(benchmark::State& state) {
  // Fetched before the loop so that building the file is not timed.
  const auto& bytes = big_file();
  for (auto _ : state) {
    auto index = qrs::QrsIndex::read(bytes);
    auto objects = qrs::read_objects(*index);
    auto models = model::read_models(*index);
    auto anims = anim::read_anims(*index, *objects);
    benchmark::DoNotOptimize(models->size() + anims->size());
  }
  state.counters["MiB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_ReadModelsAndAnims)->Unit(benchmark::kMillisecond);

}  // namespace
