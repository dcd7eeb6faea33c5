/*
 * Inserts the synthetic programs on a fresh thread and collects the bytes of each built runtime
 * group, stopping through fatal on the first error.
 */
#include "table_files.h"

#include <thread>

#include "manifest_programs.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/manifest.h"

namespace tovel::test {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> synthetic_table_files(Volume v) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
  std::thread([&] {
    insert_manifest_programs(Volume::from_index(0));
    // Volume 1's programs go in for every volume; the test keeps them from being inserted twice
    // when v is volume 1.
    if (v.index() != 0) insert_manifest_programs(v);
    auto groups = manifest::groups();
    if (!groups) fatal(groups.error());
    for (const Group& g : **groups) {
      if (!g.built || !is_runtime_group(g.name)) continue;
      auto bytes = layout::write_group(g, v);
      if (!bytes) fatal(bytes.error());
      out.emplace_back(g.name, std::move(*bytes));
    }
  }).join();
  return out;
}

}  // namespace tovel::test
