#pragma once
// Ulvareth's small pool objects: the short-lived pieces every form and the seeds leave in
// a part's pool as kind-9 states. A shock wave that strikes the party once it reaches its
// eighth frame, a fading blast mark, a cluster of light columns with its flash, a staged
// burst that runs a keyed effect to its end; the stardust and the laser pieces are passed
// on to their own steps.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth {

namespace third {
struct ThirdForm;
}

// The type word of a small object.
inline constexpr std::uint32_t kBlastType = 0, kMarkType = 1, kColumnsType = 2, kBurstType = 3;
inline constexpr std::uint32_t kStardustType = 4, kStardustBoltType = 5, kOrbVariant = 6, kLaserVariant = 7;

// Type 1's inline record: a mark that fades from start toward end in ten steps.
struct Mark {
  ps2f::Vec4 position;
  std::uint32_t start = 0, end = 0, value = 0;
  bool operator==(const Mark&) const = default;
};

// Type 0: the first form's shock wave, drawn at its position as its clip plays.
struct AnimatedBlast final : PoolState {
  Motion motion;
  ps2f::Vec4 position;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<AnimatedBlast>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// One column of the cluster: its vector, brightness and state (0 off, 1 brightening,
// 2 dimming).
struct LightColumn {
  ps2f::Vec4 vector;
  std::uint32_t brightness = 0;
  std::int32_t state = 0;
  bool operator==(const LightColumn&) const = default;
};
inline constexpr std::int32_t kColumnOff = 0, kColumnBrightening = 1, kColumnDimming = 2;

// Type 2: eight columns about a centre, switched on in pairs, with the screen's flash.
struct LightColumns final : PoolState {
  std::array<LightColumn, 8> columns{};
  ps2f::Vec4 centre;
  std::uint32_t clock = 0, stage = 0;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<LightColumns>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// Type 3: a staged burst that raises itself, builds up and runs the keyed effect until it
// ends.
struct KeyedBurst final : PoolState {
  ps2f::Vec4 position;
  std::uint32_t stage = 1, clock = 0;
  std::int32_t key = 0;
  std::uint8_t started = 0;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<KeyedBurst>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// A small pool state (kind 9): its type and the record it carries; a mark is held inline.
struct SmallObject final : PoolState {
  std::uint32_t variant = 0;
  PoolBox record;
  Mark mark;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<SmallObject>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;

  static std::unique_ptr<SmallObject> carrying(std::uint32_t type, std::unique_ptr<PoolState> record);
  static std::unique_ptr<SmallObject> of_mark(const Mark& mark);
};

namespace small_object {

// One frame of the object in the owner's pool at the index; whether it lives on. The
// third form's state, when the third form steps its pool, lets its reflected beams run
// and reaches its eyes' stand-ins; without it a beam only answers whether it lives.
bool step(SmallObject& object, BattleCtx& ctx, BossPart& owner, std::int32_t index, third::ThirdForm* third);
// The same as the pool's kind-9 pass calls it; a kind-9 state that is no small object
// stops the program.
bool step_pooled(PoolState& state, PoolObject& object, BattleCtx& ctx, BossPart& owner, std::int32_t index,
                 third::ThirdForm* third);

}  // namespace small_object
}  // namespace tovel::battle::ulvareth
