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
#include "tovel/demo/screen_fade.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using world::CombatEvent;
constexpr std::uint32_t kOne = 0x3F800000u;

// The look-ups a notice's values name, answering a row that shows which table and
// values gave it.
NoticeSounds recording_tables() {
  // Each table answers from its own thousand, so the number alone tells which look-up was asked:
  // 1000 for battle, 2000 for note, 3000 for variant, plus the index or kind. A negative third
  // argument stands for a row the table does not have and gives no sound.
  NoticeSounds s;
  // A posted command's word arrives here as the signed code, so 0xFFFFFFFF turns into -1 and gives
  // nothing, while value 6 with word 2 gives 1006.
  s.battle = [](std::uint8_t, std::uint32_t i, std::int32_t code) -> std::optional<audio::SeChoice> {
    if (code < 0) return std::nullopt;
    return audio::SeChoice{1000 + i, false, 0};
  };
  // The one table here whose row brings a note for the request to carry; the other two come out
  // without one.
  s.note = [](std::uint8_t, std::uint32_t i, std::int32_t row) -> std::optional<audio::SeChoice> {
    if (row < 0) return std::nullopt;
    return audio::SeChoice{2000 + i, true, static_cast<std::uint8_t>(row)};
  };
  s.variant = [](std::uint8_t, std::uint32_t kind, std::int32_t a, std::uint32_t) -> std::optional<audio::SeChoice> {
    if (a < 0) return std::nullopt;
    return audio::SeChoice{3000 + kind, false, 0};
  };
  return s;
}

CombatEvent boss(battle::BattleCommand c) { return CombatEvent{.tag = notice::kBossCommand, .slot = 1, .boss_command = std::move(c)}; }

// The value goes to the battle table as its index, and the word is either the table's code or the
// number of a cue, depending on the kind.
CombatEvent posted(std::uint16_t kind, std::uint16_t value, std::uint32_t word) {
  battle::PostedCommand c;
  c.head = battle::StageCommand{.kind = kind, .value = value, .word = word, .slot = 1};
  // A cue sounds at this point, while a hit sounds where slot 1 stands; the two places differ so
  // that a mix-up shows.
  c.vectors[0] = ps2f::Vec4{4, 5, 6, kOne};
  return CombatEvent{.tag = notice::kCommand, .slot = 1, .command = c};
}

// Zeros are the defaults, so a case names only the fields it is about and the rest stay neutral.
struct TypedNote {
  std::int32_t type = 0;
  std::uint32_t selector = 0, variant = 0, code = 0, value = 0;
  std::uint8_t flag = 0;
  std::array<std::int32_t, 2> pair{};
  std::int32_t event = 0;
};
CombatEvent typed(const TypedNote& t) {
  // Two fields change their names on the way: flag becomes the notice's state, and event becomes
  // its look.
  CombatEvent e{.tag = notice::kTypedNote, .state = t.flag, .look = t.event, .value = t.value};
  e.note_type = t.type;
  e.selector = t.selector;
  e.variant = t.variant;
  e.code = t.code;
  e.pair = t.pair;
  e.points[0] = ps2f::Vec4{9, 9, 9, kOne};
  return e;
}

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
      // Gives 43 and 47, which come out as the character type in the skill words.
      head.word4 = 40 + id;
      battle::Chara c = battle::Chara::new_inline(std::move(head), {});
      // Slot 0 gets 300 and slot 1 gets 700 as raw lanes, so a request's x shows whose position
      // was used.
      c.pos = ps2f::Vec4{static_cast<std::uint32_t>(100 * id), 2, 3, kOne};
      slots.push_back(std::move(c));
    }
    scene->listeners[0] = Listener{.pos = {1, 1, 1, kOne}, .view = {}, .kind = 5};
    // A voice look-up that answers row 900 + kind at the character's key, and nothing for
    // character 7.
    sounds.member_voice = [this](std::uint8_t, std::uint32_t kind, std::int32_t char_id,
                                 std::uint32_t) -> std::optional<audio::SeChoice> {
      ++voice_calls;
      // Makes slot 1 the character without a voice; slot 0 holds character 3 and gets a row with
      // note 3.
      if (char_id == 7) return std::nullopt;
      return audio::SeChoice{900 + kind, true, static_cast<std::uint8_t>(char_id)};
    };
  }
  // The sub-kind travels in the value and its argument in the first byte: the kind of voice for a
  // voice, the power for a rumble.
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
  // The first point becomes the ear's position, the second its view, and the notice's value its
  // kind.
  ear.points = {ps2f::Vec4{7, 7, 7, kOne}, ps2f::Vec4{8, 8, 8, kOne}};
  // The third notice names a slot past the scene: the default position.
  const CombatEvent stray{.tag = notice::kActionExtra, .state = 1, .slot = 99};
  // The order matters: the ear stands between the two sounds, so the first is heard with the
  // scene's ear and the second with the new one.
  const std::vector<CombatEvent> list{extra, ear, stray};
  notice_sound_pass(*scene, list, sounds);
  const Listener heard{.pos = {7, 7, 7, kOne}, .view = {8, 8, 8, kOne}, .kind = 9};
  const std::vector<ModeRequest> want{
      request::Se3d{.n = 75, .pos = {300, 2, 3, kOne}, .note = std::nullopt, .ear = scene->listeners[0]},
      request::Se3d{.n = 75, .pos = {0, 0, 0, kOne}, .note = std::nullopt, .ear = heard}};
  EXPECT_EQ(scene->requests, want);
  // The next frame hears with the scene's ear again.
  scene->requests.clear();
  // A second pass over a list without an ear notice. It would still hear at {7, 7, 7} if the first
  // pass had written the new ear into the scene.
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
  // Without the whole note this would be a voice of kind 0, row 900. With it the sound pass has to
  // leave the notice alone.
  with_note.note = battle::BattleNote{battle::note::DamageActuate{.act = 0, .value = 50}};
  const auto entry = [](std::uint8_t kind, std::int32_t value) {
    return CombatEvent{.tag = notice::kEntry,
                       .slot = 1,
                       .entry = battle::EntryEvent{.slot = 1, .kind = kind, .position = {9, 8, 7, kOne}, .value = value}};
  };
  // The voice rows follow from the fixture's look-up: kind 2 gives 902 and kind 1 gives 901, both
  // at slot 0's position with note 3. Slot 1 has no voice, slot 40 has no character, and a
  // sub-kind counts only under its own tag, so a member's voice in a player's note is silent.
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
  // Three notices give two requests, and both come from the skill words: the voice options go
  // first, the words after them. Lines add no request, as they go to the field UI.
  ASSERT_EQ(scene->requests.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<request::VoiceOptions>(scene->requests[0]));
  const auto& words = std::get<request::SkillWords>(scene->requests[1]);
  EXPECT_EQ(words.char_id, 7);
  EXPECT_EQ(words.char_type, 47u);
  EXPECT_EQ(words.sid, 12);
  EXPECT_EQ(words.event_running, false);
  // Slot 0 holds character 3, hence 0x01000003. The line of slot 50 has no character to speak it
  // and leaves no entry.
  EXPECT_EQ(scene->field_ui->chat_speakers(), std::vector<std::int32_t>{0x01000003});
}

TEST_F(AreaNoticesTest, APanelShakeNoteShakesThePartyPanelItNames) {
  ASSERT_NE(scene->field_ui, nullptr);
  using Bytes = std::array<std::uint8_t, 3>;
  struct Case {
    const char* name;
    std::uint8_t tag;
    // A slot from 0 to 2 is a panel's index; a negative one counts back from the end, so -2 gives
    // 3 - 2 = 1 and -3 gives 0. The first way shakes the panel by n and sets its flash to 4. The
    // second sets the shake to 4 instead of n and leaves the flash at 0. The slots 3 and -4 fall
    // outside and change nothing.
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
    // The notice's own slot is left at its default: the panel comes from the slot inside the note,
    // for a member's note as well.
    const CombatEvent e{.tag = c.tag, .note = battle::BattleNote{battle::note::PanelBure{.slot = c.slot, .n = c.n}}};
    notice_mark_pass(*scene, std::vector<CombatEvent>{e});
    EXPECT_EQ(scene->field_ui->ctrl.panel_shake, c.shake);
    EXPECT_EQ(scene->field_ui->ctrl.panel_flash, c.flash);
  }
}

TEST_F(AreaNoticesTest, DamageRumblesByTheValuesDigits) {
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->player_motions.rumble = {11, 22, 33};
  // The mark pass takes the powers from this shared setup, so it has to be in place before the
  // first notice.
  scene->world->combat.shared = setup;
  const auto posted_note = [](std::uint16_t kind, std::int32_t value) {
    CombatEvent e = posted(kind, 0, 0);
    e.command->note = battle::BattleNote{battle::note::DamageActuate{.act = 0, .value = value}};
    return e;
  };
  const auto rumble = [](std::uint8_t tag, std::uint16_t act, std::int32_t value) {
    return CombatEvent{.tag = tag, .note = battle::BattleNote{battle::note::DamageActuate{.act = act, .value = value}}};
  };
  struct Case {
    CombatEvent notice;
    std::optional<std::uint8_t> power;
  };
  // One digit picks the first entry and two digits the second, while 12345 with its five stays at
  // the last: 9 gives 11, 99 gives 22 and 12345 gives 33. A value of 0 gives no rumble at all, and
  // neither does action 14, even with a value of 500.
  const std::vector<Case> cases{
      {rumble(notice::kBattleNote, 0, 12345), 33}, {rumble(notice::kMemberNote, 0, 99), 22},
      {rumble(notice::kBattleNote, 0, 9), 11},     {rumble(notice::kBattleNote, 0, 0), std::nullopt},
      {rumble(notice::kBattleNote, 14, 500), std::nullopt},
      // The player's own notes rumble through the sound pass, not here.
      {rumble(notice::kPlayerNote, 0, 500), std::nullopt},
      // A posted command of kind 0 carries its note; of another kind it is not read.
      {posted_note(0, 77), 22}, {posted_note(3, 77), std::nullopt}};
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
  // A negative value gives the first entry and not an index below the array.
  EXPECT_EQ(rumble_entry(-4), 0u);
}

TEST_F(AreaNoticesTest, CommandsBossCommandsAndTypedNotesGiveTheirRequests) {
  namespace cmd = battle::cmd;
  const NoticeSounds tables = recording_tables();
  // A voice event of 140 goes through as it is, while 142 is looked up here and finds the second
  // entry, 71. 143 lies past the end of the two entries and gives event -1, and the voice is still
  // requested.
  scene->field_ui->personal.menu_texts.talk.voice_groups = {70, 71};
  const Listener ear = scene->listeners[0];
  // Differs from the scene's ear in every part, so a request shows whether it was made before or
  // after the boss's camera.
  const Listener camera{.pos = {5, 5, 5, kOne}, .view = {6, 6, 6, kOne}, .kind = 3};
  // Each source of a place has its own: at belongs to typed notes, place to a posted command,
  // cue_place to a boss command, and none is the default for a flagged sound without a ride.
  const ps2f::Vec4 at{9, 9, 9, kOne}, none{0, 0, 0, kOne}, place{4, 5, 6, kOne}, cue_place{1, 2, 3, kOne};
  const auto se3d = [](std::uint64_t n, ps2f::Vec4 pos, std::optional<std::int8_t> note, Listener l) -> ModeRequest {
    return request::Se3d{.n = n, .pos = pos, .note = note, .ear = l};
  };
  // Built from the world's save, so the voice cases hold whatever options it contains.
  const ModeRequest options = voice_options_request(scene->world->save_record.save);
  struct Case {
    const char* name;
    // A list and not one notice, because a camera snapshot shows only in its effect on the cue
    // that follows it.
    std::vector<CombatEvent> notices;
    std::vector<ModeRequest> want;
  };
  // Words are read as signed, so 0xFFFFFFFF is -1 and means no sound. Where two values share a
  // word the halves are cut apart: the selector 0x30006 counts as 6, the value 0x00420007 gives
  // cue 0x42, and 0x80420007 has a negative upper half and gives none. A noted boss cue is the
  // exception, as -6 is raised to 0 and still plays. Variants 0 and 4 look up their row by the
  // code, so 7 gives 3007 and 9 gives 3009.
  const std::vector<Case> cases{
      // Kind 4: a hit's battle row at the acting slot, a cue at the command's point.
      {"a hit's sound", {posted(notice::kCommandSound, 6, 2)}, {se3d(1006, {700, 2, 3, kOne}, std::nullopt, ear)}},
      {"a hit the table has none for", {posted(notice::kCommandSound, 6, 0xFFFFFFFFu)}, {}},
      {"a command's cue", {posted(notice::kCommandCue, 0, 44)}, {se3d(44, place, std::nullopt, ear)}},
      {"a command's cue of no sound", {posted(notice::kCommandCue, 0, 0xFFFFFFFFu)}, {}},
      {"a command of another kind", {posted(5, 1, 44)}, {}},
      // Kind 20: the boss's commands.
      {"the boss's camera is the ear after it",
       {boss(cmd::CueAt{cue_place, 8}), boss(cmd::CameraSnapshot{camera.pos, camera.view, 3}), boss(cmd::CueAt{cue_place, 9})},
       {se3d(8, cue_place, std::nullopt, ear), se3d(9, cue_place, std::nullopt, camera)}},
      {"a boss cue of no sound", {boss(cmd::CueAt{cue_place, -1})}, {}},
      {"a plain cue", {boss(cmd::Cue{31})}, {request::Se{.n = 31}}},
      {"a cue with its note", {boss(cmd::CueAtByte{cue_place, 12, 7})}, {se3d(12, cue_place, std::int8_t{7}, ear)}},
      {"a noted cue", {boss(cmd::CueByte{40, 3})}, {request::SeNote{.n = 40, .note = 3}}},
      {"a noted cue below 0 plays 0", {boss(cmd::CueByte{-6, 3})}, {request::SeNote{.n = 0, .note = 3}}},
      {"a loop starts", {boss(cmd::CueMarked{0, cue_place, 0, 15})}, {request::SeLoopOn{.n = 15, .pos = cue_place, .ear = ear}}},
      {"a loop ends and is forgotten", {boss(cmd::CueMarked{1, {}, 1, 15})}, {request::SeLoopOff{.n = 15, .forget = true}}},
      {"a loop of no sound", {boss(cmd::CueMarked{1, {}, 1, -2})}, {}},
      {"a voice", {boss(cmd::Kind39{150, 4})}, {request::Voice{.event = 150, .msg = 4}}},
      {"the voice stops", {boss(cmd::Kind40{})}, {request::VoiceStop{}}},
      {"a command only the screen reads", {boss(cmd::Kind6{1, 2})}, {}},
      // Kind 21, note type 0 by the selector's low half.
      {"type 0: a sound", {typed({.selector = 0, .value = 17})}, {request::Se{.n = 17}}},
      {"type 0: a cue", {typed({.selector = 1, .value = 17})}, {se3d(17, at, std::nullopt, ear)}},
      {"type 0: a cue of no sound", {typed({.selector = 1, .value = 0xFFFFFFFFu})}, {}},
      {"type 0: 2 is nothing", {typed({.selector = 2, .value = 17})}, {}},
      {"type 0: a stream", {typed({.selector = 3, .value = 5})}, {request::BgmStream{.track = 5}}},
      {"type 0: no stream", {typed({.selector = 3, .value = 0xFFFFFFFFu})}, {}},
      {"type 0: the stream stops", {typed({.selector = 4})}, {request::BgmStreamStop{}}},
      {"type 0: the town's music", {typed({.selector = 5})}, {request::PgBgm{.event = pg_bgm::InitTown{}}}},
      {"type 0: the race's end", {typed({.selector = 6 | 0x30000u})}, {request::PgBgm{.event = pg_bgm::RaceEnd{}}}},
      // Type 1: the selector is the cue.
      {"type 1: a cue", {typed({.type = 1, .selector = 88})}, {se3d(88, at, std::nullopt, ear)}},
      {"type 1: no cue", {typed({.type = 1, .selector = 0x80000000u})}, {}},
      {"a negative type", {typed({.type = -1, .selector = 88, .variant = 6})}, {}},
      // Types 2 and above by the variant word.
      {"variant 0: the variant table", {typed({.type = 2, .variant = 0, .code = 7, .pair = {1, 2}})}, {se3d(3007, at, std::nullopt, ear)}},
      {"variant 4: the variant table", {typed({.type = 3, .variant = 4, .code = 9, .pair = {1, 2}})}, {se3d(3009, at, std::nullopt, ear)}},
      {"variant 1: no row", {typed({.type = 2, .variant = 1, .pair = {-1, 2}})}, {}},
      {"variant 3 is nothing", {typed({.type = 2, .variant = 3})}, {}},
      {"variant 5 flagged", {typed({.type = 2, .variant = 5, .flag = 1})}, {se3d(167, at, std::int8_t{40}, ear)}},
      {"variant 5 unflagged", {typed({.type = 2, .variant = 5})}, {}},
      {"variant 6: two sounds", {typed({.type = 2, .variant = 6})}, {request::Se{.n = 79}, request::Se{.n = 60}}},
      {"variant 7 with flag 1", {typed({.type = 2, .variant = 7, .flag = 1})}, {request::Se{.n = 217}}},
      {"variant 7 with flag 3", {typed({.type = 2, .variant = 7, .flag = 3})}, {}},
      {"variant 8: the note table", {typed({.type = 2, .variant = 8, .flag = 2, .pair = {5, 6}})}, {se3d(2005, at, std::int8_t{6}, ear)}},
      {"variant 8 with bit 0 set", {typed({.type = 2, .variant = 8, .flag = 1, .pair = {5, 6}})}, {}},
      {"variant 9/0: the note table", {typed({.type = 2, .variant = 9, .code = 0, .pair = {5, 6}})}, {se3d(2005, at, std::int8_t{6}, ear)}},
      {"variant 9/1: the value's upper half", {typed({.type = 2, .variant = 9, .code = 1, .value = 0x00420007u})},
       {se3d(0x42, at, std::nullopt, ear)}},
      {"variant 9/1 of a negative value", {typed({.type = 2, .variant = 9, .code = 1, .value = 0x80420007u})}, {}},
      {"variant 9/5: a plain voice", {typed({.type = 2, .variant = 9, .code = 5, .value = 8, .event = 140})},
       {options, request::Voice{.event = 140, .msg = 8}}},
      {"variant 9/5: a listed voice", {typed({.type = 2, .variant = 9, .code = 5, .value = 8, .event = 142})},
       {options, request::Voice{.event = 71, .msg = 8}}},
      {"variant 9/5: past the list", {typed({.type = 2, .variant = 9, .code = 5, .value = 8, .event = 143})},
       {options, request::Voice{.event = -1, .msg = 8}}},
      {"variant 9/6: the voice stops", {typed({.type = 2, .variant = 9, .code = 6})}, {request::VoiceStop{}}},
      {"variant 9/12 is nothing", {typed({.type = 2, .variant = 9, .code = 12})}, {}},
      {"variant 11 is nothing", {typed({.type = 2, .variant = 11})}, {}},
      // Kind 22: the note table where the companion stands; no companion, the default.
      {"a flagged sound", {CombatEvent{.tag = notice::kFlagged, .state = notice::kFlaggedSound, .pair = {3, 4}}},
       {se3d(2003, none, std::int8_t{4}, ear)}},
      {"a flag of another kind", {CombatEvent{.tag = notice::kFlagged, .state = 5, .pair = {3, 4}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->requests.clear();
    notice_sound_pass(*scene, c.notices, tables);
    EXPECT_EQ(scene->requests, c.want);
  }
  // The kinds no pass hears give nothing, whatever they carry.
  for (std::uint8_t kind : {5, 8, 9, 10, 11, 12, 13, 16, 17, 18}) {
    SCOPED_TRACE(kind);
    scene->requests.clear();
    // Under its proper tag this notice gives two sounds, 79 and 60. Only the tag is changed below,
    // so the silence shows that the variant is not read for these kinds.
    CombatEvent e = typed({.type = 2, .variant = 6});
    e.tag = kind;
    notice_sound_pass(*scene, std::vector<CombatEvent>{e}, tables);
    notice_screen_pass(*scene, std::vector<CombatEvent>{e});
    notice_mark_pass(*scene, std::vector<CombatEvent>{e});
    EXPECT_TRUE(scene->requests.empty());
  }
}

TEST_F(AreaNoticesTest, TypedNotesOfType0SetTheFieldUisLockAndBanWords) {
  auto& ctrl = scene->field_ui->ctrl;
  struct Case {
    // The low half chooses the word, 7 for allow, 8 for dim and 9 for the ban, and the upper half
    // is the value stored: 0x30007 puts 3 into allow_state. 10 chooses none of them.
    std::uint32_t selector;
    std::int16_t allow, dim, ban;
  } kCases[] = {{7 | (3u << 16), 3, 9, 9}, {8 | (2u << 16), 9, 2, 9}, {9 | (1u << 16), 9, 9, 1}, {10 | (1u << 16), 9, 9, 9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.selector);
    // 9 is a value that no case writes, so a word still at 9 was left alone.
    ctrl.allow_state = ctrl.dim_state = ctrl.menu_ban = 9;
    notice_sound_pass(*scene, std::vector<CombatEvent>{typed({.selector = c.selector})}, sounds);
    EXPECT_EQ(ctrl.allow_state, c.allow);
    EXPECT_EQ(ctrl.dim_state, c.dim);
    EXPECT_EQ(ctrl.menu_ban, c.ban);
  }
}

TEST_F(AreaNoticesTest, TheBossCommandsSetFadesFlashesAndTheFieldUisWords) {
  namespace cmd = battle::cmd;
  using demo::FadeLayer;
  auto& near = scene->host.near_fade.fade;
  auto& flash = scene->flash_fade.fade;
  auto& ctrl = scene->field_ui->ctrl;
  // Each call is a pass of its own, so what one command leaves behind, such as a running layer or
  // the tint's index, is met by the next.
  const auto run = [&](battle::BattleCommand c) { notice_screen_pass(*scene, std::vector<CombatEvent>{boss(std::move(c))}); };
  const auto reset = [&] {
    near = {};
    flash = {};
    // -1 means that no tint is running; otherwise this is the index of the tint's layer in the
    // flash fade.
    scene->flash_layer = -1;
    scene->requests.clear();
  };

  reset();
  run(cmd::Kind6{static_cast<std::int32_t>(0x80FF0000u), 0x10020});
  // The fade goes from the full colour to the same colour with its top byte cleared, and its
  // length is the low half of the second value: 0x10020 gives 0x20.
  EXPECT_EQ(near.layers[0], (FadeLayer{.from = 0x80FF0000u, .to = 0x00FF0000u, .flags = 3, .counter = 0, .length = 0x20}));
  reset();
  run(cmd::Kind33{std::nullopt, 0x50006, 0x7, 0x40112233u});
  // Kind33 fades the other way, from cleared to full, and then back in 7. Here too the length is a
  // low half: 0x50006 gives 6.
  EXPECT_EQ(near.layers[0], (FadeLayer{.from = 0x00112233u, .to = 0x40112233u, .flags = 5, .length = 6, .back_length = 7}));
  run(cmd::Kind33{25, 6, 7, 0x40112233u});
  // With a hold time the flags change from 5 to 9 and the time goes to hold_length. The layer
  // before it is still running, so this one takes the next.
  EXPECT_EQ(near.layers[1], (FadeLayer{.from = 0x00112233u, .to = 0x40112233u, .flags = 9, .length = 6, .back_length = 7, .hold_length = 25}));
  run(cmd::Kind34{12, 0x10, 0x20});
  EXPECT_EQ(near.layers[2], (FadeLayer{.from = 0x10, .to = 0x20, .flags = 1, .length = 12}));
  // With all four layers running the next fade is lost.
  run(cmd::Kind6{1, 2});
  // Checks that the fourth layer really is taken; otherwise the next fade would find room and the
  // comparison would fail for the wrong reason.
  ASSERT_NE(near.layers[3].flags, 0);
  const auto full = near;
  run(cmd::Kind34{12, 0x10, 0x20});
  EXPECT_EQ(near, full);

  // A tint holds until its end (as long as a layer counts); the end with a duration
  // flashes out from its colour.
  reset();
  run(cmd::TintStart{0x64000000, 15, 15, 70000});
  EXPECT_EQ(scene->flash_layer, 0);
  // 70000 is capped at 0x7FFF, which is 32767. Merely cutting it to 16 bits would give 4464, a far
  // shorter hold.
  EXPECT_EQ(flash.layers[0].hold_length, 0x7FFF);
  run(cmd::TintEnd{0x64000000, 10});
  EXPECT_EQ(scene->flash_layer, -1);
  EXPECT_EQ(flash.layers[0].flags, FadeLayer::kActive | FadeLayer::kEnd);
  // The way out is in layer 0 again, the one the tint had, so the tint is cleared before the new
  // layer is taken.
  EXPECT_EQ(flash.layers[0].length, 10);
  // A tint's end of duration 0 only clears the running tint.
  reset();
  run(cmd::TintStart{0x64000000, 15, 15, 300});
  run(cmd::TintEnd{0x64000000, 0});
  EXPECT_TRUE(flash.idle());
  EXPECT_EQ(scene->flash_layer, -1);

  reset();
  run(cmd::DefeatFrames{30});
  EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{request::SqFade{.seq = 0, .volume = 0, .time = 30, .mode = 3}}));

  struct Ban {
    std::uint8_t on, flag;
    // on decides the ban, and flag matters only with on set: flag 1 writes 1 to the override, flag
    // 0 leaves it at 5. With on at 0 both words go to 0, although the flag is 1.
    std::int16_t ban, hold;
  } kBans[] = {{1, 1, 1, 1}, {1, 0, 1, 5}, {0, 1, 0, 0}};
  for (const Ban& b : kBans) {
    ctrl.ban_override = 5;
    run(cmd::DefeatState{b.on, b.flag});
    EXPECT_EQ(ctrl.menu_ban, b.ban);
    EXPECT_EQ(ctrl.ban_override, b.hold);
  }
  // The command carries the scene's flags and number. The open request and its argument are not in
  // it; the pass adds them.
  run(cmd::Kind10{0x203, 12});
  EXPECT_EQ(ctrl.scene_flags, 0x203u);
  EXPECT_EQ(ctrl.scene_number, 12);
  EXPECT_EQ(ctrl.open_request, 4170);
  EXPECT_EQ(ctrl.open_request_arg, 0);
  EXPECT_EQ(ctrl.host_open, 1);

  run(cmd::Kind43{std::uint64_t{1}});
  EXPECT_EQ(scene->character_card, std::optional<std::uint64_t>{1});
  run(cmd::Kind43{std::nullopt});
  EXPECT_EQ(scene->character_card, std::nullopt);
}

// Random lists of any tag, slot and value through the four passes: nothing reads past a
// slot list or a table (the sanitizers watch), and each pass leaves the list as it was.
TEST_F(AreaNoticesTest, RandomNoticeListsStayWithinTheirLists) {
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->player_motions.rumble = {1, 2, 3};
  scene->world->combat.shared = setup;
  // A fixed seed: the generator yields the same numbers in every run, so a failure can be
  // repeated.
  std::mt19937 random(190);
  const NoticeSounds tables = NoticeSounds::tables();
  // The scene is kept from round to round, so the passes can also meet full fades, marks and lines
  // left by earlier rounds.
  for (int round = 0; round < 200; ++round) {
    std::vector<CombatEvent> list(random() % 24);
    for (CombatEvent& e : list) {
      e.tag = static_cast<std::uint8_t>(random() % 26);
      e.state = static_cast<std::uint8_t>(random());
      // Mostly 0 to 2, which are the two real slots and the first one past them. About a quarter
      // of the draws take any 32-bit number, usually far beyond the list.
      e.slot = random() % 4 == 0 ? random() : random() % 3;
      e.value = random() % 3 == 0 ? random() : 40 + random() % 20;
      for (auto& b : e.bytes) b = static_cast<std::uint8_t>(random());
      if (random() % 3 == 0) e.line.assign(random() % 90, static_cast<std::uint8_t>('a' + random() % 26));
      if (random() % 4 == 0) {
        e.note = battle::BattleNote{battle::note::DamageActuate{.act = static_cast<std::uint16_t>(random() % 20),
                                                                .value = static_cast<std::int32_t>(random())}};
      }
      const auto any = [&random] { return static_cast<std::int32_t>(random()); };
      // The remainder keeps the sign, so any() % 4 gives -3 to 3 and negative types are drawn as
      // well.
      e.note_type = random() % 2 ? any() : any() % 4;
      e.selector = random() % 2 ? random() : random() % 12;
      e.variant = random() % 4 == 0 ? random() : random() % 13;
      e.code = random() % 4 == 0 ? random() : random() % 14;
      e.pair = {any(), any()};
      // About half the draws fall in 101 to 159, around the events that go through the voice list,
      // such as 142.
      e.look = random() % 2 ? any() : 130 + any() % 30;
      if (random() % 3 == 0) {
        // A boss command of a kind some pass reads, or one none reads, with drawn values.
        namespace cmd = battle::cmd;
        const auto byte = [&random] { return static_cast<std::uint8_t>(random()); };
        const auto word = [&random] { return static_cast<std::uint32_t>(random()); };
        const auto maybe = [&](auto v) { return random() % 2 ? std::optional{v} : std::nullopt; };
        battle::BattleCommand c;
        // There are 19 outcomes for 18 numbered cases, so 18 goes to the default.
        switch (random() % 19) {
          case 0: c = cmd::CameraSnapshot{{}, {}, word()}; break;
          case 1: c = cmd::CueAt{{}, any()}; break;
          case 2: c = cmd::Cue{any()}; break;
          case 3: c = cmd::CueAtByte{{}, any(), byte()}; break;
          case 4: c = cmd::Kind6{any(), any()}; break;
          case 5: c = cmd::DefeatState{byte(), byte()}; break;
          case 6: c = cmd::Kind10{any(), any()}; break;
          case 7: c = cmd::TintStart{any(), any(), any(), word()}; break;
          case 8: c = cmd::TintEnd{any(), any()}; break;
          case 9: c = cmd::DefeatFrames{any()}; break;
          case 10: c = cmd::Kind33{maybe(any()), any(), any(), word()}; break;
          case 11: c = cmd::Kind34{any(), any(), any()}; break;
          case 12: c = cmd::CueByte{any(), byte()}; break;
          case 13: c = cmd::CueMarked{static_cast<std::uint8_t>(random() % 3), {}, byte(), any()}; break;
          case 14: c = cmd::Kind39{any(), any()}; break;
          case 15: c = cmd::Kind43{maybe(std::uint64_t{random()})}; break;
          case 16: c = cmd::Kind8{byte()}; break;
          case 17: {
            cmd::Kind37 m{.selector = static_cast<std::int32_t>(random() % 3), .last = any()};
            for (auto& b : m.block) b = random() % 2 ? byte() : 0;
            c = m;
            break;
          }
          default: c = cmd::Kind52{any()}; break;
        }
        e.boss_command = std::move(c);
      }
      if (random() % 4 == 0) {
        // An entry's report of any kind; the protect note of a drawn slot.
        e.entry = battle::EntryEvent{.kind = static_cast<std::uint8_t>(random() % 45), .note = static_cast<std::uint8_t>(random()),
                                     .value = any(), .index = static_cast<std::int64_t>(random() % 3),
                                     .number = static_cast<std::uint32_t>(random()),
                                     .cycle = static_cast<std::uint16_t>(random())};
        // Replaces a damage note drawn further up. It names characters 0 to 4 while the scene has
        // two, so some marks ask for a slot that is not there.
        if (random() % 2) e.note = battle::BattleNote{battle::note::SetProtect{.state = any(), .on = battle::Who::chara(random() % 5)}};
      }
      if (random() % 4 == 0) {
        battle::PostedCommand c;
        c.head.kind = static_cast<std::uint16_t>(random() % 20);
        c.head.value = static_cast<std::uint16_t>(random());
        c.head.word = random();
        // Panel slots from -5 to 5 go past both ends of the range -3 to 2 that names a panel.
        if (random() % 2) c.note = battle::BattleNote{battle::note::PanelBure{.slot = any() % 6, .n = any()}};
        e.command = c;
      }
    }
    const std::vector<CombatEvent> before = list;
    // Even rounds use the full tables. Odd rounds use the fixture's sounds, where only the member
    // voice was set and the other look-ups keep their defaults.
    notice_sound_pass(*scene, list, round % 2 ? sounds : tables);
    notice_screen_pass(*scene, list);
    notice_mark_pass(*scene, list);
    notice_marker_pass(*scene, list);
    ASSERT_EQ(list, before);
  }
}

}  // namespace
}  // namespace tovel
