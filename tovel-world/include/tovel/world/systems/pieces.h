#pragma once
// The ambient systems' pieces and the gate system's state as the world's support
// routines read them: a piece's id, its group's value and its 64-byte record; the
// gate's animations and pieces; the events the systems are run with and the draw items
// they push.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/gate_anims.h"

namespace tovel::systems {

struct AmbientPiece {
  std::int32_t id = 0;
  std::int32_t group_value = 0;
  std::array<std::uint8_t, 64> record{};
};

// What a system asks a piece list for: the id, a value and the caller's own 16 bytes.
struct PieceSelector {
  std::int32_t id = 0;
  std::int32_t value = 0;
  ps2f::Vec4 caller;
};

struct GateSystemState {
  std::unique_ptr<chara::GateAnimations> animations;
  std::vector<AmbientPiece> pieces;
};

// One event of the ambient systems' update: its kind, the kind of gate animation it
// plays and a value.
struct SystemEvent {
  std::int32_t kind = 0;
  std::int32_t anim_kind = 0;
  std::int32_t value = 0;
};

// What the gate system reads of the area: the point its animations are measured from
// and the square-root selector.
struct GateAreaView {
  ps2f::Vec4 point;
  std::uint8_t sqrt_sel = 0;
};

// A draw item the systems push: a frame reference with its flag, or a piece by index.
struct SystemDrawItem {
  std::int32_t kind = 0;
  std::uint64_t frame = 0;
  std::uint8_t flag = 0;
  std::int32_t piece = -1;
  friend bool operator==(const SystemDrawItem&, const SystemDrawItem&) = default;
};

}  // namespace tovel::systems
