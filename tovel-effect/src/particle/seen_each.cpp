// The drawn positions, view steps and distance fades of eight particles side by side,
// in the lanes of lanes8.h. Every input is a clean zero or of an exponent from 90 to 170,
// so every value of the chain is a multiple of 2^-60 below 2^54 and every square zero or
// from 2^-120 to below 2^108; the library root of the first two volumes rounds to
// nearest, which the host's single root does, and the others truncate, as the double
// root truncated does.
#include "seen_each.h"

#include "lanes8.h"
#include "tovel/data/ps2f.h"

namespace tovel::effect::particle {
namespace seen_lanes {

#if defined(__SSE2__)

using namespace lanes8;
static_assert(kLanes == kSeenLanes);

constexpr std::uint32_t kFadeSpan = 0x44FA0000u, kFadeEnd = 0x459C4000u, kFadeCut = 0x45DAC000u;

// WrapAxis::range and WrapAxis::toward, every lane at once; the sums are only taken when
// a lane needs them.
inline L range(const WrapAxis& a, const L& v) {
  const L low = below(v, splat(a.low_edge)), high = below(splat(a.high_edge), v);
  L r = v;
  if (any(high)) r = select(high, plus(v, a.back), r);
  if (any(low)) r = select(low, plus(v, a.width), r);
  return r;
}

inline L toward(const WrapAxis& a, const L& coordinate, const L& offset, std::uint32_t origin) {
  if (ps2f::lt(origin, a.mid)) {
    const L past = below(splat(a.high_edge), offset);
    return any(past) ? select(past, plus(coordinate, a.back), coordinate) : coordinate;
  }
  const L short_of = below(offset, splat(a.low_edge));
  return any(short_of) ? select(short_of, plus(coordinate, a.width), coordinate) : coordinate;
}

// libm::root of the volume: the first two volumes round to nearest in single precision.
inline L root(const L& x, std::uint8_t volume) {
  if (volume < 2) {
    return each([](__m128d a) { return _mm_cvtps_pd(_mm_sqrt_ps(_mm_cvtpd_ps(a))); }, x);
  }
  return each([](__m128d a) { return truncated(_mm_sqrt_pd(a)); }, x);
}

bool axis_takes(const WrapAxis& a) {
  for (const std::uint32_t v : {a.mid, a.low_edge, a.high_edge, a.width, a.back})
    if (!pattern_takes(v)) return false;
  return true;
}

bool frame_takes(const SeenFrame& f) {
  const Wrap& w = f.window;
  const Wrap& s = f.seen.wrap;
  for (const std::uint32_t v : {w.origin.x, w.origin.y, s.origin.x, s.origin.y, f.seen.from.x, f.seen.from.y,
                                f.fade_eye.x, f.fade_eye.y, f.fade_eye.z})
    if (!pattern_takes(v)) return false;
  return axis_takes(w.x) && axis_takes(w.y) && axis_takes(s.x) && axis_takes(s.y);
}

// The chain of seen_each for all lanes; the lanes whose inputs the range takes come back
// as bits of the result. The others run on zeros, which keep every step in range.
unsigned chain(const SeenInputs& in, const SeenFrame& f, SeenOutputs& out) {
  unsigned good = 0xFF;
  const L px = wide(in.px, good), py = wide(in.py, good), pz = wide(in.pz, good), ox = wide(in.ox, good),
          oy = wide(in.oy, good), oz = wide(in.oz, good);
  // The drawn position: the particle's own plus its orbit, plus its generator's, at the
  // window's image nearest the subject. Without a relative lane the generator's columns
  // are -0, which every lane takes and which adds nothing, so they are not read.
  L ax = sum(px, ox), ay = sum(py, oy), az = sum(pz, oz);
  if (in.relative) {
    ax = sum(ax, wide(in.gx, good));
    ay = sum(ay, wide(in.gy, good));
    az = sum(az, wide(in.gz, good));
  }
  const Wrap& w = f.window;
  const L dx = range(w.x, minus(ax, w.origin.x)), dy = range(w.y, minus(ay, w.origin.y));
  const L x = toward(w.x, plus(dx, w.origin.x), dx, w.origin.x), y = toward(w.y, plus(dy, w.origin.y), dy, w.origin.y);
  // The view test's steps from its eye.
  const Wrap& s = f.seen.wrap;
  const L sx = minus(range(s.x, minus(x, s.origin.x)), f.seen.from.x);
  const L sy = minus(range(s.y, minus(y, s.origin.y)), f.seen.from.y);
  // The distance fade, held between 0 and 1.0.
  const L ex = from(f.fade_eye.x, x), ey = from(f.fade_eye.y, y), ez = from(f.fade_eye.z, az);
  const L distance = root(sum(sum(mul(ex, ex), mul(ey, ey)), mul(ez, ez)), f.volume);
  L fade = quotient(from(kFadeEnd, distance), splat(kFadeSpan));
  const L zero{}, one = splat(ps2f::kOne);
  fade = select(below(fade, zero), zero, fade);
  fade = select(below(one, fade), one, fade);
  const L near = below(distance, splat(kFadeCut));
  narrow(x, out.x);
  narrow(y, out.y);
  narrow(az, out.z);
  narrow(sx, out.step_x);
  narrow(sy, out.step_y);
  narrow(fade, out.fade);
  for (std::size_t k = 0; k < kSeenLanes; ++k) out.near[k] = (_mm_movemask_pd(near.p[k / 2]) >> (k % 2) & 1) != 0;
  return good;
}

#endif

}  // namespace seen_lanes

void seen_each(const SeenInputs& in, const SeenFrame& frame, std::size_t n, SeenOutputs& out) {
  out.taken = {};
#if defined(__SSE2__)
  if (!seen_lanes::host_rounds_to_nearest() || !seen_lanes::frame_takes(frame)) return;
#endif
#if defined(__SSE2__)
  const unsigned good = seen_lanes::chain(in, frame, out);
  for (std::size_t k = 0; k < n && k < kSeenLanes; ++k) out.taken[k] = (good >> k & 1u) != 0;
#else
  (void)in, (void)frame, (void)n;
#endif
}

}  // namespace tovel::effect::particle
