// World combat's notices of a frame turned into sounds, voices, lines and rumble, against
// a small town whose battle scene the test fills, with look-ups that record their calls.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "area_fixture.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using world::CombatEvent;
constexpr std::uint32_t kOne = 0x3F800000u;

class AreaNoticesTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
    scene->requests.clear();
    auto& slots = scene->world->combat.scene.slots;
    slots.clear();
    for (std::int16_t id : {3, 7}) {
      battle::CharaHead head;
      head.char_id = id;
      head.word4 = 40 + id;
      battle::Chara c = battle::Chara::new_inline(std::move(head), {});
      c.pos = ps2f::Vec4{static_cast<std::uint32_t>(100 * id), 2, 3, kOne};
      slots.push_back(std::move(c));
    }
    scene->listeners[0] = Listener{.pos = {1, 1, 1, kOne}, .view = {}, .kind = 5};
    // A voice look-up that answers row 900 + kind at the character's key, and nothing for
    // character 7.
    sounds.member_voice = [this](std::uint8_t, std::uint32_t kind, std::int32_t char_id,
                                 std::uint32_t) -> std::optional<audio::SeChoice> {
      ++voice_calls;
      if (char_id == 7) return std::nullopt;
      return audio::SeChoice{900 + kind, true, static_cast<std::uint8_t>(char_id)};
    };
  }
  static CombatEvent note_of(std::uint8_t tag, std::uint32_t sub, std::uint64_t slot, std::uint8_t byte0 = 0) {
    CombatEvent e{.tag = tag, .slot = slot, .value = sub};
    e.bytes[0] = byte0;
    return e;
  }
  std::unique_ptr<AreaScene> scene;
  NoticeSounds sounds;
  int voice_calls = 0;
};

TEST_F(AreaNoticesTest, AnEarNoticeChangesTheLaterSoundsOfThatPassOnly) {
  const CombatEvent extra{.tag = notice::kActionExtra, .state = 1, .slot = 0};
  CombatEvent ear{.tag = notice::kEar, .value = 9};
  ear.points = {ps2f::Vec4{7, 7, 7, kOne}, ps2f::Vec4{8, 8, 8, kOne}};
  // The third notice names a slot past the scene: the default position.
  const CombatEvent stray{.tag = notice::kActionExtra, .state = 1, .slot = 99};
  const std::vector<CombatEvent> list{extra, ear, stray};
  notice_sound_pass(*scene, list, sounds);
  const Listener heard{.pos = {7, 7, 7, kOne}, .view = {8, 8, 8, kOne}, .kind = 9};
  const std::vector<ModeRequest> want{
      request::Se3d{.n = 75, .pos = {300, 2, 3, kOne}, .note = std::nullopt, .ear = scene->listeners[0]},
      request::Se3d{.n = 75, .pos = {0, 0, 0, kOne}, .note = std::nullopt, .ear = heard}};
  EXPECT_EQ(scene->requests, want);
  // The next frame hears with the scene's ear again.
  scene->requests.clear();
  notice_sound_pass(*scene, std::vector<CombatEvent>{extra}, sounds);
  ASSERT_EQ(scene->requests.size(), 1u);
  EXPECT_EQ(std::get<request::Se3d>(scene->requests[0]).ear, scene->listeners[0]);
}

TEST_F(AreaNoticesTest, EachNoticeKindGivesItsRequests) {
  struct Case {
    const char* what;
    CombatEvent notice;
    std::vector<ModeRequest> want;
  };
  const Listener ear = scene->listeners[0];
  CombatEvent with_note = note_of(notice::kPlayerNote, notice::kPlayerVoice, 0);
  with_note.note = battle::BattleNote{battle::note::DamageActuate{.act = 0, .value = 50}};
  const auto entry = [](std::uint8_t kind, std::int32_t value) {
    return CombatEvent{.tag = notice::kEntry,
                       .slot = 1,
                       .entry = battle::EntryEvent{.slot = 1, .kind = kind, .position = {9, 8, 7, kOne}, .value = value}};
  };
  const std::vector<Case> cases{
      {"an entry's cue where it happened", entry(notice::kEntryCue, 33),
       {request::Se3d{.n = 33, .pos = {9, 8, 7, kOne}, .note = std::nullopt, .ear = ear}}},
      {"an entry's cue of no sound", entry(notice::kEntryCue, -1), {}},
      {"an entry's plain sound", entry(notice::kEntrySound, 12), {request::Se{.n = 12}}},
      {"an entry's dropped object makes no sound", entry(4, 33), {}},
      {"an entry notice without its report", CombatEvent{.tag = notice::kEntry, .slot = 1}, {}},
      {"the player's voice", note_of(notice::kPlayerNote, notice::kPlayerVoice, 0, 2),
       {request::Se3d{.n = 902, .pos = {300, 2, 3, kOne}, .note = std::int8_t{3}, .ear = ear}}},
      {"the player's rumble", note_of(notice::kPlayerNote, notice::kPlayerRumble, 0, 77),
       {request::Actuate{.small = true, .power = 77, .ms = 100}}},
      {"a member's voice", note_of(notice::kMemberNote, notice::kMemberVoice, 0, 1),
       {request::Se3d{.n = 901, .pos = {300, 2, 3, kOne}, .note = std::int8_t{3}, .ear = ear}}},
      {"a voice the table has none for", note_of(notice::kMemberNote, notice::kMemberVoice, 1), {}},
      {"a voice of a slot past the scene", note_of(notice::kMemberNote, notice::kMemberVoice, 40), {}},
      {"a player's sub-kind that is a member's", note_of(notice::kPlayerNote, notice::kMemberVoice, 0), {}},
      {"a note carried whole is the marks'", with_note, {}},
      {"an unflagged extra list", CombatEvent{.tag = notice::kActionExtra, .state = 0}, {}},
      {"an unknown kind", note_of(200, 43, 0), {}},
  };
  for (const Case& c : cases) {
    scene->requests.clear();
    notice_sound_pass(*scene, std::vector<CombatEvent>{c.notice}, sounds);
    EXPECT_EQ(scene->requests, c.want) << c.what;
  }
}

TEST_F(AreaNoticesTest, SkillWordsAndLinesNameTheSlotsCharacter) {
  const CombatEvent skill{.tag = notice::kSkillWords, .slot = 1, .value = 12};
  const CombatEvent line{.tag = notice::kLine, .slot = 0, .line = {'H', 'a', '!'}};
  const CombatEvent stray_line{.tag = notice::kLine, .slot = 50, .line = {'x'}};
  notice_sound_pass(*scene, std::vector<CombatEvent>{skill, line, stray_line}, sounds);
  ASSERT_EQ(scene->requests.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<request::VoiceOptions>(scene->requests[0]));
  const auto& words = std::get<request::SkillWords>(scene->requests[1]);
  EXPECT_EQ(words.char_id, 7);
  EXPECT_EQ(words.char_type, 47u);
  EXPECT_EQ(words.sid, 12);
  EXPECT_EQ(words.event_running, false);
  EXPECT_EQ(scene->field_ui->chat_speakers(), std::vector<std::int32_t>{3});
}

TEST_F(AreaNoticesTest, APanelShakeNoteShakesThePartyPanelItNames) {
  ASSERT_NE(scene->field_ui, nullptr);
  using Bytes = std::array<std::uint8_t, 3>;
  struct Case {
    const char* name;
    std::uint8_t tag;
    std::int32_t slot, n;
    Bytes shake, flash;
  } kCases[] = {
      {"a member's own panel", notice::kMemberNote, 1, 9, {0, 9, 0}, {0, 4, 0}},
      {"the player's note too", notice::kPlayerNote, 0, 7, {7, 0, 0}, {4, 0, 0}},
      {"a bare note's last panel", notice::kBattleNote, 2, 12, {0, 0, 12}, {0, 0, 4}},
      {"named from the far end", notice::kBattleNote, -2, 9, {0, 4, 0}, {0, 0, 0}},
      {"-3 is the first panel", notice::kMemberNote, -3, 9, {4, 0, 0}, {0, 0, 0}},
      {"past the panels", notice::kMemberNote, 3, 9, {0, 0, 0}, {0, 0, 0}},
      {"below the far end", notice::kMemberNote, -4, 9, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->field_ui->ctrl.panel_shake = {};
    scene->field_ui->ctrl.panel_flash = {};
    const CombatEvent e{.tag = c.tag, .note = battle::BattleNote{battle::note::PanelBure{.slot = c.slot, .n = c.n}}};
    notice_mark_pass(*scene, std::vector<CombatEvent>{e});
    EXPECT_EQ(scene->field_ui->ctrl.panel_shake, c.shake);
    EXPECT_EQ(scene->field_ui->ctrl.panel_flash, c.flash);
  }
}

TEST_F(AreaNoticesTest, DamageRumblesByTheValuesDigits) {
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->player_motions.rumble = {11, 22, 33};
  scene->world->combat.shared = setup;
  const auto rumble = [](std::uint8_t tag, std::uint16_t act, std::int32_t value) {
    return CombatEvent{.tag = tag, .note = battle::BattleNote{battle::note::DamageActuate{.act = act, .value = value}}};
  };
  struct Case {
    CombatEvent notice;
    std::optional<std::uint8_t> power;
  };
  const std::vector<Case> cases{
      {rumble(notice::kBattleNote, 0, 12345), 33}, {rumble(notice::kMemberNote, 0, 99), 22},
      {rumble(notice::kBattleNote, 0, 9), 11},     {rumble(notice::kBattleNote, 0, 0), std::nullopt},
      {rumble(notice::kBattleNote, 14, 500), std::nullopt},
      // The player's own notes rumble through the sound pass, not here.
      {rumble(notice::kPlayerNote, 0, 500), std::nullopt}};
  for (const Case& c : cases) {
    scene->requests.clear();
    notice_mark_pass(*scene, std::vector<CombatEvent>{c.notice});
    if (!c.power) {
      EXPECT_TRUE(scene->requests.empty()) << c.notice.tag;
      continue;
    }
    ASSERT_EQ(scene->requests.size(), 1u);
    EXPECT_EQ(std::get<request::Actuate>(scene->requests[0]), (request::Actuate{.small = true, .power = *c.power, .ms = 100}));
  }
  EXPECT_EQ(rumble_entry(12345), 2u);
  EXPECT_EQ(rumble_entry(-4), 0u);
}

// Random lists of any tag, slot and value through the four passes: nothing reads past a
// slot list or a table (the sanitizers watch), and each pass leaves the list as it was.
TEST_F(AreaNoticesTest, RandomNoticeListsStayWithinTheirLists) {
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->player_motions.rumble = {1, 2, 3};
  scene->world->combat.shared = setup;
  std::mt19937 random(190);
  const NoticeSounds tables = NoticeSounds::tables();
  for (int round = 0; round < 200; ++round) {
    std::vector<CombatEvent> list(random() % 24);
    for (CombatEvent& e : list) {
      e.tag = static_cast<std::uint8_t>(random() % 26);
      e.state = static_cast<std::uint8_t>(random());
      e.slot = random() % 4 == 0 ? random() : random() % 3;
      e.value = random() % 3 == 0 ? random() : 40 + random() % 20;
      for (auto& b : e.bytes) b = static_cast<std::uint8_t>(random());
      if (random() % 3 == 0) e.line.assign(random() % 90, static_cast<std::uint8_t>('a' + random() % 26));
      if (random() % 4 == 0) {
        e.note = battle::BattleNote{battle::note::DamageActuate{.act = static_cast<std::uint16_t>(random() % 20),
                                                                .value = static_cast<std::int32_t>(random())}};
      }
    }
    const std::vector<CombatEvent> before = list;
    notice_sound_pass(*scene, list, round % 2 ? sounds : tables);
    notice_screen_pass(*scene, list);
    notice_mark_pass(*scene, list);
    notice_marker_pass(*scene, list);
    ASSERT_EQ(list, before);
  }
}

}  // namespace
}  // namespace tovel
