#pragma once
// The lists one frame builds while it is recorded. The renderer keeps one between frames
// so that their storage is reused instead of allocated again each frame.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tovel/gs/renderer.h"

namespace tovel::gs {

struct GsRenderer::FrameWork {
  std::uint32_t frame_w = 1, frame_h = 1;
  ViewInfo view;
  std::unordered_map<std::int32_t, TexKey> pictures;
  std::vector<GpuVertex> vertices;
  std::vector<DrawRecord> draws;
  std::vector<CopyRequest> copies;
  std::vector<std::uint64_t> shadow_draws;  // where shadow sets break the passes
  std::vector<const GsShadow*> shadows;
  std::vector<std::uint64_t> bounds;
  // The buffer the frame buffer is copied into to be read back, kept for the next read: a
  // run that keeps each scene's last picture reads every frame back.
  std::shared_ptr<gpu::Buffer> readback;

  // What the render pass being recorded has set already, so that a draw records only
  // the state that changes; a new pass starts with nothing set.
  struct PassState {
    const gpu::RenderPipeline* pipeline = nullptr;
    const gpu::BindGroup* bind_group = nullptr;
    const gpu::Buffer* vertex_buffer = nullptr;
    std::optional<std::array<std::uint32_t, 4>> scissor;
    std::optional<std::uint8_t> fix;
  } pass;

  void clear() {
    pictures.clear();
    vertices.clear();
    draws.clear();
    copies.clear();
    shadow_draws.clear();
    shadows.clear();
    bounds.clear();
  }
};

}  // namespace tovel::gs
