#include "tovel/battle/ride.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/savedata.h"
#include "tovel/data/utf8.h"
#include "tovel/data/volume.h"

// Riding in a fight, the party-call tracker and the battle's navigation grid are built,
// but world combat's ride step, party-call event and per-character grid refresh, which
// would drive them, are not yet.
namespace tovel::battle {
namespace {

// The party set-up words: one u16 a position, 24 bytes a set-up.
constexpr std::size_t kPartySlotWords = 8610;
// The save's mode byte: 8 to 10 are the party-call modes 1 to 3.
constexpr std::size_t kPartyCallMode = 26483;
// The side points' distance from the Moggle.
constexpr std::uint32_t kSideDistance = 0x43160000u;  // 150.0
constexpr std::int16_t kCallCountdown = 60;
constexpr std::int16_t kCallFires = 20;

template <class List>
auto entry_at(const List& list, std::int64_t index) -> std::optional<typename List::value_type> {
  if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(index)];
}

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

namespace ride {

std::string_view anim_name(const RideTables& kind, std::int16_t state) {
  return entry_at(kind.anims, state).value_or(std::string_view{});
}

std::string_view model_name(const RideTables& kind, std::int32_t number) {
  return entry_at(kind.files, number).value_or(std::string_view{});
}

std::string layer_name(const RideTables& kind, std::uint16_t state, std::int32_t number) {
  if ((state & 0x8000u) != 0) return {};
  const auto name = entry_at(kind.anims_pg, state);
  if (!name) return {};
  std::string out(*name);
  if (out.size() > 7) {
    // The digit of Moggle 1 is '2': the console's model files skip '1'. Past 8 the byte
    // is no digit at all, and the UTF-8 reading below turns what is not a character into
    // the replacement one.
    out[7] = static_cast<char>(number == 0 ? 0x30u : (0x30u + static_cast<std::uint32_t>(number) + 1u) & 0xFFu);
  }
  return utf8::lossy(out);
}

ps2f::Vec4 side_point(const ps2f::Vec4& centre, const std::array<std::int16_t, 5>& offsets, std::uint32_t heading,
                      std::uint32_t index) {
  const std::int32_t offset = index <= 4 ? offsets[index] : 0;
  const auto angle = static_cast<std::int16_t>(static_cast<std::uint32_t>(radians_to_angle(heading)) +
                                               static_cast<std::uint32_t>(offset));
  const std::uint32_t radians = angle_to_radians(angle);
  const ps2f::Vec4 side{ps2f::mul(kSideDistance, libm::sinf(radians)),
                        ps2f::neg(ps2f::mul(kSideDistance, libm::cosf(radians))), 0, 0};
  return ps2f::Vec4::add(centre, side);
}

std::uint32_t charge_range(const RideTables& kind, std::int32_t number) {
  if (!kind.seek) return 0;
  const RideSeek& seek = *kind.seek;
  const auto type = entry_at(seek.types, number);
  const auto range = type ? entry_at(seek.ranges, *type) : entry_at(seek.ranges, 0);
  return range ? std::bit_cast<std::uint32_t>(*range) : 0;
}

std::uint32_t line_height(const RideTables& kind) {
  return kind.volume != 0 ? 0x42FA0000u /* 125.0 */ : 0x42C80000u /* 100.0 */;
}

}  // namespace ride

std::int32_t save_party_slot(const SaveData& save, std::uint32_t set, std::int32_t position) {
  // A negative position has no slot either, rather than reading a word before the set's.
  if (position > 2 || position < 0 || set == 0) return -1;
  if (set > 4) return -146;
  const std::size_t at = kPartySlotWords + 24 * static_cast<std::size_t>(set) + 2 * static_cast<std::size_t>(position);
  if (save.u16_at(at) == 0) return -1;
  return position == 0 ? 0 : position + 2 * static_cast<std::int32_t>(set) - 2;
}

PartyCallAnswer party_call_step(PartyCall& call, const Tables& tables, SaveData& save, const Party& party,
                                std::int32_t active, std::int32_t type, std::uint8_t hold) {
  PartyCallAnswer answer;
  // 1. The reserve catch-up, then the mode.
  if (active != 0) {
    PartyPlaces places;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const std::uint32_t id = party.ids[i];
      places[i] = {id == Party::kNoId ? -1 : static_cast<std::int32_t>(id), party.members[i]};
    }
    level_up_absent(tables, save, places, true);
  }
  answer.mode_byte = save.u8_at(kPartyCallMode);
  call.mode = answer.mode_byte >= 8 && answer.mode_byte <= 10 ? answer.mode_byte - 7u : 0u;
  // 2.-3. The countdown: only a party of two or more is called.
  if (active != 0 && party.count > 1) {
    if (type == 0 || type == 2) call.countdown = kCallCountdown;
    if (type == 1) {
      if (hold == 0 && call.countdown > 0) {
        answer.fired = call.countdown == kCallFires;
        --call.countdown;
      }
      call.transition = call.last_type != 0 ? 2 : 1;
      return answer;
    }
  } else {
    call.countdown = kCallCountdown;
  }
  // 4. The transition from the last type to this one.
  switch (type) {
    case 0: call.transition = call.last_type == 2 ? 5 : 0; break;
    case 1: call.transition = call.last_type != 0 ? 2 : 1; break;
    case 2: call.transition = call.last_type == 1 ? 3 : 4; break;
    default: break;
  }
  call.last_type = static_cast<std::uint16_t>(type);
  return answer;
}

}  // namespace tovel::battle
