// The new game's, the desktop's, the staff roll's and the top page's groups: the tables
// whose rows are console structs, taken from volume 1's debugging information.
#include "manifest_groups.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace {

// An `std::optional` like the module argument of `at`, where an empty one means the main program.
const std::optional<std::string> kTopPage = "toppage";

// The row count is computed for the volume being read, not stored in the table: `first` holds
// until Gleamrot, `later` from Gleamrot on. `counted_rows(row, 18, 21)` so reads 18 rows on an
// early volume and 21 on a late one.
Layout counted_rows(Layout row, std::uint32_t first, std::uint32_t later) {
  return form::Rows{std::move(row), std::nullopt, form::Computed{count_by_volume(first, later)}, std::nullopt, 4096,
                    false};
}

// The wallpaper, music and movie rows share this shape for their `comment` member: a pointer that
// may be absent, to two texts packed one after the other.
Layout comment() { return Layout::opt_ptr(form::PackedTexts{2}); }

}  // namespace

// Each `at` ties a field's name to its layout, module, address and doc line; the character table
// lies in the demo module, the rest in main.
Group newgame_group() {
  Layout trade = dwarf_row("qrTradeList");
  // Made from the same row layout as the slots, so it has their members. The lambda below holds
  // both by reference and must be called before this function returns.
  Value empty = empty_trade(trade);
  // A character's 16 slots lose their trailing empty ones; an empty slot between two
  // trades stays.
  const auto trades = [&] { return Layout(form::Array{trade, 16, empty}); };
  std::vector<GroupField> f;
  f.push_back(at("chars", counted_rows(dwarf_row("qrSpcParamData"), 18, 21), "demo", 0x0040dc80,
                 "`charTbl` (demo.prg; main from Fernhold on): 18 characters, 21 from Gleamrot on."));
  // One row fewer than `chars` (17 against 18, 20 against 21), since the table starts at character
  // 1: row 0 is character 1's, row 16 character 17's. The two counts must change together.
  f.push_back(at("spc_trade", counted_rows(trades(), 17, 20), std::nullopt, 0x00345f10,
                 "`spcDefTradeList`: characters 1-17 (1-20 from Gleamrot on), each its trades (up to 16; the rest are "
                 "empty)."));
  f.push_back(at("npc_trade", counted_rows(trades(), 48, 54), std::nullopt, 0x00346790,
                 "`npcDefTradeList`: 48 NPCs (54 from Gleamrot on), each its trades (up to 16)."));
  // The nesting is town PC, list, item: 24 rows of 3 lists of 4 items, 288 items in all, on each
  // volume alike.
  f.push_back(at("tpc_trade", Layout::rows_fixed(Layout::array(3, Layout::array(4, dwarf_row("qrItemList"))), 24),
                 std::nullopt, 0x00347f90, "`tpcTradeList`: per town PC, three lists of four items."));
  // Only the address is kept, not the names. A saved pointer can then be turned into a row: with
  // 24 bytes a name, one that lies 48 bytes past this address is row 2.
  f.push_back(at("spc_name_list", form::Address{}, std::nullopt, 0x00387840,
                 "Where `spcNameList` (`char[17][24]`) is: the address the save's name pointers hold."));
  // The same for names of 32 bytes: a pointer 64 bytes past this address is row 2.
  f.push_back(at("qrs_name_list", form::Address{}, std::nullopt, 0x00387600, "Where `qrsNameList` (`char[n][32]`) is."));
  return Group{"newgame", "NewGame", "What `qrSaveData::NewGame` copies from the disc: `charTbl` and the default trade lists.",
               std::move(f)};
}

Group desktop_group() {
  // `item` counts from 0 among the members that are read, so omitting or restoring a member before
  // the tested one shifts it, and the end test would then look at the wrong text.
  const auto until_null = [](Layout row, std::size_t item) { return Layout::rows_until(std::move(row), text_item_end("NULL", item)); };
  std::vector<GroupField> f;
  // With `Wall` omitted, item 0 is the title, which is the text the end test needs.
  f.push_back(at("walls", until_null(dwarf_row("WallData", {{"Wall", form::Omit{}}, {"comment", comment()}}), 0), kDesktop,
                 0x0042b1b0, "`WallTbl`: the wallpapers, up to its row titled \"NULL\"."));
  // The text alone ends the list. A test on the category would stop too early on Gleamrot, at its
  // \"BGM 51\" row.
  f.push_back(at("waves", until_null(dwarf_row("WaveData", {{"comment", comment()}}), 0), kDesktop, 0x0042b6f0,
                 "`Wave`: the jukebox's music, up to its row titled \"NULL\" (Gleamrot's \"BGM 51\" before it has "
                 "category -1)."));
  f.push_back(at("streams", until_null(dwarf_row("StrData", {{"comment", comment()}}), 0), kDesktop, 0x0041b640,
                 "`Stream`: the movies the Audio screen plays, up to its row named \"NULL\"."));
  // The bounds are exclusive: a movie whose number equals the first bound already belongs to
  // volume 2.
  f.push_back(at("stream_volumes", Layout::rows_fixed(i32(), 3), kDesktop, 0x0041bbc0,
                 "`AddStrList`'s bounds: a movie below the first is volume 1's, below the second 2's, below the third "
                 "3's."));
  // The news ends at the row whose third read member is "NULL", whatever its first says.
  f.push_back(at("news", until_null(dwarf_row("HtmlData", {{"html", form::Omit{}}}), 2), kDesktop, 0x0041c120,
                 "`HtmlTbl`: the news headlines and their pages, up to its row titled \"NULL\"."));
  // Seven pointers side by side, 4 bytes apart from 0x003785b8 to 0x003785d0; `mail_count` is the
  // next one, at 0x003785d4.
  static constexpr struct {
    const char* name;
    std::uint32_t address;
    const char* doc;
  } kWords[] = {
      {"mail_yes", 0x003785b8, "The mailer's `STR_YES`."},
      {"mail_no", 0x003785bc, "The mailer's `STR_NO`."},
      {"mail_nores", 0x003785c0, "`STR_NORES`: a mail that takes no reply."},
      {"mail_send_comp", 0x003785c4, "`STR_SEND_COMP`: the reply is sent."},
      {"mail_sel_remail", 0x003785c8, "`STR_SEL_REMAIL`: choose a reply."},
      {"mail_send_mail", 0x003785cc, "`STR_SEND_MAIL`: send it?"},
      {"mail_newmail", 0x003785d0, "`STR_NEWMAIL`"},
  };
  // The address is that of a pointer to the word, not of the word itself, hence `text_ptr`.
  for (const auto& w : kWords) f.push_back(at(w.name, text_ptr(), kDesktop, w.address, w.doc));
  // One pointer leads to four texts stored back to back, so the count given here decides how many
  // are read.
  f.push_back(at("mail_count", packed_ptr(4), kDesktop, 0x003785d4,
                 "`STR_MAIL`: the count's words (\"You have \", \" new mail.\", \"No new mail.\", \" new mails.\")."));
  f.push_back(at("audio_str_mode", text_ptr(), kDesktop, 0x00378574, "`STR_STR_MODE`"));
  f.push_back(at("audio_snd_mode", text_ptr(), kDesktop, 0x00378578, "`STR_SND_MODE`"));
  f.push_back(at("audio_lock", packed_ptr(11), kDesktop, 0x0037857c, "`STR_STR_LOCK`: eleven lines."));
  return Group{"desktop", "Desktop", "The desktop's content tables (desktop.prg): wallpapers, music, movies, news.",
               std::move(f)};
}

Group staffroll_group() {
  // The volume key for the fixed values below, which supply a field's value on Brackmoore, where
  // there is no staff roll to read.
  constexpr std::uint8_t kBrackmoore = 3;
  // The credits are counted rows, so a page's list has its own length and `dataNum` can be omitted
  // from the page.
  Layout credits = form::CountedRows{dwarf_row("qrSRData"), 4};
  std::vector<GroupField> f;
  f.push_back(at("pages", Layout::rows_until(dwarf_row("qrSRDataGrp", {{"data", std::move(credits)}, {"dataNum", form::Omit{}}}), page_end()),
                 kDesktop, 0x0042c500,
                 "`g_srDataGrp`: the pages, each its credits (none for a picture alone) and picture; none on "
                 "Brackmoore, whose desktop has no staff roll."));
  // `f.back()` is the field just added, so this must stay right after its `push_back`. The fixed
  // value has the kind its layout gives: an empty list for rows, empty bytes for a text, 0 for an
  // integer.
  f.back().fixed_values.emplace_back(kBrackmoore, Value::list({}));
  // The reader picks the volume's own entry and follows its pointer, so the result is written as a
  // plain text. Volume 2 takes entry 1, 4 bytes into the table. The table's address is given
  // twice, to the reader and to `at`, and the two must agree.
  f.push_back(at("qrs", form::Custom{read_volume_entry(text_ptr(), 0x0042bbf0), Layout::text()}, kDesktop, 0x0042bbf0,
                 "`SR_QRS_NAME`: the volume's staff roll scene file (the table `qrThStaffRoll` indexes by `volumeNum - "
                 "1`); none on Brackmoore."));
  f.back().fixed_values.emplace_back(kBrackmoore, Value::bytes({}));
  // The order is that of the integers in memory, since the loop below derives each address from
  // the position; a row moved or inserted here would give the later names the wrong values.
  static constexpr std::pair<const char*, const char*> kTimes[] = {
      {"rnd_fadein", "SR_RND_FADEIN_TIME"},       {"rnd_fadeout", "SR_RND_FADEOUT_TIME"},
      {"bg_fix", "SR_BG_FIX_TIME"},               {"bg_fadein", "SR_BG_FADEIN_TIME"},
      {"bg_fadeout", "SR_BG_FADEOUT_TIME"},       {"onlybg_fadein", "SR_ONLYBG_FADEIN_TIME"},
      {"onlybg_fadeout", "SR_ONLYBG_FADEOUT_TIME"}, {"onlybg_fix", "SR_ONLYBG_FIX_TIME"}};
  // Goes up by 4 a name: `rnd_fadein` is at 0x00378758, `bg_fix` at 0x00378760 and the eighth,
  // `onlybg_fix`, at 0x00378774.
  std::uint32_t address = 0x00378758;
  for (auto [name, symbol] : kTimes) {
    f.push_back(at(name, i32(), kDesktop, address, fmt::format("`{}`", symbol)));
    f.back().fixed_values.emplace_back(kBrackmoore, Value::integer(0));
    address += 4;
  }
  return Group{"staffroll", "StaffRoll", "The staff roll's pages (desktop.prg `g_srDataGrp`), its scene file and its timings.",
               std::move(f)};
}

// These fields are placed by their offset into one block instead of by `at`. The block starts at
// 0x005cee00 on Brackmoore, so offset 0x3c0 is 0x005cf1c0, where the credits are.
Group stfroll_group() {
  const auto field = [](std::string name, std::uint32_t offset, Layout x, std::string doc) {
    return GroupField{.layout = stfroll_field(offset, std::move(x)), .module = "gcmn", .name = std::move(name),
                      .doc = std::move(doc)};
  };
  // For fields that hold rows: on the volumes before Brackmoore the value is an empty list.
  const auto list = [&](std::string name, std::uint32_t offset, Layout x, std::string doc) {
    return before_brackmoore_empty(field(std::move(name), offset, std::move(x), std::move(doc)));
  };
  // For fields that hold an address: those volumes give 0, as an empty list would not fit the
  // layout.
  const auto address = [&](std::string name, std::uint32_t offset, std::string doc) {
    return before_brackmoore_zero(field(std::move(name), offset, form::Address{}, std::move(doc)));
  };
  // Six floats fill 0x18 of the 0x20 bytes between one range table and the next. The remainder by
  // 6 runs from -5 to 5, so its absolute value stays within the six rows.
  const auto floats = [] { return Layout::rows_fixed(form::Float{}, 6); };
  std::vector<GroupField> f;
  f.push_back(list("gens", 0x0, Layout::rows_fixed(dwarf_row("qrParticleGeneratorParam"), 9),
                   "The nine generators (BRA gcmn 0x005cee00): 0 and 1 the two glows; 5 a comet's main generator, 4 its "
                   "other, 2 and 3 started with it and left running; 6 and 7 phase 3's two at the ring's place; 8 the "
                   "last comet's main."));
  // Has the same offset as `gens` and must keep it, or the address would no longer be that of the
  // rows.
  f.push_back(address("gens_va", 0x0, "Where the volume keeps them: their rows' identity, as the game's pointers to them."));
  // Eleven rows of 0x20 bytes take 0x160, which ends them at 0x360, just where `rand_x` begins.
  f.push_back(list("ffs", 0x200, Layout::rows_fixed(dwarf_row("qrParticleForceFieldParam"), 11),
                   "The force fields after them (0x005cf000), 0x20 bytes each."));
  f.push_back(address("ffs_va", 0x200, "Where the volume keeps them."));
  f.push_back(list("rand_x", 0x360, floats(),
                   "The comets' path points' x ranges (`qrRandF` of one picked by `abs(qrRand() % 6)`)."));
  f.push_back(list("rand_y", 0x380, floats(), "Their y ranges for the first and third paths."));
  f.push_back(list("rand_y2", 0x3a0, floats(), "Their y ranges for the second path."));
  // No count is given: `stfroll_lines` finds the end by the ending row, which is part of the
  // result.
  f.push_back(list("lines", 0x3c0, stfroll_lines(), "The credits (0x005cf1c0), through the row that ends them."));
  f.push_back(list("end_lines", 0xe20, stfroll_lines(), "The last page's lines (0x005cfc20), through the row that ends them."));
  return Group{"stfroll", "StfRoll",
               "Brackmoore's field staff roll (gcmn's staff roll tables, event 314's `ending_kanji`): its generators, "
               "force fields, the comets' random ranges and its lines. None on the other volumes.",
               std::move(f)};
}

Group toppage_group() {
  std::vector<GroupField> f;
  // The normal and the parody board have the same row layout and count and differ in address.
  f.push_back(at("threads", Layout::rows_fixed(bbs_thread_row(), 63), kTopPage, 0x00406450,
                 "`bbsThreadTbl`: the 63 threads, each its posts (`message` is the post's lines)."));
  f.push_back(at("threads_parody", Layout::rows_fixed(bbs_thread_row(), 63), kTopPage, 0x00408200,
                 "`bbsThreadTblP`: Parody Mode's."));
  // All four volumes' entries are kept, so the index is still to be applied: volume 1 uses entry
  // 0, volume 4 entry 3. The staff roll's `qrs` instead keeps the one entry already chosen.
  f.push_back(at("neutral", Layout::rows_fixed(text_ptr(), 4), kTopPage, 0x00404990,
                 "`@1088`: the idle animation by volume; `_ChangeMode` reads entry `volumeNum - 1`."));
  // This and the labels after it are texts stored at the address itself, unlike the mailer's
  // words, which are reached through a pointer.
  f.push_back(at("new_msg", Layout::text(), kTopPage, 0x00408618, "The writing page's label."));
  f.push_back(at("no_msg", Layout::text(), kTopPage, 0x00408630, "The empty thread's line."));
  f.push_back(at("author", Layout::text(), kTopPage, 0x00408650, "A post's author label."));
  f.push_back(at("time", Layout::text(), kTopPage, 0x00408660, "A post's time label."));
  f.push_back(at("player", Layout::text(), kTopPage, 0x00408670, "The player's label."));
  return Group{"toppage", "TopPage",
               "The top page's board (toppage.prg): its threads and posts, normal and parody, and its words.", std::move(f)};
}

}  // namespace tovel::manifest

namespace tovel::manifest {

Group mail_group() {
  // The cast makes -4 the unsigned 0xfffffffc; added to a 32-bit offset, that wraps round to four
  // bytes back.
  const Layout sentence = form::CountedTexts{static_cast<std::uint32_t>(-4)};
  // `oneRes` and `twoRes` are omitted because the replies come out as a field of their own, as row
  // numbers instead of pointers.
  const Layout mail = dwarf_row(
      "qrMailData", {{"line", form::Omit{}}, {"sentence", sentence}, {"oneRes", form::Omit{}}, {"twoRes", form::Omit{}}});
  const Layout remail = dwarf_row("qrReMailData", {{"line", form::Omit{}}, {"sentence", sentence}});
  // The readers give their own row counts; the result layouts only write them.
  const auto mails = [&](bool parody) { return Layout(form::Custom{read_mail_table(parody, mail), Layout::rows_fixed(mail, 0)}); };
  // Two optional halfwords a mail, so a mail may have fewer than two replies.
  const auto replies = [](bool parody) { return Layout(form::Custom{read_reply_slots(parody), Layout(form::OptHalfPairs{})}); };
  const auto remails = [&](bool parody) {
    return Layout(form::Custom{read_reply_table(parody, remail), Layout::rows_fixed(remail, 0)});
  };
  // For fields without an address here: their readers are told which of the two mail tables to use
  // and work out the place from that.
  const auto found = [](std::string name, Layout layout, std::string doc) {
    return GroupField{.layout = std::move(layout), .module = kDesktop, .name = std::move(name), .doc = std::move(doc)};
  };
  std::vector<GroupField> f;
  f.push_back(at("mails", mails(false), kDesktop, 0x0041dfd0, "`MailTbl`: 326 mails, 375 from Gleamrot on."));
  // The numbers index the rows of `remails`, so both fields must be read with the same parody
  // flag; the parody pair below keeps to its own table in the same way.
  f.push_back(found("replies", replies(false), "Each mail's two replies, as rows of [`Mail::remails`]."));
  f.push_back(found("remails", remails(false), "`ReMail`: the replies (294; 364 from Gleamrot on)."));
  f.push_back(at("mails_parody", mails(true), kDesktop, 0x00425280, "`MailTblp`."));
  f.push_back(found("replies_parody", replies(true), "`MailTblp`'s replies, as rows of `remails_parody`."));
  f.push_back(found("remails_parody", remails(true), "`ReMailp`."));
  return Group{"mail", "Mail", "The mailer's tables (desktop.prg): `MailTbl`, the replies `ReMail`, and their Parody Mode twins.",
               std::move(f)};
}

}  // namespace tovel::manifest
