#pragma once
// The three multi-body parts of the later fights run headless against their recording
// owners, a frame at a time, for the step program's goldens: "zenthra-core" (fight 1's
// core with stand-in Mobbles through launches, exposures, deaths and revivals),
// "tessik-leaves" (twelve leaves armed, burning their fuses and bursting on a recording
// Tessik) and "duskel-messages" (Duskel and his brothers taking 40 relayed hits).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "boss_battle.h"

namespace tovel::battle::testkit {

// The frames of one of the three; none for another name.
std::optional<std::vector<BossBattleFrame>> run_parts_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed);

}  // namespace tovel::battle::testkit
