/*
 * Starts one character from a packed entry word and reports in out whether it was skipped, failed
 * or started. The row's class byte selects the way: a party row goes to the starter with the
 * world, a walker row to the walking state kept on the cast. Errors are logged here and go no
 * further.
 */
#include "tovel/world/cast_row.h"

#include "tovel/data/log.h"
#include "tovel/world/systems/npc_cast.h"

namespace tovel::world {
namespace {

const log::Target kCastRowLog{"tovel_world::entry"};

constexpr std::uint32_t kAnyRowKind = 3, kPartyRowKind = 4;
constexpr std::uint8_t kWalkerClass = 10, kPartyClass = 11;

bool cast_row_wanted(std::uint32_t kind, std::int32_t row) {
  return kind == kAnyRowKind || (kind == kPartyRowKind && (row == 29 || row == 158));
}

}  // namespace

// Makes the state on first use and then hands out the same one. A failed make leaves holder empty,
// so the next call tries again; holder keeps ownership.
Made<chara::WalkingPcsState*> walking_pcs_entry(std::unique_ptr<chara::WalkingPcsState>& holder,
                                                chara::RowStarter& starter, std::uint8_t volume, std::int32_t a,
                                                std::int32_t b) {
  if (!holder) {
    auto made = starter.make_walking_pcs(volume, a, b);
    if (!made) return std::unexpected(std::move(made.error()));
    holder = std::move(*made);
  }
  return holder.get();
}

void CastRowEffect::operator()(std::uint32_t packed, const chara::RowPlacement& at, AreaCommon& area,
                               EffectHostView& fx, CastRowOut& out) const {
  out.outcome = CastRowOut::Skipped;
  const std::uint32_t kind = packed & 0xFFFFu;
  // The low 16 bits are the kind and the next 15 the row; the top bit is dropped. 0x001D0004 is
  // kind 4, row 29.
  const auto n = static_cast<std::int32_t>((packed >> 16) & 0x7FFFu);
  if (!cast_row_wanted(kind, n) || !rows) return;
  const Made<NpcRow> row = rows(n);
  if (!row) {
    out.outcome = CastRowOut::Failed;
    kCastRowLog.warn("entry character {}: {}", n, row.error());
    return;
  }
  if (row->byte != kWalkerClass && row->byte != kPartyClass) return;

  // Begins as an error, so a missing starter needs no branch of its own.
  Made<void> started = std::unexpected(std::string("the characters' row starter is not installed"));
  if (starter && row->byte == kPartyClass) {
    started = world ? starter->party_motion_start(*world, *row, at, area, fx)
                    : std::unexpected(std::string("the area has no party to join"));
  } else if (starter && !cast) {
    started = std::unexpected(std::string("the area has no people to walk"));
  } else if (starter) {
    auto state = walking_pcs_entry(cast->walking_pcs, *starter, volume, a, b);
    started = state ? (*state)->start_row(*cast, *row, at, area, fx) : std::unexpected(std::move(state.error()));
  }
  if (!started) {
    out.outcome = CastRowOut::Failed;
    kCastRowLog.warn("entry character {}: {}", n, started.error());
    return;
  }
  out.outcome = CastRowOut::Started;
  kCastRowLog.info("entry character {} walks", n);
}

}  // namespace tovel::world
