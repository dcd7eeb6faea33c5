#pragma once
// The records the world keeps beside its areas and casts: the party as it is carried
// from area to area, the record of the entered area, the talk state, the file list the
// host hands in, and what the area entry step is set up from.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/world/camera/evcam.h"
#include "tovel/world/records.h"

namespace tovel::battle {
// One character's saved placement and state, kept while the party changes areas.
struct SavedChara;
}  // namespace tovel::battle

namespace tovel::world {

struct PartyPlace {
  std::uint8_t present = 0;
  std::int32_t id = 0;
  friend bool operator==(const PartyPlace&, const PartyPlace&) = default;
};

// A registered character: its id (-1 a free entry), placement mode and value.
struct CastEntry {
  std::int32_t id = -1;
  std::uint8_t mode = 0;
  std::int32_t value = 0;
  // Set while the character is marked as one of the party's registered members.
  std::uint8_t marked = 0;
  friend bool operator==(const CastEntry&, const CastEntry&) = default;
};

struct CastEntries {
  std::array<CastEntry, 5> entries{};
  std::uint32_t count = 0;
  friend bool operator==(const CastEntries&, const CastEntries&) = default;
};

struct PartyBlock {
  std::array<PartyPlace, 3> places{};
  std::array<std::shared_ptr<const battle::SavedChara>, 18> chara_state_backup{};
  CastEntries cast_entries;
  // The player first; -1 an empty place.
  std::array<std::int32_t, 3> party_ids{0, -1, -1};
  std::uint32_t member_count = 1;
  std::int32_t shared_entry = 0;
  // How many members the party services expect active, and each pair's follow byte as
  // it was saved before the members were hidden.
  std::int32_t expected_count = 0;
  std::array<std::uint8_t, 3> saved_follow{};

  // A new game's party: the player alone, registered in mode 1.
  static PartyBlock fresh();
};

// The record of the entered area: what the area table made of its three keywords, the
// values derived when it was chosen, and the load's special-area overrides. All zero in
// a town.
struct AreaRecord {
  std::array<std::int32_t, 3> words{};
  std::int32_t seed = 0;
  // 0 to 10; larger means none.
  std::uint32_t field_type = 0;
  std::int32_t rank = 0;
  std::int32_t level_a = 0;
  std::int32_t level_b = 0;
  // The floor kinds of the first three floors; 8 (lowest bit aside) is a special floor.
  std::array<std::uint8_t, 3> floors{};
  std::int32_t story_value = 0;
  std::uint8_t dungeon_type = 0;
  std::uint8_t special_flag = 0;
  // The colour value: 2 or 3 in a town, the special record's value in a special area.
  std::int32_t special_value = 0;
  std::int32_t level_word = 0;
  // 255: none.
  std::int32_t override_level = 0;
  std::uint8_t party_flag = 0;
  std::int32_t count = 0;
  std::int32_t code = 0;
  // The generator's first four values after the seed (the last three seed the dungeon's
  // three slots) and the dungeon's room base and type selector.
  std::array<std::uint32_t, 4> draws{};
  std::array<std::int32_t, 2> dungeon_entry{};
  // A field's weather, hill count and scenery amount, which its generator reads.
  std::int32_t sky = 0, hills = 0, scenery = 0;
  // 0 to 2: how many magic circles a field's encounters scatter (four, eight, twelve).
  std::int32_t magic_circles = 0;
  friend bool operator==(const AreaRecord&, const AreaRecord&) = default;
};

// An entry of the host's file lists: a kind (-1 none; its low five bits name what the
// entry places), an id, a word and a value.
struct FileEntry {
  std::int16_t kind = -1;
  std::uint16_t id = 0;
  std::int16_t word = 0;
  std::int16_t value = 0;
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};
using FileHalf = std::array<FileEntry, 16>;

struct FileList {
  std::array<FileHalf, 2> halves{};
};

// What the ambient systems pick the entry objects of a town from.
struct EntryRequest {
  std::array<std::uint8_t, 32> bytes{};
};
// Sixteen signed ids, the ambient systems' answer to an entry-object request.
struct EntryObject {
  std::array<std::int16_t, 16> ids{};
  friend bool operator==(const EntryObject&, const EntryObject&) = default;
};

struct EntryParams {
  std::array<FileHalf, 2> lists{};
  bool level_derived = false;
  std::int32_t town_index = -1;
  // 0 to 6.
  std::int32_t encounter_kind = 0;
  std::int32_t level = 0;
  std::int32_t code = 0;
};

// A candidate within reach of the talk step: its reference, planar distance and bearing
// (console floats), nearest first.
struct NearbyEntry {
  CharRef ref;
  std::uint32_t distance = 0;
  std::uint32_t bearing = 0;
};

struct TalkState {
  std::vector<NearbyEntry> nearby;
  CharRef current;
  CharRef previous;
  CharRef chosen;
  std::uint32_t chosen_flags = 0;
  std::int32_t index = 0;
  std::uint32_t settle = 0;
  std::int32_t cooldown = 0;
  bool acting = false;
  bool busy = false;
  bool active = false;
  bool suspended = false;
  bool clear_pending = false;
  std::uint8_t last_cycle_value = 0;
};

// The optional anchor handed to the player's entry.
struct EntryAnchor {
  std::uint8_t present = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

}  // namespace tovel::world
