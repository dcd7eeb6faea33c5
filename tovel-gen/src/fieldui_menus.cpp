// The field UI group's fields 1 to 91: the menu lists, the help pages, the Flag Race's
// and the Item List's texts, the tabs, the party orders, the gate's texts, the status,
// item-get and epitaph texts, the item lists by server and the window words.
#include "fieldui_decl.h"
#include "tovel/gen/fieldui.h"

namespace tovel::manifest {

namespace {

using namespace fieldui;

// Each of n members an empty list of texts: a record the later volumes fill.
Value empty_lists(std::size_t n) { return Value::list(Value::List(n, Value::list({}))); }

// An element is three 4-byte pointers, 12 bytes in all, so 89 of them span 1068 bytes. The data
// behind the third pointer ends in a `HalfList`, which has no fixed size, so its row declares size
// 0; it is reached through its own pointer and no neighbour is placed by that size. Each of the
// three pointers may be null, so a list can lack a name, a title or data.
Layout menu_element() {
  Layout data = form::RowStruct::make("FieldMenuData", 0,
                                      {{"disp", 0, Layout::int_of(IntKind::I16)},
                                       {"width", 2, Layout::int_of(IntKind::I16)},
                                       {"items", 4, form::HalfList{64}}},
                                      "A field menu list's data: how it shows, its width in cells and its items.");
  return form::RowStruct::make("FieldMenuElement", 12,
                               {{"name", 0, Layout::opt_ptr(Layout::text())},
                                {"title", 4, Layout::opt_ptr(Layout::text())},
                                {"data", 8, Layout::opt_ptr(std::move(data))}},
                               "A `menuElementData` row: the list's name, title and data.");
}

// Twelve pointers of 4 bytes make the declared size 48. The row is read 0x10 past `help`, and the
// Item List's messages at 0x40 are 0x10 + 48, so a change in the number of members moves what
// follows.
Layout race_str() {
  // Each number is how many texts lie one after another behind that member's pointer; too few
  // would drop the last pieces and too many would run into the next text. The order is the order
  // in memory, since the offsets are counted from it.
  static constexpr std::pair<const char*, std::uint32_t> kMembers[] = {
      {"cost", 2},  {"retry", 2}, {"no_money", 3}, {"select", 1},   {"start", 1}, {"paused", 1},
      {"quit", 1},  {"record", 3}, {"rankings", 1}, {"colon", 1},   {"specs", 1}, {"stars", 1}};
  std::vector<RowMember> members;
  std::uint32_t offset = 0;
  for (auto [name, n] : kMembers) {
    members.push_back({name, offset, ptr_texts(n)});
    // A pointer's width, whatever the number of pieces: `cost` is at 0, `retry` at 4, and `stars`,
    // the twelfth, at 44.
    offset += 4;
  }
  return form::RowStruct::make("RaceStr", 48, std::move(members),
                               "The Flag Race's texts: each its pieces (`qrKanjiStrSeparate`).");
}

// Four pointers, 16 bytes, which is why the page titles begin 0x10 past this row, at `help` +
// 0x50. The Saltwhirl value made for it has four empty lists, one a member, and must keep that
// number.
Layout item_list_str() {
  return form::RowStruct::make("ItemListStr", 16,
                               {{"none", 0, ptr_texts(2)},
                                {"bag", 4, ptr_texts(3)},
                                {"haven", 8, ptr_texts(3)},
                                {"count", 12, ptr_texts(3)}},
                               "Item List's messages: each its pieces (`qrKanjiStrSeparate`).");
}

// Both pointers may be null, so a face without a file or a texture is read as none in that member
// and still takes its 8 bytes.
Layout menu_face() {
  return form::RowStruct::make("MenuFace", 8,
                               {{"file", 0, Layout::opt_ptr(Layout::text())},
                                {"texture", 4, Layout::opt_ptr(Layout::text())}},
                               "A face: its scene file and texture.");
}

// 130 item codes behind each pointer.
Layout item_lists(std::uint32_t rows) { return Layout::rows_fixed(Layout::ptr(ints(IntKind::I32, 130)), rows); }

// The order of the pushes matters twice over: a field placed by `after` needs its anchor before
// it, and `write_group` pairs values with fields by index and encodes them in this order. A field
// put in the middle therefore shifts the bytes of all that follow.
void add_lists_and_help(std::vector<GroupField>& f) {
  f.push_back(gcmn("elements", rows_by_volume(menu_element(), 89, 93), 0x00651000,
                   "`menuElementData`: the lists `InitMenuList` fills `menuList` from (89; 93 from Gleamrot on, its "
                   "loop's bound)."));
  f.push_back(gcmn("personal_help", pages(10, 3), 0x0033e810, "`personalMenuHelp`"));
  f.push_back(gcmn("option_help", pages(8, 3), 0x0033e840, "`optionMenuHelp`"));
  // The anchor of the three fields below. Its four pointers fill 0x00 to 0x0f, so the next table
  // starts at `help` + 0x10.
  f.push_back(gcmn("help", Layout::rows_fixed(Layout::opt_ptr(Layout::text()), 4), 0x0033ed50,
                   "`helpStr`: \": Talk\", \": Attack\", ..."));
  // From Gleamrot on the race's twelve pointers, the Item List's four and its page titles
  // follow `helpStr`'s four.
  f.push_back(from_gleamrot(after("race_str", race_str(), "help", 0x10, "The Flag Race's texts (GLE main 0x00353d40)."),
                            empty_lists(12)));
  // The offset is 0x10 for `helpStr`'s pointers plus 48 for the race's: 0x40. On Saltwhirl those
  // places belong to `gate_word_list_msg`, declared at 0x0033ed60, which is `help` + 0x10, so the
  // fixed value must stand in for a read there.
  f.push_back(from_gleamrot(
      after("item_list_str", item_list_str(), "help", 0x40, "Item List's messages (GLE main 0x00353d70)."),
      empty_lists(4)));
  // The Saltwhirl value here is a list with no rows at all, unlike the two above, which keep one
  // empty list a member. Code that takes a page title by group must allow for the empty table.
  f.push_back(from_gleamrot(after("item_list_tags", pages(4, 6), "help", 0x50,
                                  "Item List's page titles by group, a piece a page (GLE main 0x00353d80)."),
                            Value::list({})));
  f.push_back(gcmn("dead_info", text_ptr(), 0x00377e6c, "`deadInfo`"));
  f.push_back(gcmn("new_mail", text_ptr(), 0x00377e8c, "`newMailStr`"));
  // One pointer to all eight pieces, so the table itself is only 4 bytes long and the next pointer
  // is at + 0x4, not at + 0x20.
  f.push_back(gcmn("zenthra_status", ptr_texts(8), 0x00377e90, "`zenthraStatusStr`: eight pieces."));
  f.push_back(from_gleamrot(after("race_pause", text_ptr(), "zenthra_status", 0x4,
                                  "The Flag Race's pause: Continue, Quit, in columns of 16."),
                            Value::text("")));
  f.push_back(from_gleamrot(
      after("item_list_rows", text_ptr(), "zenthra_status", 0x8, "Item List's groups, in columns of 16."),
      Value::text("")));
  f.push_back(gcmn("cheat_hp", text_ptr(), 0x00377e88, "`cheatHpStr`: the digits for 5-digit HP."));
  f.push_back(gcmn("panel_flash", ints(IntKind::U32, 5), 0x006e01d0, "`panelFlashTbl`: the panel flash's grey steps."));
  f.push_back(gcmn("faces", Layout::rows_fixed(menu_face(), 19), 0x006517f0,
                   "`menuFaceQrsList`: per `charTbl` row; row 18 is Coryl before the bracelet."));
}

// These fields use three shapes that are easily confused: `ptr_texts(n)` is one pointer to n texts
// in a row, `pages(rows, n)` is a table of such pointers, and `rows_fixed(opt_ptr(...), rows)` is
// a table in which a pointer may be null.
void add_tabs_and_gate(std::vector<GroupField>& f) {
  f.push_back(gcmn("skill_tags", ptr_texts(6), 0x00377dc4, "`skillMenuTag`: the pages' tabs."));
  f.push_back(gcmn("item_tags", ptr_texts(6), 0x00377dc8, "`itemMenuTag`"));
  // The count comes from its own function because the split is not after Saltwhirl:
  // `rows_by_volume` can only tell volume 0 from the rest, while this table has three rows on
  // volumes 0 and 1 and four from volume 2 on.
  f.push_back(gcmn("skill_help",
                   form::Rows{ptr_texts(2), std::nullopt, form::Computed{skill_help_count()}, std::nullopt, 4096, false},
                   0x0033e8d0, "`skillMenuHelp`: from Fernhold a fourth, Brackmoore's word for a barred Quell Drain."));
  f.push_back(gcmn("item_help", pages(10, 2), 0x0033e8e0, "`itemMenuHelp`"));
  f.push_back(gcmn("target_info", ptr_texts(2), 0x00377dd0, "`targetMenuInfo`"));
  f.push_back(gcmn("target_warn", text_ptr(), 0x00377dd4, "`targetMenuWarn`"));
  f.push_back(gcmn("target_drain_warn", ptr_texts(2), 0x00377dd8, "`targetMenuDrainWarn`"));
  // Each row is twelve 32-bit numbers, 48 bytes. With whole-number division an erosion of 16 takes
  // row 0, 17 takes row 1 and 100 takes row 5, the last; six rows serve values up to 101.
  f.push_back(gcmn("virus_col", Layout::rows_fixed(Layout::array(12, Layout::int_of(IntKind::I32)), 6), 0x00651570,
                   "`virusCol`: the bracelet gauge's two colour pairs by `erosion / 17`."));
  f.push_back(gcmn("chat_tags", ptr_texts(3), 0x00377dbc, "`chatMenuTag`"));
  f.push_back(gcmn("chat_str", ptr_texts(19), 0x00377db8, "`chatMenuStr`: the orders."));
  f.push_back(gcmn("chat_action", ptr_texts(11), 0x00377dc0, "`chatActionStr`'s pieces."));
  f.push_back(gcmn("chat_help", pages(19, 3), 0x0033e870, "`chatMenuHelp`"));
  f.push_back(gcmn("chat_warn", Layout::rows_fixed(Layout::opt_ptr(texts(2)), 6), 0x0033e8c0,
                   "`chatMenuWarn`: the orders' refusals."));
  f.push_back(gcmn("party_warn", pages(5, 3), 0x0033eb60, "`partyMenuWarn`"));
  f.push_back(gcmn("bt_chat_act", ints(IntKind::I32, 12), 0x006516d0, "`btInChatAct`: the orders' command numbers."));
  f.push_back(gcmn("town_chat_act", ints(IntKind::I32, 2), 0x00378258, "`townChatAct`"));
  f.push_back(gcmn("gate_help", pages(5, 3), 0x0033ecd0, "`gateMenuHelp`"));
  f.push_back(gcmn("gt_new_info", pages(3, 2), 0x0033ece8, "`gtNewInfo`"));
  f.push_back(gcmn("gt_new_str1", Layout::rows_fixed(Layout::opt_ptr(Layout::text()), 12), 0x0033ed00,
                   "`gtNewStr1`: the attributes and parts."));
  f.push_back(gcmn("gt_town_help", pages(5, 3), 0x0033ed30, "`gtTownMenuHelp`"));
  // The row number is what names the area, so an area without a note keeps its row as none.
  // Dropping the empty rows would give later areas the wrong note.
  f.push_back(gcmn("gate_word_list_msg", Layout::rows_fixed(Layout::opt_ptr(texts(3)), 133), 0x0033ed60,
                   "`gateWordListMsg`: each story area's note in the Word List."));
  f.push_back(gcmn("gt_menu_info", text_ptr(), 0x00377e50, "`gtMenuInfo`: \"Warp to\"."));
  f.push_back(gcmn("gt_new_str0", ptr_texts(12), 0x00377e54, "`gtNewStr0`'s pieces."));
  f.push_back(gcmn("gt_town_str", ptr_texts(5), 0x00377e58, "`gtTownMenuStr`: the servers."));
  f.push_back(gcmn("server_str", ptr_texts(5), 0x00377e5c, "`serverStr`: the servers' symbols."));
  f.push_back(gcmn("gt_town_warn", text_ptr(), 0x00377e64, "`gtTownMenuWarn`"));
  f.push_back(gcmn("gt_list_warn", text_ptr(), 0x00377e68, "`gtListMenuWarn`"));
  // A plain text and not `text_ptr()`: the address is that of the characters themselves, with no
  // pointer to follow.
  f.push_back(gcmn("gt_area_info", Layout::text(), 0x006e0140, "The Area Information row."));
  f.push_back(gcmn("gt_new_colours", ints(IntKind::I32, 3), 0x00651718, "`qrGetGtNewColor`'s colours."));
  // Not wrapped in `from_gleamrot`: the reader itself reports that there is nothing on Saltwhirl,
  // and the optional pointer in the result's layout is what lets that none be written.
  f.push_back(found("gate_refusal", read_gate_refusal(), Layout::opt_ptr(gate_refusal_row()),
                    "From Gleamrot on, the story areas the gate refuses while the bracelet is off, and Coryl's line "
                    "(None on Saltwhirl)."));
}

void add_status_and_epitaphs(std::vector<GroupField>& f) {
  f.push_back(gcmn("status_menu", Layout::rows_fixed(text_ptr(), 6), 0x0033e9e0,
                   "`statusMenuStr`: the Status page's labels."));
  f.push_back(gcmn("status_class", ptr_texts(6), 0x00377de0, "`statusClassStr`: the classes."));
  f.push_back(gcmn("party_in_info", pages(2, 2), 0x00377df0, "`partyInMenuInfo`"));
  f.push_back(gcmn("get_item_str", ptr_texts(13), 0x00377e0c, "`getItemMenuStr`'s lines."));
  f.push_back(gcmn("trap_menu", ptr_texts(5), 0x00377e10, "`getTrapMenuStr`: TrapBoxMenu's lines."));
  f.push_back(gcmn("trap_discharge", text_ptr(), 0x00377e78, "`trapDischargeStr`"));
  f.push_back(gcmn("show_map", text_ptr(), 0x00377e70, "`showMapInfo`"));
  f.push_back(gcmn("status_up", ptr_texts(18), 0x00377e74,
                   "`statusUpStr`: \"increased by \", \"decreased by \", then the stats' names."));
  f.push_back(gcmn("install_warn", ptr_texts(3), 0x00377e80, "`installWarnStr`"));
  f.push_back(gcmn("epitaph_unknown", text_ptr(), 0x00377e94, "`epitaphStr0X`'s first piece."));
  // The epitaphs: a page of three lines a row; each `p` table has its partner's pages.
  struct Epitaph {
    const char* name;
    std::uint32_t pages;
    std::uint32_t address;
    const char* doc;
  };
  // A `p` row has the same page count as the row above it, so the two can be walked with one page
  // number. A change to one count needs the same change in its partner.
  static constexpr Epitaph kEpitaphs[] = {
      {"epitaph_00", 2, 0x00378270, "`epitaphStr00`: item 42's pages."},
      {"epitaph_00p", 2, 0x00378278, "`epitaphStr00p`"},
      {"epitaph_01", 1, 0x00378280, "`epitaphStr01`: item 43's."},
      {"epitaph_01p", 1, 0x00378284, "`epitaphStr01p`"},
      {"epitaph_02", 3, 0x00651a30, "`epitaphStr02`: item 44's."},
      {"epitaph_02p", 3, 0x00651a40, "`epitaphStr02p`"},
      {"epitaph_03", 2, 0x00378288, "`epitaphStr03`: item 45's."},
      {"epitaph_03p", 2, 0x00378290, "`epitaphStr03p`"},
      {"epitaph_04", 3, 0x00651a50, "`epitaphStr04`: item 46's."},
      {"epitaph_04p", 3, 0x00651a60, "`epitaphStr04p`"},
      {"epitaph_10", 3, 0x00651a70, "`epitaphStr10`: item 48's."},
      {"epitaph_10p", 3, 0x00651a80, "`epitaphStr10p`"},
      {"epitaph_11", 4, 0x00651a90, "`epitaphStr11`: item 68's."},
      {"epitaph_11p", 4, 0x00651aa0, "`epitaphStr11p`"},
      {"epitaph_m0", 3, 0x00651ab0, "`epitaphStrM0`: item 287's, both modes."},
  };
  // The second number is fixed at three lines, so a table's text count is its pages times three:
  // `epitaph_11` has four pages and twelve texts.
  for (const Epitaph& e : kEpitaphs) f.push_back(gcmn(e.name, pages(e.pages, 3), e.address, e.doc));
  // Found through the item's number by a reader, with no address declared. The layout is given
  // twice, once for the reader to read by and once as the shape the result is written in, and the
  // two must agree.
  f.push_back(found("epitaph_m1", read_epitaph_branch(pages(3, 3), 288), pages(3, 3), "`epitaphStrM1`: item 288's."));
  f.push_back(found("epitaph_m2", read_epitaph_branch(pages(3, 3), 289), pages(3, 3), "`epitaphStrM2`: item 289's."));
  f.push_back(gcmn("epitaph_m3", pages(2, 3), 0x00378298, "`epitaphStrM3`: item 290's."));
}

// The lists by server and element have 30 rows, five servers of six elements: server 2, element 3
// is row 15, and server 4, element 5 is row 29. The two lists by server alone have five, so the
// same index can't be used for both kinds.
void add_item_lists_and_windows(std::vector<GroupField>& f) {
  f.push_back(gcmn("item_box_list", item_lists(30), 0x0064c450, "`ItemBoxList`: 130 item codes by server * 6 + element."));
  f.push_back(gcmn("danger_item_box_list", item_lists(30), 0x006a1ed0, "`DangerItemBoxList`"));
  f.push_back(gcmn("area_item_list", item_lists(30), 0x0069e070, "`areaItemList`"));
  f.push_back(gcmn("idol_item_list", item_lists(30), 0x006502b0, "`idolItemList`"));
  f.push_back(gcmn("suka_item_box_list", item_lists(5), 0x006a29a0, "`SukaItemBoxList` by server."));
  f.push_back(gcmn("idol_sub_item_list", item_lists(5), 0x00650d80, "`idolSubItemList` by server."));
  f.push_back(gcmn("record_str", Layout::ptr(form::TextChunks{16}), 0x00377e48,
                   "`recordMenuStr`: \"slot 1\", \"slot 2\", \"Unused\", \"Data\", \"MEMORY CARD\"."));
  f.push_back(gcmn("imp_tags", ptr_texts(4), 0x00377dcc, "`impItemMenuTag`: Key Items' four tabs."));
  f.push_back(gcmn("moggle_warn", ptr_texts(2), 0x00377e7c, "`mogglesuCallWarnStr`"));
  // The optional pointer lets the reader answer none for a volume without the help, so no fixed
  // value is needed.
  f.push_back(found("moggle_select", read_moggle_select(), Layout::opt_ptr(texts(2)),
                    "From Gleamrot, the help over the Moggle Flute's list of Moggles."));
  f.push_back(gcmn("shop_str", text_ptr(), 0x00377e3c, "`shopStr`'s first line: the count window's labels."));
  f.push_back(gcmn("in_battle_warn", text_ptr(), 0x00377e08, "`inBattleMenuWarn`"));
  f.push_back(gcmn("gateout_info", text_ptr(), 0x00377e00, "`gateoutMenuInfo`"));
  f.push_back(gcmn("logout_info", text_ptr(), 0x00377e04, "`logoutMenuInfo`"));
  // The 75 rows are five columns of 15, so the third column starts at row 30. Each row is a
  // pointer to three texts, 225 lines in all.
  f.push_back(gcmn("status_help", pages(75, 3), 0x0033ea00,
                   "`statusMenuHelp`: three lines for each cell of the Status grid, 15 rows a column."));
  f.push_back(gcmn("status_beff", pages(5, 4), 0x0033e9c0,
                   "`statusBeffStr`: each added effect's help (lines 0-2) and name (line 3)."));
  // One text holds all four labels, so label k starts at character 16 * k: 0, 16, 32 and 48. A
  // text with its padding trimmed would put the labels out of place.
  f.push_back(gcmn("equip_change", Layout::rows_fixed(text_ptr(), 5), 0x0033eb30,
                   "`equipChangeStr`: each page's four labels, 16 characters each."));
  f.push_back(gcmn("equip_warn", pages(2, 3), 0x00377de8, "`equipMenuWarn`: the refusals."));
}

}  // namespace

// The four calls append to the caller's list, and their order is the order of the fields in the
// written group.
void add_fieldui_menus(std::vector<GroupField>& fields) {
  add_lists_and_help(fields);
  add_tabs_and_gate(fields);
  add_status_and_epitaphs(fields);
  add_item_lists_and_windows(fields);
}

}  // namespace tovel::manifest
