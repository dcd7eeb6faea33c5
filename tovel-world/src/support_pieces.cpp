/*
 * Looks up an ambient piece by id and turns gate system events into draw items. The two functions
 * share no state: the lookup returns a small record, while the update appends to the caller's list
 * and leaves what is already there.
 */
#include "tovel/world/support_pieces.h"

#include <algorithm>

namespace tovel::world {
namespace {

constexpr std::int32_t kFindByGroup = 0, kFindBySelector = 4;
constexpr std::int32_t kGateEvent = 3, kPiecesEvent = 6;
constexpr std::int32_t kGateFrameItem = 0;
constexpr std::uint8_t kGateFrameFlag = 1;

}  // namespace

// Both kinds search by id and differ only in the last value: the piece's own group value for kind
// 0, the selector's value for kind 4. The result also carries the start of the whole span, not the
// address of the match, so the pieces must outlive it.
std::optional<FoundPiece> find_piece(std::int32_t kind, std::span<const systems::AmbientPiece> pieces,
                                     const systems::PieceSelector& selector) {
  if (kind != kFindByGroup && kind != kFindBySelector) return std::nullopt;
  const auto it = std::ranges::find(pieces, selector.id, &systems::AmbientPiece::id);
  if (it == pieces.end()) return std::nullopt;
  return FoundPiece{it->record, pieces.data(), selector.caller,
                    kind == kFindByGroup ? it->group_value : selector.value};
}

void gate_system_update(systems::GateSystemState& system, const systems::SystemEvent& event,
                        const systems::GateAreaView& area, std::vector<systems::SystemDrawItem>& draws) {
  if (event.kind == kGateEvent) {
    if (!system.animations) return;
    for (const std::uint64_t frame : system.animations->frames(event.anim_kind, area.point, area.sqrt_sel)) {
      draws.push_back({.kind = kGateFrameItem, .frame = frame, .flag = kGateFrameFlag});
    }
  } else if (event.kind == kPiecesEvent) {
    for (std::size_t i = 0; i < system.pieces.size(); ++i) {
      // The event's value becomes the kind of each item, and the piece is named by its index in
      // system.pieces.
      draws.push_back({.kind = event.value, .piece = static_cast<std::int32_t>(i)});
    }
  }
}

}  // namespace tovel::world
