// A synthetic frame of 2,000 batches and 60,000 vertices: the CPU time of conversion and
// command recording, the whole frame headless, and a plain pass-through draw of the same
// triangles on the same device as the peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "bench_renderer.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

// Times one fixed frame three ways: recorded only, drawn whole by the renderer, and drawn by a
// bare pipeline from vertices converted beforehand. BM_GsFrame leaves its mean per render scale in
// a map that BM_PlainFrame reads for the ratio, so it has to run first. kPerBatch must stay a
// multiple of 3, as batches are filled by whole triangles but drawn by vertex count.
constexpr int kBatches = 2000, kPerBatch = 30;

GsFrame synthetic_frame() {
  GsFrame f;
  std::uint32_t seed = 12345;
  // The fixed seed gives the same frame on every call. The shift drops the low 8 bits, which
  // repeat soonest in a generator that wraps at 2^32.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int b = 0; b < kBatches; ++b) {
    GsBatch batch;
    batch.prim = 1;
    batch.z_write = 1;
    // The three remainders mix the states in a pattern that repeats every 60 batches; batch 57
    // gets the GEQUAL depth test, blending and the alpha test at once. With vertex alpha 0x60 the
    // blend weighs the source 96 / 128 = 0.75, and the alpha test against 0x20 passes.
    batch.z_test = (b % 3 == 0) ? ztst::kGequal : ztst::kAlways;
    if (b % 4 == 1) batch.blend = Blend{0, 1, 0, 1, 0};
    if (b % 5 == 2) batch.alpha_test = AlphaTest{afail::kKeep, atst::kGequal, 0x20};
    for (int t = 0; t < kPerBatch / 3; ++t) {
      // The farthest corner is 491 + 20 = 511 by 427 + 20 = 447, so no triangle leaves the 512 x
      // 448 frame or the default scissor.
      const float x = float(next() % 492), y = float(next() % 428);
      const std::uint32_t z = next();
      const std::array<std::uint8_t, 4> c{std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), 0x60};
      GsVertex v[3];
      const float dx[3] = {0, 20, 0}, dy[3] = {0, 0, 20};
      for (int k = 0; k < 3; ++k) {
        v[k].x = x + dx[k];
        v[k].y = y + dy[k];
        v[k].z = z;
        v[k].rgba = c;
        batch.vertices.push_back(v[k]);
      }
    }
    f.items.emplace_back(std::move(batch));
  }
  return f;
}

std::map<int, double> gs_frame_ms, plain_frame_ms;

// Conversion and command recording (and the vertex write), without running the commands.
void BM_ConvertAndRecord(benchmark::State& state) {
  auto& r = bench_renderer();
  r.set_render_scale(std::uint32_t(state.range(0)));
  const GsFrame frame = synthetic_frame();
  r.draw(copy_frame(frame));  // targets and pipelines made
  r.device()->wait_idle();
  for (auto _ : state) {
    // The copy is the caller's frame, not the renderer's work.
    state.PauseTiming();
    GsFrame f = copy_frame(frame);
    state.ResumeTiming();
    auto commands = r.record(std::move(f));
    benchmark::DoNotOptimize(commands);
  }
  state.counters["vertices"] = double(r.last_vertex_count());
}

void BM_GsFrame(benchmark::State& state) {
  const GsFrame frame = synthetic_frame();
  // time_frames makes each copy before it starts its clock, so copying isn't counted. If the
  // library calls this again while settling the iteration count, the last mean stays.
  gs_frame_ms[int(state.range(0))] = time_frames(state, [&] { return copy_frame(frame); });
}

constexpr const char* kPassThrough = R"(
#ifdef TOVEL_ENTRY_vs
layout(location = 0) in vec4 a_clip;
layout(location = 2) in vec4 a_colour;
out vec4 v_colour;
void main() { gl_Position = tovel_position(a_clip); v_colour = a_colour; }
#endif
#ifdef TOVEL_ENTRY_fs
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = v_colour / 255.0; }
#endif
)";

// The same triangles, converted once, drawn by a plain program in one draw per batch
// into targets of the same size.
void BM_PlainFrame(benchmark::State& state) {
  auto& r = bench_renderer();
  const std::uint32_t s = std::uint32_t(state.range(0));
  auto& device = *r.device();
  const GsFrame frame = synthetic_frame();
  std::vector<GpuVertex> vertices;
  // std::get throws for an item that isn't a batch; synthetic_frame makes nothing else.
  for (const auto& item : frame.items) append_batch(vertices, std::get<GsBatch>(item), {}, {512, 448, float(s)}, 0);
  const std::uint64_t bytes = vertices.size() * sizeof(GpuVertex);
  auto buffer = device.create_buffer({"plain", bytes, gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst});
  RenderTargets targets = make_targets(device, 512 * s, 448 * s);
  gpu::RenderPipelineDesc pd;
  pd.label = "plain";
  pd.layout = std::make_shared<gpu::PipelineLayout>();
  pd.module = std::make_shared<gpu::ShaderModule>("plain", kPassThrough);
  // The stride is sizeof(GpuVertex); the colour starts at 24, after 16 bytes of clip position and
  // 8 of uv, which the program doesn't read.
  pd.buffers = {{56, {{gpu::VertexFormat::Float32x4, 0, 0}, {gpu::VertexFormat::Float32x4, 24, 2}}}};
  pd.depth = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Always};
  pd.target = gpu::ColorTargetState{};
  auto pipeline = device.create_render_pipeline(pd);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    r.queue()->write_buffer(*buffer, 0, {reinterpret_cast<const std::uint8_t*>(vertices.data()), std::size_t(bytes)});
    auto enc = device.create_command_encoder();
    auto pass = enc.begin_render_pass({"plain", gpu::ColorAttachment{targets.frame_view, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                       gpu::DepthAttachment{targets.z_view, gpu::LoadOp::Clear, 0.0f, false}});
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, buffer);
    // Batch b starts at vertex 30b, which holds only while append_batch yields exactly kPerBatch
    // vertices per batch.
    for (int b = 0; b < kBatches; ++b) pass.draw(kPerBatch, 1, std::uint32_t(b * kPerBatch), 0);
    pass.end();
    r.queue()->submit(enc.finish());
    device.wait_idle();
    const auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  plain_frame_ms[int(s)] = total / double(state.iterations());
  // Under a filter that leaves out BM_GsFrame there is no mean to compare; asking first also keeps
  // operator[] from inserting a 0.
  if (gs_frame_ms.contains(int(s)))
    state.counters["gs_to_plain"] = gs_frame_ms[int(s)] / plain_frame_ms[int(s)];
}

BENCHMARK(BM_ConvertAndRecord)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsFrame)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrame)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::gs
