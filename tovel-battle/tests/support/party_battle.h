#pragma once
// The headless fight of a party the AI runs: three members deciding once a frame through
// the party AI's decision, walking where it sends them and swinging when it starts a
// plain attack, against the scripted foes of `FoeBattle`.
#include <cstdint>
#include <optional>
#include <vector>

#include "foe_battle.h"

namespace tovel::battle::testkit {

// What the party's fight went through: a hash a frame, the blows the members landed, the
// foes taken out and the modes (bit n for mode n) the members were seen in.
struct PartyFight {
  std::vector<BattleHash> hashes;
  std::uint32_t blows = 0, removed = 0;
  std::uint32_t modes_seen = 0;
  // With a clock: each frame's party AI and foe frames in nanoseconds, and the party AI's
  // allocations by the given counter.
  std::vector<std::int64_t> ai_ns, foe_ns;
  std::int64_t ai_allocations = 0;
};
struct PartyFightSetup {
  std::size_t foes = 6;
  // Timed runs read this clock (nanoseconds) and allocation counter around each part.
  std::int64_t (*clock)() = nullptr;
  std::int64_t (*allocations)() = nullptr;
};
PartyFight run_party_fight(std::uint32_t frames, std::uint32_t seed, const PartyFightSetup& setup = {});
std::optional<std::vector<BattleHash>> run_party_scenario(std::uint32_t frames, std::uint32_t seed);

}  // namespace tovel::battle::testkit
