// The background music's planning on synthetic tables, frame by frame: each case states
// the whole plan a request or a commit makes.
#include <gtest/gtest.h>

#include "plan_text.h"
#include "tovel/audio/se_messages.h"

namespace tovel::audio {
namespace {

using test::plan_text;

// Each helper runs one driver call against a fresh Plan and returns its text, so an expected
// string holds only what that call added. The state d lives on between calls, which makes the
// order of calls in a test part of the case.
struct Music {
  SoundTable table = test::music_table();
  DriverState d{nullptr, 0};

  std::string bgm(std::size_t row) {
    Plan p;
    d.request_bgm(table, table.wave[row], p);
    return plan_text(p);
  }
  std::string commit() {
    Plan p;
    d.commit(table, p);
    return plan_text(p);
  }
  std::string sq_load(const SoundScene& s) {
    Plan p;
    d.sq_load(table, s, p);
    return plan_text(p);
  }
  std::string scene(const SceneInput& in) {
    Plan p;
    d.scene_sound(table, in, p);
    return plan_text(p);
  }
  std::string ctrl(const BgmWorld& w) {
    Plan p;
    d.bgm_ctrl(w, p);
    return plan_text(p);
  }
};


// The second Port(1=100) sits right before Start(0): port 1 carries the level of binding 0, port 2
// that of binding 1, and port 3 that of binding 2.
TEST(Music, BgmWithNothingLoadedSwitchesAtOnce) {
  Music m;
  EXPECT_EQ(m.bgm(0),
            "Silence Load(4096) Effect(0) Effect(1) Silence Bind(0) Bind(1) Port(0=256) Port(1=100) Port(2=90) "
            "Port(3=80) Port(1=100) Start(0)");
  EXPECT_EQ(m.d.bgm_kind, 0);
  EXPECT_EQ(m.d.bgm_ports, 2u);
  EXPECT_EQ(m.d.area_type, 1u);
  EXPECT_FALSE(m.d.bgm_blocked);
}

// Port 1 starts at 100 and loses 10 a commit, so commit 9 sends 10 and commit 10 sends 0. Only
// then does the plan stop slot 0 and load the new set; until that point the request just waits in
// pending.
TEST(Music, BgmWhileMusicPlaysFadesTenFramesAndSwitchesAtTheTenthCommit) {
  Music m;
  m.bgm(0);
  EXPECT_EQ(m.bgm(1), "");
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.commit(), fmt::format("Port(1={})", 100 - 10 * i));
  }
  EXPECT_EQ(m.commit(),
            "Port(1=0) Port(1=0) Stop(0) Load(8192) Effect(0) Effect(1) Silence Bind(0) Bind(1) Bind(2) Port(0=256) "
            "Port(1=100) Port(2=90) Port(3=80) Port(1=100) Start(0)");
  EXPECT_EQ(m.d.pending, 0u);
  EXPECT_EQ(m.d.bgm_ports, 3u);
  // With pending cleared, a further commit must not load or start the set again.
  EXPECT_EQ(m.commit(), "");
}

// The choice depends on volume_index as well as on the kind: 47 starts binding 0 at index 1 but
// binding 1 at indexes 2 and 3.
TEST(Music, KindsSevenTwentySevenAndFortySevenStartTheSecondBinding) {
  {
    Music m;
    EXPECT_TRUE(m.bgm(2).ends_with("Port(2=90) Start(1)"));
  }
  struct Case {
    std::int32_t dt_bgm;
    std::uint8_t volume;
    const char* plan;
  } kCases[] = {
      {0, 0, "Port(1=100) Start(0)"}, {7, 0, "Port(2=90) Start(1)"},  {27, 1, "Port(2=90) Start(1)"},
      {47, 1, "Port(1=100) Start(0)"}, {47, 2, "Port(2=90) Start(1)"}, {47, 3, "Port(2=90) Start(1)"},
  };
  for (const Case& c : kCases) {
    // The trace packs both inputs into one number: 472 is kind 47 at volume index 2.
    SCOPED_TRACE(c.dt_bgm * 10 + c.volume);
    Music m;
    m.d.volume_index = c.volume;
    m.bgm(1);
    // With the slot states put to -1 by hand, bgm_ctrl has to pick the binding itself, and its
    // plan is just one level and one Start.
    m.d.slot_state = {-1, -1, -1};
    EXPECT_EQ(m.ctrl({.dt_bgm = c.dt_bgm}), c.plan);
    EXPECT_TRUE(m.d.bgm_ready);
  }
}

// A field with two sequences, in game and started.
Music in_field() {
  Music m;
  m.sq_load(sound_scene::Field{3, 0, false});
  m.d.game_started = true;
  m.ctrl({});
  return m;
}

TEST(Music, TheBattleCrossfadeRunsBothSlotsInStep) {
  Music m = in_field();
  m.d.in_battle = true;
  const std::string first = m.commit();
  EXPECT_TRUE(first.starts_with("SyncSlots")) << first;
  EXPECT_TRUE(m.d.crisis_active);
  std::string all = first;
  // With the first commit this makes 31. A commit that plans nothing would leave a trailing space
  // in the text, so ends_with also checks that the last send falls in the 31st.
  for (int i = 0; i < 30; ++i) all += " " + m.commit();
  EXPECT_TRUE(all.ends_with("Port(1=0) Stop(0) Port(2=90)")) << all;
  EXPECT_EQ(m.d.slot_state[0], 0);
  EXPECT_EQ(m.d.slot_state[1], 1);
  EXPECT_EQ(m.d.port_volume[2], 90);
  // The battle ends: the first binding comes back.
  m.d.in_battle = false;
  EXPECT_TRUE(m.commit().starts_with("SyncSlots"));
  EXPECT_FALSE(m.d.crisis_active);
}

// Each edit takes away one condition from a field that would otherwise crossfade, so a failure
// names the condition that is no longer checked.
TEST(Music, NoCrossfadeWhileRidingBeforeTheMusicIsReadyOrWithOneSequence) {
  struct Case {
    const char* name;
    void (*edit)(Music&);
  } kCases[] = {
      {"riding", [](Music& m) { m.d.riding = true; }},
      {"not ready", [](Music& m) { m.d.bgm_ready = false; }},
      {"one sequence", [](Music& m) { m.d.bgm_ports = 1; }},
      {"not crisis-enabled", [](Music& m) { m.d.crisis_enabled = false; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Music m = in_field();
    c.edit(m);
    m.d.in_battle = true;
    EXPECT_EQ(m.commit(), "");
    EXPECT_FALSE(m.d.crisis_active);
  }
}

// On a frame that sends, the recorded level is scaled by bgm_volume / 256; on a frame between
// sends it is the plain fade level. Port 1 steps by 12800 / 30 = 426: the first commit records
// 12374 >> 8 = 48, the second reaches 11948 >> 8 = 46 and sends 23. Port 2 rises by 3 a frame,
// sends 1 and then records 6.
TEST(Music, InGamePortOneRecordsTheUnscaledLevelBetweenSends) {
  Music m;
  m.d.bgm_volume = 128;
  m.sq_load(sound_scene::Field{3, 0, false});
  m.d.game_started = true;
  m.ctrl({});
  EXPECT_EQ(m.d.port_volume[1], 50);
  m.d.in_battle = true;
  // Fade 0 from 50 over 30 frames sends on odd counts, fade 1 on even ones.
  EXPECT_EQ(m.commit(), "SyncSlots Port(2=1)");
  EXPECT_EQ(m.d.port_volume[1], (12800 - 426) >> 8);
  EXPECT_EQ(m.commit(), "Port(1=23)");
  EXPECT_EQ(m.d.port_volume[1], 23);
  EXPECT_EQ(m.d.port_volume[2], 6);
}

// The levels 100, 90 and 80 are halved at once by 128 / 256. The fades are not cancelled: fade 0
// still has 7 frames to go.
TEST(Music, ABgmVolumeChangeSnapsThePortsAtTheNextCommit) {
  Music m;
  m.bgm(1);
  m.d.fade_all();
  m.d.bgm_volume = 128;
  m.d.bgm_volume_dirty = true;
  const std::string plan = m.commit();
  EXPECT_TRUE(plan.ends_with("Port(1=50) Port(2=45) Port(3=40)")) << plan;
  EXPECT_EQ(m.d.fades[0].frames, 7);
}

// The level is main * 16383 / 256, truncated, with main held to 0..256 first: 128 gives 8191 and 1
// gives 63.
TEST(Music, MainVolumeGivesTheMasterLevel) {
  struct Case {
    std::int32_t main;
    const char* plan;
  } kCases[] = {{256, "Master(16383)"}, {128, "Master(8191)"}, {1, "Master(63)"},
                {0, "Master(0)"},       {-5, "Master(0)"},     {1000, "Master(16383)"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.main);
    Music m;
    m.d.main_volume = c.main;
    m.d.main_volume_dirty = true;
    EXPECT_EQ(m.commit(), c.plan);
  }
}

// Port 2 goes out as 0 because the crossfade is enabled: the second binding is bound but stays
// silent until a battle raises it.
TEST(Music, SqLoadOfAFieldWithHodrinTakesFieldTypeElevenFirstSet) {
  Music m;
  EXPECT_EQ(m.sq_load(sound_scene::Field{3, 5, true}),
            "Silence Sync(0) Load(16384) Bind(0) Bind(1) Port(0=256) Port(1=100) Port(2=0) Port(3=80)");
  EXPECT_TRUE(m.d.crisis_enabled);
  EXPECT_EQ(m.d.area_type, 3u);
  EXPECT_EQ(m.d.bgm_kind, -1);
}

// Music is loaded first so that the fall to zero ports shows the old bindings being dropped.
TEST(Music, SqLoadOfASetTheTablesLackRestoresOnlyTheEffects) {
  Music m;
  m.bgm(0);
  const std::string plan = m.sq_load(sound_scene::Dungeon{4});
  EXPECT_TRUE(plan.ends_with("Sync(255) Port(0=256)")) << plan;
  EXPECT_EQ(m.d.bgm_ports, 0u);
  EXPECT_TRUE(m.d.bgm_blocked);
}

// One commit takes a ten-frame fade to 9, or to 8 when game_over is 1 or 3, as the fades are then
// stepped twice.
TEST(Music, OutOfTheGameTheGameOverFadesRunTwice) {
  struct Case {
    std::uint8_t game_over;
    std::int32_t frames_left;
  } kCases[] = {{0, 9}, {1, 8}, {3, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.game_over));
    Music m;
    m.bgm(0);
    m.d.fade_binding(0, 0, 10, kFadeOutAndStop);
    m.d.game_over = c.game_over;
    m.commit();
    EXPECT_EQ(m.d.fades[0].frames, c.frames_left);
  }
}

// The level depends on x too: at y -5000 it is 0 for x 0 and 48 for x -4000.
TEST(Music, TheTownAmbienceFollowsTheCameraHeight) {
  struct Case {
    std::int32_t x, y;
    std::uint8_t velocity;
  } kCases[] = {{0, -1000, 100}, {0, -5000, 0}, {-4000, -5000, 48}, {-1000, -7000, 48}, {-4000, -2000, 100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} {}", c.x, c.y));
    Music m;
    m.sq_load(sound_scene::Town{0, false});
    m.d.game_started = true;
    const SceneInput in{.camera = test::point(c.x, c.y), .town = 0};
    EXPECT_EQ(m.scene(in), "Queue(C2 01 FD 10 02 3C 00 7F 00 FD 00 02 3C 00 00 00)");
    // The first call queues the same bytes whatever the camera; its place counts only from the
    // second call, where 48 is written as 30 in hex.
    EXPECT_EQ(m.scene(in), fmt::format("Queue(FD 01 02 3C 00 3C 00 FD 00 02 3C 00 {:02X} 00)", c.velocity));
  }
}

// The level peaks at 3500 and falls off on both sides: 1750 is halfway and gives 255 / 2 = 127. At
// 0 and 7000 nothing is sent, and port 1 keeps the 0 from the first call.
TEST(Music, TheEventCameraSwellsTowardsItsHeight) {
  struct Case {
    std::int32_t y;
    const char* plan;
  } kCases[] = {{3500, "Port(1=255)"}, {1750, "Port(1=127)"}, {0, ""}, {7000, ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.y);
    Music m;
    m.sq_load(sound_scene::Event{15, 0});
    m.d.game_started = true;
    EXPECT_EQ(m.scene({.block = 0}), "Port(1=0) Start(0) Sync(0)");
    EXPECT_EQ(m.scene({.camera = test::point(0, c.y), .block = 0}), c.plan);
  }
  Music m;
  m.sq_load(sound_scene::Event{15, 0});
  m.d.game_started = true;
  m.scene({.block = 0});
  // A change of block acts once: repeating block 1 below plans nothing.
  EXPECT_EQ(m.scene({.block = 1}), "Port(2=256) SyncSlots");
  EXPECT_EQ(m.d.fades[0].mode, kFadeOutAndStop);
  EXPECT_EQ(m.scene({.block = 1}), "");
}

// The near layer starts below a distance of 1000 and ends above 1200. Between the two the current
// layer stays, so standing at the edge does not flip it back and forth.
TEST(Music, TheBreederRuleSwitchesLayersWithSlack) {
  struct Case {
    std::int32_t near_at, back_at;
    bool near, back;
  } kCases[] = {{999, 1201, true, true}, {1000, 0, false, false}, {0, 1200, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.near_at);
    Music m;
    m.sq_load(sound_scene::Town{1, false});
    EXPECT_EQ(m.d.world_mode, 3);
    m.d.game_started = true;
    EXPECT_EQ(m.scene({.coryl = test::point(c.near_at, 0), .breeder = test::point(0, 0)}), c.near ? "Port(2=0) Start(1)" : "");
    EXPECT_EQ(m.d.scene_fade, c.near);
    if (!c.near) continue;
    // The stored place holds: a later breeder position is not taken.
    EXPECT_EQ(m.scene({.coryl = test::point(c.back_at, 0), .breeder = test::point(5000, 0)}), c.back ? "Port(1=0) Start(0)" : "");
    EXPECT_EQ(m.d.scene_fade, !c.back);
  }
}

TEST(Music, GameOverRestartFadesTheMusicBackIn) {
  Music m;
  m.bgm(1);
  m.d.game_started = true;
  m.d.gate_murk(0);
  EXPECT_EQ(m.d.game_over, 1);
  EXPECT_EQ(m.d.fades[0].mode, kFadeOutAndStop);
  EXPECT_EQ(m.d.fades[2].mode, kFadeOutAndStop);
  m.d.gate_murk(1);
  // Clearing the fades and slot states by hand stands for fades that have run out and stopped
  // their slots. The next commit restarts slots 0 and 2 at level 0 and fades them up.
  m.d.fades = {};
  m.d.slot_state = {0, 0, 0};
  EXPECT_EQ(m.commit(), "Port(1=0) Start(0) Port(3=0) Start(2)");
  EXPECT_EQ(m.d.game_over, 3);
  EXPECT_EQ(m.d.fades[0].target, 100);
  EXPECT_EQ(m.d.fades[2].frames, 20);
}

}  // namespace
}  // namespace tovel::audio
