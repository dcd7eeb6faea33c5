// The placement steps of the field generator: the dungeon entrance, the lake, the
// scattered objects, the rows of trees, the ground covers and the start. Each draws its
// site cells from the field's generator in the console's order and tests them against
// the occupancy grids before it records anything.
#include <bit>

#include <fmt/format.h>

#include "field/builder.h"
#include "field/floats.h"
#include "field/members.h"
#include "tovel/data/ps2f.h"

namespace tovel::field {
namespace {

constexpr std::uint32_t kCellSize = f32(600.0f);
constexpr std::uint32_t kSiteMiddle = f32(600.0f);
constexpr std::uint32_t kSiteSize = f32(1200.0f);
constexpr std::uint32_t kNear = f32(8000.0f);
constexpr std::uint32_t kStartDistance = f32(7000.0f);
constexpr std::uint32_t kFlatSpread = f32(64.0f);
constexpr std::uint32_t kLimit = 0x1000000;  // attempts of the steps that must succeed
constexpr std::uint32_t kScatterFailures = 300;


// Bits of an object's flags. 0x2 asks for the ground under it to be levelled, 0x4 does so for Sub
// objects alone, and 0x8 asks for a site that is already nearly flat. In place_objects the first
// two take precedence over 0x8.
constexpr std::uint32_t kLevelsFlag = 0x2, kSubLevelsFlag = 0x4, kFlatFlag = 0x8;

// Which corners of a step's draws pass its test, decided before the step draws.
struct SiteTable {
  std::uint32_t ny = 0;
  std::vector<bool> pass;
  bool any = false;

  template <class Test>
  SiteTable(std::uint32_t nx, std::uint32_t ny_, Test&& test) : ny(ny_), pass(std::size_t(nx) * ny_) {
    for (std::uint32_t x = 0; x < nx; ++x)
      for (std::uint32_t y = 0; y < ny; ++y) any |= pass[std::size_t(x) * ny + y] = test(x, y);
  }
  // There is no bounds check: y must be below ny and x below the nx given at construction, or the
  // index names another corner or runs off the end.
  bool at(std::uint32_t x, std::uint32_t y) const { return pass[std::size_t(x) * ny + y]; }
};

std::uint32_t square(std::uint32_t v) { return ps2f::mul(v, v); }

// sqrt(((ax - bx)^2 + (ay - by)^2) + az^2), the console's placement distance.
std::uint32_t distance(const FieldTable& t, std::uint32_t ax, std::uint32_t ay, std::uint32_t bx, std::uint32_t by,
                       std::uint32_t z) {
  using ps2f::add, ps2f::sub;
  return placement_sqrt(t, add(add(square(sub(ax, bx)), square(sub(ay, by))), square(z)));
}

// Sites are 1200 wide, so site 0 has its middle at 600 and site 39 at 47400.
std::uint32_t site_middle(std::uint32_t x) {
  return ps2f::add(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(x)), kSiteSize), kSiteMiddle);
}

}  // namespace

// Marks the object's sites as taken in f.check, then records it. A level object gets z = 0; any
// other samples the ground at its centre, so map and check3 must hold their values for that spot
// by now. The object keeps a pointer to info, so the table must outlive the field. The returned
// reference lasts only until f.objects grows again.
const Object& Builder::place_object(ObjectKind kind, std::size_t index, const FieldObject& info, std::uint32_t x,
                                    std::uint32_t y, bool level) {
  Object o;
  o.kind = kind;
  o.index = index;
  o.info = &info;
  o.x = x;
  o.y = y;
  o.w = static_cast<std::uint32_t>(info.extent_a);
  o.h = static_cast<std::uint32_t>(info.extent_b);
  set(f.check, x, y, o.w, o.h);
  o.pos = {centre(x, o.w), centre(y, o.h)};
  o.cell = {ps2f::to_i32(ps2f::div(o.pos[0], kCellSize)), ps2f::to_i32(ps2f::div(o.pos[1], kCellSize))};
  o.level = level;
  o.z = level ? 0 : ground_height(f.map, f.check3, o.pos[0], o.pos[1]);
  f.objects.push_back(o);
  return f.objects.back();
}

Step<> Builder::place_entrance(const FieldObject& info) {
  auto size = extents(info, "enter_objects", field_type(), 0);
  if (!size) return std::unexpected(size.error());
  const auto [w, h] = *size;
  // Without a preset the distance is measured from 0, 0, 0.
  const auto [px, py, pz] = preset.value_or(std::array<std::uint32_t, 3>{});
  const std::int32_t event = f.params.event;
  auto passes = [&](std::uint32_t x, std::uint32_t y) {
    if (!clear(f.mnt, x, y, w, h) || !clear(f.check, x, y, w, h)) return false;
    // Event 0 takes any clear site, event 14 only one nearer than 8000, and the other events only
    // one at 8000 or beyond. A zero or negative distance counts as near.
    if (event == 0) return true;
    const std::uint32_t d = distance(table, px, py, centre(x, w), centre(y, h), pz);
    const bool near = negative(d) || zero_exponent(d) || ps2f::lt(d, kNear);
    return event == 14 ? near : !near;
  };
  // The test depends on the cell alone and nothing changes while the step draws, so it
  // is made once per cell; when no cell passes, the console's 2^24 attempts all fail.
  const SiteTable sites(40 - w, 40 - h, passes);
  if (!sites.any) return std::unexpected(FieldError::no_site("dungeon entrance"));
  for (std::uint32_t attempt = 0; attempt < kLimit; ++attempt) {
    // The x draw is complete before the y draw starts, and a rejected attempt still uses up both.
    // Merging them into the arguments of one call would leave their order open.
    const std::uint32_t x = draw() % (40 - w), y = draw() % (40 - h);
    if (!sites.at(x, y)) continue;
    if (info.flags & kLevelsFlag) {
      level_region(x, y, w, h);
      set(f.check3, x, y, w, h);
    }
    const Object& o = place_object(ObjectKind::Entrance, 0, info, x, y, true);
    // place_start measures its distance from this position, so the entrance has to be placed
    // before the start is chosen.
    f.dungeon_pos = {o.pos[0], o.pos[1], 0};
    f.entrance = {x, y};
    return {};
  }
  return std::unexpected(FieldError::no_site("dungeon entrance"));
}

// Draws the list entry first, then looks for a clear block of 3 x 3 sites and puts the lake's
// corner on the middle one. Corners run from 0 to 36, so a block ends at site 38 at the latest.
Step<> Builder::place_lake(const ObjectList& list, std::string_view list_name) {
  if (list.empty()) return std::unexpected(FieldError::table(fmt::format("{}[{}] is empty", list_name, field_type())));
  const std::size_t index = draw() % list.size();
  if (auto size = extents(list[index], list_name, field_type(), index); !size) return std::unexpected(size.error());
  const SiteTable sites(37, 37, [&](std::uint32_t x, std::uint32_t y) {
    return clear(f.mnt, x, y, 3, 3) && clear(f.check, x, y, 3, 3);
  });
  if (!sites.any) return std::unexpected(FieldError::no_site("lake"));
  for (std::uint32_t attempt = 0; attempt < kLimit; ++attempt) {
    const std::uint32_t x = draw() % 37, y = draw() % 37;
    if (!sites.at(x, y)) continue;
    // Only the middle site is marked in check3, while the whole block is taken in check, which
    // keeps later steps that test check off the shore.
    f.check3[(x + 1) * 40 + (y + 1)] = 1;
    flatten(2 * x, 2 * y, 9, 9);
    set(f.check, x, y, 3, 3);
    place_object(ObjectKind::Lake, index, list[index], x + 1, y + 1, true);
    return {};
  }
  return std::unexpected(FieldError::no_site("lake"));
}

// A count of 0 returns before any draw, so an empty list is an error only when something is to be
// placed from it. Each object draws its entry once and keeps it while it tries site after site.
Step<> Builder::place_objects(ObjectKind kind, const ObjectList& list, std::string_view list_name,
                              std::uint32_t count) {
  if (count == 0) return {};
  if (list.empty())
    return std::unexpected(
        FieldError::table(fmt::format("{}[{}] is empty with {} objects to place", list_name, field_type(), count)));
  // Counts failures over the whole call, not for each object. If the first object fails 299 times
  // and is then placed, one failure of the second ends the step, without an error and with one
  // object placed.
  std::uint32_t failures = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::size_t index = draw() % list.size();
    const FieldObject& info = list[index];
    auto size = extents(info, list_name, field_type(), index);
    if (!size) return std::unexpected(size.error());
    const auto [w, h] = *size;
    const auto flags = static_cast<std::uint32_t>(info.flags);
    for (;;) {
      const std::uint32_t x = draw() % (40 - w), y = draw() % (40 - h);
      bool ok;
      // An object with either levelling flag needs its sites clear in both mnt and check. A flat
      // one needs that and a small height spread as well. The rest test check alone, so they may
      // stand on sites marked in mnt.
      if (flags & (kLevelsFlag | kSubLevelsFlag)) {
        ok = clear(f.mnt, x, y, w, h) && clear(f.check, x, y, w, h);
      } else if (flags & kFlatFlag) {
        ok = clear(f.mnt, x, y, w, h);
        if (ok) {
          std::uint32_t largest = f32(-65535.0f), smallest = f32(65535.0f);
          // Both ends are included, because a site's far edge is a row of height points too: x = 5
          // and w = 1 read points 10, 11 and 12.
          for (std::uint32_t X = 2 * x; X <= 2 * (x + w); ++X)
            for (std::uint32_t Y = 2 * y; Y <= 2 * (y + h); ++Y) {
              std::uint32_t v = work[(X % 80) * 80 + Y % 80];
              // Turns minus zero and denormals into plain 0 before they are compared.
              if (zero_exponent(v)) v = 0;
              if (ps2f::lt(largest, v)) largest = v;
              if (ps2f::lt(v, smallest)) smallest = v;
            }
          const std::uint32_t spread = ps2f::sub(largest, smallest);
          ok = zero_exponent(spread) || negative(spread) || ps2f::le(spread, kFlatSpread);
        }
        ok = ok && clear(f.check, x, y, w, h);
      } else {
        ok = clear(f.check, x, y, w, h);
      }
      if (!ok) {
        if (++failures == kScatterFailures) return {};
        continue;
      }
      // A Sub object levels its ground for 0x2 or 0x4, other kinds for 0x2 alone. With only 0x4
      // set, another kind still had to pass the stricter site test above, but its ground keeps its
      // shape and place_object samples its height.
      const bool levels = kind == ObjectKind::Sub ? (flags & (kLevelsFlag | kSubLevelsFlag)) != 0
                                                  : (flags & kLevelsFlag) != 0;
      if (levels) {
        set(f.check3, x, y, w, h);
        level_region(x, y, w, h);
      }
      place_object(kind, index, info, x, y, levels);
      break;
    }
  }
  return {};
}

// A row covers n + 3 sites along x, with n from 0 to 2. The first tree is entry 0 or 1, the n + 1
// middle ones are entry 2 or 3, and the last is entry 4. With n = 1 and x = 10 the trees stand at
// 10, 11, 12 and 13. Failures add up over all rows, as in place_objects.
Step<> Builder::place_tree_rows(const ObjectList& list, std::uint32_t count) {
  if (count == 0) return {};
  if (list.size() < 5)
    return std::unexpected(FieldError::table(
        fmt::format("tree_objects[{}] has {} entries for rows of trees, fewer than 5", field_type(), list.size())));
  // The five entries are checked before the first draw, so a bad one is reported even if no row
  // would have picked it.
  for (std::size_t i = 0; i < 5; ++i)
    if (auto size = extents(list[i], "tree_objects", field_type(), i); !size) return std::unexpected(size.error());
  std::uint32_t failures = 0;
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint32_t n = draw() % 3;
    for (;;) {
      const std::uint32_t x = draw() % (37 - n), y = draw() % 39;
      if (!clear(f.mnt, x, y, n + 3, 1) || !clear(f.check, x, y, n + 3, 1)) {
        if (++failures == kScatterFailures) return {};
        continue;
      }
      flatten(2 * x, 2 * y, 3 * n + 9, 3);
      set(f.check3, x, y, n + 3, 1);
      std::vector<std::pair<std::uint32_t, std::size_t>> trees;  // site x and entry
      trees.push_back({x, draw() & 1});
      for (std::uint32_t k = 0; k <= n; ++k) trees.push_back({x + 1 + k, (draw() & 1) | 2});
      trees.push_back({x + n + 2, 4});
      for (const auto& [tx, entry] : trees) place_object(ObjectKind::Tree, entry, list[entry], tx, y, true);
      break;
    }
  }
  return {};
}

// Gives one cover to each site that is neither 1 in the second layer of check nor marked in
// check3. Such a site uses two draws, the first for the quadrant and the second for the mesh, so
// both the x-then-y walk and the skip test shape the generator's sequence.
Step<> Builder::place_covers() {
  const auto names = cover_meshes(table, field_type());
  for (std::uint32_t x = 0; x < 40; ++x)
    for (std::uint32_t y = 0; y < 40; ++y) {
      const std::size_t i = std::size_t(x) * 40 + y;
      if (f.check[kSiteCells + i] == 1 || f.check3[i] != 0) continue;
      if (names.empty())
        return std::unexpected(FieldError::table(fmt::format("small_mesh_names[{}] is empty", field_type())));
      const std::uint32_t a = draw(), b = draw();
      f.covers.push_back({x, y, a & 3, names[b % names.size()]});
    }
  return {};
}

Step<> Builder::place_start() {
  const bool guarded = f.params.event != 0 && f.params.protect;
  constexpr std::uint32_t kMinusZero = 0x80000000u;
  // With no entrance recorded the distance is taken from the origin, so a guarded start then
  // avoids the corner there: site (0, 0) is only about 849 away, short of the 7000 needed.
  const auto [dx, dy, dz] = f.dungeon_pos.value_or(std::array{kMinusZero, kMinusZero, kMinusZero});
  // Which blocks can start the player, decided once: the pass loop only draws lots for
  // them, so when there is none the console's 2^24 passes end in this same error.
  std::array<bool, kSiteCells> free{}, accepted{};
  bool any = false;
  for (std::uint32_t x = 0; x < 40; ++x)
    for (std::uint32_t y = 0; y < 40; ++y) {
      // At the edges the 2 x 2 block reads into layer 1 or the next column.
      const std::size_t i = std::size_t(x) * 40 + y;
      free[i] = f.check[i] == 0 && f.check[i + 40] == 0 && f.check[i + 1] == 0 && f.check[i + 41] == 0;
      if (!free[i]) continue;
      if (guarded) {
        const std::uint32_t d = distance(table, site_middle(x), site_middle(y), dx, dy, dz);
        accepted[i] = !zero_exponent(d) && ps2f::lt(kStartDistance, d);
      } else {
        accepted[i] = true;
      }
      any = any || accepted[i];
    }
  if (!any) return std::unexpected(FieldError::no_site("start"));
  for (std::uint32_t pass = 0; pass < kLimit; ++pass)
    for (std::uint32_t y = 0; y < 40; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) {
        const std::size_t i = std::size_t(x) * 40 + y;
        // The order of the tests matters. A block that is not free uses no draw, but a free one
        // uses its draw even when its distance rules it out, so moving accepted forward would
        // shift every later draw. Remainders 96 to 99 win, 4 in 100.
        if (!free[i] || draw() % 100 <= 95 || !accepted[i]) continue;
        f.start = {x, y};
        f.start_pos = {site_middle(x), site_middle(y), 0};
        return {};
      }
  return std::unexpected(FieldError::no_site("start"));
}

}  // namespace tovel::field
