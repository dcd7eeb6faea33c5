#pragma once
// The float constants the boss modules share, as console float bits.
#include <cstdint>

namespace tovel::effect::boss::floats {

inline constexpr std::uint32_t kTenth = 0x3DCCCCCDu, kQuarter = 0x3E800000u, kHalf = 0x3F000000u,
                               kTwo = 0x40000000u, kTwoHalf = 0x40200000u, kThree = 0x40400000u,
                               kFour = 0x40800000u, kFive = 0x40A00000u, kSix = 0x40C00000u, kEight = 0x41000000u,
                               kTen = 0x41200000u, kFifteen = 0x41700000u, kFortyFive = 0x42340000u,
                               kFifty = 0x42480000u, kSeventy = 0x428C0000u, kNinety = 0x42B40000u,
                               kHundred = 0x42C80000u, kTwoHundred = 0x43480000u;
inline constexpr std::uint32_t kMinusHalfPi = 0xBFC90FDBu;
inline constexpr std::uint16_t kLayer = 20, kExplosionLayer = 10;  // explosions draw under the rest

}  // namespace tovel::effect::boss::floats
