#pragma once
// The race group's record: the Flag Race's tables (from Gleamrot on; all empty, and the
// three addresses 0, on Saltwhirl), member for member in the order of race.bin.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

namespace race {
using Vec4 = std::array<float, 4>;
using Vec4s = std::vector<Vec4>;
using Markers = std::array<std::string_view, 3>;
using TimerCell = std::array<std::int32_t, 2>;
}  // namespace race

// A prize: the item's id and category (the console row's fourth byte is not kept).
#define TOVEL_RACE_PRIZE_MEMBERS(X) X(std::int16_t, id) X(std::int8_t, cat)
TOVEL_STORE_RECORD(RacePrize, TOVEL_RACE_PRIZE_MEMBERS);
using RacePrizeRow = std::array<RacePrize, 5>;
using RacePrizes = std::vector<RacePrizeRow>;

#define TOVEL_RACE_MEMBERS(X)                                                                                 \
  X(race::Vec4s, coryl_pos) X(std::vector<std::int16_t>, coryl_rot) X(race::Vec4s, ride_kind)                 \
  X(race::Vec4s, ride_server) X(race::Vec4s, intro_pos_kind) X(race::Vec4s, intro_view_kind)                 \
  X(race::Vec4s, intro_pos_server) X(race::Vec4s, intro_view_server) X(std::vector<float>, count_height)     \
  X(race::Vec4s, end_pos) X(race::Vec4s, ride_end_pos) X(race::Vec4s, ride_end_rot)                          \
  X(race::Vec4s, finish_cam_pos) X(race::Vec4s, finish_cam_view) X(std::vector<float>, cup_height)           \
  X(std::vector<std::string_view>, cup_anms) X(std::vector<std::string_view>, place_anms)                    \
  X(std::vector<race::TimerCell>, timer_cells) X(std::vector<std::optional<race::Markers>>, flag_markers) \
  X(std::vector<std::optional<std::string_view>>, flag_cluts) X(race::Vec4s, walk_kind)                      \
  X(race::Vec4s, walk_server) X(RacePrizes, prizes) X(RacePrizes, prizes_gone)                               \
  X(std::vector<std::int16_t>, wallpapers) X(std::uint32_t, greet_va) X(std::uint32_t, results_va)          \
  X(std::uint32_t, talk_va)
TOVEL_STORE_RECORD(Race, TOVEL_RACE_MEMBERS);

namespace store {

const Race& race(Volume volume);

}  // namespace store
}  // namespace tovel
