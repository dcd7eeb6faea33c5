/*
 * Fills a town's cast with characters and keeps the state that this needs between calls.
 * set_up_town_cast does the work of a visit in a fixed order, and place_town_entry adds one entry
 * on its own; both hand packed words to town_place_entry. Both need a TownCastSources in the
 * cast's TownCastState and call its begin before asking it for anything else. Each finished body
 * is appended to cast.entries, so the order of the steps is the order of the entries. An error
 * comes back as text and leaves the entries added so far in place.
 */
#include "tovel/world/town/cast.h"

#include <algorithm>
#include <utility>

#include "tovel/data/fatal.h"
#include "tovel/data/savedata.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/walker_pick.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"

namespace tovel::town {

namespace {

// Event-controlled PCs from this character number on are placed by their progress byte.
constexpr std::uint16_t kFirstControlled = 117;
// The character number itself is the offset, not its distance from kFirstControlled: PC 117 reads
// byte 25731 + 117 = 25848.
constexpr std::size_t kProgressBytes = 0x6483;
constexpr std::size_t kStandingFlagByte = 25900;
// The extra walking-PC candidates of servers 0 to 4.
constexpr std::array<std::uint32_t, 5> kExtraWalkers{0, 2, 6, 2, 10};

world::Made<void> town_cast_failed(std::string text) { return std::unexpected(std::move(text)); }

// The pointer is borrowed from the cast's state and is null until sources have been set there.
// Asking also makes the state if the cast has none yet.
TownCastSources* town_sources_of(world::NpcCast& cast) { return town_cast_state(cast).sources.get(); }

void town_add_npc(world::NpcCast& cast, world::NpcBody body) {
  cast.entries.push_back(world::make_npc_entry(std::move(body)));
}

// Add character: a standing NPC of the row, or a walking PC placed by the caller.
world::Made<void> town_add_character(world::NpcCast& cast, TownCastSources& src, const world::NpcRow& row,
                                const PlacePoint& at, bool standing) {
  // A standing NPC's maker gets the point itself, while a walking PC is made with no placement and
  // depends on place_npc_at below to be moved.
  world::Made<world::NpcBody> made = [&]() -> world::Made<world::NpcBody> {
    if (standing) return src.standing_npc(row, at);
    world::TownWalkingPcs* town = world::town_walking_pcs(cast);
    if (town == nullptr) return std::unexpected(std::string("the walking PCs' state"));
    return src.walking_pc(town->data, row, world::NoPlacement{});
  }();
  if (!made) return town_cast_failed(std::move(made.error()));
  // Without a present point the body stays where its maker left it.
  if (at.present) world::place_npc_at(*made, at.position, at.rotation);
  town_add_npc(cast, std::move(*made));
  return {};
}

// Place entry with the sources begun: the set-up's pending entries and a single entry
// alike.
world::Made<void> town_place_entry(world::NpcCast& cast, TownCastSources& src, world::WorldState& world,
                                   std::uint64_t word) {
  // For example, 0x100050078 is character 0x78 = 120 at marker 5, standing and not controlled. The
  // marker is signed, so 0xFFFF in its bits reads as -1.
  const auto number = static_cast<std::uint16_t>(word & 0xFFFF);
  const auto marker = static_cast<std::int16_t>((word >> 16) & 0xFFFF);
  const bool standing = (word >> 32 & 1) != 0;
  const bool controlled = (word >> 40 & 1) != 0;
  // 1.
  world::Made<world::NpcRow> row = src.chara_row(number);
  if (!row) return town_cast_failed(std::move(row.error()));
  // 2. An event-controlled PC stands where the story's column puts it, or nowhere.
  if (controlled && !standing) {
    world::TownWalkingPcs* town = world::town_walking_pcs(cast);
    // The shared walking-PC data has to exist by now, which is why the set-up makes it before it
    // places the pending entries.
    if (town == nullptr) tovel::fatal("the entry control's set-up ran");
    const std::uint16_t column =
        number >= kFirstControlled ? world.save_record.save.u8_at(kProgressBytes + number) : 0;
    // A controlled PC below 117 has no progress byte, so it adds nobody and still counts as
    // success.
    if (number < kFirstControlled) return {};
    const NpcPlacement at = src.npc_placement(town->data, number, column);
    if (at.found == 0) return {};
    world::Made<world::NpcBody> pc = src.walking_pc(town->data, *row, event_placement(at));
    if (!pc) return town_cast_failed(std::move(pc.error()));
    town_add_npc(cast, std::move(*pc));
    return {};
  }
  // 3.
  PlacePoint at;
  if (marker >= 0) {
    // A marker that is not found leaves the point as it was made, and the character is still
    // added.
    if (const std::optional<PlacePoint> found = src.marker(marker)) at = *found;
  } else {
    at.present = 1;
  }
  return town_add_character(cast, src, *row, at, standing);
}

}  // namespace

// Carries a table placement over to the form walking_pc takes. The cast on facing keeps its low 16
// bits.
world::ExplicitPlacement event_placement(const NpcPlacement& at) {
  world::ExplicitPlacement out;
  out.position = at.point;
  out.rotation = at.second;
  out.a = at.marker;
  out.b = at.flags;
  out.c = static_cast<std::uint16_t>(at.facing);
  out.v = at.column;
  return out;
}

// Packs an entry the way town_place_entry unpacks it: word 0x00050078 with npc_bit 1 and control 0
// gives 0x100050078. Only bit 40 of the control part is read back, so a control of 2 would pass
// for uncontrolled and has to be caught before packing.
std::uint64_t placement_word(const PendingEntry& entry) {
  return std::uint64_t{entry.word} | std::uint64_t{entry.npc_bit} << 32 | std::uint64_t{entry.control} << 40;
}

// Makes the state on first use, so events can queue pending entries before the set-up has run.
TownCastState& town_cast_state(world::NpcCast& cast) {
  if (!cast.parts->town) cast.parts->town = std::make_shared<TownCastState>();
  return *cast.parts->town;
}

world::Made<void> place_town_entry(world::NpcCast& cast, world::WorldState& world, std::uint64_t word) {
  TownCastSources* sources = town_sources_of(cast);
  if (sources == nullptr) return town_cast_failed(std::string(kNoTownCharacters));
  // begin runs again for each single entry, because the sources work on the world and cast given
  // to them last.
  if (auto begun = sources->begin(world, cast); !begun) return begun;
  return town_place_entry(cast, *sources, world, word);
}

world::Made<void> set_up_town_cast(moggle::FlagRace& race, world::WorldState& world) {
  // 1. Once per visit.
  if (race.set_up_done != 0) return {};
  // Marked before the work starts, so a later call returns success at once even if this one stops
  // on an error or finds no cast to edit.
  race.set_up_done = 1;
  world::NpcCast* cast_ptr = race.npcs_edit();
  if (cast_ptr == nullptr) return {};
  world::NpcCast& cast = *cast_ptr;
  TownCastSources* sources = town_sources_of(cast);
  if (sources == nullptr) return town_cast_failed(std::string(kNoTownCharacters));
  TownCastSources& src = *sources;
  if (auto begun = src.begin(world, cast); !begun) return begun;
  SaveData& save = world.save_record.save;
  const auto town = static_cast<std::int8_t>(save.u8_at(world::TownState::kSaveTown));
  const std::uint8_t volume = world.volume;

  // 2. The walking PCs of this visit: the world's list, or a pick that leaves room for
  // the town's own PCs and the party.
  // Nothing sets the world's list or the town's PC count yet, so every visit picks anew.
  WalkerList walkers;
  if (world.stored_walkers) {
    walkers = *world.stored_walkers;
  } else {
    const std::int64_t shown = std::int64_t{world.town_pc_count} + world.party.member_count;
    systems::WalkerCandidates candidates;
    if (volume != 0) {
      // A negative result turns into a huge index here and fails the size test, giving no extra
      // candidates. Server 2 gives 6.
      const auto server = static_cast<std::size_t>(moggle::race_root_town(town));
      candidates.list = src.extra_walkers(save);
      candidates.extra = server < kExtraWalkers.size() ? kExtraWalkers[server] : 0;
    }
    walkers = systems::pick_walkers(shown, candidates, world.combat.mt);
  }

  // 3. The data the walking PCs share.
  if (!cast.walking_pcs) {
    world::Made<std::optional<TownNpcData>> data = src.town_npc_data();
    if (!data) return town_cast_failed(std::move(data.error()));
    // An empty result leaves walking_pcs unset. Any controlled or picked walking PC further down
    // then ends in fatal.
    if (*data) cast.walking_pcs = std::make_unique<world::TownWalkingPcs>(std::move(**data));
  }

  // 5. What events placed before the cast was set up.
  std::vector<PendingEntry> pending = std::move(town_cast_state(cast).pending);
  // A moved-from vector may still hold something, so it is cleared to start the next list empty.
  town_cast_state(cast).pending.clear();
  for (const PendingEntry& p : pending) {
    // Control 2 ends the list. The entries after it are dropped, as the stored list has already
    // been emptied.
    if (p.control == 2) break;
    if (world::Made<void> placed = town_place_entry(cast, src, world, placement_word(p)); !placed) return placed;
  }

  // 6. The standing townspeople around the player.
  world::Made<std::vector<world::NpcBody>> standing =
      src.standing_npcs(world.player_view().position, save.u8_at(kStandingFlagByte) != 0);
  if (!standing) return town_cast_failed(std::move(standing.error()));
  for (world::NpcBody& b : *standing) town_add_npc(cast, std::move(b));

  // 7. The dogs.
  world::Made<std::vector<world::NpcBody>> dogs = src.dogs();
  if (!dogs) return town_cast_failed(std::move(dogs.error()));
  for (world::NpcBody& b : *dogs) town_add_npc(cast, std::move(b));

  // 8. The Moggles and, once the town's own has reached every form, the race flags.
  const std::int32_t last_moggle_town = volume == 0 ? 3 : 4;
  if (town >= 1 && town <= last_moggle_town) {
    // moggle_ids takes a save it may change, so it gets a copy and the real save stays as it is.
    SaveData copy = save;
    const std::vector<std::int32_t> ids = src.moggle_ids(copy);
    if (!ids.empty()) {
      world::Made<std::shared_ptr<const world::SharedMoggle>> shared = src.shared_moggle();
      if (!shared) return town_cast_failed(std::move(shared.error()));
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // Ids up to 153 are built from the copy, with whatever moggle_ids changed in it; from 154
        // on they are built from the real save.
        world::Made<std::optional<world::NpcBody>> m = src.moggle(**shared, ids[i] < 154 ? copy : save, ids[i], i);
        if (!m) return town_cast_failed(std::move(m.error()));
        if (*m) town_add_npc(cast, std::move(**m));
      }
      // Moved only after the loop, which still reads the shared data for each Moggle.
      cast.parts->moggles = std::move(*shared);
    }
    if (volume != 0) {
      const moggle::SavedMoggle own = moggle::read_saved(save, std::min<std::int32_t>(town, 4));
      const bool every_form = std::ranges::all_of(own.form_flags, [](std::uint16_t f) { return f != 0; });
      if (own.stage == 4 && every_form) {
        for (std::int32_t n = 0; n < 3; ++n) {
          world::Made<std::optional<moggle::RaceTownFlag>> flag = src.race_flag(n);
          // A flag that fails ends the loop without failing the set-up, while an empty one is
          // passed over and the next is tried.
          if (!flag) break;
          if (*flag) race.flags.push_back(std::move(**flag));
        }
      }
    }
  }

  // 9. The walking PCs, each at its slot's row of the town's placement table.
  for (std::size_t slot = 0; slot < walkers.size(); ++slot) {
    const std::int16_t n = walkers[slot];
    // An empty slot is skipped but still counts: with picks 5, -1 and 9, PC 9 takes table row 2,
    // not 1.
    if (n < 0) continue;
    world::Made<world::NpcRow> row = src.chara_row(n);
    if (!row) return town_cast_failed(std::move(row.error()));
    world::TownWalkingPcs* data = world::town_walking_pcs(cast);
    if (data == nullptr) tovel::fatal("made above");
    world::Made<world::NpcBody> pc =
        src.walking_pc(data->data, *row, world::TablePlacement{static_cast<std::int32_t>(slot)});
    if (!pc) return town_cast_failed(std::move(pc.error()));
    town_add_npc(cast, std::move(*pc));
  }
  return {};
}

}  // namespace tovel::town
