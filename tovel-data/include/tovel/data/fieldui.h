/*
 * Declares the records that hold one volume's field-menu tables, built from member lists. Each
 * list names a member once as X(type, name) and goes whole to a store-record macro, so a new
 * member is added in the list and nowhere else in this header. The small row records come first
 * because FieldUi, the record that gathers them, keeps them by value inside vectors, arrays and
 * optionals. Callers get a FieldUi through store::fieldui, chosen by volume. The texts declared
 * here are string_view, so these records own none of the characters and are valid only while the
 * bytes behind them stay in place.
 */
#pragma once
// The field UI group's record: what the field's menus read from a volume (the menu
// lists, help pages, the windows' words, the item lists, the party's messages, trade and
// shops, the breeder's and the Flag Race's tables, the gifts, the message records with
// where the volume keeps them, the voice groups and the Quell Drain's texts).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/battle_rows.h"
#include "tovel/data/msg_records.h"
#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

namespace fieldui {
using Texts = std::vector<std::string_view>;
// A page of lines a row.
using Pages = std::vector<Texts>;
}  // namespace fieldui

// A field menu list's data: how it shows, its width in cells and its items (at most 64).
#define TOVEL_FIELD_MENU_DATA_MEMBERS(X) \
  X(std::int16_t, disp) X(std::int16_t, width) X(std::vector<std::int16_t>, items)
// The list is expanded by the preprocessor, which splits arguments at commas and does not treat
// angle brackets as grouping. X(std::array<std::int16_t, 2>, name) would therefore arrive as three
// arguments instead of two. A type with a comma needs an alias before it can enter a list, as
// VirusColours and CategoryRows have further down; vector and optional of a single type can stand
// as they are. The vector does not carry the limit of 64 items itself, so code that fills items
// has to keep to it.
TOVEL_STORE_RECORD(FieldMenuData, TOVEL_FIELD_MENU_DATA_MEMBERS);

// A `menuElementData` row: the list's name, title and data.
#define TOVEL_FIELD_MENU_ELEMENT_MEMBERS(X) \
  X(std::optional<std::string_view>, name) X(std::optional<std::string_view>, title) X(std::optional<FieldMenuData>, data)
// The three members are optional one by one: a row may have a name but no title, or a title but no
// data, so each is tested before it is read. An absent data differs from a FieldMenuData with no
// items, which is a list that exists and is empty. FieldMenuData has to be declared above this
// line, because std::optional stores its value inside itself and needs the complete type.
TOVEL_STORE_RECORD(FieldMenuElement, TOVEL_FIELD_MENU_ELEMENT_MEMBERS);

// The Flag Race's texts, each its pieces; all empty on Saltwhirl.
#define TOVEL_RACE_STR_MEMBERS(X)                                                                            \
  X(fieldui::Texts, cost) X(fieldui::Texts, retry) X(fieldui::Texts, no_money) X(fieldui::Texts, select)   \
  X(fieldui::Texts, start) X(fieldui::Texts, paused) X(fieldui::Texts, quit) X(fieldui::Texts, record)      \
  X(fieldui::Texts, rankings) X(fieldui::Texts, colon) X(fieldui::Texts, specs) X(fieldui::Texts, stars)
// A text is a vector of pieces and not one string, and the type does not say how many pieces it
// has. Code that picks a piece by number therefore checks the size first: on Saltwhirl the size of
// cost is 0, so even cost[0] is out of range there. The order of the pieces is part of the data
// and has to survive any change to how they are filled.
TOVEL_STORE_RECORD(RaceStr, TOVEL_RACE_STR_MEMBERS);

// The Item List's messages, each its pieces; all empty on Saltwhirl.
#define TOVEL_ITEM_LIST_STR_MEMBERS(X) \
  X(fieldui::Texts, none) X(fieldui::Texts, bag) X(fieldui::Texts, haven) X(fieldui::Texts, count)
// Emptiness is the only sign that a volume lacks these messages, since the members are plain
// vectors and not optionals. The member none is a message like the other three and does not mark
// an absent value.
TOVEL_STORE_RECORD(ItemListStr, TOVEL_ITEM_LIST_STR_MEMBERS);

// A face: its scene file and texture.
#define TOVEL_MENU_FACE_MEMBERS(X) X(std::optional<std::string_view>, file) X(std::optional<std::string_view>, texture)
// File and texture are separate optionals, so one may be present without the other and a reader
// tests both. A face without either still takes up its row in FieldUi's faces, which keeps the
// numbers of the rows after it unchanged.
TOVEL_STORE_RECORD(MenuFace, TOVEL_MENU_FACE_MEMBERS);

// The gate's refusal: while `eventStatus[status]` is set, a warp to one of the story
// areas shows `msg` and closes the gate instead.
#define TOVEL_GATE_REFUSAL_MEMBERS(X) \
  X(std::int32_t, status) X(std::vector<std::int32_t>, areas) X(qrEvMsgData, msg)
// Both conditions must hold before a warp is refused. With status 5 and areas 3 and 7, a warp to
// area 7 is refused while eventStatus[5] is set; a warp to area 4 goes on, and so does one to area
// 7 once the flag is clear. An empty areas list refuses nothing. FieldUi keeps this record in an
// optional, and that is what tells a volume without a refusal apart: a status of 0 is an index
// like the others and cannot serve as the mark.
TOVEL_STORE_RECORD(GateRefusal, TOVEL_GATE_REFUSAL_MEMBERS);

// A ranking of the Flag Race: the racer, the time in frames, the Moggle's `npcTbl` row.
#define TOVEL_RACE_RANK_MEMBERS(X) X(std::string_view, name) X(std::int16_t, time) X(std::int16_t, row)
// The time is a signed 16-bit count of frames, so 32767 is the longest that fits and a longer one
// must be limited before it is stored. FieldUi groups these rows in threes, an outer row for a
// town: race_ranks[2][0] is the first entry of the third town. The inner array has a fixed length,
// so it cannot show by its size that a town has fewer entries.
TOVEL_STORE_RECORD(RaceRank, TOVEL_RACE_RANK_MEMBERS);

// A Moggle to race: its `npcTbl` row and its stars.
#define TOVEL_RACE_MOGGLE_MEMBERS(X) \
  X(std::int16_t, row) X(std::int16_t, speed) X(std::int16_t, accel) X(std::int16_t, turn)
// The row number refers to the same npcTbl as the row of a RaceRank, so the two can be compared
// directly. The other three values are the stars. All four share one type, so values given in the
// wrong order still compile and would turn a star count into a table index.
TOVEL_STORE_RECORD(RaceMoggle, TOVEL_RACE_MOGGLE_MEMBERS);

// What a food does to a Moggle's six stats (a `FOOD_PARAM` row).
#define TOVEL_FOOD_PARAM_MEMBERS(X) \
  X(std::int16_t, e0) X(std::int16_t, e1) X(std::int16_t, e2) X(std::int16_t, e3) X(std::int16_t, e4) X(std::int16_t, e5)
// The six effects are told apart by position alone, so their order has to match the order of the
// stats they act on. They are signed, which leaves room for a food that lowers a stat: with e0 at
// 3 and e1 at -2, one feeding moves the first stat up by 3 and the second down by 2.
TOVEL_STORE_RECORD(FoodParam, TOVEL_FOOD_PARAM_MEMBERS);

namespace fieldui {
using VirusColours = std::array<std::int32_t, 12>;
using CategoryRows = std::array<std::int16_t, 2>;  // (category, rows)
using TradeRates = std::array<std::int16_t, 14>;   // in tenths, by kind of item
using RaceRanks = std::array<RaceRank, 3>;         // a town's three
using RaceMoggles = std::array<RaceMoggle, 3>;
using GiftWants = std::array<ItemEntry, 16>;
using GiftBands = std::array<std::int32_t, 4>;
using ItemLists = std::vector<std::vector<std::int32_t>>;
using MsgRecords = std::vector<std::optional<qrEvMsgData>>;

// The field's menus' tables, one member per field of the manifest's group, in order.
#define TOVEL_FIELDUI_MEMBERS(X) \
  X(std::vector<FieldMenuElement>, elements)                   \
  X(Pages, personal_help)                                      \
  X(Pages, option_help)                                        \
  X(std::vector<std::optional<std::string_view>>, help)        \
  X(RaceStr, race_str)                                         \
  X(ItemListStr, item_list_str)                                \
  X(Pages, item_list_tags)                                     \
  X(std::string_view, dead_info)                               \
  X(std::string_view, new_mail)                                \
  X(Texts, zenthra_status)                                     \
  X(std::string_view, race_pause)                              \
  X(std::string_view, item_list_rows)                          \
  X(std::string_view, cheat_hp)                                \
  X(std::vector<std::uint32_t>, panel_flash)                   \
  X(std::vector<MenuFace>, faces)                              \
  X(Texts, skill_tags)                                         \
  X(Texts, item_tags)                                          \
  X(Pages, skill_help)                                         \
  X(Pages, item_help)                                          \
  X(Texts, target_info)                                        \
  X(std::string_view, target_warn)                             \
  X(Texts, target_drain_warn)                                  \
  X(std::vector<VirusColours>, virus_col)                      \
  X(Texts, chat_tags)                                          \
  X(Texts, chat_str)                                           \
  X(Texts, chat_action)                                        \
  X(Pages, chat_help)                                          \
  X(std::vector<std::optional<Texts>>, chat_warn)              \
  X(Pages, party_warn)                                         \
  X(std::vector<std::int32_t>, bt_chat_act)                    \
  X(std::vector<std::int32_t>, town_chat_act)                  \
  X(Pages, gate_help)                                          \
  X(Pages, gt_new_info)                                        \
  X(std::vector<std::optional<std::string_view>>, gt_new_str1) \
  X(Pages, gt_town_help)                                       \
  X(std::vector<std::optional<Texts>>, gate_word_list_msg)     \
  X(std::string_view, gt_menu_info)                            \
  X(Texts, gt_new_str0)                                        \
  X(Texts, gt_town_str)                                        \
  X(Texts, server_str)                                         \
  X(std::string_view, gt_town_warn)                            \
  X(std::string_view, gt_list_warn)                            \
  X(std::string_view, gt_area_info)                            \
  X(std::vector<std::int32_t>, gt_new_colours)                 \
  X(std::optional<GateRefusal>, gate_refusal)                  \
  X(Texts, status_menu)                                        \
  X(Texts, status_class)                                       \
  X(Pages, party_in_info)                                      \
  X(Texts, get_item_str)                                       \
  X(Texts, trap_menu)                                          \
  X(std::string_view, trap_discharge)                          \
  X(std::string_view, show_map)                                \
  X(Texts, status_up)                                          \
  X(Texts, install_warn)                                       \
  X(std::string_view, epitaph_unknown)                         \
  X(Pages, epitaph_00)                                         \
  X(Pages, epitaph_00p)                                        \
  X(Pages, epitaph_01)                                         \
  X(Pages, epitaph_01p)                                        \
  X(Pages, epitaph_02)                                         \
  X(Pages, epitaph_02p)                                        \
  X(Pages, epitaph_03)                                         \
  X(Pages, epitaph_03p)                                        \
  X(Pages, epitaph_04)                                         \
  X(Pages, epitaph_04p)                                        \
  X(Pages, epitaph_10)                                         \
  X(Pages, epitaph_10p)                                        \
  X(Pages, epitaph_11)                                         \
  X(Pages, epitaph_11p)                                        \
  X(Pages, epitaph_m0)                                         \
  X(Pages, epitaph_m1)                                         \
  X(Pages, epitaph_m2)                                         \
  X(Pages, epitaph_m3)                                         \
  X(ItemLists, item_box_list)                                  \
  X(ItemLists, danger_item_box_list)                           \
  X(ItemLists, area_item_list)                                 \
  X(ItemLists, idol_item_list)                                 \
  X(ItemLists, suka_item_box_list)                             \
  X(ItemLists, idol_sub_item_list)                             \
  X(Texts, record_str)                                         \
  X(Texts, imp_tags)                                           \
  X(Texts, moggle_warn)                                        \
  X(std::optional<Texts>, moggle_select)                       \
  X(std::string_view, shop_str)                                \
  X(std::string_view, in_battle_warn)                          \
  X(std::string_view, gateout_info)                            \
  X(std::string_view, logout_info)                             \
  X(Pages, status_help)                                        \
  X(Pages, status_beff)                                        \
  X(Texts, equip_change)                                       \
  X(Pages, equip_warn)                                         \
  X(std::vector<CategoryRows>, category_order)                 \
  X(std::vector<std::uint32_t>, spc_msg_tbl)                   \
  X(Pages, party_help)                                         \
  X(Pages, party_out_info)                                     \
  X(MsgRecords, spc_msg0)                                      \
  X(MsgRecords, spc_msg1)                                      \
  X(MsgRecords, spc_msg2)                                      \
  X(MsgRecords, spc_msg3)                                      \
  X(MsgRecords, spc_msg4)                                      \
  X(MsgRecords, spc_msg5)                                      \
  X(Pages, drain_demo_info)                                    \
  X(std::string_view, control_file)                            \
  X(std::string_view, control_tex)                             \
  X(std::vector<std::int32_t>, time_idol_item)                 \
  X(std::string_view, get_skill)                               \
  X(Texts, time_idol_str)                                      \
  X(Pages, time_idol_help)                                     \
  X(Pages, fountain_help)                                      \
  X(std::string_view, fountain_answers)                        \
  X(Texts, fountain_names)                                     \
  X(std::vector<std::vector<std::int16_t>>, fe_tbl)            \
  X(std::vector<std::int16_t>, f_limit)                        \
  X(Texts, tpc_talk)                                           \
  X(Pages, trade_help)                                         \
  X(Pages, present_help)                                       \
  X(std::string_view, trade_menu_str)                          \
  X(Pages, buy_help)                                           \
  X(Pages, sell_help)                                          \
  X(Pages, deposit_help)                                       \
  X(Pages, draw_help)                                          \
  X(ItemLists, item_shop)                                      \
  X(ItemLists, equip_shop)                                     \
  X(ItemLists, magic_shop)                                     \
  X(std::vector<std::int32_t>, pl_item_pages)                  \
  X(Texts, breeder_str)                                        \
  X(std::vector<RaceRanks>, race_ranks)                        \
  X(std::vector<RaceMoggles>, race_moggles)                    \
  X(std::string_view, breeding_str)                            \
  X(Pages, breeding_help)                                      \
  X(std::vector<FoodParam>, food)                              \
  X(std::vector<TradeRates>, spc_trade_rate)                   \
  X(std::vector<TradeRates>, npc_trade_rate)                   \
  X(std::vector<GiftWants>, gift_wants)                        \
  X(std::vector<GiftBands>, gift_bands)                        \
  X(std::vector<TradeRates>, gift_rates)                       \
  X(std::vector<std::int32_t>, friendship_cap)                 \
  X(MsgRecords, spc_msg_present10)                             \
  X(std::uint32_t, spc_msg_present10_va)                       \
  X(MsgRecords, spc_msg_present11)                             \
  X(std::uint32_t, spc_msg_present11_va)                       \
  X(MsgRecords, breed_teach)                                   \
  X(std::uint32_t, breed_teach_va)                             \
  X(MsgRecords, breed_teach2)                                  \
  X(std::uint32_t, breed_teach2_va)                            \
  X(std::vector<qrEvMsgData>, pg_evo_msg)                      \
  X(std::uint32_t, pg_evo_msg_va)                              \
  X(qrEvMsgData, error_data)                                   \
  X(std::uint32_t, error_data_va)                              \
  X(qrEvMsgData, coryl_self_talk)                              \
  X(std::uint32_t, coryl_self_talk_va)                         \
  X(std::vector<std::int32_t>, voice_groups)                   \
  X(Texts, murk_info)                                          \
  X(std::string_view, murk_bar)                                \
  X(Texts, drain_warn)                                         \
  X(Pages, drain_evolution)
// Optional rows, as in the MsgRecords lists, chat_warn and help, keep their place when empty: if
// row 1 is absent, row 2 is still found at index 2, so gaps must not be squeezed out. A member
// ending in _va belongs to the member of the same name without it and has to come from the same
// volume. Trade rates are in tenths, so whole-number code multiplies before it divides: a price of
// 25 at rate 12 gives 25 * 12 / 10 = 30, while 12 / 10 taken first is 1 and leaves 25.
TOVEL_STORE_RECORD_WITH(FieldUi, TOVEL_FIELDUI_MEMBERS, TOVEL_RECORD_APART(FieldUi));

}  // namespace fieldui

using fieldui::FieldUi;

namespace store {

// The result is a reference to a const record, so callers bind it with const auto&; a plain auto
// would ask for a copy of the whole record with its many vectors. The function sits in store
// because tovel already has a namespace called fieldui, and a function of that name in the same
// scope would not compile. The using declaration above lets the return type be written without its
// namespace.
const FieldUi& fieldui(Volume volume);

}  // namespace store
}  // namespace tovel
