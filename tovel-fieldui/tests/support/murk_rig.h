#pragma once
// The gate skill's screen to test: a synthetic "xdhmurk" with its five animations (and
// the second loops of the background and the frame), the crystal's 32 light objects and
// its selector, and menu 62 driven a frame at a time through the update driver.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "menu_rig.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/fieldui/menus/murk.h"

namespace tovel::fieldui::testing {

// The selector's place before it rolls.
inline constexpr float kRollX = 10, kRollY = 20, kRollZ = 30;

// The file's bytes; the lights whose numbers are listed are left out, and so is the
// selector without `roll`.
std::vector<std::uint8_t> murk_file_bytes(std::initializer_list<int> missing_lights = {}, bool roll = true);
desktop::QrsFileRef murk_file(std::initializer_list<int> missing_lights = {}, bool roll = true);

struct MurkRig {
  MenuRig rig{62};
  std::vector<FieldUiEvent> events;  // every frame's, in order
  std::int32_t frames = 0;

  // Menu 62 on the file (none: no asset file), with the gate's target and its cost row.
  MurkRig(desktop::QrsFileRef file, MurkTarget target, std::vector<MurkCostRow> costs);
  // One frame through the driver with the pad's edges and repeats.
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0);
  // Frames until the dial takes input (the scene's step 4 pending); false past the budget.
  bool to_dial(std::int32_t budget = 600);
  // Frames until the chain has run and nothing is pending; false past the budget.
  bool to_end(std::int32_t budget = 600);
  std::uint8_t pending_type() const;
  void own(std::int32_t item, std::int8_t count) { rig.save().set_u8(3324 + std::size_t(item), std::uint8_t(count)); }
  MenuController& c() { return rig.ctrl(); }
};

}  // namespace tovel::fieldui::testing
