#pragma once
// The frame's shadow set: the light that shadows are cast from and the shadow targets
// they are filed into. Every Layers carries one; a Layers made without shadows carries
// the set below, which has no light and so files and draws nothing.
#include <array>
#include <cstdint>
#include <vector>

namespace tovel::desktop {

// The scene's shadow light, in the light's homogeneous space.
struct ShadowLight {
  std::array<float, 16> matrix{};        // world to light space, rows
  std::array<float, 16> point_matrix{};  // for the projected light point
  std::array<float, 4> rect{};           // x0, y0, x1, y1 in light x and y
  std::array<float, 2> centre{};
  float near_depth = 0, far_depth = 0;   // compared with the light-space w
};

// One shadow target: where its record is drawn and how the renderer counts it.
struct ShadowPart {
  std::int16_t layer = 2;
  std::uint16_t width = 0, height = 0;  // texels, powers of two
  std::uint8_t kind = 1;                // 1 to 3
  std::uint8_t darkness = 128;          // 128 = full strength
  std::uint8_t count = 1;               // sample offsets
  std::uint8_t sample_scale = 14;
};

struct ShadowSet {
  std::uint8_t enabled = 0;
  std::uint64_t part_index = 0;
  std::vector<ShadowPart> parts;
  std::array<float, 4> light_direction{0, 0, -1, 0};
  std::uint32_t light_present = 0;
  ShadowLight light;
  std::uint32_t light_point_tag = 0;  // 0 a point is held, 1 none
  std::array<float, 4> light_point{};
  float far_scale = 1000.0f;
  std::uint8_t level = 128;  // strength of the shadows filed now, 0 to 128

  bool has_light() const { return light_present == 1; }
};

}  // namespace tovel::desktop
