#pragma once
// Veyla, boss 5: one body beside its wave. The set-up, her own pattern codes, her strike,
// her 25 acts, her hit reaction and the kind-7 objects of her pool (eye beams and the
// storm's remains), run by the system phases of kind 12 that her def's steps name.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/follow/span_pose.h"

namespace tovel::battle::veyla {

// The words of system kind 12's state.
struct VeylaWords {
  Motion storm_clip0, storm_clip1;
  // The right eye's beam of act 6 and the remains of act 14.
  boss::ObjectRef beam, gaze;
  // Act 22's frames before its skill.
  std::int32_t flash_presence = 0, flash_count = 0;
  ps2f::Vec4 storm_point;
  // Where act 21 brings the slot back.
  ps2f::Vec4 home;
  std::int32_t skill = 0;
  // 0 the normal list, 2 the expert list taken, 3 the epitaph list taken.
  std::int32_t pattern_stage = 0;
  std::uint32_t storm_angle = 0;
  // 0 while her screen tint is on, -1 while off.
  std::int32_t tint = 0;
  std::uint32_t storm_radius = 0;
  std::uint8_t storm_flag = 0, instruction_byte = 0, saved_instruction_byte = 255;
  bool operator==(const VeylaWords&) const = default;
};
void hash_value(StateHash& h, const VeylaWords& w);
// The boxed state of system kind 12.
struct VeylaSystem final : SystemState, VeylaWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<VeylaSystem>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// A kind-7 object of her pool: tag 0 an eye beam flying along its span, tag 1 the storm's
// remains at its point.
struct VeylaObjectWords {
  std::uint32_t tag = 0;
  follow::SpanPose span;
  // Where the beam is now; the remains' point.
  ps2f::Vec4 point;
  std::uint32_t scale = ps2f::kOne, word = 0;
  bool operator==(const VeylaObjectWords&) const = default;
};
struct VeylaObject final : PoolState, VeylaObjectWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<VeylaObject>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};
// One frame of a kind-7 object: a beam moves on and is dropped once its flight met
// something; the remains stay.
bool step_object(PoolState& state, PoolObject& object, BattleCtx& ctx);

Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def = nullptr);
// The def's shim, read as Vorrakh's.
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

std::int32_t pattern_step(VeylaSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
std::int32_t restart_pattern(VeylaSystem& system, BossPart& part, BattleCtx& ctx);
// One blow of attack 22 around her slot.
void strike(BossPart& part, BattleCtx& ctx);
// Phase 1: the handler of the part's act.
void run_act(VeylaSystem& system, BossPart& part, BossSystems& others, BattleCtx& ctx);
// Phase 9: her own reaction to hits.
void react(VeylaSystem& system, BossPart& part, BattleCtx& ctx);
void system_step(VeylaSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

// The frames act 24's spell holds her: the table's four skills, none for any other.
std::optional<std::uint16_t> cast_frames(std::int32_t skill);
// An unlisted spell lets her go once her slot runs no skill, and at the latest after this.
inline constexpr std::uint16_t kLongestCast = 260;

}  // namespace tovel::battle::veyla
