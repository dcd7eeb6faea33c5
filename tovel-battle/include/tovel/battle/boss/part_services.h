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

}  // namespace boss
}  // namespace tovel::battle
