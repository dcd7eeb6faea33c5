#pragma once
// A dungeon frame's parts on screen: each planned part through the world's model drawing,
// a stage object lit by the room's lights, the others drawn as the models' colour variant
// of their object where they have one.
#include <cstdint>
#include <span>

namespace tovel::desktop {
class Layers;
}
namespace tovel::chara {
class PartLighting;
}

namespace tovel::dungeon {

struct DungeonArea;
struct PartDraw;

// The layer the world draws area models in.
inline constexpr std::int16_t kDungeonModelLayer = 20;

// The object a planned part draws: its colour variant when the part takes variants and
// the models pair its object with one, else the object itself.
std::int32_t drawn_object(const DungeonArea& area, const PartDraw& part);

// Every part of the plan, in order, into the layers at the model layer.
void draw_parts(desktop::Layers& layers, const DungeonArea& area, std::span<const PartDraw> plan,
                chara::PartLighting& lighting);

}  // namespace tovel::dungeon
