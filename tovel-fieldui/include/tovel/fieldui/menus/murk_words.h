#pragma once
// What the gate skill's screen keeps in the menu controller between frames: the gate's
// target, the fade layer and flashes of its opening, the mask that ended the dial, and
// the 3-D scene (held by pointer, so the controller does not carry the players' header).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovel::fieldui {

class MurkSet;

// One key item the gate asks for; a count of 0 asks for nothing.
struct MurkCostPair {
  std::int32_t item = 0;
  std::int32_t count = 0;
  bool operator==(const MurkCostPair&) const = default;
};
using MurkCost = std::array<MurkCostPair, 4>;

// An area row's gate cost: the area's number and its four pairs.
struct MurkCostRow {
  std::int32_t area = 0;
  MurkCost cost{};
  bool operator==(const MurkCostRow&) const = default;
};

// Where the gate leads: the area's number and the three words the host goes there by.
struct MurkTarget {
  std::int32_t area = 0;
  std::array<std::int32_t, 3> words{};
  bool operator==(const MurkTarget&) const = default;
};

// One 3-D scene draw: the scene's players as they stand, with which layers are shown
// (bit 0 the back, 1 the crystal, 2 the frame, 3 the completion). The scene is not
// owned: the scene keeps its own draws, and a dropped scene draws nothing.
struct MurkSceneDraw {
  std::weak_ptr<const MurkSet> set;
  std::uint8_t layers = 0;
};

struct MurkWords {
  MurkTarget target;
  std::int32_t fade = -1;  // the screen fade's layer, -1 none
  std::int32_t flashes = 0;
  std::uint16_t chosen_mask = 0;  // the confirm or cancel mask that ended the dial
  std::shared_ptr<MurkSet> set;   // the scene, while it is up
};

}  // namespace tovel::fieldui
