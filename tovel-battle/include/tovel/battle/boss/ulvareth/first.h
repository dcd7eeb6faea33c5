#pragma once
// Ulvareth's first form, the opening body of boss 7's fight: one body (system kind 22)
// that idles, walks around its target, hops in triangles with a shock wave at every
// landing, throws its eight seeds and now and then performs its staged attack with a
// quake. When it falls every seed dies with it, its defeat plays, and its form change
// hands its slot and its pool to the second form.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth::first {

inline constexpr std::uint8_t kFirstKind = 22;
inline constexpr std::size_t kSeeds = 8;

struct FirstWords {
  // 1 while the defeat waits for its object.
  std::uint32_t object_wait = 0;
  std::int32_t object = 0;
  std::array<Slot, kSeeds> seed_slots{};
  // The staged attack's camera quake; only its third lane moves.
  ps2f::Vec4 quake;
  // 0 while the staged attack's screen fade is on, -1 otherwise.
  std::int32_t fade = 0;
  std::int32_t hits = 0;
  ps2f::Vec4 hop_start, hop_end, hop_mid;
  std::uint32_t hop_t = 0;
  std::uint8_t seeds_paused = 0;
  bool operator==(const FirstWords&) const = default;
};
void hash_value(StateHash& h, const FirstWords& w);

// The boxed state of system kind 22. The seeds are lent between phases 11 and 12; outside
// them they stand in their own slots.
struct FirstForm final : SystemState, FirstWords {
  boss::LentParts seeds;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<FirstForm>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The first form's set-up on the context's current slot; a def without kind 22 stops the
// program.
Boss set_up(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& rotation, const ps2f::Vec4& arena,
            const BossDef* def = nullptr);
void step(FirstForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx);
// The second form's body once the first is stopped and a player slot is at hand.
Box<Boss> change_form(FirstForm& form, BossPart& part, BattleCtx& ctx);

std::int32_t pattern_step(FirstForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
// The pattern resumed after an act: `ulvareth_normal` in pattern set 1.
std::int32_t next_pattern(FirstForm& form, BossPart& part, BattleCtx& ctx);
void plan_hop(BossPart& part, FirstForm& form, BattleCtx& ctx, std::uint32_t angle);
// Every seed near the point but the skipped one bursts, in list order.
void chain_burst(FirstForm& form, std::int32_t skip, const ps2f::Vec4& point, BattleCtx& ctx);
// The lent seeds' slots made hittable again or withdrawn.
void seed_hits(FirstForm& form, BattleCtx& ctx, bool on);
// Phases 11 and 12: the seeds out of their slots, and back.
void lend_seeds(FirstForm& form, Scene& scene);
void give_seeds_back(FirstForm& form, Scene& scene);

}  // namespace tovel::battle::ulvareth::first
