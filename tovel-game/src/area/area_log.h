#pragma once
// What the area scene's files share: the log target of the area host and its assembly,
// and the save bytes the scene reads.
#include <cstddef>

#include "tovel/data/log.h"

namespace tovel::area_detail {

inline constexpr log::Target kAreaLog{"tovel_game::area"};
// While this byte is set a party row of 0 stays 0; while it is clear it reads as row 18.
inline constexpr std::size_t kPartyRowFlag = 26481;
// The town is in crisis: its music and the gate's murk change.
inline constexpr std::size_t kCrisisByte = 26482;
// The music the player picked on the desktop, signed.
inline constexpr std::size_t kMusicByte = 8759;
// The map mode of each place kind (town, field, dungeon), signed bytes.
inline constexpr std::size_t kMapModes = 33837;

}  // namespace tovel::area_detail
