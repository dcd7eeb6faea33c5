#pragma once
// The upheaval's rocks, trees and hands: tasks of kind 8 placed in a ring about the
// target that rise out of the ground, bounce, burst into fragments (rocks and trees) and
// sink while fading. Floats are console bits.
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw_motion.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/task_header.h"

namespace tovel::effect {
class Elements;
struct EffectCx;
}  // namespace tovel::effect

namespace tovel::effect::upheaval {

enum class PieceKind : std::uint8_t { kRock, kTree, kHand };

struct Piece {
  PieceKind kind = PieceKind::kRock;
  ObjectRef model;                 // a rock's or tree's
  std::optional<PosedObject> hand;  // a hand's
  ps2f::Vec4 offset{0, 0, 0, ps2f::kOne};
  std::uint32_t v = 0;
  ps2f::Vec4 base, position, rotation, scale;
  DrawMotion fade;  // its ramp is the opacity
  TaskHeader header{0, 80, 0};
  std::uint32_t debris_bits = 0;
  std::uint32_t ticks = 0, state = 0;
};

struct Object;

// Rock, tree or hand number n (1 to 16) about the object's target point, inserted as
// kind 8; a full table drops it.
StartResult place_rock(const Object& object, EffectCx& cx, std::uint32_t n);
StartResult place_tree(const Object& object, EffectCx& cx, std::uint32_t n);
void place_hand(const Object& object, EffectCx& cx, std::uint32_t n);
// The point c moved by d in the wrapped world about the subject, at c's height plus d's.
ps2f::Vec4 wrapped_placement(EffectCx& cx, const ps2f::Vec4& c, const ps2f::Vec4& d);
Piece make_rock(EffectCx& cx, const ps2f::Vec4& target, std::uint32_t n, PieceKind kind);
Piece make_hand(EffectCx& cx, const ps2f::Vec4& target, std::uint32_t n);
void step_piece(Piece& piece, Elements& pool, EffectCx& cx);

}  // namespace tovel::effect::upheaval
