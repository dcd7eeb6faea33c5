/*
 * Moves drifting objects one step at a time and places them anew when they get out of reach. The
 * step advances counter and angle, moves the object by its type, and calls the respawn for types
 * 0, 1 and 3 once their limit is passed; type 2 wraps around the viewer instead. Coordinates,
 * angles and scales are float bit patterns worked on through ps2f, so plain integer arithmetic on
 * them would give wrong values.
 */
#include "tovel/world/drift.h"

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kDrift360 = 0x43B40000u;
constexpr std::uint32_t kDriftUnitsPerDegree = 0x43360B61u;  // 182.04445
constexpr std::uint32_t kDriftFloor = 0xC6C35000u;           // -25000.0
constexpr std::uint32_t kDriftWide = 0x459C4000u;            // 5000.0
constexpr std::uint32_t kDriftNear = 0x453B8000u;            // 3000.0
constexpr std::uint32_t kDriftHalfPeriod = 0x46BB8000u;      // 24000.0
constexpr std::uint32_t kDriftPeriod = 0x473B8000u;          // 48000.0
constexpr std::uint32_t kDriftFaint = 0x3F4CCCCDu;           // 0.8
constexpr std::uint32_t kDriftTwo = 0x40000000u;
constexpr std::uint32_t kDriftHalf = 0x3F000000u;

// r mod m - offset as a float.
std::uint32_t drawn(Rng& rng, std::uint32_t m, std::int32_t offset) {
  // With m 5000 and offset 2500 the result runs from -2500 to 2499. Each call takes one number
  // from the generator, so reordering calls changes everything drawn after.
  return ps2f::from_i32(static_cast<std::int32_t>(rng.next() % m) - offset);
}

// The coordinate kept within 24000 of the viewer's.
std::uint32_t around(std::uint32_t value, std::uint32_t viewer) {
  const std::uint32_t d = ps2f::sub(value, viewer);
  // Shifts by one period at most. With the viewer at 20000, a value of -10000 is 30000 below and
  // becomes 38000, now 18000 above.
  if (ps2f::lt(d, ps2f::neg(kDriftHalfPeriod))) return ps2f::add(value, kDriftPeriod);
  if (ps2f::lt(kDriftHalfPeriod, d)) return ps2f::sub(value, kDriftPeriod);
  return value;
}

}  // namespace

// Types 0 and 3 start around the player, types 1 and 2 around the origin. An unknown type keeps
// its position and speed but still gets a scale, angle and counter.
void drift_respawn(DriftObject& o, const ps2f::Vec4& player, Rng& rng) {
  o.scale_x = o.scale_y = kDriftTwo;
  switch (o.type) {
    case 0:
      o.alpha = kDriftFaint;
      o.x = ps2f::add(player.x, drawn(rng, 5000, 2500));
      o.y = ps2f::add(player.y, drawn(rng, 5000, 2500));
      o.z = ps2f::add(player.z, drawn(rng, 400, 200));
      o.speed = static_cast<std::int32_t>(rng.next() % 15 + 5);
      break;
    case 1:
      o.x = drawn(rng, 25000, 12500);
      o.y = drawn(rng, 25000, 12500);
      o.z = ps2f::neg(drawn(rng, 300, 0));
      // The draw above gives 0 to -299, so the height ends between -800 and -1099.
      o.z = ps2f::sub(o.z, 0x44480000u);  // - 800.0
      o.speed = static_cast<std::int32_t>(rng.next() % 100 + 100);
      break;
    case 2:
      o.scale_x = o.scale_y = kDriftHalf;
      o.x = drawn(rng, 15000, 7500);
      o.y = drawn(rng, 15000, 7500);
      o.z = 0;
      o.speed = static_cast<std::int32_t>(rng.next() % 20 + 60);
      break;
    case 3: {
      o.alpha = kDriftFaint;
      auto beside = [&rng](std::uint32_t base) {
        const std::uint32_t d = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 1000 + 500));
        // Remainders 0 to 50 go to the lower side, 51 of 100. The distance is 500 to 1499 on each
        // axis, so the object doesn't appear right at the player.
        return rng.next() % 100 < 51 ? ps2f::sub(base, d) : ps2f::add(base, d);
      };
      o.x = beside(player.x);
      o.y = beside(player.y);
      o.z = ps2f::add(player.z, drawn(rng, 400, 200));
      o.speed = static_cast<std::int32_t>(rng.next() % 15 + 20);
      break;
    }
    default:
      break;
  }
  o.angle = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 360));
  // A period of zero counts as 1, since a remainder by zero is undefined; the counter is then 0.
  o.counter = static_cast<std::uint16_t>(rng.next() % (o.period == 0 ? 1u : o.period));
}

void drift_step(DriftObject& o, const ps2f::Vec4& player, Rng& rng, const GroundHeight* ground) {
  // 1. Counter, angle and its radians.
  const std::uint32_t period = o.period == 0 ? 1u : o.period;
  o.counter = static_cast<std::uint16_t>((o.counter + 1u) % period);
  o.angle = ps2f::add(o.angle, o.angle_step);
  if (o.angle == kDrift360) o.angle = 0;
  // Degrees become units of which 65536 make a full turn: 90 degrees give 16384.
  const std::int32_t units = ps2f::to_i32(ps2f::mul(o.angle, kDriftUnitsPerDegree));
  o.radians = chara::world_angle_to_radians(units);

  // 2. The drift of the kind, and whether it went out of reach.
  const std::uint32_t speed = ps2f::from_i32(o.speed);
  bool respawn = false;
  switch (o.type) {
    case 1:
      o.y = ps2f::sub(o.y, speed);
      respawn = ps2f::lt(o.y, kDriftFloor);
      break;
    case 2:
      o.x = around(ps2f::sub(o.x, speed), player.x);
      o.y = around(ps2f::sub(o.y, speed), player.y);
      if (ground) {
        const std::uint32_t h = ground->height_at(o.x, o.y);
        // Ground below zero is raised to zero. Without a ground source the height is left as it
        // was.
        o.z = ps2f::lt(h, 0) ? 0 : h;
      }
      break;
    case 0:
    case 3: {
      o.x = ps2f::add(o.x, speed);
      const std::uint32_t dx = ps2f::sub(o.x, player.x), dy = ps2f::sub(o.y, player.y);
      const std::uint32_t d = ps2f::sqrt(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
      // Measured in the plane, without height. A type 3 object at offsets 1800 and 2400 is exactly
      // 3000 away and stays; anything farther respawns. The new places lie well inside both
      // limits, so an object doesn't respawn again at once.
      respawn = ps2f::lt(o.type == 0 ? kDriftWide : kDriftNear, d);
      break;
    }
    default:
      break;
  }
  // 3. Afresh around the player.
  if (respawn) drift_respawn(o, player, rng);
}

}  // namespace tovel::world
