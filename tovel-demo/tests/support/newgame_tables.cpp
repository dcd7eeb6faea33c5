/*
 * Builds new-game tables whose values follow from their row and field, so a value that ends up in
 * the wrong place shows where it came from. Both table functions assemble their rows from
 * character_row and trade_list. One takes its row counts from the volume index, the other draws
 * them from the caller's generator and so advances it.
 */
#include "newgame_tables.h"

namespace tovel::demo::testing {

CharacterRow character_row(std::uint32_t i, std::optional<std::string_view> name) {
  CharacterRow r{};
  // Row 3 gets 304 in field4 and 330 to 345 in field13. Every k is below 100, so rows never share
  // one of these numbers, and they fit 16 bits up to row 327.
  const auto v = [&](int k) { return std::int16_t(100 * i + std::uint32_t(k)); };
  r.field1 = name;
  r.field3 = std::int32_t(0x01000000 + i);
  r.field4 = v(4), r.field5 = v(5), r.field6 = v(6);
  r.field7 = std::int32_t(0x02000000 + i);
  r.field8 = 1.5f + float(i), r.field9 = 2.5f + float(i);
  r.field10 = std::int32_t(0x03000000 + i);
  r.field11 = v(11), r.field12 = v(12);
  r.field13 = {v(30), v(31), v(32), v(33), v(34), v(35), v(36), v(37),
               v(38), v(39), v(40), v(41), v(42), v(43), v(44), v(45)};
  r.field14 = v(14), r.field15 = v(15), r.field16 = v(16), r.field17 = v(17), r.field18 = v(18), r.field19 = v(19);
  r.field20 = 0.25f + float(i);
  r.field21 = v(21), r.field22 = v(22);
  return r;
}

namespace {

// Item numbers run on from row to row, 20 apart: row 2 starts at 40. They stay unique only while n
// is at most 20.
std::vector<TradeEntry> trade_list(std::size_t row, std::size_t n) {
  std::vector<TradeEntry> out;
  for (std::size_t k = 0; k < n; ++k)
    out.push_back({ItemEntry{std::int16_t(row * 20 + k), std::uint8_t(k), std::uint8_t(row)}, std::int32_t(k)});
  return out;
}

}  // namespace

NewGame newgame_table(unsigned volume_index, std::size_t trades) {
  const bool later = volume_index >= 1;
  NewGame t{};
  const std::size_t chars = later ? 21 : 18;
  for (std::uint32_t i = 0; i < chars; ++i) t.chars.push_back(character_row(i, i == 0 ? std::optional<std::string_view>("Hero") : std::nullopt));
  for (std::size_t i = 0; i < (later ? 20u : 17u); ++i) t.spc_trade.push_back(trade_list(i, trades));
  // The offset of 100 starts these item numbers at 2000, clear of the special rows' numbers for
  // lists of up to 20 entries.
  for (std::size_t i = 0; i < (later ? 54u : 48u); ++i) t.npc_trade.push_back(trade_list(i + 100, trades));
  for (std::size_t k = 0; k < 4; ++k) {
    TownTrades town{};
    for (auto& list : town) list.fill(ItemEntry{-1, 0xFF, 0});
    town[0][0] = ItemEntry{std::int16_t(k), std::uint8_t(k % 2 ? 0x80 : 0x10), 0};
    t.tpc_trade.push_back(town);
  }
  t.spc_name_list = 0x00400000;
  t.qrs_name_list = 0x00500000;
  return t;
}

NewGame random_newgame_table(std::mt19937& random) {
  // Both bounds are inclusive. The order of the draws is part of the result: an added or moved
  // pick changes every later value for the same seed.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  NewGame t{};
  const int chars = pick(0, 21);
  for (int i = 0; i < chars; ++i) t.chars.push_back(character_row(std::uint32_t(i), i == 0 ? std::optional<std::string_view>("Hero") : std::nullopt));
  const int spc = pick(0, 20), npc = pick(0, 54), tpc = pick(0, 24);
  for (int i = 0; i < spc; ++i) t.spc_trade.push_back(trade_list(std::size_t(i), std::size_t(pick(0, 20))));
  for (int i = 0; i < npc; ++i) t.npc_trade.push_back(trade_list(std::size_t(i), std::size_t(pick(0, 20))));
  for (int k = 0; k < tpc; ++k) {
    TownTrades town{};
    town[0][0] = ItemEntry{std::int16_t(pick(-1, 300)), std::uint8_t(pick(0, 255)), 0};
    t.tpc_trade.push_back(town);
  }
  t.spc_name_list = std::uint32_t(pick(0, 1 << 30));
  t.qrs_name_list = std::uint32_t(pick(0, 1 << 30));
  return t;
}

}  // namespace tovel::demo::testing
