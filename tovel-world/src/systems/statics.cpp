/*
 * Turns one update message into draw commands for the static objects, without changing their
 * state. Operation 3 draws the records of one type, 4 a range of indexes, 5 the records of a type
 * below an id, and 6 every record. Other operations draw nothing.
 */
#include "tovel/world/systems/statics.h"

#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::systems {

namespace {

constexpr std::uint8_t kStaticsKind = 0;
constexpr std::uint8_t kApartPass = 3;

bool set_apart(const StaticsObjects& s, std::uint64_t id) {
  return std::find(s.apart.begin(), s.apart.end(), id) != s.apart.end();
}

// Whether a record set apart shows: always without a radius, else while the view stands
// within it.
bool near_enough(const StaticsRecord& r, const AmbientContext& view) {
  if (ps2f::detail::exponent(r.radius) == 0) return true;
  const ps2f::Vec4 d = wrap_into_box(r.position, view.viewer, view.box);
  const std::uint32_t distance = battle::distance_2d(view.precision, d, ps2f::Vec4{0, 0, 0, ps2f::kOne});
  return ps2f::lt(distance, r.radius);
}

}  // namespace

void statics_step(const StaticsObjects& s, const UpdateMessage& m, FrameContext& frame, const AmbientContext& view) {
  const std::uint8_t type = m.bytes[1];
  switch (m.operation()) {
    case 3:
      for (const StaticsRecord& r : s.records) {
        if (r.type != type) continue;
        // Only pass 3 looks at the apart list. A record in it is drawn with code 2 instead of 1,
        // and only while near enough.
        if (type != kApartPass || !set_apart(s, r.id)) {
          push_draw(frame, kStaticsKind, 1, 0, r.id);
        } else if (near_enough(r, view)) {
          push_draw(frame, kStaticsKind, 2, 0, r.id);
        }
      }
      break;
    case 4:
      // The end is left out: 29 and 34 draw indexes 29 to 33.
      for (std::uint64_t i = m.u64_at(8); i < m.u64_at(16); ++i) {
        push_draw(frame, kStaticsKind, static_cast<std::uint16_t>(m.bytes[1] + 1), 0, i);
      }
      break;
    case 5:
      for (const StaticsRecord& r : s.records) {
        if (r.type == type && r.id < m.u64_at(8)) {
          push_draw(frame, kStaticsKind, static_cast<std::uint16_t>(m.bytes[2] + 1), 0, r.id);
        }
      }
      break;
    case 6: {
      // Low byte first: bytes 20 and 1 make 276.
      const auto argument = static_cast<std::uint16_t>(m.bytes[2] | m.bytes[3] << 8);
      for (std::uint64_t i = 0; i < s.records.size(); ++i) push_draw(frame, kStaticsKind, 3, argument, i);
      break;
    }
    default:
      break;
  }
}

}  // namespace tovel::systems
