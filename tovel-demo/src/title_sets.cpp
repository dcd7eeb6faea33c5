// The desktop's animation sets as the desktop file names them.
#include "title_sets.h"

#include <algorithm>

#include "tovel/demo/screen_fade.h"

namespace tovel::demo::sets {
namespace {

// Holds the tables of short animation and object names and picks among them by volume, screen and
// direction. The selectors return references to these constants, so callers can keep them without
// copying, and anm turns a short name into the full one. Volume 1 has its own lists, with four
// entries where the later volumes have five. The tables are filled by position, so the order of
// the struct's fields decides what each list means.
const MenuSet kMenuV1{{"ne02", "ne03", "ne04", "ne05", ""},
                      {"ch00", "ch01", "ch02", "ch03", ""},
                      {"ic00", "ic01", "ic02", "ic03", ""},
                      {"dn00", "dn01", "dn02", "dn03", ""}};
// The later volumes take different names from the fourth entry on, so an index past 2 means
// nothing without the volume: the fourth app is ne05 in volume 1 and ne06 here.
const MenuSet kMenuLater{{"ne02", "ne03", "ne04", "ne06", "ne15"},
                         {"ch00", "ch01", "ch02", "ch04", "ch13"},
                         {"ic00", "ic01", "ic02", "ic04", "ic03"},
                         {"dn00", "dn01", "dn02", "dn04", "dn13"}};

const Five kOpenIconsV1{"do08", "do00", "do01", "do02", ""}, kOpenAppsV1{"do09", "do04", "do05", "do06", ""};
const Five kOpenIcons{"do08", "do00", "do01", "do03", "do12"}, kOpenApps{"do09", "do04", "do05", "do07", "do16"};
const Five kCloseIconsV1{"dc08", "dc00", "dc01", "dc02", ""}, kCloseAppsV1{"dc09", "dc04", "dc05", "dc06", ""};
const Five kCloseIcons{"dc08", "dc00", "dc01", "dc03", "dc12"}, kCloseApps{"dc09", "dc04", "dc05", "dc07", "dc16"};
constexpr std::array<std::string_view, 4> kOpenBack{"op00", "op10", "op20", "op30"};
constexpr std::array<std::string_view, 4> kCloseBack{"cl00", "cl10", "cl20", "cl30"};

// All four lists at the end have the same type, volume 1's pair before the later pair and icons
// before apps. Swapping two of them would still compile and bind the wrong animations.
const Transition kSettingsOpen{"op02", kOpenBack, "op03", kOpenIconsV1, kOpenAppsV1, kOpenIcons, kOpenApps};
const Transition kLoadOpen{"op01", kOpenBack, "op03", kOpenIconsV1, kOpenAppsV1, kOpenIcons, kOpenApps};
// The import icon exists from volume 2 on.
const Transition kImportOpen{"op01", {"", "op10", "op20", "op30"}, "op03", {}, {}, kOpenIcons, kOpenApps};
const Transition kSettingsClose{"cl02", kCloseBack, "cl03", kCloseIconsV1, kCloseAppsV1, kCloseIcons, kCloseApps};
const Transition kDialogClose{"cl01", kCloseBack, "cl03", kCloseIconsV1, kCloseAppsV1, kCloseIcons, kCloseApps};

const Five kSettingsAppsV1{"de05", "de11", "de02", "de06", ""}, kSettingsApps{"de05", "de11", "de02", "de14", "de06"};
const Five kLoadAppsV1{"de05", "de01", "de12", "de06", ""}, kLoadApps{"de05", "de01", "de12", "de14", "de06"};
const Five kImportApps{"de05", "de11", "de12", "de04", "de06"};

// Volume 1's extra icon is its fourth and follows the objects of the fifth.
const Five kIconObjects{"OBJ_dam_ico_00_", "OBJ_dam_ico_10_", "OBJ_dam_ico_20_", "OBJ_dam_ico_30_", "OBJ_dam_ico_40_"};
// The last two objects trade places against the list above, so index 3 gives OBJ_dam_ico_40_ here
// and OBJ_dam_ico_30_ in the later volumes.
const Five kIconObjectsV1{"OBJ_dam_ico_00_", "OBJ_dam_ico_10_", "OBJ_dam_ico_20_", "OBJ_dam_ico_40_",
                          "OBJ_dam_ico_30_"};
const Five kMenuObjects{"OBJ_dam_men_00_", "OBJ_dam_men_10_", "OBJ_dam_men_20_", "OBJ_dam_men_30_", "OBJ_dam_men_40_"};
const Five kMenuObjectsV1{"OBJ_dam_men_00_", "OBJ_dam_men_10_", "OBJ_dam_men_20_", "OBJ_dam_men_40_",
                          "OBJ_dam_men_30_"};

}  // namespace

std::string anm(std::string_view short_name) {
  // Without this an empty entry would become the bare prefix, a name that no longer reads as
  // unbound.
  if (short_name.empty()) return {};
  std::string out = "ANM_xdt_";
  out += short_name;
  return out;
}

const MenuSet& menu_set(std::uint16_t volume) { return volume == 1 ? kMenuV1 : kMenuLater; }

const Transition& transition(DesktopScreen screen, bool opening) {
  switch (screen) {
    case DesktopScreen::Settings: return opening ? kSettingsOpen : kSettingsClose;
    case DesktopScreen::Load: return opening ? kLoadOpen : kDialogClose;
    case DesktopScreen::Import: break;
  }
  // Import leaves the switch and ends here. It has an opening of its own but shares its closing
  // with Load.
  return opening ? kImportOpen : kDialogClose;
}

const Five& app_set(DesktopScreen screen, std::uint16_t volume) {
  switch (screen) {
    case DesktopScreen::Settings: return volume == 1 ? kSettingsAppsV1 : kSettingsApps;
    case DesktopScreen::Load: return volume == 1 ? kLoadAppsV1 : kLoadApps;
    case DesktopScreen::Import: break;
  }
  return kImportApps;
}

std::array<std::string, 4> backdrop_names(std::uint16_t volume) {
  static constexpr std::array<std::string_view, 4> kBack0{"ne01", "ne11", "ne21", "ne31"};
  static constexpr std::array<std::string_view, 4> kBack1{"ne00", "ne10", "ne20", "ne30"};
  // The clamp comes before the subtraction, so volume 0 gives index 0 instead of wrapping round,
  // and volume 7 gives index 3, the last entry.
  const std::size_t v = std::clamp<std::size_t>(volume, 1, 4) - 1;
  return {anm(kBack0[v]), anm(kBack1[v]), anm("ne09"), anm("ou00")};
}

const Five& icon_objects(std::uint16_t volume) { return volume == 1 ? kIconObjectsV1 : kIconObjects; }
const Five& menu_objects(std::uint16_t volume) { return volume == 1 ? kMenuObjectsV1 : kMenuObjects; }

}  // namespace tovel::demo::sets

namespace tovel::demo {
void black_pulse(ScreenFade& fade) { fade.pulse(20, 1, 1, 0x80000000u); }
}  // namespace tovel::demo
