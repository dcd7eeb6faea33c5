#include "tovel/data/field/generate.h"

#include <algorithm>
#include <bit>
#include <optional>

#include <fmt/format.h>

#include "field/builder.h"
#include "field/floats.h"
#include "field/members.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel {
namespace field {
namespace {

constexpr std::uint32_t kTwo = f32(2.0f), kThree = f32(3.0f), kMinusThree = f32(-3.0f), kTen = f32(10.0f);
constexpr std::uint32_t kEventSite = f32(24600.0f);
constexpr std::uint32_t kHillIterations = 0x1000000;
constexpr int kHillAttempts = 100;

// A spline value stamped on the ground: below zero it is +0; a zero-exponent value stays.
constexpr std::uint32_t ground_value(std::uint32_t v) {
  return !zero_exponent(v) && (v & 0x80000000u) ? 0 : v;
}

// The console's five-knot spline, evaluated at 1, 2, ... in turn.
class Spline {
 public:
  Spline(const std::array<std::uint32_t, 5>& y, std::uint32_t points) {
    using namespace ps2f;
    const auto e = static_cast<std::int32_t>(points / 4), r = static_cast<std::int32_t>(points);
    // Up to three points the first three spans are 0 (e is 0 then), and every quotient by
    // them takes the zero-divisor rule.
    knots_ = {0, e, 2 * e, 3 * e, r};
    spans_ = {from_i32(e), from_i32(e), from_i32(e), from_i32(r - 3 * e), kTen};
    std::array<std::uint32_t, 6> dy{}, m{};
    for (std::size_t j = 1; j <= 4; ++j) dy[j] = sub(y[j], y[j - 1]);
    m[0] = dy[1];
    for (std::size_t j = 1; j <= 4; ++j)
      m[j] = div(add(mul(dy[j], spans_[j]), mul(dy[j + 1], spans_[j - 1])), add(spans_[j - 1], spans_[j]));
    for (std::size_t k = 0; k < 5; ++k) {
      const std::uint32_t y0 = y[k], y1 = y[std::min<std::size_t>(k + 1, 4)];
      a_[k] = add(m[k + 1], add(m[k], sub(mul(kTwo, y0), mul(kTwo, y1))));
      b_[k] = sub(sub(add(mul(kMinusThree, y0), mul(kThree, y1)), mul(kTwo, m[k])), m[k + 1]);
      c_[k] = m[k];
      d_[k] = y0;
    }
  }

  // The column splines test their first segment once before they are evaluated.
  void skip_empty_first_segment() { step_at(0); }

  std::uint32_t next() {
    using namespace ps2f;
    ++counter_;
    step_at(counter_);
    const std::uint32_t s = div(from_i32(counter_ - knots_[segment_]), spans_[segment_]);
    const std::uint32_t s2 = mul(s, s), s3 = mul(s, s2);
    return add(add(add(mul(a_[segment_], s3), mul(b_[segment_], s2)), mul(c_[segment_], s)), d_[segment_]);
  }

 private:
  void step_at(std::int32_t t) {
    if (!ps2f::le(ps2f::add(ps2f::from_i32(knots_[segment_]), spans_[segment_]), ps2f::from_i32(t))) return;
    if (++segment_ > 4) fatal("a hill spline ran past its last segment");
  }

  std::array<std::int32_t, 5> knots_{};
  std::array<std::uint32_t, 5> spans_{}, a_{}, b_{}, c_{}, d_{};
  std::int32_t counter_ = 0;
  std::size_t segment_ = 0;
};

using ControlGrid = std::array<std::array<std::uint32_t, 5>, 5>;

// The hill's 25 control values, drawn row by row: the outer values of each row and the
// whole first and last rows below 128, the inner ones below 768.
ControlGrid control_grid(Builder& b) {
  ControlGrid grid{};
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t k = 0; k < 5; ++k) {
      const bool low = i == 0 || i == 4 || k == 0 || k == 4;
      grid[i][k] = ps2f::from_i32(static_cast<std::int32_t>(b.draw() % (low ? 128u : 768u)));
    }
  return grid;
}

// The heights of one hill, hill[j][k] for j and k below size: a spline through each row
// of the grid, then one through each column of those. They take no draws, so a hill
// that finds no place is never evaluated.
std::vector<std::uint32_t> hill_heights(const ControlGrid& grid, std::uint32_t size) {
  std::array<std::vector<std::uint32_t>, 5> rows;
  for (std::size_t i = 0; i < 5; ++i) {
    Spline s(grid[i], size);
    for (std::uint32_t k = 0; k < size; ++k) rows[i].push_back(s.next());
  }
  std::vector<std::uint32_t> hill(std::size_t(size) * size);
  for (std::uint32_t j = 0; j < size; ++j) {
    Spline s({rows[0][j], rows[1][j], rows[2][j], rows[3][j], rows[4][j]}, size);
    s.skip_empty_first_segment();
    for (std::uint32_t k = 0; k < size; ++k) hill[std::size_t(j) * size + k] = ground_value(s.next());
  }
  return hill;
}

// Whether a rule (range, base) draws the size s: base plus a remainder below range,
// the sum wrapping as the console's does.
constexpr bool draws_size(std::uint32_t base, std::uint32_t range, std::uint32_t s) { return s - base < range; }

// A size of 80 or more the rule can draw, which no ground has room for: base itself when
// it is one, else 80. None when every size it draws is below 80.
std::optional<std::uint32_t> oversize(std::uint32_t base, std::uint32_t range) {
  std::uint32_t below = 0;
  for (std::uint32_t s = 0; s < 80; ++s) below += draws_size(base, range, s) ? 1 : 0;
  if (range <= below) return std::nullopt;
  return std::max(base, 80u);
}

// Whether any hill the loop can still draw fits: some size of the rule below 80 with a
// position whose block is free of hills.
bool hill_possible(const Builder& b, std::uint32_t base, std::uint32_t range) {
  // Hill cells below and left of each corner, so that a block is looked at in one step.
  std::array<std::array<std::uint32_t, 41>, 41> below{};
  for (std::size_t x = 0; x < 40; ++x)
    for (std::size_t y = 0; y < 40; ++y)
      below[x + 1][y + 1] = b.f.mnt[x * 40 + y] + below[x][y + 1] + below[x + 1][y] - below[x][y];
  for (std::uint32_t size = 0; size < 80; ++size) {
    if (!draws_size(base, range, size)) continue;
    const std::uint32_t half = size / 2;
    if (half == 0) return true;
    for (std::uint32_t x = 0; x < 80 - size; ++x)
      for (std::uint32_t y = 0; y < 80 - size; ++y) {
        const std::uint32_t x0 = x / 2, y0 = y / 2, x1 = x0 + half, y1 = y0 + half;
        if (below[x1][y1] - below[x0][y1] - below[x1][y0] + below[x0][y0] == 0) return true;
      }
  }
  return false;
}

Step<> hill_class_loop(Builder& b, const HillClass& c) {
  const auto range = static_cast<std::uint32_t>(c.range), base = static_cast<std::uint32_t>(c.base);
  if (c.count < 0)
    return std::unexpected(FieldError::table(fmt::format("large_hill[{}] is {}", c.count_member, c.count)));
  if (range == 0)
    return std::unexpected(FieldError::table(
        fmt::format("small_hill[{}] is 0 with {} hills to draw", c.range_member, c.count)));
  const auto too_large = [&](std::uint32_t size) -> Step<> {
    return std::unexpected(
        FieldError::table(fmt::format("small_hill[{}] gives a hill of size {}", c.range_member + 1, size)));
  };
  // A class that can no longer be met ends only in an error, however long it goes on
  // drawing: its limit's NoSite, or a size of 80 or more when the rule has one, which
  // it may never happen to draw. Such a class answers at once: with that size's error,
  // which names the member to mend, when the rule has one, else with NoSite.
  const std::optional<std::uint32_t> oversized = oversize(base, range);
  const auto unmet = [&]() -> Step<> {
    return oversized ? too_large(*oversized) : std::unexpected(FieldError::no_site("hill"));
  };
  // An iteration places one hill at most: more hills than iterations are never all made.
  if (static_cast<std::uint32_t>(c.count) > kHillIterations) return unmet();
  bool placed_since_check = true;
  auto remaining = static_cast<std::uint32_t>(c.count);
  for (std::uint32_t iteration = 1;; ++iteration) {
    const std::uint32_t size = base + b.draw() % range;
    if (size >= 80) return too_large(size);
    const ControlGrid grid = control_grid(b);
    const std::uint32_t half = size / 2;
    bool placed = false;
    std::uint32_t x = 0, y = 0;
    for (int attempt = 0; attempt < kHillAttempts && !placed; ++attempt) {
      x = b.draw() % (80 - size);
      y = b.draw() % (80 - size);
      placed = half == 0 || b.clear(b.f.mnt, x / 2, y / 2, half, half);
    }
    if (placed) {
      const std::vector<std::uint32_t> hill = hill_heights(grid, size);
      for (std::uint32_t X = 0; X < size; ++X)
        for (std::uint32_t Y = 0; Y < size; ++Y) {
          const std::size_t point = ((2 * (x / 2) + X) % 80) * 80 + (2 * (y / 2) + Y) % 80;
          b.f.map[point] = ground_value(hill[std::size_t(Y) * size + X]);
          b.f.mnt[(x / 2 + X / 2) * 40 + (y / 2 + Y / 2)] = 1;
        }
      b.f.hills.push_back({x, y, size});
      placed_since_check = true;
      if (--remaining == 0) return {};
    } else if (placed_since_check) {
      // The console would go on dropping hills until its iteration limit: hills only
      // ever add to the ground they block, so once none fits, none ever does. Only a
      // placed hill changes the answer, so it is looked at again only after one.
      placed_since_check = false;
      if (!hill_possible(b, base, range)) return unmet();
    }
    if (iteration == kHillIterations) return std::unexpected(FieldError::no_site("hill"));
  }
}

Step<const ObjectList*> object_list(const ObjectTableSet& set, std::uint32_t type) {
  const ObjectList* list = set.tables[type];
  if (!list) fatal("a field object table set without its list");
  return list;
}

}  // namespace

Step<> Builder::hills() {
  for (int which : {0, 1}) {
    const HillClass c = hill_class(table, f.params.ground, which);
    if (c.count == 0) continue;
    if (auto r = hill_class_loop(*this, c); !r) return r;
  }
  return {};
}

std::uint32_t placement_sqrt(const FieldTable& table, std::uint32_t x) {
  return table.dist_sqrt ? ps2f::sqrt(x) : libm::ieee754_sqrtf(x);
}

std::uint32_t centre(std::uint32_t x, std::uint32_t extent) {
  static constexpr std::uint32_t kSite = f32(1200.0f);
  // Halving lowers the exponent; the two lowest exponents give a signed zero.
  const std::uint32_t span = ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(extent)), kSite);
  const std::uint32_t exponent = (span >> 23) & 0xFF;
  const std::uint32_t half = exponent <= 1 ? span & 0x80000000u : span - (1u << 23);
  return ps2f::add(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(x)), kSite), half);
}

Step<std::array<std::uint32_t, 2>> extents(const FieldObject& info, std::string_view list_name,
                                           std::uint32_t field_type, std::size_t index) {
  for (std::int32_t e : {info.extent_a, info.extent_b})
    if (static_cast<std::uint32_t>(e) >= 40)
      return std::unexpected(
          FieldError::table(fmt::format("{}[{}][{}] has an extent of {}", list_name, field_type, index, e)));
  return std::array{static_cast<std::uint32_t>(info.extent_a), static_cast<std::uint32_t>(info.extent_b)};
}

bool Builder::clear(std::span<const std::uint8_t> grid, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                    std::uint32_t h) const {
  for (std::uint32_t i = 0; i < w; ++i)
    for (std::uint32_t j = 0; j < h; ++j)
      if (grid[std::size_t(x + i) * 40 + (y + j)] != 0) return false;
  return true;
}

void Builder::set(std::span<std::uint8_t> grid, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                  std::uint32_t h) {
  for (std::uint32_t i = 0; i < w; ++i)
    for (std::uint32_t j = 0; j < h; ++j) {
      const std::size_t index = std::size_t(x + i) * 40 + (y + j);
      if (index >= grid.size()) fatal("a footprint past the end of its grid");
      grid[index] = 1;
    }
}

void Builder::flatten(std::uint32_t x0, std::uint32_t y0, std::uint32_t nx, std::uint32_t ny) {
  for (std::uint32_t X = 0; X < nx; ++X)
    for (std::uint32_t Y = 0; Y < ny; ++Y) f.map[((x0 + X) % 80) * 80 + (y0 + Y) % 80] = 0;
}

}  // namespace field

std::expected<Field, FieldError> Field::generate(const FieldTable& table, const Params& params) {
  using field::Step;
  // 1. The two parameters that pick table rows, before anything is made.
  if (params.field_type > 10) return std::unexpected(FieldError::field_type(params.field_type));
  if (params.ground > 2) return std::unexpected(FieldError::ground(params.ground));
  const std::uint32_t type = params.field_type;

  // 2. The empty field.
  Field f;
  f.params = params;
  f.map.assign(field::kGridPoints, 0);
  f.check.assign(2 * field::kSiteCells, 0);
  f.check3.assign(field::kSiteCells, 0);
  f.mnt.assign(field::kSiteCells, 0);
  f.rng = {params.seed, 0};
  field::Builder b{table, f, {}, std::nullopt};

  // 3. The draws the console's earlier set-up consumed.
  if (!params.skip_init) {
    f.init_draws = field::init_draw_count(table, type, params.weather);
    for (std::uint32_t i = 0; i < f.init_draws; ++i) b.draw();
  }

  // 4. Heights, whole numbers 0 to 63.
  for (auto& h : f.map) h = ps2f::from_i32(static_cast<std::int32_t>(b.draw() % 64));

  // 5. The event field's fixed site: a flat, taken 3 x 3 block in the middle.
  if (params.event != 0) {
    for (std::uint32_t x = 19; x <= 21; ++x)
      for (std::uint32_t y = 19; y <= 21; ++y) f.check[x * 40 + y] = f.mnt[x * 40 + y] = 1;
    b.flatten(40, 40, 3, 3);
    b.preset = {field::kEventSite, field::kEventSite, 0};
  }

  // 6 to 12. Hills, then everything that stands on the ground, then the start.
  auto steps = [&]() -> Step<> {
    if (auto r = b.hills(); !r) return r;
    if (!field::listed(table.no_entrance, params.event)) {
      const ObjectList* enter = *field::object_list(table.enter_objects, type);
      if (enter->empty())
        return std::unexpected(FieldError::table(fmt::format("enter_objects[{}] is empty", type)));
      if (auto r = b.place_entrance(enter->front()); !r) return r;
    }
    if (field::listed(table.lake_fields, type))
      if (auto r = b.place_lake(**field::object_list(table.lake_objects, type), "lake_objects"); !r) return r;
    std::array<std::uint32_t, 4> counts{};
    for (std::int32_t kind = 1; kind <= 4; ++kind)
      counts[std::size_t(kind - 1)] = table.object_count(kind, static_cast<std::int32_t>(type), params.object);
    b.work = f.map;
    const std::pair<ObjectKind, const ObjectTableSet*> scattered[] = {
        {ObjectKind::Key, &table.key_objects}, {ObjectKind::Sub, &table.sub_objects},
        {ObjectKind::Base, &table.base_objects}};
    static constexpr std::string_view kNames[] = {"key_objects", "sub_objects", "base_objects"};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto [kind, set] = scattered[i];
      if (auto r = b.place_objects(kind, **field::object_list(*set, type), kNames[i], counts[i]); !r) return r;
    }
    const ObjectList& trees = **field::object_list(table.tree_objects, type);
    if (auto r = field::listed(table.tree_rows, type) ? b.place_tree_rows(trees, counts[3])
                                                      : b.place_objects(ObjectKind::Tree, trees, "tree_objects",
                                                                        counts[3]);
        !r)
      return r;
    if (auto r = b.place_covers(); !r) return r;
    return b.place_start();
  };
  if (auto r = steps(); !r) return std::unexpected(r.error());

  // 13. An event field starts on its site, whatever the start step drew.
  if (params.event != 0) {
    f.start = {20, 20};
    f.start_pos = {field::kEventSite, field::kEventSite, 0};
  }
  return f;
}

std::optional<std::uint32_t> FieldMap::height_at(const Field& field, std::uint32_t x, std::uint32_t y) {
  return field::ground_hit(field.map, field.check3, x, y);
}

std::span<const std::uint8_t> occupancy(const Field& field) {
  return std::span(field.check).first(field::kSiteCells);
}

}  // namespace tovel
