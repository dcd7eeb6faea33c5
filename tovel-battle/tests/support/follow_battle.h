#pragma once
// A party member follows the leader across a field of walls, headless, for the step
// program: the leader walks a scripted path, the member's route is searched over the
// battle grid whenever it is used up or the leader has left its last cell, and the member
// runs it cell by cell through the AI movement, moved by a recording members' world.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::battle::testkit {

// The lines of the named follow scenario ("follow"): after every 20th frame the leader's
// and the member's positions, the member's cell, its route's length and cursor, whether
// it must be searched again, and the searches that found a route so far. None for another
// name.
std::optional<std::vector<std::string>> run_follow_scenario(std::string_view name, std::uint32_t frames);

}  // namespace tovel::battle::testkit
