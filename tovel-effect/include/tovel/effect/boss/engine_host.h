#pragma once
// Brannoch's effect pieces as the effect engine runs them: the battle library's host
// interface answered from the effect world (its random source, its wrapped field, its
// square root), and the holder that makes a piece from an effect record, steps it each
// frame and then carries out what the step asked for.
#include <cstdint>
#include <optional>

#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/mt19937.h"
#include "tovel/effect/boss.h"

namespace tovel::effect::boss {

// The effect world's own 31-bit generator, as the battle library's random source.
class HostRand final : public Rand {
 public:
  explicit HostRand(EffectHost& host) : host_(host) {}
  std::uint32_t next_u32() override { return host_.random(); }

 private:
  EffectHost& host_;
};

class EngineBossHost final : public battle::BattleHost {
 public:
  explicit EngineBossHost(BossEffectView& view) : view_(view), rand_(view.host()) {}
  Rand& rand() override { return rand_; }
  // The image of the point nearest the host's subject.
  ps2f::Vec4 unwrap_point(const ps2f::Vec4& point) override;
  // x and y brought into the field's window, z kept, w 1.0.
  ps2f::Vec4 wrap_point(const ps2f::Vec4& point) override;
  std::uint32_t plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) override;
  // Kept on the view as the engine's own command, carried out after the step.
  void push_command(battle::BattleCommand command) override;

 private:
  BossEffectView& view_;
  HostRand rand_;
};

// The engine's command for a battle command: the three sounds and the starter; every
// other kind is one the engine ignores.
BossEffectCommand effect_command(const battle::BattleCommand& command);

// One of Brannoch's pieces in the engine: tag 0 a trail, 1 a bolt storm, 2 sparks.
struct BrannochPiece {
  std::uint8_t tag = 0;
  std::uint32_t radius = 0;  // the storm's
  std::int32_t count = 0;    // the storm's bolts or the field's sparks
  battle::PoolBox record;    // the battle library's record of the piece

  // From an effect record of type 6 (trail), 7 (bolt storm) or 8 (sparks); none for
  // another type. A count below 1 is 0.
  static std::optional<BrannochPiece> make(std::uint8_t type, std::uint32_t radius, std::int32_t count,
                                           battle::PoolBox record);
  // One frame through the tag's step (an absent step keeps the piece as it is), then the
  // commands it pushed. False when the step ended the piece.
  bool step(Elements& pool, EffectCx& cx, const battle::EffectRecordSteps& steps);
};

}  // namespace tovel::effect::boss
