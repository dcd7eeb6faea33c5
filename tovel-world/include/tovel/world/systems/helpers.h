#pragma once
// Two helpers of the story map beside its systems: the opening camera sweep, which flies
// the event camera from one fixed view to another over 120 frames and hands it back,
// and the placement of a floating rock on the stage's 10 x 10 grid of free cells.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/rng.h"

namespace tovel::battle {
struct Camera;
}

namespace tovel::systems {

// The sweep's state: its frame, the value its arrival carries, and whether it is over.
struct CameraSweep {
  std::int32_t frame = 0;
  std::int32_t value = 0;
  bool done = false;
};
// What a sweep frame tells the story map, in the order it happened: the sweep began,
// arrived (carrying the state's value), and the camera's hand-back to the follow view
// (before and after the view mode changes).
enum class SweepNote : std::uint8_t { Begun, Arrived, HandingBack, HandedBack };
struct SweepEvent {
  SweepNote note = SweepNote::Begun;
  std::int32_t value = 0;
  friend bool operator==(const SweepEvent&, const SweepEvent&) = default;
};

// One frame of the sweep. Frame 0 turns the camera to the event view; frames 0 to 139
// move its eye and target from the first view to the second (there by frame 120, held
// to 139), then it arrives and waits at frame 141 until the story map lets it finish,
// when the camera goes back to view mode 1 and the sweep is done. Console floats.
void camera_sweep_step(CameraSweep& sweep, battle::Camera& camera, bool may_finish, std::vector<SweepEvent>& events);

// A floating rock as its placement leaves it: its life count and rise step, its cell of
// the grid and its point there (w 1.0), and its spin (radians a frame, f32).
struct FloatingRock {
  std::uint32_t count = 0, step = 0;
  std::uint32_t column = 0, row = 0;
  std::array<std::uint32_t, 4> position{};
  std::uint32_t spin = 0;
  friend bool operator==(const FloatingRock&, const FloatingRock&) = default;
};
using RockGrid = std::array<std::uint8_t, 100>;

// The cells the stage keeps for itself before any rock is placed, for rock types 10 to
// 12 and for the others. Only the console program gives them: none is known yet.
struct RockPattern {
  bool known = false;
  std::span<const std::uint8_t> cells;  // indexes column * 10 + row
};
RockPattern rock_pattern(std::int32_t type);

// A rock of the type placed: nine draws of the area's generator (the count, the step,
// two values and two signs the grid replaces, the height, the spin and its sign) and,
// between the seventh and the eighth, the pattern's cells marked taken and cells drawn
// from the second source until a free one comes, which is marked. After 10,000 taken
// draws the first free cell in scan order is taken (logged once); a full grid is
// "floating rocks: the 10 x 10 grid is full", with the generator's first seven draws made.
std::expected<FloatingRock, std::string> place_floating_rock(std::int32_t type, RockGrid& grid,
                                                             std::span<const std::uint8_t> pattern, Rng& rng,
                                                             std::uint64_t& random);

}  // namespace tovel::systems
