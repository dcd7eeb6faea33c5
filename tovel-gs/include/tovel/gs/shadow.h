#pragma once
// The shadow passes: the console counted each shadow volume's faces in front of the
// scene's depth in a small buffer over a rectangle of the screen, and blended the result
// darkly over the picture. Per shadow record: copy the scene's Z into the buffer, clear
// its alpha, count each shadow's faces and resolve the count into that shadow's alpha,
// then composite the buffer onto the frame buffer.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "tovel/gpu/gpu.h"
#include "tovel/gs/frame.h"

namespace tovel::gs {

// The three textures of one buffer size, kept until the renderer is replaced.
struct ShadowTargets {
  gpu::TextureView z;      // "shadow z", depth32float
  gpu::TextureView count;  // "shadow count", r16float
  gpu::TextureView alpha;  // "shadow alpha", r8unorm
};

struct ShadowPasses {
  std::shared_ptr<gpu::RenderPipeline> z_copy, count, resolve, composite;
  std::shared_ptr<const gpu::BindGroupLayout> depth_layout, colour_layout;
  std::map<std::pair<std::uint32_t, std::uint32_t>, ShadowTargets> sizes;

  // The layouts and the four pipelines, for a frame buffer of the given format.
  static ShadowPasses make(gpu::Device& device, gpu::TextureFormat frame_format);
};

// The 48-byte uniform block of every pass.
std::array<std::uint8_t, 48> shadow_uniforms(const GsShadow& record, float alpha, std::uint32_t target_width,
                                             std::uint32_t target_height, std::uint32_t scale);

// The composite's scissor in device pixels (x, y, width, height), or none when it comes
// out empty. Edges are rounded up to whole frame pixels; one that is not a number
// counts as 0.
std::optional<std::array<std::uint32_t, 4>> shadow_scissor(const std::array<float, 4>& rect, std::uint32_t scale,
                                                           std::uint32_t target_width, std::uint32_t target_height);

// The vertices of one shadow's triangles: clip x, y, z, w and the sign, five floats each.
std::vector<float> shadow_vertices(const ShadowPolys& polys, std::uint16_t width, std::uint16_t height);

// Records the record's passes on the encoder. A degenerate record (an empty rectangle or
// a zero size) records none.
void draw_shadows(ShadowPasses& passes, gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                  const gpu::TextureView& frame_view, const gpu::TextureView& z_view, std::uint32_t target_width,
                  std::uint32_t target_height, std::uint32_t scale, const GsShadow& record);

}  // namespace tovel::gs
