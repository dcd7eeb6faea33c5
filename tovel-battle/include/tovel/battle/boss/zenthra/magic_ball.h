#pragma once
// Zenthra's magic ball: a sphere that grows at a point, gathers seven member lights that
// circle it, strikes those standing in its area while they circle and ends with one large
// strike, a flash and a fade. The same step drives the battle's pool object (state kind
// 3) and the effect engine's own ball; everything it wants done goes through its host, so
// the step never touches the battle itself. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {
struct BattleCtx;
struct BossPart;
}  // namespace tovel::battle

namespace tovel::battle::zenthra {
struct ZenthraState;
struct ZenthraSystems;
}  // namespace tovel::battle::zenthra

namespace tovel::battle::zenthra::magic_ball {

inline constexpr std::size_t kMembers = 7;
inline constexpr std::int64_t kStateKind = 3;
inline constexpr std::uint8_t kObjectKind = 18;

struct BallWords {
  std::array<ps2f::Vec4, kMembers> near{}, far{}, inner{};
  // Nine draws per member the console kept; nothing reads them.
  std::array<ps2f::Vec4, kMembers> spare_a{}, spare_b{}, spare_c{};
  std::array<std::uint32_t, kMembers> timers{};
  std::array<std::int32_t, kMembers> phases{};
  std::array<std::uint32_t, kMembers> weights{}, decrements{};
  // The effect anchors of kinds 5 and 6, index = member.
  std::array<ps2f::Vec4, kMembers> anchors_a{}, anchors_b{};
  ps2f::Vec4 centre;
  std::array<std::uint32_t, 3> spin{};
  ps2f::Vec4 scale_vector{0, 0, 0, ps2f::kOne}, scale_snapshot{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 member_offset;
  std::int32_t mode = 1, mode_frame = 0;
  std::uint32_t tint_colour = 0;
  std::int32_t frames_left = 0;
  std::uint32_t scale = 0, size = 0;
  std::uint32_t growing_alpha = 0x3F000000u;  // 0.5
  std::int32_t end_length = 0;
  std::uint32_t alpha = ps2f::kOne;
  bool operator==(const BallWords&) const = default;
};

// One ball; the boxed state of its pool object or the effect engine's element.
struct MagicBall final : PoolState, BallWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<MagicBall>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// One presentation request of the ball.
struct BallCue {
  enum class Tag : std::uint8_t { kEffect, kSound, kTint, kFlash };
  Tag tag = Tag::kEffect;
  // Effect: placement mode 0 at the point, 1 following the anchor, 2 as the effect
  // command allows; selector's low byte the variant, high byte the sub-variant.
  std::int32_t placement = 0;
  ps2f::Vec4 point{0, 0, 0, ps2f::kOne};
  std::uint8_t anchor_kind = 0, anchor_index = 0;
  std::uint16_t selector = 0;
  // Sound: group and number.
  std::int32_t group = 0;
  std::uint8_t number = 0;
  // Tint: sub-kind 1 (a float level) or 3 (a colour word) and its value.
  std::uint8_t tint_kind = 0;
  std::uint32_t value = 0;
  // Flash: frames and colour word.
  std::int32_t frames = 0;
  std::uint32_t colour = 0;
  bool operator==(const BallCue&) const = default;

  static BallCue effect_at(const ps2f::Vec4& point, std::uint16_t selector);
  static BallCue effect_following(std::uint8_t kind, std::uint8_t index, std::uint16_t selector);
  static BallCue sound(std::int32_t group, std::uint8_t number);
  static BallCue tint(std::uint8_t kind, std::uint32_t value);
  static BallCue flash(std::int32_t frames, std::uint32_t colour);
  // The final-boss effect code of an effect cue: kind 18 with the selector.
  std::uint32_t code() const { return static_cast<std::uint32_t>(selector) * 256u + 18u; }
};

// The ball's view of its owner.
class BallHost {
 public:
  virtual ~BallHost() = default;
  // Whether battle behaviour (tints, strikes) is wanted.
  virtual bool in_battle() = 0;
  // 0 and 1 area hits at the point, 2 the ball has ended, 3 a stronger shake.
  virtual void strike(std::uint32_t kind, const ps2f::Vec4& point) = 0;
  virtual void emit(const BallCue& cue) = 0;
};

// Builds a ball of the size at the centre: 147 draws from the source.
MagicBall make(Rand& rand, std::uint32_t size, const ps2f::Vec4& centre);
// One frame; true while the ball lives.
bool update(MagicBall& ball, BallHost& host);

// The fourth fight's strikes, which run in place of the main fight's (absent: the ball's
// strikes in the fourth fight do nothing).
using FourthStrike = void (*)(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx,
                              std::uint32_t kind, const ps2f::Vec4& point);

// The battle's host: hits from the core, the caster's next step, commands for the rest.
class BattleBallHost final : public BallHost {
 public:
  BattleBallHost(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx,
                 FourthStrike fourth = nullptr)
      : part_(part), state_(state), systems_(systems), ctx_(ctx), fourth_(fourth) {}
  bool in_battle() override { return true; }
  void strike(std::uint32_t kind, const ps2f::Vec4& point) override;
  void emit(const BallCue& cue) override;

 private:
  BossPart& part_;
  ZenthraState& state_;
  const ZenthraSystems& systems_;
  BattleCtx& ctx_;
  FourthStrike fourth_;
};

// The battle's start of a ball at the point: size 40.0 from the context's source, a pool
// object of kind 18 in the pool. The pool index, or -1 when the pool is full.
std::int32_t spawn(ObjectPool& pool, BattleCtx& ctx, const ps2f::Vec4& point);

}  // namespace tovel::battle::zenthra::magic_ball
