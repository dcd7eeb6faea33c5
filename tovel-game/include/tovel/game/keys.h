#pragma once
// Physical key positions as the window layer reports them: the USB HID usage numbers of
// a US layout, which is also what SDL's scancodes are. The console, the key rules of the
// frame loop and the keyboard's share of the pad all speak these.
#include <cstdint>
#include <optional>
#include <set>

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

// The keys a game step sees as held: those down now, and those pressed since the last
// step even if already let go. A redraw handles its events before its steps, so a tap
// shorter than one slow frame would otherwise never reach the game.
class HeldKeys {
 public:
  void press(KeyCode k) { down_.insert(k), tapped_.insert(k); }
  void release(KeyCode k) { down_.erase(k); }
  void clear() { down_.clear(), tapped_.clear(); }
  bool empty() const { return down_.empty() && tapped_.empty(); }
  // What one step sees; the taps are used up by it.
  std::set<KeyCode> take();

 private:
  std::set<KeyCode> down_, tapped_;
};

}  // namespace tovel
