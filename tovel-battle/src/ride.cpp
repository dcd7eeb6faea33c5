#include "tovel/battle/ride.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"

namespace tovel::battle {
namespace {

// The party set-up words: one u16 a position, 24 bytes a set-up.
constexpr std::size_t kPartySlotWords = 8610;

}  // namespace

RideTables RideTables::from(const Combat& combat, std::uint8_t volume) {
  RideTables t;
  // 1.-2. The five angles; the tables always carry at least five.
  const std::size_t angles = combat.ride_angles.size();
  if (angles < t.angles.size()) {
    tovel::fatal(fmt::format("ride angles: index {} past the list's length {}", t.angles.size(), angles));
  }
  std::copy_n(combat.ride_angles.begin(), t.angles.size(), t.angles.begin());
  // 3. The search, which the first volume's Moggle lacks.
  if (volume != 0) {
    t.seek = RideSeek{combat.ride_seek_types, combat.ride_seek_ranges, combat.ride_seek_found, combat.ride_seek_none,
                      combat.ride_seek_cancel, combat.ride_seek_near};
  }
  // 4.-5. The clips and files, and the volume.
  t.anims = combat.ride_anims;
  t.anims_pg = combat.ride_anims_pg;
  t.files = combat.ride_files;
  t.volume = volume;
  return t;
}

RideTables RideTables::load(std::uint8_t volume) { return from(store::combat(Volume::from_index(volume)), volume); }

std::int32_t save_party_slot(const SaveData& save, std::uint32_t set, std::int32_t position) {
  // A negative position has no slot either, rather than reading a word before the set's.
  if (position > 2 || position < 0 || set == 0) return -1;
  if (set > 4) return -146;
  const std::size_t at = kPartySlotWords + 24 * static_cast<std::size_t>(set) + 2 * static_cast<std::size_t>(position);
  if (save.u16_at(at) == 0) return -1;
  return position == 0 ? 0 : position + 2 * static_cast<std::int32_t>(set) - 2;
}

}  // namespace tovel::battle
