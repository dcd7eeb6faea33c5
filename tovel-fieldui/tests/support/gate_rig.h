#pragma once
// The warp gate's menus to test: keywords "a<n>" (position 0, ids 1 to 9), "b<n>"
// (position 1, ids 101 to 109) and "c<n>" (position 2, ids 201 to 209), story areas whose
// words are listed here, and the gate's menus driven a frame at a time through the update
// driver under a top menu 28 whose rows open 57, 58, 59, 60 and 61.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "menu_rig.h"

namespace tovel::fieldui::testing {

inline constexpr std::uint32_t kGateUp = 0x1000, kGateDown = 0x4000;

// A story area: its number, server and the three word ids it is named by.
struct GateStoryArea {
  std::int32_t code = 0;
  std::int32_t server = 0;
  std::array<std::int32_t, 3> words{};
};

// The keyword rows and the story areas' rows in the state's area words, and the gate's
// texts: help "h<row>", instructions "i<position>", town names "t<n>", symbols "S<n>",
// "Warp to ", the warnings "no town" and "empty".
void gate_words(FieldUiState& state, std::initializer_list<GateStoryArea> areas = {});

struct GateRig {
  MenuRig rig;
  std::vector<FieldUiEvent> events;  // every frame's, in order
  std::vector<std::vector<FieldUiEvent>> by_frame;
  std::int32_t frames = 0;

  explicit GateRig(MenuId id = 28, std::initializer_list<GateStoryArea> areas = {});
  // The player knows these keyword ids.
  void know(std::initializer_list<std::int32_t> ids);
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0);
  // Frames (with that pad) until `done` holds; false past the budget.
  bool until(const std::function<bool()>& done, std::uint32_t pressed = 0, std::int32_t budget = 400);
  // Frames without input until the current menu is `id` at `step` and nothing waits.
  bool reach(MenuId id, std::int16_t step, std::int32_t budget = 400);
  // Confirm, then frames until the menu is at `step` (or `id` changes to it).
  bool confirm_to(MenuId id, std::int16_t step, std::int32_t budget = 400);
  std::vector<FieldUiEvent> of_kind(std::uint64_t kind) const;
  // The keyword warps (kind 27) sent so far.
  std::int32_t warps() const { return std::int32_t(of_kind(27).size()); }
  // The 1-based frames that carried an event of that kind.
  std::vector<std::int32_t> frames_of(std::uint64_t kind) const;
  MenuController& c() { return rig.ctrl(); }
  SaveData& save() { return rig.save(); }
};

// The history of server s as stored: the 20 slots.
std::vector<std::int32_t> history_slots(const SaveData& save, std::int32_t server = 0);

}  // namespace tovel::fieldui::testing
