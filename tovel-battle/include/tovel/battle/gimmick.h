#pragma once
// The gimmicks' frame: each object's phase machine reacts to the hits that reached its
// slot, leaves the scene when used up, clears its save bit and leaves its requests for
// the world in the host.
#include <cstdint>

#include "tovel/battle/gimetc.h"

namespace tovel::battle::gimmick {

// One frame of the object at the slot: kNotHandled without a gimmick record, 1 once the
// gimmick has finished, else 0. A slot past the scene is a broken invariant.
std::int32_t step(GimmickArea& host, EntryChains& chains, EntryCx& cx, Slot slot);

// A sprung trap's requests for the slot: 29, the world call with the entry value, effect
// 39 half the height up, and for triggers 1, 3 and 5 request 24.
void trap_effect(GimmickArea& host, const Chara& body, Slot slot, std::int32_t trap_kind, std::int32_t trigger);

}  // namespace tovel::battle::gimmick
