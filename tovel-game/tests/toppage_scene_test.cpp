/*
 * Checks how a top page scene is built, stepped, asked for its requests and left, using a
 * ready-made page in place of one read from a disc and small event scripts written in memory. A
 * counting maker shows whether a screen was made at all, and a marked save shows which context
 * comes out at the end. The early cases drive the scene directly, with or without scripts. One
 * covers the translation of request codes alone, one a failed build, and the last puts the scene
 * under a session and plays a log in through to the area.
 */
#include "tovel/game/toppage_scene.h"

#include <memory>

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "support/recording_scene.h"
#include "toppage/toppage_record.h"
#include "tovel/game/session.h"
#include "tovel/toppage/control.h"
#include "tovel/event/vm/step.h"
#include "vm_driver.h"

namespace tovel {
namespace {

using event::test::block;
using event::test::event;
using event::test::ins;

// The fixture's page as the scene's screen; the run keeps the page's tables alive.
struct PageMaker {
  std::unique_ptr<toppage::testing::PageRun> run = std::make_unique<toppage::testing::PageRun>();
  int made = 0;
  TopPageScreenMaker maker() {
    // The lambda keeps a pointer to this object, so the object must stay in place and outlive the
    // maker. The path and archive are ignored. The page is moved out of the run, so one PageMaker
    // is good for one screen.
    return [this](const std::filesystem::path&, ArchiveRef,
                  desktop::SaveContext save) -> std::expected<std::unique_ptr<toppage::TopPageScreen>, std::string> {
      ++made;
      // The save must go in before the page is moved into the screen. This is how the context
      // given to make becomes the one the screen works on.
      run->page.save = std::move(save);
      return std::make_unique<toppage::TopPageScreen>(std::move(run->page));
    };
  }
};

std::unique_ptr<event::EventVm> scripts(std::vector<event::ScriptEvent> events) {
  return std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>(std::move(events), 1));
}

// Byte 100 serves as a tag: a test gives 7 here and reads the same byte later to tell which
// context it got back.
desktop::SaveContext marked_save(std::uint8_t mark) {
  desktop::SaveContext save = desktop::SaveContext::make_default();
  save.save->set_u8(100, mark);
  return save;
}

TEST(TopPageScene, WithoutEventsTheScreenIsBuiltAtOnce) {
  PageMaker pages;
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7), nullptr, pages.maker());
  ASSERT_TRUE(scene) << scene.error().error;
  TopPageScene& s = **scene;
  EXPECT_EQ(pages.made, 1);
  EXPECT_FALSE(s.abandoned());
  EXPECT_TRUE(s.desktop_ready());
  EXPECT_EQ(s.status_text(), "top page - frame 0 - " + s.screen()->status());
  s.step({});
  EXPECT_EQ(s.frames(), 1u);
  EXPECT_EQ(s.frame_divisor(), 1u);
  // Set with no event stream present, so the divisor has to stay at 1 and not become 3.
  s.core().frame_rate_override = 3;
  EXPECT_EQ(s.frame_divisor(), 1u) << "an override counts only while an event stream plays";
  EXPECT_EQ(s.save_image(), s.screen()->save.save.get()) << "the screen's image";
  // Leaving gives a copy of the screen's context.
  s.screen()->save.save->set_u8(100, 9);
  // The image was built with mark 7 and changed to 9 just above, so reading 9 shows that the
  // context is taken from the screen at the moment of leaving.
  auto [save, events] = s.leave();
  EXPECT_EQ(save.save->u8_at(100), 9);
  EXPECT_EQ(events, nullptr);
}

TEST(TopPageScene, ScriptsAskingForAModeInTheFirstPassAbandonIt) {
  PageMaker pages;
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7),
                                  scripts({event(60, {block({ins(101, {3})})})}), pages.maker());
  ASSERT_TRUE(scene) << scene.error().error;
  TopPageScene& s = **scene;
  // The scripts run before the screen is made, so a mode request in the first pass means the maker
  // is never called.
  EXPECT_EQ(pages.made, 0);
  EXPECT_TRUE(s.abandoned());
  EXPECT_FALSE(s.desktop_ready());
  const std::int32_t phase = s.events()->state.phase;
  EXPECT_EQ(s.status_text(), fmt::format("top page (abandoned by the scripts) - events phase {}", phase));
  // An abandoned scene still accepts steps: each one draws nothing but is counted, so two calls
  // give frame 2.
  EXPECT_TRUE(s.step({}).items.empty());
  EXPECT_TRUE(s.step({}).items.empty());
  EXPECT_EQ(s.frames(), 2u);
  const auto requests = s.take_requests();
  ASSERT_FALSE(requests.empty());
  // Just the last request is compared, which leaves room for others queued before it.
  EXPECT_EQ(requests.back(), ModeRequest(request::ChangeMode{3, 7}));
  // With no screen the session's snapshot, vibration and console read the page's own image.
  ASSERT_NE(s.save_image(), nullptr);
  EXPECT_EQ(s.save_image()->u8_at(100), 7);
  auto [save, events] = s.leave();
  EXPECT_EQ(save.save->u8_at(100), 7) << "the scene's own context";
  EXPECT_EQ(s.save_image(), nullptr) << "a page that was left has none";
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->state.phase, -1);
}

TEST(TopPageScene, EmptyScriptsRunBothPassesAndThenEveryFrame) {
  PageMaker pages;
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7), scripts({}), pages.maker());
  ASSERT_TRUE(scene) << scene.error().error;
  TopPageScene& s = **scene;
  EXPECT_FALSE(s.abandoned());
  EXPECT_EQ(s.events()->state.phase, 4);
  EXPECT_TRUE(s.desktop_ready());
  EXPECT_EQ(s.status_text(), "top page - frame 0 - " + s.screen()->status() + " - events phase 4");
  s.step({});
  // A lower bound, since the step itself may move the phase on from 4.
  EXPECT_GE(s.events()->state.phase, 4);
  auto [save, events] = s.leave();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->state.phase, -1);
}

TEST(TopPageScene, PassesThatNeverEndStopAfterTheirSteps) {
  PageMaker pages;
  // A wait far longer than a pass: neither pass reaches its word.
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7),
                                  scripts({event(60, {block({ins(4, {5000})})})}), pages.maker());
  ASSERT_TRUE(scene) << scene.error().error;
  EXPECT_EQ(pages.made, 1);
  // Each pass uses up its full allowance of kPassSteps, and the event machine's frame counter is
  // the sum of the two. Running out is not abandoning: the screen is still made and the phase
  // still reaches 4.
  EXPECT_EQ((*scene)->events()->frame, std::uint64_t{2 * TopPageScene::kPassSteps});
  EXPECT_EQ((*scene)->events()->state.phase, 4);
}

TEST(TopPageScene, TheScreensRequestsComeFirstThenTheCores) {
  PageMaker pages;
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7), nullptr, pages.maker());
  ASSERT_TRUE(scene) << scene.error().error;
  TopPageScene& s = **scene;
  // Empties whatever building the scene queued, so that the exact comparison below sees the
  // requests set here and no others.
  s.take_requests();
  // The second value is wider than 32 bits on purpose: 0x100000007 keeps its low half, 7, in the
  // ChangeMode expected below.
  s.screen()->requests = {{.code = 16}, {.code = 20, .a = 6, .b = 0x100000007}};
  s.core().requests = {request::Se{1}, request::VoiceStop{}};
  EXPECT_EQ(s.take_requests(), (std::vector<ModeRequest>{request::SqLoad{sound_scene::Toppage{}},
                                                         request::ChangeMode{6, 7}, request::Se{1},
                                                         request::VoiceStop{}}));
  EXPECT_TRUE(s.screen()->requests.empty());
  EXPECT_TRUE(s.core().requests.empty());
  EXPECT_EQ(s.pause_block(), std::nullopt);
  s.core().pause_block = 1;
  // Reading takes the value: the 1 comes back once as true, and the next call finds nothing.
  EXPECT_EQ(s.pause_block(), true);
  EXPECT_EQ(s.pause_block(), std::nullopt);
}

TEST(TopPageScene, ItsOwnRequestTypesBecomeTheirModeRequests) {
  struct Case {
    desktop::MenuCode code;
    std::optional<ModeRequest> want;
  } kCases[] = {
      {{.code = 14, .a = 5}, request::Se{5}},
      {{.code = 15}, request::AllSoundOff{}},
      {{.code = 16}, request::SqLoad{sound_scene::Toppage{}}},
      {{.code = 17, .a = 2}, request::SqPlay{2}},
      {{.code = 18}, request::SoundFadeOut{}},
      {{.code = 19, .flag = 1}, std::nullopt},
      {{.code = 20, .a = 6, .b = 0xFFFFFFFF00000007}, request::ChangeMode{6, 7}},
      {{.code = 21, .a = 40, .b = 3}, request::ChangeArea{40, 3}},
      {{.code = 22}, std::nullopt},
      {{.code = 0, .a = 9}, request::Se{9}},
  };
  // Codes 19 and 22 have no mode request and give nullopt, while code 0 gives a sound request just
  // as 14 does. For code 20 the high half of b is dropped even when all its bits are set, so
  // 0xFFFFFFFF00000007 gives 7.
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.code.code));
    EXPECT_EQ(top_page_request_to_mode(c.code), c.want);
  }
}

TEST(TopPageScene, AScreenThatCannotBeMadeFailsWithTheSave) {
  // No maker is passed, so the default one has to open a path that does not exist.
  auto scene = TopPageScene::make("/no/disc.iso", nullptr, marked_save(7), nullptr);
  ASSERT_FALSE(scene);
  EXPECT_TRUE(scene.error().error.starts_with("/no/disc.iso: ")) << scene.error().error;
  // The save was moved into make, so the error has to carry it back or the caller would lose it.
  ASSERT_TRUE(scene.error().save);
  EXPECT_EQ(scene.error().save->save->u8_at(100), 7);
}

// The session's recording maker, except that its top page is the real scene over the
// fixture's page.
struct RealTopPageMaker : testing::RecordingMaker {
  using RecordingMaker::RecordingMaker;
  PageMaker pages;
  SetupResult top_page(Session& session, desktop::SaveContext save, EventMachineBox events) override {
    return make_top_page_record(session, std::move(save), std::move(events), pages.maker());
  }
};

TEST(TopPageScene, ALogInFromThePageEntersTheAreaOfTheSavesTownThroughTheSession) {
  auto log = std::make_shared<testing::CallLog>();
  auto owned = std::make_unique<RealTopPageMaker>(log);
  // Taken before the pointer is moved into the session; the object itself does not move, so the
  // reference remains usable for reading the count.
  RealTopPageMaker& maker = *owned;
  Session session(SessionInputs{"/nonexistent/disc.iso", nullptr, true, std::nullopt, 0}, std::move(owned));
  desktop::SaveContext save = testing::marked_save(7);
  // The page reads the pad through its save's masks, so they must match the bits that the frames
  // below press.
  save.save->set_u16(SaveData::kConfirmMask, toppage::testing::kConfirm);
  save.save->set_u16(SaveData::kCancelMask, toppage::testing::kCancel);
  save.save->set_u8(toppage::kTownByte, 4);
  // The starting scene is placed straight into the session's state, holding the save that the
  // switch passes on to the top page.
  session.state().scene =
      std::make_unique<testing::RecordingScene>(SceneKind::Desktop, log, std::move(save), nullptr);
  ASSERT_TRUE(session.switch_scene(4));
  ASSERT_EQ(session.scene_kind(), SceneKind::TopPage);
  EXPECT_EQ(maker.pages.made, 1);

  // Past the intro, then Log In picked; the page leaves after its wait.
  const auto frame = [&](std::uint32_t pressed) {
    PadFrame pad;
    pad.pressed = pad.held = pressed;
    return session.step(pad);
  };
  frame(0), frame(0), frame(0), frame(toppage::testing::kCancel);
  frame(toppage::testing::kConfirm);
  // The bound of 40 frames makes a page that never leaves fail the next assertion instead of
  // looping forever.
  for (int i = 0; i < 40 && session.scene_kind() == SceneKind::TopPage; ++i) frame(0);
  ASSERT_EQ(session.scene_kind(), SceneKind::Area);
  ASSERT_TRUE(session.state().pending_area);
  // The second number is the town byte written into the save above.
  EXPECT_EQ(*session.state().pending_area, (std::pair<std::int32_t, std::int32_t>{0, 4}));
  EXPECT_NE(std::find(log->begin(), log->end(), "enter area flag 0 loading false pending 0,4"), log->end());
  const auto* area = dynamic_cast<testing::RecordingScene*>(session.state().scene.get());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->save->state, 7u) << "the page's save record goes on into the area";
}

}  // namespace
}  // namespace tovel
