#pragma once
// The headless fight of a party the AI runs: three members deciding once a frame through
// the party AI's decision, walking where it sends them and swinging when it starts a
// plain attack through the action flow, against the scripted foes of `FoeBattle`; member
// 2 is felled on frames 150 and 420 and member 1 raises it through its inbox.
#include <cstdint>
#include <optional>
#include <vector>

#include "foe_battle.h"

namespace tovel::battle::testkit {

// What the party's fight went through: a hash a frame, the plain attacks the members
// started and their other skills, the foes taken out, the falls of member 2 and the
// raisings that got it up, and the modes (bit n for mode n) the members were seen in.
struct PartyFight {
  std::vector<BattleHash> hashes;
  std::uint32_t blows = 0, skills = 0, removed = 0, falls = 0, revived = 0;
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
