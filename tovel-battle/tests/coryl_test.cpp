/*
 * Sends battle notes through the coryl handlers on a small scripted scene and checks where they
 * end up. PlayerFight owns the scene, the party AI, the scripted draws and a RecordingHost, and
 * its cx() binds them into the context the handlers take. A note can leave its trace in the host's
 * log, in the host's list of passed notes, in the scene's slots, or in the party AI's board,
 * inboxes and records. Table tests build a fresh PlayerFight for each row, so nothing posted by
 * one row can reach the next.
 */
#include "tovel/battle/coryl.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"

namespace tovel::battle {
namespace coryl_test {

// The numbers follow the order in which PlayerFight adds its slots: member, member, foe, member.
// Reordering the builder calls there changes which slot these names stand for.
constexpr Slot kPlayer = 0, kMember = 1, kFoe = 2, kLoner = 3;

// The world as the player's notes reach it: each stage command, volume change and
// action question written down, each note passed on kept.
class RecordingHost final : public CorylHost {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act(const StageCommand& c, const FrameInfo&) override {
    // The tests compare these texts word for word, so changing the format means changing the
    // expected logs with it.
    log.push_back(fmt::format("act {} slot {}", c.kind, c.slot));
    return 0;
  }
  std::uint32_t act_in_frame(const StageCommand& c, const FrameInfo&) override {
    // The slot is left out, so this log line cannot tell which slot the command named.
    log.push_back(fmt::format("act in frame {}", c.kind));
    return 0;
  }
  Bytes chara_name(Slot) const override { return {}; }
  void set_volume(Slot slot, HitVolume& volume, bool on) override {
    log.push_back(fmt::format("volume {} {}", slot, on ? "on" : "off"));
    // The volume comes by reference and the flag is written into it. The test of the player's
    // volume notes reads it back from the follow record, as 1 and then as 0.
    volume.registered = on ? 1 : 0;
  }
  void player_command(const PlayerNote& note) override { passed.push_back(note); }
  std::uint32_t current_action(const Scene&, Slot slot) override {
    log.push_back(fmt::format("action of {}", slot));
    // The answer is whatever the test put in the field, 0 by default. The test of the raised notes
    // sets 1 to have an attack running.
    return action;
  }

  std::vector<std::string> log;
  std::vector<PlayerNote> passed;
  std::uint32_t action = 0;
};

// The player in slot 0; a member with its AI record in 1; a foe in 2; a member without
// an AI record in 3. The rumble strengths are 11, 22 and 33.
struct PlayerFight {
  Tables tables = testkit::tables();
  CorylData data{.clips = {}, .walk_speed = 0, .rumble = {11, 22, 33}};
  Scene scene;
  Party party = Party::none();
  PartyAi party_ai;
  testkit::ScriptedRand rand;
  RecordingHost host;
  std::uint16_t member_id = 0;

  explicit PlayerFight(const std::vector<std::uint32_t>& draws = {}) : rand(draws) {
    testkit::SceneBuilder b;
    b.member(testkit::sample_param(1));
    b.last().head().flags = 0x01;
    b.member(testkit::sample_param(2));
    b.last().head().flags = 0x02;
    b.foe(testkit::sample_foe(0x20));
    b.member(testkit::sample_param(3));
    b.last().head().flags = 0x04;
    scene = b.build();
    party_ai.member_ais[kMember] = MemberAi{};
    // Messages name their sender and recipient by this id but their subject by slot, so the tests
    // keep the id for comparison and don't use kMember in its place.
    member_id = party_ai.add_member(kMember);
  }
  // The context works on the fixture's own objects: tests call a handler through it, then read
  // f.scene, f.party_ai and f.host. The fixture must therefore outlive the context.
  CorylCx cx() { return CorylCx{tables, data, scene, party, party_ai, rand, host}; }
  void note(const BattleNote& n) {
    CorylCx c = cx();
    coryl::handle_note(c, kPlayer, n);
  }
  // Counts by in_use alone, whatever the kind: 1 after a greeting was posted, 0 after a hit report
  // was posted and delivered in the same call.
  std::size_t busy() const {
    std::size_t n = 0;
    for (const BoardMessage& m : party_ai.board) n += m.in_use != 0 ? 1 : 0;
    return n;
  }
};

// The amount picks the strength in steps: 1 and 9 give 11, 10 and 99 give 22, 100 gives 33. Zero
// and negative amounts stay silent. So does act 14 with 50 damage, an amount that lies in the
// medium step.
TEST(CorylNotes, ADamageNoteRumblesByItsAmountInsteadOfGoingOn) {
  struct Case {
    const char* name;
    std::int32_t amount;
    std::uint16_t act;
    // Empty means that nothing at all is passed on, not a rumble of strength 0.
    std::optional<std::uint32_t> rumble;
  } kCases[] = {
      {"9: light", 9, 2, 11u},
      {"1: light", 1, 2, 11u},
      {"10: medium", 10, 2, 22u},
      {"99: medium", 99, 2, 22u},
      {"100: heavy", 100, 2, 33u},
      {"0: none", 0, 2, std::nullopt},
      {"-5: none", -5, 2, std::nullopt},
      {"a thrown body: none", 50, 14, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFight f;
    f.note(note::DamageActuate{c.act, c.amount});
    if (!c.rumble) {
      EXPECT_TRUE(f.host.passed.empty()) << "the damage note itself never goes on";
      continue;
    }
    ASSERT_EQ(f.host.passed.size(), 1u);
    EXPECT_EQ(f.host.passed[0].kind, coryl::kRumbleNote);
    // A rumble is a note of the player's own making: it carries no battle note, just its kind and
    // the strength in values[0].
    EXPECT_FALSE(f.host.passed[0].note.has_value());
    EXPECT_EQ(f.host.passed[0].values[0], *c.rumble);
  }
}

// A note can be carried out (a log line), passed on unchanged, or dropped with neither, as happens
// to kind 35 for a slot without an AI record. Log and passed are checked in each row, so a note
// that is carried out and also passed on fails.
TEST(CorylNotes, EachKindIsCarriedOutOrPassedOnByWhomItNames) {
  struct Case {
    const char* name;
    BattleNote note;
    std::vector<std::string> log;
    bool passed;
  } kCases[] = {
      {"21 naming a slot runs the stage's command 0", note::CancelAttack{Who::chara(kFoe)}, {"act 0 slot 2"}, false},
      {"21 naming nobody", note::CancelAttack{Who::nobody()}, {}, true},
      {"22 for the player", note::HitEnable{Who::chara(kPlayer)}, {"volume 0 on"}, false},
      {"23 for the player", note::HitDisable{Who::chara(kPlayer)}, {"volume 0 off"}, false},
      {"22 for another slot", note::HitEnable{Who::chara(kMember)}, {}, true},
      {"23 for another slot", note::HitDisable{Who::chara(kFoe)}, {}, true},
      {"35 naming nobody", note::TalkOff{Who::nobody()}, {}, true},
      {"35 for a slot without an AI record", note::TalkOff{Who::chara(kLoner)}, {}, false},
      {"a kind of no routing of its own", note::Critical{Who::chara(kFoe)}, {}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFight f;
    f.note(c.note);
    EXPECT_EQ(f.host.log, c.log);
    // Has to be an ASSERT: the checks below index passed[0], which must not be read when the list
    // is empty.
    ASSERT_EQ(f.host.passed.size(), c.passed ? 1u : 0u);
    if (c.passed) {
      EXPECT_EQ(f.host.passed[0].kind, note_kind(c.note));
      EXPECT_EQ(f.host.passed[0].note, c.note) << "passed on unchanged";
    }
  }
}

TEST(CorylNotes, ThePlayersVolumeNotesMarkTheSlotAndItsFollowRecord) {
  PlayerFight f;
  // Starts from 0 so that the 1 seen after HitEnable can only come from the note.
  f.scene.at(kPlayer).up = 0;
  f.note(note::HitEnable{Who::chara(kPlayer)});
  ASSERT_TRUE(f.party_ai.follow_ais.contains(kPlayer)) << "the follow record is made for the volume";
  EXPECT_EQ(f.party_ai.follow_ais[kPlayer].volume.registered, 1);
  EXPECT_EQ(f.scene.at(kPlayer).up, 1);
  f.note(note::HitDisable{Who::chara(kPlayer)});
  EXPECT_EQ(f.party_ai.follow_ais[kPlayer].volume.registered, 0);
  EXPECT_EQ(f.scene.at(kPlayer).up, 0);
}

TEST(CorylNotes, AGreetingTellsTheMembersHalfASecondLaterUnlessTheBoardIsFull) {
  struct Case {
    const char* name;
    Slot greeted;
    bool full;
    // 0 is a marker here, not the expected sender: it stands for the member's id, which is known
    // only once the fixture exists. The other value, -1, is compared as it is.
    std::int16_t sender;
  } kCases[] = {
      {"a member greeted", kMember, false, 0},
      {"a slot without an AI record", kLoner, false, -1},
      {"a full board", kMember, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFight f;
    f.party_ai.now = 100;
    // The entries are marked busy but keep kNoKind, so a greeting written over one of them would
    // show as a changed kind.
    if (c.full)
      for (BoardMessage& m : f.party_ai.board) m.in_use = 1;
    f.note(note::Greeting{7, Who::chara(c.greeted), Who::chara(kPlayer)});
    EXPECT_TRUE(f.host.passed.empty()) << "the greeting is the party AI's, not the world's";
    if (c.full) {
      for (const BoardMessage& m : f.party_ai.board) EXPECT_EQ(m.kind, BoardMessage::kNoKind);
      continue;
    }
    ASSERT_EQ(f.busy(), 1u);
    const BoardMessage& m = f.party_ai.board[0];
    EXPECT_EQ(m.kind, 0x1000Cu);
    EXPECT_EQ(m.about, std::optional<Slot>{c.greeted});
    EXPECT_EQ(m.sender, c.sender == 0 ? static_cast<std::int16_t>(f.member_id) : c.sender);
    EXPECT_EQ(m.recipient, -1);
    EXPECT_EQ(m.value, -1);
    // Due 30 after the time of posting: 100 + 30.
    EXPECT_EQ(m.due, 130u);
  }
}

TEST(CorylNotes, ARaiseCancelsTheWaitingRaiseMessagesOfTheMemberOrOfEveryoneWithoutOne) {
  struct Case {
    const char* name;
    Slot raised;
    // Board indexes that still hold a kind afterwards. Entry 3 matches the member's raise in
    // everything but in_use and survives in both rows, so entries that are not busy are left
    // alone.
    std::vector<std::size_t> left;
  } kCases[] = {
      {"a member: its own, both ways", kMember, {1, 2, 3}},
      {"a slot without an AI record: every raise message", kLoner, {2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFight f;
    const auto id = static_cast<std::int16_t>(f.member_id);
    // 0 the member's own raise, 1 another sender's, 2 another kind, 3 not busy.
    const std::array<BoardMessage, 4> kBoard{{
        {.kind = coryl::message_kind(13), .in_use = 1, .sender = id, .recipient = id},
        {.kind = coryl::message_kind(13), .in_use = 1, .sender = 9, .recipient = 9},
        {.kind = coryl::message_kind(12), .in_use = 1, .sender = id, .recipient = id},
        {.kind = coryl::message_kind(13), .in_use = 0, .sender = id, .recipient = id},
    }};
    std::copy(kBoard.begin(), kBoard.end(), f.party_ai.board.begin());
    f.note(note::SysMsgUp{0, Who::chara(c.raised)});
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < kBoard.size(); ++i)
      if (f.party_ai.board[i].kind != BoardMessage::kNoKind) left.push_back(i);
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(f.host.passed.empty());
  }
}

TEST(CorylNotes, TalkOffClearsTheMembersFacingRequest) {
  PlayerFight f;
  f.party_ai.member_ais[kMember].facing_request = 1;
  f.note(note::TalkOff{Who::chara(kMember)});
  EXPECT_EQ(f.party_ai.member_ais[kMember].facing_request, 0);
  EXPECT_TRUE(f.host.passed.empty());
}

// Runs a whole list in order. Who::me() becomes the player, as the volume line for slot 0 and the
// Critical naming kPlayer show, and the two conditions are taken on the slots they name, with one
// action question for each.
TEST(CorylNotes, AListFillsItsUnsetSubjectsWithThePlayerAndTakesConditionsOnItsBehalf) {
  PlayerFight f;
  f.party_ai.follow_ais[kMember] = FollowAi{};
  f.scene.at(kMember).motion = 7;
  f.scene.at(kMember).target = kFoe;
  f.scene.at(kMember).motion_flags = FollowAi::kMovingBit | FollowAi::kLitBit;
  // Gives the foe a motion too, so there would be something to mirror if a follow record were
  // wrongly made for it.
  f.scene.at(kFoe).motion = 8;
  CorylCx cx = f.cx();
  coryl::handle_notes(cx, kPlayer,
                      {note::HitEnable{Who::me()}, note::Affect{kEventMark, {}, Who::chara(kMember), Who::me()},
                       note::Affect{kEventMark, {}, Who::chara(kFoe), Who::nobody()}, note::Critical{Who::me()}});
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"volume 0 on", "action of 1", "action of 2"}));
  EXPECT_EQ(f.scene.at(kMember).event_mark, 1);
  EXPECT_EQ(f.scene.at(kFoe).event_mark, 1);
  const FollowAi& follow = f.party_ai.follow_ais[kMember];
  EXPECT_EQ(follow.follow_state, 7) << "the member's follow record mirrors it after the condition";
  EXPECT_EQ(follow.target, std::optional<Slot>{kFoe});
  EXPECT_EQ(follow.moving, 1);
  EXPECT_EQ(follow.lit, 1);
  EXPECT_FALSE(f.party_ai.follow_ais.contains(kFoe)) << "a slot without a follow record gets none";
  ASSERT_EQ(f.host.passed.size(), 1u);
  EXPECT_EQ(f.host.passed[0].note, BattleNote{note::Critical{Who::chara(kPlayer)}});
}

// What the skill hit makes of the player's attack on the target, as the report asks it.
std::uint64_t skill_hit_value(const PlayerFight& f, Slot target) {
  return skill_hit(f.tables, f.scene.at(kPlayer), f.scene.at(target), 1, f.scene.contains(kPlayer),
                   f.scene.contains(target), HitOptions{});
}

TEST(CorylNotes, TheNotesAConditionRaisesAreHandledInTheirTurn) {
  // A hit on the player while its attack runs: the numbers and the hit mark go on, the
  // damage rumbles (30: medium) and the attack is dropped through the stage.
  PlayerFight f({0});
  f.scene.at(kPlayer).reaction = kPlayerReaction;
  // The running attack is what leads to "act 0 slot 0" below, the same stage command that
  // CancelAttack produces in the routing test.
  f.host.action = 1;
  CorylCx cx = f.cx();
  coryl::take_condition(cx, kPlayer, kPlayer, kFoe, kHpLoss, EffectPayload{30, 0, 0});
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"action of 0", "act 0 slot 0"}));
  std::vector<std::uint8_t> kinds;
  for (const PlayerNote& n : f.host.passed) kinds.push_back(n.kind);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{17, 18, coryl::kRumbleNote}));
  EXPECT_EQ(f.host.passed.back().values[0], 22u);
}

TEST(CorylHits, AHitReportTellsTheMembersAtOnceWhatTheSkillDidToTheTarget) {
  struct Case {
    const char* name;
    std::optional<Slot> target;
    bool full;
  } kCases[] = {
      {"a target", kFoe, false},
      {"no target: value 0 and no subject", std::nullopt, false},
      {"a full board posts nothing", kFoe, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFight f;
    // The player needs a record and an id of its own here, because the report is sent from that id
    // and back to it.
    f.party_ai.member_ais[kPlayer] = MemberAi{};
    const auto id = static_cast<std::int16_t>(f.party_ai.add_member(kPlayer));
    f.scene.at(kPlayer).target = c.target;
    if (c.full)
      for (BoardMessage& m : f.party_ai.board) m.in_use = 1;
    CorylCx cx = f.cx();
    coryl::report_hit(cx, kPlayer, 1);
    if (c.full) {
      EXPECT_EQ(f.party_ai.member_ais[kMember].inbox_count, 0);
      continue;
    }
    std::int32_t want = 0;
    if (c.target) {
      // The message value is 32 bits wide: the low half of the 64-bit result is kept and read as
      // signed.
      want = static_cast<std::int32_t>(static_cast<std::uint32_t>(skill_hit_value(f, *c.target)));
      // Without this, a hit worth 0 would look the same as the row without a target.
      EXPECT_NE(want, 0) << "the fixture's attack lands";
    }
    // Delivered in the frame it was posted: into the player's and the member's inboxes.
    EXPECT_EQ(f.busy(), 0u);
    const MemberAi& member = f.party_ai.member_ais[kMember];
    ASSERT_EQ(member.inbox_count, 0) << "the message goes to its sender's own id only";
    const MemberAi& player = f.party_ai.member_ais[kPlayer];
    ASSERT_EQ(player.inbox_count, 1);
    // The message is read at inbox_front, the inbox's own first position, and not at a fixed
    // index.
    const BoardMessage& m = player.inbox[static_cast<std::size_t>(player.inbox_front)];
    EXPECT_EQ(m.kind, coryl::message_kind(8));
    EXPECT_EQ(m.value, want);
    EXPECT_EQ(m.about, c.target);
    EXPECT_EQ(m.sender, id);
    EXPECT_EQ(m.recipient, id);
  }
}

// With 26 names the valid acts are 0 to 25. One step outside at either end, -1 and 26, gives an
// empty name instead of reading out of bounds.
TEST(CorylData, TheClipOfAnActPastTheNamesIsEmpty) {
  CorylData data;
  data.clips.assign(26, "clip");
  data.clips[25] = "last";
  EXPECT_EQ(data.clip(-1), "");
  EXPECT_EQ(data.clip(26), "");
  EXPECT_EQ(data.clip(25), "last");
}

TEST(CorylSides, ASlotsSideFlagsComeFromItsSource) {
  PlayerFight f;
  EXPECT_EQ(side_flags_of(kPlayer, f.scene), 0x01u);
  // Masked, unlike the player's check, so other bits in the foe's flags don't matter to the test.
  EXPECT_EQ(side_flags_of(kFoe, f.scene) & 0x20u, 0x20u);
  // The scene has four slots, 0 to 3, so slot 9 must stop the program with this message.
  EXPECT_DEATH((void)side_flags_of(9, f.scene), "scene slot 9 past the scene");
}

}  // namespace coryl_test
}  // namespace tovel::battle
