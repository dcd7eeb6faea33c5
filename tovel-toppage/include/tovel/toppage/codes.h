#pragma once
// The top page's requests to its scene (MenuCode records) and the sounds it asks for.
#include <cstdint>

namespace tovel::toppage {

// 14 a sound (a), 15 all sound off, 16 load the page's sequence, 17 play sequence a,
// 18 fade the sound out, 19 the system menu's permission in the byte (1 allowed, 0 not,
// 2 no change), 20 a mode change (a num, b sf), 21 an area change (a area, b town).
inline constexpr std::uint8_t kCodeSe = 14, kCodeAllSoundOff = 15, kCodeSqLoad = 16, kCodeSqPlay = 17,
                              kCodeSoundFadeOut = 18, kCodeMenuPermission = 19, kCodeChangeMode = 20,
                              kCodeChangeArea = 21;

inline constexpr std::uint32_t kSoundOpen = 4, kSoundMove = 6, kSoundBack = 7, kSoundIntroFirst = 9,
                               kSoundIntroSecond = 10, kSoundLogIn = 13;

}  // namespace tovel::toppage
