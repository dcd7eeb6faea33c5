#pragma once
// The "#" search that the scene build runs for a model as well as for a member.
#include <cstdint>
#include <optional>
#include <string>

#include "tovel/stream/scene.h"

namespace tovel::stream {

// The first of the other loaded files, from the last loaded, that defines `name`.
std::optional<ObjectRef> search_linked(LoadedFiles files, std::uint64_t skip, const std::string& name);

}  // namespace tovel::stream
