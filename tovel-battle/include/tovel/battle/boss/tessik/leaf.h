#pragma once
// Tessik's leaves as its set-up makes them: each a foe of its own slot, resting off the
// scene lists until the boss arms it, sharing the boss's parameters and carrying a body
// of its own.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/helpers.h"
#include "tovel/battle/boss/lend.h"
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

// The leaf's own system kind.
inline constexpr std::uint8_t kLeafKind = 11;
inline constexpr std::size_t kStations = 12;

// A leaf's life: armed at its station, hanging on the boss, dropped beside it with a fuse
// of 450 frames that blinks ever faster, and gone by its burst, an ordered explosion, the
// party's blows or a retreat. Floats are console bits.
struct LeafWords {
  ps2f::Vec4 saved_position;
  // The burst's two ramps, then the second attack's clip scale and its step a frame.
  FadeRecord burst_values;
  ps2f::Vec4 home_rotation;
  Slot leader = 0;
  std::int32_t number = 0, order = 0;
  // The state last sent to both lasting effects: 0 at the drop, 1 at the end.
  std::int32_t effects_state = 0;
  std::uint32_t glow_alpha = 0;
  std::int32_t order_word = 0, arm_word = 0;
  std::int32_t fuse = 0;
  std::uint32_t glow = 0, glow_step = 0, glow_floor = 0, scale = 0, scale_step = 0;
  std::int32_t burst = 0, armed = 0;
  std::int32_t blink_countdown = 0, blink_period = 0, blink_direction = 0;
  std::int32_t explode_word = 0;
  std::uint32_t burst_factor = 0;
  // The fade of a destroyed leaf.
  std::uint32_t fade = 0;
  std::uint8_t lit = 0, marked = 0;
  bool operator==(const LeafWords&) const = default;
};
void hash_value(StateHash& h, const LeafWords& w);
struct LeafState final : SystemState, LeafWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<LeafState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kLeafOps;
LeafState& leaf_of(boss::LentPart& leaf);

// Tessik's leaf list: the lent leaves and the twelve stations they are armed at.
struct LeafList {
  std::vector<boss::LentPart> entries;
  std::array<ps2f::Vec4, kStations> stations{};
};

// The words of Tessik's state the leaves read and set.
struct LeafBossWords {
  // Non-zero once Tessik is in its second phase: it no longer counts leaves.
  std::int32_t drained = 0;
  // Non-zero: every fuse stands still.
  std::int32_t pause = 0;
  // Where Tessik stood when the last leaf burst on it.
  std::int32_t rest_height = 0;
  std::uint8_t missed = 0, order_leaves = 0, leaves_landed = 0;
  bool operator==(const LeafBossWords&) const = default;
};
void hash_value(StateHash& h, const LeafBossWords& w);
// What Tessik's fight gives its leaves: its words and its own answers to them. Each
// operation runs with Tessik's slot current.
class LeafBoss {
 public:
  virtual ~LeafBoss() = default;
  virtual LeafBossWords& words() = 0;
  // A leaf is done: with every armed leaf held, Tessik moves on.
  virtual void check_landed(BossPart& part, LeafList& leaves, BattleCtx& ctx) = 0;
  // A leaf burst on Tessik.
  virtual void enter_act_27(BossPart& part, BattleCtx& ctx) = 0;
  // The last exploding leaf is done.
  virtual void enter_act_28(BossPart& part, BattleCtx& ctx) = 0;
};

namespace leaf {

// The leaf's state for a spawned leaf: its number and the boss it hangs on.
std::unique_ptr<LeafState> state_for(const SpawnedLeaf& spawned);
// Orders 24 to 30 to leaf `index`, its slot current for the call; another order is only
// stored. An index past the list stops the program.
void order(LeafList& leaves, std::size_t index, std::int32_t order, BossPart& boss, LeafBoss& owner, BattleCtx& ctx);
// One frame of leaf `index`'s acts, with its slot current.
void step(LeafList& leaves, std::size_t index, BossPart& boss, LeafBoss& owner, BattleCtx& ctx);
// The leaf at its station under the boss's rotation, its attack clip started.
void arm(boss::LentPart& leaf, const BossPart& boss, std::span<const ps2f::Vec4, kStations> stations, BattleCtx& ctx);
// System kind 11: phase 9 takes the hit on the leaf.
void take_hit(LeafState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace leaf

}  // namespace tessik
}  // namespace tovel::battle
