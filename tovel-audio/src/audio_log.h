#pragma once
// The audio engine's log targets, one per module.
#include "tovel/data/log.h"

namespace tovel::audio {

inline const log::Target kDriverLog{"tovel_audio::driver"};
inline const log::Target kOutputLog{"tovel_audio::output"};

}  // namespace tovel::audio
