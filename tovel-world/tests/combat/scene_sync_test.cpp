#include "tovel/world/combat/scene_sync.h"

#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/data/ps2f.h"

namespace tovel::world {
namespace {

// Slots 0 (the player) and 1 (a member with a follow record and an AI record holding a
// turn), both in the party list, every synced field of slot 1 set.
struct Synced {
  battle::Scene scene;
  battle::PartyAi party_ai;

  Synced() {
    for (int i = 0; i < 2; ++i) {
      battle::Chara c = battle::Chara::new_member(battle::Param{});
      c.head().flags = i == 0 ? 0x01 : 0x02;
      scene.push(std::move(c), 0);
    }
    battle::Chara& c = scene.at(1);
    c.pos = {test::bits(1.0f), test::bits(2.0f), test::bits(3.0f), ps2f::kOne};
    c.down_level = test::bits(0.5f);
    c.state = 2;
    c.skill = 12;
    c.skill_mode = 3;
    c.motion = 9;
    c.motion_sub = 4;
    c.clip_ended = 1;
    c.party_bits = 0x45;  // mode -3 under bits kept elsewhere
    c.motion_flags = 0x8000'1F2Au;
    c.no_loss = 1;
    c.up = 1;
    battle::FollowAi& f = battle::FollowAi::entry(party_ai, 1);
    f.rot = {0, 0, test::bits(0.25f), ps2f::kOne};
    f.fade_shown = test::bits(0.5f);
    f.fade_base = test::bits(0.75f);
    f.volume.words = {1, 2, 3, 4, 5};
    f.volume.registered = 1;
    f.follow_values = {7, 8};
    battle::MemberAi ai;
    ai.turn = battle::TurnBlock{1, 0x100, 64, 3};
    party_ai.member_ais.emplace(1, ai);
  }
};

TEST(SceneSync, TheRecordCarriesWhatTheSlotItsFollowAndItsAiShare) {
  Synced s;
  const SyncRecord r = make_chara_sync(s.scene, s.party_ai, 1, true, battle::Slot{0}, 9);
  ASSERT_TRUE(r.turn);
  EXPECT_EQ(r.turn->target_angle, 0x100);
  EXPECT_EQ(r.turn_flag, 1);
  EXPECT_EQ(r.position, s.scene.at(1).pos);
  EXPECT_EQ(r.follow_head.z, test::bits(0.25f));
  EXPECT_EQ(r.fade_copies, (std::array<std::uint32_t, 2>{test::bits(0.5f), test::bits(0.75f)}));
  EXPECT_EQ(r.fade, test::bits(0.5f));
  EXPECT_EQ(r.volume.words[4], 5u);
  EXPECT_EQ(r.volume_id, 4097u);
  EXPECT_EQ(r.state, 2);
  EXPECT_EQ(r.command_code, 12);
  EXPECT_EQ(r.command_flags, 3);
  EXPECT_EQ(r.act, 9);
  EXPECT_EQ(r.act_playing, 4);
  EXPECT_EQ(r.clip_end, 1);
  EXPECT_EQ(r.follow_values, (std::array<std::int16_t, 2>{7, 8}));
  EXPECT_EQ(r.mode, -3);
  EXPECT_EQ(r.member_flag, 9);
  // 0x1F2A: bits 1, 3, 5 set of 1 to 6, and bit 12.
  EXPECT_EQ(r.act_flags, (std::array<std::uint8_t, 6>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(r.act_flag_12, 1);
  EXPECT_EQ(r.aux, 1);
  EXPECT_EQ(r.listed, 1);
  // The player's volume goes under 0 only with the player flag.
  EXPECT_EQ(make_chara_sync(s.scene, s.party_ai, 0, true, battle::Slot{0}, 0).volume_id, 0u);
  EXPECT_EQ(make_chara_sync(s.scene, s.party_ai, 0, false, battle::Slot{0}, 0).volume_id, 4096u);
}

TEST(SceneSync, ASlotWithoutFollowOrAiGivesTheDefaults) {
  Synced s;
  const SyncRecord r = make_chara_sync(s.scene, s.party_ai, 0, true, battle::Slot{0}, 1);
  EXPECT_FALSE(r.turn);
  EXPECT_EQ(r.turn_flag, 0);
  EXPECT_EQ(r.follow_head, ps2f::Vec4{});
  EXPECT_EQ(r.fade_copies, (std::array<std::uint32_t, 2>{}));
  EXPECT_EQ(r.volume.words, (std::array<std::uint32_t, 5>{0xFFFFFFFFu, 0xFFFFFFFFu, 0, ps2f::kOne, 0}));
  EXPECT_EQ(r.volume.a, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(r.volume.registered, 0);
}

TEST(SceneSync, WritingTheRecordBackChangesOnlyWhatItDoesNotKeep) {
  Synced s;
  const battle::Scene before = s.scene;
  const SyncRecord r = make_chara_sync(s.scene, s.party_ai, 1, true, battle::Slot{0}, 6);
  EXPECT_EQ(sync_chara_to_scene(s.scene, s.party_ai, r), 6);
  const battle::Chara& c = s.scene.at(1);
  EXPECT_EQ(c.pos, before.at(1).pos);
  EXPECT_EQ(c.motion_flags, before.at(1).motion_flags);
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.motion, 9);
  // The mode word keeps its three mode bits alone.
  EXPECT_EQ(c.party_bits, 0x5u);
  // The follow record takes the act and mirrors act flags 3, 5, 6 and 4.
  const battle::FollowAi& f = s.party_ai.follow_ais.at(1);
  EXPECT_EQ(f.follow_state, 9);
  EXPECT_EQ(f.moving, 1);
  EXPECT_EQ(f.running, 1);
  EXPECT_EQ(f.lit, 0);
  EXPECT_EQ(f.stopped, 0);
  EXPECT_EQ(s.scene.party, before.party);
}

TEST(SceneSync, AnEditedRecordReachesTheSlotItsFollowItsAiAndTheListing) {
  Synced s;
  SyncRecord r = make_chara_sync(s.scene, s.party_ai, 1, true, battle::Slot{0}, 1);
  r.position.x = test::bits(9.0f);
  r.state = 0;
  r.fade = ps2f::kOne;
  r.volume.registered = 0;
  r.act_flags = {0, 0, 0, 0, 0, 1};
  r.act_flag_12 = 0;
  r.turn->counter = 5;
  r.listed = 0;
  sync_chara_to_scene(s.scene, s.party_ai, r);
  const battle::Chara& c = s.scene.at(1);
  EXPECT_EQ(c.pos.x, test::bits(9.0f));
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.down_level, ps2f::kOne);
  EXPECT_EQ(c.up, 0);
  EXPECT_EQ(c.motion_flags, 0x8000'0F40u);
  EXPECT_EQ(s.party_ai.follow_ais.at(1).lit, 1);
  EXPECT_EQ(s.party_ai.member_ais.at(1).turn->counter, 5);
  EXPECT_FALSE(s.scene.contains(1));

  // Listed again; a record without a turn leaves the AI's own, and a slot without a
  // follow record gets one.
  r.listed = 1;
  r.turn.reset();
  sync_chara_to_scene(s.scene, s.party_ai, r);
  EXPECT_TRUE(s.scene.contains(1));
  EXPECT_EQ(s.party_ai.member_ais.at(1).turn->counter, 5);
  SyncRecord player = make_chara_sync(s.scene, s.party_ai, 0, true, battle::Slot{0}, 1);
  player.turn = battle::TurnBlock{};
  sync_chara_to_scene(s.scene, s.party_ai, player);
  EXPECT_TRUE(s.party_ai.follow_ais.contains(0));
  EXPECT_FALSE(s.party_ai.member_ais.contains(0));
}

TEST(SceneSyncDeathTest, ASlotPastTheSceneStops) {
  Synced s;
  EXPECT_DEATH(make_chara_sync(s.scene, s.party_ai, 5, true, std::nullopt, 1), "");
}

}  // namespace
}  // namespace tovel::world
