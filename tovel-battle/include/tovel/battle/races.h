#pragma once
// The foes' 22 races: runs of consecutive foe rows whose attacks read their race's
// weapon-strike, dust and breath tables, with a few settings of their state. The table is
// the program's own; the builders make a spawned foe's body and state and report the
// tables it needs as entry events.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tovel/battle/entry_object.h"

namespace tovel::battle::races {

// The rows first..last of a race that share their tables. A null code: no table.
struct RaceRun {
  std::int32_t first = 0;
  std::int32_t last = 0;
  const char* weapon = nullptr;
  std::int32_t weapon_count = 0;
  std::uint16_t form = 0;
  const char* dust = nullptr;
  std::int32_t dust_count = 0;
};

struct Race {
  std::int32_t first_row = 0;
  std::int32_t rows = 0;
  std::uint32_t address = 0;
  std::uint8_t state_flag = 0;
  std::int16_t state_value = 0;
  std::span<const RaceRun> runs;
};

inline constexpr std::size_t kRaces = 22;
inline constexpr std::size_t kRace10Rows = 38;

const std::array<Race, kRaces>& table();
// Whether the class tuning runs for each row of race 10.
const std::array<std::uint8_t, kRace10Rows>& race10_marks();
// The class of foe kinds 131 to 157; none for a kind that keeps its class.
std::optional<std::int32_t> race_class_of(std::int32_t kind);
// The run holding a row of the race; none past its rows.
const RaceRun* run_of(const Race& race, std::int32_t row);
// "{code}WpInfo" and "{code}DustInfo".
std::string weapon_table(const char* code);
std::string dust_table(const char* code);

// The race a foe kind belongs to by the tables' race sizes (the first running sum above
// the kind); -1 for none.
std::int32_t race_of(const Tables& tables, std::int32_t kind);
// One step of the race code's 16-bit counter.
std::uint16_t counter_step(std::uint16_t x);

// The race's foe: none above race 21 and for the kinds of race 14 without tables.
std::optional<FoeBuild> build_foe(EntryCx& cx, std::uint32_t race, const EntryPlacement& placement, Slot slot);
// The foe every race starts from, and the world's default entry object builds.
FoeBuild default_foe(EntryCx& cx, const EntryPlacement& placement, Slot slot);
// The class tuning of a marked foe.
void tune_state(EntryCx& cx, EnemyState& state);
// The bytes with their eighth made "x", read as text: the name of a foe's second body.
std::string variant_name(std::span<const std::uint8_t> bytes);

// Until the foes' state has its own constructor: the body from the row and the state's
// entry fields from the placement and the volume.
FoeBuild construct_foe(const EntryCx& cx, const FoeRow& row, const EntryPlacement& placement, const HitVolume& volume,
                       std::uint8_t name_bits, bool first_name, char dust_letter);

}  // namespace tovel::battle::races
