// What the world's notices hand the field UI: the lines of members, townspeople and the
// ride, the battle mode's message, the window word, the notice card, the entries' cues,
// voice and flash, the protect marks and the countdown markers over characters.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "area_fixture.h"
#include "tovel/data/sjis.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/fieldui/notice_words.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"
#include "world_fakes.h"

namespace tovel {
namespace notice_ui_test {

using world::CombatEvent;
// The bit pattern of 1.0f, since the vectors' lanes are held as raw 32-bit words and not as
// floats.
constexpr std::uint32_t kOne = 0x3F800000u;

// Gives a float's own bits, so f(1.0f) is 0x3F800000; a plain cast to the integer type would give
// 1 instead.
std::uint32_t f(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

CombatEvent boss(battle::BattleCommand c) { return CombatEvent{.tag = notice::kBossCommand, .slot = 1, .boss_command = std::move(c)}; }

// Braced initialisers run in the order written, so the slot is read out of e before e is moved
// into the notice.
CombatEvent entry(battle::EntryEvent e) { return CombatEvent{.tag = notice::kEntry, .slot = e.slot, .entry = std::move(e)}; }

// Note type 2 hands the choice to the variant word. The code is then the variant's sub-code, and
// for a line the selector names the speaker.
CombatEvent variant_note(std::uint32_t variant, std::uint32_t code, std::uint32_t selector, std::vector<std::uint8_t> line) {
  CombatEvent e{.tag = notice::kTypedNote, .line = std::move(line)};
  e.note_type = 2;
  e.variant = variant;
  e.code = code;
  e.selector = selector;
  return e;
}

class AreaNoticeUiTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
    scene->requests.clear();
    // A fatal failure here keeps the test body from running, which is why ui() can dereference the
    // pointer without a check.
    ASSERT_NE(scene->field_ui, nullptr);
    auto& slots = scene->world->combat.scene.slots;
    slots.clear();
    // Two unnamed slots (their cards carry code 2 with the slot) standing where the
    // identity view puts them at pixels (10, 20) and (30, 40).
    for (std::int16_t id : {3, 7}) {
      battle::CharaHead head;
      head.char_id = id;
      battle::Chara c = battle::Chara::new_inline(std::move(head), {});
      const float at = id == 3 ? 0.0f : 20.0f;
      // On screen 1792 comes off x and 1824 off y: 1802 - 1792 = 10 and 1844 - 1824 = 20 for id 3,
      // and 20 more on both axes for id 7. The depth of 5 is in front of the camera, where a depth
      // of 0 counts as behind it.
      c.pos = ps2f::Vec4{f(1802 + at), f(1844 + at), f(5), kOne};
      slots.push_back(std::move(c));
    }
    scene->world->camera.view_projection = ps2f::Mat4::identity();
  }
  fieldui::FieldUiState& ui() { return *scene->field_ui; }
  std::unique_ptr<AreaScene> scene;
  NoticeSounds sounds;
};

TEST_F(AreaNoticeUiTest, LinesGoToTheFieldUiUnderTheirSpeakersCodes) {
  const std::vector<std::uint8_t> sjis_text = sjis::encode("\xE3\x81\x82!");
  std::vector<std::uint8_t> long_line(100, 'r');
  struct Case {
    const char* name;
    CombatEvent notice;
    // The code's top byte tells the kind of speaker, the low 24 bits which one. Slot 1 holds
    // character 7, so its line comes from 0x01000007; the selector 0x12345678 loses its top byte
    // and becomes 0x05345678. An empty value means that no line may appear.
    std::optional<std::int32_t> speaker;
  } kCases[] = {
      {"a member's line names its character", CombatEvent{.tag = notice::kLine, .slot = 1, .line = {'o', 'k'}}, 0x01000007},
      {"a line of a slot past the scene", CombatEvent{.tag = notice::kLine, .slot = 9, .line = {'x'}}, std::nullopt},
      {"variant 2 names a townsperson", variant_note(notice::kVariantTextLine, 0, 0x12345678u, {'h', 'i'}), 0x05345678},
      {"variant 10 too", variant_note(notice::kVariantLine, 0, 0x42u, {'y', 'o'}), 0x05000042},
      {"variant 3 posts nothing", variant_note(3, 0, 0x42u, {'y', 'o'}), std::nullopt},
      {"the ride's line", CombatEvent{.tag = notice::kFlagged, .state = notice::kFlaggedLine, .line = long_line}, 0x03000000},
      {"a flagged sound is no line", CombatEvent{.tag = notice::kFlagged, .state = notice::kFlaggedSound, .line = long_line},
       std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ui().ctrl.chat = fieldui::ChatLines();
    notice_sound_pass(*scene, std::vector<CombatEvent>{c.notice}, sounds);
    const std::vector<std::int32_t> speakers = ui().chat_speakers();
    if (c.speaker) EXPECT_EQ(speakers, std::vector<std::int32_t>{*c.speaker});
    else EXPECT_TRUE(speakers.empty());
  }
  // Variant 2's text is UTF-8 and reaches the balloon as the volume's Shift-JIS.
  ui().ctrl.chat = fieldui::ChatLines();
  const char* utf8 = "\xE3\x81\x82!";
  const std::vector<std::uint8_t> raw(utf8, utf8 + 4);
  notice_sound_pass(*scene, std::vector<CombatEvent>{variant_note(notice::kVariantTextLine, 0, 1, raw)}, sounds);
  const fieldui::ChatLine& line = ui().ctrl.chat.slots[0];
  // Only as many bytes as the converted text has are compared; what the slot holds after them is
  // left open.
  EXPECT_EQ(std::vector<std::uint8_t>(line.text.begin(), line.text.begin() + sjis_text.size()), sjis_text);
  // Variant 9's sub-code 8 clears the slot words, the other sub-codes do not.
  for (std::uint32_t code : {8u, 6u, 8u}) notice_sound_pass(*scene, std::vector<CombatEvent>{variant_note(9, code, 0, {})}, sounds);
  EXPECT_EQ(ui().notices.slot_word_clears, 2u);
}

TEST_F(AreaNoticeUiTest, AFlaggedSoundComesFromWhereTheRideStands) {
  // The index and the row come from the notice's pair: {3, 4} gives sound 2003 with note 4, so
  // both halves can be recognised in the request.
  sounds.note = [](std::uint8_t, std::uint32_t i, std::int32_t row) -> std::optional<audio::SeChoice> {
    return audio::SeChoice{2000 + i, true, static_cast<std::uint8_t>(row)};
  };
  const CombatEvent flagged{.tag = notice::kFlagged, .state = notice::kFlaggedSound, .pair = {3, 4}};
  const Listener ear = scene->listener();
  // No ride record has been set yet, so this sound falls back to the default position, the origin.
  notice_sound_pass(*scene, std::vector<CombatEvent>{flagged}, sounds);
  const ps2f::Vec4 ride_at{f(50), f(60), f(70), kOne};
  scene->world->ride.ride_record = std::make_unique<world::MountRecord>();
  scene->world->ride.ride_record->position = ride_at;
  notice_sound_pass(*scene, std::vector<CombatEvent>{flagged}, sounds);
  EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{
                                 request::Se3d{.n = 2003, .pos = {0, 0, 0, kOne}, .note = std::int8_t{4}, .ear = ear},
                                 request::Se3d{.n = 2003, .pos = ride_at, .note = std::int8_t{4}, .ear = ear}}));
}

TEST_F(AreaNoticeUiTest, EntriesPlayTheirCuesAndVoiceAndFlashTheScreen) {
  const Listener ear = scene->listener();
  const ps2f::Vec4 at{9, 8, 7, kOne};
  struct Case {
    const char* name;
    battle::EntryEvent entry;
    // Goes into the combat's flow value, where 1 stands for a running battle and keeps the entry's
    // voice silent.
    std::uint32_t battle_word;
    std::vector<ModeRequest> want;
  } kCases[] = {
      {"a cue with its note", {.kind = notice::kEntryNoteCue, .note = 12, .position = at, .value = 40}, 0,
       {request::Se3d{.n = 40, .pos = at, .note = std::int8_t{12}, .ear = ear}}},
      {"a noted cue of no sound", {.kind = notice::kEntryNoteCue, .note = 12, .position = at, .value = -1}, 0, {}},
      {"a voice outside a battle", {.kind = notice::kEntryVoice, .value = 31}, 0, {request::Voice{.event = -100, .msg = 31}}},
      {"a voice of message -1 still speaks", {.kind = notice::kEntryVoice, .value = -1}, 0,
       {request::Voice{.event = -100, .msg = -1}}},
      {"no voice while a battle runs", {.kind = notice::kEntryVoice, .value = 31}, 1, {}},
      {"a flash makes no sound", {.kind = notice::kEntryFlash, .value = 0x40FFFFFF, .number = 8}, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->requests.clear();
    scene->world->combat.flow_value = c.battle_word;
    notice_sound_pass(*scene, std::vector<CombatEvent>{entry(c.entry)}, sounds);
    // -1 is no sound for a cue but an ordinary message for a voice, so the same value gives an
    // empty list in one case and a request in the other.
    EXPECT_EQ(scene->requests, c.want);
  }
  // The flash: held for its hold time when its hold word is 1, a plain flash otherwise,
  // on the flash fade; with four layers running it is lost.
  using demo::FadeLayer;
  auto& flash = scene->flash_fade.fade;
  const auto run = [&](std::int64_t hold_word) {
    // The layer's length is the low half of the number: 0x50008 gives 8. The cycle becomes the
    // length of the way back, which the held flash uses and the plain one does not.
    notice_screen_pass(*scene, std::vector<CombatEvent>{entry(
                                   {.kind = notice::kEntryFlash, .value = 0x40112233, .index = hold_word, .number = 0x50008, .cycle = 6})});
  };
  run(1);
  EXPECT_EQ(flash.layers[0], (FadeLayer{.from = 0x00112233u, .to = 0x40112233u, .flags = 5, .length = 8, .back_length = 6}));
  run(2);
  // The plain flash runs from the full colour to the one with its top byte cleared, the reverse of
  // the held flash, and has no way back. It lands in layer 1 because layer 0 is still running.
  EXPECT_EQ(flash.layers[1], (FadeLayer{.from = 0x40112233u, .to = 0x00112233u, .flags = 3, .length = 8}));
  // Hold word 0 counts as plain too. These two take layers 2 and 3, so all four are in use.
  run(0), run(0);
  const demo::ScreenFade full = flash;
  run(1);
  EXPECT_EQ(flash, full);
  // Entry flashes go to the scene's own flash fade; the host's near fade, which the boss's fades
  // use, must stay idle.
  EXPECT_TRUE(scene->host.near_fade.fade.idle());
}

TEST_F(AreaNoticeUiTest, TheScreenPassSetsTheWindowWordTheCardAndTheModesMessage) {
  namespace cmd = battle::cmd;
  notice_screen_pass(*scene, std::vector<CombatEvent>{boss(cmd::Kind8{9})});
  EXPECT_EQ(ui().notices.window_word, 9);
  notice_screen_pass(*scene, std::vector<CombatEvent>{CombatEvent{.tag = notice::kModeByte, .state = 2},
                                                      CombatEvent{.tag = notice::kModeByte, .state = 0}});
  // Each message is 0x01000000 with the mode's byte in the low end, in the order of the notices. A
  // byte of 0 still posts one.
  EXPECT_EQ(ui().notices.messages, (std::vector<std::uint32_t>{0x01000002u, 0x01000000u}));
  // A card asked for keeps what the area put in the card slot; a card dropped empties it.
  ui().notices.card_slot = fieldui::CharaView{.reference = 0x02000001};
  // The command's value is a slot of the battle scene. The pass remembers it in character_card and
  // leaves the filling of the card to a later step.
  notice_screen_pass(*scene, std::vector<CombatEvent>{boss(cmd::Kind43{std::uint64_t{1}})});
  EXPECT_TRUE(ui().notices.card_slot.has_value());
  EXPECT_EQ(scene->character_card, std::optional<std::uint64_t>{1});
  notice_screen_pass(*scene, std::vector<CombatEvent>{boss(cmd::Kind43{std::nullopt})});
  EXPECT_FALSE(ui().notices.card_slot.has_value());
  EXPECT_EQ(scene->character_card, std::nullopt);
}

TEST_F(AreaNoticeUiTest, AProtectNoteMarksTheCharacterItNamesWhileATimerIsFree) {
  using battle::Who;
  const auto protect = [](std::uint8_t tag, std::uint64_t slot, Who on) {
    return CombatEvent{.tag = tag, .slot = slot, .note = battle::BattleNote{battle::note::SetProtect{.state = 1, .on = on}}};
  };
  struct Case {
    const char* name;
    CombatEvent notice;
    // The expected code is 0x02000000 with a slot number. For a member's or the player's note that
    // is the notice's slot, whomever the note names; a bare note goes by the name instead, so one
    // from slot 1 naming character 0 marks slot 0.
    std::optional<std::uint32_t> code;
  } kCases[] = {
      {"a member's note marks the acting slot", protect(notice::kMemberNote, 1, Who::chara(0)), 0x02000001u},
      {"the player's note too", protect(notice::kPlayerNote, 0, Who::nobody()), 0x02000000u},
      {"a bare note marks the slot it names", protect(notice::kBattleNote, 1, Who::chara(0)), 0x02000000u},
      {"a bare note naming nobody", protect(notice::kBattleNote, 1, Who::nobody()), std::nullopt},
      {"a slot past the scene has no card", protect(notice::kMemberNote, 5, Who::nobody()), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ui().notices.marks = {};
    notice_mark_pass(*scene, std::vector<CombatEvent>{c.notice});
    if (!c.code) {
      EXPECT_EQ(ui().notices.marks[0].frames, 0);
      continue;
    }
    EXPECT_EQ(ui().notices.marks[0], (fieldui::MarkTimer{.frames = 60, .value = 1, .code = *c.code}));
    EXPECT_EQ(ui().notices.marks[1].frames, 0);
  }
  // Twelve marks run at once; a thirteenth in the same pass shows nothing.
  ui().notices.marks = {};
  const std::vector<CombatEvent> many(13, protect(notice::kMemberNote, 1, Who::nobody()));
  notice_mark_pass(*scene, many);
  for (const fieldui::MarkTimer& m : ui().notices.marks) EXPECT_EQ(m.frames, 60);
}

TEST_F(AreaNoticeUiTest, CountdownMarkersStandOverTheirCharactersWhileOnScreen) {
  namespace cmd = battle::cmd;
  // The selector stays at its default, and the block then starts with a slot number, copied in as
  // a whole 64-bit value.
  const auto by_slot = [](std::uint64_t slot, std::int32_t seconds) {
    cmd::Kind37 m;
    std::memcpy(m.block.data(), &slot, sizeof slot);
    m.last = seconds;
    return boss(m);
  };
  const auto at_point = [](float x, float y, float z, std::int32_t seconds) {
    cmd::Kind37 m;
    // Selector 1 makes the block a point of four lanes, 16 bytes, instead of a slot.
    m.selector = 1;
    const std::array<std::uint32_t, 4> lanes{f(x), f(y), f(z), kOne};
    std::memcpy(m.block.data(), lanes.data(), sizeof lanes);
    m.last = seconds;
    return boss(m);
  };
  struct Case {
    const char* name;
    std::vector<CombatEvent> notices;
    // The point (1812, 1854) lies at pixels (20, 30), while 1000 more in y gives 1030, too far off
    // the screen for a marker. An empty list means that no marker may appear.
    std::vector<std::array<float, 2>> at;
    std::vector<std::vector<std::uint8_t>> texts;
  } kCases[] = {
      {"a slot's marker", {by_slot(1, 4)}, {{30, 40}}, {{'4'}}},
      {"a point's marker", {at_point(1812, 1854, 5, 12)}, {{20, 30}}, {{'1', '2'}}},
      {"behind the camera", {at_point(1812, 1854, 0, 3)}, {}, {}},
      {"off the guard band", {at_point(1812, 1854 + 1000, 5, 3)}, {}, {}},
      // A slot past the scene stands at the origin, which the view puts off the screen.
      {"a slot past the scene", {by_slot(40, 3)}, {}, {}},
      {"two markers in order", {by_slot(0, 2), by_slot(1, 9)}, {{10, 20}, {30, 40}}, {{'2'}, {'9'}}},
      {"another boss command", {boss(cmd::Kind41{5})}, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts with one stale record, so a case without markers also proves that the pass replaces
    // the list and does not add to it.
    ui().notices.markers = {fieldui::SprRecord{}};
    notice_marker_pass(*scene, c.notices);
    const std::vector<fieldui::SprRecord>& got = ui().notices.markers;
    // Has to stop the test on a mismatch, as the loop indexes the expected lists by the size of
    // the result.
    ASSERT_EQ(got.size(), c.at.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.at[i][0]);
      EXPECT_EQ(got[i].y, c.at[i][1]);
      EXPECT_EQ(got[i].width, 12.0f);
      EXPECT_EQ(got[i].height, 16.0f);
      EXPECT_EQ(got[i].colour, (std::array<std::uint8_t, 3>{ui().font.colours[7][0], ui().font.colours[7][1], ui().font.colours[7][2]}));
      EXPECT_EQ(got[i].text, c.texts[i]);
    }
  }
}

TEST_F(AreaNoticeUiTest, TheNoticeCardFollowsItsSlotEveryFrameUntilANoticeDropsIt) {
  auto town = testing::assembled_town();
  world::WorldState& w = *town->world;
  w.step_phase = 2, w.step_count = 5;
  fieldui::FieldUiState& field = *town->field_ui;
  const std::uint64_t slot = w.combat.scene.slots.size();
  battle::CharaHead head;
  head.char_id = 12;
  battle::Chara c = battle::Chara::new_inline(std::move(head), {});
  c.hp = 40, c.max_hp = 90;
  w.combat.scene.slots.push_back(std::move(c));
  // The pass comes before the step: it names the slot, and the step then builds the card from it.
  notice_screen_pass(*town, std::vector<CombatEvent>{boss(battle::cmd::Kind43{slot})});
  (void)town->step(PadFrame{});
  ASSERT_TRUE(field.notices.card_slot.has_value());
  EXPECT_EQ(field.notices.card_slot->reference, static_cast<std::int32_t>(0x02000000u | slot));
  EXPECT_EQ(field.notices.card_slot->hp, 40);
  // The next frame's card shows the slot as it stands then.
  w.combat.scene.slots[slot].hp = 25;
  (void)town->step(PadFrame{});
  ASSERT_TRUE(field.notices.card_slot.has_value());
  EXPECT_EQ(field.notices.card_slot->hp, 25);
  // Dropped by a notice, the card stays empty on the frames after.
  notice_screen_pass(*town, std::vector<CombatEvent>{boss(battle::cmd::Kind43{std::nullopt})});
  // Empty at once, before a step has run; the check after the step shows that the card is not
  // rebuilt.
  EXPECT_FALSE(field.notices.card_slot.has_value());
  (void)town->step(PadFrame{});
  EXPECT_FALSE(field.notices.card_slot.has_value());
}

// An area that keeps the boss notices it is given.
class NoticedArea : public world::testing::BareArea {
 public:
  void boss_notice(const world::BossNotice& notice) override { notices.push_back(notice); }
  std::vector<world::BossNotice> notices;
};

TEST_F(AreaNoticeUiTest, TheBossAsksTheAreaForItsNoticeWithAnEmptyRecord) {
  auto area = std::make_unique<NoticedArea>();
  // Taken before the pointer is moved away. It stays valid for as long as the world owns the area.
  NoticedArea& noticed = *area;
  std::unique_ptr<world::Area> town = std::exchange(scene->world->area, std::move(area));
  // The two Kind12 commands ask; the Kind11 between them must not.
  notice_screen_pass(*scene, std::vector<CombatEvent>{boss(battle::cmd::Kind12{}), boss(battle::cmd::Kind11{}),
                                                      boss(battle::cmd::Kind12{})});
  ASSERT_EQ(noticed.notices.size(), 2u);
  for (const world::BossNotice& n : noticed.notices) {
    EXPECT_EQ(n.kind, 0);
    EXPECT_EQ(n.value, 0);
    EXPECT_EQ(n.payload, (std::array<std::uint8_t, 16>{}));
  }
  // Putting the town back destroys the recording area, so noticed may not be used from here on.
  scene->world->area = std::move(town);
  // Without an area nothing is asked.
  scene->world->area.reset();
  // There is no expectation to check: the test passes if the pass returns without calling through
  // the null area.
  notice_screen_pass(*scene, std::vector<CombatEvent>{boss(battle::cmd::Kind12{})});
}

}  // namespace notice_ui_test
}  // namespace tovel
