/*
 * Builds the Book record from smaller records: reward entries, item rows and four-string messages,
 * which have to be declared before the list that uses them. The member list drives the record, and
 * store::book gives read access to it for one Volume. Texts are string_views, so the record points
 * at characters held elsewhere and a copied view does not keep them alive. An optional text tells
 * an absent string from an empty one, while the plain views have no such state.
 */
#pragma once
// The record books' group record: each book's window, the rewards in the order given,
// the servers' names, the covers, the 75 single texts, the help and item messages, each
// book's item rows and the count limits, member for member in the order of book.bin.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

namespace book {
using OptTexts = std::vector<std::optional<std::string_view>>;
}  // namespace book

// `BOOKITEMDATA`: a reward in the order given, its kind (1 music, 2 a wallpaper, 4 a
// movie) and its number.
#define TOVEL_BOOK_ITEM_DATA_MEMBERS(X) X(std::int32_t, e0) X(std::int32_t, e1)
// e0 is the kind and e1 the number within that kind, so {4, 12} is movie 12 and {1, 12} is music
// 12. The number alone does not identify a reward. The listed kinds skip 3, so they do not serve
// as an index into a table of three.
TOVEL_STORE_RECORD(BOOKITEMDATA, TOVEL_BOOK_ITEM_DATA_MEMBERS);

// `BOOKITEM`: a book's reward row, its threshold first.
#define TOVEL_BOOK_ITEM_MEMBERS(X) X(std::int32_t, e0) X(std::int32_t, e1) X(std::int32_t, e2)
// e0 is the threshold here, although the e0 of BOOKITEMDATA is a kind: the shared field names
// carry no shared meaning. The three fields have one type, so a swapped pair still compiles.
TOVEL_STORE_RECORD(BOOKITEM, TOVEL_BOOK_ITEM_MEMBERS);

// A `qrMsgData`: its mode and four strings, the name and then the lines.
#define TOVEL_BOOK_MSG_MEMBERS(X) X(std::int32_t, emode) X(BookMsgTexts, str)
using BookMsgTexts = std::array<std::optional<std::string_view>, 4>;
// The alias keeps the comma of std::array out of the macro's arguments. It may follow the member
// macro because a macro body is expanded where it is used, which is on this line, but it must come
// before this line. str[0] is the name and str[1] to str[3] are the lines, so a message has at
// most three. Test a slot before reading it, since an absent string is not the same as an empty
// one.
TOVEL_STORE_RECORD(BookMsg, TOVEL_BOOK_MSG_MEMBERS);

// The order is that of book.bin and not of the numbers in the names: cnt3 comes long before cnt0,
// and item_msg10 before item_msg2. An entry added, moved or retyped here must go with the same
// change in the file. Row lists and messages do not pair one for one: items_32, items_33, items_41
// and items_82 have no item_msg of their number, and the _comp messages exist for 30, 31, 40 and
// 81. Put no // comment inside the list, as the backslash would join the next line to it.
#define TOVEL_BOOK_MEMBERS(X) \
  X(std::vector<std::int32_t>, ofs) X(std::vector<BOOKITEMDATA>, item_list) X(book::OptTexts, server)                               \
  X(book::OptTexts, count_stop) X(std::vector<std::string_view>, stream_cluts) X(std::int32_t, cover_stream)                        \
  X(std::string_view, title1) X(std::string_view, area_msg) X(std::string_view, time_msg) X(std::string_view, cnt3)           \
  X(std::string_view, title2) X(std::string_view, magic_circle_msg) X(std::string_view, magic_circle_all_open_msg)            \
  X(std::string_view, magic_circle_all_open_msg2) X(std::string_view, title3) X(std::string_view, char_list)                  \
  X(std::string_view, trade_total) X(std::string_view, char_msg0) X(std::string_view, char_msg1)                              \
  X(std::string_view, trade_msg0) X(std::string_view, trade_msg1) X(std::string_view, trade_msg2)                             \
  X(std::string_view, trade_msg3) X(std::string_view, on_line) X(std::string_view, trade_item)                                \
  X(std::string_view, char_msg2) X(std::string_view, back_msg) X(std::string_view, title4) X(std::string_view, enemy_list)    \
  X(std::string_view, enemy_list_msg0) X(std::string_view, enemy_list_msg1) X(std::string_view, enemy_list_msg2)              \
  X(std::string_view, enemy_slain_msg0) X(std::string_view, enemy_slain_msg1) X(std::string_view, enemy_name)                 \
  X(std::string_view, enemy_data) X(std::string_view, enemy_level) X(std::string_view, enemy_hp)                              \
  X(std::string_view, enemy_sp) X(std::string_view, enemy_skill) X(std::string_view, enemy_item)                              \
  X(std::string_view, nothing) X(std::string_view, enemy_weak0) X(std::string_view, enemy_weak1)                              \
  X(std::string_view, enemy_weak2) X(std::string_view, enemy_encount_msg0) X(std::string_view, title5)                        \
  X(std::string_view, present_total) X(std::string_view, present_total2) X(std::string_view, present2)                        \
  X(std::string_view, play_time) X(std::string_view, time) X(std::string_view, friendly) X(std::string_view, friendly1)       \
  X(std::string_view, gp) X(std::string_view, title6) X(std::string_view, box_open) X(std::string_view, break_cnt)            \
  X(std::string_view, idol_cnt) X(std::string_view, title7) X(std::string_view, fountain) X(std::string_view, mush)           \
  X(std::string_view, granpa) X(std::string_view, symbl) X(std::string_view, encount_msg) X(std::string_view, encount_msg2)   \
  X(std::string_view, title8) X(std::string_view, tufo_list) X(std::string_view, tufo_food_list)                              \
  X(std::string_view, tufo_name) X(std::string_view, tufo_cnt) X(std::string_view, tufo_food_total)                           \
  X(std::string_view, tufo_num) X(std::string_view, tufo_food_total2) X(std::string_view, tufo_food)                          \
  X(std::string_view, tufo_food_num) X(std::string_view, cnt0) X(std::string_view, cnt1) X(std::string_view, cnt2)            \
  X(std::string_view, hidden_name) X(std::string_view, movie_notice) X(std::string_view, unknown)                             \
  X(BookMsg, counter_stop_help) X(BookMsg, help10) X(BookMsg, help11) X(BookMsg, help20) X(BookMsg, help21)                   \
  X(BookMsg, help22) X(BookMsg, help30) X(BookMsg, help40) X(BookMsg, help50) X(BookMsg, help60)                              \
  X(BookMsg, help61) X(BookMsg, help62) X(BookMsg, help70) X(BookMsg, help71) X(BookMsg, help72)                              \
  X(BookMsg, help80) X(BookMsg, help81) X(BookMsg, help82) X(BookMsg, item_msg1) X(BookMsg, item_msg10)                       \
  X(BookMsg, item_msg11) X(BookMsg, item_msg2) X(BookMsg, item_msg20) X(BookMsg, item_msg21) X(BookMsg, item_msg22)           \
  X(BookMsg, item_msg3) X(BookMsg, item_msg30) X(BookMsg, item_msg31) X(BookMsg, item_msg30_comp)                             \
  X(BookMsg, item_msg31_comp) X(BookMsg, item_msg4) X(BookMsg, item_msg40) X(BookMsg, item_msg40_comp)                        \
  X(BookMsg, item_msg5) X(BookMsg, item_msg50) X(BookMsg, item_msg6) X(BookMsg, item_msg60) X(BookMsg, item_msg61)            \
  X(BookMsg, item_msg62) X(BookMsg, item_msg7) X(BookMsg, item_msg70) X(BookMsg, item_msg71) X(BookMsg, item_msg72)           \
  X(BookMsg, item_msg8) X(BookMsg, item_msg80) X(BookMsg, item_msg81) X(BookMsg, item_msg81_comp)                             \
  X(std::vector<BOOKITEM>, items_10) X(std::vector<BOOKITEM>, items_11) X(std::vector<BOOKITEM>, items_20)                    \
  X(std::vector<BOOKITEM>, items_21) X(std::vector<BOOKITEM>, items_22) X(std::vector<BOOKITEM>, items_30)                    \
  X(std::vector<BOOKITEM>, items_31) X(std::vector<BOOKITEM>, items_32) X(std::vector<BOOKITEM>, items_33)                    \
  X(std::vector<BOOKITEM>, items_40) X(std::vector<BOOKITEM>, items_41) X(std::vector<BOOKITEM>, items_50)                    \
  X(std::vector<BOOKITEM>, items_60) X(std::vector<BOOKITEM>, items_61) X(std::vector<BOOKITEM>, items_62)                    \
  X(std::vector<BOOKITEM>, items_70) X(std::vector<BOOKITEM>, items_71) X(std::vector<BOOKITEM>, items_72)                    \
  X(std::vector<BOOKITEM>, items_80) X(std::vector<BOOKITEM>, items_81) X(std::vector<BOOKITEM>, items_82)                    \
  X(std::vector<std::int32_t>, limits_1) X(std::vector<std::int32_t>, limits_2) X(std::vector<std::int32_t>, limits_3)        \
  X(std::vector<std::int32_t>, limits_4) X(std::vector<std::int32_t>, limits_5) X(std::vector<std::int32_t>, limits_6)        \
  X(std::vector<std::int32_t>, limits_7) X(std::vector<std::int32_t>, limits_8)                                              
// Book uses the form with a third argument, which the smaller records above do without.
// BOOKITEMDATA, BOOKITEM and BookMsg must be complete by here, BookMsg above all, since it is held
// by value and not in a vector.
TOVEL_STORE_RECORD_WITH(Book, TOVEL_BOOK_MEMBERS, TOVEL_RECORD_APART(Book));

namespace store {

// The volume is named by the caller at each call, so code that handles two volumes must keep track
// of which reference belongs to which. Keep the result as a const reference to avoid asking for a
// copy of the texts' views and the row vectors.
const Book& book(Volume volume);

}  // namespace store
}  // namespace tovel
