#pragma once
// Two party members fought headless for the step program: a party AI of a few rules
// walks each member to the foe and orders an attack within reach, the member's clips run
// a fixed length with the attack's blow on a fixed frame, a scripted blow puts both
// members down and a scripted revival and heal bring them back. One line a frame: the
// hash of the two members' slots and follow records, then each member's act, hit state,
// fade and HP, and the blows struck at the foe so far.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::battle::testkit {

// The lines of the named member scenario ("members") with its random source advanced by
// `seed` draws first, or none for another name.
std::optional<std::vector<std::string>> run_member_scenario(std::string_view name, std::uint32_t frames,
                                                         std::uint32_t seed = 0);

}  // namespace tovel::battle::testkit
