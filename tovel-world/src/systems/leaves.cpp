/*
 * Runs a dungeon tree and the leaves that fall from it. An event plants the tree with its leaves
 * or clears both, the update moves them and pushes two draws, and the entry maker turns those
 * draws into posed pieces. Tilts come separately: planting leaves a count of numbers owed, and the
 * refill draws that many from another generator and hands them to untilted leaves.
 */
#include "tovel/world/systems/leaves.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "float_words.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {
namespace {


// Below 300.0, counting a negative or zero-exponent height as below.
bool below_ground(std::uint32_t z) {
  return (z & 0x80000000u) != 0 || ps2f::detail::exponent(z) == 0 || ps2f::lt(z, f32(300.0f));
}
// Negative with a non-zero exponent: a negative zero counts as 0.
bool negative(std::uint32_t a) { return (a & 0x80000000u) != 0 && ps2f::detail::exponent(a) != 0; }

// Turned about z, then x, then moved to the anchor plus the offset. A leaf that has not been given
// its tilt yet hangs with none.
ps2f::Mat4 leaf_matrix(const Leaf& leaf) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), leaf.angle);
  m = ps2f::Mat4::rotate_x(m, leaf.tilted != 0 ? leaf.tilt : 0);
  for (int lane = 0; lane < 3; ++lane) {
    m[3][lane] = ps2f::add(m[3][lane], ps2f::add(leaf.anchor[lane], leaf.offset[lane]));
  }
  return m;
}

}  // namespace

// Prefers the dungeon's second file and falls back to the rooms. The static null gives the
// returned reference something lasting to point at when there is no dungeon.
const std::shared_ptr<const desktop::QrsFile>& DungeonLeaves::file() const {
  static const std::shared_ptr<const desktop::QrsFile> kNone;
  if (!dungeon) return kNone;
  return dungeon->second ? dungeon->second : dungeon->rooms;
}

// Takes exactly six numbers, all before any is used, so their order is fixed. The offset lies
// within -50 to 49 in x and y and 400 to 999 in height; the sideways speed runs from -0.75 to
// about 0.65, and the fall from -0.6 to -3. A draw of 14 gives (14 - 7.5) / 10 = 0.65.
LeafMotion random_leaf_motion(Rng& rng) {
  std::array<std::uint32_t, 6> r{};
  for (std::uint32_t& v : r) v = rng.next();
  const std::uint32_t half = ps2f::div(f32(15.0f), f32(2.0f));
  LeafMotion m;
  m.offset = {ps2f::sub(draw_float(r[0] % 100), f32(50.0f)), ps2f::sub(draw_float(r[1] % 100), f32(50.0f)), draw_float(r[2] % 600 + 400),
              ps2f::kOne};
  m.velocity = {ps2f::div(ps2f::sub(draw_float(r[3] % 15), half), f32(10.0f)),
                ps2f::div(ps2f::sub(draw_float(r[4] % 15), half), f32(10.0f)),
                ps2f::mul(ps2f::mul(f32(-1.0f), draw_float(r[5] % 5 + 1)), f32(0.6f)), ps2f::kOne};
  return m;
}

// Kind 0 clears, kind 1 plants, and others do nothing. If the tree's object cannot be posed, the
// old tree and leaves stay and no number is drawn. Each leaf takes eight draws: countdown, spin,
// then the six of its motion.
void leaves_event(DungeonLeaves& s, std::uint8_t kind, const ps2f::Vec4* point, const dungeon::AreaModels* models,
                  Rng& rng) {
  if (kind == 0) {
    s.leaves.clear();
    s.tree.reset();
    return;
  }
  if (kind != 1 || !point || !models) return;
  const ps2f::Mat4 root = ps2f::Mat4::from_translation({point->x, point->y, 0, ps2f::kOne});
  auto tree = area::area_posed_object(*models, true, "ANM_se4_2lea", root, 1);
  if (!tree) return;
  s.tree = std::move(*tree);
  std::vector<Leaf> leaves(kLeafCount);
  for (Leaf& leaf : leaves) {
    leaf.countdown = rng.next() % 20 + 10;
    leaf.spin = rng.next() % 100 <= 50 ? f32(-0.05f) : f32(0.05f);
    leaf.anchor = {point->x, point->y, 0, 0};
    const LeafMotion m = random_leaf_motion(rng);
    leaf.offset = m.offset;
    leaf.velocity = m.velocity;
  }
  s.leaves = std::move(leaves);
  // Added rather than set, so two plantings before a refill owe twice the count.
  s.pending += static_cast<std::uint32_t>(kLeafCount);
}

void leaves_update(DungeonLeaves& s, std::uint8_t command, bool leaf_switch, Rng* rng, FrameContext& frame) {
  if (command != UpdateMessage::kStep && command != UpdateMessage::kDrawOnly) return;
  if (!s.tree) return;
  const bool step = command == UpdateMessage::kStep;
  if (step && s.file()) {
    s.tree->pose.advance(*s.file());
    area::pose_object_nodes(*s.file(), s.tree->pose, s.tree->root, std::nullopt, s.tree->nodes);
  }
  // With the switch off the tree's pose still advances, but the leaves stand still and neither
  // draw is pushed.
  if (!leaf_switch) return;
  s.matrices.clear();
  for (Leaf& leaf : s.leaves) {
    if (step) {
      for (int lane = 0; lane < 3; ++lane) leaf.offset[lane] = ps2f::add(leaf.offset[lane], leaf.velocity[lane]);
      leaf.offset.w = ps2f::kOne;
      // A leaf that reaches the ground starts again above the tree; a dungeon always has
      // its generator once built, so none only keeps the leaf falling.
      if (below_ground(leaf.offset.z) && rng) {
        const LeafMotion m = random_leaf_motion(*rng);
        leaf.offset = m.offset;
        leaf.velocity = m.velocity;
      }
    }
    // Taken after the fall but before the turn below, so a new angle shows only when the matrices
    // are next built. A draw-only command rebuilds them without moving anything.
    s.matrices.push_back(leaf_matrix(leaf));
    if (!step) continue;
    leaf.angle = ps2f::add(leaf.angle, leaf.spin);
    leaf.countdown -= 1;
    if (leaf.countdown == 0) {
      // 10 to 29 steps until the next swing, or 10 without a generator. Starting above zero
      // matters, since the test is for exactly 0 after the decrement.
      leaf.countdown = (rng ? rng->next() : 0) % 20 + 10;
      // It swings back the other way.
      leaf.spin = negative(leaf.angle) ? f32(0.05f) : f32(-0.05f);
    }
  }
  push_draw(frame, 26, 6, 0, 0);
  push_draw(frame, 26, 9, 0, 0);
}

// Code 6 gives the tree's nodes and any other code gives the leaves, one copy of the same object
// for each matrix of the last update.
DrawEntry leaves_draw_entry(const DungeonLeaves& s, std::uint16_t code, const chara::Tint& tint) {
  PiecesItem item;
  item.layer = 20;
  item.file = s.file();
  item.tint = tint;
  if (code == 6) {
    if (!s.tree) return ListEnd{};
    item.objects.reserve(s.tree->nodes.size());
    for (const area::ObjectNode& n : s.tree->nodes) {
      item.objects.push_back({static_cast<std::int32_t>(n.object_id), n.world});
    }
    return item;
  }
  const auto object = item.file ? item.file->object_index("MDL_se4_2lea") : std::nullopt;
  if (!object) return ListEnd{};
  item.objects.reserve(s.matrices.size());
  for (const ps2f::Mat4& m : s.matrices) item.objects.push_back({*object, m});
  return item;
}

// Draws every number owed, even those no leaf can use, so the generator moves on by the full
// count. When more are owed than there are untilted leaves, the last ones drawn are used: 2 free
// leaves and 5 numbers take the fourth and fifth.
void draw_random_floats(DungeonLeaves& s, const std::function<std::uint32_t()>& random) {
  const std::uint32_t n = s.pending;
  s.pending = 0;
  std::vector<std::uint32_t> values(n);
  for (std::uint32_t& v : values) v = random();
  std::vector<Leaf*> free;
  for (Leaf& leaf : s.leaves) {
    if (leaf.tilted == 0) free.push_back(&leaf);
  }
  const std::size_t used = std::min<std::size_t>(n, free.size());
  for (std::size_t i = 0; i < used; ++i) {
    const auto v = static_cast<std::int32_t>(values[n - used + i]);
    free[i]->tilted = 1;
    // The word is read as signed, so the quotient lies between -0.5 and 0.5 and the tilt between
    // -1 and 1: 0x40000000 gives 0.25, then -0.5. Falling again does not change it.
    free[i]->tilt = ps2f::mul(f32(-2.0f), ps2f::div(ps2f::from_i32(v), f32(4294967296.0f)));
  }
}

// Visits each entry of kind 26 in order, and that order decides which system gets the earlier
// numbers.
void refill_random_systems(Systems& systems, const std::function<std::uint32_t()>& random) {
  for (SystemEntry& e : systems.entries) {
    if (e.kind != 26) continue;
    if (auto* s = std::get_if<std::shared_ptr<DungeonLeaves>>(&e.state); s && *s) draw_random_floats(**s, random);
  }
}

}  // namespace tovel::systems
