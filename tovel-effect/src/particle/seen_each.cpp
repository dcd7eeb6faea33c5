// The moves, drawn positions, view steps and distance fades of eight particles side by
// side, in the lanes of lanes8.h. Every input is a clean zero or of an exponent from 90 to
// 170, so every value of the chain is a multiple of 2^-60 below 2^54 and every square zero
// or from 2^-120 to below 2^108; the library root of the first two volumes rounds to
// nearest, which the host's single root does, and the others truncate, as the double
// root truncated does.
#include "seen_each.h"

#include "lanes8.h"
#include "tovel/data/ps2f.h"

namespace tovel::effect::particle {
namespace {

#if defined(__SSE2__)

using namespace lanes8;
static_assert(kLanes == kSeenLanes);

// The base vector unit's lanes as seen_chain takes them.
struct Narrow {
  using L = lanes8::L;
  static L wide(const Column& a, unsigned& good) { return lanes8::wide(a, good); }
  static void narrow(const L& x, Column& out) { lanes8::narrow(x, out); }
  static L splat(std::uint32_t pattern) { return lanes8::splat(pattern); }
  static L sum(const L& x, const L& y) { return lanes8::sum(x, y); }
  static L mul(const L& x, const L& y) { return lanes8::mul(x, y); }
  static L quotient(const L& x, const L& y) { return lanes8::quotient(x, y); }
  static L below(const L& x, const L& y) { return lanes8::below(x, y); }
  static L select(const L& f, const L& yes, const L& no) { return lanes8::select(f, yes, no); }
  static bool any(const L& flags) { return lanes8::any(flags); }
  static unsigned bits(const L& flags) { return lanes8::bits(flags); }
  static L plus(const L& x, std::uint32_t c) { return lanes8::plus(x, c); }
  static L minus(const L& x, std::uint32_t c) { return lanes8::minus(x, c); }
  static L from(std::uint32_t c, const L& x) { return lanes8::from(c, x); }
  // libm::root of the volume: the first two volumes round to nearest in single precision.
  static L root(const L& x, std::uint8_t volume) {
    if (volume < 2) {
      return each([](__m128d a) { return _mm_cvtps_pd(_mm_sqrt_ps(_mm_cvtpd_ps(a))); }, x);
    }
    return each([](__m128d a) { return truncated(_mm_sqrt_pd(a)); }, x);
  }
};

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

SeenAxis axis(const WrapAxis& a, std::uint32_t origin) {
  return {origin, a.low_edge, a.high_edge, a.width, a.back, ps2f::lt(origin, a.mid)};
}

SeenConstants constants(const SeenFrame& f) {
  const Wrap &w = f.window, &s = f.seen.wrap;
  return {axis(w.x, w.origin.x), axis(w.y, w.origin.y), axis(s.x, s.origin.x), axis(s.y, s.origin.y),
          f.seen.from.x,         f.seen.from.y,         f.fade_eye.x,          f.fade_eye.y,
          f.fade_eye.z,          f.volume};
}

#endif

}  // namespace

void seen_each(const SeenInputs& in, const SeenFrame& frame, std::size_t n, SeenOutputs& out, bool wider) {
  for (bool& t : out.taken) t = false;
#if defined(__SSE2__)
  if (!host_rounds_to_nearest() || !frame_takes(frame)) return;
  static const bool has_wide = seen_wide_available();
  const SeenConstants f = constants(frame);
  const unsigned good = wider && has_wide ? seen_chain_wide(in, f, out) : seen_chain<Narrow>(in, f, out);
  for (std::size_t k = 0; k < n && k < kSeenLanes; ++k) out.taken[k] = (good >> k & 1u) != 0;
#else
  (void)in, (void)frame, (void)n, (void)wider;
#endif
}

}  // namespace tovel::effect::particle
