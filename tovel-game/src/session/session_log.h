#pragma once
// What the session's files share: the log target (scene switches, changes of place and
// refused places), the layer its fades draw on and where the save keeps the screen offset.
#include <cstddef>
#include <cstdint>

#include "tovel/data/log.h"

namespace tovel::session_detail {

inline constexpr log::Target kSessionLog{"tovel_game::session"};
// desktop::Layers' fade_screen layer over everything.
inline constexpr std::int16_t kFadeLayer = 254;
// The save block's screen offset, x then y.
inline constexpr std::size_t kScreenX = 33818, kScreenY = 33820;

}  // namespace tovel::session_detail
