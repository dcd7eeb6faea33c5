#pragma once
// Zenthra's core, in each of the final boss's four fights: a body floating over the arena
// on random curves, changing between the fight's two forms, fading, exposing itself when
// hurt enough or kept too long, dying and reviving between cycles, and launching,
// recalling and commanding its five Mobbles. The fights (`fight.h`) call `setup` once and
// `step_all` once a frame, and the core's system kind 29 reads the hits. Floats are
// console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/zenthra/mobble.h"

namespace tovel::battle::zenthra {

inline constexpr std::uint8_t kCoreKind = 29;

struct ZenthraCoreWords {
  std::vector<Slot> mobble_slots;
  Motion wave;
  std::uint64_t origin = 0;
  std::array<ps2f::Vec4, 4> path{};
  ps2f::Vec4 centre{}, effect_place{}, view_angles{}, lift{}, alternative{};
  std::uint8_t final_hp_flag = 0;
  std::int16_t final_hp = 0;
  // 0 unseen .. 1 seen; the part's two fades follow it.
  std::uint32_t fade = 0;
  // 1 the idle core chooses a target every frame; 0 it turns 1 counting a choice.
  std::int32_t target_mode = 1, choices = 0;
  std::uint32_t t = 0, speed = 0x3BA3D70Au, moving = ps2f::kOne;
  // 1 to 3 the segment; 4 a new curve.
  std::int32_t segment = 1;
  std::int32_t chosen = -1;
  // 0 waiting, 1 launching, 2 all launched.
  std::int32_t launch_phase = 0;
  // 0 normal, 4 exposed, 6 hidden, 7 fading in, 8 fading out.
  std::int32_t mode = 0, previous_mode = 0;
  std::int32_t launches = 0;
  std::int32_t hide_flag = 0, hide_timer = 0, hide_length = 10;
  std::int32_t exposure_timer = 0, hp_mark = 0, damage_limit = 1000, time_limit = 3000;
  std::int32_t segment_word = 30, segment_changed = 0;
  std::int32_t launch_timer = 0, launch_gap = 30, start_wait = 0, start_limit = 60;
  std::int32_t cycle = 0, parity = 0;
  // 1 by damage, 2 by time.
  std::int32_t exposure_cause = 0;
  std::int32_t wave_marker = 0, appearance = 0, variant = 0, segments_exposed = 0, hide_start = 0;
  std::uint32_t saved_speed = 0;
  // 1 to 4 the fight, 5 the fifth form.
  std::int16_t form_type = 1, hp_boost = 0;
  // Effect 4 started, effect 260 started, effect 4 hidden, effect 260 hidden.
  std::array<std::uint8_t, 4> effects{};
  std::uint8_t final_stage = 0, appearing = 1, fade_done = 1, boost_flag = 0;
  std::int32_t spare_word = 0;
  std::uint8_t spare_byte = 0;
  // What the fight's body reads of the core: its report (1 a threshold event, 3 and 2
  // the handshake that follows, 2 the body's turn to attack), its request (4 the body's
  // flinch), the down byte (dead and waiting for its reset), the reset request and the
  // anchor the disc hands it.
  std::int32_t report = 0, request = 0;
  std::uint8_t down = 0, reset = 0;
  ps2f::Vec4 anchor;
  bool operator==(const ZenthraCoreWords&) const = default;
};
void hash_value(StateHash& h, const ZenthraCoreWords& w);
// The own state of kind 29.
struct ZenthraCore final : SystemState, ZenthraCoreWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<ZenthraCore>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kCoreOps;

// The lent core's state; a body lent without it stops the program.
ZenthraCore& core_of(boss::LentPart& core);

// The effect ids the core starts and hides, one per form parity.
inline constexpr std::int32_t kEffectEven = 4, kEffectOdd = 260;

// Command 22 of effect kind 6: mode 1 hides the effect, 0 shows it, 2 and 4 end it.
void set_effect_mode(BattleCtx& ctx, std::int32_t effect, Slot slot, std::uint8_t mode);
// Command 22 of effect kind 5 with a value at a place.
void start_effect(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& place, std::uint8_t byte);
// The current slot's pending hit, handled as every Zenthra part takes it (`take_hit`,
// act 14 at its defeat); true when a hit was handled this frame.
bool take_damage(BossPart& part, BattleCtx& ctx);

// The fights' withdraw (8) and bring-back (7) of the core and its Mobbles; any other mode
// is only stored.
void set_part_mode(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx, std::int32_t mode);
// The end of a fade-in at once, with the core's slot current.
void restore_part(boss::LentPart& core, BattleCtx& ctx);

namespace core {

// The core's body for its slot with its five Mobbles spawned and back in their slots, for
// fight 1 to 4; the origin is kept for the fight's code.
boss::LentPart setup(BattleCtx& ctx, Slot core_slot, std::uint64_t origin, std::int32_t fight);

// Flight and appearance, once a frame.
void drive(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// The point at t on the segment of the four points, written as the slot's position.
void spline_point(std::uint32_t t, Slot slot, Scene& scene, const std::array<ps2f::Vec4, 4>& points);
// The segment's four points out of the curve's: 1 (P0, P0, P1, P2), 2 (P0..P3), 3 (P1,
// P2, P3, P3).
std::array<ps2f::Vec4, 4> segment_points(const ZenthraCoreWords& core, std::int32_t segment);
// A new curve from where the core is, by one of three variants.
void new_path(ZenthraCoreWords& core, Slot slot, BattleCtx& ctx);
// The form's foe row on the core's slot and the HP boost.
void set_form(BattleCtx& ctx, ZenthraCoreWords& core, Slot slot, std::int16_t form_type, std::int32_t parity);
// The fade-in (7) and fade-out (8), while the core stands still.
void fade_step(boss::LentPart& core, BattleCtx& ctx);
// Damage or time exposing the core; the current HP.
std::int16_t check_exposure(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// The damage since the mark that exposes the core, by form type and cycle.
std::int32_t damage_limit_for(const ZenthraCoreWords& core, std::int32_t max_hp, bool final_stage);

// The core's acts, once a frame.
void run_act(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// Act 14's last step: the fade out and the reset for the next cycle.
void revive(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// The Mobble scheduler.
void launch_mobbles(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
void pick_mobble(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
void mark_mobble(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// Every Mobble out and not at home sent back; how many.
std::int32_t recall_mobbles(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx);
// The core and every Mobble in act 0 or 14; false without Mobbles.
bool all_idle(const boss::LentPart& core, std::span<const boss::LentPart> mobbles);
// Every Mobble's list position one pass on.
void advance_passes(std::span<boss::LentPart> mobbles, const Combat& combat);

// The core's frame: its fades, its flight and its acts, its slot current.
void body_step(BattleCtx& ctx, Slot core_slot, boss::LentPart& core, std::span<boss::LentPart> mobbles);
// The core's frame and then each Mobble's, unless the core is held; the drift is the
// fight's body's view, which the Mobbles' dives shake.
void step_all(boss::LentPart& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx, BossView* drift = nullptr);

// System kind 29: phase 9 reads the hit on the core.
void system_step(ZenthraCore& core, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace core
}  // namespace tovel::battle::zenthra
