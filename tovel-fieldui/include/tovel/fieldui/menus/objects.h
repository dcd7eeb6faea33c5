#pragma once
// What examining a field object records in the save block: the chance boxes', gated
// boxes', traps' and foods' counters, which stop at 10000, and the time idol's ranking of
// five times with the place the player holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/fieldui/events.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kBoxCounter = 29762, kTrapCounter = 29764, kFoodCounters = 29766;

// One more on the u16 counter; a value of 9999 or more becomes 10000.
void raise_object_counter(SaveData& save, std::size_t at);
// The counter of food key item `key_item`; none outside the sixteen foods (26 to 41).
std::optional<std::size_t> food_counter(std::int32_t key_item);

// "hh<sep>mm<sep>ss" of a time in frames, the hours at most 99.
Bytes time_text(std::int32_t frames, std::span<const std::uint8_t> separator);
// The first ranked entry whose time is above t, or -1. A digit pair that is not two
// digits counts as -1 of its unit, so a damaged ranking still ranks.
std::int32_t ranking_place(const SaveData& save, std::int32_t frames);
// Entry p (0 to 4) takes the name and the time text; when the player held another place
// the entries from it (4 when none) down to p + 1 first move down one.
void ranking_insert(SaveData& save, std::int32_t place, std::span<const std::uint8_t> name,
                    std::span<const std::uint8_t> time);

// The trap's message: the prefix, the skill's name (nothing past the table) and the suffix
// as one piece.
Bytes trap_message(std::span<const std::uint8_t> prefix, std::span<const Bytes> skill_names, std::int32_t skill,
                   std::span<const std::uint8_t> suffix);

// The items the time idol gives for a run, as the get-item list: the place items p to
// h - 1 for places gained, else the consolation item; and the message set (0 no place,
// 1 no gain, 2 a gain).
struct IdolOutcome {
  std::vector<std::int32_t> items;
  std::int32_t message_set = 0;
  std::int32_t place = -1;
};
// Ranks the run, writes the ranking where the Part of the idol says so, and answers the
// items and message set.
IdolOutcome time_idol_rank(SaveData& save, std::int32_t frames, std::span<const std::uint8_t> separator,
                           std::span<const std::int32_t, 5> place_items);

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

// The menus of examining a field object, each with the object as the list window's
// subject: a chance box (34), a gated box (35), a trap (36), an item on the ground (37),
// the time idol (39) and a food (43). Each plays the object's opening, shows its message,
// counts it in the save block and either closes or hands over to the get-item step (29,
// or 67 for the idol's list). None draws: their messages are the own box's.
std::optional<MenuStep> chance_box_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gated_box_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> trap_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> ground_item_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> time_idol_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> food_update(FieldUiState& state, FieldUiFrame& frame);
void install_object_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
