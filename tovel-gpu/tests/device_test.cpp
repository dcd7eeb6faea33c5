/*
 * Runs a headless device against real OpenGL and checks pixels read back from small textures,
 * along with error and loss reports. The drawing tests use one pass-through shader, submit through
 * the queue, then copy the target to a mappable buffer and compare bytes. Each test makes its own
 * device, so hooks and losses do not reach the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tovel/gpu/gpu.h"

namespace tovel::gpu {
namespace {

// The macros are those compile_stage defines for entries named vs and fs, so one text holds both
// stages. There is no version line, since compile_stage adds it.
constexpr const char* kPassThrough = R"(
#ifdef TOVEL_ENTRY_vs
layout(location = 0) in vec4 position;
void main() { gl_Position = tovel_position(position); }
#endif
#ifdef TOVEL_ENTRY_fs
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0, 0.5, 0.0, 1.0); }
#endif
)";

struct Fixture {
  std::shared_ptr<Device> device;
  std::vector<std::string> errors;
};

std::shared_ptr<Device> device_or_skip(const DeviceOptions& options = {}) {
  auto d = create_headless_device(options);
  // A missing device fails the test rather than skipping it. ADD_FAILURE does not stop the caller,
  // so each test returns on null.
  if (!d) {
    ADD_FAILURE() << "no headless GPU device: " << d.error();
    return nullptr;
  }
  return *d;
}

std::vector<std::uint8_t> read_back(Device& device, const std::shared_ptr<Texture>& t) {
  // Rows in the copy are padded to 256 bytes, as WebGPU requires: a width of 8 needs 32 bytes and
  // takes 256, and 65 needs 260 and takes 512.
  const std::uint32_t pitch = (t->width() * 4 + 255) / 256 * 256;
  auto buffer = device.create_buffer({"readback", std::uint64_t(pitch) * t->height(),
                                      buffer_usage::kMapRead | buffer_usage::kCopyDst});
  auto enc = device.create_command_encoder();
  enc.copy_texture_to_buffer(t, buffer, 0, pitch, t->height(), t->width(), t->height());
  device.queue()->submit(enc.finish());
  std::vector<std::uint8_t> out;
  auto bytes = buffer->map_read();
  // An empty result means the map failed.
  if (!bytes) return out;
  // Only the first width * 4 bytes of each row are kept, so the caller can index by y * width * 4.
  for (std::uint32_t y = 0; y < t->height(); ++y)
    out.insert(out.end(), bytes->begin() + std::size_t(y) * pitch, bytes->begin() + std::size_t(y) * pitch + t->width() * 4);
  buffer->unmap();
  return out;
}

// Draws a rectangle from clip-space corners and returns the rows it covers in column 0.
std::vector<int> covered_rows(Device& device, float top, float bottom, std::uint32_t w, std::uint32_t h) {
  auto target = device.create_texture({"target", w, h, TextureFormat::Rgba8Unorm,
                                       texture_usage::kRenderAttachment | texture_usage::kCopySrc});
  auto module = std::make_shared<ShaderModule>("pass", kPassThrough);
  RenderPipelineDesc pd;
  pd.label = "pass";
  pd.layout = std::make_shared<PipelineLayout>();
  pd.module = module;
  pd.buffers = {{16, {{VertexFormat::Float32x4, 0, 0}}}};
  pd.target = ColorTargetState{};
  auto pipeline = device.create_render_pipeline(pd);
  const float v[] = {-1, top, 0, 1, 1, top, 0, 1, -1, bottom, 0, 1, 1, top, 0, 1, 1, bottom, 0, 1, -1, bottom, 0, 1};
  auto vb = device.create_buffer({"v", sizeof v, buffer_usage::kVertex | buffer_usage::kCopyDst});
  device.queue()->write_buffer(*vb, 0, {reinterpret_cast<const std::uint8_t*>(v), sizeof v});
  auto enc = device.create_command_encoder();
  auto pass = enc.begin_render_pass({"p", ColorAttachment{{target}, LoadOp::Clear, {0, 0, 0, 0}}, std::nullopt});
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vb);
  pass.draw(6);
  pass.end();
  device.queue()->submit(enc.finish());
  auto px = read_back(device, target);
  std::vector<int> rows;
  // Column 0 stands for the whole row, and its red byte is 255 where the shader drew over the
  // clear to 0.
  for (std::uint32_t y = 0; y < h; ++y)
    if (px[std::size_t(y) * w * 4] == 255) rows.push_back(int(y));
  return rows;
}

TEST(GpuDevice, ClearsAndReadsBackTopRowFirst) {
  auto device = device_or_skip();
  if (!device) return;
  auto target = device->create_texture({"t", 8, 4, TextureFormat::Rgba8Unorm,
                                        texture_usage::kRenderAttachment | texture_usage::kCopySrc | texture_usage::kCopyDst});
  // A new texture reads as zero.
  auto fresh = read_back(*device, target);
  ASSERT_EQ(fresh.size(), 8u * 4 * 4);
  for (auto b : fresh) ASSERT_EQ(b, 0);
  // Eight texels of four bytes make exactly one row, written at the origin, so a flipped texture
  // would show the sevens in the last row instead.
  std::vector<std::uint8_t> row(8 * 4, 7);
  device->queue()->write_texture(*target, 0, 0, 8, 1, row, 8 * 4);
  auto px = read_back(*device, target);
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(px[8 * 4], 0);  // row 1 untouched
}

TEST(GpuDevice, CoversEdgePixelsByTheTopLeftRule) {
  auto device = device_or_skip();
  if (!device) return;
  // A rectangle from the top edge to the middle line of a 448-row target, with every
  // edge on pixel centres (half a row down): WebGPU covers rows 0..223.
  const float half = 1.0f / 448.0f;
  // A row is 2/448 high in clip space, so half is half a row. The top edge lies at 0.5 rows, on
  // the centre of row 0, which counts as covered; the bottom edge lies at 224.5, on the centre of
  // row 224, which does not. Were the rule applied the other way up, rows 1 to 224 would be
  // covered.
  auto rows = covered_rows(*device, 1.0f - half, 0.0f - half, 4, 448);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 0);
  EXPECT_EQ(rows.back(), 223);
  EXPECT_EQ(rows.size(), 224u);
}

TEST(GpuDevice, LostDeviceReportsOnceAndStopsWork) {
  auto device = device_or_skip();
  if (!device) return;
  int calls = 0;
  std::string reason;
  device->set_lost_callback([&](LossReason r, const std::string& m) {
    ++calls;
    reason = std::string(loss_reason_name(r)) + ":" + m;
  });
  device->inject_loss(LossReason::Unknown, "gone");
  device->inject_loss(LossReason::Unknown, "again");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reason, "Unknown:gone");
  EXPECT_TRUE(device->lost());
  EXPECT_FALSE(device->wait_idle());
  // Creating a buffer still works on a lost device; mapping it is what gives nothing.
  auto b = device->create_buffer({"b", 256, buffer_usage::kMapRead | buffer_usage::kCopyDst});
  EXPECT_FALSE(b->map_read().has_value());
}

TEST(GpuDevice, ReportsValidationErrorsToTheHandler) {
  auto device = device_or_skip(DeviceOptions{"small", Limits{1024, 8192}});
  if (!device) return;
  std::vector<std::pair<ErrorKind, std::string>> errors;
  device->set_error_handler([&](ErrorKind k, const std::string& m) { errors.emplace_back(k, m); });
  // 2048 bytes are over the limit of 1024 but small for the driver, so only the device's own check
  // reports.
  device->create_buffer({"too big", 2048, buffer_usage::kVertex});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, ErrorKind::Validation);
  EXPECT_NE(errors[0].second.find("too big"), std::string::npos);
  auto module = std::make_shared<ShaderModule>("broken", "#ifdef TOVEL_ENTRY_vs\nvoid main() { nonsense; }\n#endif\n"
                                                         "#ifdef TOVEL_ENTRY_fs\nvoid main() {}\n#endif\n");
  RenderPipelineDesc pd;
  pd.module = module;
  pd.target = ColorTargetState{};
  device->create_render_pipeline(pd);
  bool named = false;
  // Compiling fails and so does linking, and the driver may add messages, so the test looks for
  // the label instead of a count.
  for (const auto& e : errors) named = named || e.second.find("shader module \"broken\"") != std::string::npos;
  EXPECT_TRUE(named);
}


// The replay sets only the GL state that changes between pipelines; switching back and
// forth, and a new pass whose depth clear opens the depth mask, must still give each
// draw its own blend, depth and write mask.
TEST(GpuDevice, PipelineStateHoldsAcrossSwitchesAndPasses) {
  auto device = device_or_skip();
  if (!device) return;
  using namespace texture_usage;
  auto target = device->create_texture({"t", 4, 1, TextureFormat::Rgba8Unorm, kRenderAttachment | kCopySrc});
  auto depth = device->create_texture({"z", 4, 1, TextureFormat::Depth32Float, kRenderAttachment});
  auto module = std::make_shared<ShaderModule>("pass", kPassThrough);  // writes (1, 0.5, 0, 1)
  auto make = [&](std::optional<BlendState> blend, CompareFunction compare, bool write, std::uint8_t mask) {
    RenderPipelineDesc pd;
    pd.layout = std::make_shared<PipelineLayout>();
    pd.module = module;
    pd.buffers = {{16, {{VertexFormat::Float32x4, 0, 0}}}};
    // Depth clears to 0 and b and c compare with GreaterEqual and Greater, so a larger Z is in
    // front.
    pd.depth = DepthStencilState{TextureFormat::Depth32Float, write, compare};
    pd.target = ColorTargetState{TextureFormat::Rgba8Unorm, blend, mask};
    return device->create_render_pipeline(pd);
  };
  // With this the shader's (1, 0.5, 0, 1) is scaled by the blend constant: (0.2, 0.4, 0.6, 1)
  // gives (0.2, 0.2, 0, 1), or 51, 51, 0, 255.
  const BlendComponent constant{BlendFactor::Constant, BlendFactor::Zero, BlendOperation::Add};
  auto a = make(BlendState{constant, constant}, CompareFunction::Always, true, color_write::kAll);
  auto b = make(std::nullopt, CompareFunction::GreaterEqual, false, color_write::kRed);
  auto c = make(std::nullopt, CompareFunction::Greater, false, color_write::kGreen);
  struct Quad {
    int c0, c1;  // columns [c0, c1) of the four
    float z;
  };
  const Quad quads[] = {{0, 4, 0.5f}, {0, 2, 0.25f}, {2, 4, 0.75f}, {3, 4, 0.6f}, {0, 2, 0.0f}, {0, 4, 0.3f}, {0, 2, 0.2f}};
  std::vector<float> v;
  for (const Quad& q : quads) {
    // A column is 0.5 wide in clip space: the range 2 to 4 runs from x 0 to 1.
    const float x0 = -1 + 0.5f * float(q.c0), x1 = -1 + 0.5f * float(q.c1);
    const float corners[6][2] = {{x0, 1}, {x1, 1}, {x0, -1}, {x1, 1}, {x1, -1}, {x0, -1}};
    for (const auto& xy : corners) v.insert(v.end(), {xy[0], xy[1], q.z, 1.0f});
  }
  auto vb = device->create_buffer({"v", v.size() * 4, buffer_usage::kVertex | buffer_usage::kCopyDst});
  device->queue()->write_buffer(*vb, 0, {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * 4});
  auto enc = device->create_command_encoder();
  auto pass = enc.begin_render_pass({"one", ColorAttachment{{target}, LoadOp::Clear, {0, 0, 0, 0}},
                                     DepthAttachment{{depth}, LoadOp::Clear, 0.0f, false}});
  pass.set_vertex_buffer(0, vb);
  auto draw = [&](RenderPassEncoder& p, const std::shared_ptr<RenderPipeline>& pipeline, std::uint32_t quad) {
    p.set_pipeline(pipeline);
    // Quads lie six vertices apart, so quad 3 starts at vertex 18.
    p.draw(6, 1, 6 * quad);
  };
  pass.set_blend_constant({0.2f, 0.4f, 0.6f, 1.0f});
  draw(pass, a, 0);  // everything (51, 51, 0, 255) at Z 0.5
  draw(pass, b, 1);  // behind: nothing
  draw(pass, b, 2);  // red only, on columns 2 and 3
  // A zero constant turns column 3 to 0 in each channel, alpha included; a red-only mask left over
  // from b would keep green 51 and alpha 255.
  pass.set_blend_constant({0, 0, 0, 0});
  draw(pass, a, 3);  // blend and all channels back on column 3
  draw(pass, b, 4);  // behind again; the pass ends with the depth mask closed
  pass.end();
  auto second = enc.begin_render_pass({"two", ColorAttachment{{target}, LoadOp::Load, {0, 0, 0, 0}},
                                       DepthAttachment{{depth}, LoadOp::Clear, 0.0f, false}});
  second.set_vertex_buffer(0, vb);
  draw(second, b, 5);  // red everywhere; Z must stay 0 though the clear wrote depth
  // If the depth mask were still open for b, Z would be 0.3 and this quad at 0.2 would fail,
  // leaving green at 51.
  draw(second, c, 6);  // so 0.2 is in front on columns 0 and 1: green 0.5 there
  second.end();
  device->queue()->submit(enc.finish());
  const auto px = read_back(*device, target);
  ASSERT_EQ(px.size(), 16u);
  const std::uint8_t want[4][4] = {{255, 128, 0, 255}, {255, 128, 0, 255}, {255, 51, 0, 255}, {255, 0, 0, 0}};
  for (int col = 0; col < 4; ++col)
    for (int ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE(testing::Message() << "column " << col << " channel " << ch);
      // 0.5 times 255 is 127.5, which may round to 127 or 128.
      EXPECT_NEAR(int(px[std::size_t(col) * 4 + std::size_t(ch)]), int(want[col][ch]), 1);
    }
}

}  // namespace
}  // namespace tovel::gpu
