#pragma once
// Tessik's leaves as its set-up makes them: each a foe of its own slot, resting off the
// scene lists until the boss arms it, sharing the boss's parameters and carrying a body
// of its own.
#include <cstdint>
#include <optional>

#include "tovel/battle/refresh.h"

namespace tovel::battle {

struct BattleCtx;

namespace tessik {

// The boss's foe row that every leaf is made from.
inline constexpr std::size_t kLeafRow = 11;

// What a leaf's own state starts with: its number (its station) and the slot of the boss
// it hangs on.
struct SpawnedLeaf {
  Slot slot = 0;
  std::int32_t number = 0;
  Slot leader = 0;
  bool operator==(const SpawnedLeaf&) const = default;
};

// Leaf `index` for the boss in the context's current slot: a new slot of foe row 11 on
// no scene list, sharing the boss's parameter block, whose body is a fresh part with the
// combat group's leaf clips as its act table, in act 0 under lock 3 on the first clip.
// None when the volume's boss rows stop before row 11.
std::optional<SpawnedLeaf> spawn_leaf(BattleCtx& ctx, std::int32_t index);

}  // namespace tessik
}  // namespace tovel::battle
