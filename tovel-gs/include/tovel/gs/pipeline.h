#pragma once
// The GS pixel pipeline on the GPU: the "gs" program, its samplers and layouts, and the
// render pipelines that differ only in depth write, blend equation and depth test.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/gpu/gpu.h"
#include "tovel/gs/frame.h"

namespace tovel::gs {

// The parameter bits the "gs" program branches on; a pipeline made for a subset treats
// the others as clear.
inline constexpr std::uint32_t kAllFeatures = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFeatureBits = param::kTcc | param::kTextured | param::kAlphaTest | param::kFog |
                                              param::kSecondPass | param::kVertexFog | param::kRegionRepeat |
                                              param::kFrameBilinear | param::kFramePoint | param::kNearest;

struct PipelineKey {
  std::uint8_t z_write = 0;
  std::optional<Blend> blend;
  std::uint8_t z_test = ztst::kAlways;
  // Every parameter bit a vertex drawn with the pipeline may carry.
  std::uint32_t features = kAllFeatures;
  bool operator==(const PipelineKey&) const = default;
};
struct PipelineKeyHash {
  std::size_t operator()(const PipelineKey& k) const;
};

// Nearest/repeat, nearest/clamp, linear/repeat, linear/clamp: index clamp + 2 x bilinear.
std::array<std::shared_ptr<gpu::Sampler>, 4> make_samplers(gpu::Device& device);

// The text of the "gs" module (entries "vs" and "fs").
const char* gs_program_text();
std::shared_ptr<const gpu::ShaderModule> make_gs_module();
// The bind-group layout "texture": a filterable texture at 0, its sampler at 1.
std::shared_ptr<const gpu::BindGroupLayout> make_texture_layout();
std::shared_ptr<const gpu::PipelineLayout> make_gs_layout(std::shared_ptr<const gpu::BindGroupLayout> texture);

// The GPU blend state of a GS ALPHA equation (none: no blending).
std::optional<gpu::BlendState> gs_blend_state(const std::optional<Blend>& blend);

std::shared_ptr<gpu::RenderPipeline> make_gs_pipeline(gpu::Device& device,
                                                      const std::shared_ptr<const gpu::PipelineLayout>& layout,
                                                      const std::shared_ptr<const gpu::ShaderModule>& module,
                                                      const PipelineKey& key);

}  // namespace tovel::gs
