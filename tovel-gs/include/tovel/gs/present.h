#pragma once
// Present: the frame buffer as a television showed it, in a window of any size. It
// imitates the console's two display circuits (the display offset, and the merge circuit
// mixing each line with the line above), scales the picture to the window with a sharp
// bilinear filter inside 4:3 bars, adapts the values to an sRGB surface, and draws an
// optional overlay (the debug console) at one window pixel per overlay pixel.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "tovel/gpu/gpu.h"

namespace tovel::gs {

struct DisplayRecord {
  float offset_x = 0, offset_y = 0;  // frame pixels; positive moves right and down
  std::uint8_t merge = 0;            // nonzero when the deflicker setting is on
};

struct Overlay {
  std::span<const std::uint8_t> rgba;  // four bytes a pixel, rows top first
  std::uint32_t width = 0, height = 0;
};

// Where the 4:3 picture lies in a window (zero sizes count as one), in window pixels.
struct Placement {
  float x = 0, y = 0, width = 1, height = 1;
};
Placement picture_placement(std::uint32_t window_width, std::uint32_t window_height);

// The four values of the "present shift" buffer: x share, y share, merge share, line;
// then the share of the overlay texture each overlay viewport axis covers.
std::array<float, 8> present_uniforms(const DisplayRecord& display, std::uint8_t no_merge, std::uint32_t overlay_width,
                                      std::uint32_t overlay_height, std::uint32_t window_width,
                                      std::uint32_t window_height);

class Present {
 public:
  // Made by the window set-up for its surface's format, again after a device loss.
  Present(gpu::Device& device, gpu::TextureFormat surface_format);

  // The pass of one present: the frame buffer into `target` (a window surface or a
  // texture of the window's size), then the overlay, if any.
  gpu::CommandBuffer record(gpu::Device& device, gpu::Queue& queue, const gpu::TextureView& frame_buffer,
                            std::uint8_t no_merge, const gpu::TextureView& target, std::uint32_t window_width,
                            std::uint32_t window_height, const DisplayRecord& display, const Overlay* overlay);

  gpu::TextureFormat format() const { return format_; }

 private:
  std::shared_ptr<gpu::RenderPipeline> pipeline_;
  std::shared_ptr<const gpu::BindGroupLayout> layout_;
  std::shared_ptr<gpu::Sampler> picture_sampler_;
  std::shared_ptr<gpu::RenderPipeline> overlay_pipeline_;
  std::shared_ptr<gpu::Sampler> overlay_sampler_;
  std::shared_ptr<gpu::Buffer> shift_;
  gpu::TextureFormat format_;
};

}  // namespace tovel::gs
