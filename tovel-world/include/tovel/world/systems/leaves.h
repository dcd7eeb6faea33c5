#pragma once
// The dungeon leaves (kind 26): the se4_2 type's animated tree and the twenty leaves that
// fall from it, spin back and forth and start again above the ground. A room event places
// the tree and its leaves; each frame's step moves and spins them and asks for the tree's
// and the leaves' draw items; after a room change the area hands over fresh random values
// that give the new leaves their tilt.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/world/area/posed.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct Leaf {
  std::uint32_t tilted = 0;
  std::uint32_t tilt = 0;
  std::uint32_t countdown = 0;
  std::uint32_t spin = 0, angle = 0;
  ps2f::Vec4 anchor, offset, velocity;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};

struct DungeonLeaves {
  std::vector<Leaf> leaves;
  std::vector<ps2f::Mat4> matrices;
  std::optional<area::PosedObject> tree;
  std::shared_ptr<const DungeonModelSet> dungeon;
  std::uint32_t pending = 0;

  // The second model file when the area has one, else the first.
  const std::shared_ptr<const desktop::QrsFile>& file() const;
};

inline constexpr std::size_t kLeafCount = 20;

struct LeafMotion {
  ps2f::Vec4 offset, velocity;
};
// A leaf's new start above its anchor and its fall: six draws.
LeafMotion random_leaf_motion(Rng& rng);

// Event 0 clears the leaves and the tree; event 1 plants the tree at (x, y) of `point` and
// makes twenty leaves from `rng`. Without the models or a tree clip nothing changes.
void leaves_event(DungeonLeaves& s, std::uint8_t kind, const ps2f::Vec4* point, const dungeon::AreaModels* models,
                  Rng& rng);
// Command 0 steps the tree and the leaves, 7 only rebuilds the leaves' matrices; with the
// leaf switch set it asks for the tree's (code 6) and the leaves' (code 9) draw items.
void leaves_update(DungeonLeaves& s, std::uint8_t command, bool leaf_switch, Rng* rng, FrameContext& frame);
// The tree for draw code 6, the leaves for any other; the end of the list without them.
DrawEntry leaves_draw_entry(const DungeonLeaves& s, std::uint16_t code, const chara::Tint& tint);
// The pending count of values drawn from `random`; the last of them tilt the untilted
// leaves in list order.
void draw_random_floats(DungeonLeaves& s, const std::function<std::uint32_t()>& random);
// draw_random_floats on every leaves system of the list.
void refill_random_systems(Systems& systems, const std::function<std::uint32_t()>& random);

}  // namespace tovel::systems
