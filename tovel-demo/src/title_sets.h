#pragma once
// The desktop's animation names: the menu set by volume, and the transition and app sets
// of the screens its icons open. Two letters and two digits after "ANM_xdt_"; an empty
// entry leaves its player unbound.
#include <array>
#include <string>
#include <string_view>

#include "tovel/demo/title_desktop.h"

namespace tovel::demo::sets {

using Five = std::array<std::string_view, 5>;

// The full name of a short one ("ne02" -> "ANM_xdt_ne02"); empty stays empty.
std::string anm(std::string_view short_name);

struct MenuSet {
  Five apps, selected_apps, icons, icon_paths;
};
// Volume 1 or volumes 2 to 4.
const MenuSet& menu_set(std::uint16_t volume);

struct Transition {
  std::string_view window;
  std::array<std::string_view, 4> back0;  // by volume
  std::string_view back3;
  Five icon_paths_v1, app_paths_v1, icon_paths, app_paths;
};
const Transition& transition(DesktopScreen screen, bool opening);
// The app names of a screen's sets, opening and closing alike.
const Five& app_set(DesktopScreen screen, std::uint16_t volume);

// The objects the icons and apps follow in their path animations.
const Five& icon_objects(std::uint16_t volume);
const Five& menu_objects(std::uint16_t volume);

// The boot and menu backdrops of the volume (1 to 4): back0 to back3.
std::array<std::string, 4> backdrop_names(std::uint16_t volume);

}  // namespace tovel::demo::sets

namespace tovel::demo {
struct ScreenFade;
// The idle and load fade-out: to black in 20 frames, held, and back at once.
void black_pulse(ScreenFade& fade);
}  // namespace tovel::demo
