#pragma once
// Every table group the store reads from the console executables, by its record: loaded
// through a store's checked accessor, or held member for member against a file's record.
// The end-to-end tests and the store's benchmark walk this one list.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/store.h"
#include "tovel/data/volume.h"

namespace tovel::test {

struct TableRecord {
  std::string_view name;
  store::Group group;
  // The group through the store's checked accessor: nothing, or the loader's message.
  std::expected<void, std::string> (*load)(store::Store&, Volume);
  // Where the store's record first differs from the file's ("events[2].main"), none when
  // they agree; the store's or the file's failure to load as a difference too.
  std::optional<std::string> (*differs)(store::Store&, Volume, const std::vector<std::uint8_t>&);
};

std::span<const TableRecord> table_records();
// The record of the group of that name, or none.
const TableRecord* table_record(std::string_view name);

}  // namespace tovel::test
