#pragma once
// The flag race run's pieces shared by its states and its race phases.
#include <cstddef>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/world/cast.h"
#include "tovel/world/moggle/race.h"

namespace tovel::moggle {

// A row of a per-town or per-rank race table; a row past the table is a broken invariant.
template <class T>
const T& race_row(const std::vector<T>& table, std::size_t index, std::string_view name) {
  if (index >= table.size()) fatal(fmt::format("race table {}: index {} past its {} rows", name, index, table.size()));
  return table[index];
}

// Every fade of the race is half a second, to and from black.
inline constexpr std::uint32_t kRaceFadeFrames = 30;
inline constexpr std::uint32_t kRaceFadeColour = 0x80000000u;

inline void race_start_fade(RaceRun& run, world::FadeHost& fades) {
  run.fade = fades.start_fade(kRaceFadeFrames, kRaceFadeColour);
}

// The camera record a selector chooses: 0 and 1 the first, 2 the second, 3 the third.
constexpr std::size_t camera_record(std::uint8_t selector) { return selector <= 1 ? 0 : selector == 2 ? 1 : 2; }

// One display item in front of the camera: `depth` along the first camera's heading from
// the selected camera's eye, at `height`; its animation moves on a frame. An item whose
// file lacks the clip draws nothing.
void draw_race_hud_item(RaceRun& run, const RaceWorld& world, std::size_t slot, std::uint32_t depth,
                        std::uint32_t height);

// The race phases of state 7; true when a finish started its fade and the frame ends.
bool race_phase(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const Race& race, std::size_t s);

// Files the time among the race's best times and chooses the result's clips.
void race_file_result(RaceRun& run, RaceWorld& world, const RaceRunTables& tables, const Race& race);

}  // namespace tovel::moggle
