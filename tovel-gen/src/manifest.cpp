// The manifest's list of groups and the three small groups declared inline: the title's
// texts, the ASCII fonts and the loading display's words.
#include "tovel/gen/manifest.h"

#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/battle_rows.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/party_book.h"
#include "tovel/gen/race_readers.h"
#include "tovel/gen/talk_readers.h"
#include "tovel/gen/voice_readers.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

Layout fixed_bytes(std::uint32_t n) { return form::Bytes{{}, form::Fixed{n}}; }

// The parameters run type, keys, element, but `form::Keyed` is filled keys first, then the type's
// name. The keys stand in the order of the rows in memory, so swapping two of them would attach
// the wrong row to both names.
Layout keyed(std::string key_type, std::vector<std::string> keys, Layout element) {
  return form::Keyed{std::move(keys), std::move(key_type), std::move(element)};
}

Group title_group() {
  std::vector<GroupField> f;
  // Ten text pointers are five ranks of two: the name of rank `r` is row `2 * r` and its time row
  // `2 * r + 1`. A `std::nullopt` module here stands for main, where "demo" below names an
  // overlay.
  f.push_back(at("time_idol_rank", Layout::rows_fixed(text_ptr(), 10), std::nullopt, 0x0033eb90,
                 "`timeIdolRankDefStr`: a name then a time for each of the five ranks."));
  // The demo overlay's twelve consecutive STR_ pointers, 4 bytes apart.
  static constexpr std::pair<const char*, const char*> kStrings[] = {
      {"yes", "YES"},       {"no", "NO"},         {"lv", "LV"},       {"alltime", "ALLTIME"},
      {"nodeta", "NODETA"}, {"memorycard", "MEMORYCARD"}, {"slot1", "SLOT1"}, {"slot2", "SLOT2"},
      {"data", "DATA"},     {"clear", "CLEAR"},   {"parody", "PARODY"}, {"noflg_deta", "NOFLG_DETA"}};
  // The address is not written beside each string but counted up, so the order of `kStrings` is
  // part of the data. "yes" is at 0x003783ec, "no" at 0x003783f0 and the twelfth, "noflg_deta", at
  // 0x003783ec + 44 = 0x00378418. An entry added or moved in the middle would shift the ones after
  // it.
  std::uint32_t address = 0x003783ec;
  for (auto [name, symbol] : kStrings) {
    f.push_back(at(name, text_ptr(), "demo", address, fmt::format("`STR_{}`", symbol)));
    address += 4;
  }
  f.push_back(at("highlight", Layout::text(), "demo", 0x0040eba8, "demo.prg's highlight escape"));
  f.push_back(at("vol", Layout::text(), "demo", 0x0040ebd8, "demo.prg's volume label"));
  // No address is given: the reader finds the messages itself from the program's volume. The
  // second layout describes the value it hands back, so the two must change together.
  f.push_back(GroupField{
      .layout = form::Custom{read_save_messages(), Layout(form::OptTextLists{})},
      .name = "save_sys_msg",
      .doc = "`saveSysMsg` by `result & 0xfff`: each message's first five pieces, None for none."});
  f.push_back(at("mc_dir_names", Layout::rows_fixed(text_ptr(), 4), std::nullopt, 0x00306be0,
                 "`mcDirName`: each volume's save directory on the memory card, by `volumeNum - 1`, with its "
                 "leading `/` (Saltwhirl names the later ones by placeholders)."));
  return Group{"title", "Title", "The title's texts: the save's time-idol ranks, the memory-card dialog's words and messages.",
               std::move(f)};
}

Group fonts_group() {
  std::vector<GroupField> f;
  // A glyph row is 16 lines of 64 bytes, 1024 in all, so 7168 bytes are seven rows, glyphs 0 to
  // 111. The next field is anchored at that same 7168 and takes two rows more, 2048 bytes. A
  // change to the size here has to be made to its `anchor_offset` too, or the two stop meeting.
  f.push_back(at("ef8x16", fixed_bytes(7168), std::nullopt, 0x002f5600,
                 "`ef8x16`: 8x16 glyphs, 16 a row, 64 bytes a row line."));
  // Glyphs 112 to 130 read two rows past the font, into whatever the volume keeps there.
  f.push_back(GroupField{.layout = fixed_bytes(2048),
                         .name = "ef8x16_past",
                         .doc = "The two glyph rows past `ef8x16`'s end, which glyphs 112-130 read: the volume's next globals.",
                         .anchor = "ef8x16",
                         .anchor_offset = 7168});
  // 17280 / 96 is 180 lines, which at 20 lines a glyph is nine glyph rows.
  f.push_back(at("ef12x20", fixed_bytes(17280), std::nullopt, 0x002f2180, "`ef12x20`: 12x20 glyphs, 96 bytes a row line."));
  return Group{"fonts", "Fonts", "The two bitmap fonts in main that qrKanji draws ASCII with.", std::move(f)};
}

Group loaddisp_group() {
  // The row keeps its full 12 bytes although its two members cover 8: the second town's card
  // starts at +12, and a shorter row would read the first town's third pointer as the next name.
  Layout card = form::RowStruct::make(
      "TownCard", 12, {{"name", 0, text_ptr()}, {"sub", 4, text_ptr()}},
      "A town's loading card: its two lines (`townNameTbl`'s first two `char *`; the display does not read the third).");
  std::vector<GroupField> f;
  f.push_back(at("card", keyed("Town", {"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn", "SernIvel"}, std::move(card)),
                 std::nullopt, 0x00311730, "`townNameTbl` (main 0x00311730): the town's loading card."));
  f.push_back(at("symbol", keyed("Server", {"Delta", "Theta", "Lambda", "Sigma", "Omega"}, text_ptr()), std::nullopt,
                 0x00311770, "`serverNameTbl` (0x00311770): the server's symbol (Shift-JIS)."));
  f.push_back(at("server", Layout::text(), std::nullopt, 0x00353f98, "\"Server\" (0x00353f98), after the symbol."));
  return Group{"loaddisp", "LoadDisp",
               "The loading display's words (`qrLoadDisp`): the towns' cards, the servers' symbols.", std::move(f)};
}

std::vector<Group> build_groups() {
  // The order here is the order in which callers of `groups()` meet the groups.
  std::vector<Group> g;
  g.push_back(title_group());
  g.push_back(fonts_group());
  g.push_back(loaddisp_group());
  g.push_back(newgame_group());
  g.push_back(dtmenu_group());
  g.push_back(desktop_group());
  g.push_back(mail_group());
  g.push_back(kanji_group());
  g.push_back(staffroll_group());
  g.push_back(stfroll_group());
  g.push_back(nameentry_group());
  g.push_back(toppage_group());
  g.push_back(game_group());
  g.push_back(fieldui_group());
  g.push_back(battle_group());
  g.push_back(combat_group());
  g.push_back(stream_group());
  g.push_back(effect_group());
  g.push_back(world_group());
  g.push_back(party_chat_group());
  g.push_back(talk_group());
  g.push_back(voice_group());
  g.push_back(book_group());
  g.push_back(race_group());
  g.push_back(registry_group());
  return g;
}

}  // namespace

// The list is built once per thread and then shared, which needs no lock. A failure to load the
// types is returned without being kept, so a later call tries again.
std::expected<Groups, std::string> groups() {
  thread_local Groups cached;
  if (cached) return cached;
  // Every DWARF row the groups declare finds the model loaded; the model itself is kept
  // by its own cache.
  if (auto types = dtype::types(); !types) return std::unexpected(types.error());
  cached = std::make_shared<const std::vector<Group>>(build_groups());
  return cached;
}

// The result points into `list`, so the caller must keep that list alive while using it. An
// unknown name gives null.
const Group* find_group(const std::vector<Group>& list, std::string_view name) {
  for (const Group& g : list)
    if (g.name == name) return &g;
  return nullptr;
}

CustomReader read_save_messages() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto words = sinit::save_messages(h.volume);
    if (!words) return std::unexpected(words.error());
    const Layout pieces = form::PackedTexts{5};
    Value::List out;
    out.reserve(words->size());
    for (std::uint32_t word : *words) {
      // A zero word still takes its place in the list. Skipping it would move the later messages
      // down, and `result & 0xfff` would pick the wrong one.
      if (word == 0) {
        out.push_back(Value::none());
        continue;
      }
      auto message = layout::read(pieces, h, word);
      // One message that cannot be read fails the whole field, so a partial list is not returned.
      if (!message) return std::unexpected(message.error());
      out.push_back(std::move(*message));
    }
    return Value::list(std::move(out));
  });
}

}  // namespace tovel::manifest
