// The world, party chat, talk, voice, book and race tables.
#include "table_record_maker.h"

namespace tovel::test::table_parts {

std::span<const TableRecord> people() {
  static const TableRecord kRecords[] = {
    record<World, G::World>("world"),
    record<PartyChat, G::PartyChat>("party_chat"),
    record<Talk, G::Talk>("talk"),
    record<Voice, G::Voice>("voice"),
    record<Book, G::Book>("book"),
    record<Race, G::Race>("race"),
  };
  return kRecords;
}

}  // namespace tovel::test::table_parts
