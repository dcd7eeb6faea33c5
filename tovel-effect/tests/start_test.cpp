// The start functions: each facade's owner and fixed arguments against recording
// stand-ins, and the starts the worlds make themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

constexpr std::string_view kOwners[] = {
    "strfx::start", "drain::start", "heal::start", "heal::start_2", "heal::start_3", "hit::start", "hit::start_2",
    "hit::start_3", "hit::start_4", "hit::start_5", "hit::near_view", "dust::start_at", "dust::start",
    "dust::start_ring", "dust::start_on_ground", "dust::start_around", "debris::start_group", "debris::start",
    "debris::start_3", "fall::start_part", "particle::start", "particle::start_2", "particle::start_3",
    "skillstart::start", "skillstart::start_2", "gimmick::start", "gimmick::start_2", "arrival::start",
    "arrival::start_2", "levelup::start", "shield::start", "shield::start_on", "pfx::start", "boss::start",
    "boss::start_2", "zenthra::start", "particle_condition_start", "particle_condition", "spell::system_of",
    "spell::step", "fall::step_task", "fall::start_boss_burst", "zenthra::start_piece", "zenthra::start_piece_at",
    "start_keyed_generator", "control_keyed_generator", "push_explosion_sprites", "starters::start_burst_pieces",
    "boss_commands_a", "boss_commands_b"};

struct Recorded {
  // Copied into a string, so the record does not depend on the call's own storage after it
  // returns.
  std::string owner;
  // fixed holds the words the start function adds itself, args the words its caller passed on; a
  // facade that mixed the two would show here.
  std::vector<std::uint32_t> fixed, args;
  bool pool = false;
  std::uint8_t draws = 0;
  std::size_t draw_count = 0;
};

// Every owner answers (true, 7) and keeps what it was handed.
struct Recorder {
  std::vector<Recorded> calls;
  KindStarts table;
  // Read at the time of each call, so a test may change it between calls. Slot 7 with started set
  // cannot be confused with a default result.
  StartResult answer{true, 7};
  Recorder() {
    for (std::string_view o : kOwners)
      table[o] = [this](Elements* pool, EffectCx& cx, const KindCall& c) {
        calls.push_back({std::string(c.owner), c.fixed, c.args, pool != nullptr, c.draws, cx.draws.size()});
        return answer;
      };
  }
};

struct StartRig : test::TaskRig {
  Recorder rec;
  explicit StartRig(bool recording = true) {
    if (recording) world.tasks.kinds = &rec.table;
  }
};

using W = std::vector<std::uint32_t>;

TEST(StartFunctions, EachFacadeCallsItsOwnerWithItsFixedArguments) {
  // Two words that appear nowhere among the fixed ones, so args shows that they passed through
  // unchanged and in order.
  const W passed{41, 42};
  struct Case {
    const char* name;
    // A std::function, since some of the lambdas capture the passed list and others capture
    // nothing.
    std::function<void(Effects&, EffectHost&)> call;
    const char* owner;
    // start_heal takes 149 from its last argument, so 150 gives 1 and 3 wraps to 0xFFFFFF6E.
    // set_condition_2 and set_condition_3 put 0 and 0xFFFFFFFF in place of the third word. In the
    // start_skill and start_skill_2 cases the row is 157, plus 7 for an index other than 1, plus
    // 14 for a nonzero last argument: index 0 with 1 gives 157 + 7 + 14 = 178. Their fifth word is
    // the argument before the last turned round, 0 arriving as 1.
    W fixed, args;
    // True where the owner must receive the element pool; the dust and shield starts, for
    // instance, hand over a null pointer.
    bool pool;
  } kCases[] = {
      {"start_drain", [&](Effects& w, EffectHost& h) { w.start_drain(h, passed); }, "drain::start", {}, passed, true},
      {"start_heal", [](Effects& w, EffectHost& h) { w.start_heal(h, 5, 150); }, "heal::start_3", {5, 1}, {}, true},
      {"start_heal wraps b", [](Effects& w, EffectHost& h) { w.start_heal(h, 5, 3); }, "heal::start_3",
       {5, std::uint32_t(3 - 149)}, {}, true},
      {"start_heal_2", [&](Effects& w, EffectHost& h) { w.start_heal_2(h, passed); }, "heal::start", {}, passed, true},
      {"start_heal_3", [](Effects& w, EffectHost& h) { w.start_heal_3(h, 5); }, "heal::start_2", {5, 0xFFFE}, {}, true},
      {"start_heal_4", [&](Effects& w, EffectHost& h) { w.start_heal_4(h, passed); }, "heal::start_3", {}, passed,
       true},
      {"start_heal_5", [](Effects& w, EffectHost& h) { w.start_heal_5(h, 5); }, "heal::start_2", {5, 0xFFFD}, {}, true},
      {"start_heal_6", [](Effects& w, EffectHost& h) { w.start_heal_6(h, 5); }, "heal::start_2", {5, 0xFFFF}, {}, true},
      {"start_hit", [&](Effects& w, EffectHost& h) { w.start_hit(h, 1, 2, passed); }, "hit::start_4", {1, 2}, passed,
       true},
      {"start_hit_2", [&](Effects& w, EffectHost& h) { w.start_hit_2(h, 4, passed); }, "hit::start_5", {4, 4}, passed,
       true},
      {"start_hit_3", [&](Effects& w, EffectHost& h) { w.start_hit_3(h, 4, passed); }, "hit::start_3",
       {4, 150, 60, 1, 206, 0}, passed, true},
      {"start_hit_4", [&](Effects& w, EffectHost& h) { w.start_hit_4(h, passed); }, "hit::start", {}, passed, true},
      {"start_hit_5", [&](Effects& w, EffectHost& h) { w.start_hit_5(h, 4, passed); }, "hit::start_3",
       {4, 151, 59, 0}, passed, true},
      {"start_hit_6", [&](Effects& w, EffectHost& h) { w.start_hit_6(h, passed); }, "hit::start_2", {}, passed, true},
      {"start_hit_7", [&](Effects& w, EffectHost& h) { w.start_hit_7(h, 4, passed); }, "hit::start_3",
       {4, 152, 207, 1, 208, 1}, passed, true},
      {"start_dust_2", [&](Effects& w, EffectHost& h) { w.start_dust_2(h, passed); }, "dust::start", {1}, passed,
       false},
      {"start_dust_3", [&](Effects& w, EffectHost& h) { w.start_dust_3(h, passed); }, "dust::start", {0}, passed,
       false},
      {"start_dust_4", [&](Effects& w, EffectHost& h) { w.start_dust_4(h, passed); }, "dust::start_ring", {}, passed,
       false},
      {"start_dust_5", [&](Effects& w, EffectHost& h) { w.start_dust_5(h, passed); }, "dust::start_on_ground", {},
       passed, false},
      {"start_dust_6", [&](Effects& w, EffectHost& h) { w.start_dust_6(h, passed); }, "dust::start_around", {},
       passed, false},
      {"start_debris", [&](Effects& w, EffectHost& h) { w.start_debris(h, passed); }, "debris::start_group", {},
       passed, true},
      {"start_particles_6", [&](Effects& w, EffectHost& h) { w.start_particles_6(h, passed); }, "particle::start_2",
       {}, passed, false},
      {"start_particles_7", [&](Effects& w, EffectHost& h) { w.start_particles_7(h, passed); }, "particle::start_3",
       {}, passed, true},
      {"start_particles_8", [&](Effects& w, EffectHost& h) { w.start_particles_8(h, passed); }, "particle::start", {},
       passed, false},
      {"set_condition", [](Effects& w, EffectHost& h) { w.set_condition(h, 3, 9); }, "particle_condition_start",
       {3, 9}, {}, true},
      {"set_condition_2", [](Effects& w, EffectHost& h) { w.set_condition_2(h, {1, 2, 3}); }, "particle_condition",
       {1, 2, 0}, {}, true},
      {"set_condition_3", [](Effects& w, EffectHost& h) { w.set_condition_3(h, {1, 2, 3}); }, "particle_condition",
       {1, 2, 0xFFFFFFFFu}, {}, true},
      {"start_skill index 1", [](Effects& w, EffectHost& h) { w.start_skill(h, 3, 1, 0, 0); }, "skillstart::start_2",
       {3, 157, 0, 0, 1, 0}, {}, true},
      {"start_skill index 1 with b", [](Effects& w, EffectHost& h) { w.start_skill(h, 3, 1, 1, 1); },
       "skillstart::start_2", {3, 171, 0, 0, 0, 1}, {}, true},
      {"start_skill negative", [](Effects& w, EffectHost& h) { w.start_skill(h, 3, -1, 0, 0); },
       "skillstart::start_2", {3, 164, 0, 0xFFFFFFFFu, 1, 0}, {}, true},
      {"start_skill_2 flagged", [](Effects& w, EffectHost& h) { w.start_skill_2(h, 3, 0x40002, 1, 0, 0); },
       "skillstart::start_2", {3, 157, 0x40002, 0, 1, 0}, {}, true},
      {"start_skill_2 class 3", [](Effects& w, EffectHost& h) { w.start_skill_2(h, 3, 0x40002, 0, 1, 1); },
       "skillstart::start_2", {3, 178, 0x40002, 3, 0, 1}, {}, true},
      {"start_skill_3", [](Effects& w, EffectHost& h) { w.start_skill_3(h, 3, 8, 0); }, "skillstart::start_2",
       {3, 164, 8, 1, 1, 0}, {}, true},
      {"start_skill_3 with b", [](Effects& w, EffectHost& h) { w.start_skill_3(h, 3, 8, 2); }, "skillstart::start_2",
       {3, 178, 8, 1, 1, 2}, {}, true},
      {"start_skill_4", [&](Effects& w, EffectHost& h) { w.start_skill_4(h, passed); }, "skillstart::start",
       {83, 30, 0xFFFFFFFFu, 83}, passed, true},
      {"start_skill_5", [&](Effects& w, EffectHost& h) { w.start_skill_5(h, passed); }, "skillstart::start",
       {84, 30, 0xFFFFFFFFu, 84}, passed, true},
      {"start_gimmick", [&](Effects& w, EffectHost& h) { w.start_gimmick(h, passed); }, "gimmick::start", {}, passed,
       true},
      {"start_gimmick_2", [&](Effects& w, EffectHost& h) { w.start_gimmick_2(h, passed); }, "gimmick::start_2", {},
       passed, true},
      {"start_arrival", [&](Effects& w, EffectHost& h) { w.start_arrival(h, passed); }, "arrival::start_2", {},
       passed, true},
      {"start_arrival_2", [&](Effects& w, EffectHost& h) { w.start_arrival_2(h, passed); }, "arrival::start", {},
       passed, true},
      {"start_levelup", [&](Effects& w, EffectHost& h) { w.start_levelup(h, passed); }, "levelup::start", {}, passed,
       true},
      {"start_shield", [&](Effects& w, EffectHost& h) { w.start_shield(h, passed); }, "shield::start", {}, passed,
       false},
      {"start_shield_2", [&](Effects& w, EffectHost& h) { w.start_shield_2(h, passed); }, "shield::start_on", {},
       passed, false},
      {"start_pfx", [&](Effects& w, EffectHost& h) { w.start_pfx(h, passed); }, "pfx::start", {0xFFFFFFFFu}, passed,
       true},
      {"start_boss", [](Effects& w, EffectHost& h) { w.start_boss(h); }, "boss::start", {}, {}, true},
      {"start_boss_2", [&](Effects& w, EffectHost& h) { w.start_boss_2(h, passed); }, "boss::start_2", {}, passed,
       true},
      {"start_zenthra", [&](Effects& w, EffectHost& h) { w.start_zenthra(h, passed); }, "zenthra::start", {}, passed,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so no mark or call left by an earlier one can refuse this start or
    // stand at the front of the list.
    StartRig rig;
    c.call(rig.world, rig.host);
    // Fatal, because front() on an empty list is undefined. It ends the whole test, so later cases
    // do not run after it.
    ASSERT_FALSE(rig.rec.calls.empty());
    // The table describes the first call. start_hit_5 calls hit::near_view after hit::start_3, so
    // reading the last call would check the wrong owner.
    const Recorded& r = rig.rec.calls.front();
    EXPECT_EQ(r.owner, c.owner);
    EXPECT_EQ(r.fixed, c.fixed);
    EXPECT_EQ(r.args, c.args);
    EXPECT_EQ(r.pool, c.pool);
  }
}

// A start without an owner must leave nothing behind: the result is the default one, no boss entry
// is added, and a hit does not mark its attacker, since a mark would block that character's next
// hit although no effect was shown.
TEST(StartFunctions, AKindNotBuiltYetStartsNothing) {
  StartRig rig(false);
  const W passed{1};
  EXPECT_EQ(rig.world.start_boss_2(rig.host, passed), (StartResult{}));
  const W simulation{6};  // a boss request whose records are not in
  EXPECT_EQ(rig.world.start_zenthra(rig.host, simulation), (StartResult{}));
  EXPECT_TRUE(rig.world.boss_fx.entries.empty());
  EXPECT_EQ(rig.world.start_hit(rig.host, 1, 2, passed), (StartResult{}));
  EXPECT_FALSE(rig.world.marks.find(1).found);
  // A second call of the same owner is as quiet as the first.
  EXPECT_EQ(rig.world.start_boss_2(rig.host, passed), (StartResult{}));
}

TEST(StartFunctions, TheCutSceneStartsCallTheirOwnerOrStartTheirOwnElement) {
  auto world = test::fixture_stream_world();
  Recorder rec;
  // There is no rig around the stream world, so the table is hooked up by hand.
  world.tasks.kinds = &rec.table;
  test::TaskHost host;
  const W passed{9};
  EXPECT_EQ(world.start_strfx(host, passed), (StartResult{true, 7}));
  EXPECT_EQ(rec.calls.at(0).owner, "strfx::start");
  EXPECT_TRUE(rec.calls.at(0).pool);
  // This start fills a slot in the world's own pool, so the result's slot can be looked up there.
  // The third argument becomes the z offset and does not change the position.
  const StartResult r = world.start_strfx_2(host, point(1, 2, 3), bits(40), 1, 33);
  ASSERT_TRUE(r.started);
  const Element& e = world.elements.at(r.slot);
  EXPECT_EQ(e.effect_id, negative_id(2));
  EXPECT_EQ(e.life, 50);
  EXPECT_EQ(e.position, point(1, 2, 3));
  EXPECT_EQ(e.offset.z, bits(40));
  EXPECT_EQ(e.own_priority, 33);
  // The priority is stored for a flag of 1 but not for 2, so the flag is compared with a value and
  // not just taken as true or false.
  const StartResult unflagged = world.start_strfx_2(host, point(1, 2, 3), bits(40), 2, 44);
  EXPECT_NE(world.elements.at(unflagged.slot).own_priority, 44);
}

// Size -1 asks for the character's size class: classes 4, 3 and 1 give ids 12, 13 and 14, and
// class 2 has none. Sizes from 0 up ignore the class, so 0 gives 12, 2 gives 14, and 3 is past the
// end. Size -2 starts nothing even with class 4, which has an id, so a negative size does not by
// itself mean a lookup.
TEST(StartFunctions, DrainPicksItsSizeFromTheCharactersClass) {
  struct Case {
    const char* name;
    std::int32_t size;
    std::uint32_t size_class;
    bool started;
    EffectId id;
  } kCases[] = {
      {"class 4", -1, 4, true, 12}, {"class 3", -1, 3, true, 13},  {"class 1", -1, 1, true, 14},
      {"class 2", -1, 2, false, 0}, {"size 0", 0, 9, true, 12},    {"size 2", 2, 9, true, 14},
      {"size 3", 3, 9, false, 0},   {"size -2", -2, 4, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartRig rig;
    rig.host.size_class[6] = c.size_class;
    rig.host.position[6] = point(5, 6, 7);
    const StartResult r = rig.world.start_drain_2(rig.host, 6, c.size);
    ASSERT_EQ(r.started, c.started);
    // A refused start must give back the whole default result, and there is no element to look at,
    // so the case ends here.
    if (!c.started) {
      EXPECT_EQ(r, (StartResult{}));
      continue;
    }
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.effect_id, c.id);
    EXPECT_EQ(e.position, point(5, 6, 7));
    EXPECT_EQ(e.anchor, point(5, 6, 7));
    EXPECT_EQ(e.marked, 1u);
    EXPECT_EQ(e.marked_chara, 6);
  }
}

TEST(StartFunctions, APgStartMarksItsCharacterForTwoSeconds) {
  StartRig rig;
  rig.host.position[3] = point(1, 1, 1);
  // start_pg builds its element in the world's pool, so the slot comes from there and not from the
  // recorder's answer of 7.
  const StartResult r = rig.world.start_pg(rig.host, 3);
  ASSERT_TRUE(r.started);
  const Element& e = rig.world.elements.at(r.slot);
  EXPECT_EQ(e.effect_id, negative_id(7));
  // 120 frames are two seconds at 60 frames a second.
  EXPECT_EQ(e.life, 120);
  EXPECT_EQ(e.marked_chara, 3);
  EXPECT_EQ(e.anchor, point(1, 1, 1));
}

// Each burst takes one battle random, read as a signed fraction of half a turn: 0x40000000 is half
// of 2^31 and gives pi/2, 0xC0000000 gives -pi/2, and 0x7FFFFFFF rounds to pi. A count of zero
// must take no random, or the battle sequence would move on for an effect that draws nothing.
TEST(StartFunctions, DustBurstsEachTurnByTheirOwnBattleRandom) {
  {
    StartRig rig;
    rig.world.start_dust(rig.host, point(1, 2, 3), 0, bits(2), 5, 6);
    EXPECT_TRUE(rig.rec.calls.empty());
    EXPECT_EQ(rig.host.battle_draws, 0u);
  }
  StartRig rig;
  const W randoms{0x40000000u, 0xC0000000u, 0x7FFFFFFFu};
  rig.host.battle = randoms;
  rig.world.start_dust(rig.host, point(1, 2, 3), 3, bits(2), 5, 6);
  ASSERT_EQ(rig.rec.calls.size(), 3u);
  const float angles[] = {1.5707964f, -1.5707964f, 3.1415927f};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const W& f = rig.rec.calls[i].fixed;
    // 4 words of position, 16 of matrix and 5 more make 25; the checks below index into the list,
    // so a wrong size has to stop here.
    ASSERT_EQ(f.size(), 4u + 16u + 5u);
    EXPECT_EQ(W(f.begin(), f.begin() + 4), (W{bits(1), bits(2), bits(3), ps2f::kOne}));
    // The comparison is made on the words, not with a tolerance, so a last-bit difference in the
    // angle or the rotation fails.
    const ps2f::Mat4 want = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), bits(angles[i]));
    EXPECT_EQ(battle_angle(randoms[i]), bits(angles[i]));
    // The matrix lies row by row after the position: row 1, lane 2 is word 4 + 4 + 2 = 10.
    for (int row = 0; row < 4; ++row)
      for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(f[std::size_t(4 + row * 4 + lane)], want[row][lane]);
    // start_dust supplies the 20 and the 1 itself; the caller's 2, 5 and 6 follow them.
    EXPECT_EQ(W(f.end() - 5, f.end()), (W{bits(20), bits(1), bits(2), 5, 6}));
  }
}

// A missing attacker, a missing target or an attacker already marked is turned away before the
// owner is called. The mark goes on the attacker and depends on the owner accepting, so character
// 1 cannot start a second hit while it is marked.
TEST(StartFunctions, AHitNeedsBothCharactersAndAnUnmarkedAttacker) {
  StartRig rig;
  rig.host.present[9] = false;
  EXPECT_FALSE(rig.world.start_hit(rig.host, 9, 2, {}).started);
  EXPECT_FALSE(rig.world.start_hit(rig.host, 2, 9, {}).started);
  EXPECT_TRUE(rig.rec.calls.empty());
  EXPECT_EQ(rig.world.start_hit(rig.host, 1, 2, {}), (StartResult{true, 7}));
  EXPECT_TRUE(rig.world.marks.find(1).found);
  EXPECT_FALSE(rig.world.start_hit(rig.host, 1, 2, {}).started);
  EXPECT_EQ(rig.rec.calls.size(), 1u);
  // A start the owner refuses marks nobody.
  rig.rec.answer = {};
  // A new attacker, because character 1 is still marked and would be refused for that reason
  // instead.
  EXPECT_FALSE(rig.world.start_hit(rig.host, 3, 2, {}).started);
  EXPECT_FALSE(rig.world.marks.find(3).found);
}

// Characters 100 to 119 take all 20 marks. The next hit, by 200, still reaches the owner and
// succeeds but leaves no mark, so a full table costs the guard against repeats and not the effect.
TEST(StartFunctions, AHitStillStartsOnceTheMarksAreFull) {
  StartRig rig;
  for (std::uint32_t c = 0; c < 20; ++c) ASSERT_TRUE(rig.world.start_hit(rig.host, 100 + c, 2, {}).started);
  EXPECT_TRUE(rig.world.start_hit(rig.host, 200, 2, {}).started);
  EXPECT_FALSE(rig.world.marks.find(200).found);
}

// The screen request appears in the world's list alone, unlike that of request_7, which also goes
// to the host. Code that reads just the host's requests does not see it.
TEST(StartFunctions, TheNearHitListsAScreenRequestWithoutHandingItToTheHost) {
  StartRig rig;
  rig.world.start_hit_5(rig.host, 4, {});
  ASSERT_EQ(rig.world.requests.size(), 1u);
  EXPECT_EQ(rig.world.requests[0], (HostRequest{{tag::kScreen, 0, 2, 2, 0}}));
  EXPECT_TRUE(rig.host.requests.empty());
  // The second call, because hit::start_3 comes first.
  EXPECT_EQ(rig.rec.calls.at(1).owner, "hit::near_view");
}

// Index 1 to 3 gives texture 101 + index, so 2 gives 103. Indices 0, 4 and 7 leave the override at
// -1, and the start still makes its generator.
TEST(StartFunctions, ChargeParticlesOverrideTheirTextureByIndex) {
  struct Case {
    std::uint32_t index;
    std::int16_t texture;
  } kCases[] = {{0, -1}, {1, 102}, {2, 103}, {3, 104}, {4, -1}, {7, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    StartRig rig;
    const std::int32_t id = rig.world.start_particles_2(rig.host, point(1, 2, 3), 77, c.index);
    const particle::Generator* g = rig.world.particles.find_generator(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->texture_override, c.texture);
    EXPECT_EQ(g->row.reference, 238u);
    EXPECT_EQ(g->condition.kind, 0);
    EXPECT_EQ(g->condition.code, 480);
    // The third argument travels in the condition's index, next to the fixed code 480.
    EXPECT_EQ(g->condition.index, 77u);
    EXPECT_EQ(g->position, point(1, 2, 3));
  }
}

TEST(StartFunctions, TheOtherParticleStartsUseTheirRows) {
  StartRig rig;
  Effects& w = rig.world;
  // Returns a copy, so a check does not hold on to storage that later starts may change.
  const auto gen = [&](std::int32_t id) { return *w.particles.find_generator(id); };
  EXPECT_EQ(gen(w.start_particles(rig.host, point(0, 0), 5)).row.reference, 125u);
  EXPECT_EQ(gen(w.start_particles_3(rig.host, point(0, 0), 5)).row.reference, 122u);
  const particle::Generator low = gen(w.start_particles_4(rig.host, point(1, 2, 3), bits(50)));
  EXPECT_EQ(low.row.reference, 129u);
  // The height is half the last argument, 50 / 2 = 25; the given z of 3 is replaced, not added to.
  EXPECT_EQ(low.position, point(1, 2, 25));
  EXPECT_EQ(low.condition.kind, -1);
  const particle::Generator plain = gen(w.start_particles_5(rig.host, point(1, 2, 3)));
  EXPECT_EQ(plain.row.reference, 94u);
  EXPECT_EQ(plain.condition.kind, -1);
}

// The third start reuses id 10, so the older entry goes and the new one is added at the back,
// leaving 11 first and 10 second. A lookup by id therefore finds one cast, with the newer spell.
TEST(StartFunctions, ASecondCastOfAnIdReplacesTheFirst) {
  StartRig rig;
  Effects& w = rig.world;
  w.tasks.tables.elements = {0, 0x10, 0x20};
  rig.host.position[1] = point(1, 1, 1);
  rig.host.height[1] = bits(60);
  rig.host.position[2] = point(2, 2, 2);
  // The last four arguments are two pairs, each a flag and a character: first the caster, then the
  // target.
  w.start_spell_2(rig.host, 10, 1, 0, 1, 1, 1, 2);
  w.start_spell_2(rig.host, 11, 2, 0, 0, 0, 0, 0);
  w.start_spell_2(rig.host, 10, 2, 3, 0, 0, 1, 2);
  ASSERT_EQ(w.tasks.spells.size(), 2u);
  EXPECT_EQ(w.tasks.spells[0].id, 11u);
  const SpellCast& c = w.tasks.spells[1];
  EXPECT_EQ(c.id, 10u);
  EXPECT_EQ(c.spell, 2);
  EXPECT_EQ(c.release_mode, 3u);
  EXPECT_EQ(c.element, 0x20u);
  // Without a caster the height is 200. Cast 12 below has character 1 as its caster and takes that
  // character's 60.
  EXPECT_EQ(c.height, bits(200));
  EXPECT_EQ(c.aim, point(2, 2, 2));
  EXPECT_EQ(c.fixed_aim, (ps2f::Vec4{}));  // volume 0 keeps no fixed aim
  EXPECT_EQ(c.caster_position, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(c.second, (ps2f::Vec4{}));
  EXPECT_EQ(c.live, 1u);
  ASSERT_TRUE(w.find_owner_entry(10));
  EXPECT_EQ(w.find_owner_entry(10)->spell, 2);
  EXPECT_FALSE(w.find_owner_entry(12));
  // Spell 9 lies past the three entries of the element table and gets element 0.
  w.start_spell_2(rig.host, 12, 9, 0, 1, 1, 0, 0);
  EXPECT_EQ(w.tasks.spells.back().height, bits(60));
  EXPECT_EQ(w.tasks.spells.back().element, 0u);
  // Away from the first volume the aim is fixed where the target stood.
  w.files.volume = 1;
  w.start_spell_2(rig.host, 13, 0, 0, 0, 0, 1, 2);
  EXPECT_EQ(w.tasks.spells.back().fixed_aim, point(2, 2, 2));
  rig.host.present[2] = false;
  // The target is asked for but not present, so the aim falls back to the origin with w at one.
  w.start_spell_2(rig.host, 14, 0, 0, 0, 0, 1, 2);
  EXPECT_EQ(w.tasks.spells.back().aim, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
}

// Releasing a cast clears its live flag and leaves the entry in place while the list holds 64 or
// fewer. With 65 the dead entry is dropped, so the list shrinks to 64 and cast 5 can no longer be
// found. The newest cast stays at the back in both cases.
TEST(StartFunctions, ReleasedCastsAreCompactedOnlyAboveSixtyFour) {
  struct Case {
    std::uint32_t casts;
    std::size_t kept;
    bool released_kept;
  } kCases[] = {{64, 64, true}, {65, 64, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.casts);
    StartRig rig;
    for (std::uint32_t i = 0; i < c.casts; ++i) rig.world.start_spell_2(rig.host, i, 0, 0, 0, 0, 0, 0);
    rig.world.release_owner(5);
    EXPECT_EQ(rig.world.tasks.spells.size(), c.kept);
    const auto released = rig.world.find_owner_entry(5);
    EXPECT_EQ(released.has_value(), c.released_kept);
    if (released) {
      EXPECT_EQ(released->live, 0u);
    }
    EXPECT_EQ(rig.world.tasks.spells.back().id, c.casts - 1);
  }
}

// start_spell finds the cast by id, asks spell::system_of about its spell number, and takes the
// slot of the answer as the system: 1 goes to spell::step and 9 to fall::step_task, while 255 ends
// in false. An id without a cast gives false too.
TEST(StartFunctions, ACastIsSteppedByItsSpellSystem) {
  StartRig rig;
  Effects& w = rig.world;
  EXPECT_FALSE(w.start_spell(rig.host, 3));
  // Cast 2 stands first in the list with spell 0, so picking the wrong entry would show as a fixed
  // word of 0 in place of 7.
  w.start_spell_2(rig.host, 2, 0, 0, 0, 0, 0, 0);
  w.start_spell_2(rig.host, 3, 7, 0, 0, 0, 0, 0);
  // One answer serves both calls, first as the system number and then as the result of the step.
  rig.rec.answer = {true, 1};
  EXPECT_TRUE(w.start_spell(rig.host, 3));
  ASSERT_EQ(rig.rec.calls.size(), 2u);
  EXPECT_EQ(rig.rec.calls[0].owner, "spell::system_of");
  EXPECT_EQ(rig.rec.calls[0].fixed, W{7});
  EXPECT_EQ(rig.rec.calls[1].owner, "spell::step");
  EXPECT_EQ(rig.rec.calls[1].fixed, W{1});
  rig.rec.answer = {true, 255};
  EXPECT_FALSE(w.start_spell(rig.host, 3));
  rig.rec.answer = {true, 9};
  EXPECT_TRUE(w.start_spell(rig.host, 3));
  EXPECT_EQ(rig.rec.calls.back().owner, "fall::step_task");
}

// A boss start empties the extra list before its owner draws into it: one stale draw followed by
// two starts still ends at a size of 1.
TEST(StartFunctions, BossStartsDrawIntoTheExtraListAndTheFinalBossIntoNone) {
  StartRig rig;
  Effects& w = rig.world;
  w.extra_draws.push_back(SpriteDraw{});
  // Replaces the recorder's entry with an owner that draws once, so the list sizes tell where
  // cx.draws leads.
  rig.rec.table["boss::start"] = [](Elements*, EffectCx& cx, const KindCall&) {
    cx.draws.push_back(SpriteDraw{});
    return StartResult{true, 0};
  };
  rig.rec.table["zenthra::start"] = rig.rec.table["boss::start"];
  w.start_boss(rig.host);
  w.start_boss(rig.host);
  EXPECT_EQ(w.extra_draws.size(), 1u);
  // The same drawing owner now stands behind start_zenthra, yet its draw turns up in neither list.
  w.start_zenthra(rig.host, {});
  EXPECT_EQ(w.extra_draws.size(), 1u);
  EXPECT_TRUE(w.element_draws.empty());
}

TEST(StartFunctions, TheSignalRequestGoesToTheHostAndTheList) {
  StartRig rig;
  rig.world.request_7(rig.host, 99);
  const HostRequest want{{tag::kSignal, 99}};
  ASSERT_EQ(rig.host.requests.size(), 1u);
  EXPECT_EQ(rig.host.requests[0], want);
  EXPECT_EQ(rig.world.requests.back(), want);
}

// variant picks the owner, and variant 3 picks again by inner. For a piece, code 5 goes through
// while code 16 is dropped before an owner is called.
TEST(StartFunctions, EffectCommandsGoToTheirOwners) {
  struct Case {
    const char* name;
    EffectCommand command;
    const char* owner;  // none: nothing is called
  } kCases[] = {
      {"boss burst", {.variant = 0, .count = 3}, "fall::start_boss_burst"},
      {"piece", {.variant = 1, .code = 5}, "zenthra::start_piece"},
      {"piece 16 starts nothing", {.variant = 1, .code = 16}, nullptr},
      {"piece at", {.variant = 2, .code = 5}, "zenthra::start_piece_at"},
      {"keyed generator", {.variant = 3, .inner = 1}, "start_keyed_generator"},
      {"keyed control", {.variant = 3, .inner = 2}, "control_keyed_generator"},
      {"explosion sprites", {.variant = 3, .inner = 3}, "push_explosion_sprites"},
      {"dust ring", {.variant = 3, .inner = 5}, "dust::start_at"},
      {"burst pieces", {.variant = 5}, "starters::start_burst_pieces"},
      {"set a", {.variant = 6}, "boss_commands_a"},
      {"set b", {.variant = 7}, "boss_commands_b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartRig rig;
    rig.world.start_starter_3(rig.host, 1, 2, 3, c.command);
    if (c.owner == nullptr) {
      EXPECT_TRUE(rig.rec.calls.empty());
      continue;
    }
    ASSERT_FALSE(rig.rec.calls.empty());
    EXPECT_EQ(rig.rec.calls[0].owner, c.owner);
  }
  StartRig rig;
  rig.world.start_starter_3(rig.host, 1, 2, 3, {.variant = 3, .inner = 5});
  // One command makes 30 dust starts and takes 30 battle randoms, so a change in the count would
  // also shift the later draws of the battle sequence.
  EXPECT_EQ(rig.rec.calls.size(), 30u);
  EXPECT_EQ(rig.host.battle_draws, 30u);
}

}  // namespace
}  // namespace tovel::effect
