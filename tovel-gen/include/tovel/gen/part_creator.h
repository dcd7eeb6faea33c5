#pragma once
// The cut-scene effects' part creators: the table of the main executable that pairs each
// creator's name with its function, and a creator's code found there by name, for the
// readers that decode constants out of that code.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/volume.h"

namespace tovel::manifest {

// The creators' table at main 0x0034f420, carried with the handle's module.
inline constexpr std::uint32_t kPartCreators = 0x0034f420;

// The code of the creator named `name` (exactly 7 bytes: "str0880"), from its first word
// up to and with its jr ra, or its first 4096 words when no jr ra comes. None when the
// table does not hold the name, ends before it, or points a name outside the program's
// memory. The carrier's message or a read's message otherwise. Nothing is cached: each
// call searches the table again.
std::expected<std::optional<std::vector<std::uint32_t>>, std::string> part_creator_code(const ProgramHandle& handle,
                                                                                       std::string_view name);

}  // namespace tovel::manifest
