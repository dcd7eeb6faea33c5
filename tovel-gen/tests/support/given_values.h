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
// globals: it is given whole, its group file's bytes under this key, and the programs'
// area globals are made from it in place of the series' own.
inline constexpr std::string_view kGivenAreaFile = "area";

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
