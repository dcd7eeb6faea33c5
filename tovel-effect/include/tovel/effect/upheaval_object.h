#pragma once
// The upheaval spell: its cast timeline, the pillars of levels 1 and 2, and at levels 3
// and 4 the object (task kind 7) that plays the element's show about the target: a ring
// of rocks, a field of ice that grows in waves and shatters, a giant tree ringed by
// smaller trees, or a ring of hands. The object reports the spell's hits and sets its
// finished flag when its show is over; the cast ends on that flag. Floats are console bits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw_motion.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/task_header.h"

namespace tovel::effect {
class Elements;
struct EffectCx;
struct SpellCast;
}  // namespace tovel::effect

namespace tovel::effect::upheaval {

enum class Variant : std::uint8_t { kRocks, kIce, kTree, kHands };

// One model of the ice: its glide is the drawn scale, its ramp the drawn opacity. Only
// active entries are stepped and drawn.
struct IceModel {
  ElementDraw draw;
  DrawMotion motion;
  std::uint32_t active = 0;
};

struct IceBox {
  std::optional<IceModel> main;  // level 4's field under the entries
  std::vector<IceModel> entries;
};

struct TreeBox {
  ObjectRef model;
  std::optional<PosedObject> pose;
  std::uint32_t generator_made = 0;
  std::int32_t generator = 0;
  ps2f::Vec4 offset{0, 0, 0, ps2f::kOne};  // its third lane lifts the tree out of the ground
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne}, rotation{0, 0, 0, ps2f::kOne};
  DrawMotion motion;  // its glide is the drawn scale, its ramp the opacity
};

struct Object {
  Variant variant = Variant::kRocks;
  std::optional<IceBox> ice;
  std::optional<TreeBox> tree;  // level 4 only
  ps2f::Vec4 target;            // fixed at creation
  std::int32_t level = 0;
  TaskHeader header;
  std::int32_t counter = 0, phase = 0;
  std::uint32_t cast_id = 0;
  ps2f::Vec4 aim;  // the cast's target point while the cast is live
};

inline constexpr std::size_t kIceEntries = 128, kSmallIceEntries = 32;

// The element bits of a spell row, 0 outside the table.
std::uint32_t element_bits(const EffectCx& cx, std::int32_t spell);

// The object of a cast at level 3 or 4; none unless the element bits are exactly one of
// bits 2, 3, 5 and 7.
std::optional<Object> build_object(EffectCx& cx, const SpellCast& cast, std::int32_t level);
// The object inserted as kind 7: (false, 0) with no object, (false, 1024) when the table
// is full.
StartResult start_object(EffectCx& cx, std::size_t cast, std::int32_t level);
void step_object(Object& object, Elements& pool, EffectCx& cx);
// The ring schedule of the rocks (both levels) and of the level 3 tree.
void step_rocks(Object& object, EffectCx& cx);
void shatter_ice(Object& object, Elements& pool, EffectCx& cx);

// The hit of the last cast of that id while it is live, at its current target point.
void push_spell_hit(EffectCx& cx, std::uint32_t cast_id);

// One frame of the cast at `cast` in the task table's casts.
void step_cast(Elements& pool, EffectCx& cx, std::size_t cast);
// The kind step of the pillars, ids 29 to 41; never ends the frame.
bool step_pillar(Elements& pool, EffectCx& cx, std::size_t slot);

// The owner "upheaval::step_cast".
void add_starts(KindStarts& table);

}  // namespace tovel::effect::upheaval
