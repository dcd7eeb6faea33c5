// The name entry's, the top page's and qrGame's groups.
#include "manifest_groups.h"
#include "tovel/gen/desktop_readers.h"

namespace tovel::manifest {

namespace {


// Places a field relative to another field of the group instead of at an address of its own. The
// offset is in bytes from the anchor's start and is signed, so that a field can lie before it.
GroupField anchored(std::string name, Layout layout, std::string anchor, std::int64_t offset, std::string doc) {
  return GroupField{.layout = std::move(layout),
                    .module = kDesktop,
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .anchor = std::move(anchor),
                    .anchor_offset = offset};
}

}  // namespace

Group nameentry_group() {
  const auto grid = [](std::uint32_t rows) { return Layout::rows_fixed(Layout::text(), rows, 14); };
  // The rows outside the grid are as wide as its own, 14 bytes, but are read as `FixedText` of
  // that width, since what lies there is not the grid's text. Three rows are 42 bytes, hence the
  // -42 of `eigo_before`.
  const auto grid_rows = [] { return Layout::rows_fixed(form::FixedText{14}, 3, 14); };
  std::vector<GroupField> f;
  f.push_back(at("yes", text_ptr(), kDesktop, 0x00378778, "`STR_YES_J`"));
  f.push_back(at("no", text_ptr(), kDesktop, 0x0037877c, "`STR_NO_J`"));
  // Three pointers, 0x00378784 to 0x0037878c, directly before `reset`. The fourth of `StrMsg` is
  // not next to them but at 0x003787a4, so it is a field of its own, `err_name`, and this count
  // cannot simply be raised to four.
  f.push_back(at("str_msg", Layout::rows_fixed(packed_ptr(4), 3), kDesktop, 0x00378784,
                 "`STR_NAME`, `STR_SUR_NAME`, `STR_GAME_NAME` (`StrMsg[0..3]`): four lines each."));
  f.push_back(at("reset", Layout::rows_fixed(text_ptr(), 3), kDesktop, 0x00378790,
                 "`STR_NAME_RESET`, `STR_SURNAME_RESET`, `STR_GAMENAME_RESET` (`ResetMsg`)."));
  f.push_back(at("enter", text_ptr(), kDesktop, 0x0037879c, "`STR_ENTER2`"));
  f.push_back(at("all_reset", text_ptr(), kDesktop, 0x003787a0, "`STR_ALLNAME_RESET`"));
  f.push_back(at("err_name", packed_ptr(4), kDesktop, 0x003787a4, "`STR_ERR_NAME` (`StrMsg[3]`): the refusals."));
  f.push_back(at("affirmation", packed_ptr(2), kDesktop, 0x003787a8, "`STR_AFFIRMATION2`: the question's two lines."));
  f.push_back(at("entry_name", text_ptr(), kDesktop, 0x003787ac, "`STR_ENTRY_NAME`"));
  f.push_back(at("entry_game_name", text_ptr(), kDesktop, 0x003787b0, "`STR_ENTRY_GAME_NAME`"));
  f.push_back(at("info", Layout::rows_fixed(packed_ptr(2), 5), kDesktop, 0x003787b4,
                 "`STR_INFO_MSG_0..4` (`InfoMsg`): the pages shown, two lines each."));
  f.push_back(at("name_info", Layout::rows_fixed(packed_ptr(3), 3), kDesktop, 0x0042c660,
                 "`NameInfoBlock`: per name, lines 1 and 2 are its labels (`#G` on the one being entered)."));
  f.push_back(at("menu", Layout::rows_fixed(text_ptr(), 4), kDesktop, 0x0042c6b0, "`MenuBlockE`: the menu row per `CurAct`."));
  // The number of names differs between volumes, so it is computed from the program being read by
  // `check_name_bound` and not written here as a constant.
  f.push_back(at("forbidden",
                 form::Rows{text_ptr(), std::nullopt, form::Computed{check_name_bound()}, std::nullopt, 4096, false},
                 kDesktop, 0x0042c6c0,
                 "`@2319`: the character names refused (from Gleamrot on also morrow, vesna and lusk)."));
  f.push_back(at("hira_block", grid(1), kDesktop, 0x0042c760,
                 "`HiraBlock` (`char[][14]`): the kana grid, one empty row in the US builds."));
  f.push_back(at("eigo_block", grid(18), kDesktop, 0x0042c7e0,
                 "`EigoBlock` (`char[][14]`): the English grid, 18 rows of five two-byte cells."));
  // SetBufBlock copies three rows past either edge of the grid when the cursor leaves it.
  f.push_back(anchored("eigo_before", grid_rows(), "eigo_block", -42,
                       "The three rows before `EigoBlock` that `SetBufBlock` copies with the cursor off its top (rows -3 to "
                       "-1): the volume's own bytes there, `@2319`'s last pointers from Fernhold on."));
  // 252 is the grid's own size, 18 rows of 14 bytes, so this begins exactly where `eigo_block`
  // ends. If the row count of `eigo_block` changes, this offset must change with it.
  f.push_back(anchored("eigo_past", grid_rows(), "eigo_block", 252,
                       "The three rows past `EigoBlock`'s end that `SetBufBlock` copies with the cursor off its foot (rows "
                       "18 to 20)."));
  f.push_back(at("default_game_name", Layout::text(), kDesktop, 0x004610c8, "`@1389`: the default character name."));
  f.push_back(at("face_dashes", Layout::text(), std::nullopt, 0x00372c70, "`@2275`: the face panel's HP and SP before a name."));
  f.push_back(at("face_tex", Layout::text(), std::nullopt, 0x00372c60,
                 "`@2095`: the face panel's picture in `xwin_f00` (`qrFacePanel`): Coryl before the bracelet on "
                 "Saltwhirl, with it after."));
  return Group{"nameentry", "NameEntry", "The name entry's texts, the names it refuses and its grid of letters.",
               std::move(f)};
}

Group game_group() {
  std::vector<GroupField> f;
  GroupField towns = at("town_server", Layout::rows_fixed(i32(), 8), std::nullopt, 0x00306dc0,
                        "`qrGame::ChangeScene`'s server of each town: Saltwhirl's `@1489`; the later volumes' "
                        "ChangeScene sets the server to the town itself.");
  // Volumes 1 to 3 get a fixed list in place of the table: town `t` has server `t`, so town 5
  // gives 5. Volume 0 has no entry here and keeps the table at 0x00306dc0. The list must stay
  // eight long to agree with the layout's eight rows.
  for (std::uint8_t v = 1; v < 4; ++v) {
    Value::List own;
    for (int town = 0; town < 8; ++town) own.push_back(Value::integer(town));
    towns.fixed_values.emplace_back(v, Value::list(std::move(own)));
  }
  // The field is moved into the group last, after its fixed values are in place; adding them to
  // `towns` later would not reach the group.
  f.push_back(std::move(towns));
  // This field has no address: `read_pause_texts` supplies both texts, and the layout beside it
  // describes what comes back, two rows of text.
  f.push_back(GroupField{.layout = form::Custom{read_pause_texts(), Layout::rows_fixed(Layout::text(), 2)},
                         .name = "pause_texts",
                         .doc = "`qrThMother`'s pause with no controller: \"P A U S E\" and the START line."});
  return Group{"game", "Game", "`qrGame`'s own tables (main).", std::move(f)};
}

}  // namespace tovel::manifest
