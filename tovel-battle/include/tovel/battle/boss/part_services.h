#pragma once
// What boss set-ups build their bodies' extra foes with.
#include <cstddef>

#include "tovel/battle/note.h"

namespace tovel::battle {

struct BattleCtx;

namespace boss {

// A new foe of the foe row at the end of the scene, on none of its lists: the caller
// enlists it when it wants it fought. A row past the table makes a foe of an empty row.
Slot spawn_foe(BattleCtx& ctx, std::size_t row);
// The slot loaded again as a boss part of the foe row: with a block of its own when the
// owner is the slot itself, else sharing the owner's (or the block the owner shares), the
// block that holds its values filled from the row; health from the row, timers cleared,
// hittable. Nothing for a row past the table.
void spawn_shared_part(BattleCtx& ctx, Slot slot, std::size_t row, Slot owner);

}  // namespace boss
}  // namespace tovel::battle
