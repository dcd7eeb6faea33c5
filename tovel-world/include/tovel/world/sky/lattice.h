#pragma once
// The trail lattice: a ring of up to 16 rows of three projected points, pushed by its
// owner each frame (a weapon's swing trail or a boss's ribbon), turned once a frame into
// triangle strips, one a band between neighbouring points, coloured from an eight-entry
// palette and fading in a row's last five frames, with a depth to sort the ribbon by.
#include <array>
#include <cstdint>
#include <vector>

namespace tovel::world {
struct BossRibbon;
}

namespace tovel::sky {

inline constexpr std::size_t kLatticeRows = 16;

// A projected point: its screen position, depth (f32) and fourth word, all as bits.
struct LatticePoint {
  std::array<std::uint32_t, 2> screen{};
  std::uint32_t depth = 0;
  std::uint32_t fourth = 0;
  friend bool operator==(const LatticePoint&, const LatticePoint&) = default;
};

struct LatticeVertex {
  LatticePoint point;
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  std::uint8_t strip_start = 0;  // 1 for the two vertices of a strip's first row
  friend bool operator==(const LatticeVertex&, const LatticeVertex&) = default;
};

struct Lattice {
  std::array<std::array<LatticePoint, 3>, kLatticeRows> rows{};
  std::array<std::int16_t, kLatticeRows> countdowns{};
  std::uint64_t points_per_row = 2;
  std::uint64_t head = 0, tail = 0;
  std::uint32_t colour = 0;
  std::uint8_t pushed = 0;
  std::uint8_t visible = 1;

  struct Built {
    std::vector<LatticeVertex> vertices;
    std::uint32_t depth = 0;  // f32
  };
  // The frame's strips, then every countdown a frame on: a row that runs out takes the
  // tail a row nearer the head, and when all have run out the tail meets the head.
  Built build();
};

// The boss ribbon's strips through its lattice; the ribbon keeps the counted-down marks
// and the retreated tail.
Lattice::Built build_ribbon_strip(world::BossRibbon& ribbon);

}  // namespace tovel::sky
