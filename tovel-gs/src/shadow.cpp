// The shadow passes on the GPU: five kinds of render pass per shadow record, each
// recorded on the frame's encoder at the record's place in the item order.
#include "tovel/gs/shadow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "shadow_program.glsl.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::gs {
namespace {

// Darkens the frame where shadow volumes enclose the visible scene. For each record the scene's Z
// is resampled into a small buffer, each volume's faces are counted against it, positive counts
// become alpha, and that alpha is composited inside the record's rectangle. The pipelines are
// built once; the intermediate targets are cached by size and overwritten by later records of the
// same size, so the passes must stay in their recorded order. Vertex and uniform buffers are made
// new for each use, so no pass depends on one that a later shadow rewrites.
const log::Target kShadowLog{"tovel_gs"};
constexpr std::uint32_t kLargestTarget = 1024;
// Shared by the whole process, so an oversized record is reported once and not on every frame.
std::atomic_flag warned_size;

using gpu::BindingKind;
using gpu::BlendFactor;
using gpu::TextureFormat;

// Adds what the passes have in common: the prelude before the pass's own text, the layout and the
// fragment entry. The caller sets the vertex entry, targets and depth state beforehand; desc is a
// copy, so the caller's stays as it was.
std::shared_ptr<gpu::RenderPipeline> pipeline(gpu::Device& device, const char* label, const char* text,
                                              std::vector<std::shared_ptr<const gpu::BindGroupLayout>> groups,
                                              gpu::RenderPipelineDesc desc) {
  desc.label = label;
  desc.module = std::make_shared<gpu::ShaderModule>(label, std::string(kShadowPrelude) + text);
  desc.layout = std::make_shared<gpu::PipelineLayout>(gpu::PipelineLayout{label, std::move(groups)});
  desc.fragment_entry = "fs";
  return device.create_render_pipeline(desc);
}

// A buffer of the bytes, its size rounded up to whole words.
std::shared_ptr<gpu::Buffer> buffer_with(gpu::Device& device, gpu::Queue& queue, const char* label,
                                         std::uint32_t usage, std::span<const std::uint8_t> bytes) {
  // 5 bytes give 8, and an empty span gives 4, so the buffer is not created with size zero. The
  // padding is written as zeros.
  const std::uint64_t size = std::max<std::uint64_t>((bytes.size() + 3) / 4 * 4, 4);
  auto b = device.create_buffer({label, size, usage | gpu::buffer_usage::kCopyDst});
  std::vector<std::uint8_t> padded(size, 0);
  std::copy(bytes.begin(), bytes.end(), padded.begin());
  queue.write_buffer(*b, 0, padded);
  return b;
}

// Creates the three buffers when a size is first seen and reuses them afterwards. Nothing here
// removes an entry, so the cache grows with the number of different sizes.
const ShadowTargets& targets_for(ShadowPasses& passes, gpu::Device& device, std::uint32_t w, std::uint32_t h) {
  const auto key = std::pair{w, h};
  if (!passes.sizes.contains(key)) {
    using namespace gpu::texture_usage;
    auto make = [&](const char* label, TextureFormat format) {
      return gpu::TextureView{device.create_texture({label, w, h, format, kRenderAttachment | kTextureBinding})};
    };
    // The formats must match the pipelines' targets in make. The count needs a signed format
    // because back faces subtract; eight bits hold an alpha of 0 to 255 exactly.
    passes.sizes.emplace(key, ShadowTargets{make("shadow z", TextureFormat::Depth32Float),
                                            make("shadow count", TextureFormat::R16Float),
                                            make("shadow alpha", TextureFormat::R8Unorm)});
  }
  auto it = passes.sizes.find(key);
  if (it == passes.sizes.end()) fatal("gs: a shadow buffer size is missing right after its insertion");
  return it->second;
}

// Rounds up because a pixel is sampled at its corner: with an edge at 10.25 the first corner
// inside is 11, and the same rounding gives the exclusive end. At scale 2 the result is 22. NaN
// and negative values give 0, and clamping in double keeps the conversion to an integer in range.
std::uint32_t scissor_edge(float v, std::uint32_t scale, std::uint32_t limit) {
  const double c = std::isnan(v) ? 0.0 : std::max(0.0, std::ceil(double(v)));
  const double scaled = std::min(c, double(limit)) * double(scale);
  return std::uint32_t(std::min(scaled, double(limit)));
}

}  // namespace

ShadowPasses ShadowPasses::make(gpu::Device& device, gpu::TextureFormat frame_format) {
  ShadowPasses p;
  // Both layouts have a texture at 0 and the uniform block at 1. They differ in the kind of
  // texture, depth here and unfiltered colour below; the shaders fetch single texels, so no
  // sampler is bound.
  p.depth_layout = std::make_shared<gpu::BindGroupLayout>(
      gpu::BindGroupLayout{"shadow", {{0, BindingKind::DepthTexture}, {1, BindingKind::UniformBuffer}}});
  p.colour_layout = std::make_shared<gpu::BindGroupLayout>(
      gpu::BindGroupLayout{"shadow", {{0, BindingKind::UnfilterableTexture}, {1, BindingKind::UniformBuffer}}});

  gpu::RenderPipelineDesc z;
  z.vertex_entry = "vs_full";
  // The compare function passes every fragment, so the depth the shader writes replaces whatever
  // the buffer held.
  z.depth = gpu::DepthStencilState{TextureFormat::Depth32Float, true, gpu::CompareFunction::Always};
  p.z_copy = pipeline(device, "shadow z copy", kShadowZCopy, {p.depth_layout}, z);

  gpu::RenderPipelineDesc count;
  count.vertex_entry = "vs";
  // Twenty bytes a vertex: four floats of clip position, then the face's sign at offset 16.
  // shadow_vertices writes this same layout.
  count.buffers = {{20, {{gpu::VertexFormat::Float32x4, 0, 0}, {gpu::VertexFormat::Float32, 16, 1}}}};
  // Plain addition, so overlapping faces sum: a front face gives +1 and a back face -1.
  const gpu::BlendComponent add{BlendFactor::One, BlendFactor::One, gpu::BlendOperation::Add};
  count.target = gpu::ColorTargetState{TextureFormat::R16Float, gpu::BlendState{add, add}, gpu::color_write::kRed};
  // A larger Z is nearer, so a face counts only in front of the scene. Depth writes are off;
  // otherwise one face would hide the next from the count and spoil the Z for later shadows.
  count.depth = gpu::DepthStencilState{TextureFormat::Depth32Float, false, gpu::CompareFunction::Greater};
  p.count = pipeline(device, "shadow count", kShadowCount, {}, count);

  gpu::RenderPipelineDesc resolve;
  resolve.vertex_entry = "vs_full";
  // No blending: where the shader does not discard, the new alpha replaces the old.
  resolve.target = gpu::ColorTargetState{TextureFormat::R8Unorm, std::nullopt, gpu::color_write::kRed};
  p.resolve = pipeline(device, "shadow resolve", kShadowResolve, {p.colour_layout}, resolve);

  gpu::RenderPipelineDesc composite;
  composite.vertex_entry = "vs_full";
  // Colour becomes frame * (1 - source alpha), and the frame's alpha is replaced by the source's.
  const gpu::BlendState darken{{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add},
                               {BlendFactor::One, BlendFactor::Zero, gpu::BlendOperation::Add}};
  composite.target = gpu::ColorTargetState{frame_format, darken, gpu::color_write::kAll};
  p.composite = pipeline(device, "shadow composite", kShadowComposite, {p.colour_layout}, composite);
  return p;
}

// Twelve floats in the order of the shader's std140 block U, 48 bytes in three groups of sixteen.
// A change to either side has to be made in both.
std::array<std::uint8_t, 48> shadow_uniforms(const GsShadow& r, float alpha, std::uint32_t tw, std::uint32_t th,
                                             std::uint32_t scale) {
  const float values[12] = {r.rect[0],          r.rect[1],  r.rect[2],  r.rect[3],         float(r.width),
                            float(r.height),    alpha,      float(r.darkness), float(tw), float(th),
                            float(scale),       0.0f};
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), values, sizeof values);
  return out;
}

// The record's rectangle in target pixels, as x, y, width and height. At scale 2 the edges 10.25,
// 5, 20.25, 15 give 22, 10, 20, 20. There is no result when no pixel corner lies inside, such as
// for a rectangle wholly off the frame.
std::optional<std::array<std::uint32_t, 4>> shadow_scissor(const std::array<float, 4>& rect, std::uint32_t scale,
                                                           std::uint32_t tw, std::uint32_t th) {
  const std::uint32_t x0 = scissor_edge(rect[0], scale, tw), y0 = scissor_edge(rect[1], scale, th);
  const std::uint32_t x1 = scissor_edge(rect[2], scale, tw), y1 = scissor_edge(rect[3], scale, th);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return std::array<std::uint32_t, 4>{x0, y0, x1 - x0, y1 - y0};
}

// Five floats a vertex and fifteen a triangle. Coordinates come in sixteenths of a pixel of the
// shadow buffer: an x of 1024 is 64, or 64.5 with the half pixel, and in a 256-wide buffer becomes
// -0.49609375.
std::vector<float> shadow_vertices(const ShadowPolys& polys, std::uint16_t width, std::uint16_t height) {
  std::vector<float> out;
  out.reserve(polys.triangles.size() * 15);
  const float hw = float(width) / 2.0f, hh = float(height) / 2.0f;
  for (const auto& t : polys.triangles)
    for (std::size_t k = 0; k < 3; ++k) {
      // The half pixel puts the GPU's pixel-centre sampling where the GS samples, at
      // the pixel's corner.
      const float px = float(t.xy[2 * k]) / 16.0f + 0.5f, py = float(t.xy[2 * k + 1]) / 16.0f + 0.5f;
      out.push_back(px / hw - 1.0f);
      // Y is turned over, since clip space points up and buffer rows run down.
      out.push_back(1.0f - py / hh);
      // Scaled by 2^-33 in double, so the largest Z lands at 0.5, well short of the far limit. The
      // count shader multiplies by 2^33 to get Z back before it compares.
      out.push_back(float(std::min(double(t.z[k]), 4294967296.0) * 0x1p-33));
      out.push_back(1.0f);
      out.push_back(t.front ? 1.0f : -1.0f);
    }
  return out;
}

// Records its own passes on enc, so the caller must have none open. The rectangle is in unscaled
// frame pixels, while tw and th are the target's scaled size.
void draw_shadows(ShadowPasses& passes, gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& enc,
                  const gpu::TextureView& frame_view, const gpu::TextureView& z_view, std::uint32_t tw,
                  std::uint32_t th, std::uint32_t scale, const GsShadow& r) {
  // 1. A degenerate record covers nothing. Nor does one whose target is larger than the
  // GS's largest texture (1024 a side) or the device's: its size comes from a stream
  // file, and a corrupt one would have the device make buffers of gigabytes.
  if (r.width == 0 || r.height == 0 || r.rect[0] >= r.rect[2] || r.rect[1] >= r.rect[3]) return;
  const std::uint32_t largest = std::min<std::uint32_t>(kLargestTarget, device.limits().max_texture_dimension_2d);
  if (r.width > largest || r.height > largest) {
    if (!warned_size.test_and_set())
      kShadowLog.warn("gs: a {} x {} shadow target is past the largest of {} a side; its shadows are not drawn",
                      r.width, r.height, largest);
    return;
  }
  using gpu::buffer_usage::kUniform;
  // 2. The record's block, and the scene's Z to read.
  const auto record_block = shadow_uniforms(r, 0.0f, tw, th, scale);
  // Its alpha of 0 is not read by the Z copy or the composite, the two passes that use this
  // buffer; each resolve gets a block of its own.
  auto record_buffer = buffer_with(device, queue, "shadow", kUniform, record_block);
  auto z_group = std::make_shared<const gpu::BindGroup>(
      gpu::BindGroup{passes.depth_layout, {{0, z_view}, {1, record_buffer}}});
  // 3. This size's buffers.
  const ShadowTargets& t = targets_for(passes, device, r.width, r.height);
  // 4. The scene's Z into the buffer.
  {
    auto pass = enc.begin_render_pass({"shadow z copy", std::nullopt, gpu::DepthAttachment{t.z, gpu::LoadOp::Clear, 0.0f, false}});
    pass.set_pipeline(passes.z_copy);
    pass.set_bind_group(0, z_group);
    pass.draw(3);
    pass.end();
  }
  // 5. No shadow anywhere yet.
  enc.begin_render_pass({"shadow clear", gpu::ColorAttachment{t.alpha, gpu::LoadOp::Clear, {0, 0, 0, 0}}, std::nullopt})
      .end();
  // 6. The shadows from the last to the first, so that the first's alpha is left where
  // shadows overlap.
  for (auto it = r.shadows.rbegin(); it != r.shadows.rend(); ++it) {
    // With no faces the count would stay zero and the resolve would discard every pixel, so
    // skipping changes nothing.
    if (it->triangles.empty()) continue;
    const auto vertices = shadow_vertices(*it, r.width, r.height);
    auto vertex_buffer = buffer_with(device, queue, "shadow polygons", gpu::buffer_usage::kVertex,
                                     {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4});
    {
      // The count starts from zero for each shadow, while the Z is loaded: the copy made in step 4
      // serves them all.
      auto pass = enc.begin_render_pass({"shadow count", gpu::ColorAttachment{t.count, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                         gpu::DepthAttachment{t.z, gpu::LoadOp::Load, 0.0f, true}});
      pass.set_pipeline(passes.count);
      pass.set_vertex_buffer(0, vertex_buffer);
      pass.draw(std::uint32_t(vertices.size() / 5));
      pass.end();
    }
    const auto block = shadow_uniforms(r, float(it->alpha), tw, th, scale);
    auto group = std::make_shared<const gpu::BindGroup>(gpu::BindGroup{
        passes.colour_layout, {{0, t.count}, {1, buffer_with(device, queue, "shadow", kUniform, block)}}});
    // Loading keeps the alpha of the shadows already resolved. With 100 for the first and 60 for
    // the second, the second writes 60 and the first then replaces it with 100 where they overlap;
    // the two are not added.
    auto pass = enc.begin_render_pass({"shadow resolve", gpu::ColorAttachment{t.alpha, gpu::LoadOp::Load, {0, 0, 0, 0}}, std::nullopt});
    pass.set_pipeline(passes.resolve);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
  }
  // 7. Only the rectangle's pixels are touched.
  const auto scissor = shadow_scissor(r.rect, scale, tw, th);
  if (!scissor) return;
  // 8 and 9. The buffer darkens the frame.
  auto group = std::make_shared<const gpu::BindGroup>(
      gpu::BindGroup{passes.colour_layout, {{0, t.alpha}, {1, record_buffer}}});
  // The loaded frame is what gets darkened. An alpha of 64 at darkness 128 gives a source alpha of
  // 0.5 and halves the colour.
  auto pass = enc.begin_render_pass({"shadow composite", gpu::ColorAttachment{frame_view, gpu::LoadOp::Load, {0, 0, 0, 0}}, std::nullopt});
  pass.set_pipeline(passes.composite);
  // The shader clamps its texel fetches to the buffer's edge, so without the scissor the border's
  // alpha would spread over the frame outside the rectangle.
  pass.set_scissor_rect((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
}

}  // namespace tovel::gs
