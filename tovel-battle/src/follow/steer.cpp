/*
 * Finds a heading round walls by casting rays. steer_around tries the straight line to the target,
 * then six probes, three to each side, and choose turns their results into a heading. The answer
 * is 0 for a clear path, 1 or 2 for a turn and -1 when all six probes are blocked; unstick reads
 * the same values and works out the hold count. Nothing is stored here, so hold must be carried
 * from call to call outside.
 */
#include "tovel/battle/follow/steer.h"

#include <array>
#include <bit>
#include <utility>

#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"

namespace tovel::battle::follow {

namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;
// The member motion's wall mask, the one its own walk tests walls with.
constexpr std::uint32_t kWallMask = 0x40000001u;
constexpr std::uint32_t kOneAndHalf = 0x3FC00000u;  // 1.5
constexpr std::uint32_t kLift = 0x42C60000u;        // 99.0
constexpr std::uint32_t kExtraFactor = 0x3F8CCCCDu;  // 1.1
constexpr std::uint32_t kTwo = 0x40000000u;
constexpr std::int32_t kEighth = 8192;
constexpr std::int32_t kWide = 0x4800;

// The product taken in double and rounded to a float once, as the probe lengths are.
std::uint32_t scaled(double factor, std::uint32_t length) {
  return std::bit_cast<std::uint32_t>(static_cast<float>(factor * std::bit_cast<float>(length)));
}

// The narrowing to int16 wraps a sum past a half turn: 30000 + 8192 = 38192 becomes -27344.
std::uint32_t radians(std::int32_t angle) { return angle_to_radians(static_cast<std::int16_t>(angle)); }

ps2f::Vec4 plus(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), a.w};
}

bool hits(BattleWorld& world, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  return world.ray_distance(from, to, kWallMask, true) != kMinusOne;
}

// The turn the six probe results pick, and the answer that goes with it.
Steer choose(const std::array<int, 6>& s, std::int32_t g, std::int32_t c) {
  std::int32_t x = 0;
  std::int32_t answer = 1;
  // A result of 2 means the probe is blocked, 1 that it is open but its end cannot see the target,
  // 0 that both are clear. The first open probe wins, unless it is a 1 and the next is a 0: {1, 0,
  // ...} turns by +8192, {1, 1, ...} by -8192.
  if (s[0] != 2) {
    x = s[0] != 0 && s[1] == 0 ? kEighth : -kEighth;
  } else if (s[1] != 2) {
    x = s[2] == 0 && s[1] != 0 ? -c : kEighth;
  } else if (s[2] != 2) {
    x = s[2] != 0 && s[3] == 0 ? c : -c;
  } else if (s[3] != 2) {
    x = s[4] == 0 && s[3] != 0 ? -kWide : c;
  } else if (s[4] != 2) {
    answer = 2;
    x = s[5] == 0 && s[4] != 0 ? kWide : -kWide;
  } else if (s[5] != 2) {
    answer = 2;
    x = kWide;
  } else {
    return {-1, 0};
  }
  return {answer, radians(g + x)};
}

}  // namespace

// Heading 0 points to -y and a quarter turn to +x, which is why direction_angle adds 0x4000 to
// atan2: (1, 0) gives 0x4000, and sin and -cos of that give (1, 0) back.
ps2f::Vec4 heading_offset(std::uint32_t heading, std::uint32_t length) {
  return {ps2f::mul(length, libm::sinf(heading)), ps2f::neg(ps2f::mul(length, libm::cosf(heading))), 0, 0};
}

std::int16_t direction_angle(const ps2f::Vec4& d) {
  return static_cast<std::int16_t>(radians_to_angle(libm::atan2f(d.y, d.x)) + 0x4000);
}

Steer steer_around(BattleWorld& world, const SteerProbe& probe, const ps2f::Vec4& target) {
  const std::int32_t g = direction_angle({ps2f::sub(target.x, probe.from.x), ps2f::sub(target.y, probe.from.y), 0, 0});
  ps2f::Vec4 origin = probe.from;
  origin.z = ps2f::add(origin.z, probe.lift);
  const std::uint32_t l = probe.length;
  if (!hits(world, origin, plus(origin, heading_offset(radians(g), ps2f::mul(kOneAndHalf, l))))) return {0, 0};
  const std::int32_t c = radians_to_angle(0x3F8DB70Du);  // 1.1071488
  // With the 45 degree and atan(2) turns, these lengths put the probe ends l ahead and l or 2l to
  // the side.
  const std::uint32_t near = scaled(1.4142135623730951, l);
  const std::uint32_t far = scaled(2.23606797749979, l);
  const std::uint32_t wide = ps2f::mul(kTwo, l);
  const std::array<std::pair<std::uint32_t, std::int32_t>, 6> probes{{
      {near, g - kEighth},
      {near, g + kEighth},
      {far, g - c},
      {far, g + c},
      {wide, g - kWide},
      {wide, g + kWide},
  }};
  std::array<int, 6> s{};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const ps2f::Vec4 end = plus(origin, heading_offset(radians(probes[i].second), probes[i].first));
    s[i] = hits(world, origin, end) ? 2 : hits(world, end, target) ? 1 : 0;
  }
  return choose(s, g, c);
}

bool probe_ahead(BattleWorld& world, std::uint8_t volume, const ps2f::Vec4& from, std::uint32_t heading,
                 std::uint32_t step, std::uint32_t extra_step) {
  ps2f::Vec4 origin = from;
  origin.z = ps2f::add(origin.z, kLift);
  const std::uint32_t length =
      volume != 0 ? ps2f::mul(kOneAndHalf, step) : ps2f::add(step, ps2f::mul(kExtraFactor, extra_step));
  return hits(world, origin, plus(origin, heading_offset(heading, length)));
}

Unstick unstick(std::int32_t answer, std::int16_t hold) {
  if (answer == 0) return {hold > 5 ? std::int16_t{5} : hold, false};
  if (answer != 1 && answer != 2) return {hold, false};
  // A new hold starts at 30 or 60 and reports true; while it runs, answer 2 sets it back to 60 and
  // answer 1 leaves it.
  if (hold < 1) return {answer == 2 ? std::int16_t{60} : std::int16_t{30}, true};
  return {answer == 2 ? std::int16_t{60} : hold, false};
}

}  // namespace tovel::battle::follow
