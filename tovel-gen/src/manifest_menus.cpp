// The system menu's and the text drawer's groups: what the desktop's and the title's
// option screens show, and what qrKanji and the sprites draw text with.
#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace {

// Shared by the dialog, option, controller and save menu fields below, so a change here alters how
// all of them are read.
Layout chunks_ptr() { return Layout::ptr(form::TextChunks{16}); }

}  // namespace

Group dtmenu_group() {
  // This struct is reached through an element's data pointer and is not laid out in rows here, so
  // it has no row size to give, unlike the element's 12. The two halfwords take bytes 0 to 3 and
  // the items start right after them.
  Layout data = form::RowStruct::make(
      "MenuData", 0,
      {{"disp", 0, i16()}, {"width", 2, i16()}, {"items", 4, form::HalfList{16}}},
      "A menu list's data: where it shows, its width and its items (at most 16).");
  // Three 4-byte pointers make the 12-byte row. They are optional pointers, so a list may lack a
  // name, a title or data. `data` is moved into the layout here and must not be used afterwards.
  Layout element = form::RowStruct::make(
      "MenuElement", 12,
      {{"name", 0, Layout::opt_ptr(Layout::text())},
       {"title", 4, Layout::opt_ptr(Layout::text())},
       {"data", 8, Layout::opt_ptr(std::move(data))}},
      "A `dtMenuElementData` row: the list's name, title and data.");
  std::vector<GroupField> f;
  // Row n starts 12 * n bytes in: the last of the 13, n = 12, is at 0x00306f70 + 144 = 0x00307000.
  f.push_back(at("elements", Layout::rows_fixed(std::move(element), 13), std::nullopt, 0x00306f70,
                 "`dtMenuElementData`: the 13 lists."));
  f.push_back(at("dialog", chunks_ptr(), std::nullopt, 0x00377dac, "`dialogDefault`: the dialog's two answers."));
  // resetMenuInfo's two pointers are neighbours, 4 bytes apart, but are declared as two fields
  // because their texts differ in form: a single text here, two packed lines in the next.
  f.push_back(at("reset_info", text_ptr(), std::nullopt, 0x00377d70, "`resetMenuInfo[0]`"));
  f.push_back(at("reset_info2", packed_ptr(2), std::nullopt, 0x00377d74, "`resetMenuInfo[1]`: two lines."));
  f.push_back(at("on_off", chunks_ptr(), std::nullopt, 0x00377db0, "`dialogOnOff`"));
  f.push_back(at("voice", chunks_ptr(), std::nullopt, 0x00377db4, "`dialogVoice`"));
  f.push_back(at("sound", chunks_ptr(), std::nullopt, 0x00377d9c, "`soundMenuStr`"));
  f.push_back(at("ctrl", chunks_ptr(), std::nullopt, 0x00377d98, "`ctrlMenuStr`: the controller types."));
  f.push_back(at("ctrl_btn", chunks_ptr(), std::nullopt, 0x00377da0, "`ctrlMenuStrBtn`: the buttons' actions."));
  f.push_back(at("ctrl_cam", chunks_ptr(), std::nullopt, 0x00377da4, "`ctrlMenuStrCam`: the camera's."));
  f.push_back(at("ctrl_mov", chunks_ptr(), std::nullopt, 0x00377da8, "`ctrlMenuStrMov`: the sticks'."));
  // A row is one pointer to two packed lines, so two rows take 8 bytes and hold four lines in all.
  f.push_back(at("vibration_info", Layout::rows_fixed(packed_ptr(2), 2), std::nullopt, 0x00377d78,
                 "`vibrationMenuInfo`: on and off, two lines each."));
  f.push_back(at("voice_info", Layout::rows_fixed(packed_ptr(2), 2), std::nullopt, 0x00377d88,
                 "`voiceMenuInfo`: two lines each."));
  // Starts at 0x00377d90, exactly where voice_info's two 4-byte pointers from 0x00377d88 end. A
  // third row in either would read the neighbouring menu's pointers.
  f.push_back(at("strwin_info", Layout::rows_fixed(packed_ptr(2), 2), std::nullopt, 0x00377d90,
                 "`strwinMenuInfo`: two lines each."));
  f.push_back(at("help", Layout::rows_fixed(packed_ptr(2), 4), std::nullopt, 0x0033e860,
                 "`ctrlMenuHelp`: two lines each."));
  // The characters themselves lie at this address, so the layout is text() and not text_ptr(); a
  // pointer layout would take the label's first four bytes as an address. The same goes for
  // screen_y, colon, lv and time_max.
  f.push_back(at("screen_x", Layout::text(), std::nullopt, 0x0034c080, "The screen position's first label."));
  f.push_back(at("screen_y", Layout::text(), std::nullopt, 0x0034c088, "Its second."));
  // clearFlagStr holds a pointer per volume; each volume's file keeps its own question.
  f.push_back(at("clear_flag",
                 form::Custom{read_volume_entry(packed_ptr(3), 0x0033ecc0), Layout(form::PackedTexts{3})},
                 std::nullopt, 0x0033ecc0, "`clearFlagStr[volumeNum - 1]`: the volume's question, three lines."));
  f.push_back(at("record", chunks_ptr(), std::nullopt, 0x00377e48,
                 "`recordMenuStr`: slot 1, slot 2, Unused, Data, MEMORY CARD."));
  f.push_back(at("colon", Layout::text(), std::nullopt, 0x0034c090, "`@3200` \":\""));
  f.push_back(at("lv", Layout::text(), std::nullopt, 0x0034c098, "`@3201` \"LV\""));
  f.push_back(at("time_max", Layout::text(), std::nullopt, 0x0034c0a0, "`@3202` \"999:59:59\""));
  return Group{"dtmenu", "DtMenu",
               "The desktop's (and the title's) system menu: `dtMenuElementData`, the option texts and the save menu's.",
               std::move(f)};
}

Group kanji_group() {
  // One signed halfword a glyph for 128 character codes, 256 bytes in all. That size is what the
  // anchor offset below depends on.
  const Layout trims = Layout::rows_fixed(i16(), 128);
  // Builds a field for entries 128 to 130 of a trim table. It has no address of its own: it
  // follows the anchor, so it lands right after the table wherever a volume keeps it.
  const auto past = [](std::string name, std::string anchor, std::string doc) {
    // Just past the anchor's 128 halfwords, whatever the volume keeps there.
    return GroupField{.layout = Layout::rows_fixed(i16(), 3),
                      .name = std::move(name),
                      .doc = std::move(doc),
                      .anchor = std::move(anchor),
                      .anchor_offset = 256};
  };
  std::vector<GroupField> f;
  f.push_back(at("english_font_ofs_s", trims, std::nullopt, 0x002fb5f0,
                 "`englishFontOfsS`: each glyph's trim for kt 0 and 1."));
  f.push_back(past("english_font_ofs_s_past", "english_font_ofs_s",
                   "The three halfwords past `englishFontOfsS`'s end, which %X-%Z read: the volume's next global."));
  // This table sits directly before the small one: 0x002fb4f0 + 256 = 0x002fb5f0, the start of
  // english_font_ofs_s.
  f.push_back(at("english_font_ofs_l", trims, std::nullopt, 0x002fb4f0,
                 "`englishFontOfsL`: the same for kt 2 and 3."));
  // Kept as a field of its own although it repeats values from the other table, so that a lookup
  // past the end of this one finds its entries under the matching name.
  f.push_back(past("english_font_ofs_l_past", "english_font_ofs_l",
                   "The three halfwords past `englishFontOfsL`'s end (`englishFontOfsS`'s first three)."));
  // The stride of 8 is needed because the four bytes of colour fill half an entry; a stride of 4
  // would return the unused halves as colours. 24 entries take 192 bytes and end at 0x002fb4f0,
  // where the large trim table begins.
  f.push_back(at("sprite_color_table",
                 Layout::rows_fixed(Layout::array(4, Layout::int_of(IntKind::U8)), 24, 8), std::nullopt, 0x002fb430,
                 "`qrSpriteColorTable`: the 24 RGBA colours the #R #G #B #Y escapes and the sprites index (0x80 = 1.0; "
                 "each entry 8 bytes, the low four used)."));
  // Read as 64-bit integers because a GS register value is 64 bits wide; nine of them take 72
  // bytes.
  f.push_back(at("alpha_blend_tbl", Layout::rows_fixed(Layout::int_of(IntKind::U64), 9), std::nullopt, 0x00348580,
                 "`alphaBlendTbl`: the nine ALPHA register values."));
  return Group{"kanji", "Kanji",
               "What `qrKanji` and the sprites draw text with (main): the ASCII glyphs' trims, the colours, the blends.",
               std::move(f)};
}

}  // namespace tovel::manifest
