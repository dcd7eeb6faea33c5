#pragma once
// A foe's state beside its slot: what the race code writes when it builds the foe, what
// the entry chains keep for its presence, and what the foe's motion and AI read each
// frame. The enemy motion arrives with its own steps; this is the record they share.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/battle/entry_placement.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// The race-10 foes' extra block and whether it was tuned.
struct RaceBlock {
  std::array<std::uint32_t, 4> words{};
  std::uint8_t tuned = 0;
  bool operator==(const RaceBlock&) const = default;
};

struct EnemyState {
  // The list's mark of a slot without a foe.
  static constexpr std::uint8_t kEmpty = 2;
  std::uint8_t tag = kEmpty;

  // Read by the active-foe filter.
  std::uint8_t active = 0;
  std::uint8_t state = 0;
  // Written by the race code.
  std::int32_t kind = -1;
  std::int32_t form = 0;
  std::uint8_t race_flag = 0;
  std::int32_t race_value = 0;
  RaceBlock race10;
  std::string weapon_table, dust_table;
  std::int32_t weapon_count = 0, dust_count = 0;
  std::uint8_t breath = 0;
  std::array<std::int32_t, 4> random_slots{};
  std::array<std::uint32_t, 4> weights{};
  std::int32_t candidate_count = 0;
  std::uint32_t address = 0;
  std::int32_t race_class = 0, form_class = 0;
  // Two values the race builder resets: a word to 0 and a pair to (6, -1).
  std::uint32_t reset_word = 0;
  std::array<std::int16_t, 2> reset_pair{};
  std::int16_t value = 0;
  std::array<std::int16_t, 4> tuning{};
  // Orientation: tilt pair, heading (radians), scale.
  std::array<std::uint32_t, 2> tilt{};
  std::uint32_t heading = 0;
  std::uint32_t scale = ps2f::kOne;
  // The entry code's presence fields.
  EntryPlacement placement;
  std::int32_t id = 0;
  HitVolume volume;
  std::uint8_t in_key = 0, in_key_copy = 0;
  std::uint32_t distance = 0, bearing = 0;
  std::uint8_t near = 0, far = 0, parked = 0;
  std::uint16_t fade_mode = 0, fade_frames = 0;
  std::array<std::uint32_t, 2> alpha{};
  std::int16_t target_heading = 0, turn_step = 0;
  std::int32_t summon = 0;
  // What the constructor was handed: the presence bits of the row's names 1 to 5, whether
  // name 0 is there, the ground's dust letter and the two values of the context.
  std::uint8_t name_bits = 0;
  std::uint8_t first_name = 0;
  char dust_letter = 'u';
  std::array<std::uint32_t, 2> state_values{};
  // 1.0 each once the foe's second body is set.
  std::array<std::uint32_t, 2> second_body{};
  // The foe kind + 1 when the row has names, else 0.
  std::int32_t names_marker = 0;
  // The byte the party's idle test reads and the word the talk's toggle clears.
  std::uint8_t busy = 0;
  std::uint32_t toggle = 0;

  bool present() const { return tag != kEmpty; }
  bool operator==(const EnemyState&) const = default;
};

}  // namespace tovel::battle
