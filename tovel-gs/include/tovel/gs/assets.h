#pragma once
// The renderer's asset store and the conversion of a frame's uploaded pictures.
//
// GsAssets is the store of parsed QRS files the renderer loads named textures and
// models from. This first form holds no archive yet: it gives no files, so named
// textures draw untextured and model draws are skipped; the store with its archives and
// loader thread takes its place behind the same name.
#include <cstdint>
#include <vector>

#include "tovel/gs/frame.h"

namespace tovel::gs {

class GsAssets {
 public:
  GsAssets() = default;
  // Files held and their total size in bytes, for the renderer's statistics.
  std::uint64_t files_read() const { return 0; }
  std::uint64_t bytes_read() const { return 0; }
};

struct Rgba {
  std::vector<std::uint8_t> bytes;  // four per texel, rows top first
  std::uint32_t width = 0, height = 0;
};

// The picture's texels as RGBA with GS alpha turned into unorm alpha: 0x80 and above
// (bit 7 set) become 255, others double.
Rgba picture_rgba(const GsFileTexture& picture);

}  // namespace tovel::gs
