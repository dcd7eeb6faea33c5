// The field interface, battle, combat, stream, effect and staff-roll tables.
#include "table_record_maker.h"

namespace tovel::test::table_parts {

std::span<const TableRecord> combat() {
  static const TableRecord kRecords[] = {
    record<FieldUi, G::FieldUi>("fieldui"),
    record<Battle, G::Battle>("battle"),
    record<Combat, G::Combat>("combat"),
    record<Stream, G::Stream>("stream"),
    record<Effect, G::Effect>("effect"),
    record<StfRoll, G::StfRoll>("stfroll"),
  };
  return kRecords;
}

}  // namespace tovel::test::table_parts
