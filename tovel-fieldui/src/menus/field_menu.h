#pragma once
// What the skill, creature, breeder and tutorial menus share: the pad words of the frame,
// its save block and the layers their lists and pages draw into.
#include <cstdint>

#include "tovel/data/savedata.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/frame.h"
#include "tovel/input/pad.h"

namespace tovel::fieldui {
struct FieldUiState;
struct MenuController;
}  // namespace tovel::fieldui

namespace tovel::fieldui::field_menu {

// The list window's row texts; the frames and the sprites and digits over them.
inline constexpr std::size_t kRowLayer = 5, kFrameLayer = 0, kTextLayer = 1;

inline std::uint32_t pressed_now(const FieldUiFrame& frame) { return frame.pad ? frame.pad->pressed : 0; }
inline std::uint32_t repeat_now(const FieldUiFrame& frame) { return frame.pad ? frame.pad->repeat : 0; }

inline SaveData* frame_save(const FieldUiFrame& frame) {
  return frame.context && frame.context->save ? frame.context->save.get() : nullptr;
}

inline std::uint8_t save_byte(const FieldUiFrame& frame, std::size_t at) {
  const SaveData* save = frame_save(frame);
  return save ? save->u8_at(at) : 0;
}

// A bit of the game context's flag word. While 0x4000 is set a dungeon's special items
// may be used from the item menu, and its chat menu lists seven orders, not eight.
inline constexpr std::uint64_t kContextSpecialFlag = 0x4000;
inline bool context_flag_set(const FieldUiFrame& frame, std::uint64_t bit) {
  return frame.context && (frame.context->words[1] & bit) != 0;
}

// A message line: none for an empty text.
inline desktop::OptText opt_text(const Bytes& b) {
  return b.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(b));
}

// Closes the menus to the field with a close record carrying the action and its
// argument; the step completes when the field was paused.
MenuStep close_with(FieldUiState& state, FieldUiFrame& frame, std::uint8_t action, std::uint8_t argument);

// The menus' own fade layer: ten frames to opaque black, back again from where it
// stands, and whether it has run out (or none was free).
void fade_out(MenuController& c);
void fade_back(MenuController& c);
bool fade_done(const MenuController& c);

}  // namespace tovel::fieldui::field_menu
