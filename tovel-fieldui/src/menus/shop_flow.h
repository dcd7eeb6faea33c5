#pragma once
// What the buy, sell and storage menus share: the detail view, the description's code,
// the help and question texts, the yes/no question in the list's place, the refusal's
// pause and the leave that hands the shop's exit on.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/fieldui/menus/town_texts.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::shop_flow {

// The detail view (triangle) of an equipment row: sound 18, the selected item and menu 64.
bool detail_view(FieldUiState& state, FieldUiFrame& frame, std::uint32_t code, bool equipment, std::uint32_t selected);
// The code the description shows: -1 for an empty row or a negative id, else the code
// without its count.
std::uint32_t described(std::uint32_t code);
// The price of an item code in the personal data's table; 0 past it.
std::int32_t price_of(const PersonalData& personal, std::uint32_t code);
// The name of an item code; empty past the table.
Bytes name_of(const PersonalData& personal, std::uint32_t code);
// An entry of a help table; an empty one past it.
const HelpLines& help_entry(const std::vector<HelpLines>& table, std::size_t index);
// The count window's help under the list: the three texts, no first line.
void tell_help(FieldUiState& state, const FieldUiFrame& frame, const HelpLines& help);
// One text, or the three texts of an entry, held in the box until answered.
void say_text(FieldUiState& state, const FieldUiFrame& frame, const Bytes& text);
void say_lines(FieldUiState& state, const FieldUiFrame& frame, const HelpLines& help);
// "text 0, count #G name, text 1, total, text 2".
Bytes question_text(const PersonalData& personal, const HelpLines& help, std::int32_t count, std::uint32_t code,
                    std::uint32_t total);
// The question's answers in the list's place, the list's cursor and shape kept; closing
// it puts the box into its closing state. `restore_list` brings the shape back.
void open_question(FieldUiState& state, MenuList& list);
void close_question(FieldUiState& state);
void restore_list(FieldUiState& state, MenuList& list);
// Phase 4, the yes/no question: the answer closes the question, and a frame without one
// keeps waiting. Either answer ends in phase 5 with the window closing; only yes (confirm
// off row 1) hands the move to the caller, which makes it before the phase changes.
enum class Reply : std::uint8_t { Waiting, No, Yes };
Reply answer_question(FieldUiState& state, const FieldUiFrame& frame);
void end_question(FieldUiState& state);

// Phase 2 of the sell and storage menus, the count window's answer: cancel gives the list
// the pad again in phase 1, confirm closes the window for the question of phase 3.
void count_answered(FieldUiState& state, const FieldUiFrame& frame);

// Phase 5 of the sell and storage menus: once the window has closed, the list's cursor and
// shape come back and it takes the pad again in phase 1.
void back_to_list(FieldUiState& state);
// Phases 11 and 12 after a refusal: the box's answer, then nine frames to the list.
void refusal_pause(FieldUiState& state, FieldUiFrame& frame);
// Cancel in a list: the partner back as the list window's record, kind 6, the display
// pass and the step of tag 4 with the flag (0 after buying, 1 after selling or storage).
MenuStep leave(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag);

}  // namespace tovel::fieldui::shop_flow
