#pragma once
// The copy of an area's system entries that the story map steps its drawing schedule on,
// so that a frame the world does not advance moves nothing. A copy is independent of its
// original: every state is copied field by field, the states the entries keep behind a
// pointer too; only what the states share by design (model files, model sets, the
// services and descriptors they point at) is shared again.
#include <span>
#include <vector>

#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The entry of the same kind with an independent copy of its state.
SystemEntry copy_entry(const SystemEntry& entry);
// Each entry copied, in order.
std::vector<SystemEntry> copy_entries(std::span<const SystemEntry> entries);

}  // namespace tovel::systems
