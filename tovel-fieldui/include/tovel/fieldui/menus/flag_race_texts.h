#pragma once
// The Flag Race's texts and tables, built once per volume for the race menu: the talk
// pieces of each question and answer, the pause list, the three Moggles a town offers
// with their stars, the greeting and result talks, the prizes and the wallpapers, and the
// words announcing a wallpaper. Empty on the first volume, which has no race.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovel {
struct Race;
}  // namespace tovel

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group

using Bytes = std::vector<std::uint8_t>;

// A Moggle to race: its row of the people's table and its three star ratings.
struct RaceMoggleRow {
  std::int16_t row = 0;
  std::array<std::int16_t, 3> stars{};
  bool operator==(const RaceMoggleRow&) const = default;
};

// A prize: the item's category and id, and the item reference handed on.
struct RacePrizeItem {
  std::int16_t id = -1;
  std::uint8_t category = 0;
  // category << 16 | id with the id sign-extended: an id of -1 makes the whole word -1.
  std::int32_t reference() const { return std::int32_t(std::uint32_t(category) << 16) | std::int32_t(id); }
  bool operator==(const RacePrizeItem&) const = default;
};
using RacePrizeTable = std::vector<std::array<RacePrizeItem, 5>>;  // a row a town, one entry a result

struct FlagRaceTexts {
  // The pieces of each text, Shift-JIS.
  std::vector<Bytes> cost, retry, no_money, select, start, paused, quit, record, specs, stars;
  Bytes pause_rows;  // Continue and Quit in columns of 16
  std::vector<std::array<RaceMoggleRow, 3>> moggles;  // a row a town, town 1 first
  std::uint32_t greet = 0, results = 0;               // talk addresses
  RacePrizeTable prizes, prizes_gone;
  std::vector<std::int16_t> wallpapers;  // 0 the Grand Slam's, t town t's first place
  std::array<Bytes, 2> book;             // the desktop item's words, then the wallpaper's
  bool operator==(const FlagRaceTexts&) const = default;
};

FlagRaceTexts flag_race_texts(const FieldUi& fieldui, const Race& race, const std::vector<std::string_view>& book);

}  // namespace tovel::fieldui
