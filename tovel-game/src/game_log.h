#pragma once
// The game's modules all write under one log target, as the player's log groups them.
#include "tovel/data/log.h"

namespace tovel {

inline constexpr log::Target kLog{"tovel_game"};

}  // namespace tovel
