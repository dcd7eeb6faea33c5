#pragma once
// The support routines the ambient systems are handed for their pieces: finding a piece
// of a list by a selector, and the gate system's update.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/pieces.h"

namespace tovel::world {

// A found piece: its record copied, the list it came from, the caller's 16 bytes and
// the value the kind gives.
struct FoundPiece {
  std::array<std::uint8_t, 64> record{};
  const systems::AmbientPiece* base = nullptr;
  ps2f::Vec4 caller;
  std::int32_t value = 0;
};

// Kind 0: the piece of the selector's id with its group's value; kind 4: with the
// selector's value. None when no piece has the id, and for any other kind.
std::optional<FoundPiece> find_piece(std::int32_t kind, std::span<const systems::AmbientPiece> pieces,
                                     const systems::PieceSelector& selector);

// Event kind 3: the gate animations of the event's kind posed near the area's point,
// each frame a draw item of kind 0 with flag 1; event kind 6: every piece of the system
// as a draw item whose kind is the event's value. Other events push nothing.
void gate_system_update(systems::GateSystemState& system, const systems::SystemEvent& event,
                        const systems::GateAreaView& area, std::vector<systems::SystemDrawItem>& draws);

}  // namespace tovel::world
