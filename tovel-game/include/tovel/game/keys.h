#pragma once
// Physical key positions as the window layer reports them: the USB HID usage numbers of
// a US layout, which is also what SDL's scancodes are. The console, the key rules of the
// frame loop and the keyboard's share of the pad all speak these.
#include <cstdint>
#include <optional>

#include "tovel/input/pad.h"

namespace tovel {

using KeyCode = std::uint16_t;

namespace keycode {
inline constexpr KeyCode kA = 4, kC = 6, kE = 8, kI = 12, kJ = 13, kK = 14, kL = 15, kQ = 20, kS = 22, kU = 24,
                         kV = 25, kW = 26, kX = 27, kZ = 29, kDigit1 = 30, kDigit2 = 31, kEnter = 40,
                         kEscape = 41, kBackspace = 42, kTab = 43, kBackquote = 53, kF1 = 58, kF11 = 68,
                         kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78, kRight = 79,
                         kLeft = 80, kDown = 81, kUp = 82, kKeypadEnter = 88;
}  // namespace keycode

// The pad map's name for a key, or none for a key the pad does not read.
std::optional<Key> pad_key(KeyCode code);

}  // namespace tovel
