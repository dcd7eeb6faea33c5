// Every visible character is stepped, evaluated and drawn each frame: 30 bodies of 40
// nodes with a weapon in each hand must go through `Pose::advance`, `Pose::evaluate` and
// `draw_body` into a recording target in under 1.5 ms of one core. Beside it the node
// matrices in console floats against the same composition in host floats, the peer.
#include <benchmark/benchmark.h>

#include <bit>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_timing.h"
#include "body_fixture.h"
#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"

namespace {

using namespace tovel;
using ps2f::Mat4;

// Two benchmarks share one synthetic body, built before their timed loops start. The first moves
// thirty poses of that body on by a step per frame, evaluates them and draws them into a target
// that only counts, so the figure covers the work on the CPU and no rendering. The second holds a
// single pose still and computes its node matrices twice per round, once through `Pose` and once
// through the host-float functions here. Both sum nanoseconds over their rounds and derive their
// counters from those sums after the loop.
constexpr int kBodies = 30, kNodes = 40;

// Forty nodes in a binary tree under the root, the two hands among them, each with a
// square mesh; every fourth part is skinned and every third lit. A looping 30-frame clip
// moves every node.
struct BenchBody {
  desktop::QrsFileRef file;
  chara::Prop prop;
};

BenchBody bench_body() {
  test::QrsBuilder q("bench");
  q.object("_");
  const std::int32_t clip = q.object("ANM_run");
  const std::int32_t body = q.object("CMP_trall");
  std::vector<std::int32_t> nodes;
  for (int k = 0; k < kNodes; ++k) {
    const std::string name = k == 5 ? "OBJ_t0 r hand" : k == 6 ? "OBJ_t0 l hand" : "OBJ_n" + std::to_string(k);
    nodes.push_back(q.object(name));
  }
  for (int k = 0; k < kNodes; ++k) {
    // Bit 2 marks a skinned part and bit 1 a lit one, and the two cycles overlap: k = 3 gets 1, k
    // = 4 gets 2, k = 12 gets 3.
    const std::uint16_t flags = static_cast<std::uint16_t>((k % 4 == 0 ? 2 : 0) | (k % 3 == 0 ? 1 : 0));
    const std::int32_t mesh = test::square_model(q, "MSH_" + std::to_string(k), flags);
    // The parent of node k is (k - 1) / 2, so both hands (5 and 6) hang from node 2, and the
    // longest chain is 39, 19, 9, 4, 1, 0. Node 0 passes 0 as its parent.
    test::object_chunk(q, nodes[std::size_t(k)], k == 0 ? 0 : nodes[std::size_t((k - 1) / 2)], mesh);
  }
  test::clump_chunk(q, body, nodes);
  test::AnimBuilder a(clip, 30);
  a.frame(0).frame(0xFFFFFFFE);
  for (int k = 0; k < kNodes; ++k) test::at(a, nodes[std::size_t(k)], {float(k), 2.0f * float(k), 3.0f});
  q.anim(a);
  BenchBody out{test::parse_qrs(q, "bench"), {}};
  out.prop = *chara::prop_by_object_name(out.file, "CMP_trall");
  const ArchiveRef weapons = test::archive_of({{"wb.qrs", test::weapon_file("wb", {"r", "l"})}});
  chara::attach_hands(out.prop, *weapons, "wb", 0);
  return out;
}

// Stands in for a renderer: the running count gives the frame a result that depends on the draw
// calls. A part adds one plus its palette size, so a palette of 3 adds 4 and an empty one adds 1.
// The count is not reset between frames.
class CountingTarget final : public chara::BodyTarget {
 public:
  std::size_t parts = 0;
  void draw_part(std::int16_t, const Mat4&, const chara::PartDraw& part, const chara::Tint&,
                 std::span<const std::uint64_t>, std::array<std::uint8_t, 2>) override {
    parts += part.palette.size() + 1;
  }
  void draw_shadow(const desktop::ShadowEntry&, const Mat4&, const std::optional<ps2f::Vec4>&) override {}
  void draw_sprites(desktop::Sprite&, std::span<const chara::SpriteCell> cells) override { parts += cells.size(); }
};

// Answers each request with the same default result, which keeps the cost of computing light out
// of the measured time.
class FlatLighting final : public chara::PartLighting {
 public:
  std::optional<chara::LightingResult> light(const chara::LightSet&, std::uint8_t, const Mat4&) override {
    return chara::LightingResult{};
  }
};

void BM_BodiesFrame(benchmark::State& state) {
  const BenchBody b = bench_body();
  std::vector<chara::Pose> poses(kBodies, *chara::Pose::make(*b.file, "ANM_run"));
  // Staggers the start times (body 0 at 0, body 3 at 768), so the bodies don't all sample the clip
  // at the same point.
  for (int i = 0; i < kBodies; ++i) poses[std::size_t(i)].time = std::uint32_t(i) * 256;
  const chara::LightSet lights;
  FlatLighting lighting;
  CountingTarget target;
  auto frame = [&] {
    for (int i = 0; i < kBodies; ++i) {
      chara::Pose& pose = poses[std::size_t(i)];
      // The poses live outside the lambda, so each frame carries on from the times the last one
      // left.
      pose.advance(*b.file);
      chara::BodyInputs in;
      in.prop = &b.prop;
      in.pose = &pose;
      // The vector holds floats as their bit patterns, hence the cast. Bodies stand 100 units
      // apart on x, body 3 at 300.
      in.root = Mat4::from_translation({std::bit_cast<std::uint32_t>(float(i) * 100.0f), 0, 0, ps2f::kOne});
      in.lights = &lights;
      const chara::NodeWorld world = pose.evaluate(*b.file, in.root, b.prop.nodes);
      benchmark::DoNotOptimize(world.size());
      chara::Tint tint;
      chara::draw_body(target, lighting, in, tint);
    }
    return target.parts;
  };
  double ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    ns += world::bench::time_ns([&] { benchmark::DoNotOptimize(frame()); });
    ++frames;
    // Reports the mean so far, in seconds, not the last frame's own time: frames of 1 ms and 2 ms
    // report 1 ms, then 1.5 ms.
    state.SetIterationTime(ns * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_ms"] = ns / static_cast<double>(frames) * 1e-6;
  state.counters["budget_ms"] = 1.5;
  // Below 1 is within budget: a 1.2 ms frame gives 0.8. The value is only reported, and nothing
  // fails above 1.
  state.counters["ratio_to_budget"] = ns / static_cast<double>(frames) * 1e-6 / 1.5;
}
BENCHMARK(BM_BodiesFrame)->UseManualTime();

// The same composition as the node matrices, in host floats: each controller's sampled
// matrix under its parent's world matrix, parents first by recursion with a cache.
struct HostMat {
  float m[4][4];
};
// Reinterprets the stored bits instead of converting the number: 0x3F800000 must become 1.0f, not
// 1065353216.0f.
HostMat host_of(const Mat4& p) {
  HostMat out{};
  for (std::size_t r = 0; r < 4; ++r) {
    const ps2f::Vec4& row = p.rows[r];
    out.m[r][0] = std::bit_cast<float>(row.x);
    out.m[r][1] = std::bit_cast<float>(row.y);
    out.m[r][2] = std::bit_cast<float>(row.z);
    out.m[r][3] = std::bit_cast<float>(row.w);
  }
  return out;
}
// Computes local times parent, although parent is the first argument: with row vectors a point
// goes through the local matrix first. Swapping the arguments changes the result.
HostMat host_mul(const HostMat& parent, const HostMat& local) {
  HostMat out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = local.m[r][0] * parent.m[0][c] + local.m[r][1] * parent.m[1][c] + local.m[r][2] * parent.m[2][c] +
                    local.m[r][3] * parent.m[3][c];
  return out;
}

// Returns one world matrix per clip object, in the order of `object_ids`. The samples are read by
// the same index, so they must follow that order too.
std::vector<HostMat> host_node_matrices(const desktop::QrsFile& file, const chara::Pose& pose, const HostMat& root) {
  const anim::Anim& clip = pose.anim(file);
  const std::vector<anim::SampledObject> samples = clip.sample_at(pose.shown);
  const std::size_t n = clip.object_ids.size();
  std::vector<std::optional<std::size_t>> parent(n);
  std::unordered_map<std::int32_t, std::size_t> by_node;
  for (std::size_t i = 0; i < n; ++i) by_node.insert_or_assign(clip.object_ids[i].first, i);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t p = chara::parent_of(file, clip.object_ids[i].first);
    // A parent that is 0 or has no entry in the clip leaves this slot empty, and the object then
    // hangs directly from `root`.
    if (const auto it = by_node.find(p); p != 0 && it != by_node.end()) parent[i] = it->second;
  }
  std::vector<std::optional<HostMat>> cache(n);
  std::vector<HostMat> out;
  out.reserve(n);
  // The lambda takes itself as `self` because it can't call itself by name. The cache means
  // siblings don't recompute their shared ancestors. An entry is filled only after its parent
  // returns, so a parent cycle would not be stopped by the cache; the depth limit ends it by using
  // `root` as the base.
  const auto world = [&](auto& self, std::size_t i, std::uint32_t depth) -> HostMat {
    if (cache[i]) return *cache[i];
    const HostMat local = samples[i].present ? host_of(samples[i].matrix) : host_of(Mat4::identity());
    const HostMat base = parent[i] && depth < chara::kMaxNodeDepth ? self(self, *parent[i], depth + 1) : root;
    cache[i] = host_mul(base, local);
    return *cache[i];
  };
  for (std::size_t i = 0; i < n; ++i) out.push_back(world(world, i, 0));
  return out;
}

void BM_NodeMatricesConsoleAgainstHost(benchmark::State& state) {
  const BenchBody b = bench_body();
  chara::Pose pose = *chara::Pose::make(*b.file, "ANM_run");
  // Fixed by hand and never advanced, so each round does the same work on both sides.
  pose.shown = 3 * 256;
  const Mat4 root = Mat4::identity();
  const HostMat host_root = host_of(root);
  double console_ns = 0, host_ns = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    console_ns += world::bench::time_ns([&] { benchmark::DoNotOptimize(pose.node_matrices(*b.file, root)); });
    // The host side's time includes sampling the clip, looking up parents and converting each
    // sample, not just the multiplications.
    host_ns += world::bench::time_ns([&] { benchmark::DoNotOptimize(host_node_matrices(*b.file, pose, host_root)); });
    ++rounds;
    state.SetIterationTime((console_ns + host_ns) * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["ps2f_us"] = console_ns / static_cast<double>(rounds) * 1e-3;
  state.counters["host_us"] = host_ns / static_cast<double>(rounds) * 1e-3;
  // Above 1 means the console floats are slower: 300 us against 100 us gives 3.
  state.counters["ratio"] = console_ns / host_ns;
}
BENCHMARK(BM_NodeMatricesConsoleAgainstHost)->UseManualTime();

}  // namespace
