// Samplers, layouts and the render pipelines of the "gs" program.
#include "tovel/gs/pipeline.h"

#include <fmt/format.h>

#include "gs_program.glsl.h"

namespace tovel::gs {

using gpu::BlendFactor;
using gpu::BlendOperation;

// Each field gets its own bits, with the features from bit 32 up, which needs a 64-bit `size_t`.
std::size_t PipelineKeyHash::operator()(const PipelineKey& k) const {
  std::size_t h = std::size_t(k.z_write) | std::size_t(k.z_test) << 1 | std::size_t(k.features) << 32;
  if (k.blend) {
    const Blend& b = *k.blend;
    // Bit 8 marks that a blend is present, so a blend whose fields are all 0 still hashes
    // differently from none.
    h ^= (std::size_t(1) << 8) | std::size_t(b.a) << 9 | std::size_t(b.b) << 11 | std::size_t(b.c) << 13 |
         std::size_t(b.d) << 15 | std::size_t(b.fix) << 17;
  }
  return h;
}

// The index is the setting: bit 0 clamps instead of repeating and bit 1 filters linearly, so
// sampler 3 does both. Changing the order changes what each index means.
std::array<std::shared_ptr<gpu::Sampler>, 4> make_samplers(gpu::Device& device) {
  std::array<std::shared_ptr<gpu::Sampler>, 4> out;
  for (int i = 0; i < 4; ++i) {
    gpu::SamplerDesc d;
    const bool clamp = (i & 1) != 0, linear = (i & 2) != 0;
    d.address_u = d.address_v = clamp ? gpu::AddressMode::ClampToEdge : gpu::AddressMode::Repeat;
    d.address_w = gpu::AddressMode::ClampToEdge;
    d.mag = d.min = linear ? gpu::FilterMode::Linear : gpu::FilterMode::Nearest;
    d.mip = gpu::FilterMode::Nearest;
    out[i] = device.create_sampler(d);
  }
  return out;
}

const char* gs_program_text() { return kGsProgram; }

std::shared_ptr<const gpu::ShaderModule> make_gs_module() {
  return std::make_shared<gpu::ShaderModule>("gs", kGsProgram);
}

std::shared_ptr<const gpu::BindGroupLayout> make_texture_layout() {
  return std::make_shared<gpu::BindGroupLayout>(
      gpu::BindGroupLayout{"texture", {{0, gpu::BindingKind::Texture}, {1, gpu::BindingKind::Sampler}}});
}

std::shared_ptr<const gpu::PipelineLayout> make_gs_layout(std::shared_ptr<const gpu::BindGroupLayout> texture) {
  return std::make_shared<gpu::PipelineLayout>(gpu::PipelineLayout{"gs", {std::move(texture)}});
}

// The GS computes (A - B) * C + D, where A, B and D are 0 for source, 1 for destination and 2 for
// zero. The result restates that as one factor per side and an operation. Source minus
// destination, plus destination, becomes source * f + destination * (1 - f), the `ordinary` form.
std::optional<gpu::BlendState> gs_blend_state(const std::optional<Blend>& blend) {
  if (!blend) return std::nullopt;
  // Selectors past the GS's three values read as zero.
  const int a = std::min<int>(blend->a, 2), b = std::min<int>(blend->b, 2), d = std::min<int>(blend->d, 2);
  BlendFactor f = BlendFactor::Zero, inv = BlendFactor::Zero;
  // The program writes alpha divided by 128, so a GS alpha of 128 gives a source factor of 1.0.
  // For `c` 2 the factor is the blend constant, which this state does not hold; it has to be set
  // while drawing.
  switch (blend->c) {
    case 0: f = BlendFactor::SrcAlpha; inv = BlendFactor::OneMinusSrcAlpha; break;
    case 1: f = BlendFactor::DstAlpha; inv = BlendFactor::OneMinusDstAlpha; break;
    case 2: f = BlendFactor::Constant; inv = BlendFactor::OneMinusConstant; break;
    default: break;
  }
  constexpr int Cs = 0, Cd = 1, Z = 2;
  const auto one = BlendFactor::One, zero = BlendFactor::Zero;
  const auto add = BlendOperation::Add, sub = BlendOperation::Subtract, rsub = BlendOperation::ReverseSubtract;
  const gpu::BlendComponent ordinary{f, inv, add};
  gpu::BlendComponent c = ordinary;
  if (d == Cd) {
    if (a == b) c = {zero, one, add};
    else if (a == Cs && b == Z) c = {f, one, add};
    else if (a == Z && b == Cd) c = {zero, inv, add};
    else if (a == Z && b == Cs) c = {f, one, rsub};
  } else if (d == Cs) {
    if (a == b) c = {one, zero, add};
    else if (a == Cd && b == Cs) c = {inv, f, add};
    else if (a == Cd && b == Z) c = {one, f, add};
    else if (a == Z && b == Cd) c = {one, f, sub};
  } else {
    if (a == b || (a == Z && b == Cs)) c = {zero, zero, add};
    else if (a == Cs && b == Cd) c = {f, f, sub};
    else if (a == Cs && b == Z) c = {f, zero, add};
    else if (a == Cd && b == Cs) c = {f, f, rsub};
    else if (a == Cd && b == Z) c = {zero, f, add};
  }
  // The alpha channel is replaced by the source's, whatever the colour equation does.
  return gpu::BlendState{c, {one, zero, add}};
}

// Builds the pipeline for one key, compiling a narrower program when the key allows it.
std::shared_ptr<gpu::RenderPipeline> make_gs_pipeline(gpu::Device& device,
                                                      const std::shared_ptr<const gpu::PipelineLayout>& layout,
                                                      const std::shared_ptr<const gpu::ShaderModule>& module,
                                                      const PipelineKey& key) {
  using gpu::VertexFormat;
  gpu::RenderPipelineDesc d;
  d.label = "gs";
  d.layout = layout;
  d.module = module;
  // Z matters only where it is tested or written; elsewhere the program leaves depth to
  // the fixed stage and keeps its early test.
  const std::uint8_t z_test = key.z_test & 3;
  // Writing depth in the program generally costs the early test. Always-pass with writing on still
  // needs it, because later draws compare against the stored value.
  const bool frag_depth = z_test != ztst::kNever && !(z_test == ztst::kAlways && key.z_write == 0);
  // Masking keeps bits outside the feature set from producing a different program text. The
  // all-features value is kept whole, as it selects the shared module.
  const std::uint32_t features = key.features == kAllFeatures ? kAllFeatures : key.features & kFeatureBits;
  // The defines go in front of the text, so the program's own `#ifndef` defaults give way.
  // Features 0x8 become `0x00000008u`.
  if (features != kAllFeatures || !frag_depth)
    d.module = std::make_shared<gpu::ShaderModule>(
        module->label(), fmt::format("#define GS_FEATURES 0x{:08X}u\n#define GS_FRAG_DEPTH {}\n{}", features,
                                     frag_depth ? 1 : 0, module->text()));
  d.vertex_entry = "vs";
  d.fragment_entry = "fs";
  // The stride is the sum of the fields, 16 + 8 + 16 + 4 * 4 = 56. Offsets must follow the vertex
  // layout in memory, and locations 0 to 6 the program's inputs.
  d.buffers = {{56,
                {{VertexFormat::Float32x4, 0, 0},
                 {VertexFormat::Float32x2, 16, 1},
                 {VertexFormat::Float32x4, 24, 2},
                 {VertexFormat::Uint32, 40, 3},
                 {VertexFormat::Uint32, 44, 4},
                 {VertexFormat::Float32, 48, 5},
                 {VertexFormat::Uint32, 52, 6}}}};
  // The two-bit Z test is the index. Tests 2 and 3 pass greater values, so a larger Z is nearer.
  static constexpr gpu::CompareFunction kCompare[4] = {gpu::CompareFunction::Never, gpu::CompareFunction::Always,
                                                       gpu::CompareFunction::GreaterEqual, gpu::CompareFunction::Greater};
  d.depth = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, key.z_write != 0, kCompare[key.z_test & 3]};
  d.target = gpu::ColorTargetState{gpu::TextureFormat::Rgba8Unorm, gs_blend_state(key.blend), gpu::color_write::kAll};
  return device.create_render_pipeline(d);
}

}  // namespace tovel::gs
