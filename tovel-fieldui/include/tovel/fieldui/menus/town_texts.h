#pragma once
// The ready texts and tables of the talk menus and of the shops and item storage,
// converted once when the personal data is set up.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/battle/items.h"

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group

using Bytes = std::vector<std::uint8_t>;
// The three texts of one help or warning entry; missing ones empty.
using HelpLines = std::array<Bytes, 3>;

struct TalkTexts {
  std::array<Bytes, 2> offer_pieces;  // around the first offered item
  HelpLines no_offer;
  Bytes count_mark, last_joiner, first_joiner, line_end_joiner;  // " #G", "#W.", "#W, ", "#W,"
  std::vector<std::int32_t> voice_groups;  // from character 141 on, -1 none
  std::uint32_t race_talk = 0;             // the breeder's line once the race is offered
  bool operator==(const TalkTexts&) const = default;
};

struct ShopTexts {
  // Per server a list of item codes.
  std::vector<std::vector<std::uint32_t>> item_stock, equip_stock, magic_stock;
  // Buy: the count, the question, no money, no room, 99 held. Sell: the count, the
  // question. Deposit and withdraw: the count, the question, no room, 99 held.
  std::vector<HelpLines> buy_help, sell_help, deposit_help, draw_help;
  // 16-column labels: money, in the bag, to deposit, to withdraw, in storage.
  Bytes labels;
  std::array<std::int32_t, 5> storage_pages{-1, -1, -1, -1, -1};
  battle::items::CategoryOrder category_order{};
  bool operator==(const ShopTexts&) const = default;
};

// The talk texts; `race_talk` is the race group's address of the breeder's race line.
TalkTexts talk_texts(const FieldUi& fieldui, std::uint32_t race_talk);
// The shop texts. Help tables shorter than the shops read (buy help 5, sell help 2) and a
// category order of fewer than 15 rows stop the process: the volumes' tables hold them.
ShopTexts shop_texts(const FieldUi& fieldui);

}  // namespace tovel::fieldui
