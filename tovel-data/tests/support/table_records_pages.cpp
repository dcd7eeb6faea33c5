// Mail, kanji, the staff roll, name entry, the top page and the game table.
#include "table_record_maker.h"

namespace tovel::test::table_parts {

std::span<const TableRecord> pages() {
  static const TableRecord kRecords[] = {
    record<Mail, G::Mail>("mail"),
    record<Kanji, G::Kanji>("kanji"),
    record<StaffRoll, G::StaffRoll>("staffroll"),
    record<NameEntry, G::NameEntry>("nameentry"),
    record<TopPage, G::TopPage>("toppage"),
    record<Game, G::Game>("game"),
  };
  return kRecords;
}

}  // namespace tovel::test::table_parts
