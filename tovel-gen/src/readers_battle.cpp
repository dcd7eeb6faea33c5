// The battle group's two readers that follow the code and the linker's layout rather than
// a table: the words past each enemy list, and the item icons of a jump table.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kEnemyListInfo = 0x005da200;  // gcmn, 5 servers × 7 types
constexpr std::uint32_t kServers = 5, kTypes = 7;
constexpr std::uint32_t kIconJumps = 0x0034d250;  // main, `qrGetItemIcon`'s jump table
constexpr std::uint32_t kIconCases = 16;

}  // namespace

CustomReader read_enemy_list_ends() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = codescan::carry(h, kEnemyListInfo);
    if (!table) return std::unexpected(table.error());
    auto entries = codescan::words(h, *table, 2 * kServers * kTypes);
    if (!entries) return std::unexpected(entries.error());
    std::vector<std::uint32_t> starts{*table};
    for (std::uint32_t e = 0; e < kServers * kTypes; ++e) starts.push_back((*entries)[2 * e]);
    std::sort(starts.begin(), starts.end());

    Value::List servers;
    for (std::uint32_t s = 0; s < kServers; ++s) {
      Value::List lists;
      for (std::uint32_t t = 0; t < kTypes; ++t) {
        const std::uint32_t e = s * kTypes + t;
        const std::uint32_t start = (*entries)[2 * e], count = (*entries)[2 * e + 1];
        const std::uint32_t end = start + 4 * count;
        auto next = std::lower_bound(starts.begin(), starts.end(), end);
        if (next == starts.end()) return std::unexpected(std::string("a list past qrEnemyListInfo"));
        // The gap in whole words, a partial one rounded up.
        const std::uint64_t bytes = (std::uint64_t{*next} - end + 3) / 4 * 4;
        auto raw = h->read(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max())));
        if (!raw) return std::unexpected(raw.error());
        Value::List fill;
        fill.reserve(raw->size() / 4);
        for (std::size_t k = 0; k + 4 <= raw->size(); k += 4)
          fill.push_back(Value::integer(static_cast<std::int32_t>(le::u32(&(*raw)[k]))));
        lists.push_back(Value::list({Value::integer(start), Value::list(std::move(fill))}));
      }
      servers.push_back(Value::list(std::move(lists)));
    }
    return Value::list(std::move(servers));
  });
}

CustomReader read_item_icons() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = codescan::carry(h, kIconJumps);
    if (!table) return std::unexpected(table.error());
    // A case that loads nothing the menu takes draws icon 0.
    auto cases = codescan::case_constants(h, *table, kIconCases, 0);
    if (!cases) return std::unexpected(cases.error());
    Value::List icons;
    for (std::int32_t icon : *cases) icons.push_back(Value::integer(icon));
    return Value::list(std::move(icons));
  });
}

}  // namespace tovel::manifest
