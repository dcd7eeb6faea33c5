#pragma once
// The Flag Race (menu 88): the breeder's greeting, the entry fee, the choice of one of the
// town's three Moggles, the start, the pause list while the race runs, the time and the
// place, the prize through the get-item menu, and the wallpapers of a first first place
// and of the Grand Slam. The race itself is the world's; the menu talks to the player,
// keeps the win counters and asks the host to start, quit and clean the race up.
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct RacePrizeItem;

inline constexpr std::int32_t kRaceFee = 100;
inline constexpr std::size_t kRaceWins = 33886;      // a u8 a town and place: + 3 town + place
inline constexpr std::size_t kWallpaperBits = 8760;  // bit w - 1 is wallpaper w

std::optional<MenuStep> flag_race_update(FieldUiState& state, FieldUiFrame& frame);
void flag_race_draw(FieldUiState& state, FieldUiFrame& frame);
// The menus resume after the race's close with its value: 0 the race goes on, 1 it is
// quit (kind 32), anything else a wallpaper scene was answered.
std::optional<MenuStep> race_resume(FieldUiState& state, std::uint8_t value, FieldUiFrame& frame);
// The win counter of town t (1 to 4) for place r (1 to 3), read signed; 0 for any other.
std::int8_t race_win_count(const SaveData& save, std::int32_t town, std::int32_t place);
// The prize of a result: the town's row (town 1 and below the first), and for a place of
// 1 to 3 the gone prizes once the place's counter is past 2, else the counter raised; a
// result past the table gives none.
std::optional<RacePrizeItem> race_prize(FieldUiState& state, SaveData& save, std::int32_t town, std::int32_t place,
                                        bool counted);
// The announcement of wallpaper w with sound 74; the wallpaper's bit is set.
void give_wallpaper(FieldUiState& state, FieldUiFrame& frame, std::int32_t wallpaper);

void install_flag_race_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
