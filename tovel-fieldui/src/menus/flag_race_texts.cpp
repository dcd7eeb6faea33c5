/*
 * Gathers the Flag Race's wording and tables from the game data into one FlagRaceTexts value. Its
 * entry function passes each list of strings through a helper that encodes every string as
 * Shift-JIS in the same order, and both prize lists through another that makes fixed rows of five.
 * The greet, results and wallpaper data are assigned without conversion.
 */
#include "tovel/fieldui/menus/flag_race_texts.h"

#include "tovel/data/fieldui.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/sjis.h"

namespace tovel::fieldui {

namespace {

std::vector<Bytes> pieces(const fieldui::Texts& list) {
  std::vector<Bytes> out;
  out.reserve(list.size());
  for (std::string_view t : list) out.push_back(sjis::encode(t));
  return out;
}

// Slots beyond a row's own size keep a zero id and category, because items starts
// value-initialised.
RacePrizeTable prize_table(const RacePrizes& rows) {
  RacePrizeTable out;
  out.reserve(rows.size());
  for (const RacePrizeRow& row : rows) {
    std::array<RacePrizeItem, 5> items{};
    for (std::size_t r = 0; r < row.size(); ++r) items[r] = {row[r].id, std::uint8_t(row[r].cat)};
    out.push_back(items);
  }
  return out;
}

}  // namespace

FlagRaceTexts flag_race_texts(const FieldUi& f, const Race& race, const std::vector<std::string_view>& book) {
  FlagRaceTexts t;
  const RaceStr& s = f.race_str;
  t.cost = pieces(s.cost), t.retry = pieces(s.retry), t.no_money = pieces(s.no_money);
  t.select = pieces(s.select), t.start = pieces(s.start), t.paused = pieces(s.paused), t.quit = pieces(s.quit);
  t.record = pieces(s.record), t.specs = pieces(s.specs), t.stars = pieces(s.stars);
  t.pause_rows = sjis::encode(f.race_pause);
  for (const fieldui::RaceMoggles& town : f.race_moggles) {
    std::array<RaceMoggleRow, 3> row{};
    for (std::size_t m = 0; m < town.size(); ++m) row[m] = {town[m].row, {town[m].speed, town[m].accel, town[m].turn}};
    t.moggles.push_back(row);
  }
  t.greet = race.greet_va, t.results = race.results_va;
  t.prizes = prize_table(race.prizes), t.prizes_gone = prize_table(race.prizes_gone);
  t.wallpapers = race.wallpapers;
  // Stops at the shorter of the two lists: surplus entries of book are ignored, and slots without
  // an entry keep their default.
  for (std::size_t i = 0; i < t.book.size() && i < book.size(); ++i) t.book[i] = sjis::encode(book[i]);
  return t;
}

}  // namespace tovel::fieldui
