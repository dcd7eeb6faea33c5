/*
 * Joins the four separately compiled parts into one list, in a fixed order, and finds a record in
 * it by exact name.
 */
#include "table_records.h"

#include <vector>

#include "table_record_maker.h"

namespace tovel::test {

std::span<const TableRecord> table_records() {
  // Built at the first call and unchanged after, so the spans and record pointers handed out stay
  // valid.
  static const std::vector<TableRecord> kAll = [] {
    std::vector<TableRecord> all;
    for (auto part : {table_parts::menus(), table_parts::pages(), table_parts::combat(), table_parts::people()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return kAll;
}

const TableRecord* table_record(std::string_view name) {
  for (const TableRecord& r : table_records())
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace tovel::test
