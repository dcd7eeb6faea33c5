#pragma once
// The columns seen_each reads and writes, and its chain written once for any set of
// lanes: `O` names the lanes' type and operations, eight console floats held as host
// doubles (see lanes8.h for why each step gives the console's bits). The host's base
// vector unit runs it in seen_each.cpp and a wider unit in seen_wide.cpp, which is built
// for that unit alone: so this header includes nothing with inline code of its own.
#include <cstddef>
#include <cstdint>

namespace tovel::effect::particle {

inline constexpr std::size_t kSeenLanes = 8;
using SeenColumn = std::uint32_t[kSeenLanes];

// One column per coordinate, one lane per particle: the position before this frame's
// move, the velocity it moves by, the orbit offset. `gx` to `gz` are the generator's
// position for a relative particle and -0 (which adds nothing) for the others.
struct SeenInputs {
  SeenColumn px{}, py{}, pz{}, vx{}, vy{}, vz{}, ox{}, oy{}, oz{}, gx{}, gy{}, gz{};
  bool relative = true;  // false: every lane's generator column is -0, and no sum is taken
};

struct SeenOutputs {
  SeenColumn moved_x{}, moved_y{}, moved_z{};  // the position moved (w is 1.0)
  SeenColumn x{}, y{}, z{};                    // the drawn position (w is 1.0)
  SeenColumn step_x{}, step_y{};               // ViewTest::steps_to of it
  SeenColumn fade{};                           // the fade factor, 0 to 1.0
  bool near[kSeenLanes]{};                     // whether the distance is below the fade's cut
  bool taken[kSeenLanes]{};                    // false: the lane's results are not given
};

// The frame's values as the chain reads them: the window's and the view test's axes and
// origins, the view test's eye, the fade's eye and the volume whose root it takes.
struct SeenAxis {
  std::uint32_t origin = 0, low_edge = 0, high_edge = 0, width = 0, back = 0;
  bool below_mid = false;  // the origin lies below the axis's mid (WrapAxis::toward)
};
struct SeenConstants {
  SeenAxis window_x, window_y, seen_x, seen_y;
  std::uint32_t from_x = 0, from_y = 0, eye_x = 0, eye_y = 0, eye_z = 0;
  std::uint8_t volume = 0;
};

// seen_chain<O> in the wider lanes: whether this host has them, and the chain there.
bool seen_wide_available();
unsigned seen_chain_wide(const SeenInputs& in, const SeenConstants& f, SeenOutputs& out);

namespace seen_chain_steps {

// WrapAxis::range and WrapAxis::toward, every lane at once; the sums are only taken when
// a lane needs them.
template <class O>
[[gnu::always_inline]] inline typename O::L range(const SeenAxis& a, const typename O::L& v) {
  const auto low = O::below(v, O::splat(a.low_edge)), high = O::below(O::splat(a.high_edge), v);
  auto r = v;
  if (O::any(high)) r = O::select(high, O::plus(v, a.back), r);
  if (O::any(low)) r = O::select(low, O::plus(v, a.width), r);
  return r;
}

template <class O>
[[gnu::always_inline]] inline typename O::L toward(const SeenAxis& a, const typename O::L& coordinate, const typename O::L& offset) {
  if (a.below_mid) {
    const auto past = O::below(O::splat(a.high_edge), offset);
    return O::any(past) ? O::select(past, O::plus(coordinate, a.back), coordinate) : coordinate;
  }
  const auto short_of = O::below(offset, O::splat(a.low_edge));
  return O::any(short_of) ? O::select(short_of, O::plus(coordinate, a.width), coordinate) : coordinate;
}

}  // namespace seen_chain_steps

// The chain of seen_each for all lanes; the lanes whose inputs the range takes come back
// as bits of the result. The others run on zeros, which keep every step in range.
template <class O>
unsigned seen_chain(const SeenInputs& in, const SeenConstants& f, SeenOutputs& out) {
  using seen_chain_steps::range, seen_chain_steps::toward;
  constexpr std::uint32_t kOne = 0x3F800000u;
  constexpr std::uint32_t kFadeSpan = 0x44FA0000u, kFadeEnd = 0x459C4000u, kFadeCut = 0x45DAC000u;
  unsigned good = 0xFF;
  // This frame's move, as add takes it lane by lane.
  const auto px = O::sum(O::wide(in.px, good), O::wide(in.vx, good));
  const auto py = O::sum(O::wide(in.py, good), O::wide(in.vy, good));
  const auto pz = O::sum(O::wide(in.pz, good), O::wide(in.vz, good));
  // The drawn position: the particle's own plus its orbit, plus its generator's, at the
  // window's image nearest the subject. Without a relative lane the generator's columns
  // are -0, which every lane takes and which adds nothing, so they are not read.
  auto ax = O::sum(px, O::wide(in.ox, good)), ay = O::sum(py, O::wide(in.oy, good)),
       az = O::sum(pz, O::wide(in.oz, good));
  if (in.relative) {
    ax = O::sum(ax, O::wide(in.gx, good));
    ay = O::sum(ay, O::wide(in.gy, good));
    az = O::sum(az, O::wide(in.gz, good));
  }
  const SeenAxis &wx = f.window_x, &wy = f.window_y;
  const auto dx = range<O>(wx, O::minus(ax, wx.origin)), dy = range<O>(wy, O::minus(ay, wy.origin));
  const auto x = toward<O>(wx, O::plus(dx, wx.origin), dx), y = toward<O>(wy, O::plus(dy, wy.origin), dy);
  // The view test's steps from its eye.
  const auto sx = O::minus(range<O>(f.seen_x, O::minus(x, f.seen_x.origin)), f.from_x);
  const auto sy = O::minus(range<O>(f.seen_y, O::minus(y, f.seen_y.origin)), f.from_y);
  // The distance fade, held between 0 and 1.0.
  const auto ex = O::from(f.eye_x, x), ey = O::from(f.eye_y, y), ez = O::from(f.eye_z, az);
  const auto distance = O::root(O::sum(O::sum(O::mul(ex, ex), O::mul(ey, ey)), O::mul(ez, ez)), f.volume);
  auto fade = O::quotient(O::from(kFadeEnd, distance), O::splat(kFadeSpan));
  const auto zero = O::splat(0), one = O::splat(kOne);
  fade = O::select(O::below(fade, zero), zero, fade);
  fade = O::select(O::below(one, fade), one, fade);
  const unsigned near = O::bits(O::below(distance, O::splat(kFadeCut)));
  O::narrow(px, out.moved_x);
  O::narrow(py, out.moved_y);
  O::narrow(pz, out.moved_z);
  O::narrow(x, out.x);
  O::narrow(y, out.y);
  O::narrow(az, out.z);
  O::narrow(sx, out.step_x);
  O::narrow(sy, out.step_y);
  O::narrow(fade, out.fade);
  for (std::size_t k = 0; k < kSeenLanes; ++k) out.near[k] = (near >> k & 1u) != 0;
  return good;
}

}  // namespace tovel::effect::particle
