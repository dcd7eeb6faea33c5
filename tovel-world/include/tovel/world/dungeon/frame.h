#pragma once
// A dungeon's part of a world frame: on frames the world advances, the used-door copy
// refreshed from the save image, the current room's pieces stepped (each start and each
// closing wall sounds at its piece), and the arrival in the room the last cell event
// entered. Drawing, with the ambient systems, happens between the two steps and changes
// nothing they read.
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/dungeon/pieces.h"

namespace tovel {
class SaveData;
}

namespace tovel::world {
class RoomCheck;
}

namespace tovel::dungeon {

struct DungeonArea;

struct FrameInput {
  ps2f::Vec4 player{};
  const SaveData* save = nullptr;  // read only, for the used doors
  const world::RoomCheck* room_free = nullptr;  // none: every room counts as free
  bool step = false;  // the world advances this frame
  bool idle = true;   // no character of the battle scene is busy
};

struct FrameResult {
  // The pieces that sound this frame, in order, each at its own position.
  std::vector<PieceEvent> piece_sounds;
  std::uint8_t arrived = 0;
};

// Steps the pieces before drawing (nothing happens on a frame the world does not advance).
std::vector<PieceEvent> step_pieces(DungeonArea& area, const FrameInput& in);
// After drawing: 1 once, the first step frame the player stands in the room last entered
// after a move into a room with a room object.
std::uint8_t note_arrival(DungeonArea& area, const FrameInput& in);

}  // namespace tovel::dungeon
