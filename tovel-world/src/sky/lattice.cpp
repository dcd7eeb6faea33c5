/*
 * Turns a ring of point rows into coloured strips with a fading alpha and one depth value, then
 * ages every row by one. A build therefore changes the lattice: countdowns drop and the tail may
 * move. The ribbon path fills a temporary lattice from a boss ribbon, builds it and stores the
 * aged state back, so the fade carries on from call to call.
 */
#include "tovel/world/sky/lattice.h"

#include <bit>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/boss_records.h"

namespace tovel::sky {
namespace {

struct LatticeColour {
  std::uint8_t red, green, blue;
};
constexpr std::array<LatticeColour, 8> kLatticePalette = {{{0xF0, 0xF0, 0xF0},
                                                           {0x00, 0xF0, 0xF0},
                                                           {0xF0, 0x80, 0x00},
                                                           {0x00, 0x00, 0xF0},
                                                           {0xF0, 0x00, 0x00},
                                                           {0x00, 0xF0, 0x00},
                                                           {0xF0, 0xF0, 0x00},
                                                           {0xF0, 0x00, 0xF0}}};

std::uint8_t row_alpha(std::int16_t countdown) {
  // Full strength from 5 upwards, then a linear fall in whole numbers: 3 gives 144 / 5 = 28, and 0
  // or less gives 0.
  return static_cast<std::uint8_t>(countdown >= 5 ? 48 : countdown > 0 ? countdown * 48 / 5 : 0);
}

LatticePoint point_of(const ps2f::Vec4& v) { return {{v.x, v.y}, v.z, v.w}; }

}  // namespace

Lattice::Built Lattice::build() {
  if (head >= kLatticeRows) fatal(fmt::format("index out of range: the lattice's head row {}", head));
  if (points_per_row == 0 || points_per_row > 3) {
    fatal(fmt::format("index out of range: a lattice row of {} points", points_per_row));
  }
  // A tail past the ring would never be met by the walk from the head.
  if (tail >= kLatticeRows) fatal(fmt::format("index out of range: the lattice's tail row {}", tail));
  Built out;
  // Equal head and tail mean there is nothing to draw, and a single point has no width. The ageing
  // below runs all the same.
  if (head != tail && points_per_row > 1) {
    const LatticeColour paint = kLatticePalette[colour & 7u];
    // With three points a row the middle one belongs to two strips; this lets its depth into the
    // sum only once.
    std::array<std::array<bool, 3>, kLatticeRows> counted{};
    std::uint32_t sum = 0;
    out.vertices.reserve(2 * (points_per_row - 1) * kLatticeRows);
    auto append = [&](std::size_t r, std::size_t p, std::uint8_t start) {
      out.vertices.push_back({rows[r][p], paint.red, paint.green, paint.blue, row_alpha(countdowns[r]), start});
      if (!counted[r][p]) {
        counted[r][p] = true;
        sum = ps2f::add(sum, rows[r][p].depth);
      }
    };
    for (std::size_t b = 0; b + 1 < points_per_row; ++b) {
      const auto h = static_cast<std::size_t>(head);
      // The first two vertices of each strip carry the start mark, which separates it from the
      // strip before.
      append(h, b, 1);
      append(h, b + 1, 1);
      // Goes upwards with wrap and stops after the tail row is added: in a ring of 16, head 14 and
      // tail 1 visit 14, 15, 0, 1.
      for (std::size_t r = (h + 1) % kLatticeRows;; r = (r + 1) % kLatticeRows) {
        append(r, b, 0);
        append(r, b + 1, 0);
        if (r == tail) break;
      }
    }
    const std::size_t pairs = out.vertices.size() / 2;
    // A hidden lattice loses its vertices but goes on ageing, so it does not return with old rows
    // at full strength.
    if (pairs < 2 || visible == 0) {
      out.vertices.clear();
    } else {
      out.depth = ps2f::div(sum, ps2f::mul(std::bit_cast<std::uint32_t>(2.0f),
                                           ps2f::from_i32(static_cast<std::int32_t>(pairs))));
    }
  }
  std::size_t spent = 0;
  for (std::int16_t& c : countdowns) {
    // The tail steps back once, on the frame a row reaches zero; rows already spent do not move
    // it. From 0 it wraps to 15.
    if (c > 0 && --c == 0) tail = (tail - 1) & 15;
    if (c <= 0) ++spent;
  }
  // With every row spent the ring is marked empty, and later builds draw nothing until head and
  // tail differ again.
  if (spent == kLatticeRows) tail = head;
  pushed = 0;
  return out;
}

Lattice::Built build_ribbon_strip(world::BossRibbon& ribbon) {
  Lattice lattice;
  for (std::size_t r = 0; r < kLatticeRows; ++r) {
    const world::BossRibbon::Sample& s = ribbon.samples[r];
    lattice.rows[r] = {point_of(s.a), point_of(s.b), point_of(s.c)};
    // Read as signed, so a ring word of 0x8000 or more counts as spent.
    lattice.countdowns[r] = static_cast<std::int16_t>(ribbon.ring[r]);
  }
  lattice.points_per_row = ribbon.mode;
  lattice.head = ribbon.head;
  lattice.tail = ribbon.tail;
  lattice.colour = ribbon.colour_index;
  Lattice::Built built = lattice.build();
  // The lattice is local, so its aged countdowns and tail have to be copied back or the ribbon
  // would never fade. The head needs no copy because building leaves it alone.
  for (std::size_t r = 0; r < kLatticeRows; ++r) ribbon.ring[r] = static_cast<std::uint16_t>(lattice.countdowns[r]);
  ribbon.tail = lattice.tail;
  return built;
}

}  // namespace tovel::sky
