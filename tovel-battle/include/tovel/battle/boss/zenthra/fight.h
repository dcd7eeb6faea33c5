#pragma once
// Zenthra's four fights (boss numbers 12 to 15, fight index 0 to 3): one set-up for all
// four, and the five systems of the body: its own (kind 14: the pool pass, the attack
// script, the main fight's acts and the report), the core's holder (15), the Mobbles'
// holder (16), the disc that paces the escalation (17) and, in the fourth fight, the
// places (18). The core and its Mobbles are bodies of their own in their own slots; the
// holders take them out for the frame and give them back. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/thunder.h"

namespace tovel::battle::zenthra {

inline constexpr std::uint8_t kOwnKind = 14, kCoreHolderKind = 15, kMobbleHolderKind = 16, kDiscKind = 17,
                              kPlacesKind = 18;

// The fourth fight's final stage.
struct FinalStageRecord {
  ps2f::Vec4 anchor{0x40E00000u, 0xC4C12000u, 0x447A0000u, ps2f::kOne};  // (7, -1545, 1000, 1)
  std::int32_t stage = 0, frames = 0, party_code = 0;
  std::uint8_t flag = 0;
  bool operator==(const FinalStageRecord&) const = default;
};
void hash_value(StateHash& h, const FinalStageRecord& w);

struct ZenthraWords {
  Motion figure;
  // -1 none; fight 1 keeps it.
  std::int8_t storm_variant = -1;
  ps2f::Vec4 orbit_target, eye_offset, orbit_eye;
  ps2f::Mat4 orbit = ps2f::Mat4::identity();
  // Published every frame as anchors (2, i) and (3, i), and the defeat point as anchor 1.
  std::array<ps2f::Vec4, 3> bolt_heads{}, bolt_tails{};
  ps2f::Vec4 defeat_point;
  std::array<std::uint32_t, 3> shake{0x41200000u, 0x41200000u, 0x41200000u};  // 10.0
  std::optional<FinalStageRecord> final_stage;
  std::uint16_t carried_flag = 0, carried_health = 0;
  std::array<std::uint8_t, 4> marks{};
  std::uint8_t last_mark = 0;
  std::int32_t attack_state = 1, wait_count = 0, core_max = 0, health_step = 0, threshold_count = 0, shake_on = 0;
  std::uint32_t camera_rate = 0, current_rate = 0, orbit_angle = 0;
  std::int32_t bolt_stage = 1, cycle = 0, cycle_max = 2;
  std::uint32_t tint_back = 0x30808080u, tint_attack = 0x60808080u;
  std::uint8_t defeat_effect = 0, fight = 0, running = 1, form_change = 0, message = 0;
  // The attacks' own words and the storm's record.
  AttackWords attacks;
  StormConfig storm;
  bool operator==(const ZenthraWords&) const = default;
};
void hash_value(StateHash& h, const ZenthraWords& w);
// The own state of kind 14.
struct ZenthraState final : SystemState, ZenthraWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<ZenthraState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// Kind 15: the core's slot, and its body while it is out of the slot.
struct CoreHolder final : SystemState {
  Slot slot = 0;
  std::optional<boss::LentPart> held;
  // The core's mode the stand-in reports saw last.
  std::int32_t seen_mode = 0;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<CoreHolder>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// Kind 16: the core's Mobbles while they are out of their slots.
struct MobbleHolder final : SystemState {
  std::vector<boss::LentPart> held;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<MobbleHolder>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

struct DiscWords {
  ps2f::Vec4 position;
  std::uint16_t level = 1, top = 1, counter = 0, word_a = 1, word_b = 1;
  std::uint8_t active = 1, second = 1;
  bool operator==(const DiscWords&) const = default;
};
void hash_value(StateHash& h, const DiscWords& w);
// Kind 17.
struct DiscState final : SystemState, DiscWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<DiscState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

extern const BossSystemOps kOwnOps, kCoreHolderOps, kMobbleHolderOps, kDiscOps;

// The others a step of Zenthra's needs, found among the step's others.
struct PlacesState;
struct ZenthraSystems {
  CoreHolder* core = nullptr;
  // The fourth fight's places; none in the other fights.
  PlacesState* places = nullptr;
  MobbleHolder* mobbles = nullptr;
  DiscState* disc = nullptr;
  Slot core_slot = 0;
  // The held core, when the holder holds it.
  boss::LentPart* lent_core() const { return core != nullptr && core->held ? &*core->held : nullptr; }
  ZenthraCore* core_state() const;
  std::span<boss::LentPart> lent_mobbles() const;
};
// The disc, the core and the Mobbles; a def without one stops the program.
ZenthraSystems take_systems(BossSystems& others);
ZenthraState& own_among(BossSystems& others);

// The set-up of the four defs, with the boss slot current.
Boss set_up(BattleCtx& ctx, std::uint8_t fight);

void own_step(ZenthraState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
void core_step(CoreHolder& holder, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
void mobbles_step(MobbleHolder& holder, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
void disc_step(DiscState& disc, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

// The attack script of fights 1 to 3 (act 0 of phase 1).
void attack_script(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
// The camera framing of the disc.
void frame_disc(BossPart& part, std::uint8_t fight, DiscState& disc, BattleCtx& ctx);
// The core and its Mobbles withdrawn (8) or brought back (7), when the core is held.
void parts_mode(const ZenthraSystems& systems, BattleCtx& ctx, std::int32_t mode);

// The core strikes every living member the scene lists with the attack, one at a time
// and from its own slot, when the core is held.
void hit_each_member(const ZenthraSystems& systems, BattleCtx& ctx, std::int32_t attack);

// The main fight's acts (phase 2), and what they share.
void main_fight(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
void watch_core(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
// The next health-threshold effect when it is due: the new count, or -1.
std::int32_t threshold_effect(ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
struct OrbitOffsets {
  std::uint32_t lift = 0, rise = 0, distance = 0;
};
void orbit_view(BossPart& part, ZenthraState& state, BattleCtx& ctx, const OrbitOffsets& offsets, bool fixed,
                std::uint32_t angle);
void orbit_camera(BossPart& part, ZenthraState& state, BattleCtx& ctx);
void defeat_sounds(BossPart& part, std::uint8_t kind, BattleCtx& ctx);

}  // namespace tovel::battle::zenthra
