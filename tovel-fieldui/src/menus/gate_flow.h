#pragma once
// What the gate's menu files share: the event kinds it sends, the menu ids, the pad
// tests, the warp question's cursor and the one-line messages.
#include <cstdint>

#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/gate.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui::gate_flow {

namespace fm = field_menu;

inline constexpr std::uint64_t kFlash = 22, kTriple = 24, kPartyWarp = 25, kWarpEnd = 26, kWarpToWords = 27,
                               kAreaValue = 28, kWarpToTown = 29, kAreaLevel = 30;
inline constexpr MenuId kGateMenu = 28, kRandomMenu = 57, kWordsMenu = 58, kWordListMenu = 59, kHistoryMenu = 60,
                        kTownMenu = 61, kMurkMenu = 62, kTutorialMenu = 78, kTutorialWordsMenu = 79,
                        kOtherWordsMenu = 87;
// The Root Town warp is action 16 of the game context's locks.
inline constexpr std::int16_t kTownAction = 16;
inline constexpr std::int16_t kListRows = 8;
inline constexpr float kBoxX = 39, kBoxY = 444;

inline MenuList& current_list(FieldUiState& state) { return menu_list(state.ctrl.lists, state.ctrl.current); }
inline bool pressed(const FieldUiFrame& frame, std::uint32_t mask) { return (fm::pressed_now(frame) & mask) != 0; }
inline bool cancelled(const FieldUiFrame& frame) { return pressed(frame, frame_cancel_mask(frame)); }
inline bool confirmed(const FieldUiFrame& frame) { return pressed(frame, frame_confirm_mask(frame)); }
// The description records many steps reset.
inline void reset_records(MenuController& c) { c.sub_lists = {}; }
// The volume's number as the tables count it, 1 to 4.
inline std::int32_t volume_num(const FieldUiState& state) { return state.personal.volume + 1; }

// An entry of a text list, empty past its end.
inline const Bytes& entry(const std::vector<Bytes>& list, std::int32_t at) {
  static const Bytes none;
  return at >= 0 && std::size_t(at) < list.size() ? list[std::size_t(at)] : none;
}

// The keywords of a position the player knows; none without a save image.
std::vector<std::int32_t> known_words(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t position);
// The keyword row of an id; none when the tables have no word of it.
const AreaKeywordRow* keyword_of(const FieldUiState& state, std::int32_t id);
// One line held in the box until answered.
void say_hold_line(FieldUiState& state, const FieldUiFrame& frame, const Bytes& line);
// The animation's timing: the party events and the counter; true once it has run out.
bool animation_tick(FieldUiState& state, FieldUiFrame& frame);
// The keyword list of a position (0 to 2) from the row it was left at, the cursor on the
// word taken there.
void show_position(FieldUiState& state, FieldUiFrame& frame, std::int32_t position);
// The warp question's screen: two rows with the cursor on Yes, and the area the words make.
void question_rows(FieldUiState& state, FieldUiFrame& frame, const Triple& words);
// The Yes / No of a warp question on the grid, with its sound once answered: -1 nothing,
// 0 yes, 1 no, 2 cancel.
std::int32_t answer_step(FieldUiState& state, FieldUiFrame& frame);
// The menus step aside for an action: the window and the cover close, the field resumes
// and its display pass runs, and the action comes back at phase `next`.
MenuStep step_aside(FieldUiState& state, FieldUiFrame& frame, std::uint16_t next);

}  // namespace tovel::fieldui::gate_flow
