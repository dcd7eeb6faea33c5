#pragma once
// What a dungeon draws beyond the floor geometry its systems draw: its distance fog, the
// current room's pieces and room object part by part, and the room's block. The plan
// names every part with its matrix, model file, lighting and colour variants; the
// world's model drawing puts it on screen.
#include <cstdint>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::dungeon {

struct DungeonArea;
struct FogWork;

// Linear fog: the value at depth d is slope * d + intercept, 255 at the near distance.
struct DungeonFog {
  std::uint8_t kind = 2;
  float slope = 0, intercept = 0;
  float far_value = 0;  // the value at the far distance
  float near_value = 255.0f;
  std::uint32_t colour = 0;  // packed 24-bit
};
DungeonFog dungeon_fog(const FogWork& fog);

// The deepest floor a dungeon of that volume number can have: floor 9 on volume 1,
// floor 14 on later volumes (a floor past it counts as well).
bool bottom_floor(std::int32_t volume_num, std::uint64_t floor);

struct PartDraw {
  const desktop::QrsFile* file = nullptr;
  std::int32_t part = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  bool lit = false;       // a stage-model object, lit by the room's lights
  bool variants = false;  // drawn with the models' colour variants
};

// The parts to draw this frame for the player's cell, in drawing order: the pieces and
// the room object when the player stands in the current room (or, outside every room,
// the pieces of the bottom floor), then the block.
std::vector<PartDraw> draw_plan(const DungeonArea& area, bool inside, std::uint8_t room);

}  // namespace tovel::dungeon
