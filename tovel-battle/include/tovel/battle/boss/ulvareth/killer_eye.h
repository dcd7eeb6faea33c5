#pragma once
// Ulvareth's three killer eyes: flying parts of the third form that lie dormant until it
// launches them, then tumble out, rise and run attack patterns of their own (a grab that
// seizes a member and carries it off, skill casts from small tables, a circling
// approach), and break apart when their value runs out. Each stands in a slot of its own
// with one system of kind 28; the third form lends them out and steps them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/ulvareth/third.h"

namespace tovel::battle::ulvareth::killer_eye {

inline constexpr std::int16_t kEntranceAct = 3, kGrabAct = 4, kApproachAct = 8, kBreakAct = 14;
inline constexpr std::int32_t kHoldingPattern[] = {2, -1, 0, 0, -1};

// What the stage's ground query keeps for the eye.
struct Contact {
  std::int64_t handle = -1;
  std::int32_t word = 0;
  std::uint32_t first = 0, second = 0;
  ps2f::Vec4 position, push_out;
  std::uint32_t flags = 0;
  bool operator==(const Contact&) const = default;
};
void hash_value(StateHash& h, const Contact& w);

struct KillerWords {
  // The death object's index in the third form's pool.
  std::optional<std::int32_t> remains;
  // Added to the three angles a frame while thrown; where the grab began; the throw's
  // velocity, or the grab point during the grab.
  ps2f::Vec4 spin{0, 0, 0, ps2f::kOne}, home{0, 0, 0, ps2f::kOne}, motion;
  Contact contact;
  // Command 44's block while the eye flies home: two vectors (0, 0, 0, 1), -1, zeros.
  std::array<std::uint32_t, 15> trail{0, 0, 0, ps2f::kOne, 0, 0, 0, ps2f::kOne, 0xFFFFFFFFu};
  std::uint32_t lunge_radius = 0, lunge_accel = 0;
  bool holding = false;
  std::uint8_t entrance_done = 0;
  bool operator==(const KillerWords&) const = default;
};
void hash_value(StateHash& h, const KillerWords& w);

// The state of system kind 28: the killer eye's own words beside the third form's
// numbering (its owner and its number 0 to 2).
struct KillerEyeState final : third::GreatEyeState, KillerWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<KillerEyeState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The killer eye's own words; one whose kind-28 state is not a `KillerEyeState` stops
// the program.
KillerWords& words(boss::LentPart& eye);
KillerWords* words_of(BossSystem& own);

// Who the pattern runs for: the third form's record and the eye's number mod 3.
struct EyeRef {
  const third::GreatEyeMaster* master = nullptr;
  std::int32_t number = 0;
};

// A dormant killer eye for the spawned slot, 500.0 short of the spawn point in y.
boss::LentPart make(BattleCtx& ctx, Slot slot, const ps2f::Vec4& position, const ps2f::Vec4& direction);
// A dormant eye woken: it takes its target and row and starts its entrance.
void launch(BattleCtx& ctx, boss::LentPart& eye, const third::GreatEyeMaster& master);
// One frame of the eye under the third form, whose part holds the pool its remains go to.
void step(BattleCtx& ctx, boss::LentPart& eye, BossPart& form, const third::GreatEyeMaster& master);
// The third form's slave order: rows 45 to 47 cast their skill of codes 14 to 16.
void obey(BattleCtx& ctx, boss::LentPart& eye, const third::GreatEyeMaster& master);
// Phase 9 of system kind 28: the hit or status that reached the eye's slot.
void react(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
// The eye's pattern interpreter over the common one; the next position.
std::int32_t run_pattern(const EyeRef& eye, BossPart& part, BattleCtx& ctx, boss::PatternList list,
                         std::int32_t position);
// The eye's own list by number, empty past 2.
boss::PatternList act_list(BattleCtx& ctx, std::int32_t number);
// The eye's list resumed from its stored position in the idle act.
void restart(const EyeRef& eye, BossPart& part, BattleCtx& ctx);
// After a move: the holding pattern while the third form holds its eyes, else a restart.
void resume(const EyeRef& eye, BossPart& part, KillerWords& w, BattleCtx& ctx);

// `from` turned toward `to` on 16-bit angles by 16·d >> shift (8 a sixteenth, 7 an
// eighth, 9 a thirty-second of the way), at least one unit, the short way round.
std::uint32_t turn_by(std::uint32_t from, std::uint32_t to, std::uint32_t shift);

}  // namespace tovel::battle::ulvareth::killer_eye
