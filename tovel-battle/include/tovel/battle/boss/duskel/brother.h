#pragma once
// Duskel's brothers: their spawn, their frame in formation around him, the wave, the
// Tornade, the messages Duskel's acts send them and the relay of their hits.
#include <cstdint>

#include "tovel/battle/boss/duskel.h"

namespace tovel::battle::duskel::brother {

// A brother's body for the slot, `offset` from Duskel's slot.
Boss spawn(BattleCtx& ctx, Slot slot, Slot duskel, const ps2f::Vec4& offset, const ps2f::Vec4& direction,
           std::int32_t index);
// Brother `index`'s frame with his slot current; the carry is handed to the next call.
ps2f::Vec4 step(BossPart& duskel, View& view, std::size_t index, BattleCtx& ctx, const ps2f::Vec4& carry);
// The wave: kind 0 in act 4, 1 in act 13.
void wave(BossPart& duskel, View& view, std::size_t index, std::uint8_t kind, BattleCtx& ctx);
// An act Duskel hands his brother: 0 and 15 idle, 3 and 5 act 15, 4 the wave, any other
// itself held.
void on_message(Brother& brother, BattleCtx& ctx, std::int16_t message);
// Kind 6, phase 9: a hit on the brother relayed to Duskel.
void relay_hit(BrotherState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace tovel::battle::duskel::brother
