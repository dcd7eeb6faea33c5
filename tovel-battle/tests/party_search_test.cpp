/*
 * Tests how a party member finds bodies around it: the nearest one, the number within a radius,
 * the leader's target, or the nearest a skill can still affect. Distances run along x from member
 * 1 at 100, and foes take slots from 3 upward in the order listed, so expected slots and distances
 * follow from the positions. The nearest-body search also depends on the sight test, which asks
 * the world for a ray in dungeons and lets everything through elsewhere.
 */
#include "tovel/battle/party_ai/search.h"

#include <gtest/gtest.h>

#include <functional>

#include "battle_kit.h"
#include "party_kit.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;
namespace pa = party_ai;

// The distance that accompanies an empty slot, kept as bits because distances are compared as raw
// words.
constexpr std::uint32_t kNone = 0xBF800000u;  // -1.0

// Member 1 stands at x = 100 with a range of 500; slot 0 (the player) at 0, slot 2 at 200.
TEST(PartyAiSearch, NearestTargetFollowsTheListsRangesAndConditions) {
  // Foes at 300 and -100 are both 200 away from x = 100, and the later slot wins the tie. A boss
  // changes the range rule by volume: the first volume takes the last valid foe however far it is,
  // later volumes still take the nearest but without the limit of 500.
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::vector<float> foes;  // slots 3 on
    // Runs after the foes are in the scene, so it may alter slots 3 and up; an empty one is
    // skipped.
    std::function<void(PartyWorld&)> setup;
    std::uint32_t mask;
    bool ignore_range;
    std::optional<Slot> want;
    float distance;  // -1 for none
  } cases[] = {
      {"two foes at one distance: the later", 1, {300, -100}, {}, pa::kMaskFoes, false, 4, 200},
      {"the nearest within range", 1, {700, 400, 250}, {}, pa::kMaskFoes, false, 5, 150},
      {"beyond range nobody", 1, {900}, {}, pa::kMaskFoes, false, std::nullopt, -1},
      {"beyond range when range is ignored", 1, {900}, {}, pa::kMaskFoes, true, 3, 800},
      {"a down foe is skipped", 1, {300, 250}, [](PartyWorld& w) { w.at(4).state = 2; }, pa::kMaskFoes, false, 3, 200},
      {"first volume with a boss: the last valid foe", 0, {300, 250, 2000, 150},
       [](PartyWorld& w) {
         w.at(3).head().flags = 0x80;
         // With slot 6 down, slot 5 is the last valid foe. At 2000 it is 1900 away, far past the
         // range, and is taken although slots 3 and 4 are nearer.
         w.at(6).state = 2;
       },
       pa::kMaskFoes, false, 5, 1900},
      {"later volumes with a boss: range lifted", 1, {2000, 3000},
       [](PartyWorld& w) { w.at(4).head().flags = 0x80; }, pa::kMaskFoes, false, 3, 1900},
      {"a 0x40 foe out of action is boss-like", 1, {2000, 3000},
       [](PartyWorld& w) {
         w.at(4).head().flags = 0x40;
         // The 0x40 flag lifts the range only together with this; the next case keeps the flag
         // alone and finds nobody.
         w.at(4).lifetime = 0;
       },
       pa::kMaskFoes, false, 3, 1900},
      {"a 0x40 foe in action is not", 1, {2000, 3000}, [](PartyWorld& w) { w.at(4).head().flags = 0x40; },
       pa::kMaskFoes, false, std::nullopt, -1},
      {"confused: asked for foes, finds the party", 1, {150},
       [](PartyWorld& w) { w.at(1).cond_c_timer = 30; }, pa::kMaskFoes, false, 2, 100},
      {"confused: asked for the party, finds foes", 1, {150},
       [](PartyWorld& w) { w.at(1).cond_c_timer = 30; }, pa::kMaskParty, false, 3, 50},
      {"berserk: the nearer of both lists", 1, {150}, [](PartyWorld& w) { w.at(1).cond_b_timer = 30; },
       pa::kMaskParty, false, 3, 50},
      {"berserk never picks the player", 1, {},
       [](PartyWorld& w) {
         w.at(1).cond_b_timer = 30;
         // With member 2 down and no foes, the player is the one body left standing, only 100
         // away, and still nobody is picked.
         w.at(2).state = 2;
       },
       pa::kMaskParty, false, std::nullopt, -1},
      {"a member out of the party is no target", 1, {}, [](PartyWorld& w) { w.at(2).party_bits = 0; },
       pa::kMaskParty, false, std::nullopt, -1},
      {"no AI row: range 0.0", 1, {150}, [](PartyWorld& w) { w.ai(1).ai_class = 9; }, pa::kMaskFoes, false,
       std::nullopt, -1},
      {"an ordered all-out attack reaches 2000", 1, {1500},
       [](PartyWorld& w) {
         // These three fields together widen the range to 2000, so a foe 1400 away is found. The
         // next case sets the same three in the first volume and the range stays short.
         w.ai(1).request_kind = 2;
         w.ai(1).request = 14;
         w.ai(1).order_now = 6;
       },
       pa::kMaskFoes, false, 3, 1400},
      {"the same order in the first volume does not", 0, {1500},
       [](PartyWorld& w) {
         w.ai(1).request_kind = 2;
         w.ai(1).request = 14;
         w.ai(1).order_now = 6;
       },
       pa::kMaskFoes, false, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w(c.volume, 2, 3, {});
    for (const float x : c.foes) {
      Chara foe = Chara::new_foe(testkit::sample_foe(0x20));
      foe.center.x = f32(x);
      (void)w.scene.push(std::move(foe), 1);
    }
    if (c.setup) c.setup(w);
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    const auto [d, slot] = pa::nearest_target(ctx, 1, c.mask, c.ignore_range);
    EXPECT_EQ(slot, c.want);
    EXPECT_EQ(d, c.distance < 0 ? kNone : f32(c.distance));
    EXPECT_TRUE(w.world.requests.empty()) << "no sight test outside dungeons";
  }
}

// Only an answer of exactly -1.0 means a free line. Testing for a negative number would not do,
// since -0.5 has to count as a hit.
TEST(PartyAiSearch, InSightAsksForARayOnlyInDungeons) {
  struct Case {
    const char* name;
    std::int32_t area_kind;
    float answer;
    bool want;
  } cases[] = {
      {"a field: through walls", 0, -0.5f, true},
      {"a town: through walls", 1, 3.0f, true},
      {"a dungeon: nothing hit", 2, -1.0f, true},
      {"a dungeon: -0.5 is a hit", 2, -0.5f, false},
      {"a dungeon: a hit at 0", 2, 0.0f, false},
      {"a dungeon: a hit further on", 2, 250.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w(1, 2, 3, {300});
    w.area.area_kind = c.area_kind;
    w.world.ray_answer = f32(c.answer);
    w.at(1).pos.z = f32(10.0f);
    w.at(3).pos.z = f32(-5.0f);
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::in_sight(ctx, 1, 3), c.want);
    if (c.area_kind != 2) {
      EXPECT_TRUE(w.world.requests.empty());
      continue;
    }
    ASSERT_EQ(w.world.requests.size(), 1u);
    // This refers into the request list itself, so read it before the search below, whose own
    // sight test may add a request and move the entries.
    const StageCommand& ray = w.world.requests[0];
    EXPECT_EQ(ray.kind, 16);
    EXPECT_EQ(ray.word, 8u);
    // Eye height: 0.8 of the head's word 24 (100.0) over both ends.
    EXPECT_EQ(ray.from.z, f32(90.0f));
    EXPECT_EQ(ray.to.z, f32(75.0f));
    EXPECT_EQ(ray.to.x, f32(300.0f));
    // The same wall hides the foe from the search.
    EXPECT_EQ(pa::nearest_target(ctx, 1, pa::kMaskFoes, false).second.has_value(), c.want);
  }
}

// Foes at 400 and 550 are 300 and 450 away from member 1, and the limit itself is included. With a
// shift of -200 they stand at 200 and 350, which makes 100 and 250, so both fall within 300.
TEST(PartyAiSearch, CountInRadiusCountsATargetExactlyAtTheRadius) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    float radius;
    float shift;  // where the world brings the foes, relative to their own x
    std::int32_t want;
  } cases[] = {
      {"foes: one at 300, one at 450", pa::kMaskFoes, 300.0f, 0.0f, 1},
      {"foes: just short of 300", pa::kMaskFoes, 299.99f, 0.0f, 0},
      {"foes: both", pa::kMaskFoes, 450.0f, 0.0f, 2},
      {"foes: where the world brings them", pa::kMaskFoes, 300.0f, -200.0f, 2},
      {"the party: member 2 at 100, the player not of the mask", pa::kMaskParty, 100.0f, 0.0f, 1},
      {"everybody but the player", pa::kMaskAllButPlayer, 1000.0f, 0.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w(1, 2, 3, {400, 550});
    w.world.wrap_shift_x = f32(c.shift);
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::count_in_radius(ctx, 1, c.mask, f32(c.radius)), c.want);
  }
}

// Slot 3 is 100 away and slot 4 500 away, so an answer of 4 can come only from the leader, and 3
// means that the leader's target was refused and the nearest foe taken. Berserk accepts the player
// as the leader's target, although the nearest-body search never picks the player for a berserk
// member.
TEST(PartyAiSearch, PickTargetTakesTheLeadersTargetByTheVolumesRule) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    Slot leader_target;
    bool berserk;
    Slot want;
  } cases[] = {
      {"first volume: the leader's foe", 0, 4, false, 4},
      {"first volume: not one of its own side", 0, 0, false, 3},
      {"later volumes: a foe is not taken", 1, 4, false, 3},
      {"later volumes, berserk: a fellow is", 1, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w(c.volume, 2, 3, {200, 600});
    w.ai(1).order_now = 1;
    // The leader is slot 0; its target is read from its follow record, which has to exist first.
    FollowAi::get_or_insert(w.party_ai.follow_ais, 0).target = c.leader_target;
    w.at(0).head().flags = 0x03;  // the player shares the party bit with the members
    if (c.berserk) w.at(1).cond_b_timer = 20;
    Lcg64 rand;
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::pick_target(ctx, 1, pa::kMaskFoes, true).second, std::optional<Slot>{c.want});
  }
}

// Distances for slots 3 to 6 are 350, 200, 100 and 50. Slot 5 is passed over as already poisoned,
// so the nearest so far goes from 3 to 4 to 6, and the scratch list ends up holding them in
// reverse.
TEST(PartyAiSearch, NearestForSkillSkipsCarriersAndKeepsTheCandidates) {
  PartyWorld w(1, 2, 3, {450, 300, 200, 150});
  // Slot 5 already carries the effect of condition skill 156 (poison).
  w.at(5).poison_timer = 40;
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  // Slot 9 matches no body in this scene, so a leftover entry would stand out in the checks below.
  w.party_ai.scratch.assign(3, Slot{9});
  const auto [found, slot] = pa::nearest_for_skill(ctx, 1, 156, true);
  EXPECT_TRUE(found);
  EXPECT_EQ(slot, std::optional<Slot>{6});
  // Three candidates in front of 30 further entries make 33.
  ASSERT_EQ(w.party_ai.scratch.size(), 33u);
  // Each nearer one pushed in front: 6, then 4, 3, and the old entry 0 was cleared.
  EXPECT_EQ(w.party_ai.scratch[0], std::optional<Slot>{6});
  EXPECT_EQ(w.party_ai.scratch[1], std::optional<Slot>{4});
  EXPECT_EQ(w.party_ai.scratch[2], std::optional<Slot>{3});
  EXPECT_EQ(w.party_ai.scratch[3], std::nullopt);
  // Allies: a side that takes no conditions (the player's and member 1's bits) reads
  // as carrying the effect already, so member 2 is the one.
  EXPECT_EQ(pa::nearest_for_skill(ctx, 1, 156, false).second, std::optional<Slot>{2});
  // With member 2 down no ally is left, as the player and member 1 already read as carriers.
  w.at(2).state = 2;
  EXPECT_FALSE(pa::nearest_for_skill(ctx, 1, 156, false).first);
}

// The record is looked up before any distance matters: even a count within a radius of 0 stops for
// a member that has none.
TEST(PartyAiSearchDeathTest, AMemberWithoutAnAiRecordStops) {
  PartyWorld w(1, 2, 3, {300});
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  EXPECT_DEATH(pa::nearest_target(ctx, 8, pa::kMaskFoes, false), "no entry found for key");
  EXPECT_DEATH(pa::count_in_radius(ctx, 8, pa::kMaskFoes, 0), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle
