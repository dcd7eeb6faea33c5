#pragma once
// The build step that fills the codex's three indexes, after its records and areas.
#include <memory>
#include <memory_resource>

#include "tovel/codex/codex.h"

namespace tovel::codex {

// Its lists take their memory from `room`.
CodexIndexes build_indexes(const Codex& codex, const CodexGroups& groups,
                           std::shared_ptr<std::pmr::memory_resource> room);

}  // namespace tovel::codex
