#pragma once
// A converted volume container for tests: a chunks.pak holding each file as one stored
// chunk, and the container listing them, written into a folder. The build's own chunk
// writer lives above this library; this is the least that DiscSource::open reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/volume.h"

namespace tovel::test {

using ContainerFiles = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Writes `folder`/chunks.pak and `folder`/<stem>.disc; gives the container's path. Paths
// under "TOVEL/" are marked as port data. A chunks.pak already in the folder is added to,
// so the folder's earlier containers stay readable.
std::filesystem::path write_container(const std::filesystem::path& folder, Volume volume,
                                      const ContainerFiles& files);

}  // namespace tovel::test
