/*
 * Builds the row layouts that the battle tables share, either by overriding members of a row taken
 * from the debug information or by spelling out offsets by hand. Each call returns a new value, so
 * a caller may extend what it gets without affecting other tables.
 */
#include "tovel/gen/battle_rows.h"

namespace tovel::manifest {

Layout packed_texts_ptr() { return Layout::opt_ptr(form::PackedTexts{3}); }

Layout item_row() { return dwarf_row("qrItemParam", {{"str", packed_texts_ptr()}}); }

// Paths start with `entry.`, so they suit only rows that hold a member of that name.
std::vector<dtype::Override> entry_overrides() {
  return {{"entry.func", form::FuncName{"EntryFunc"}},
          {"entry.ep", form::Omit{}},
          {"entry.qrsc", form::Omit{}},
          {"entry.qrsc2", form::Omit{}},
          {"entry.anm", Layout::opt_ptr(form::TextSlots{16, 30})},
          {"entry.clut", form::FixedText{30}}};
}

// The offsets are bytes within the 72: `skill_id` takes 58 to 63, three two-byte values, and
// `price` ends at 68, leaving the last four bytes undescribed.
Layout equip_before_row() {
  const Layout i16 = Layout::int_of(IntKind::I16);
  return form::RowStruct::make("EquipBefore", 72,
                               {{"elm", 10, dwarf_row("qrCharParamElement")},
                                {"beff", 42, dwarf_row("qrBattleEffect")},
                                {"level", 56, i16},
                                {"skill_id", 58, Layout::array(3, i16)},
                                {"price", 64, Layout::int_of(IntKind::I32)}},
                               "What an equipment row's numbers read as where there is no row (id -1, the bytes "
                               "before a table).");
}

Layout enemy_list_end_row() {
  return form::RowStruct::make("EnemyListEnd", 8,
                               {{"va", 0, Layout::int_of(IntKind::U32)},
                                // Only read_enemy_list_ends gives its values; the layout writes them
                                // with their own count.
                                {"fill", 4, Layout::rows_fixed(Layout::int_of(IntKind::I32), 0)}},
                               "A list's address, and the words from its end to the next list's start (the linker's "
                               "16-byte alignment).");
}

}  // namespace tovel::manifest
