#pragma once
// The ready Shift-JIS texts of the trade, record and time idol menus, converted once when
// the personal data is set up so the menus only copy them during play.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/fieldui/pc_card.h"

namespace tovel {
struct NewGame;
struct Title;
}  // namespace tovel

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group

using Bytes = std::vector<std::uint8_t>;

// The trade menus' messages by number (0 the offers' greeting, 1 the offer screen's,
// 2 the question before the deal, 3 nothing to trade, 4 and 5 the refusals), the
// present lines, the screen's two strips, the received-item words and the colour escapes.
struct TradeTextSet {
  std::vector<std::array<Bytes, 3>> messages;
  std::vector<std::array<Bytes, 3>> present;
  Bytes menu_str;
  Bytes received;
  std::array<Bytes, 3> escapes;  // "#G", "#W!", "#W."
  // The rates in tenths, a row a party member (from member 1) and a trader slot.
  std::vector<std::array<std::int16_t, 14>> member_rates, trader_rates;
  // Each town player character's three offers: the given item's word, then three wanted.
  std::vector<std::array<std::array<std::uint32_t, 4>, 3>> town_offers;
  // The cards of the volume's table characters, by row.
  std::vector<PcCard> people;
  bool operator==(const TradeTextSet&) const = default;
};

// The record menu's texts: the five labels, sixteen bytes each; the clock's colon and its
// full form; and one message a save-system status code (none where the code has none).
struct RecordTextSet {
  Bytes labels;
  Bytes colon, full_clock;
  std::vector<std::optional<std::array<Bytes, 4>>> messages;
  bool operator==(const RecordTextSet&) const = default;
};

// The time idol's texts: the skill word, its message records, its place texts, the
// clock's separator and the item of each place.
struct TimeIdolTexts {
  Bytes skill;
  std::vector<std::array<Bytes, 3>> messages;
  std::vector<Bytes> places;
  Bytes separator;
  std::array<std::int32_t, 5> items{};
  bool operator==(const TimeIdolTexts&) const = default;
};

TradeTextSet trade_text_set(const FieldUi& fieldui, const NewGame& newgame);
// A message row that is none stays none; any other keeps its first four pieces, missing
// ones empty.
RecordTextSet record_text_set(const FieldUi& fieldui, const Title* title);
TimeIdolTexts time_idol_text_set(const FieldUi& fieldui);

}  // namespace tovel::fieldui
