#include "tovel/mpeg/idct.h"

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::mpeg {
namespace {

// The products and sums wrap as 32-bit two's complement: a crafted block overflows them,
// and the samples must still come out the same on every machine.
struct Line {
  std::uint32_t out[8];
};

inline Line line(std::int32_t x0, std::int32_t x1, std::int32_t x2, std::int32_t x3, std::int32_t x4,
                 std::int32_t x5, std::int32_t x6, std::int32_t x7, std::uint32_t rounding) {
  auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  const std::uint32_t a = 16383u * u(x0), b = 16383u * u(x4);
  const std::uint32_t e0 = a + b + 21407u * u(x2) + 8867u * u(x6) + rounding;
  const std::uint32_t e1 = a - b + 8867u * u(x2) - 21407u * u(x6) + rounding;
  const std::uint32_t e2 = a - b - 8867u * u(x2) + 21407u * u(x6) + rounding;
  const std::uint32_t e3 = a + b - 21407u * u(x2) - 8867u * u(x6) + rounding;
  const std::uint32_t o0 = 22725u * u(x1) + 19266u * u(x3) + 12873u * u(x5) + 4520u * u(x7);
  const std::uint32_t o1 = 19266u * u(x1) - 4520u * u(x3) - 22725u * u(x5) - 12873u * u(x7);
  const std::uint32_t o2 = 12873u * u(x1) - 22725u * u(x3) + 4520u * u(x5) + 19266u * u(x7);
  const std::uint32_t o3 = 4520u * u(x1) - 12873u * u(x3) + 19266u * u(x5) - 22725u * u(x7);
  return {{e0 + o0, e1 + o1, e2 + o2, e3 + o3, e3 - o3, e2 - o2, e1 - o1, e0 - o0}};
}

// An arithmetic shift of the wrapped 32-bit value.
inline std::int32_t shifted(std::uint32_t v, int s) { return static_cast<std::int32_t>(v) >> s; }

template <bool kAdd>
void both_passes(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  if (stride < 8 || plane.size() < 8 || offset > plane.size() - 8 || (plane.size() - offset - 8) / stride < 7)
    fatal("an 8x8 block outside its plane");
  idct_rows(block);
  std::uint8_t* base = plane.data() + offset;
  for (int c = 0; c < 8; ++c) {
    const std::int16_t* x = block.data() + c;
    const Line l = line(x[0], x[8], x[16], x[24], x[32], x[40], x[48], x[56], 0x7FFE0u);
    for (int r = 0; r < 8; ++r) {
      std::int32_t v = shifted(l.out[r], 20);
      std::uint8_t& dst = base[std::size_t(r) * stride + std::size_t(c)];
      if constexpr (kAdd) v += dst;
      dst = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

}  // namespace

void idct_rows(Block& block) {
  for (int r = 0; r < 8; ++r) {
    std::int16_t* x = block.data() + 8 * r;
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      const auto dc = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(x[0]) << 3));
      std::fill(x, x + 8, dc);
      continue;
    }
    const Line l = line(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], 1024u);
    for (int i = 0; i < 8; ++i) x[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(shifted(l.out[i], 11)));
  }
}

void idct_put(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes<false>(block, plane, offset, stride);
}

void idct_add(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes<true>(block, plane, offset, stride);
}

}  // namespace tovel::mpeg
