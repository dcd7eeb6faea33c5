#include "party_battle.h"

#include "party_host.h"

#include <algorithm>
#include <iterator>

#include "tovel/battle/affect.h"
#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle::testkit {

namespace {

// The frames on which the foe nearest to member 2 fells it with one blow; member 1 raises
// it through its inbox each time.
constexpr std::uint32_t kFalls[] = {150, 420};
constexpr Slot kFelled = 2;

void fell(FoeBattle& battle) {
  Scene& scene = battle.scene;
  Chara& member = scene.at(kFelled);
  if (member.state != 0) return;
  std::optional<Slot> foe;
  for (Slot f = FoeBattle::kParty; f < scene.slot_count() && !foe; ++f) {
    if (scene.contains(f) && scene.at(f).state == 0) foe = f;
  }
  if (!foe) return;
  enemy_motion::inflict(battle.cx, *foe, kFelled, true, foe, kHpLoss, member.hp);

}

}  // namespace

PartyFight run_party_fight(std::uint32_t frames, std::uint32_t seed, const PartyFightSetup& setup) {
  PartyFight fight;
  // The party fights on its own hit points, so a member felled stays down until raised.
  FoeBattle battle({.seed = seed, .foes = setup.foes, .party_hits = false, .refill_party = false});
  const auto now = [&] { return setup.clock ? setup.clock() : 0; };
  const auto allocated = [&] { return setup.allocations ? setup.allocations() : 0; };
  // The members engage their targets from 1200.0, so they go out to meet the foes walking
  // in; a chase mode only faces its target.
  PartySide side(battle, seed, 1200.0f);
  side.support = true;
  std::vector<BattleHash>& out = fight.hashes;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    const bool was_down = battle.scene.at(kFelled).state >= 2 && battle.scene.at(kFelled).state <= 4;
    if (std::ranges::find(kFalls, n) != std::end(kFalls)) fell(battle);
    const std::int64_t start = now(), before = allocated();
    side.decide(0);
    const std::int64_t decided_at = now();
    fight.ai_allocations += allocated() - before;
    // The actions the members started run as riv everi runs them, outside the party AI.
    side.act();
    const std::int64_t decided = now();
    battle.step();
    if (!was_down && battle.scene.at(kFelled).state >= 2 && battle.scene.at(kFelled).state <= 4) ++fight.falls;
    if (setup.clock) {
      fight.ai_ns.push_back(decided_at - start);
      fight.foe_ns.push_back(now() - decided);
    }
    out.push_back(side.hash(fight.modes_seen));
  }
  fight.blows = side.host.blows;
  fight.skills = side.host.skills;
  fight.revived = side.revived;
  fight.removed = battle.tally().removed;
  return fight;
}

std::optional<std::vector<BattleHash>> run_party_scenario(std::uint32_t frames, std::uint32_t seed) {
  return run_party_fight(frames, seed).hashes;
}

}  // namespace tovel::battle::testkit
