#pragma once
// The table values a synthetic disc is given in place of its seeded ones, and the report
// of those it could not hold as given (the writer is manifest_values.h).
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/value.h"

namespace tovel::test {

// Values for the programs' tables, keyed "group.field".
using GivenValues = std::map<std::string, Value>;
// The area table is no manifest group but the placement made from the programs' area
// globals: a group file's bytes under this key give the programs its areas (keywords and
// event areas) in place of the series' own; the dungeon sizes' entries stay the series'.
inline constexpr std::string_view kGivenAreaFile = "area";
// The same for the field table, the placement made from the field's globals: a group
// file under this key gives them its names (files, meshes, objects, backgrounds); the
// routines stay the series'.
inline constexpr std::string_view kGivenFieldFile = "field";
// The field menus' help texts: a list of three lists of texts under this key gives the
// scripts events 2, 3 and 4 with those lines (a message a line), which the series' discs
// leave out.
inline constexpr std::string_view kGivenHelpEvents = "help events";

// A given value the programs do not hold as given: `seeded` when the field kept its
// seeded value, else the value was adjusted (rows padded or cut to the count the reader
// takes) and `reason` says how.
struct NotPlaced {
  std::string field;  // "group.field"
  std::string reason;
  bool seeded = true;
};

// The fields of such a list, and the list a line each: "{field} (seeded|adjusted): {reason}".
std::set<std::string> not_placed_fields(const std::vector<NotPlaced>& list);
std::string not_placed_report(const std::vector<NotPlaced>& list);

}  // namespace tovel::test
