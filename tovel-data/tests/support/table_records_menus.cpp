// The title, font, loading and new-game tables and the desktop menus.
#include "table_record_maker.h"

namespace tovel::test::table_parts {

std::span<const TableRecord> menus() {
  static const TableRecord kRecords[] = {
    record<Title, G::Title>("title"),
    record<Fonts, G::Fonts>("fonts"),
    record<LoadDisp, G::LoadDisp>("loaddisp"),
    record<NewGame, G::NewGame>("newgame"),
    record<DtMenu, G::DtMenu>("dtmenu"),
    record<DesktopTables, G::Desktop>("desktop"),
  };
  return kRecords;
}

}  // namespace tovel::test::table_parts
