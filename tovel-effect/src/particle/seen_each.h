#pragma once
// Where up to eight particles of a frame are drawn and how the view and the distance fade
// see them, worked out side by side: the sums of their drawn positions, the wrapped steps
// the view test reads and the distance fade's root and quotient, each bit for bit what
// the one-particle path gives. A particle whose inputs lie outside the range the lanes
// take is left to that path.
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/host.h"

namespace tovel::effect::particle {

inline constexpr std::size_t kSeenLanes = 8;

// One column per coordinate, one lane per particle. `gx` to `gz` are the generator's
// position for a relative particle and -0 (which adds nothing) for the others.
struct SeenInputs {
  std::array<std::uint32_t, kSeenLanes> px{}, py{}, pz{}, ox{}, oy{}, oz{}, gx{}, gy{}, gz{};
  bool relative = true;  // false: every lane's generator column is -0, and no sum is taken
};

// The frame's shared values: the window the drawn position is wrapped into, the view
// test, the fade's eye and the volume whose root it takes.
struct SeenFrame {
  const Wrap& window;
  const ViewTest& seen;
  ps2f::Vec4 fade_eye;
  std::uint8_t volume = 0;
};

struct SeenOutputs {
  std::array<std::uint32_t, kSeenLanes> x{}, y{}, z{};  // the drawn position (w is 1.0)
  std::array<std::uint32_t, kSeenLanes> step_x{}, step_y{};  // ViewTest::steps_to of it
  std::array<std::uint32_t, kSeenLanes> fade{};              // the fade factor, 0 to 1.0
  std::array<bool, kSeenLanes> near{};   // whether the distance is below the fade's cut
  std::array<bool, kSeenLanes> taken{};  // false: the lane's results are not given
};

// The first n lanes (n at most kSeenLanes). Nothing is taken when the host does not
// round to nearest or the frame's values lie outside the lanes' range.
void seen_each(const SeenInputs& in, const SeenFrame& frame, std::size_t n, SeenOutputs& out);

}  // namespace tovel::effect::particle
