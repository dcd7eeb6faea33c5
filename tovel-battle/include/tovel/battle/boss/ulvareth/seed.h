#pragma once
// Ulvareth's seeds: eight small foes of the first form, each a body of its own with one
// system (kind 25). A seed lies dormant until the form throws it; it then flies, bounces,
// takes root, counts down with pulsing after-images and bursts, striking the party and
// setting off the seeds near it. A rooted seed beaten to nothing shrinks away instead.
// The form lends the seeds out of their slots every frame and steps them itself.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth {

namespace first {
struct FirstForm;
}

namespace seed {

inline constexpr std::uint8_t kSeedKind = 25;
inline constexpr std::size_t kSeedFoeRow = 44;
inline constexpr std::int16_t kThrowAct = 3, kRootAct = 4, kBurstAct = 5, kDyingAct = 14;
inline constexpr std::int32_t kCountdown = 150, kFirstPulse = 30;

// The seed's collision body as the world's body service knows it.
struct SeedBody {
  std::int64_t handle = -1;
  std::int32_t word = 0;
  std::uint32_t first = 0, second = 0;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 push_out;
  bool operator==(const SeedBody&) const = default;
};
void hash_value(StateHash& h, const SeedBody& w);

struct SeedWords {
  // 1 while the burst waits for its blast mark to end.
  std::uint32_t blast_wait = 0;
  std::int32_t blast_object = 0;
  Slot owner = 0;
  SeedBody body;
  // The seed's place 0 to 7 in the form's list.
  std::int32_t index = 0;
  std::int32_t countdown = kCountdown, pulse = kFirstPulse;
  // Spin a frame about x and z in 16-bit angle units.
  std::uint16_t spin_x = 0, spin_z = 0;
  std::uint8_t sinking = 0, bursting = 0, glow = 0;
  bool operator==(const SeedWords&) const = default;
};
void hash_value(StateHash& h, const SeedWords& w);

// The boxed state of system kind 25.
struct Seed final : SystemState, SeedWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<Seed>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The seed state of a lent seed; one without stops the program.
Seed& state_of(boss::LentPart& seed);

// One seed built in the slot for the owner at its place in the list, lent out.
boss::LentPart spawn(BattleCtx& ctx, Slot slot, Slot owner, std::int32_t index);
// Seed `index` of the form's list for one frame, in its own slot's context.
void run(BossPart& form_part, first::FirstForm& form, std::size_t index, BattleCtx& ctx);
// The seed's frame: aim, stun latch, its act, its movement and its motion.
void step(BossPart& form_part, first::FirstForm& form, boss::LentPart& seed, BattleCtx& ctx);
// Throw (3, from the point where the form stands), root (4) or burst (5); other acts do
// nothing. Runs in the seed's own slot's context.
void enter_act(BossPart& part, Seed& seed, BattleCtx& ctx, std::int16_t act, const ps2f::Vec4& point);
// The seed's drawing for the next frame; whether it is visible.
bool prepare(BossPart& part, Boss& body, BattleCtx& ctx);
// Phase 9: the hit that reached the seed's slot.
void react_to_hit(BossPart& part, BattleCtx& ctx);

}  // namespace seed
}  // namespace tovel::battle::ulvareth
