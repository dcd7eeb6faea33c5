#pragma once
// What the item, get-item and leave menus share of a frame and the message chain.
#include <array>
#include <cstdint>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::item_flow {

// The list text slot that a question's answers take over.
inline constexpr std::size_t kRowTextLayer = 5;
// Pad bit 0x10 opens an equipment piece's detail view from an item list.
inline constexpr std::uint32_t kDetailButton = 0x10;
// A page change fades the rows in again from below zero.
inline constexpr std::int16_t kPageFade = -24;
inline constexpr MenuId kGetItem = 29, kDiscard = 30, kRewards = 67, kDetail = 64;
inline constexpr std::array<std::int16_t, 2> kRecordsEmpty{-1, -1}, kRecordsHeld{-2, -2};

inline std::uint32_t pressed(const FieldUiFrame& frame) { return frame.pad ? frame.pad->pressed : 0; }
inline SaveData& save_of(const FieldUiFrame& frame) { return *frame.context->save; }
// A wait of the message chain: true on the frame whose old count reached `frames`.
inline bool waited(MenuController& c, std::int16_t frames) { return c.sub_counter++ >= frames; }

// The box's closing between the chain's steps: an opening or open window fades out and
// the box leaves its mode.
inline void close_message(FieldUiState& state) {
  desktop::MessageBox& box = state.ctrl.box;
  if (box.window_state == 1 || box.window_state == 2) box.window_state = 4, box.hold = desktop::MessageBox::kHoldNormal;
  box.mode = 4;
}

// One or two lines in the top window, held until answered or not.
inline void say_lines(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> first,
                      std::span<const std::uint8_t> second, bool hold) {
  std::array<desktop::OptText, 4> texts{};
  texts[0] = desktop::TextBytes(first);
  if (!second.empty()) texts[1] = desktop::TextBytes(second);
  if (hold)
    state.ctrl.box.say_hold(texts, frame_names(frame));
  else
    state.ctrl.box.say(texts, frame_names(frame));
}

}  // namespace tovel::fieldui::item_flow
