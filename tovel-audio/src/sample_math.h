#pragma once
// The sound processor saturates every mix and reverb stage to a signed 16-bit sample.
#include <algorithm>
#include <cstdint>

namespace tovel::audio {

inline std::int32_t clamp16(std::int32_t v) { return std::clamp(v, -32768, 32767); }

}  // namespace tovel::audio
