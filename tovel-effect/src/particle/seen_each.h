#pragma once
// Where up to eight particles of a frame move and are drawn and how the view and the
// distance fade see them, worked out side by side: their moves, the sums of their drawn
// positions, the wrapped steps the view test reads and the distance fade's root and
// quotient, each bit for bit what the one-particle path gives. A particle whose inputs
// lie outside the range the lanes take is left to that path.
#include <cstddef>
#include <cstdint>

#include "seen_chain.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/host.h"

namespace tovel::effect::particle {

// The frame's shared values: the window the drawn position is wrapped into, the view
// test, the fade's eye and the volume whose root it takes.
struct SeenFrame {
  const Wrap& window;
  const ViewTest& seen;
  ps2f::Vec4 fade_eye;
  std::uint8_t volume = 0;
};

// The first n lanes (n at most kSeenLanes). Nothing is taken when the host does not
// round to nearest or the frame's values lie outside the lanes' range. The wider lanes
// run where the host has them unless `wider` is false.
void seen_each(const SeenInputs& in, const SeenFrame& frame, std::size_t n, SeenOutputs& out, bool wider = true);

}  // namespace tovel::effect::particle
