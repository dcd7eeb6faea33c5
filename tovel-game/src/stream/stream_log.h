#pragma once
// The log targets of the game's cut-scenes and of the loose-stream mode.
#include "tovel/data/log.h"

namespace tovel::stream_detail {

inline constexpr log::Target kStreamLog{"tovel_game::stream"};
inline constexpr log::Target kLooseLog{"tovel_game::loose"};

}  // namespace tovel::stream_detail
