#pragma once
// Every numbered boss definition run headless on its own lists ("defs"), each system a
// recording stub: what the frame's lists call, in order, is the transcript, so the
// interpreter's walk can be held against the order the definitions' tables write out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"

namespace tovel::battle::testkit {

// The calls one frame of a def's lists makes into its systems, as the tables write them
// out: the second list, then the first, each nested list walked while the body is not
// stopped; a line per call, "boss N kind K phase P".
std::vector<std::string> written_calls(std::uint16_t number, const BossDef& def, bool stopped);

// Every frame of "defs"; none for another name.
std::optional<std::vector<BossBattleFrame>> run_defs_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed);

}  // namespace tovel::battle::testkit
