/*
 * Holds the hash of boss state to the states' own comparison: a clone must hash alike, and a
 * change that `same` sees must change the digest. state_case wraps a typed filler and a typed
 * change into a Case, cases lists them, and one test clones each state, changes the clone and
 * compares both ways. The last test hashes a whole fight before and after one write to a body's
 * owned state and looks at which columns moved.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/boss_battle.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/tessik.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/first.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/mobble.h"

namespace tovel::battle::testkit {
namespace {

std::uint64_t digest(const SystemState& s) {
  StateHash h;
  s.hash(h);
  return h.value();
}

// A state as a fight leaves it, and one change of a value its `same` compares.
struct Case {
  std::string name;
  std::function<std::unique_ptr<SystemState>()> make;
  std::function<void(SystemState&)> change;
};

// fill runs inside make, so it shapes the state before it is cloned and both sides carry it;
// change later touches only the clone. State must be named at the call, as it can't be deduced
// from a generic lambda, and the cast by reference throws if the two types ever differ.
template <class State>
Case state_case(std::string name, std::function<void(State&)> fill, std::function<void(State&)> change) {
  return {std::move(name),
          [fill] {
            auto s = std::make_unique<State>();
            fill(*s);
            return std::unique_ptr<SystemState>(std::move(s));
          },
          [change](SystemState& s) { change(dynamic_cast<State&>(s)); }};
}

// Wraps a fresh body and its system as a lent part. own may be null, for a system that owns no
// state.
boss::LentPart lent_body(Slot slot, std::unique_ptr<SystemState> own) {
  boss::LentPart p{Box<Boss>(boss::fresh_body()), BossSystem{}, slot};
  p.own.kind = 25;
  p.own.owned = CloneBox<SystemState>(std::move(own));
  return p;
}

std::vector<Case> cases() {
  auto none = [](auto&) {};
  std::vector<Case> out;
  // The first and last words of a long list, and a word of a base the state shares.
  out.push_back(state_case<quillan::QuillanState>("Quillan's first word", none,
                                                  [](auto& s) { s.wave_skill = 4; }));
  out.push_back(state_case<quillan::QuillanState>("Quillan's last word", none,
                                                  [](auto& s) { s.interrupted = true; }));
  out.push_back(state_case<tessik::TessikState>("Tessik's word its leaves set", none,
                                                [](auto& s) { s.leaves_landed = 1; }));
  out.push_back(state_case<ulvareth::eye::EyeState>("an eye's place among the sixteen", none,
                                                    [](auto& s) { s.index = 7; }));
  out.push_back(state_case<ulvareth::killer_eye::KillerEyeState>("a killer eye's owner", none,
                                                                 [](auto& s) { s.owner = 9; }));
  // Coordinates are kept as the bits of a float: 0x3F800000 is 1.0.
  out.push_back(state_case<zenthra::MobbleState>("a Mobble's contact point", none,
                                                 [](auto& s) { s.contact.point.y = 0x3F800000u; }));
  out.push_back(state_case<zenthra::ZenthraCore>("the core's Mobble slots", none,
                                                 [](auto& s) { s.mobble_slots.push_back(6); }));
  out.push_back(state_case<zenthra::PlacesState>("the last gate's end", none,
                                                 [](auto& s) { s.gate_ends[3].x = 0x3F800000u; }));
  // Changing the last element catches a hash loop that ends one short.
  out.push_back(state_case<ulvareth::second::SecondForm>("the last piece's spin", none,
                                                         [](auto& s) { s.ring[15].spin = 2; }));
  out.push_back(state_case<tessik::TessikLeaves>(
      "the leaves held", none, [](auto& s) { s.lent.entries.push_back(lent_body(5, nullptr)); }));
  // Nested bodies: their acting state and their own systems' states.
  out.push_back(state_case<ulvareth::first::FirstForm>(
      "a lent seed's act",
      [](auto& s) {
        // The seed is part of the filling, not of the change, so original and clone both hold it
        // and differ in one nested word only.
        s.seeds.entries.push_back(lent_body(5, std::make_unique<ulvareth::seed::Seed>()));
        s.seeds.taken.push_back(1);
      },
      [](auto& s) { s.seeds.entries[0].body->part.act = 3; }));
  // Same holder as above, but the change lies in the state owned by the seed's system, not in its
  // body, so the hash has to follow both.
  out.push_back(state_case<ulvareth::first::FirstForm>(
      "a lent seed's countdown",
      [](auto& s) {
        s.seeds.entries.push_back(lent_body(5, std::make_unique<ulvareth::seed::Seed>()));
        s.seeds.taken.push_back(1);
      },
      [](auto& s) { dynamic_cast<ulvareth::seed::Seed&>(*s.seeds.entries[0].own.owned.get()).countdown = 3; }));
  out.push_back(state_case<duskel::BrothersState>(
      "a brother's own system in the holder",
      [](auto& s) {
        BossSystem own;
        own.kind = 6;
        own.owned = CloneBox<SystemState>(std::make_unique<duskel::BrotherSystem>());
        s.brothers.own.push_back(std::move(own));
      },
      [](auto& s) { dynamic_cast<duskel::BrotherSystem&>(*s.brothers.own[0].owned.get()).state.index = 1; }));
  // Three images are made so that the change reaches a list inside the last of them: drawn gains
  // one entry there and nothing else differs.
  out.push_back(state_case<quillan::QuillanImages>(
      "an image's falling particle", [](auto& s) { s.images.resize(3); },
      [](auto& s) { s.images[2].burst.drawn.push_back({}); }));
  return out;
}

TEST(BossStateHash, ACopyHashesAlikeAndEveryValueSameComparesChangesIt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SystemState> state = c.make();
    const std::unique_ptr<SystemState> copy = state->clone();
    ASSERT_TRUE(copy->same(*state));
    EXPECT_EQ(digest(*copy), digest(*state));
    // Only the clone is changed; state stays as the reference for both checks below.
    c.change(*copy);
    ASSERT_FALSE(copy->same(*state)) << "the change is one the state's comparison sees";
    EXPECT_NE(digest(*copy), digest(*state));
  }
}

TEST(BossStateHash, TheBodiesColumnFollowsAnOwnedStateAndNoOtherColumnDoes) {
  BossFight fight;
  Boss body = boss::fresh_body();
  BossSystem system;
  system.kind = 19;
  system.owned = CloneBox<SystemState>(std::make_unique<quillan::QuillanState>());
  body.systems.emplace_back(19, std::move(system));
  fight.boss().foe()->boss.emplace(std::move(body));
  const Slot bodies[] = {kBossSlot};
  const BossBattleHash before = hash_bodies(fight, bodies, {});
  // Written through the fight, because the local body was moved into the boss's slot above.
  dynamic_cast<quillan::QuillanState&>(*fight.boss().foe()->boss->systems[0].second.owned.get()).word = 12;
  const BossBattleHash after = hash_bodies(fight, bodies, {});
  for (std::size_t i = 0; i < kBossBattleParts; ++i) {
    SCOPED_TRACE(kBossBattlePartNames[i]);
    // One write must move one column: a change in any other would mean that state owned by a body
    // leaks into a part hashed for something else.
    if (static_cast<BossBattlePart>(i) == BossBattlePart::Bodies) {
      EXPECT_NE(after.parts[i], before.parts[i]);
    } else {
      EXPECT_EQ(after.parts[i], before.parts[i]);
    }
  }
}

}  // namespace
}  // namespace tovel::battle::testkit
