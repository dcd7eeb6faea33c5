#pragma once
// A breath: a cone of 64 particles a monster or boss blows over the ground. Particles are
// emitted over a window of frames, fly out along the emitter's facing, spread and slow
// once they touch the ground or an obstacle, and while in contact leave hit spheres that
// world combat turns into damage. World combat draws and applies what each step outputs.
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

// The words of a breath's table entry that every particle copies at its emission.
struct BreathWords {
  // Forward, side and vertical in the particle's frame.
  std::array<std::uint32_t, 3> velocity{};
  std::uint32_t start_size = 0;
  // Relative velocity growth per frame while flying.
  std::array<std::uint32_t, 3> flight_growth{};
  std::uint32_t flight_size_growth = 0;
  // Velocity change per frame of age once in contact.
  std::array<std::uint32_t, 3> spread{};
  std::uint32_t spread_size_growth = 0;
  std::int16_t lifetime = 0;
  std::uint16_t first_frame = 0, last_frame = 0;
  // A frame emits only when frame AND mask is 0.
  std::uint16_t mask = 0;
};

// One breath's configuration, the console game's breath table entry.
struct BreathInfo {
  BreathWords words;
  // 0: the emitter's matrix is first turned by (pi/2, pi/2, 0).
  std::int32_t orientation = 0;
  // What the hit spheres carry.
  std::int32_t owner = 0;
  std::array<std::uint8_t, 16> rest{};
};

struct BreathParticle {
  enum : std::uint16_t { kFlying = 1, kSpreading = 2 };
  ps2f::Vec4 angles;
  ps2f::Vec4 velocity;
  ps2f::Vec4 position;
  BreathWords words;
  std::uint32_t size_x = 0, size_y = 0, fade_target = 0;
  // This particle's place in the emission window, 0 to 1.
  std::uint32_t phase = 0;
  std::int32_t word = 0;
  std::uint32_t alpha = 0;
  std::int16_t countdown = 0;
  std::uint16_t state = 0;
  // Frames since emission or since the last change of state.
  std::uint16_t age = 0;
  std::uint16_t frame = 0;
  std::uint8_t grounded = 0, hit = 0, active = 0;
};

struct BreathDraw {
  std::int16_t kind = 0;
  std::uint16_t frame = 0;
  std::int32_t word = 0;
  std::uint32_t alpha = 0;
  std::uint64_t index = 0;
  std::uint32_t size_x = 0, size_y = 0;
  ps2f::Vec4 position;
  bool operator==(const BreathDraw&) const = default;
};

struct BreathHit {
  std::int32_t kind = 1;
  std::uint32_t radius = 0;
  std::int32_t eight = 8;
  std::int32_t owner = 0;
  std::int32_t flags_a = 0x200, flags_b = 0x20;
  ps2f::Vec4 centre, direction;
  bool operator==(const BreathHit&) const = default;
};

using BreathOutput = std::variant<BreathDraw, BreathHit>;

// World combat's four operations for a breath step.
class BreathHost {
 public:
  // The hit distance between two points, -1.0 when nothing is hit.
  virtual std::uint32_t ray(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) = 0;
  virtual std::uint32_t ground(const ps2f::Vec4& point, std::uint32_t mask) = 0;
  virtual ps2f::Vec4 image(const ps2f::Vec4& point) = 0;
  virtual ps2f::Vec4 wrap(const ps2f::Vec4& point) = 0;

 protected:
  ~BreathHost() = default;
};

struct Breath {
  static constexpr std::size_t kParticles = 64;
  BreathInfo info;
  std::array<BreathParticle, kParticles> particles{};
  std::int32_t live = 0;

  static Breath make(const BreathInfo& info);
  // Emits one particle this frame when the breath is on, strong enough and in its window.
  void emit(const BreathInfo& from, bool on, std::uint32_t strength, std::int16_t frame, const ps2f::Mat4& matrix);
  // Advances every active particle once and appends its records in particle order.
  void step(BreathHost& host, Rand& rand, std::vector<BreathOutput>& out);
};

// The rotation angles that turn a particle's forward axis onto the direction.
ps2f::Vec4 aim_angles(const ps2f::Vec4& direction);
// rotate_zyx of the identity by the angles, to the bit, from their three sine-cosine pairs.
ps2f::Mat4 turn_matrix(const ps2f::Vec4& angles);
// Three Euler angles (x, y, z; w 0) of a rotation matrix, as rotate_zyx builds them.
ps2f::Vec4 angles_from_matrix(const ps2f::Mat4& m);

}  // namespace tovel::battle
