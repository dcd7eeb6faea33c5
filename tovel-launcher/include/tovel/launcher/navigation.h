#pragma once
// The launcher without a mouse: the focus is one LauncherAction, and the eight
// navigation inputs move it over a grid of the page's items (rows) and the actions each
// offers (columns). Keys arrive from the window; the gamepads are polled every 20 ms
// with button repeat of our own. The window only draws what this leaves in Launcher.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/game/gamepad.h"
#include "tovel/input/pad.h"
#include "tovel/launcher/actions.h"
#include "tovel/launcher/notice.h"

namespace tovel {

class Launcher;

enum class NavKey : std::uint8_t { Up, Down, Left, Right, Activate, Back, PreviousPage, NextPage };
std::string_view debug_text(NavKey nav);

inline constexpr std::chrono::milliseconds kPadPollInterval{20};
inline constexpr std::chrono::milliseconds kPadFirstRepeat{400};
inline constexpr std::chrono::milliseconds kPadRepeat{110};
// Rows the page keys move in the disc finder's list.
inline constexpr std::size_t kFinderPageRows = 8;

// The window's key names: "up", "enter", "pageup" ...; none for any other key.
std::optional<NavKey> key_to_nav(std::string_view key);

// A key press as the window's root element receives it.
struct NavKeyEvent {
  std::string key;   // the key's name, lower case
  std::string text;  // what it types, if anything
  bool repeat = false;
  bool control = false, alt = false, shift = false, platform = false, function = false;
};

struct NavPos {
  std::size_t row = 0;
  std::size_t column = 0;
  bool operator==(const NavPos&) const = default;
};

// One row per page item, in order, holding the item's actions; rows may be empty.
struct NavGrid {
  std::vector<std::vector<LauncherAction>> rows;
  std::vector<std::size_t> lengths;
};
NavGrid nav_grid(const Launcher& launcher);

std::optional<NavPos> find_in_grid(const NavGrid& grid, LauncherAction action);
// The nearest control at or below the row (else above), its column clamped; none when
// every row is empty.
std::optional<NavPos> clamp_grid_position(std::span<const std::size_t> lengths, std::size_t row,
                                           std::size_t column);
// One move from the (clamped) position: none for Left in the first column or an empty
// page; Up and Down stay at the first and last non-empty rows, Right at the row's end.
std::optional<NavPos> step_grid_position(std::span<const std::size_t> lengths, std::size_t row, std::size_t column,
                                          NavKey nav);

// The navigation inputs a raw pad gives, in a fixed order without duplicates: the d-pad,
// A, B, L1, R1, then the left stick when it is pushed past 64 from its centre.
std::vector<NavKey> pad_directions(const PadSample& sample);

// The gamepads as navigation: which inputs fire now, with a first repeat after 400 ms
// and then every 110 ms for the four directions; the others fire once per press.
class PadNav {
 public:
  explicit PadNav(std::shared_ptr<Gamepads> pads) : pads_(std::move(pads)) {}
  // SDL's game-controller library; none when it cannot start.
  static std::optional<PadNav> open();

  std::vector<NavKey> directions();
  std::vector<NavKey> presses(LauncherClock::time_point now);
  // Everything held now counts as held for good: it fires only after a release.
  void hold_all();

 private:
  struct Held {
    NavKey key;
    std::optional<LauncherClock::time_point> repeat_at;
  };
  std::shared_ptr<Gamepads> pads_;
  std::optional<GamepadId> active_;
  std::vector<Held> held_;
};

}  // namespace tovel
