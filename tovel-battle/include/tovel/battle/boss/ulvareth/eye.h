#pragma once
// Ulvareth's sixteen eyes: small parts on slowly spinning orbits about a point fixed to
// the third form, which look at the form or its target and flash when a reflected beam
// strikes them. Each lives in a slot of its own with one system of kind 27; the third
// form builds, places and steps them.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/ulvareth/third.h"

namespace tovel::battle::ulvareth::eye {

// What an eye keeps of its own: its orbit offset (and that offset's first image), the
// nudge and spin a frame, its master and number, its drift, and the flash it fades.
struct EyeWords {
  ps2f::Vec4 orbit, orbit_image, nudge, spin;
  Slot master = 0;
  std::int32_t number = 0;
  std::uint32_t drift_heading = 0, drift_speed = 0;
  std::uint32_t fade = 0;
  bool operator==(const EyeWords&) const = default;
};
void hash_value(StateHash& h, const EyeWords& w);

// The state of system kind 27: the eye's own words beside the third form's steering.
struct EyeState final : third::SmallEyeState, EyeWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<EyeState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
// Kind 27 does nothing of its own: the third form steps its eyes, and a hit on one runs
// the plain reaction of its def.
extern const BossSystemOps kOps;

// The eye's own words; an eye whose kind-27 state is not an `EyeState` stops the program.
EyeWords& words(boss::LentPart& eye);
EyeWords* words_of(BossSystem& own);

// A fresh eye for the spawned slot, in act 0, its spin drawn.
boss::LentPart make(BattleCtx& ctx, Slot slot);
// Eye `number`'s orbit about its master; a number past 15 stops the program.
void place(boss::LentPart& eye, BattleCtx& ctx, Slot master, std::int32_t number);
// One frame of an eye under its master.
void step(BattleCtx& ctx, boss::LentPart& eye, const third::SmallEyeMaster& master);

// The pieces of the step, for tests.
void look_at(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& point);
// The elevation of an orbit from the second draw of the placement.
std::uint32_t elevation(std::int32_t draw);

inline constexpr std::uint32_t kFlash = 0x42C80000u;  // 100.0

}  // namespace tovel::battle::ulvareth::eye
