#pragma once
// Small operations on scripts that the event machine and the scenes share: the test a
// `comp` field makes, and the change the desktop makes to the first volume's events.
#include <cstdint>
#include <vector>

#include "tovel/event/script.h"

namespace tovel::event {

// Whether `current` stands to `wanted` as the comparison kind says: 0 equal, 1 at least,
// 2 at most. Any other kind never holds.
bool comp_holds(std::uint16_t kind, std::int32_t current, std::int32_t wanted);

// The desktop's own copy of the first volume's events sends mail 511 just before the
// first mail 5 of event 1's first block, once. Other volumes are left as they are.
void patch_desktop_mail(std::vector<ScriptEvent>& events, std::uint8_t volume);

}  // namespace tovel::event
