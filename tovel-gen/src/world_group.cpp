// The world group: what the towns, the fields and the story read besides the battle's and
// the menus' tables, from gcmn (and one table of main).
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {


// A list whose count the reader gives.
Layout vectors4() { return Layout::array(4, Layout::array(4, form::Float{})); }

// Makes a field whose value a reader function produces, with the result layout describing the
// shape it returns. Unless told otherwise the field belongs to kGcmn and carries no address of its
// own.
GroupField custom(std::string name, CustomReader reader, Layout result, std::string doc,
                  std::optional<std::string> module = kGcmn, std::optional<std::uint32_t> address = std::nullopt) {
  // Braced initializers run in order, so naming sees the name here before the .name line moves it
  // out.
  return GroupField{.layout = form::Custom{naming("world", name, std::move(reader)), std::move(result)},
                    .module = std::move(module),
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .address = address};
}

// A table read from Gleamrot on; Saltwhirl has none, so its value there is an empty list.
GroupField later(GroupField f) {
  // The key is the volume's index, which counts from 0, so this entry applies to the first volume
  // alone.
  f.fixed_values.emplace_back(0, Value::list({}));
  return f;
}

}  // namespace

// Fields are added by one of three routes: table for a layout at a known address, custom for data
// that a reader must gather, and later around custom where the first volume has no such data.
Group world_group() {
  std::vector<GroupField> f;
  // Fixes the module to kGcmn, so a table that lives elsewhere cannot be added through it.
  const auto table = [&](std::string name, Layout layout, std::uint32_t address, std::string doc) {
    f.push_back(at(std::move(name), std::move(layout), kGcmn, address, std::move(doc)));
  };
  table("markers", Layout::rows_fixed(text_ptr(), 33), 0x00317da0,
        "`markerEvTbl`: the town's event markers, by the scripts' number (dummy objects of its file).");
  table("map_labels", Layout::rows_fixed(text_ptr(), 2), 0x003782f8,
        "`mapmsg`: the field map's two labels (\"Overall Map\", \"Default Map\").");
  table("book", Layout::rows_fixed(text_ptr(), 4), 0x00378150,
        "`bookItemAddMsg`, `bookWallPaperAdd`, `bookBgmAdd`, `bookMovieAdd`: the story's announcement of a desktop item.");
  table("navi_marks", Layout::rows_fixed(i16(), 5), 0x00619408, "`naviMarkTable`: each town's landmarks.");
  // The outer list goes by town and the inner one by landmark. Both lengths come from the reader,
  // since the layout gives no count.
  f.push_back(custom("navi_landmarks", read_navi_landmarks(), listed(listed(dwarf_row("qrLandmark"))),
                     "`naviMapTownTable`: each town's landmarks, one past its last as `qrNaviGetLandmarkPos` reads (the "
                     "next town's first).",
                     kGcmn, 0x00619420));
  f.push_back(custom("navi_lines", read_navi_lines(),
                     listed(listed(Layout::opt_ptr(listed(Layout::int_of(IntKind::U8))))),
                     "`naviMainLinesOfTownTable`: each town's main lines (`unsigned char` runs), by line number.",
                     kGcmn, 0x00619440));
  table("navi_points", opt_texts(8), 0x00653c80, "`naviPointNameTable`: the dummies of the points the party walks to.");
  table("rtpc_qrs_names", Layout::texts_to_null(), 0x005ed900,
        "`rtpcQrsName`: the files by `qrsType`, up to its null (49; 50 from Gleamrot on).");
  // Rows 30 to 127 inclusive make 98 entries, so row r sits at index r - 30: row 30 at 0 and row
  // 127 at 97.
  table("rtpc_weapon_names", opt_texts(98), 0x005ed9d0, "`rtpcWeaponName`: the weapons of `npcTbl` rows 30-127.");
  f.push_back(custom("tvpc_weapon_names", read_tvpc_weapon_names(), Layout::texts_to_null(),
                     "`tvpcWeaponName`: the weapons of `npcTbl` rows 159 on, the table `qrRtownPC::qrRtownPC` reads for "
                     "them."));
  // The wrapper goes around the finished field, adding the first volume's empty list while the
  // reader and layout stay as custom set them.
  f.push_back(later(custom("sign_weapon_names", read_sign_weapon_names(), listed(opt_text()),
                           "From Gleamrot on, the sign PCs' weapons: `npcTbl` rows 180 on (GLE gcmn 0x0061c280).")));
  f.push_back(later(custom("search_marks", read_search_marks(),
                           listed(Layout::opt_ptr(listed(Layout::array(4, Layout::int_of(IntKind::I8))))),
                           "From Gleamrot on, the SEARCH PCs' `markPos` by row - 159 and stage (`eventStatus[row - "
                           "117]`): a start landmark, the first target, then, from stage 5, the dummy (GLE gcmn "
                           "0x0061c890).")));
  // These names are looked up with a number taken from search_marks, so the order of the list
  // carries meaning and must be kept.
  f.push_back(later(custom("search_dummies", read_search_dummies(), Layout::texts_to_null(),
                           "From Gleamrot on, the dummies a SEARCH PC stands at from stage 5, by its `markPos[0]` (GLE "
                           "gcmn 0x0061c8c0).")));
  // The explicit empty module at the end of this call overrides the kGcmn default and places the
  // field in the main executable.
  f.push_back(later(custom("walk_extra_rows", read_walk_extra_rows(), listed(i32()),
                           "From Gleamrot on, the rows `qrRegisterRandomNpc` draws past the fifty walking PCs, from index "
                           "50 (GLE main 0x0032ef10).",
                           std::nullopt)));
  // The outer index is the same qrsType that selects a file in rtpc_qrs_names, so the two lists
  // have to stay in step.
  f.push_back(custom("rtpc_anms", read_text_groups(), listed(listed(opt_text())),
                     "`rtpcAnmTbl`: by `qrsType`, the clips standing, walking and running (`ctw2`, row 15, four more)."));
  table("rtpc_chat", opt_texts(4), 0x005edf80, "`rtpcChatTbl`: what a PC says passing Coryl.");
  table("rtpc_chat_shop", Layout::rows_fixed(Layout::ptr(opt_texts(4)), 6), 0x005ee0f0,
        "`rtpcChatMesShop`: what a PC says leaving a shop, by shop.");
  // Four 4-byte pointers fill the 0x10 bytes up to the start of mark_pos, so a fifth row would
  // read that table's first pointer.
  table("rtpc_chat_mes", Layout::rows_fixed(Layout::ptr(opt_texts(13)), 4), 0x005ee110,
        "`rtpcChatMes`: a chat group's conversations.");
  // Each of the 16 rows is a pointer to 5 by 4 signed bytes, 20 bytes per town, while merchan_num
  // below holds its 25 bytes in place. The pointers take 0x40 bytes and end exactly where
  // merchan_num begins.
  table("mark_pos",
        Layout::rows_fixed(Layout::ptr(Layout::array(5, Layout::array(4, Layout::int_of(IntKind::I8)))), 16), 0x005ee120,
        "`markPosTbl` -> `markerTbl[town]`: a PC's start, first target, chat group and place in it.");
  table("merchan_num", Layout::array(5, Layout::array(5, Layout::int_of(IntKind::I8))), 0x005ee160,
        "`merchanNum[town]`: each merchant's landmark.");
  // A vectors4 table is 4 by 4 floats, 64 bytes or 0x40, which is the step between this address
  // and the next three. The last of the four ends where pg_chat begins.
  table("pg_cam_pos", vectors4(), 0x005ee550, "`camPos`: the Moggle's camera by stage.");
  table("pg_cam_view", vectors4(), 0x005ee590, "`camView`: what it looks at.");
  table("pg_inu_pos", vectors4(), 0x005ee5d0, "`inuPos`: where the Moggle stands.");
  table("pg_player_pos", vectors4(), 0x005ee610, "`playerPos`: where Coryl stands.");
  table("pg_chat", opt_texts(16), 0x005ee650, "`pgChatTbl`: the Moggle's lines.");
  // The two breeder tables follow the same 0x40 step, and the second ends where rtpc_qrs_names
  // begins.
  table("breeder_cam_pos", vectors4(), 0x005ed880,
        "`breederCamPos`: where the camera stands when a breeder is spoken to, by server.");
  table("breeder_cam_view", vectors4(), 0x005ed8c0, "`breederCamView`: what it looks at, by server.");
  f.push_back(custom("town_icons", read_town_icons(),
                     listed(named_rows("TownIcons", "ICONPOS", "A town map's signs (`RT0nICONPOS`) by name.")),
                     "`RT01ICONPOS` ..: each town map's signs."));
  // One row for each icon table that shares a reader and a layout, so another table of this shape
  // needs only a new row.
  struct Icons {
    const char* name;
    std::uint32_t table;
    const char* doc;
  };
  static constexpr Icons kIcons[] = {
      {"key_icons", 0x00658680, "`KeyIconTBL`: by field type, the key objects' icons on the field map."},
      {"sub_icons", 0x006586b0, "`SubIconTBL`."},
      {"base_icons", 0x006586e0, "`BaseIconTBL`."},
      {"tree_icons", 0x00658710, "`TreeIconTBL`."}};
  // The table's address goes to the reader as an argument and not into the field, whose own
  // address stays empty.
  for (const Icons& i : kIcons)
    f.push_back(custom(i.name, read_icon_table(i.table), listed(Layout::opt_ptr(listed(dwarf_row("FIELDMAPICON")))),
                       i.doc));
  // A single record, so its layout is the bare row with no list around it.
  table("fp_dungeon", dwarf_row("FIELDMAPICON"), 0x006584b0, "`FP_DUNGEON`: the dungeon's icon.");
  table("field_minimap", opt_texts(11), 0x006571f0, "`fieldminimap`: the field map's texture by field type.");
  // The row count differs between volumes, which rows_fixed cannot express, so the form is spelled
  // out with a computed count: 10 for the first volume and 15 for the later ones.
  table("level_str",
        form::Rows{opt_text(), std::nullopt, form::Computed{count_by_volume(10, 15)}, std::nullopt, 4096, false},
        0x00695550,
        "`levelstr`: the dungeon map's floors, \"B 1\" to \"B 10\" (\"B 15\" from Gleamrot on, for area 125's "
        "fifteen).");
  // The list is moved into the group, so each field has to be pushed before this point.
  return Group{"world", "World", "What The Quarl's towns, fields and story read besides the battle's and the menus' tables.",
               std::move(f)};
}

}  // namespace tovel::manifest
