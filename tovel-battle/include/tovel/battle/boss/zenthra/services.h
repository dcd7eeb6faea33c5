#pragma once
// Small routines Zenthra's fights, its core and its Mobbles share: the curve their parts
// fly on, the party scattered around a point, the blow that takes a share of every
// member's health, the way a Zenthra part takes hits, and the attacks' wait for the
// Mobbles. Floats are console bits.
#include <cstdint>
#include <span>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::zenthra {

// The uniform Catmull-Rom curve between p1 and p2 at t, one coordinate: the weights and
// the sum in the console's order, so the core's `core::spline_point` gives the same bits
// lane by lane.
std::uint32_t catmull_rom(std::uint32_t t, std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3);

// Every present member put on a ring around the centre at a random turn (ring 0, 1 and 2
// radius -150, 15 and 15; any other ring the centre itself), each at its own height. The
// centre keeps the last member's height.
void scatter_party(BattleCtx& ctx, ps2f::Vec4& centre, std::uint32_t ring);

// 0.4 of each living member's HP (0.8 for the chosen slot when doubled), at least 400;
// the counter is set to 5 after.
void hit_by_fraction(std::uint16_t& counter, BattleCtx& ctx, bool doubled, Slot chosen);
// The same as the pool's effect objects reach it through `PartEffectHost::inflict`: the
// first value the doubled flag, the second the chosen slot. The object keeps its own
// counter.
void hit_party_by_fraction(std::int32_t doubled, std::int32_t chosen, BossPart& part, BattleCtx& ctx);

// The current slot's pending hit as a Zenthra part takes it; true for damage (hit states
// 1 and 3). Unlike the framework's reaction it hurts even while the party is down and
// reports no defeat command.
bool take_hit(BossPart& part, BattleCtx& ctx);

// The attacks' last steps wait for every Mobble home or changed; none listed passes.
bool parts_ready(std::span<const boss::LentPart> mobbles);

}  // namespace tovel::battle::zenthra
