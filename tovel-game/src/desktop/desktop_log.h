#pragma once
// The desktop scene's log target, shared by the scene, its event host and the
// announcement texts it reads.
#include "tovel/data/log.h"

namespace tovel::desktop_detail {

inline constexpr log::Target kDesktopLog{"tovel_game::desktop"};

}  // namespace tovel::desktop_detail
