// The record books' group: each book's window, the rewards in the order given, the
// servers' names, the cover's stream and palettes, the 75 single texts, the help and item
// messages, each book's item rows and the count limits.
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/party_book.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;
using mips::kA0;
// How far into qrThBook the cover's constant is looked for, when its symbol has no size.
constexpr std::uint32_t kThreadWords = 4096;

// One row for a field whose layout is shared by its whole table: the field's name, where it is,
// and the symbol that goes into its doc text. The addresses are written out because the tables are
// not evenly spaced throughout.
struct Named {
  const char* name;
  std::uint32_t address;
  const char* symbol;
};

// Fields 7 to 81: single texts 4 bytes apart, `movie_notice` past the world's four.
constexpr Named kTexts[] = {
    {"title1", 0x00378028, "bookTitle1"}, {"area_msg", 0x0037802c, "bookAreaMsg"},
    {"time_msg", 0x00378030, "bookTimeMsg"}, {"cnt3", 0x00378034, "bookCnt3"},
    {"title2", 0x00378038, "bookTitle2"}, {"magic_circle_msg", 0x0037803c, "bookMagicCircleMsg"},
    {"magic_circle_all_open_msg", 0x00378040, "bookMagicCircleAllOpenMsg"},
    {"magic_circle_all_open_msg2", 0x00378044, "bookMagicCircleAllOpenMsg2"},
    {"title3", 0x00378048, "bookTitle3"}, {"char_list", 0x0037804c, "bookCharList"},
    {"trade_total", 0x00378050, "bookTradeTotal"}, {"char_msg0", 0x00378054, "bookCharMsg0"},
    {"char_msg1", 0x00378058, "bookCharMsg1"}, {"trade_msg0", 0x0037805c, "bookTradeMsg0"},
    {"trade_msg1", 0x00378060, "bookTradeMsg1"}, {"trade_msg2", 0x00378064, "bookTradeMsg2"},
    {"trade_msg3", 0x00378068, "bookTradeMsg3"}, {"on_line", 0x0037806c, "bookOnLine"},
    {"trade_item", 0x00378070, "bookTradeItem"}, {"char_msg2", 0x00378074, "bookCharMsg2"},
    {"back_msg", 0x00378078, "bookBackMsg"}, {"title4", 0x0037807c, "bookTitle4"},
    {"enemy_list", 0x00378080, "bookEnemyList"}, {"enemy_list_msg0", 0x00378084, "bookEnemyListMsg0"},
    {"enemy_list_msg1", 0x00378088, "bookEnemyListMsg1"}, {"enemy_list_msg2", 0x0037808c, "bookEnemyListMsg2"},
    {"enemy_slain_msg0", 0x00378090, "bookEnemySlainMsg0"}, {"enemy_slain_msg1", 0x00378094, "bookEnemySlainMsg1"},
    {"enemy_name", 0x00378098, "bookEnemyName"}, {"enemy_data", 0x0037809c, "bookEnemyData"},
    {"enemy_level", 0x003780a0, "bookEnemyLevel"}, {"enemy_hp", 0x003780a4, "bookEnemyHP"},
    {"enemy_sp", 0x003780a8, "bookEnemySP"}, {"enemy_skill", 0x003780ac, "bookEnemySKILL"},
    {"enemy_item", 0x003780b0, "bookEnemyItem"}, {"nothing", 0x003780b4, "bookNothing"},
    {"enemy_weak0", 0x003780b8, "bookEnemyWeak0"}, {"enemy_weak1", 0x003780bc, "bookEnemyWeak1"},
    {"enemy_weak2", 0x003780c0, "bookEnemyWeak2"}, {"enemy_encount_msg0", 0x003780c4, "bookEnemyEncountMsg0"},
    {"title5", 0x003780c8, "bookTitle5"}, {"present_total", 0x003780cc, "bookPresentTotal"},
    {"present_total2", 0x003780d0, "bookPresentTotal2"}, {"present2", 0x003780d4, "bookPresent2"},
    {"play_time", 0x003780d8, "bookPlayTime"}, {"time", 0x003780dc, "bookTime"},
    {"friendly", 0x003780e0, "bookFriendly"}, {"friendly1", 0x003780e4, "bookFriendly1"},
    {"gp", 0x003780e8, "bookGP"}, {"title6", 0x003780ec, "bookTitle6"}, {"box_open", 0x003780f0, "bookBoxOpen"},
    {"break_cnt", 0x003780f4, "bookBreakCnt"}, {"idol_cnt", 0x003780f8, "bookIdolCnt"},
    {"title7", 0x003780fc, "bookTitle7"}, {"fountain", 0x00378100, "bookFountain"}, {"mush", 0x00378104, "bookMush"},
    {"granpa", 0x00378108, "bookGranpa"}, {"symbl", 0x0037810c, "bookSymbl"},
    {"encount_msg", 0x00378110, "bookEncountMsg"}, {"encount_msg2", 0x00378114, "bookEncountMsg2"},
    {"title8", 0x00378118, "bookTitle8"}, {"tufo_list", 0x0037811c, "bookTufoList"},
    {"tufo_food_list", 0x00378120, "bookTufoFoodList"}, {"tufo_name", 0x00378124, "bookTufoName"},
    {"tufo_cnt", 0x00378128, "bookTufoCnt"}, {"tufo_food_total", 0x0037812c, "tufoFoodTotal"},
    {"tufo_num", 0x00378130, "bookTufoNum"}, {"tufo_food_total2", 0x00378134, "tufoFoodTotal2"},
    {"tufo_food", 0x00378138, "bookTufoFood"}, {"tufo_food_num", 0x0037813c, "bookTufoFoodNum"},
    {"cnt0", 0x00378140, "bookCnt0"}, {"cnt1", 0x00378144, "bookCnt1"}, {"cnt2", 0x00378148, "bookCnt2"},
    {"hidden_name", 0x0037814c, "hiddenName"}, {"movie_notice", 0x00378160, "bookMovieNotice"}};
// Guards the field numbering: 7 to 81 is 75 fields. The first 74 run from 0x00378028 to 0x0037814c
// in steps of 4, and `movie_notice` follows after a gap of four pointers, at 0x00378160.
static_assert(std::size(kTexts) == 75);

// Fields 83 to 129: the help and item messages.
constexpr Named kMessages[] = {
    {"counter_stop_help", 0x005d29a0, "BookCounterStopHelpMsg"}, {"help10", 0x005d29c0, "BookHelp10"},
    {"help11", 0x005d29e0, "BookHelp11"}, {"help20", 0x005d2a00, "BookHelp20"}, {"help21", 0x005d2a20, "BookHelp21"},
    {"help22", 0x005d2a40, "BookHelp22"}, {"help30", 0x005d3ff0, "BookHelp30"}, {"help40", 0x005d4010, "BookHelp40"},
    {"help50", 0x005d2a60, "BookHelp50"}, {"help60", 0x005d2a80, "BookHelp60"}, {"help61", 0x005d2aa0, "BookHelp61"},
    {"help62", 0x005d2ac0, "BookHelp62"}, {"help70", 0x005d2ae0, "BookHelp70"}, {"help71", 0x005d2b00, "BookHelp71"},
    {"help72", 0x005d2b20, "BookHelp72"}, {"help80", 0x005d2b40, "BookHelp80"}, {"help81", 0x005d2b60, "BookHelp81"},
    {"help82", 0x005d2b80, "BookHelp82"}, {"item_msg1", 0x005d2ba0, "BookItemMsg1"},
    {"item_msg10", 0x005d2bc0, "BookItemMsg10"}, {"item_msg11", 0x005d2be0, "BookItemMsg11"},
    {"item_msg2", 0x005d2c00, "BookItemMsg2"}, {"item_msg20", 0x005d2c20, "BookItemMsg20"},
    {"item_msg21", 0x005d2c40, "BookItemMsg21"}, {"item_msg22", 0x005d2c60, "BookItemMsg22"},
    {"item_msg3", 0x005d2c80, "BookItemMsg3"}, {"item_msg30", 0x005d2ca0, "BookItemMsg30"},
    {"item_msg31", 0x005d2cc0, "BookItemMsg31"}, {"item_msg30_comp", 0x005d2ce0, "BookItemMsg30_comp"},
    {"item_msg31_comp", 0x005d2d00, "BookItemMsg31_comp"}, {"item_msg4", 0x005d2d20, "BookItemMsg4"},
    {"item_msg40", 0x005d2d40, "BookItemMsg40"}, {"item_msg40_comp", 0x005d2d60, "BookItemMsg40_comp"},
    {"item_msg5", 0x005d2d80, "BookItemMsg5"}, {"item_msg50", 0x005d2da0, "BookItemMsg50"},
    {"item_msg6", 0x005d2dc0, "BookItemMsg6"}, {"item_msg60", 0x005d2de0, "BookItemMsg60"},
    {"item_msg61", 0x005d2e00, "BookItemMsg61"}, {"item_msg62", 0x005d2e20, "BookItemMsg62"},
    {"item_msg7", 0x005d2e40, "BookItemMsg7"}, {"item_msg70", 0x005d2e60, "BookItemMsg70"},
    {"item_msg71", 0x005d2e80, "BookItemMsg71"}, {"item_msg72", 0x005d2ea0, "BookItemMsg72"},
    {"item_msg8", 0x005d2ec0, "BookItemMsg8"}, {"item_msg80", 0x005d2ee0, "BookItemMsg80"},
    {"item_msg81", 0x005d2f00, "BookItemMsg81"}, {"item_msg81_comp", 0x005d2f20, "BookItemMsg81_comp"}};
// 83 to 129 is 47 fields; number 82 is `unknown`, which `book_group` adds between the two tables.
// Most messages lie 32 bytes apart, but `help30` and `help40` are far from the rest, so the table
// cannot be read as one array.
static_assert(std::size(kMessages) == 47);

// Fields 130 to 150: each book's item rows.
constexpr Named kItems[] = {
    {"items_10", 0x005d3590, "Book10Item"}, {"items_11", 0x005d36a0, "Book11Item"},
    {"items_20", 0x005d3730, "Book20Item"}, {"items_21", 0x005d3830, "Book21Item"},
    {"items_22", 0x005d38a0, "Book22Item"}, {"items_30", 0x005d3910, "Book30Item"},
    {"items_31", 0x005d3990, "Book31Item"}, {"items_32", 0x005d3970, "Book32Item"},
    {"items_33", 0x005d3a20, "Book33Item"}, {"items_40", 0x005d3a40, "Book40Item"},
    {"items_41", 0x005d3aa0, "Book41Item"}, {"items_50", 0x005d3ac0, "Book50Item"},
    {"items_60", 0x005d3b40, "Book60Item"}, {"items_61", 0x005d3c00, "Book61Item"},
    {"items_62", 0x005d3cc0, "Book62Item"}, {"items_70", 0x005d3d40, "Book70Item"},
    {"items_71", 0x005d3dd0, "Book71Item"}, {"items_72", 0x005d3e60, "Book72Item"},
    {"items_80", 0x005d3f20, "Book80Item"}, {"items_81", 0x005d3f40, "Book81Item"},
    {"items_82", 0x005d3fd0, "Book82Item"}};
// The rows follow the books' numbering and not memory: `items_32` lies before `items_31`. The
// length of a list therefore cannot be taken from the next entry's address; `book_item_end` finds
// it.
static_assert(std::size(kItems) == 21);

// Fields 151 to 158: the count limits and their n.
struct Limit {
  // The character at index 7 must be the book's digit, since `book_group` takes it from there to
  // form the symbol's name.
  const char* name;
  std::uint32_t address;
  // The number of 4-byte integers in volumes 0 and 1. `book_limit_count` derives the later
  // volumes' number from it.
  std::uint32_t n;
};
// In the first two volumes `limits_3` has six integers, 24 bytes, and ends at 0x005d28d8, just
// where `limits_4` begins. A larger n there would read into the next book's limits.
constexpr Limit kLimits[] = {{"limits_1", 0x005d2870, 6}, {"limits_2", 0x005d2890, 9}, {"limits_3", 0x005d28c0, 6},
                             {"limits_4", 0x005d28d8, 3}, {"limits_5", 0x005d28e8, 3}, {"limits_6", 0x005d2900, 9},
                             {"limits_7", 0x005d2930, 9}, {"limits_8", 0x005d2958, 3}};


// `symbol` is copied into the doc text before this returns, so a caller may pass a pointer into a
// string that it is about to drop, as the loop over `kLimits` does.
GroupField symbol_at(const char* name, Layout layout, std::uint32_t address, const char* symbol) {
  return at(name, std::move(layout), kGcmn, address, fmt::format("`{}`", symbol));
}

}  // namespace

// The count is worked out when a program is read, because it depends on the volume; n is captured
// by value so that the function can outlive this call.
CountFn book_limit_count(std::uint32_t n) {
  return CountFn([n](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> {
    if (h.volume < 2) return n;
    // Three integers become four from volume 2 on, and the mask keeps the result a multiple of
    // four. With integer division, n = 3 gives 2 * 2 = 4, n = 6 gives 2 * 4 = 8 and n = 9 gives 2
    // * 6 = 12.
    return (2 * (2 * n / 3)) & ~3u;
  });
}

// The item lists carry no count: a row whose first member is -1 ends them.
RowEnd book_item_end() {
  return RowEnd([](const Value& row) {
    const Value::List& members = row.as_list();
    // A first member that is not a number means that the row's layout does not fit this test. It
    // stops the run, since going on could miss the -1 and read past the list.
    if (members.empty() || !members[0].is_int()) fatal("a book's item row does not begin with a number");
    return members[0].as_int() == -1;
  });
}

// Takes a number that exists only as an operand in the machine code of `qrThBook`. The function's
// address is first carried to the volume at hand, then its instructions are read one word at a
// time.
CustomReader read_cover_stream() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, kBookThread);
    if (!at) return std::unexpected(at.error());
    auto f = codescan::function_at(h, *at);
    if (!f) return std::unexpected(f.error());
    // The size is in bytes and an instruction is four, so a size of 0x200 gives 128 words to look
    // at. A size below 4 says nothing about the function, and the scan falls back on
    // `kThreadWords`.
    const std::uint32_t n = (*f)->size >= 4 ? (*f)->size / 4 : kThreadWords;
    // The thread starts the first cover's stream at its argument plus this constant: the
    // first addiu from $a0 before the function returns.
    for (std::uint32_t i = 0; i < n; ++i) {
      auto w = h->read_u32(*at + 4 * i);
      if (!w) return std::unexpected(w.error());
      // This stop matters most when the size is unknown: without it the scan would run on into the
      // following function and could take an `addiu` from there.
      if (*w == mips::kJrRa) break;
      // The immediate is signed, so `simm` extends its sign. For `addiu` from `$a0` with 112, the
      // value is 112. The destination register is not looked at.
      if (mips::opcode(*w) == mips::kOpAddiu && mips::rs(*w) == kA0) return Value::integer(mips::simm(*w));
    }
    // Finding nothing is an error and not an absent value, so that a changed function shows up at
    // once instead of yielding a wrong stream number.
    return std::unexpected(std::string("qrThBook adds nothing to its argument"));
  });
}

CustomReader read_book_after_nothing() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, kBookNothing);
    if (!at) return std::unexpected(at.error());
    // The 4 is added after the address has been carried, so this is the neighbour that the pointer
    // has in the volume itself. Carrying the sum instead would look for whatever stood there in
    // the first volume.
    return layout::read(text_ptr(), h, *at + 4);
  });
}

Group book_group() {
  // The order of the calls below sets the field numbers that the tables' comments use, counted
  // from 1: six fields here, then 75 texts, `unknown`, the messages, the items and the limits.
  std::vector<GroupField> f;
  // 24 integers are three for each of eight books. They fill 96 bytes, up to 0x005d3590, where
  // `items_10` begins.
  f.push_back(at("ofs", Layout::rows_fixed(i32(), 24), kGcmn, 0x005d3530,
                 "`BookOfs`: each book's window (y, width, height in cells)."));
  f.push_back(at("item_list", Layout::rows_fixed(dwarf_row("BOOKITEMDATA"), 189), kGcmn, 0x005d2f40,
                 "`bookItemList`: the rewards in the order given (`saveData.hyItem`): 1 a BGM, 2 a wallpaper, 4 a movie."));
  f.push_back(at("server", Layout::rows_fixed(opt_text(), 5), kGcmn, 0x005d2970, "`bookServer`: the servers' names."));
  // Volumes 0 and 1 have three texts and later ones four. A fixed four would read one pointer past
  // the table in the first two.
  CountFn count_stop([](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> { return h.volume < 2 ? 3 : 4; });
  f.push_back(at("count_stop",
                 form::Rows{opt_text(), std::nullopt, form::Computed{std::move(count_stop)}, std::nullopt, 4096, false},
                 kGcmn, 0x005d2988,
                 "`countStopMsg`: by `volumeNum` - 1; three, four from Fernhold on (\"in Vol. 4.\")."));
  f.push_back(at("stream_cluts", Layout::rows_fixed(text_ptr(), 8), kGcmn, 0x005d4030,
                 "The palette `qrThBook` puts on the cover's `MAT_clut` for each book past the first."));
  // The value comes from code and so has no address. The name passed to `naming` repeats the
  // field's own and should be kept the same as it.
  f.push_back(GroupField{.layout = form::Custom{naming("book", "cover_stream", read_cover_stream()), i32()},
                         .module = kGcmn,
                         .name = "cover_stream",
                         .doc = "`qrThBook`'s stream for the first book's cover (the book's is this + the book): 112 on "
                                "Saltwhirl, 118 from Gleamrot on."});
  for (const Named& t : kTexts) f.push_back(symbol_at(t.name, text_ptr(), t.address, t.symbol));
  GroupField unknown{.layout = form::Custom{naming("book", "unknown", read_book_after_nothing()), text_ptr()},
                     .module = kGcmn,
                     .name = "unknown",
                     .doc = "Book IV's skill for enemies 203-206, from Gleamrot on (none on Saltwhirl)."};
  // Volume 0 gets a fixed value because the reader would find something else there: in `kTexts`
  // the pointer after `bookNothing` is `bookEnemyWeak0`, 0x003780b4 and 0x003780b8.
  unknown.fixed_values.emplace_back(0, Value::text(""));
  f.push_back(std::move(unknown));
  // The strings begin at 8, so bytes 4 to 7 belong to no member, and four pointers from there end
  // at 24, the row's size. A string may be absent, hence `opt_text`.
  const Layout message = form::RowStruct::make(
      "BookMsg", 24, {{"emode", 0, i32()}, {"str", 8, Layout::array(4, opt_text())}},
      "A `qrMsgData`: its mode and four strings (the name, then the lines).");
  for (const Named& m : kMessages) f.push_back(symbol_at(m.name, message, m.address, m.symbol));
  const Layout items = Layout::rows_until(dwarf_row("BOOKITEM"), book_item_end());
  for (const Named& i : kItems) f.push_back(symbol_at(i.name, items, i.address, i.symbol));
  for (const Limit& l : kLimits) {
    // "limits_1" has its digit at index 7 and gives `book01CountLimit`.
    const std::string symbol = fmt::format("book0{}CountLimit", l.name[7]);
    f.push_back(symbol_at(l.name,
                          form::Rows{i32(), std::nullopt, form::Computed{book_limit_count(l.n)}, std::nullopt, 4096, false},
                          l.address, symbol.c_str()));
  }
  return Group{"book", "Book", "The Quenby Books (`BOOK`, gcmn book): the windows, the rewards and their texts.",
               std::move(f)};
}

}  // namespace tovel::manifest
