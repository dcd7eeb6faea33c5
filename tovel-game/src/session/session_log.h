#pragma once
// The session's log target: scene switches, changes of place and refused places.
#include "tovel/data/log.h"

namespace tovel::session_detail {

inline constexpr log::Target kSessionLog{"tovel_game::session"};

}  // namespace tovel::session_detail
