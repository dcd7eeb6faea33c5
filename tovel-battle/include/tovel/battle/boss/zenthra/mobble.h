#pragma once
// What Zenthra's core knows of its five Mobbles: each one's record (which list it reads,
// where it stands in it, its mode and the bytes the core sets and clears), the entry of
// its list it is on, and its set-up and frame. The Mobbles' own fight (their flight,
// countdowns and attacks) is not built yet: until it is, a stand-in frame answers its mode
// the way the core expects, so the core's scheduling, recall and revival run against it.
#include <cstdint>
#include <memory>
#include <span>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"

namespace tovel {
struct Combat;
}

namespace tovel::battle::zenthra {

// The own system kind of a Mobble body.
inline constexpr std::uint8_t kMobbleKind = 30;
// The foe row every Mobble is spawned from.
inline constexpr std::size_t kMobbleRow = 16;
// A list entry that keeps the Mobble out of the cycle.
inline constexpr std::int32_t kSitsOut = 4;

// A Mobble's modes as the core reads and sets them.
enum MobbleMode : std::int32_t {
  kLaunched = 1,
  kHome = 2,
  kHomeToo = 3,
  kReturning = 5,
  kWithdrawn = 6,
};

struct MobbleWords {
  // Which of its family's lists (the core's cycle) and which pass of it.
  std::uint64_t list_index = 0, list_position = 0;
  ps2f::Vec4 offset, home;
  std::int32_t index = 0, launched = 0, launch_flag = 0;
  std::int32_t mode = kHome, saved_mode = 0, recall = 0;
  // 1 to 4: fight 1 reads the single list, fights 2 to 4 one list per core death.
  std::uint16_t family = 1;
  std::uint16_t cycles = 0;
  std::uint8_t recall_byte = 0, setup_byte = 0, mode_byte = 0;
  // The stand-in's frames of its fade home.
  std::uint32_t stand_in_frames = 0;
  bool operator==(const MobbleWords&) const = default;
};
// The own state of kind 30.
struct MobbleState final : SystemState, MobbleWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<MobbleState>(*this); }
  bool same(const SystemState& other) const override;
};
extern const BossSystemOps kMobbleOps;

// The lent Mobble's record; a body lent without it stops the program.
MobbleState& record_of(boss::LentPart& mobble);
const MobbleState& record_of(const boss::LentPart& mobble);

namespace mobble {

// The Mobble's body for its freshly spawned slot: a reset part on row 16, the core its
// owner, its index 0 to 4 and the fight 1 to 4 choosing its lists.
boss::LentPart setup(BattleCtx& ctx, Slot slot, Slot core, std::int32_t index, std::int32_t fight);
// One frame of a Mobble, its slot current for the call. The stand-in: launched, it shows
// and stays listed; recalled (act 14), it fades for 30 frames and comes home; returning,
// it is back at once. Every act it reaches ends within 600 frames.
void body_step(BattleCtx& ctx, Slot slot, boss::LentPart& mobble, std::span<const std::int16_t> acts);

}  // namespace mobble

namespace core {
// The Mobble's current entry: its family's list for its list index, the pass at its list
// position, its own index in that pass; 4 when any of them is missing.
std::int32_t select_pattern(const MobbleWords& mobble, const Combat& combat);
// The number of passes in the Mobble's current list; 0 when it has none.
std::size_t passes_of(const MobbleWords& mobble, const Combat& combat);
}  // namespace core

}  // namespace tovel::battle::zenthra
