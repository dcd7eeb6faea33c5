#pragma once
// A magic circle's own state beside its entry fields: the phase of its opening, the frames
// spent in it, its body's last clip wrap, and the ring of particles drawn around it.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct EntryCx;

// A full ring is walked every frame, so a particle fills two whole cache lines: its turn
// in the first, everything a plain frame reads and writes in the second.
struct alignas(64) CircleParticle {
  ps2f::Mat4 matrix{};
  ps2f::Vec4 local{0, 0, 0, ps2f::kOne};
  std::array<std::uint32_t, 2> sizes{};
  std::uint32_t radius = 0, spin = 0, scale = ps2f::kOne, drift = 0;
  std::array<std::uint8_t, 4> colour{0x00, 0x80, 0x80, 0x80};
  std::uint32_t last = 0;
  // The spin as the 16-bit angle it was stepped in.
  std::uint16_t spin_units = 0;
  std::uint16_t cycle_length = 0;
  std::int16_t spawn_counter = 0;
  std::uint16_t cycle = 0;
  std::int16_t age = 0, lifetime = 0;
  std::uint8_t expired = 0;
  // 0 free, 1 to 4 the four motions.
  std::uint8_t kind = 0;
  bool operator==(const CircleParticle&) const = default;

  // One frame: the first takes its orientation and start, later ones move by the kind.
  void step(EntryCx& cx, bool keep_near);
};
static_assert(sizeof(CircleParticle) == 128);

struct CircleState {
  static constexpr std::size_t kParticles = 128;
  // 0 waiting for the player, 1 opening, 2 releasing, 3 until the opening wraps, 4 closing.
  std::int32_t phase = 0;
  std::int32_t counter = 0;
  std::int32_t clip_event = 0;
  std::uint8_t lit = 1, released = 0, shown = 0;
  std::int32_t next = 0;
  std::vector<CircleParticle> particles;
  bool operator==(const CircleState&) const = default;

  // Every particle free, each cycle as long as the frame counter says.
  void reset(std::uint16_t frame_counter);
  // n particles of the kind: each in the first free place from `next`, else over the one
  // at `next`, which then moves on.
  void add_particles(std::uint32_t kind, const ps2f::Mat4& matrix, std::int32_t n);
  // The phase's particles at the circle.
  void emit_particles(const ps2f::Vec4& at);
};

}  // namespace tovel::battle
