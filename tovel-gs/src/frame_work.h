#pragma once
// The lists one frame builds while it is recorded. The renderer keeps one between frames
// so that their storage is reused instead of allocated again each frame.
#include <cstdint>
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
