#include "party_battle.h"

#include "party_host.h"

namespace tovel::battle::testkit {

PartyFight run_party_fight(std::uint32_t frames, std::uint32_t seed, const PartyFightSetup& setup) {
  PartyFight fight;
  FoeBattle battle({.seed = seed, .foes = setup.foes, .party_hits = false});
  const auto now = [&] { return setup.clock ? setup.clock() : 0; };
  const auto allocated = [&] { return setup.allocations ? setup.allocations() : 0; };
  PartySide side(battle, seed);
  std::vector<BattleHash>& out = fight.hashes;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    const std::int64_t start = now(), before = allocated();
    side.decide(0);
    const std::int64_t decided = now();
    fight.ai_allocations += allocated() - before;
    battle.step();
    if (setup.clock) {
      fight.ai_ns.push_back(decided - start);
      fight.foe_ns.push_back(now() - decided);
    }
    out.push_back(side.hash(fight.modes_seen));
  }
  fight.blows = side.host.blows;
  fight.removed = battle.tally().removed;
  return fight;
}

std::optional<std::vector<BattleHash>> run_party_scenario(std::uint32_t frames, std::uint32_t seed) {
  return run_party_fight(frames, seed).hashes;
}

}  // namespace tovel::battle::testkit
