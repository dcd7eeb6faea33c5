#pragma once
// Tessik, boss 2: a tree-like body that stays on the ground or rises, carries twelve
// leaves it sends out as foes of their own, fires a laser from twelve points of its model
// and sends out a ground wave. Its set-up, its own system (kind 7) with its hit reaction,
// pattern codes and act machine, the leaves' holder (kind 8) and the laser (kind 9).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik/leaf.h"

namespace tovel::battle::tessik {

inline constexpr std::uint8_t kOwnKind = 7, kLeavesKind = 8, kLaserKind = 9, kWaveKind = 0;

// Tessik's own words beside those its leaves read and set (the drain, the burst height,
// the pause, the missed and struck flags and the done flag).
struct TessikWords : LeafBossWords {
  // The defeat marker's pool index while it lives.
  std::optional<std::int32_t> marker;
  // Act 18's fade; its value is the part's shown fade.
  Tween fade{0, 0, 0, 0, 0, ps2f::kOne};
  std::int32_t leaf_timer = 0;
  // Lowered in the idle acts and set by act 0; nothing reads it.
  std::int32_t countdown = 0;
  // 3 while a special view of the laser or the rise runs.
  std::int32_t camera_mode = 1;
  std::int32_t circle_flag = 0, laser_due = 0;
  // Act 0 stomps once it is 0; no step lowers it.
  std::int32_t stomp_timer = 100;
  std::int32_t half_done = 0, circle_next = 1, strike_power = 0, laser_count = 0, snapped_frames = 0;
  std::int32_t screen_tint = -1;
  ps2f::Vec4 saved_position, saved_rotation, start_position;
  // The roam's swing base and swing angle, which nothing reads.
  std::uint32_t swing_base = 0, swing_angle = 0;
  std::uint8_t gathered = 0;
  bool operator==(const TessikWords&) const = default;
};
void hash_value(StateHash& h, const TessikWords& w);

struct TessikLeaves;

// The boxed state of system kind 7: also what the leaves know of Tessik.
struct TessikState final : SystemState, TessikWords, LeafBoss {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<TessikState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
  LeafBossWords& words() override { return *this; }
  void check_landed(BossPart& part, LeafList& leaves, BattleCtx& ctx) override;
  void enter_act_27(BossPart& part, BattleCtx& ctx) override;
  void enter_act_28(BossPart& part, BattleCtx& ctx) override;
};

// The leaves' holder (kind 8): the twelve leaf slots, the leaves lent for the frame and
// the anchors on Tessik's model they are armed at.
struct TessikLeaves final : SystemState {
  std::vector<Slot> slots;
  LeafList lent;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<TessikLeaves>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// One beam of the laser: the ray test's kind (0 without an emitter or direction this
// frame, 1 a hit, 3 the ray's end reached) and its point; its fade; its emitter.
struct Beam {
  std::int32_t kind = 1;
  ps2f::Vec4 point{0, 0, 0, ps2f::kOne};
  bool operator==(const Beam&) const = default;
};
void hash_value(StateHash& h, const Beam& w);
struct BeamTimer {
  std::int32_t index = 0;
  std::uint32_t intensity = ps2f::kOne;
  std::int32_t faded = 0, tick = 0;
  bool operator==(const BeamTimer&) const = default;
};
void hash_value(StateHash& h, const BeamTimer& w);
struct TessikLaserWords {
  std::array<Beam, kStations> beams{};
  std::array<BeamTimer, kStations> timers{};
  std::array<ps2f::Vec4, kStations> points{};
  bool operator==(const TessikLaserWords&) const = default;
};
void hash_value(StateHash& h, const TessikLaserWords& w);
struct TessikLaser final : SystemState, TessikLaserWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<TessikLaser>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

extern const BossSystemOps kOwnOps, kLeavesOps, kLaserOps, kCuePassOps;

// The model's names of leaf i and light i ("OBJ_ex31leaf", "OBJ_ex31leaf01" ...).
std::string leaf_object(std::size_t i);
std::string light_object(std::size_t i);

// The def's set-up at the position, with the rotation and the arena's extents.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& rotation, const ps2f::Vec4& arena,
           const BossDef* def = nullptr);
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// System kind 7: phases 1, 3, 4, 6, 8 and 9.
void step(TessikState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
// The act change: locks as `BossPart::set_act`, act 25 and negative acts start no clip.
void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t lock);
void start_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t lock, bool animate);
std::int32_t resume_pattern(TessikState& state, BossPart& part, BattleCtx& ctx);
std::int32_t pattern_step(TessikState& state, BossPart& part, BattleCtx& ctx, boss::PatternList list,
                          std::int32_t position);
bool in_arena(std::uint32_t extent_x, std::uint32_t extent_y, const BattleCtx& ctx, const ps2f::Vec4& point);
// The protect gauge's maximum of the slot's foe row; 0 without the row.
std::int16_t gauge_max(const BattleCtx& ctx);
// The special camera's eye for the facing around the position, as the third preset's.
void place_eye(std::uint32_t facing, BattleCtx& ctx, const ps2f::Vec4& position);

// One frame of the current act.
void act_step(BossPart& part, TessikState& state, TessikLeaves& leaves, TessikLaser& laser, Motion& wave,
              BattleCtx& ctx);

// Kind 8: phases 2, 3, 8, 11 and 12, and its preparation.
void leaves_step(TessikLeaves& leaves, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
void prepare_leaves(TessikLeaves& leaves, Boss& body, BattleCtx& ctx);
// One leaf's frame with its slot current.
void step_leaf(TessikLeaves& leaves, std::size_t index, BossPart& part, TessikState& state, BattleCtx& ctx);
void leaf_order(TessikLeaves& leaves, std::size_t index, std::int32_t order, BossPart& part, TessikState& state,
                BattleCtx& ctx);
// Every lent leaf gets the order.
void order_all(TessikLeaves& leaves, std::int32_t order, BossPart& part, TessikState& state, BattleCtx& ctx);
void enter_act_27(BossPart& part, BattleCtx& ctx);
void enter_act_28(BossPart& part, BattleCtx& ctx);
void check_landed(BossPart& part, TessikState& state, LeafList& leaves, BattleCtx& ctx);

// Kind 9: phases 3 and 6.
void laser_step(TessikLaser& laser, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace tovel::battle::tessik
