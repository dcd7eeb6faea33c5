#pragma once
// A table group as the table writer needs it: its name and its fields, each with its
// name and layout, in the order the game reads them back.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/gen/layout.h"

namespace tovel {

struct GroupField {
  std::string name;
  Layout layout;
};

struct Group {
  std::string name;
  std::vector<GroupField> fields;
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

}  // namespace layout
}  // namespace tovel
