/*
 * Finds the marker points of a held weapon, carries them into world space by the hand matrices and
 * records them in ring-shaped trails, from which strips of vertices are built. attach_arms has to
 * run first, since it sets the kind, the points and the trails that update works on. hand_matrices
 * gives the two matrices in the order update takes them. A reset is only marked in a trail's state
 * and takes effect at a later push or update.
 */
#include "tovel/world/chara/arms.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <string_view>

#include "tovel/data/fatal.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/sky/lattice.h"

namespace tovel::chara {

using ps2f::Mat4;

namespace {

constexpr std::array<std::string_view, 4> kMarkers = {"DMY_xdummy_w01", "DMY_xdummy_w02", "DMY_xdummy_w03",
                                                      "DMY_xdummy_w04"};

bool uses_left(std::uint16_t kind) { return kind == 0 || kind == 3; }
// The mask 0x36 is 110110 in binary, so bits 1, 2, 4 and 5 are set: those kinds use the right hand
// alone, while kind 0 uses both and kind 3 the left. The test against 6 comes first and keeps the
// shift within the mask.
bool uses_right(std::uint16_t kind) { return kind == 0 || (kind < 6 && ((0x36u >> kind) & 1u) != 0); }

// The markers a kind's slots take, in slot order.
std::span<const std::size_t> markers_of(std::uint16_t kind) {
  // Kind 4 swaps its first two markers: slot 0 takes DMY_xdummy_w02 and slot 1 DMY_xdummy_w01. The
  // push order 1, 0, 2 in update puts them back in name order. The arrays are static because the
  // returned span points into them.
  static constexpr std::size_t kBoth[] = {0, 1, 2, 3}, kTwo[] = {0, 1}, kThree[] = {1, 0, 2};
  if (kind == 0) return kBoth;
  if (kind == 4) return kThree;
  return kTwo;
}

// The trail's colour by its style's low three bits: red, green, blue.
std::size_t back(std::size_t at) { return (at + kTrailEntries - 1) % kTrailEntries; }

std::optional<std::int32_t> named_node(const Prop& body, std::string_view name) {
  const auto& names = body.file->index.objects;
  for (const std::int32_t id : body.nodes)
    if (id != 0 && static_cast<std::uint32_t>(id) < names.size() && names[static_cast<std::size_t>(id)].name == name)
      return id;
  return std::nullopt;
}

// Plain single-precision point by matrix in the written order, never fused.
Point4 carried(const WeaponPoint& slot, const Mat4& m) {
  // A slot without a marker stands at the origin, so it lands on the matrix's translation row.
  const Point4 p = slot.found ? slot.position : Point4{0, 0, 0, 1};
  Point4 out{};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto lane = [&](std::size_t row) {
      const ps2f::Vec4& r = m.rows[row];
      const std::uint32_t v = c == 0 ? r.x : c == 1 ? r.y : r.z;
      return std::bit_cast<float>(v);
    };
    out[c] = ((p[0] * lane(0) + p[1] * lane(1)) + p[2] * lane(2)) + p[3] * lane(3);
  }
  out[3] = 1.0f;
  return out;
}

struct Push {
  bool right;
  std::array<std::size_t, 3> points;
  std::size_t count;
};

}  // namespace

// Empties the ring by moving tail onto head. The entries, the style and the push count keep their
// values.
void SwingTrail::reset() {
  life.fill(0);
  state = 0;
  tail = head;
}

void SwingTrail::push(std::span<const Point4, 4> points, std::span<const std::size_t> order) {
  if (state == 1) reset();
  if (head == tail) wrapped = 1;
  head = back(head);
  // The ring grows downwards. From head 1 and tail 0, head moves to 0 and meets tail, so tail
  // steps back to the last entry and the oldest points drop out. Without this step a full ring
  // would look like an empty one, where head equals tail.
  if (head == tail) tail = back(tail);
  life[head] = kTrailLife;
  if (!full && ++pushes >= kTrailEntries) full = 1;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The range test stands before the points_per_entry test, so a bad index is fatal even in a
    // place this trail does not store.
    if (order[k] > 3) fatal(fmt::format("weapon point {} past the 4 points", order[k]));
    if (k >= points_per_entry) continue;
    entries[head][k] = points[order[k]];
    // The first push into an empty ring also fills the old tail: a zero-length start.
    if (wrapped) entries[tail][k] = points[order[k]];
  }
}

// The strips are built each swing, but nothing draws them yet.
TrailStrip build_trail_strip(SwingTrail& trail) {
  // The trail is a lattice whose rows are its entries, each point's four words copied as
  // they are, and whose countdowns are the entries' lives.
  if (trail.head >= kTrailEntries || trail.tail >= kTrailEntries)
    fatal(fmt::format("trail entry {} past the {} entries", std::max(trail.head, trail.tail), kTrailEntries));
  if (trail.points_per_entry > 3)
    fatal(fmt::format("trail of {} points past the 3 an entry holds", trail.points_per_entry));
  sky::Lattice lattice;
  for (std::size_t r = 0; r < kTrailEntries; ++r) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Point4& p = trail.entries[r][k];
      lattice.rows[r][k] = {{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1])},
                            std::bit_cast<std::uint32_t>(p[2]),
                            std::bit_cast<std::uint32_t>(p[3])};
    }
  }
  lattice.countdowns = trail.life;
  lattice.points_per_row = trail.points_per_entry;
  lattice.head = trail.head;
  lattice.tail = trail.tail;
  lattice.colour = static_cast<std::uint32_t>(trail.style);
  lattice.pushed = trail.wrapped;
  const sky::Lattice::Built built = lattice.build();
  // The lattice is a copy, so what the build may change in it has to be written back, or the next
  // call would start again from the old lives and tail.
  trail.life = lattice.countdowns;
  trail.tail = lattice.tail;
  trail.wrapped = lattice.pushed;
  TrailStrip strip;
  strip.reserve(built.vertices.size());
  for (const sky::LatticeVertex& v : built.vertices) {
    const Point4 at = {std::bit_cast<float>(v.point.screen[0]), std::bit_cast<float>(v.point.screen[1]),
                       std::bit_cast<float>(v.point.depth), std::bit_cast<float>(v.point.fourth)};
    strip.push_back({at, v.red, v.green, v.blue, v.alpha, {v.strip_start, 0, 0, 0}});
  }
  return strip;
}

void attach_arms(Arms& arms, const Prop& body, std::uint16_t kind) {
  arms.kind = kind;
  const std::optional<std::int32_t> right = named_node(body, kRightHand), left = named_node(body, kLeftHand);
  // The first attachment found on either hand gives the file for all slots, so kind 0 looks up the
  // markers of both hands in one file.
  const auto hung = std::ranges::find_if(body.attachments, [&](const PropAttachment& a) {
    return (right && a.node == static_cast<std::uint32_t>(*right)) ||
           (left && a.node == static_cast<std::uint32_t>(*left));
  });
  const QrsFileRef weapon = hung == body.attachments.end() ? nullptr : hung->file;
  if (kind > 5) return;
  const std::span<const std::size_t> markers = markers_of(kind);
  for (std::size_t slot = 0; slot < markers.size(); ++slot) {
    WeaponPoint& p = arms.points[slot];
    // The slot is cleared before the lookups, so that a missing weapon, marker or dummy does not
    // leave the previous weapon's point behind.
    p = WeaponPoint{};
    if (!weapon) continue;
    const std::optional<std::int32_t> index = weapon->object_index(kMarkers[markers[slot]]);
    if (!index) continue;
    const auto dummy = weapon->objects.dummies.find(*index);
    if (dummy == weapon->objects.dummies.end()) continue;
    p.found = 1;
    p.position = {dummy->second.position[0], dummy->second.position[1], dummy->second.position[2], 1.0f};
  }
  if (uses_left(kind) && !arms.left_trail) arms.left_trail = SwingTrail{};
  if (uses_right(kind) && !arms.right_trail) {
    arms.right_trail = SwingTrail{};
    // Must match the push count in update: push drops the points past this number.
    arms.right_trail->points_per_entry = kind == 4 ? 3 : 2;
  }
}

std::pair<Mat4, Mat4> hand_matrices(const Prop& body, const NodeWorld& nodes, const Mat4& fallback) {
  const auto matrix_of = [&](std::string_view name) {
    const std::optional<std::int32_t> node = named_node(body, name);
    if (!node) return fallback;
    const auto it = nodes.find(*node);
    return it == nodes.end() ? fallback : it->second;
  };
  return {matrix_of(kRightHand), matrix_of(kLeftHand)};
}

// The strips are cleared ahead of the early returns, so none stay from the call before. A style of
// -1 means no new style and records nothing unless force is set. With force, a style is taken only
// in phase 1: style 2 with force in phase 0 pushes points but keeps the old style.
void Arms::update(const Mat4& right, const Mat4& left, std::int16_t style, bool force, std::int16_t phase) {
  // 1 and 2.
  strips.clear();
  if (std::ranges::none_of(points, [](const WeaponPoint& p) { return p.found != 0; })) return;
  if (kind > 5) return;
  // 3. The points and the pushes of the kind.
  std::array<Push, 2> pushes{};
  std::size_t push_count = 1;
  switch (kind) {
    case 0:
      world_points = {carried(points[0], right), carried(points[1], left), carried(points[2], right),
                      carried(points[3], left)};
      // The right hand carries points 0 and 2, the left 1 and 3. The last zero of each order is
      // padding past the count of 2.
      pushes = {Push{true, {0, 2, 0}, 2}, Push{false, {1, 3, 0}, 2}};
      push_count = 2;
      break;
    case 3:
      world_points[0] = carried(points[0], left);
      world_points[1] = carried(points[1], left);
      pushes[0] = {false, {1, 0, 0}, 2};
      break;
    case 4:
      world_points[0] = carried(points[0], right);
      world_points[1] = carried(points[1], right);
      world_points[2] = carried(points[2], right);
      pushes[0] = {true, {1, 0, 2}, 3};
      break;
    default:
      world_points[0] = carried(points[0], right);
      world_points[1] = carried(points[1], right);
      pushes[0] = {true, {1, 0, 0}, 2};
      break;
  }
  const auto trail_of = [&](const Push& p) -> std::optional<SwingTrail>& { return p.right ? right_trail : left_trail; };
  // 4. Record, or only apply an asked-for reset.
  const bool records = force || style != -1;
  for (std::size_t i = 0; i < push_count; ++i) {
    std::optional<SwingTrail>& trail = trail_of(pushes[i]);
    if (!trail) continue;
    if (records) {
      // push carries out a pending reset itself, so the other branch is needed only when nothing
      // is recorded.
      trail->push(world_points, std::span(pushes[i].points.data(), pushes[i].count));
    } else if (trail->state == 1) {
      trail->reset();
    }
  }
  // 5.
  if (style != -1 && (phase == 1 || !force)) set_style(style);
  // 6.
  for (std::size_t i = 0; i < push_count; ++i) {
    std::optional<SwingTrail>& trail = trail_of(pushes[i]);
    if (!trail) continue;
    // Runs even when nothing was recorded, so a trail left by earlier pushes still yields its
    // strip. The style is set before this and therefore shows in the same update.
    TrailStrip strip = build_trail_strip(*trail);
    if (!strip.empty()) strips.push_back(std::move(strip));
  }
}

std::array<SwingTrail*, 2> Arms::free_sides() {
  const auto free = [](std::optional<SwingTrail>& trail, bool used) {
    // Null stands for a side the kind does not use, one without a trail or one in state kHeldSide,
    // so callers test each pointer.
    return used && trail && trail->state != kHeldSide ? &*trail : nullptr;
  };
  return {free(left_trail, uses_left(kind)), free(right_trail, uses_right(kind))};
}

void Arms::request_reset() {
  if (std::ranges::none_of(points, [](const WeaponPoint& p) { return p.found != 0; })) return;
  for (SwingTrail* side : free_sides()) {
    if (side) side->state = 1;
  }
}

void Arms::set_style(std::int32_t value) {
  for (SwingTrail* side : free_sides()) {
    if (side) side->style = value;
  }
}

}  // namespace tovel::chara
