// The field UI group's fields 92 to 156: the party's message tables, the fountains, the
// trade and the shops, the breeder and the Flag Race, the gifts, the message records with
// where each lies, the voice groups and the Quell Drain's texts; and the group itself.
#include "fieldui_decl.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

using namespace fieldui;

// The party's tables hold a row a member: 18 on Saltwhirl, 21 from Gleamrot on.
Layout by_member(Layout row) { return rows_by_volume(std::move(row), 18, 21); }
// A null pointer reads as none, so a member without a record keeps its row and the table can still
// be indexed by member.
Layout opt_records() { return Layout::opt_ptr(ev_msg_data_rows()); }
// Five pointers, one a server, each to a stock of 24 item codes.
Layout shop() { return Layout::rows_fixed(Layout::ptr(ints(IntKind::I32, 24)), 5); }
// A row is fourteen 16-bit rates, 28 bytes, one for each kind of item. The first count is
// Saltwhirl's and the second is for the later volumes.
Layout rates(std::uint32_t a, std::uint32_t b) {
  return rows_by_volume(Layout::array(14, Layout::int_of(IntKind::I16)), a, b);
}

// A table of records, and where the volume keeps it: the game turns a record's console
// address into its row through the second.
void with_va(std::vector<GroupField>& f, GroupField table, std::string va_doc) {
  // Copied first, because the table is moved into the list on the next line and its name goes with
  // it.
  std::string anchor = table.name;
  f.push_back(std::move(table));
  // An offset of 0 from the table just pushed, read as an address and not as content, gives the
  // place where the table was located on this volume. `spc_msg_present10` thus gets a partner
  // `spc_msg_present10_va`; the table must come first, as it is the anchor.
  f.push_back(after(anchor + "_va", form::Address{}, anchor, 0, std::move(va_doc)));
}

void add_party_and_shops(std::vector<GroupField>& f) {
  f.push_back(gcmn("category_order", Layout::rows_fixed(Layout::array(2, Layout::int_of(IntKind::I16)), 15), 0x00307140,
                   "`addItemCategoryTbl`: the order `AddItem` sorts a list in, (category, rows) pairs."));
  // The entries are read as plain numbers and not followed as pointers, since the addresses
  // themselves are what the save holds and what has to be compared.
  f.push_back(gcmn("spc_msg_tbl", by_member(Layout::int_of(IntKind::U32)), 0x00637e30,
                   "`spcMsgTbl`: where each member's line tables are, the pointers `SetSpcBaseMsg` stores in the save."));
  f.push_back(gcmn("party_help", pages(3, 3), 0x0033eb48, "`partyMenuHelp`"));
  f.push_back(gcmn("party_out_info", pages(2, 2), 0x00377df8, "`partyOutMenuInfo`"));
  // The position in this list becomes the number in the field's name, `spc_msg0` to `spc_msg5`, so
  // reordering the addresses would rename the tables without any error.
  static constexpr std::uint32_t kMessages[] = {0x00637f90, 0x00637ff0, 0x00638150, 0x006381b0, 0x00638310, 0x00638370};
  for (std::size_t k = 0; k < std::size(kMessages); ++k)
    f.push_back(gcmn("spc_msg" + std::to_string(k), by_member(opt_records()), kMessages[k],
                     "A party message table, a record a member."));
  f.push_back(gcmn("drain_demo_info", pages(2, 2), 0x00377d80, "`quelldrainDemoMenuInfo`"));
  f.push_back(gcmn("control_file", Layout::text(), 0x006e0658, "The Controller picture's file."));
  f.push_back(gcmn("control_tex", Layout::text(), 0x006e0668, "The Controller picture's texture."));
  f.push_back(gcmn("time_idol_item", ints(IntKind::I32, 5), 0x00651700, "`timeIdolItem`: the items for the places gained."));
  f.push_back(gcmn("get_skill", text_ptr(), 0x00377e14, "`getSkillMenuStr`'s first piece."));
  f.push_back(gcmn("time_idol_str", ptr_texts(10), 0x00377e18, "`timeIdolMenuStr`"));
  f.push_back(gcmn("time_idol_help", pages(4, 2), 0x0033eb80, "`timeIdolMenuHelp`"));
  f.push_back(gcmn("fountain_help", pages(29, 3), 0x0033ebc0, "`fountainMenuHelp`"));
  f.push_back(gcmn("fountain_answers", text_ptr(), 0x00377e1c, "`fountainMenuStr`"));
  f.push_back(gcmn("fountain_names", ptr_texts(10), 0x00377e20, "`fountainNameStr`"));
  // Ten pointers, one a fountain, each to eighty 16-bit numbers, so a fountain's elements are
  // reached by two indexes and not by one running number.
  f.push_back(gcmn("fe_tbl", Layout::rows_fixed(Layout::ptr(ints(IntKind::I16, 80)), 10), 0x0069a260,
                   "The fountains' elements: 80 each, by fountain."));
  // The index is a sum: server 2 at level 4 with category 2 is 2 + 10 + 5 = 17. The greatest,
  // server 4 with both additions, is 19, the last of the twenty.
  f.push_back(gcmn("f_limit", ints(IntKind::I16, 20), 0x00307010,
                   "`f_limitTbl`: how many count, by server (+ 10 from level 4, + 5 for category 2)."));
  f.push_back(gcmn("tpc_talk", ptr_texts(2), 0x00377e84, "`tpcTalkStr`: the trading PCs' offer's two pieces."));
  f.push_back(gcmn("trade_help", pages(7, 3), 0x0033ec40, "`tradeMenuHelp`"));
  f.push_back(gcmn("present_help", pages(6, 3), 0x0033ec60, "`presentMenuHelp`"));
  f.push_back(gcmn("trade_menu_str", text_ptr(), 0x00377e38, "`tradeMenuStr`"));
  f.push_back(gcmn("buy_help", pages(5, 3), 0x0033ec80, "`buyMenuHelp`"));
  f.push_back(gcmn("sell_help", pages(2, 3), 0x00377e40, "`sellMenuHelp`: the count's help, the question."));
  f.push_back(gcmn("deposit_help", pages(4, 3), 0x0033eca0, "`itemDepositMenuHelp`"));
  f.push_back(gcmn("draw_help", pages(4, 3), 0x0033ecb0, "`itemDrawMenuHelp`"));
  // The three shops share one shape, so a server number and a place from 0 to 23 pick an item in
  // each of them.
  f.push_back(gcmn("item_shop", shop(), 0x00648230, "`ItemShopItemList`: the stock by server."));
  f.push_back(gcmn("equip_shop", shop(), 0x00648430, "`EquipShopItemList`"));
  f.push_back(gcmn("magic_shop", shop(), 0x00648650, "`MagicShopItemList`"));
  f.push_back(gcmn("pl_item_pages", ints(IntKind::I32, 5), 0x006516b0, "`SetPlItemList`'s page table."));
}

void add_breeder_and_gifts(std::vector<GroupField>& f) {
  // Saltwhirl has a breeder too, so this field takes no fixed value, unlike the race's two fields
  // after it.
  f.push_back(found("breeder_str", read_breeder_rows(), ptr_texts(5),
                    "`breederMenuStr`: the breeder's rows (from Gleamrot on also Flag Race and Rankings)."));
  // The reader's result is four towns of three rankings. Saltwhirl's fixed value has no towns, so
  // code must test for an empty list before it takes a town's row.
  f.push_back(from_gleamrot(found("race_ranks", read_race_ranks(), race_ranks(),
                                  "The Flag Race's rankings before the player's, three a town (GLE gcmn 0x006d8610)."),
                            Value::list({})));
  f.push_back(from_gleamrot(found("race_moggles", read_race_moggles(), race_moggles(),
                                  "The three Moggles a town's Flag Race offers, with their stars (GLE gcmn 0x006d8670)."),
                            Value::list({})));
  f.push_back(gcmn("breeding_str", text_ptr(), 0x00377e28, "`breedingMenuStr`: the status rows."));
  f.push_back(gcmn("breeding_help", pages(2, 3), 0x00377e30, "`breedingMenuHelp`: \"There is no food.\", then the help."));
  // The row is the key item's number less 26: item 26 is row 0 and item 41 is row 15, the last.
  f.push_back(gcmn("food", Layout::rows_fixed(dwarf_row("FOOD_PARAM"), 16), 0x005ee450,
                   "`foodTbl`: what each food (key items 26-41) does to a Moggle's six stats."));
  // Member 0 has no row, so member m's rates are in row m - 1 and the counts are one less than
  // those of `by_member`, 17 for 18 and 20 for 21. A rate of 12 stands for 1.2 times the worth.
  f.push_back(gcmn("spc_trade_rate", rates(17, 20), 0x003457f0,
                   "`spcTradeRateTbl`: how much members 1-17 (1-20 from Gleamrot on) value a kind of item, in tenths."));
  f.push_back(gcmn("npc_trade_rate", rates(48, 54), 0x003459d0, "`npcTradeRateTbl`"));
  // As with the rates, the first row is member 1's, so a member's wants are in row m - 1.
  f.push_back(from_gleamrot(found("gift_wants", read_gift_wants(), gift_wants(),
                                  "Members 1-20's wanted gifts, 16 each: one worth 50000 unless the member has it (GLE "
                                  "main 0x0035f850)."),
                            Value::list({})));
  f.push_back(from_gleamrot(found("gift_bands", read_gift_bands(), gift_bands(),
                                  "The worth bands of the thanks: equipment's (over the member's best of its kind), then "
                                  "the rest's."),
                            Value::list({})));
  // The rows have the same fourteen rates as `spc_trade_rate`, but the count is a fixed 20, since
  // the only volume with fewer members takes the empty list instead.
  f.push_back(from_gleamrot(found("gift_rates", read_gift_rates(), gift_rates(),
                                  "Members 1-20's rates for a gift, as `spcTradeRateTbl`'s (GLE main 0x0035f620; Trade "
                                  "keeps that one)."),
                            Value::list({})));
  f.push_back(gcmn("friendship_cap", ints(IntKind::I32, 5), 0x00307180, "`@3218`: `AddFriendship`'s cap by volume."));
}

// Each `with_va` call adds two fields, a table and its address. The index of a field in the group
// therefore moves by two when a table is added here.
void add_records_and_drain(std::vector<GroupField>& f) {
  with_va(f, gcmn("spc_msg_present10", by_member(opt_records()), 0x00638800,
                  "`spcMsgPresent10`: each member's first thanks record for a gift."),
          "Where it is.");
  with_va(f, gcmn("spc_msg_present11", by_member(opt_records()), 0x00638890,
                  "`spcMsgPresent11`: the same once the member's story has begun."),
          "Where it is.");
  with_va(f, gcmn("breed_teach", Layout::rows_fixed(opt_records(), 3), 0x00631c90,
                  "`breedTeachMsgTbl`: the About pages' records."),
          "Where it is.");
  with_va(f, gcmn("breed_teach2", Layout::rows_fixed(opt_records(), 3), 0x00631ca0, "`breedTeachMsgTbl2`: elsewhere."),
          "Where it is.");
  with_va(f, gcmn("pg_evo_msg", Layout::rows_fixed(ev_msg_data_rows(), 2), 0x00638dc0, "`pgEvoMsg`: a Moggle growing up."),
          "Where it is.");
  // The records lie at the address itself, with no table of pointers before them, so the partner
  // field gives the address of the first record.
  with_va(f, gcmn("error_data", ev_msg_data_rows(), 0x00355888, "`errorData`: the record shown for a missing line."),
          "Where `errorData` is, which a chain of records holds.");
  with_va(f, gcmn("coryl_self_talk", ev_msg_data_rows(), 0x00639548,
                  "`corylSelfTalk`: Coryl's line as area 43's map sends the party back (`EVENTAREA03::Draw`)."),
          "Where `corylSelfTalk` is.");
  // The 17 entries are for ids 141 to 157 in turn, so an id's group is at id - 141: id 150 is
  // entry 9. Ids outside that range have no entry and need a check first. The last argument
  // replaces the default module "gcmn" with none.
  f.push_back(found("voice_groups", read_voice_groups(), ints(IntKind::I32, 17),
                    "`qrCheckVoiceGrp(id)`: ids 141-157's voice groups (its jump table's `li $v0, n`), -1 none.",
                    std::nullopt));
  f.push_back(gcmn("murk_info", ptr_texts(2), 0x00377e4c, "`gtMurkInfo`"));
  f.push_back(gcmn("murk_bar", text_ptr(), 0x00377e60, "`gtMurkStr`"));
  f.push_back(gcmn("drain_warn", ptr_texts(34), 0x00377ddc, "`quellDrainWarn`: 34 pieces."));
  // 44 pointers to two texts each, 176 bytes, which end at 0x0033e9c0, where `status_beff` begins.
  f.push_back(gcmn("drain_evolution", pages(44, 2), 0x0033e910, "`quellDrainEvolutionStr`"));
}

}  // namespace

// The three calls only append, and in the order the fields are written in; the caller must have
// added the menus' fields before.
void add_fieldui_party(std::vector<GroupField>& fields) {
  add_party_and_shops(fields);
  add_breeder_and_gifts(fields);
  add_records_and_drain(fields);
}

// The menus go in first and the party's fields after them, in one list. That order fixes the
// layout of the written bytes, so swapping the two calls changes the data even though each field
// stays the same.
Group fieldui_group() {
  std::vector<GroupField> f;
  add_fieldui_menus(f);
  add_fieldui_party(f);
  return Group{"fieldui", "FieldUi",
               "The field's menus (`qrMenuCtrl`, gcmn with main's texts): lists, help, the windows' words, the item lists.",
               std::move(f), is_built("fieldui")};
}

// Sixteen items for each of twenty members. It has external linkage, as do the layouts below, so
// that the declaration and a reader elsewhere can use one shape.
Layout gift_wants() {
  return Layout::rows_fixed(Layout::array(16, dwarf_row("qrItemList")), 20);
}
// The first row is equipment's and the second the rest's, four numbers each.
Layout gift_bands() { return Layout::rows_fixed(Layout::array(4, Layout::int_of(IntKind::I32)), 2); }
Layout gift_rates() { return Layout::rows_fixed(Layout::array(14, Layout::int_of(IntKind::I16)), 20); }

Layout race_ranks() {
  // Static, so the row's definition is made once and the layouts from later calls share it. The
  // members fill the 8 bytes: a pointer of 4 and two 16-bit numbers.
  static const Layout kRank = form::RowStruct::make(
      "RaceRank", 8,
      {{"name", 0, text_ptr()}, {"time", 4, Layout::int_of(IntKind::I16)}, {"row", 6, Layout::int_of(IntKind::I16)}},
      "A ranking: the racer, the time in frames, the Moggle's `npcTbl` row.");
  return Layout::rows_fixed(Layout::array(3, kRank), 4);
}

Layout race_moggles() {
  const Layout i16 = Layout::int_of(IntKind::I16);
  static const Layout kMoggle = form::RowStruct::make(
      "RaceMoggle", 8, {{"row", 0, i16}, {"speed", 2, i16}, {"accel", 4, i16}, {"turn", 6, i16}},
      "A Moggle to race: its `npcTbl` row and its stars.");
  // Four towns of three, the same shape as the rankings, so one town number serves both tables.
  return Layout::rows_fixed(Layout::array(3, kMoggle), 4);
}

// The form in which a custom reader's result is written. The field puts it behind an optional
// pointer, and that pointer, not an empty row, is what says a volume has no refusal.
Layout gate_refusal_row() {
  return form::RowStruct::make(
      "GateRefusal", 0,
      {{"status", 0, Layout::int_of(IntKind::I32)},
       {"areas", 4, ints(IntKind::I32, 0)},
       {"msg", 8, ev_msg_data_rows()}},
      "The gate's refusal: while `saveData.eventStatus[status]` is set, a warp to one of these story areas "
      "(`GetEventAreaNumber`) shows `msg` and closes the gate instead.");
}

// Volumes count from 0, so volumes 0 and 1 give 3, and 2 and later give 4. It has no failing case;
// the error type is there only because `CountFn` asks for it.
CountFn skill_help_count() {
  return CountFn([](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> { return h.volume < 2 ? 3 : 4; });
}

}  // namespace tovel::manifest
