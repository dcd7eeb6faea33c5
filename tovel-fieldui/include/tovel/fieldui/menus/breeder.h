#pragma once
// The Moggle breeder of a town: its list (menu 27), the feeding screen (menu 56) and the
// Flag Race rankings (menu 89). The breeder is the list's subject; the town's Moggle is
// the previous one, whose record the running world reports in the frame.
#include <array>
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

// The save block's words these menus read.
inline constexpr std::size_t kKeyItemCounts = 3324;
inline constexpr std::int32_t kFirstFood = 26, kLastFood = 41, kMoggleGift = 49;
inline constexpr std::size_t kMoggleStats = 8598;  // six i16 a town slot, 24 bytes apart
inline constexpr std::size_t kRaceOpenByte = 9128;
inline constexpr std::size_t kRaceRecords = 33842;  // three 4-byte entries a town, 12 apart

// The Moggle's stat k (0 to 5) of town slot t, t clamped to 0..4 and k to 0..5.
std::int16_t moggle_stat(const SaveData& save, std::int32_t town, std::int32_t k);
// The six stats of one food unit; all 0 for an id outside the foods or past the table.
std::array<std::int16_t, 6> food_change(const FieldUiState& state, std::int32_t id);
// The voice group of a talk voice: 141 and above index the table, -1 past it or below.
std::int32_t voice_group_of(const FieldUiState& state, std::int32_t voice);

// An entry of the volume's talk entries: the speaker's text, its talk key and its voice.
struct TalkEntry {
  Bytes text;
  std::int32_t key = 0;
  std::int16_t voice = -1;
  bool operator==(const TalkEntry&) const = default;
};
// No group of the tables holds the volume's talk entries yet: every entry is none.
std::optional<TalkEntry> talk_entry(std::int32_t volume, std::int32_t entry);

// The breeder's list.
std::optional<MenuStep> breeder_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> breeder_list_input(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> breeder_resume(FieldUiState& state, std::uint8_t code, FieldUiFrame& frame);
void breeder_return_to_parent(FieldUiState& state, FieldUiFrame& frame);
// The Flag Race's close values come back through the breeder's codes 0 to 2 and 6 and
// move the race's phase on.
std::optional<MenuStep> flag_race_resume(FieldUiState& state, std::uint8_t code, FieldUiFrame& frame);

// The feeding screen.
std::optional<MenuStep> breeding_update(FieldUiState& state, FieldUiFrame& frame);
void breeding_draw(FieldUiState& state, FieldUiFrame& frame);
// The talk of the key with its three pieces as a question of three rows (kept: the box's
// mode words stay).
void breeding_talk_text(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t key, bool keep);

// The rankings page.
std::optional<MenuStep> rankings_update(FieldUiState& state, FieldUiFrame& frame);
void rankings_draw(FieldUiState& state, FieldUiFrame& frame);
// A time in 1/30 seconds as (minutes, seconds, hundredths).
std::array<std::int32_t, 3> race_time_parts(std::int32_t time);

// Menus 27, 56 and 89 and the breeder's continuation.
void install_breeder_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
