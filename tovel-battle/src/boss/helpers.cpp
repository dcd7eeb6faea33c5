/*
 * Small arithmetic and copying helpers for boss code: angles, colours, scaled vectors, trail
 * points and fades. Floats travel as 32-bit patterns and are computed and compared through ps2f,
 * so plain integer operators would give wrong results on them.
 */
#include "tovel/battle/boss/helpers.h"

#include "boss/boss_detail.h"
#include "tovel/battle/damage.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu;

ps2f::Vec4 times(const ps2f::Vec4& v, std::uint32_t k) {
  return {ps2f::mul(v.x, k), ps2f::mul(v.y, k), ps2f::mul(v.z, k), ps2f::mul(v.w, k)};
}

}  // namespace

// Takes off one turn at most: 4.0 becomes about -2.28, but 10.0 only comes down to about 3.72,
// still above pi. Pi itself stays.
std::uint32_t wrap_angle_down(std::uint32_t a) { return ps2f::lt(kPi, a) ? ps2f::sub(a, kTwoPi) : a; }

std::uint32_t wrap_angle_up(std::uint32_t a) { return ps2f::lt(a, ps2f::neg(kPi)) ? ps2f::add(a, kTwoPi) : a; }

std::array<std::uint8_t, 3> colour_to_bytes(const std::array<std::uint32_t, 3>& rgb) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t v = float_to_int(ps2f::mul(rgb[i], bits(255.0f)));
    // Clamped before the cast, which would otherwise wrap: 2.0 gives 510 and is stored as 255, not
    // 254.
    out[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return out;
}

ps2f::Vec4 vec4_times_30(const ps2f::Vec4& v) { return times(v, bits(30.0f)); }

ps2f::Vec4 vec4_times_0_8(const ps2f::Vec4& v) { return times(v, bits(0.8f)); }

std::array<ps2f::Vec4, 4> weapon_points(std::span<const TrailRecord> table, const std::array<std::size_t, 4>& indices,
                                        std::size_t point) {
  if (point > 3) tovel::fatal("a weapon trail has four points");
  std::array<ps2f::Vec4, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (indices[i] >= table.size()) tovel::fatal("a weapon trail segment past its table");
    out[i] = table[indices[i]][point];
  }
  return out;
}

// A ramp's value moves only once its counter has reached the threshold, and it is held between 0
// and 1. The result is true while the second ramp is at zero, which step_motion_faded takes as the
// end of a burst.
bool fade_ramps(FadeRecord& record) {
  for (FadeRamp& r : record.ramps) {
    r.counter = ps2f::add(r.counter, r.rate);
    if (ps2f::le(r.threshold, r.counter)) r.value = ps2f::add(r.value, r.step);
    if (ps2f::lt(r.value, 0) || is_zero(r.value)) {
      // Stores the plain zero pattern, which the integer comparison in the return depends on.
      r.value = 0;
    } else if (ps2f::lt(ps2f::kOne, r.value)) {
      r.value = ps2f::kOne;
    }
  }
  return record.ramps[1].value == 0;
}

ListedRecord clone_four_lists(const ListedRecord& record) {
  ListedRecord out;
  out.head = record.head;
  for (std::size_t i = 0; i < record.lists.size(); ++i) {
    // Each list gets a buffer of its own length, whatever room the original had grown.
    out.lists[i].reserve(record.lists[i].size());
    out.lists[i].assign(record.lists[i].begin(), record.lists[i].end());
  }
  return out;
}

}  // namespace tovel::battle
