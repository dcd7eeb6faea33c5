// The cursor trail: highlight bars that fade behind the cursor row and six pointers that
// close in on it, in the console's single-precision arithmetic so they land where the
// console's did.
#include <algorithm>

#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

void DtMenuTrail::step(std::int32_t& row_seen, std::int32_t row, float x, float y, std::int32_t columns,
                       std::uint16_t openness, std::uint32_t frame_param) {
  using F = Ps2F32;
  const std::int32_t k = std::int32_t(std::clamp<std::uint32_t>(frame_param, 1, 2));
  const std::int32_t slow = 3 - k;
  // 1. A fresh start puts every pointer just above and left of the row.
  if (row_seen == -2)
    for (auto& p : pointers) p = {F::sub(x, 16), F::sub(y, 18)};
  // 2. A new row takes the faintest bar (the first of equals).
  if (row != row_seen) {
    row_seen = row;
    std::size_t pick = 0;
    for (std::size_t i = 1; i < bars.size(); ++i)
      if (std::min<std::int16_t>(bars[i].alpha, 255) < std::min<std::int16_t>(bars[pick].alpha, 255)) pick = i;
    bars[pick] = {128, F::from_i32(14 * columns - 14), F::add(x, 6), F::sub(y, 2)};
    current = std::uint32_t(pick);
  }
  // 3. The current bar pulses down to 96 and back; the others fade out.
  for (std::size_t i = 0; i < bars.size(); ++i) {
    std::int32_t n = bars[i].alpha;
    if (n == 0) continue;
    if (i == current) {
      n = n < 48 ? 96 : n - std::max(((n - 32) / 16) / slow, 1);
    } else {
      std::int32_t d = (n / 8) / slow;
      if (d < 5) d = 4;
      n -= d;
      if (n <= 7) n = 0;
    }
    bars[i].alpha = std::int16_t(std::min<std::int32_t>(n, openness));
  }
  // 4. The pointers follow the current bar, each one closing on where the one before it was.
  const std::int32_t n = bars[current].alpha;
  const std::int32_t d = n < 97 ? n / 12 - 4 : n / 10;
  const float tx = F::add(x, F::from_i32(d - 16)), ty = F::add(y, F::from_i32(d - 18));
  for (std::size_t p = pointers.size() - 1; p >= 1; --p) {
    const auto before = pointers[p - 1];
    const float divisor = F::from_i32(std::int32_t(10 - p) * slow);
    pointers[p] = {F::add(before[0], F::div(F::sub(tx, before[0]), divisor)),
                   F::add(before[1], F::div(F::sub(ty, before[1]), divisor))};
  }
  const float lead = F::div(4.5f, F::from_i32(k));
  pointers[0] = {F::add(pointers[0][0], F::div(F::sub(tx, pointers[0][0]), lead)),
                 F::add(pointers[0][1], F::div(F::sub(ty, pointers[0][1]), lead))};
}

void DtMenuTrail::cells(std::vector<DtMenuCell>& out, std::uint16_t openness) const {
  for (const Bar& b : bars) {
    if (b.alpha == 0) continue;
    const auto a = std::uint8_t(std::clamp<std::int16_t>(b.alpha, 0, 255));
    out.push_back({3, 0x8000, b.x, b.y, 16, 20, a});
    out.push_back({3, 0x8001, Ps2F32::add(b.x, 16), b.y, b.width, 20, a});
    out.push_back({3, 0x8002, Ps2F32::add(Ps2F32::add(b.x, 16), b.width), b.y, 16, 20, a});
  }
  const std::uint16_t full = std::min<std::uint16_t>(openness, 255);
  for (std::size_t p = pointers.size(); p-- > 0;) {
    const std::uint16_t cap = p == 0 ? full : std::uint16_t(8 * (6 - p));
    const auto grey = std::uint16_t(0x58 + 8 * (5 - p));
    out.push_back({16, std::uint16_t(grey << 8 | 0x0A), pointers[p][0], pointers[p][1], 20, 20,
                   std::uint8_t(std::min(cap, full))});
  }
}

}  // namespace tovel::desktop
