/*
 * Builds the text sets that the trade, record and time idol menus read, out of the loaded data
 * groups. Each builder fills a set and returns it by value, with its strings already passed
 * through sjis::encode. Rows of help text go through one helper that gives them a fixed number of
 * pieces, while rates and town offers are carried over as numbers. A missing title group leaves
 * only the record messages out.
 */
#include "tovel/fieldui/menus/text_sets.h"

#include <string_view>

#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/sjis.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::fieldui {

namespace {

using Pieces = std::vector<std::string_view>;

// Missing pieces stay empty and pieces past N are dropped, so a reader can index all N whatever
// the row's length.
template <std::size_t N>
std::array<Bytes, N> first_pieces(const Pieces& row) {
  std::array<Bytes, N> out{};
  for (std::size_t i = 0; i < N && i < row.size(); ++i) out[i] = sjis::encode(row[i]);
  return out;
}

std::vector<std::array<Bytes, 3>> three_piece_rows(const std::vector<Pieces>& rows) {
  std::vector<std::array<Bytes, 3>> out;
  out.reserve(rows.size());
  for (const Pieces& row : rows) out.push_back(first_pieces<3>(row));
  return out;
}

}  // namespace

TradeTextSet trade_text_set(const FieldUi& f, const NewGame& newgame) {
  TradeTextSet t;
  t.messages = three_piece_rows(f.trade_help);
  t.present = three_piece_rows(f.present_help);
  t.menu_str = sjis::encode(f.trade_menu_str);
  if (!f.get_item_str.empty()) t.received = sjis::encode(f.get_item_str[0]);
  t.escapes = {sjis::encode("#G"), sjis::encode("#W!"), sjis::encode("#W.")};
  t.member_rates.assign(f.spc_trade_rate.begin(), f.spc_trade_rate.end());
  t.trader_rates.assign(f.npc_trade_rate.begin(), f.npc_trade_rate.end());
  for (const TownTrades& town : newgame.tpc_trade) {
    auto& offers = t.town_offers.emplace_back();
    for (std::size_t k = 0; k < offers.size(); ++k)
      for (std::size_t i = 0; i < 4; ++i) {
        // An entry's four console bytes read little-endian.
        std::array<std::uint8_t, 4> b{};
        town[k][i].write(b);
        // Bytes 0A 00 0E 05 become 0x050E000A, which the trade rules read as five of kind 14, id
        // 10.
        offers[k][i] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24;
      }
  }
  return t;
}

RecordTextSet record_text_set(const FieldUi& f, const Title* title) {
  RecordTextSet t;
  t.labels = desktop::names_padded16(f.record_str);
  t.colon = sjis::encode(":");
  t.full_clock = sjis::encode("999:59:59");
  if (!title) return t;
  t.messages.reserve(title->save_sys_msg.size());
  for (const auto& row : title->save_sys_msg) {
    // A missing row still takes a place, so the later messages keep their numbers.
    if (row) t.messages.emplace_back(first_pieces<4>(*row));
    else t.messages.emplace_back(std::nullopt);
  }
  return t;
}

TimeIdolTexts time_idol_text_set(const FieldUi& f) {
  TimeIdolTexts t;
  t.skill = sjis::encode(f.get_skill);
  t.messages = three_piece_rows(f.time_idol_help);
  t.places.reserve(f.time_idol_str.size());
  for (std::string_view s : f.time_idol_str) t.places.push_back(sjis::encode(s));
  t.separator = sjis::encode(":");
  // The items are copied only when the count matches exactly; otherwise the set keeps its initial
  // values.
  if (f.time_idol_item.size() == t.items.size())
    for (std::size_t i = 0; i < t.items.size(); ++i) t.items[i] = f.time_idol_item[i];
  return t;
}

}  // namespace tovel::fieldui
