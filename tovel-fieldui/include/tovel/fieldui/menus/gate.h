#pragma once
// The warp gate's menus: the top menu (28), the keyword entry (58), the random keywords
// (57), the Word List (59), the history (60), the Root Towns (61), the tutorial's two
// menus (78, 79), and the keyword, list and town screens they draw. Every warp goes
// through the same question, access test, refusal, gate skill screen and animation,
// and ends as an event for the area host: kind 27 with three keyword ids or kind 29
// with a town.
//
// A deferred gate action is a step of kind 5: byte 2 the action (0 to 5), byte 3 bit 0
// closes the message box first, bytes 4 and 5 the phase the menu resumes at.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/fieldui/menus/gate_words.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct AreaWords;
struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;
using Triple = std::array<std::int32_t, 3>;
using Bytes = std::vector<std::uint8_t>;

// --- The gate's save words -------------------------------------------------------------

// The frame's server, clamped to 0 to 4 wherever it picks a table entry or save words.
std::int32_t gate_server(const FieldUiFrame& frame);
// The known keyword ids (0 to 479, ascending) whose word stands at the position.
std::vector<std::int32_t> known_keywords(const AreaWords& words, const SaveData& save, std::int32_t position);
// The server's Word List (story area numbers, most recent first) and history
// (addresses), their empty slots left out; the open Root Towns but the current one.
std::vector<std::int16_t> gate_word_list(const SaveData& save, std::int32_t server);
std::vector<std::int32_t> gate_history(const SaveData& save, std::int32_t server);
std::vector<std::int32_t> gate_towns(const SaveData& save, std::int32_t current_town);
// A new address goes to the front and drops slot 19; one already there changes nothing.
void gate_history_record(SaveData& save, std::int32_t server, std::int32_t address);
// word0 x 1000000 + word1 x 1000 + word2, and back (a negative address splits as the
// console divided it).
std::int32_t gate_address(const Triple& words);
Triple gate_split_address(std::int32_t address);
// The warp counter: min(old, 9999) + 1.
void gate_count_warp(SaveData& save);
// Whether a typed warp to that story area goes into the history.
bool gate_records_area(std::int32_t code);
// The ids of a story area's three words; (-1, -1, -1) without a row or names.
Triple gate_area_triple(const AreaWords& words, std::int32_t code);

// --- The shared steps ------------------------------------------------------------------

// "#B", the server's symbol and, per word, a blank and its name (the blank only for an
// id without a keyword).
Bytes gate_address_text(std::int32_t server, const FieldUiState& state, const Triple& words);
void gate_area_update(FieldUiState& state, FieldUiFrame& frame, const Triple& words);
// The warp question: "Warp to" and the address; `hold` keeps it up until answered.
void gate_ask_warp(FieldUiState& state, FieldUiFrame& frame, const Triple& words, bool hold);
void gate_menu_help(FieldUiState& state, FieldUiFrame& frame);
void gate_word_list_note(FieldUiState& state, FieldUiFrame& frame);
void gate_town_help(FieldUiState& state, FieldUiFrame& frame);
// The step that defers action (low byte), the box's close (bit 8) and a phase (bits 16
// to 31); actions 4 and 5 carry the paused flag as their completion.
MenuStep gate_action(std::uint32_t argument, bool paused);
void gate_deferred_action(FieldUiState& state, std::uint32_t argument, FieldUiFrame& frame);
std::optional<MenuStep> gate_check_warp(FieldUiState& state, FieldUiFrame& frame, std::int16_t next_phase);
bool gate_warp_animation(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_refusal_step(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_leave(FieldUiState& state, FieldUiFrame& frame);
void gate_back_to_parent(FieldUiState& state, FieldUiFrame& frame);
// Phases 20 and 21 of the keyword screens: close, then back to the top menu.
std::optional<MenuStep> gate_close_back(FieldUiState& state, FieldUiFrame& frame);
// The animation phase of a keyword warp: the events, the history (when `record`
// accepts the area) and the counter, once.
void gate_warp_to_words(FieldUiState& state, FieldUiFrame& frame, bool typed);

// --- The menus -------------------------------------------------------------------------

std::optional<MenuStep> gate_menu_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_random_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_words_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_word_list_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_history_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_town_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_tutorial_menu_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> gate_tutorial_words_update(FieldUiState& state, FieldUiFrame& frame);
// Opens the list of a position's words (the instruction, the window, the cursor on the
// word chosen before), and takes the word under the cursor.
void gate_open_word_step(FieldUiState& state, FieldUiFrame& frame, std::int32_t position);
void gate_take_word(FieldUiState& state, FieldUiFrame& frame);
void gate_word_list_fill(FieldUiState& state, FieldUiFrame& frame, std::int32_t position, bool select);

// --- The draws -------------------------------------------------------------------------

void gate_words_draw(FieldUiState& state, FieldUiFrame& frame);
void gate_list_draw(FieldUiState& state, FieldUiFrame& frame);
void gate_town_draw(FieldUiState& state, FieldUiFrame& frame);
// The icon of an area type and sub-type, and the level the screen shows for the area.
std::int32_t gate_area_icon(std::int32_t kind, std::int32_t sub_kind);
std::int32_t gate_area_level(const FieldUiState& state, const FieldUiFrame& frame, const GateArea& area);

// Slots 28, 57 to 61, 78 and 79, the keyword screen's draw for 87, and the gate
// action's continuation.
void install_gate_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
