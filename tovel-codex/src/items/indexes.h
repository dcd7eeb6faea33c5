#pragma once
// The build step that fills the codex's three indexes, after its records and areas.
#include "tovel/codex/codex.h"

namespace tovel::codex {

CodexIndexes build_indexes(const Codex& codex, const CodexGroups& groups);

}  // namespace tovel::codex
