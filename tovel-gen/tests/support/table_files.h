#pragma once
// The table files a build of the synthetic discs writes, made in this process: what the
// end-to-end tests hold the built program's containers against.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/volume.h"

namespace tovel::test {

// The volume's written groups (built and read at run time) in the manifest's order, each
// with its file, from the synthetic programs on a thread of its own so the caller's
// caches stay as they were.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> synthetic_table_files(Volume v);

}  // namespace tovel::test
