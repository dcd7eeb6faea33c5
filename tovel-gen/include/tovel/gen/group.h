#pragma once
// A table group: one table file of a volume, its fields in the order the game reads them
// back, and for each field where the build finds it on each volume.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/gen/layout.h"

namespace tovel {

// One table or value of a group.
struct GroupField {
  // How the value lies in PS2 memory and how it is written into the table file.
  Layout layout;
  // The console program that holds it: none for the main executable, else one of the
  // four overlay modules.
  std::optional<std::string> module;
  std::string name;  // snake_case, unique in the group
  std::string doc;
  // An earlier field of the group: this one lies at its located address + anchor_offset.
  std::optional<std::string> anchor;
  std::int64_t anchor_offset = 0;
  // The volume-1 address in `module`; none for anchored fields and for Custom readers
  // that find their data themselves.
  std::optional<std::uint32_t> address;
  // Volumes (index 0 to 3) on which the field is not read but takes this value.
  std::vector<std::pair<std::uint8_t, Value>> fixed_values;
  // The layout reads past the end of the volume-1 symbol at `address`: a carried address
  // is then taken as it is, without asking the code finders.
  bool reads_on = false;
};

struct Group {
  std::string name;       // the table file's stem and the key of the read cache
  std::string type_name;  // the record type of the table store
  std::string doc;
  std::vector<GroupField> fields;
  // False for a group that has no table file to write yet: its fields are not declared,
  // or not every one of them can be read.
  bool built = true;
};

namespace layout {

// One value per field, in declaration order: what the locator reads for a group.
using GroupValues = std::shared_ptr<const std::vector<Value>>;
using ReadGroup =
    std::function<std::expected<GroupValues, std::string>(const ProgramHandle&, const Group&, std::uint8_t)>;

// The group's table file for the volume: every field's value, read by `read_group` from
// the volume's main program, encoded in order with no header, no padding and nothing
// after the last field. An encoding failure is "{group}.{field} ({VOL}): {error}".
std::expected<std::vector<std::uint8_t>, std::string> write_group(const Group& group, Volume volume,
                                                                  const ReadGroup& read_group);
// The same, read by the locator (`locate::read_group`).
std::expected<std::vector<std::uint8_t>, std::string> write_group(const Group& group, Volume volume);

}  // namespace layout
}  // namespace tovel
