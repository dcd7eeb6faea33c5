#pragma once
// Zenthra's fourth fight: a chase of the core over four places, the finale after the
// last, the final stage with its own clips and a reloaded core, and the body's acts of
// this fight (the warp 20, the hell attack 21, the storm 22, the spells 23, the rebirth
// 24 and the last fall 14). Everything of the other fights' set-up holds here too; this
// adds the places (system kind 18), the disc's step, the scripts, the core's reset and
// the stage change. Floats are console bits.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/zenthra/fight.h"

namespace tovel::battle::zenthra {

constexpr ps2f::Vec4 place_point(float x, float y, float z) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z), ps2f::kOne};
}

struct PlacesWords {
  std::array<std::uint8_t, 4> first{}, second{}, third{}, fourth{};
  std::uint32_t next = 0;
  std::array<ps2f::Vec4, 4> centres{place_point(-576, -9903, 910), place_point(-2975, -7733, 910),
                                    place_point(-733, -4163, 900), place_point(145, -2176, 900)};
  std::array<ps2f::Vec4, 4> gate_starts{place_point(-1633, -9180, 1000), place_point(-3061, -6186, 1000),
                                        place_point(-720, -3601, 1000), place_point(0, 0, 0)};
  std::array<ps2f::Vec4, 4> gate_ends{place_point(-1205, -8812, 1000), place_point(-2593, -6346, 1000),
                                      place_point(16, -4126, 1000), place_point(0, 0, 0)};
  std::int32_t pending = 1;
  std::uint8_t arrived = 0;
  bool operator==(const PlacesWords&) const = default;
};
void hash_value(StateHash& h, const PlacesWords& w);
// Kind 18.
struct PlacesState final : SystemState, PlacesWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<PlacesState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kPlacesOps;

// The places among a step's others; none in fights 1 to 3.
PlacesState* places_among(BossSystems& others);

namespace fourth {

// The effect code of a place's marker or gate: 19 | variant << 8 | place << 16.
constexpr std::uint32_t place_code(std::uint32_t variant, std::uint32_t place) { return 19u | variant << 8 | place << 16; }

void places_step(PlacesState& places, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
void disc_step(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
// Phase 1 of the own system in this fight, and its two scripts.
void own_step(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void script(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void ex_script(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
// Phase 4: the body's move.
void move(BossPart& part, BattleCtx& ctx);
void reset_core(FinalStageRecord* record, const ZenthraSystems& systems, BattleCtx& ctx);
void change_stage(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void open_gates(std::uint8_t flag, BattleCtx& ctx, std::uint16_t level);
std::optional<Slot> pick_target(BossPart& part, BattleCtx& ctx);
// The magic ball's blows and end in this fight: kinds 0 and 1 strike with attacks 74 and
// 75, kind 2 moves the body's act one step on and brings the core back.
void strike(BossPart& part, const ZenthraSystems& systems, BattleCtx& ctx, const ps2f::Vec4& point,
            std::uint32_t kind);
// The first of the event counters whose value is 0 (3 when only the fourth is), -1 none.
std::int32_t party_size_code(const BattleCtx& ctx);
// Every present member down (state neither 0 nor 5).
bool party_down(const BattleCtx& ctx);

void act_14(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void act_20(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void act_21(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void act_22(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void act_23(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);
void act_24(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx);

}  // namespace fourth
}  // namespace tovel::battle::zenthra
