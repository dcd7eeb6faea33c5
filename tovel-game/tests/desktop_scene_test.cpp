/*
 * Drives the desktop scene frame by frame against a synthetic disc, and its event host directly
 * over a bare save, and checks the mode requests, trace lines and save bytes that come out. A
 * scene made without an event machine goes straight to its Running phase, while one given a
 * machine stays in Setup until the event passes end. Screens and events leave their wishes in
 * lists and flags of the screens' state and the shared core, and take_requests and pause_block
 * consume them, so the order of pushing, stepping and taking matters in these tests. The host
 * cases need no scene: they call the host as a script would and read the core and the save context
 * it was built over.
 */
#include "tovel/game/desktop_scene.h"
#include "tovel/game/session.h"

#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/desktop_host.h"
#include "counted_stream.h"
#include "desktop_kit.h"
#include "manifest_disc.h"
#include "page_fixture.h"
#include "scoped_state.h"
#include "story_tables.h"
#include "table_stream.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/game/game_args.h"
#include "tovel/game/startup.h"
#include "iso_builder.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/event/vm/state_only.h"
#include "tovel/event/vm/step.h"
#include "vm_driver.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using desktop::MenuCode;

// The 64-bit b is cut or split by code: code 3 keeps the low half, so 0x100000007 gives 7; code 7
// reads the low half as signed, so 0xFFFFFFFE gives -2; code 8 passes the high half, 3, before the
// low half, 2. An a of 0xFFFFFFFF under code 12 means no stream and yields nothing.
TEST(DesktopRequests, TheScreensCodesBecomeTheirModeRequests) {
  struct Case {
    MenuCode code;
    // Empty for a code that yields no mode request.
    std::optional<ModeRequest> want;
  } kCases[] = {
      {{.code = 0, .a = 17}, request::Se{17}},
      {{.code = 1, .b = 3}, request::DesktopBgm{3}},
      {{.code = 2}, request::SoundFadeOut{}},
      {{.code = 3, .a = 4, .b = 0x100000007}, request::ChangeMode{4, 7}},
      {{.code = 4, .flag = 1}, std::nullopt},
      {{.code = 5, .b = 9}, request::Bgm{9}},
      {{.code = 6, .a = 2}, request::Movie{2}},
      {{.code = 7, .a = 5, .b = 0xFFFFFFFE}, request::DisplayOffset{5, -2}},
      {{.code = 8, .a = 1, .b = 0x0000000300000002, .c = 4}, request::Volumes{1, 3, 2, 4}},
      {{.code = 9, .flag = 1}, request::Actuate{true, 160, 200}},
      {{.code = 9, .flag = 0}, std::nullopt},
      {{.code = 10}, std::nullopt},
      {{.code = 11}, request::VoiceStop{}},
      {{.code = 12, .a = 6}, request::BgmStream{6}},
      {{.code = 12, .a = 0xFFFFFFFF}, std::nullopt},
      {{.code = 13}, request::BgmStreamStop{}},
      {{.code = 14}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.code.code));
    EXPECT_EQ(desktop_request_to_mode(c.code), c.want);
  }
}

using test::counted_start;

// A synthetic volume-2 disc beside the desktop kit's tables and files.
class DesktopSceneTest : public ::testing::Test {
 protected:
  // The disc row must be registered before a scene opens the image. The span handed over points at
  // row_, which is a member so that it outlives the whole test body.
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
    dir_ = test::scratch_dir("desktop_scene");
    disc_ = dir_ / "desk.iso";
    row_ = test::manifest_disc_row(volume);
    set_known_gcmn_for_tests({&row_, 1});
    ASSERT_TRUE(test::manifest_series_disc(volume).write(disc_));
  }
  // Registers an empty list, so no later test finds this fixture's disc among the known ones.
  void TearDown() override { set_known_gcmn_for_tests({}); }

  // The null event machine is what skips the set-up: the scene is in Running as soon as it is
  // made. A test can pass its own stream start to replace the real one.
  DesktopScene::Made running(DesktopStreamStart start = desktop_stream_start()) {
    return DesktopScene::make(disc_, archive_, desktop::testing::desktop_save(), nullptr, std::nullopt, true,
                              std::move(start));
  }

  // A scene whose event machine has no events: each set-up pass ends by itself.
  DesktopScene::Made with_empty_scripts() {
    // A machine over an empty script set is still a machine, so the scene begins in Setup, unlike
    // one from running().
    auto vm = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
    return DesktopScene::make(disc_, archive_, desktop::testing::desktop_save(), std::move(vm), std::nullopt, true);
  }

  // With the story tables, so the scenes have their texts.
  desktop::testing::StoreFiles store_{test::desktop_groups_with_story()};
  ArchiveRef archive_ = desktop::testing::desktop_archive_with_font();
  fs::path dir_, disc_;
  GcmnRow row_{};
};

// Without a machine there is no set-up pass to wait for, so a single step must already move the
// screens out of kStart and the first request must silence whatever played before.
TEST_F(DesktopSceneTest, WithoutEventsTheDesktopRunsFromTheFirstFrame) {
  auto scene = running();
  ASSERT_TRUE(scene) << scene.error().error;
  DesktopScene& s = **scene;
  EXPECT_TRUE(std::holds_alternative<DesktopScene::Running>(s.phase()));
  EXPECT_TRUE(s.desktop_ready());
  s.step({});
  const auto& screens = *std::get<DesktopScene::Running>(s.phase()).screens;
  EXPECT_NE(screens.state, desktop::DesktopState::kStart);
  const std::vector<ModeRequest> requests = s.take_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), ModeRequest(request::AllSoundOff{}));
  EXPECT_EQ(s.status_text(), "desktop - frame 1 - icon 1");
  EXPECT_EQ(s.console_command("help"), "no console commands here");
  // The first steps may return no items, so drawing gets up to five frames to begin.
  bool drawn = false;
  for (int i = 0; i < 5 && !drawn; ++i) drawn = !s.step({}).items.empty();
  EXPECT_TRUE(drawn);
}

TEST_F(DesktopSceneTest, AScreenStreamStopsItsPortAndPlaysItAgainAtItsEnd) {
  std::vector<std::int32_t> started;
  auto scene = running(counted_start(2, &started));
  ASSERT_TRUE(scene) << scene.error().error;
  DesktopScene& s = **scene;
  s.step({});
  (void)s.take_requests();
  auto& screens = *std::get<DesktopScene::Running>(s.phase()).screens;
  // Core requests first, then the screens' in order; a type above 13 ends the walk.
  s.core().requests.push_back(request::Se{1});
  // Code 6 is taken by the scene itself: it starts stream 9 and leaves a SqStop for the port
  // instead of a Movie request. Code 14 ends the walk, so the Se 3 behind it is dropped.
  screens.codes = {{.code = 0, .a = 2}, {.code = 6, .a = 9, .b = 27}, {.code = 14}, {.code = 0, .a = 3}};
  EXPECT_EQ(s.take_requests(), (std::vector<ModeRequest>{request::Se{1}, request::Se{2}, request::SqStop{1}}));
  EXPECT_EQ(started, std::vector<std::int32_t>{9});
  EXPECT_EQ(s.frame_divisor(), 2u);
  EXPECT_EQ(s.step({}).clear_colour, 0x123456u);
  // The scene's own count goes on under the stream: this is its second step but the stream's first
  // frame.
  EXPECT_EQ(s.status_text(), "desktop - frame 2 - icon 1 - stream 5 frame 1");
  EXPECT_EQ(s.step({}).clear_colour, 0x123456u);
  EXPECT_TRUE(s.take_requests().empty());
  s.step({});  // the end: the port plays again and the screens show
  EXPECT_EQ(s.take_requests().front(), ModeRequest(request::SqPlay{1}));
  // The stream's end writes its result into word 1 of the save context that the screens share.
  EXPECT_EQ(screens.ctx.words[1], 77u);
  EXPECT_EQ(s.file_source(), nullptr);
}

// The default start finds no such stream on this disc. Neither a Movie nor a SqStop may remain,
// since a port stopped for a stream that never ran would have no end to start it again, and the
// code 13 that follows must still be handled.
TEST_F(DesktopSceneTest, AStreamThatCannotStartGivesNothingAndTheRestGoesOn) {
  auto scene = running();
  ASSERT_TRUE(scene);
  DesktopScene& s = **scene;
  (void)s.take_requests();
  auto& screens = *std::get<DesktopScene::Running>(s.phase()).screens;
  screens.codes = {{.code = 6, .a = 9, .b = 7}, {.code = 6, .a = 0xFFFFFFFF}, {.code = 13}};
  EXPECT_EQ(s.take_requests(), std::vector<ModeRequest>{request::BgmStreamStop{}});
}

// The answer has three states: true and false ask for a change, and empty means nothing was asked
// since the last read. The wish can come from the core or from the screens' flag and value, and
// reading clears either one.
TEST_F(DesktopSceneTest, PauseBlockIsTakenOnce) {
  auto scene = running();
  ASSERT_TRUE(scene);
  DesktopScene& s = **scene;
  EXPECT_EQ(s.pause_block(), std::nullopt);
  s.core().pause_block = 1;
  EXPECT_EQ(s.pause_block(), true);
  EXPECT_EQ(s.pause_block(), std::nullopt);
  auto& screens = *std::get<DesktopScene::Running>(s.phase()).screens;
  screens.pause_flag = 1;
  screens.pause_value = 0;
  EXPECT_EQ(s.pause_block(), false);
  EXPECT_EQ(screens.pause_flag, 0);
}

// The byte is written through the running screens' context, so finding it in the returned save
// shows that leave() hands back their progress and not the save the scene began with. The events
// are null because the scene was made without a machine.
TEST_F(DesktopSceneTest, LeavingGivesBackTheScreensSave) {
  auto scene = running();
  ASSERT_TRUE(scene);
  auto& screens = *std::get<DesktopScene::Running>((**scene).phase()).screens;
  screens.ctx.save->set_u8(100, 0x5A);
  auto [save, events] = (**scene).leave();
  EXPECT_EQ(save.save->u8_at(100), 0x5A);
  EXPECT_EQ(events, nullptr);
}

// The error carries the save beside its text, so a caller whose disc fails to open can go on with
// the player's data. The byte 0x33 marks the save as the one passed in.
TEST_F(DesktopSceneTest, ScreensThatCannotStartKeepTheSaveTheyWereGiven) {
  desktop::SaveContext given = desktop::testing::desktop_save();
  given.save->set_u8(100, 0x33);
  auto scene = DesktopScene::make(dir_ / "nothere.iso", archive_, given, nullptr, std::nullopt, true);
  ASSERT_FALSE(scene);
  EXPECT_TRUE(scene.error().error.starts_with((dir_ / "nothere.iso").string() + ": ")) << scene.error().error;
  ASSERT_TRUE(scene.error().save);
  EXPECT_EQ(scene.error().save->save->u8_at(100), 0x33);
}

// The event phase starts at 0, reads 4 once the desktop runs and becomes -1 when the scene is
// left, which readies the machine for whoever receives it.
TEST_F(DesktopSceneTest, EmptyScriptsRunBothSetupPassesThenTheDesktop) {
  auto scene = with_empty_scripts();
  ASSERT_TRUE(scene) << scene.error().error;
  DesktopScene& s = **scene;
  EXPECT_EQ(s.status_text(), "desktop setup - frame 0 - events phase 0");
  EXPECT_FALSE(s.desktop_ready());
  EXPECT_EQ(s.frame_divisor(), 1u);
  // Twenty frames bound the loop, so a pass that never ends fails the assertion below instead of
  // hanging. Requests are taken on each frame to keep their order over both passes.
  int frames = 0;
  std::vector<ModeRequest> seen;
  while (!std::holds_alternative<DesktopScene::Running>(s.phase()) && frames < 20) {
    s.step({});
    for (ModeRequest& r : s.take_requests()) seen.push_back(std::move(r));
    ++frames;
  }
  ASSERT_TRUE(std::holds_alternative<DesktopScene::Running>(s.phase())) << s.status_text();
  // The second pass starts with all sound off; the desktop's own music follows.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], ModeRequest(request::AllSoundOff{}));
  EXPECT_EQ(seen[1], ModeRequest(request::DesktopBgm{3}));
  EXPECT_EQ(s.events()->state.phase, 4);
  EXPECT_TRUE(s.desktop_ready());
  // The set-up's override counts only while an event stream plays.
  EXPECT_EQ(s.core().frame_rate_override, 1u);
  // The override is still 1 here, so reading 3 shows that the running screens' divisor decides
  // when no event stream plays.
  std::get<DesktopScene::Running>(s.phase()).screens->frame_divisor = 3;
  EXPECT_EQ(s.frame_divisor(), 3u);
  auto [save, events] = s.leave();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->state.phase, -1);
}

// A pending ChangeMode is noticed when the first pass ends. The phase then stays at 1, short of
// the second pass, and the scene remains in Setup with nothing to draw however often it is
// stepped.
TEST_F(DesktopSceneTest, APassEndingWithAModeChangeNeverStartsTheScreens) {
  auto scene = with_empty_scripts();
  ASSERT_TRUE(scene) << scene.error().error;
  DesktopScene& s = **scene;
  s.core().requests.push_back(request::ChangeMode{6, 7});
  for (int i = 0; i < 10; ++i) s.step({});
  EXPECT_TRUE(s.leaving());
  EXPECT_TRUE(std::holds_alternative<DesktopScene::Setup>(s.phase()));
  EXPECT_TRUE(s.step({}).items.empty());
  EXPECT_EQ(s.events()->state.phase, 1);
  // Leaving during the set-up gives back the set-up's own context.
  std::get<DesktopScene::Setup>(s.phase()).save->save->set_u8(100, 0x44);
  EXPECT_EQ(s.leave().first.save->u8_at(100), 0x44);
}

// The null machine passed to the session lets the desktop run at once, so its first step already
// reports the desktop's frame 1 and not a set-up frame.
TEST_F(DesktopSceneTest, TheSessionPlaysTheDesktopAsItsScene) {
  auto session = Session::start_in_scene(SessionInputs{disc_, archive_, true, std::nullopt, 0},
                                         desktop::testing::desktop_save(), nullptr, 0, std::nullopt);
  ASSERT_TRUE(session) << session.error();
  Session& s = **session;
  EXPECT_EQ(s.scene_kind(), SceneKind::Desktop);
  s.step({});
  EXPECT_TRUE(s.status_text().find("desktop - frame 1 - icon 1") != std::string::npos) << s.status_text();
  EXPECT_NE(s.snapshot(), std::nullopt);
}

TEST_F(DesktopSceneTest, ScenesOverOnePathShareOneLoadOfTheTexts) {
  auto first = running();
  auto second = running();
  ASSERT_TRUE(first && second);
  ASSERT_NE((*first)->core().announcement_texts, nullptr);
  // This compares the pointers, not the texts: two separate loads with equal contents would fail
  // it.
  EXPECT_EQ((*first)->core().announcement_texts, (*second)->core().announcement_texts);
  EXPECT_EQ((*first)->core().announcement_texts->volume(), desktop::testing::kKitVolume);
  // A failed load is not kept: once the disc is there the next scene finds its texts.
  const fs::path later = dir_ / "later.iso";
  // The path has no file yet, so the load fails. The same path must succeed after the copy, which
  // it could not do if the failure were remembered.
  EXPECT_EQ(story_data_for(later), nullptr);
  fs::copy_file(disc_, later);
  EXPECT_NE(story_data_for(later), nullptr);
}

// The wait counts from the first step without the roll. That step and the 29 in the loop leave the
// pause blocked, and the next one, thirty frames after the first, releases it and sets both frame
// rate values to 2.
TEST_F(DesktopSceneTest, ThePauseComesBackThirtyFramesAfterTheStaffRoll) {
  auto scene = running();
  ASSERT_TRUE(scene) << scene.error().error;
  DesktopScene& s = **scene;
  desktop::DesktopState& screens = *std::get<DesktopScene::Running>(s.phase()).screens;
  s.step({});
  ASSERT_EQ(screens.start_staff_roll(), std::nullopt);
  s.core().pause_block = 1;
  s.step({});
  s.step({});
  // Dropping the roll by hand stands for its end, so the test need not play it through.
  screens.staff_roll.reset();
  s.step({});  // the first frame without it
  for (int i = 1; i < 30; ++i) s.step({});
  EXPECT_EQ(s.core().pause_block, 1);
  s.step({});
  EXPECT_EQ(s.core().pause_block, 0);
  EXPECT_EQ(s.core().frame_rate_override, 2u);
  EXPECT_EQ(screens.frame_divisor, 2);
  EXPECT_EQ(s.pause_block(), false);
}

// The host in its set-up form without a window, over a fresh save.
struct HostRig {
  desktop::SaveContext ctx = desktop::SaveContext::make_default();
  DesktopCore core;
  // Declared last because it is built over ctx and core: they must exist before it and outlive it.
  // The null page makes it trace messages instead of opening a window.
  DesktopEventHost host{nullptr, ctx, core};
};

// The second number of a voice is the message's, but the first is not always the event's: event
// 12's teach message asks for Voice{3, 4}, while event 7's info message asks for Voice{7, 1}.
TEST(DesktopHost, MessagesPlayTheirVoiceAndTraceWhatOpensNothing) {
  HostRig r;
  const event::ScriptMessage message{0, std::string("Moggle"), {"a", "b"}};
  // Every voice goes after the save's voice options.
  r.ctx.save->set_u8(0x842B, 1);
  const ModeRequest options = voice_options_request(*r.ctx.save);
  EXPECT_TRUE(std::get<request::VoiceOptions>(options).parody);
  r.host.message_open({&message, event::MessageKind::teach(1), 12, 4, event::MessagePlace::Field});
  ASSERT_EQ(r.core.requests.size(), 2u);
  EXPECT_EQ(r.core.requests[0], options);
  EXPECT_EQ(r.core.requests[1], ModeRequest(request::Voice{3, 4}));
  EXPECT_EQ(r.core.trace_lines.back(), "event 12 message 4 Moggle: a / b");
  r.host.message_close();
  // Closing again adds nothing: the list below holds a single VoiceStop.
  r.host.message_close();
  EXPECT_EQ(r.core.requests, (std::vector<ModeRequest>{options, request::Voice{3, 4}, request::VoiceStop{}}));
  // A null message is allowed: the voice is still requested, and the trace line has an empty
  // speaker and text.
  r.host.message_open({nullptr, event::MessageKind::info(), 7, 1, event::MessagePlace::Desktop});
  EXPECT_EQ(r.core.requests.back(), ModeRequest(request::Voice{7, 1}));
  EXPECT_FALSE(r.core.voice_playing);
  EXPECT_EQ(r.core.trace_lines.back(), "event 7 message 1 : ");
  // With no window to wait for, the message counts as finished at once, so a script does not stall
  // on it.
  EXPECT_EQ(r.host.message_check(), 1);
  EXPECT_TRUE(r.host.desktop_menu());
  EXPECT_TRUE(r.host.name_entry_step());
}

// Lookup by area code fills two views of one entry. The pick stores a found flag and a word per
// slot, with 0 for an absent word, while story_area uses an empty optional for the same slot.
TEST(DesktopHost, TheGateFindsStoryAreasAndTheAnnouncementsTheirWords) {
  const test::StoryTables t;
  auto texts = AnnouncementTexts::build(test::demo_prg(), t.tables());
  ASSERT_TRUE(texts) << texts.error();
  HostRig r;
  r.core.announcement_texts = std::make_shared<const AnnouncementTexts>(std::move(*texts));
  // Code 5's second word is a keyword of the first position only.
  EXPECT_EQ(r.host.area(5), 1u);
  EXPECT_EQ(r.core.story_pick, (StoryPick{5, {1, 0, 1}, {7, 0, 9}}));
  // A code with no entry returns 0 but is still recorded as the pick, with its slots cleared, so
  // nothing of code 5's pick lingers.
  EXPECT_EQ(r.host.area(9), 0u);
  EXPECT_EQ(r.core.story_pick, (StoryPick{9, {0, 0, 0}, {0, 0, 0}}));
  const auto entry = r.host.story_area(5);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->words, (std::array<std::optional<std::int32_t>, 3>{7, std::nullopt, 9}));
  EXPECT_EQ(entry->server, 2);
  EXPECT_EQ(entry->key_items[0], (event::StoryAreaEntry::KeyItem{0x33, 2}));
  EXPECT_EQ(entry->key_items[2], (event::StoryAreaEntry::KeyItem{40, 1}));
  EXPECT_EQ(r.host.story_area(77), std::nullopt);
  // Without a window the set-up only traces what it would have shown.
  r.host.announce(event::DesktopTarget{event::DesktopTarget::GateAddress{5}});
  EXPECT_EQ(r.core.trace_lines.back(), "event announcement GateAddress { area: 5 }: #BL Hidden Deep Gate / Words added.");
  r.host.announce(event::DesktopTarget{event::DesktopTarget::DesktopItem{1, 12}});
  EXPECT_EQ(r.core.trace_lines.back(), "event announcement DesktopItem { ty: 1, id: 12 }: Music 12arrived.");
  // Without texts nothing is found and nothing is shown.
  HostRig bare;
  // This rig's core has no texts, so even code 5, found above, is unknown here, and the
  // announcement is traced with nothing after its colon.
  EXPECT_EQ(bare.host.area(5), 0u);
  EXPECT_EQ(bare.host.story_area(5), std::nullopt);
  bare.host.announce(event::DesktopTarget{event::DesktopTarget::Member{0}});
  EXPECT_EQ(bare.core.trace_lines.back(), "event announcement Member { pc: 0 }: ");
}

// The protected bits lie 32 to a word. Code 77 falls in word 77 / 32 = 2, at offset 26056 + 8 =
// 26064, as bit 77 % 32 = 13. Code 5 takes its key items off the counts: 5 - 2 = 3 and 1 - 1 = 0.
TEST(DesktopHost, TheVirusCoreOfAStoryAreaProtectsItAndTakesItsKeyItems) {
  // Applied at once, as the earlier volumes are carried: code 5's entry names key items
  // 0x33 (2) and 40 (1); code 77 has no entry and only its bit is set.
  constexpr std::size_t kProtected = 26056, kKeyItems = 3324;
  const test::StoryTables t;
  auto texts = AnnouncementTexts::build(test::demo_prg(), t.tables());
  ASSERT_TRUE(texts) << texts.error();
  struct Case {
    const char* name;
    std::int32_t code;
    std::uint32_t word;
    std::uint8_t first, second;
  } kCases[] = {
      {"a story area", 5, 1u << 5, 3, 0},
      {"no entry", 77, 1u << (77 % 32), 5, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    // Copied, not moved, because the next case needs the texts again.
    r.core.announcement_texts = std::make_shared<const AnnouncementTexts>(*texts);
    SaveData& save = *r.ctx.save;
    save.set_u8(kKeyItems + 0x33, 5);
    save.set_u8(kKeyItems + 40, 1);
    event::EventVm vm(std::make_shared<const event::ScriptSet>(
        std::vector<event::ScriptEvent>{event::test::event(20, {event::test::block({event::test::ins(124, {c.code})})})},
        1));
    vm.run_state_only(r.host, 20);
    EXPECT_EQ(save.u32_at(kProtected + 4 * std::size_t(c.code / 32)), c.word);
    EXPECT_EQ(save.u8_at(kKeyItems + 0x33), c.first);
    EXPECT_EQ(save.u8_at(kKeyItems + 40), c.second);
  }
}

// With a page, the host works on the page's own save, and an open message reports 0 from
// message_check until it is done, where the host without a page reports 1. A Setup message still
// goes to the trace, since this page cannot show it.
TEST(DesktopHost, TheTopPageTakesTheScreenWindowsMessages) {
  toppage::testing::PageRun run;
  run.skip_intro();
  DesktopCore core;
  DesktopEventHost host(run.page, core);
  EXPECT_EQ(&host.save, run.page.save.save.get());
  EXPECT_TRUE(host.desktop_menu());
  const event::ScriptMessage message{0, std::nullopt, {"Welcome"}};
  host.message_open({&message, event::MessageKind::info(), 30, 2, event::MessagePlace::Desktop});
  EXPECT_TRUE(core.trace_lines.empty());
  EXPECT_NE(run.page.menu.message.window_state, 0);
  EXPECT_EQ(host.message_check(), 0);
  host.message_close();
  EXPECT_EQ(run.page.menu.message.window_state, 4);
  host.desktop_message_done();
  EXPECT_EQ(run.page.menu.released, 1);
  // Kind 0 is the set-up's window, which the page does not have.
  host.message_open({&message, event::MessageKind::speech(), 30, 3, event::MessagePlace::Setup});
  EXPECT_EQ(core.trace_lines.back(), "event 30 message 3 : Welcome");
  EXPECT_TRUE(host.name_entry_step());
}

// The override lasts for the whole process, so the part that sets it runs in a child that exits
// with its result; otherwise it would decide the language in every later test. There a parody byte
// of 2 also counts as on.
TEST(VoiceOptions, ComeFromTheSavesVoiceParodyAndTalkBytes) {
  SaveData save = SaveData::zeroed();
  for (std::size_t i = 0; i < 16; ++i) save.set_u8(0x220C + i, std::uint8_t(i + 1));
  // The save's words are little-endian and the talk numbers are signed bytes, so 0xFF11 reads as
  // 0x11 and then -1. The 16 bytes before it, this pair, the pair at 0x89C8 and the byte at 0x89CA
  // make the 21 entries.
  save.set_u16(0x221C, 0xFF11);
  save.set_u16(0x89C8, 0x2212);
  save.set_u8(0x89CA, 0x13);
  save.set_u8(0x842C, 1);
  auto options = std::get<request::VoiceOptions>(voice_options_request(save));
  EXPECT_TRUE(options.english);
  EXPECT_FALSE(options.parody);
  const std::array<std::int8_t, 21> talk{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x11, -1, 0x12, 0x22, 0x13};
  EXPECT_EQ(options.talk_num, talk);
  // The voice setting, once recorded, wins over the save's byte; a second choice does not.
  EXPECT_EXIT(
      {
        set_voice_override(false);
        set_voice_override(true);
        save.set_u8(0x842B, 2);
        const auto o = std::get<request::VoiceOptions>(voice_options_request(save));
        std::exit(!o.english && o.parody ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Run in a child: the choice is recorded once for the process. 0 when every step held.
int record_voice_flags_once() {
  // Each non-zero result names the step that failed: 1 for a missing flag that changed something,
  // 2 for arguments that did not parse, 3 for a first choice that did not hold.
  SaveData save = SaveData::zeroed();
  save.set_u8(0x842C, 1);
  const auto english = [&] { return std::get<request::VoiceOptions>(voice_options_request(save)).english; };
  // No flag: the save's English stays, and a later flag may still be recorded.
  record_voice_flag(Settings{});
  if (!english() || voice_override()) return 1;
  const std::vector<std::string> args{"--voice", "ja"};
  auto parsed = parse_game_args(args);
  const auto* flags = parsed ? std::get_if<GameArgs>(&*parsed) : nullptr;
  if (!flags) return 2;
  record_voice_flag(flags->overrides);
  Settings english_flag;
  english_flag.set(SettingId::Voice, SettingValue::integer(1));
  record_voice_flag(english_flag);
  // The save still asks for English, so english() turning false shows that the flag "ja" is in
  // force and the later English flag did not replace it.
  return voice_override() == false && !english() ? 0 : 3;
}

// Runs in a child process so the recorded choice cannot reach other tests.
TEST(VoiceOptions, TheStartUpRecordsOnlyAGivenVoiceFlag) {
  EXPECT_EXIT(std::exit(record_voice_flags_once()), ::testing::ExitedWithCode(0), "");
}

// Kind 4 depends on b: -1 plays the plain effect, and other values play a note with b made a
// signed byte, so 0x1FF becomes -1 while -3 becomes 0. A negative a drops the request for kinds 4
// and 8.
TEST(DesktopHost, SoundKindsPushTheirRequestsAndAlwaysTrace) {
  struct Case {
    event::i16 kind, a, b, c;
    std::optional<ModeRequest> want;
  } kCases[] = {
      {0, 3, 0, 0, request::SqPlay{3}},
      {2, 1, 80, 30, request::SqFade{1, 80, 30, 3}},
      {4, 5, -1, 0, request::Se{5}},
      {4, 5, 0x1FF, 0, request::SeNote{5, -1}},
      {4, 5, -3, 0, request::SeNote{5, 0}},
      {4, -5, 2, 0, std::nullopt},
      {7, 0, 0, 0, request::VoiceStop{}},
      {8, 1, 90, 0, request::PortVolume{1, 90}},
      {8, -1, 90, 0, std::nullopt},
      {10, 0, 0, 0, request::HoldBgm{}},
      {1, 0, 0, 0, std::nullopt},
      {11, 0, 0, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    HostRig r;
    r.host.sound(c.kind, c.a, c.b, c.c);
    // The trace shows the arguments as the script gave them, before any narrowing, and appears
    // even when no request follows.
    EXPECT_EQ(r.core.trace_lines.back(), fmt::format("event sound request {} ({}, {}, {})", c.kind, c.a, c.b, c.c));
    if (c.want) {
      EXPECT_EQ(r.core.requests, std::vector<ModeRequest>{*c.want});
    } else {
      EXPECT_TRUE(r.core.requests.empty());
    }
  }
}

TEST(DesktopHost, FrameRatesGatesAndQueries) {
  HostRig r;
  // Zero and negative rates become 1, so the divisor is never zero in these cases.
  for (const auto& [asked, divisor] : {std::pair<event::i16, std::uint32_t>{0, 1}, {-2, 1}, {1, 1}, {3, 3}}) {
    r.host.set_frame_rate(asked);
    EXPECT_EQ(r.core.frame_rate_override, divisor) << asked;
  }
  // An area without an entry goes in with three absent slots; the gate hands it on.
  EXPECT_EQ(r.host.area(41), 0u);
  r.host.change_scene(1, 2, 3, 4, 5, 6);
  // The gate joins the story pick left by the area call before it with the six scene arguments, so
  // area() has to run first for the pick to be the right one.
  EXPECT_EQ(r.core.gate_pick, (GatePick{0, StoryPick{41, {0, 0, 0}, {0, 0, 0}}, {1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(r.core.requests.back(), ModeRequest(request::ChangeMode{6, 7}));
  EXPECT_FALSE(r.host.busy(event::HostTask::Stream));
  EXPECT_FALSE(r.host.busy(event::HostTask::StaffRoll));
  r.core.pad.pressed = 0x40;
  // One shared bit is enough: 0x60 contains the pressed 0x40, while 0x20 does not.
  EXPECT_TRUE(r.host.pad_pushed(0x60));
  EXPECT_FALSE(r.host.pad_pushed(0x20));
  // The byte is read as signed, so 0xFE gives the -2 expected in dt_bgm below.
  r.ctx.save->set_u8(8759, 0xFE);
  r.ctx.save->set_u8(26482, 1);
  r.host.bgm_control();
  BgmWorld world;
  world.dt_bgm = -2;
  world.crisis = true;
  EXPECT_EQ(r.core.requests.back(), ModeRequest(request::BgmCtrl{world}));
}

TEST(DesktopHost, TheMoggleMailComesForACompleteSetUpOnce) {
  // The party set-ups' words: set s, slot p at 8610 + 24 s + 2 p (0: empty).
  const auto fill = [](SaveData& save, std::uint32_t set, int slots) {
    // Set 3, slot 2 lies at 8610 + 72 + 4 = 8686. A set counts as complete only when its three
    // slots are filled, so the case with two must send nothing.
    for (int p = 0; p < slots; ++p) save.set_u16(8610 + 24 * set + 2 * std::size_t(p), 1);
  };
  struct Case {
    const char* name;
    int set3_slots;
    std::uint8_t sent;
    bool mail;
  } kCases[] = {
      {"no set-up complete", 2, 0, false},
      {"set-up 3 complete", 3, 0, true},
      {"already sent", 3, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    r.ctx.save->set_u8(SaveData::kMailStates + 324, 0);
    for (std::uint32_t set = 1; set <= 4; ++set)
      for (std::size_t p = 0; p < 3; ++p) r.ctx.save->set_u16(8610 + 24 * set + 2 * p, 0);
    fill(*r.ctx.save, 3, c.set3_slots);
    // Offset 9128 is mail 324's own state byte.
    r.ctx.save->set_u8(9128, c.sent);
    r.host.moggle_mail();
    // The mail order list is searched because its state byte is an input of the test, while an
    // entry in the list shows that the mail was delivered.
    bool listed = false;
    for (std::size_t i = 0; i < SaveData::kMailCount; ++i)
      listed = listed || r.ctx.save->i16_at(SaveData::kMailOrder + 2 * i) == 324;
    EXPECT_EQ(listed, c.mail);
  }
}

// A stream that cannot start must leave the host idle, or a script waiting for it would never go
// on.
TEST(DesktopHost, AStreamThatCannotStartCountsAsPlayed) {
  HostRig r;
  r.host.stream(4);
  EXPECT_EQ(r.core.event_stream, nullptr);
  EXPECT_FALSE(r.host.busy(event::HostTask::Stream));
  r.core.stream_start = counted_start(1);
  r.host.stream(4);
  ASSERT_NE(r.core.event_stream, nullptr);
  // Asking busy for the stream also advances it: this call makes the only frame, and the next one
  // finds the end, writes the stream word and drops the stream. An extra query would therefore use
  // up a frame.
  EXPECT_TRUE(r.host.busy(event::HostTask::Stream));
  EXPECT_TRUE(r.core.stream_frame.has_value());
  EXPECT_FALSE(r.host.busy(event::HostTask::Stream));
  EXPECT_EQ(r.ctx.words[1], 77u);
  EXPECT_EQ(r.core.event_stream, nullptr);
}

// A script's stream from the volume's table plays through the desktop's open: its frames
// are the desktop's picture until it ends, and the end puts back the stream word of the
// save copy it started with.
TEST(DesktopHost, AScriptsTableStreamShowsItsFramesThenPutsBackTheStreamWord) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = test::table_stream_disc(test::scratch_dir("desktop_table_stream"), 12, 20);
  ASSERT_FALSE(d.iso.empty());
  const desktop::testing::StoreFiles store(d.groups);
  const test::KnownGcmnScope known({&d.row, 1});
  HostRig r;
  r.core.source_path = d.iso;
  r.core.archive = d.archive;
  r.core.stream_start = desktop_stream_start();
  r.ctx.words[1] = 5;
  r.host.stream(12);
  ASSERT_NE(r.core.event_stream, nullptr) << ::testing::PrintToString(log::ConsoleLog::take());
  // Changed while the stream plays, so the 5 found at the end can only have been put back from the
  // copy taken at the start.
  r.ctx.words[1] = 0;
  int frames = 0, streamed = 0;
  while (r.host.busy(event::HostTask::Stream) && frames < 100) {
    ++frames;
    // The player marks each frame it makes with its frame word.
    streamed += r.core.stream_frame && r.core.stream_frame->clear_colour == 0x80000000u ? 1 : 0;
    // Cleared after each frame, so a call that makes no new picture is not counted again from the
    // old one.
    r.core.stream_frame.reset();
  }
  EXPECT_GT(frames, 15);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(streamed, frames) << "every frame shown is the stream's";
  EXPECT_EQ(r.core.event_stream, nullptr);
  EXPECT_EQ(r.ctx.words[1], 5u);
}

// Only the Gcmn overlay clears anything. It empties block_a whole but just the first four entries
// of each character record, so the 9 at index 4 must survive.
TEST(DesktopHost, TheOverlayResetClearsTheContextsOverlayState) {
  HostRig r;
  r.ctx.block_a.fill(9);
  for (auto& record : r.ctx.characters) record.fill(9);
  r.host.load_overlay(event::OverlayId::Desktop);
  EXPECT_EQ(r.ctx.block_a[0], 9);
  r.host.load_overlay(event::OverlayId::Gcmn);
  EXPECT_EQ(r.ctx.block_a, decltype(r.ctx.block_a){});
  for (const auto& record : r.ctx.characters) {
    EXPECT_EQ(record[0] | record[1] | record[2] | record[3], 0);
    EXPECT_EQ(record[4], 9);
  }
}

}  // namespace
}  // namespace tovel
