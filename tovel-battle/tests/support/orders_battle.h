#pragma once
// Orders given mid-fight, headless, for the step program: the leader and two members face
// a foe behind a wall; the player's orders ("attack that foe", "use skill", "use item",
// "follow me", "stay back") reach the members through the party AI's order entry, each
// member takes them up in its intake, carries them out as commands, reads its inbox, and
// its follow mode steers it around the wall.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::battle::testkit {

// The lines of the named orders scenario ("orders"): a line for every order given, and
// after every 20th frame each member's position, mode, command and state, follow flags
// and steer hold, with the board's count and the party's block. None for another name.
std::optional<std::vector<std::string>> run_orders_scenario(std::string_view name, std::uint32_t frames);

}  // namespace tovel::battle::testkit
