/*
 * Runs a Session frame by frame over recording scenes and checks what it does with the requests
 * they make. A scene's script holds the requests for a given step; the session acts on them, drops
 * them or passes them up, where take_requests() collects them. What the session did is then read
 * from its state, from the log of calls shared by the scenes and their maker, and from the console
 * log. That console log outlives a test, so it is drained before a test looks for its own
 * warnings.
 */
#include "tovel/game/session.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "kanji_fixture.h"
#include "recording_sink.h"
#include "support/frame_lines.h"
#include "support/recording_scene.h"
#include "tovel/data/log.h"
#include "tovel/desktop/layers.h"

namespace tovel {
namespace {

using testing::CallLog;
using testing::RecordedSession;
using testing::RecordingScene;

// Taking the log empties it, so a call whose result is thrown away clears earlier lines, and a
// second call returns just what came since. The qrSetupNewGame warning is left out because setting
// up a new game without a disc logs it; a test that wants it has to take the log itself.
std::vector<std::string> warnings() {
  std::vector<std::string> out;
  // Six is the length of "WARN: ", so the texts come back without their level.
  for (std::string& line : log::ConsoleLog::take())
    if (line.starts_with("WARN: ") && !line.starts_with("WARN: qrSetupNewGame")) out.push_back(line.substr(6));
  return out;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but a function-local static is initialised once, so the filter
    // is installed a single time per process. The comma expression merely gives that static a
    // value. Draining the log afterwards keeps one test's lines out of the next.
    static const bool installed = (log::install(*log::Filter::parse("warn")), true);
    (void)installed;
    (void)log::ConsoleLog::take();
  }
  std::vector<std::string> texts(const std::vector<ModeRequest>& rs) {
    std::vector<std::string> out;
    for (const ModeRequest& r : rs) out.push_back(request_text(r));
    return out;
  }
  // Steps n frames; the requests passed up, as texts.
  std::vector<std::string> run(Session& s, int n) {
    // Requests are taken after each frame, not once at the end, so the list keeps the order in
    // which the frames produced them.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      (void)s.step(PadFrame{});
      for (auto& t : texts(s.take_requests())) out.push_back(t);
    }
    return out;
  }
};

// Before any frame has run there is no scene, yet the journal already holds one event, which waits
// for the first step to be written. The pace without a scene is 1, not 0.
TEST_F(SessionTest, ANewSessionHoldsTheNewGamePlaceAndQueuesItsVolume) {
  RecordedSession r;
  const SessionState& s = r.session->state();
  EXPECT_EQ(scene_of(s.place), (Scene{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, {0, 0, 0, 0}}));
  ASSERT_EQ(s.journal.pending.size(), 1u);
  EXPECT_EQ(s.journal.pending[0], events::Event(events::VolumeStarted{Volume::from_index(0)}));
  EXPECT_EQ(r.session->scene_kind(), SceneKind::None);
  EXPECT_EQ(r.session->status_text(), "");
  EXPECT_EQ(r.session->frame_divisor(), 1u);
  // The result is an optional, so this checks that there is no answer at all, not that vibration
  // is switched off.
  EXPECT_FALSE(r.session->vibration());
}

// Each field gets its own number, so two swapped fields show up as wrong values and not as a
// match. The way back is checked by comparing the whole record.
TEST_F(SessionTest, ThePlaceRecordConvertsEachWayFieldByField) {
  const Scene scene{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, {15, 16, 17, 18}};
  const world::TownState t = town_state_of(scene);
  // Listed in the order of Scene's members, so that element i must hold i + 1. A new member has to
  // go into the same position here.
  const std::array<std::int32_t, 14> got{t.kind,         t.previous_kind,    t.row,           t.place,
                                         t.dungeon,      t.section,          t.floor,         t.room,
                                         t.previous_row, t.previous_place,   t.previous_dungeon,
                                         t.previous_section, t.previous_floor, t.previous_room};
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], std::int32_t(i + 1)) << "field " << i;
  EXPECT_EQ(t.counters, (std::array<std::int32_t, 4>{15, 16, 17, 18}));
  EXPECT_EQ(scene_of(t), scene);
}

// Tick 1 makes the request. For the desktop, ticks 2 to 9 are the eight empty frames and tick 10
// both builds the desktop and steps it once. The other targets are settled within tick 1, so the
// loop below does not run for them, and a target that is not ported ends on a title with a
// warning.
TEST_F(SessionTest, TheTitleAsksForTheDesktopEightFramesAheadAndOtherTargetsAtOnce) {
  struct Case {
    const char* name;
    std::int32_t target;
    int ticks_to_switch;  // the tick on which the new scene first exists
    SceneKind after;
    const char* warning;
  } kCases[] = {
      {"desktop on the ninth tick after eight empty frames", 3, 10, SceneKind::Desktop, nullptr},
      {"title again at once", 1, 1, SceneKind::Title, nullptr},
      {"top page is not reachable", 4, 1, SceneKind::Title, "mode 4 is not ported"},
      {"no scene 7", 7, 1, SceneKind::Title, "mode 7 is not ported"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& title = r.put(SceneKind::Title);
    title.script[1] = {request::ChangeMode{c.target, 0}};
    (void)warnings();
    // The interrupt goes up in the very frame that asks, even when the desktop is still nine ticks
    // away or the target is refused.
    const auto first = run(*r.session, 1);
    EXPECT_EQ(first.front(), "GameInterrupt");
    for (int tick = 2; tick <= c.ticks_to_switch; ++tick) {
      const gs::GsFrame f = r.session->step(PadFrame{});
      if (c.target == 3 && tick < 10) {
        EXPECT_TRUE(f.items.empty()) << "tick " << tick;
      }
    }
    EXPECT_EQ(r.session->scene_kind(), c.after);
    const auto w = warnings();
    if (c.warning) {
      EXPECT_EQ(w, std::vector<std::string>{c.warning});
    }
    if (c.target == 3) {
      EXPECT_TRUE(r.session->state().past_title);
      EXPECT_EQ(r.scene()->given_words, (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
      EXPECT_EQ(r.scene()->steps, 1u) << "the desktop steps on the ninth tick";
    }
  }
}

// Two frames carry one save record through two switches: desktop to area in the first, area to
// title in the second. The call log fixes the order, above all that a scene leaves before the next
// one is prepared and made.
TEST_F(SessionTest, SwitchesFollowTheTableOfLeavingAndEntering) {
  RecordedSession r;
  RecordingScene& desk = r.put(SceneKind::Desktop);
  desk.gate_pick = true;
  // Marks to follow through both switches: block_a[0] and words[1] must arrive at the title
  // unchanged, while words[0] and last_word must have been replaced on the way.
  desk.save->block_a[0] = 5, desk.save->words[0] = 99, desk.save->words[1] = 9, desk.save->last_word = 1;
  desk.script[1] = {request::ChangeMode{5, 0}};
  // The session makes the area itself, so its script can be set only while it is being made.
  // Script keys count the scene's own steps, so 1 here is the second frame of the session.
  r.maker->on_make = [](RecordingScene& s) {
    if (s.kind() == SceneKind::Area) s.script[1] = {request::Se{3}, request::ChangeMode{1, 0}};
  };
  r.session->state().text_cache = {"a", "b"};
  const auto up = run(*r.session, 2);
  EXPECT_EQ(*r.log, (CallLog{"desktop step 1", "desktop leave", "prepare gate place",
                             "enter area flag 0 loading true pending 1,3", "make area from 7 events 5", "area step 1",
                             "area leave", "make title first false"}));
  // The first interrupt belongs to the desktop's switch. In the second frame the area's sound goes
  // up before its change of mode, in the order asked, and the title's entry then silences the
  // sound, loads its own and sends the display offset. The -10 in it is the number read from the
  // save image below.
  EXPECT_EQ(up, (std::vector<std::string>{"GameInterrupt", "Se(3)", "GameInterrupt", "AllSoundOff", "SqLoad(Title)",
                                          "DisplayOffset { x: -10, y: 12 }"}));
  ASSERT_EQ(r.session->scene_kind(), SceneKind::Title);
  const desktop::SaveContext& t = *r.scene()->save;
  EXPECT_EQ(t.state, 7u) << "the kept record goes on";
  EXPECT_EQ(t.block_a[0], 5);
  EXPECT_EQ(t.words[1], 9u);
  EXPECT_EQ(t.words[0], 4242u) << "the title keeps the word after its generator";
  EXPECT_EQ(t.last_word, 0xFFFFu) << "and its last word";
  EXPECT_EQ(t.save->i16_at(33818), -10) << "and its image";
  EXPECT_EQ(r.scene()->events, nullptr) << "every event machine is dropped";
  EXPECT_TRUE(r.session->state().text_cache.empty());
}

// Falling back goes from area to desktop to title to no scene, and each failure on the way is
// logged once. An area that fails from the desktop thus costs one warning, and one where all three
// fail costs three. Whatever scene is reached gets the record of the scene that was left.
TEST_F(SessionTest, AFailedEntryFallsBackToASceneWithTheSameRecord) {
  struct Case {
    const char* name;
    SceneKind from;
    std::int32_t target;
    std::vector<std::string> failing;
    SceneKind after;
    std::vector<std::string> warned;
  } kCases[] = {
      {"desktop after the title: a new title", SceneKind::Title, 3, {"desktop"}, SceneKind::Title,
       {"desktop failed"}},
      {"area from the desktop: back to the desktop", SceneKind::Desktop, 5, {"area"}, SceneKind::Desktop,
       {"area failed"}},
      {"area from the top page: the desktop", SceneKind::TopPage, 5, {"area"}, SceneKind::Desktop,
       {"area failed (area Some((2, 1))); back to the desktop"}},
      {"area and desktop: a title", SceneKind::Desktop, 6, {"area", "desktop"}, SceneKind::Title,
       {"area failed", "desktop failed; back to the title"}},
      {"everything: no scene, said once", SceneKind::TopPage, 5, {"area", "desktop", "title"}, SceneKind::None,
       {"area failed (area Some((2, 1))); back to the desktop", "desktop failed; back to the title",
        "title failed"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& old = r.put(c.from);
    old.gate_pick = true;
    old.save->state = 31;
    // This goes before the change of mode in the same step, so the area is known when the switch
    // runs; the warning then names it as (2, 1).
    if (c.from == SceneKind::TopPage) old.script[1] = {request::ChangeArea{2, 1}};
    old.script[1].push_back(request::ChangeMode{c.target, 0});
    for (const auto& f : c.failing) r.maker->failing.insert(f);
    (void)warnings();
    // The title waits before it enters the desktop, so the failure comes on the tenth frame; the
    // other scenes fail in the first.
    for (int i = 0; i < (c.from == SceneKind::Title ? 10 : 1); ++i) (void)r.session->step(PadFrame{});
    EXPECT_EQ(r.session->scene_kind(), c.after);
    EXPECT_EQ(warnings(), c.warned);
    // With no scene left there is no record to look at.
    if (c.after == SceneKind::None) continue;
    // The 31 was written to the old scene, so finding it shows the record moved on and was not
    // made anew.
    EXPECT_EQ(r.scene()->save->state, 31u) << "the same save record";
    EXPECT_EQ(r.scene()->events, nullptr) << "without the event machine";
  }
}

// Target 4, which the title answers with a warning, also reports success here and clears the
// cache. The entry put in beforehand is what gives the final check its meaning.
TEST_F(SessionTest, TheTextCacheIsEmptyAfterEverySwitch) {
  for (std::uint32_t target : {1u, 3u, 4u, 5u, 9u}) {
    SCOPED_TRACE(target);
    RecordedSession r;
    r.put(SceneKind::Desktop);
    r.session->state().text_cache = {"xdl_load"};
    ASSERT_TRUE(r.session->switch_scene(target));
    EXPECT_TRUE(r.session->state().text_cache.empty());
  }
}

// A desktop still setting up is given the pace of the scene before it. A pace of 0 is raised to 1,
// and one that has finished setting up gets no override, even with a pace of 2.
TEST_F(SessionTest, TheDesktopSetUpRunsAtThePaceOfTheSceneLeft) {
  struct Case {
    std::uint32_t divisor;
    bool setting_up;
    std::optional<std::uint32_t> override_divisor;
  } kCases[] = {{0, true, 1}, {2, true, 2}, {2, false, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.divisor);
    RecordedSession r;
    // The flag has to be set while the desktop is being made, because enter_desktop returns with
    // the override already decided.
    r.maker->on_make = [&](RecordingScene& s) { s.setting_up = c.setting_up; };
    auto desk = r.session->enter_desktop(testing::marked_save(1), nullptr, c.divisor);
    ASSERT_TRUE(desk);
    EXPECT_EQ(dynamic_cast<RecordingScene&>(**desk).override_divisor, c.override_divisor);
  }
}

// Both requests come in one step. The pair 2,1 in the entry line shows that the area was noted
// before the change of mode was carried out; the other order would enter without it.
TEST_F(SessionTest, TheTopPageRecordsTheAreaBeforeTheSwitchRuns) {
  RecordedSession r;
  RecordingScene& top = r.put(SceneKind::TopPage);
  top.save->save->set_u8(world::TownState::kSaveTown, 2);
  top.script[1] = {request::ChangeArea{2, 1}, request::ChangeMode{5, 0}};
  EXPECT_EQ(run(*r.session, 1), std::vector<std::string>{"GameInterrupt"});
  EXPECT_EQ(r.log->at(2), "enter area flag 0 loading false pending 2,1");
  EXPECT_EQ(r.session->scene_kind(), SceneKind::Area);
  EXPECT_EQ(r.session->state().place.place, 2) << "the place of the save's town";
}

// An area's ChangeMode 6 goes nowhere, while 3 switches in the same frame. A change of scene is
// not passed up either: it starts a change of place and the outside hears just the interrupt and,
// for a new place, the fade of the sound. The two ChangeScene rows differ in the sixth value
// alone, 4 against 5, with the twelfth at 4 in both.
TEST_F(SessionTest, AnAreasRequestsAreFilteredBeforeTheyGoUp) {
  struct Case {
    const char* name;
    std::vector<ModeRequest> asked;
    std::vector<std::string> up;
    SceneKind after;
    bool changing_place;
  } kCases[] = {
      {"ChangeMode 6 is dropped", {request::ChangeMode{6, 0}}, {}, SceneKind::Area, false},
      {"ChangeMode 3 switches at once", {request::ChangeMode{3, 0}}, {"GameInterrupt"}, SceneKind::Desktop, false},
      {"ChangeScene at the same place", {request::ChangeScene{Scene{1, 1, 0, 2, 3, 4, 0, 0, 0, 2, 3, 4, 0, 0}}},
       {"GameInterrupt"}, SceneKind::Area, true},
      {"ChangeScene to a new dungeon", {request::ChangeScene{Scene{1, 1, 0, 2, 3, 5, 0, 0, 0, 2, 3, 4, 0, 0}}},
       {"GameInterrupt", "SoundFadeOut"}, SceneKind::Area, true},
      {"GoToArea", {request::GoToArea{{1, 2, 3}}}, {"GameInterrupt", "SoundFadeOut"}, SceneKind::Area, true},
      {"GameStart goes up", {request::GameStart{}, request::Se{1}}, {"GameStart", "Se(1)"}, SceneKind::Area, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& area = r.put(SceneKind::Area);
    area.script[1] = c.asked;
    EXPECT_EQ(run(*r.session, 1), c.up);
    EXPECT_EQ(r.session->scene_kind(), c.after);
    EXPECT_EQ(r.session->state().place_change.active, c.changing_place);
  }
}

// The frame that asks is already tick 1 of the fade. Its picture is held and shown ten times, so
// each frame has the area's 3 items plus the fade as a fourth.
TEST_F(SessionTest, AChangeOfPlaceFadesTenFramesAndBuildsTheNextAreaInTheTenth) {
  RecordedSession r;
  RecordingScene& area = r.put(SceneKind::Area);
  area.frame_items = 3;
  const Scene next{2, 1, 0, 2, 3, 5, 0, 0, 0, 2, 3, 4, 0, 0};
  area.script[1] = {request::ChangeScene{next}};
  area.script[4] = {request::ChangeScene{Scene{}}};  // dropped: one change at a time
  for (int tick = 1; tick <= 10; ++tick) {
    SCOPED_TRACE(tick);
    const gs::GsFrame f = r.session->step(PadFrame{});
    ASSERT_EQ(f.items.size(), 4u) << "the held picture and the fade over it";
    const auto& first = std::get<gs::GsBatch>(f.items.front());
    EXPECT_EQ(first.vertices[0].x, 1.0f) << "the picture of the frame that asked";
    const auto& fade = std::get<gs::GsBatch>(f.items.back());
    // The fade counts from 0, so tick 1 draws step 0 of 10 and tick 10 draws step 9.
    const std::uint32_t t = std::uint32_t(tick - 1);
    EXPECT_EQ(fade.vertices[0].rgba[3], desktop::blend_rgba(0, 0x80000000u, t, 10) >> 24);
    EXPECT_EQ(r.session->scene_kind(), SceneKind::Area);
    // The kind of scene is Area before and after, so it cannot show when the new one was built;
    // the maker's log entry can.
    const bool built = std::find(r.log->begin(), r.log->end(), "change place kind -2") != r.log->end();
    EXPECT_EQ(built, tick == 10);
  }
  // The 5 is the sixth value of the scene asked for, called dungeon in Scene; town_state_of puts
  // that same value into TownState's section.
  EXPECT_EQ(scene_of(r.session->state().place).dungeon, 5);
  EXPECT_FALSE(r.session->state().place_change.active);
  EXPECT_FALSE(r.session->state().held_frame);
  // Ask for the scene anew: the reference from the start of the test belongs to the area that made
  // the request.
  EXPECT_EQ(r.scene()->steps, 0u) << "the new area steps from the next frame";
  EXPECT_EQ(r.scene()->save->state, 7u) << "the save record goes on";
}

// The change is accepted over a desktop and runs its ten frames, and only then turns out to have
// no area to build. The scene must come back and the request must be reset to kNone, with a single
// warning.
TEST_F(SessionTest, AChangeOfPlaceOutsideTheQuarlPutsTheSceneBack) {
  RecordedSession r;
  r.put(SceneKind::Desktop);
  r.session->begin_place_change({1, {1, 2, 3, 4, 0, 0}});
  (void)warnings();
  (void)run(*r.session, 10);
  EXPECT_EQ(r.session->scene_kind(), SceneKind::Desktop);
  EXPECT_EQ(warnings(), std::vector<std::string>{"a change of scene outside The Quarl"});
  EXPECT_EQ(r.session->state().place_request.kind, PlaceRequest::kNone);
}

// The town is checked only when the first value is 0: town 9 is refused there but accepted with a
// first value of 1. An accepted change interrupts the game, and fades the sound unless its values
// keep the present place.
TEST_F(SessionTest, BeginningAChangeOfPlaceRefusesTownsThePortDoesNotHave) {
  struct Case {
    const char* name;
    PlaceRequest place;
    std::vector<std::string> up;
    std::vector<std::string> warned;
  } kCases[] = {
      {"area 0 town 9", {0, {0, 9, -1, -1, -1, -1}}, {}, {"ChangeScene([0, 9, -1, -1, -1, -1]): not a Root Town the port has"}},
      {"area 0 town -1", {0, {0, -1, 0, 0, 0, 0}}, {}, {"ChangeScene([0, -1, 0, 0, 0, 0]): not a Root Town the port has"}},
      {"area 1 town 9", {0, {1, 9, 2, 0, 0, 0}}, {"GameInterrupt", "SoundFadeOut"}, {}},
      {"the same place", {0, {0, -1, -1, -1, 0, 0}}, {}, {"ChangeScene([0, -1, -1, -1, 0, 0]): not a Root Town the port has"}},
      {"values that keep", {0, {-2, -2, -2, -2, 0, 0}}, {"GameInterrupt"}, {}},
      {"GoToArea", {PlaceRequest::kWords, {0, 0, 0, 0, 0, 0}}, {"GameInterrupt", "SoundFadeOut"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    r.session->state().place.section = 0;  // so "values that keep" differ only by what they keep
    (void)warnings();
    // The call is made twice on purpose. A refused change warns once and not again, and an
    // accepted one is already running, so the second call adds no request.
    r.session->begin_place_change(c.place);
    r.session->begin_place_change(c.place);  // again: refused silently, or ignored while one runs
    EXPECT_EQ(texts(r.session->take_requests()), c.up);
    EXPECT_EQ(warnings(), c.warned);
    EXPECT_EQ(r.session->state().place_change.active, c.warned.empty());
  }
  // While a change runs, a different one does not replace it: the first request stays.
  RecordedSession r;
  r.session->begin_place_change({0, {1, 1, 1, 1, 0, 0}});
  r.session->begin_place_change({0, {2, 2, 2, 2, 0, 0}});
  EXPECT_EQ(r.session->state().place_request, (PlaceRequest{0, {1, 1, 1, 1, 0, 0}}));
}

// The hold counts down by the area's divisor, not by 1: 7, 5, 3, 1, and then 0, because 1 - 2
// stops at zero and must not wrap round in an unsigned count. The area takes its first step on
// tick 5, the one after the hold reached 0. An area that is not settled keeps the hold at 7 but
// steps on every tick.
TEST_F(SessionTest, TheLoadingHoldShowsOnlyTheDisplayUntilItHasCountedDown) {
  struct Case {
    const char* name;
    bool settled;
    int hold_frames;
    std::vector<std::uint32_t> holds;
  } kCases[] = {
      {"a settled area at 30 Hz", true, 4, {5, 3, 1, 0, 0}},
      {"an area still in its first event phase", false, 0, {7, 7, 7, 7, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& area = r.put(SceneKind::Area);
    area.divisor = 2, area.is_settled = c.settled;
    r.session->state().loading_hold = 7;
    std::vector<std::uint32_t> holds;
    for (int tick = 1; tick <= 5; ++tick) {
      const gs::GsFrame f = r.session->step(PadFrame{});
      holds.push_back(r.session->state().loading_hold);
      const bool held = tick <= c.hold_frames;
      // With four held frames, ticks 1 to 4 expect 0 steps and tick 5 expects 5 - 4 = 1.
      EXPECT_EQ(area.steps, std::uint32_t(held ? 0 : tick - c.hold_frames)) << "tick " << tick;
      if (held) {
        EXPECT_TRUE(f.items.empty());
      }
    }
    EXPECT_EQ(holds, c.holds);
  }
}

// The level stays at 128 up to frame 29 and then loses 8 a frame: 120 at frame 30, 64 at frame 37
// and 0 at frame 45. Frame 46 would give -8 and is held at 0, and frame 47 removes the display.
TEST_F(SessionTest, AClosingLoadingDisplayStaysFullThenFadesAndIsDropped) {
  RecordedSession r;
  r.put(SceneKind::Desktop);
  LoadingDisplay d;
  d.kind = LoadingDisplay::kAnimationOnly;  // nothing to load, the rule is the same
  // Starts in the closing phase at the full level, so the count begins with the first step.
  d.phase = 1, d.level = 128;
  r.session->state().loading = d;
  for (std::uint32_t n = 1; n <= 47; ++n) {
    SCOPED_TRACE(n);
    (void)r.session->step(PadFrame{});
    if (n == 47) {
      EXPECT_FALSE(r.session->state().loading);
      break;
    }
    ASSERT_TRUE(r.session->state().loading);
    EXPECT_EQ(r.session->state().loading->close_counter, n);
    EXPECT_EQ(r.session->state().loading->level, n < 30 ? 128 : std::max<std::int32_t>(128 - 8 * std::int32_t(n - 29), 0));
  }
}

// One step brings the level from 0 to 8, so the game starts while the display is still opening.
// The animation alone is dropped at once. The town card jumps to the full level and to the closing
// phase, from where it fades like any closing display.
TEST_F(SessionTest, GameStartClosesAnOpeningDisplayInTheSameFrame) {
  for (std::uint8_t kind : {LoadingDisplay::kTownCard, LoadingDisplay::kAnimationOnly}) {
    SCOPED_TRACE(int(kind));
    RecordedSession r;
    RecordingScene& area = r.put(SceneKind::Area);
    area.script[2] = {request::GameStart{}};
    LoadingDisplay d;
    d.kind = kind;
    r.session->state().loading = d;
    (void)r.session->step(PadFrame{});
    EXPECT_EQ(r.session->state().loading->level, 8) << "opening";
    EXPECT_EQ(run(*r.session, 1), std::vector<std::string>{"GameStart"});
    if (kind == LoadingDisplay::kAnimationOnly) {
      EXPECT_FALSE(r.session->state().loading);
    } else {
      EXPECT_EQ(r.session->state().loading->phase, 1u);
      EXPECT_EQ(r.session->state().loading->level, 128);
    }
  }
}

// Time is added by the divisor, 2 for a 30 Hz scene. The cap 215999940 is 999:59:59 in sixtieths
// of a second, so 215999939 + 2 ends there and not one above. The place counter has no part in
// that cap: it still gains 2 when the save's time stands still.
TEST_F(SessionTest, PlayTimeCountsTheScenesSaveAndTheRightPlace) {
  struct Case {
    const char* name;
    SceneKind kind;
    std::uint32_t divisor;
    std::uint32_t play_time, play_time_after;
    bool changing_place;
    std::int32_t session_counter_after, world_counter_after;
  } kCases[] = {
      {"a 30 Hz area at the cap", SceneKind::Area, 2, 215999939, 215999940, false, 0, 2},
      {"at the cap it stays", SceneKind::Area, 2, 215999940, 215999940, false, 0, 2},
      {"the title counts the session's", SceneKind::Title, 1, 100, 100, false, 1, 0},
      {"an area changing place counts the session's", SceneKind::Area, 2, 0, 2, true, 2, 0},
      {"a desktop", SceneKind::Desktop, 2, 5, 7, false, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& s = r.put(c.kind);
    s.divisor = c.divisor;
    s.save->save->set_u32(SaveData::kPlayTime, c.play_time);
    // Only an area has a place of its own to count in; for the other kinds the session's counter
    // is the one that moves. During a change of place the session's is used for an area too.
    if (c.kind == SceneKind::Area) s.world_place = world::TownState{};
    r.session->state().place_change.active = c.changing_place;
    r.session->count_play_time();
    EXPECT_EQ(s.save->save->play_time(), c.play_time_after);
    EXPECT_EQ(r.session->state().place.counters[3], c.session_counter_after);
    if (s.world_place) {
      EXPECT_EQ(s.world_place->counters[3], c.world_counter_after);
    }
  }
}

// The volume event is queued when the session is made and handed out in the first step, so a sink
// added in between still gets it, ahead of that frame's own event. The write comes last and
// carries frame number 1. Without a sink the queue is emptied all the same.
TEST_F(SessionTest, TheJournalGetsTheVolumeBeforeTheFirstFramesEvents) {
  const events::Event got = events::GotItem{};
  for (bool with_sink : {true, false}) {
    SCOPED_TRACE(with_sink);
    RecordedSession r;
    RecordingScene& desk = r.put(SceneKind::Desktop);
    desk.emits[1] = {got};
    auto calls = std::make_shared<std::vector<events::testkit::SinkCall>>();
    if (with_sink) r.session->journal_sinks()->push_back(std::make_unique<events::testkit::RecordingSink>(calls));
    (void)r.session->step(PadFrame{});
    EXPECT_TRUE(r.session->state().journal.pending.empty());
    if (!with_sink) {
      EXPECT_TRUE(calls->empty());
      continue;
    }
    ASSERT_EQ(calls->size(), 3u);
    EXPECT_EQ((*calls)[0].event, events::Event(events::VolumeStarted{Volume::from_index(0)}));
    EXPECT_EQ((*calls)[1].event, got);
    EXPECT_EQ((*calls)[2].op, "write");
    EXPECT_EQ((*calls)[2].at, 1u);
  }
}

// These calls are answered by the scene in place, so the same session gives other answers once the
// title has been replaced by an area.
TEST_F(SessionTest, ModeOperationsAskTheScene) {
  RecordedSession r;
  RecordingScene& title = r.put(SceneKind::Title);
  EXPECT_FALSE(r.session->press_action("gateout")) << "only an area";
  EXPECT_EQ(r.session->status_text(), "title");
  // 0x8428 is 33832, the byte the vibration test below names kVibration.
  title.save->save->set_u8(0x8428, 1);
  EXPECT_EQ(r.session->vibration(), true);
  RecordingScene& area = r.put(SceneKind::Area);
  area.divisor = 2;
  EXPECT_FALSE(r.session->press_action("gateout!"));
  EXPECT_TRUE(r.session->press_action("gofield"));
  EXPECT_EQ(r.session->frame_divisor(), 2u);
  // Set before the step, because the scene receives the scale together with the frame number when
  // it is stepped.
  r.session->set_hud_scale(1.5f);
  (void)r.session->step(PadFrame{});
  EXPECT_EQ(area.last_frame, 1u);
  EXPECT_EQ(area.last_hud, 1.5f);
  EXPECT_TRUE(r.session->snapshot());
  // The save read in place is the scene's own block, the bytes snapshot copies.
  const SaveData* in_place = r.session->save_in_place();
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(in_place, area.scene_save());
  EXPECT_TRUE(std::ranges::equal(in_place->bytes(), r.session->snapshot()->bytes()));
}

// Only 0 means off; 255 counts as on just like 1. A scene without a save image gives an empty
// answer, which must stay distinct from false, and no snapshot either.
TEST_F(SessionTest, VibrationAndSnapshotReadTheCurrentScenesSaveImage) {
  constexpr std::size_t kVibration = 33832;
  struct Case {
    const char* name;
    std::optional<std::uint8_t> byte;  // none: the scene has no save image
    std::optional<bool> want;
  } kCases[] = {
      {"off", 0, false}, {"on", 1, true}, {"any other value is on", 255, true}, {"no save image", std::nullopt, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    RecordingScene& area = r.put(SceneKind::Area);
    if (c.byte) area.save->save->set_u8(kVibration, *c.byte);
    else area.save.reset();
    EXPECT_EQ(r.session->vibration(), c.want);
    const std::optional<SaveData> copy = r.session->snapshot();
    ASSERT_EQ(copy.has_value(), c.byte.has_value());
    if (!copy) continue;
    // The copy is the player's image as it was: a later change to the scene's leaves it.
    area.save->save->set_u8(kVibration, 9);
    EXPECT_EQ(copy->u8_at(kVibration), *c.byte);
  }
}

// One step of an area that can pause fills both kept pictures with all 5 of its items. The
// desktop's first step must clear both, or an old area's picture could still be shown later.
TEST_F(SessionTest, AHeldAndAFrozenPictureKeepEveryItem) {
  RecordedSession r;
  RecordingScene& area = r.put(SceneKind::Area);
  area.frame_items = 5, area.can_pause = true;
  (void)r.session->step(PadFrame{});
  ASSERT_TRUE(r.session->state().held_frame);
  ASSERT_TRUE(r.session->state().frozen_frame);
  EXPECT_EQ(r.session->state().held_frame->items.size(), 5u);
  EXPECT_EQ(r.session->state().frozen_frame->items.size(), 5u);
  r.put(SceneKind::Desktop);
  (void)r.session->step(PadFrame{});
  EXPECT_FALSE(r.session->state().held_frame) << "only an area's picture is held";
  EXPECT_FALSE(r.session->state().frozen_frame);
}

// A display with a title and four lines in a font whose glyphs draw, as an area's entry
// leaves it.
LoadingDisplay drawn_display() {
  // The kind and phase keep their defaults, so the display starts out opening, with both its title
  // and its lines to draw.
  LoadingDisplay d;
  d.font = desktop::testing::blank_font();
  d.title = desktop::ClutTexture{"xdl_tit", 1, 2, 256};
  for (float y : {168.0f, 196.0f}) d.lines.push_back({std::vector<std::uint8_t>(12, 'A'), 7, 200, y});
  d.lines.push_back({{'D'}, 2, 364, 40});
  d.lines.push_back({std::vector<std::uint8_t>(6, 'S'), 2, 388, 40});
  return d;
}

// The two sessions run in step and must draw the same frame on each of 90 ticks. Anything left
// over from a recycled frame, such as an item, a texture or old text, would show as a difference
// between them.
TEST_F(SessionTest, FramesBuiltInTheRoomOfFramesHandedBackAreTheFreshOnes) {
  // Two sessions over the same scene and display, one given every frame back once drawn.
  // The display opens, closes after the game starts and is dropped on the way.
  RecordedSession kept, fresh;
  for (RecordedSession* r : {&kept, &fresh}) {
    RecordingScene& area = r->put(SceneKind::Area);
    area.frame_items = 3, area.can_pause = true;
    // Starting the game at step 30 leaves 60 ticks, enough for the 47 frames a closing display
    // takes, so the comparison covers opening, closing and the frames after it.
    area.script[30] = {request::GameStart{}};
    r->session->state().loading = drawn_display();
  }
  const RecordingScene& kept_scene = *kept.scene();
  std::size_t most = 0, pictures = 0;
  for (int tick = 1; tick <= 90; ++tick) {
    SCOPED_TRACE(tick);
    gs::GsFrame a = kept.session->step(PadFrame{}), b = fresh.session->step(PadFrame{});
    ASSERT_EQ(test::frame_lines(a), test::frame_lines(b));
    // The largest counts are kept to prove further down that the display really drew: two equal
    // but empty frames would pass the comparison as well.
    most = std::max(most, a.items.size()), pictures = std::max(pictures, a.file_textures.size());
    kept.session->recycle(std::move(a));
  }
  EXPECT_GT(most, 3u + 2u) << "the title's two cells and the lines were drawn";
  EXPECT_GT(pictures, 0u);
  EXPECT_FALSE(kept.session->state().loading) << "and dropped";
  // A frame carries the scene's 3 items and, for a time, the display's. The scene must get back a
  // frame of just its own 3, on all 90 ticks, whether or not a display was drawn.
  EXPECT_EQ(kept_scene.handed_back, std::vector<std::size_t>(90, 3)) << "the scene's part, the display's cut off";

  // A frame handed back once its scene has gone is not given to the next.
  gs::GsFrame last = kept.session->step(PadFrame{});
  RecordingScene& next = kept.put(SceneKind::Area);
  // This frame was built by the scene that has just been replaced, so its room must not reach the
  // new area, although both are of the same kind.
  kept.session->recycle(std::move(last));
  EXPECT_TRUE(next.handed_back.empty());
}

// Towns 0 and 4 are their own server. From 5 on the expected numbers start again, 5 giving 0 and 6
// giving 1, and stay at 2 from 7 upwards; 0xFE counts as a large number and not as -2.
TEST_F(SessionTest, ANewGamePicksItsServerAndSeedsTheFirstWords) {
  struct Case {
    std::uint8_t town;
    std::int32_t server;
  } kCases[] = {{0, 0}, {4, 4}, {5, 0}, {6, 1}, {7, 2}, {9, 2}, {0xFE, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.town));
    SaveData save = SaveData::zeroed();
    save.set_u8(world::TownState::kSaveTown, c.town);
    EXPECT_EQ(new_game_server(save), c.server);
  }
  const AreaTable table{};
  SaveData save = SaveData::zeroed();
  EXPECT_EQ(new_game_seed(table, 0, save), table.random_area(3, 0, false));
  // Makes the line above worth something: if the table gave one area for both first arguments, the
  // seed's choice of 3 would go unnoticed.
  EXPECT_NE(new_game_seed(table, 0, save), table.random_area(0, 0, false));
}

// The path cannot be opened, and the blocks are cleared nonetheless. In each character only the
// first four bytes go to 0; the fifth still holds the 9 it was filled with, and words[2] keeps its
// 77.
TEST_F(SessionTest, ANewGameWithoutADiscClearsItsBlocksAndSaysWhy) {
  desktop::SaveContext save = testing::marked_save(3);
  save.block_a.fill(9);
  for (auto& c : save.characters) c.fill(9);
  save.words[2] = 77;
  (void)warnings();
  setup_new_game("/nonexistent/disc.iso", save, 0);
  EXPECT_EQ(save.block_a, (std::array<std::uint8_t, 56>{}));
  for (auto& c : save.characters) {
    // The bytes joined by OR give 0 only when all four are 0.
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
    EXPECT_EQ(c[4], 9);
  }
  EXPECT_EQ(save.words[2], 77u);
  // Takes the log directly, since warnings() would drop exactly this line.
  const auto w = log::ConsoleLog::take();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "WARN: qrSetupNewGame: No such file or directory");
}

// Both direct starts return an error that begins with the path of the disc, so the message says
// which file was wanted. A session whose scene cannot be built reports false from switch_scene and
// is left without a scene, not with a half-made one.
TEST_F(SessionTest, UnbuiltScenesSayWhatIsMissingAndKeepTheSave) {
  Session s(SessionInputs{"/nonexistent/disc.iso", nullptr, true, std::nullopt, 0});
  auto r = Session::start_in_scene(SessionInputs{"/nonexistent/disc.iso"}, testing::marked_save(4), nullptr, 0,
                                   std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("/nonexistent/disc.iso: ")) << r.error();
  auto area = Session::start_in_area(SessionInputs{"/nonexistent/disc.iso"}, testing::marked_save(4), nullptr,
                                     std::nullopt, world::TownState{});
  ASSERT_FALSE(area);
  EXPECT_TRUE(area.error().starts_with("/nonexistent/disc.iso: ")) << area.error();
  EXPECT_FALSE(s.switch_scene(1));
  EXPECT_EQ(s.scene_kind(), SceneKind::None);
}

// Entering an area directly must leave the session as if it had come by way of the title:
// past_title is set though no title ever ran. The kind 2 and place 3 given here are the pending
// pair in the first log entry.
TEST_F(SessionTest, ADirectStartIntoAnAreaRecordsWhereItBegins) {
  RecordedSession r;
  world::TownState place;
  place.kind = 2, place.place = 3;
  auto result = r.session->enter_first_scene(testing::marked_save(8), nullptr, 2, AreaStart{nullptr, std::nullopt, place});
  ASSERT_TRUE(result);
  EXPECT_EQ(r.log->front(), "enter area flag 0 loading true pending 2,3");
  EXPECT_TRUE(r.session->state().past_title);
  EXPECT_EQ(r.session->scene_kind(), SceneKind::Area);
}

}  // namespace
}  // namespace tovel
