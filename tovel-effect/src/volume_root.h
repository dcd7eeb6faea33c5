#pragma once
// The square root a volume's effects take, libm::sqrtf_sel, made cheap for the many
// lengths of one frame. The first two volumes' library root works bit by bit and rounds
// to nearest, so for a positive number the host reads as the same number (exponents 1
// to 254) it is the host's own correctly rounded root; everything else, and the unit's
// truncated root of the later volumes, goes through sqrtf_sel itself.
#include <bit>
#include <cstdint>

#include "tovel/data/libm.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace tovel::effect {

class VolumeRoot {
 public:
  explicit VolumeRoot(std::uint8_t sel) : sel_(sel) {
#if defined(__SSE2__)
    // Another rounding direction would round the host's root differently.
    host_ = sel < 2 && (_mm_getcsr() & _MM_ROUND_MASK) == _MM_ROUND_NEAREST;
#endif
  }

  std::uint32_t operator()(std::uint32_t x) const {
#if defined(__SSE2__)
    const std::uint32_t e = (x >> 23) & 0xFFu;
    if (host_ && (x >> 31) == 0 && e != 0 && e != 0xFFu)
      return std::bit_cast<std::uint32_t>(_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(std::bit_cast<float>(x)))));
#endif
    return libm::sqrtf_sel(sel_, x);
  }

 private:
  std::uint8_t sel_;
  bool host_ = false;
};

}  // namespace tovel::effect
