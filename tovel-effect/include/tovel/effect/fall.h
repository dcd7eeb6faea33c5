#pragma once
// Falls: an element spell that brings pieces down onto its target every few frames,
// strikes bolts for the thunder element, reports a hit as each piece lands and, at the
// two highest levels, runs one large impact (a shower of falling objects or a storm of
// strikes) as a task of its own. Floats are console float bits.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/task_header.h"

namespace tovel {
struct Effect;
}

namespace tovel::effect {

struct EffectCx;

// The volume's fall tables, by level 1 to 4 at index 0 to 3.
struct FallTables {
  std::array<std::int16_t, 4> pieces{};  // pieces a level drops
  std::array<std::int16_t, 4> delay{};   // frames between drops: -1 every frame, 0 once
  std::array<std::array<std::int16_t, 3>, 4> generators{};  // by piece kind 87, 6, -14, 88
  // The impacts of levels 3 and 4.
  std::array<std::int32_t, 4> shower_pieces{}, storm_strikes{};
  std::array<std::uint32_t, 4> dark_scale{};  // bit-7 shower pieces
  std::array<std::int32_t, 4> shower_hits{}, storm_hits{};

  static FallTables make(const Effect& group);
};

inline constexpr EffectId kFallBolt = 0xFFF2, kFallCompanion = 5, kFallPart = 7;

// A shower (task kind 3) or a storm (kind 5) of a fall's levels 3 and 4.
struct FallImpact {
  struct Piece {
    ElementDraw draw;
    std::int32_t delay = 0;
    std::uint32_t ground = 0;
    bool landed = false, started = false;
  };
  TaskHeader header;
  bool storm = false;
  std::uint32_t mask = 0, level = 0;
  std::uint32_t go = 0, owner = 0;  // set by the fall once it finds the box
  std::int32_t counter = 0;
  bool ending = false, second_sound = false;
  ps2f::Vec4 point;
  std::vector<Piece> pieces;

  void step(Elements& pool, EffectCx& cx);
};

// a + b, w 1.0, with x and y at the image nearest a.
ps2f::Vec4 wrap_sum(const ps2f::Vec4& a, const ps2f::Vec4& b, const ps2f::Vec4& bounds);

namespace fall {

void step_task(Elements& pool, EffectCx& cx, std::size_t cast);
void drop_piece(Elements& pool, EffectCx& cx, std::size_t cast, std::uint32_t target, std::uint32_t mask);
StartResult start_piece(Elements& pool, EffectCx& cx, const ps2f::Vec4& offset, std::uint32_t target,
                        std::uint32_t mask);
StartResult start_part(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t member);
StartResult start_impact(EffectCx& cx, std::size_t cast, std::uint32_t mask, std::uint32_t level);
// The same shower or storm, not yet a task.
std::unique_ptr<FallImpact> new_impact(EffectCx& cx, std::size_t cast, std::uint32_t mask, std::uint32_t level);
void start_boss_burst(EffectCx& cx, std::uint32_t attribute, std::uint32_t variant, const ps2f::Vec4& position);

bool step_follow(Elements& pool, EffectCx& cx, std::size_t i);
void step_drop(Elements& pool, EffectCx& cx, std::size_t i);
void step_bolt(Elements& pool, EffectCx& cx, std::size_t i);
bool step_companion(Elements& pool, EffectCx& cx, std::size_t i);
bool step_part(Elements& pool, EffectCx& cx, std::size_t i);

// "fall::step_task" (the cast index), "fall::start_part" (point, member) and
// "fall::start_boss_burst" (attribute, variant, point).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace fall
}  // namespace tovel::effect
