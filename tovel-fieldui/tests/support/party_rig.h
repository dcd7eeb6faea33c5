#pragma once
// The party, chat and orders menus to test: a menu driven a frame at a time through the
// update driver over a host that carries out joins (kind 51, into the first empty slot)
// and leaves (kind 64) on its own record, as the area host does for the next frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "menu_rig.h"

namespace tovel::fieldui::testing {

// The chat and orders texts these tests read: orders "o0" to "o7", tactics "t0" to
// "t3", town orders "w16" and "w17"; the chat line's pieces "p<n> " with piece 5
// "Everyone, " and piece 6 "!"; help entries "h<n>"; commands 100 + row, tactics 200 +
// row, town orders 300 + row.
void chat_texts(FieldUiState& state);
// A member's card as the host makes it: its name "m<id>" and its reference 0x1000000 + id.
CharaView member_card(std::int32_t id);

struct PartyRig {
  MenuRig rig;
  std::vector<FieldUiEvent> events;  // every frame's, in order
  std::int32_t frames = 0;

  // The menu open over lists where 9 lists 68 to 70 and 3 is the parent of 71.
  explicit PartyRig(MenuId id);
  // Slot 1 or 2 holds member m (-1 empties it).
  void slot(std::size_t slot, std::int32_t m);
  void callable(std::initializer_list<std::int32_t> members);
  void answering(std::initializer_list<std::int32_t> members);
  // One frame through the driver; the host then acts on the frame's 51 and 64.
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0);
  // Frames (with those pads) until `done` holds; false past the budget.
  bool until(const std::function<bool()>& done, std::uint32_t pressed = 0, std::int32_t budget = 400);
  // Confirm pressed every other frame until the box has answered and the phase moved on.
  bool answer(std::int32_t budget = 200);
  std::vector<FieldUiEvent> of_kind(std::uint64_t kind) const;
  MenuController& c() { return rig.ctrl(); }
  std::string box_line(std::size_t n) const;
};

}  // namespace tovel::fieldui::testing
