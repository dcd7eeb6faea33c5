// The top page run with scripted pads: its intro, the command list and its key repeat,
// locks, the picked command's requests and the frozen last picture.
#include "tovel/toppage/top_page.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "page_fixture.h"
#include "tovel/toppage/codes.h"

namespace tovel::toppage {
namespace {

using testing::kCancel;
using testing::kConfirm;
using testing::PageRun;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kDown = 0x4000;

// The first update moves the phase from 0 to 1 and counts as frame 1, but runs no page logic: the
// cancel pressed in it is lost, the intro layer's time stays 0 and no request is added.
TEST(TopPage, StartsWithItsSoundRequestsAndItsFirstUpdateOnlyDraws) {
  PageRun run;
  EXPECT_EQ(run.new_requests(), (Strings{"15:0:0", "16:0:0", "19/1", "17:0:0"}));
  EXPECT_EQ(run.page.phase, 0);
  run.frame(kCancel);
  EXPECT_EQ(run.page.phase, 1);
  EXPECT_EQ(run.page.control.layers[TopPageControl::kEnter].time, 0u);  // nothing ran
  EXPECT_TRUE(run.new_requests().empty());
  EXPECT_EQ(run.page.status(), "top page - mode 0 - command 0 - board page 0 - frame 1");
}

// Intro frames lag the update count by one, because the first update only draws. The loop from 2
// to 59 therefore leads up to frame 60, the second cue. On both cue frames the sound plays and the
// mode stays kIntro; the idle fade shows that the ignored cancel didn't start the flash either.
// The same press one frame later ends the intro.
TEST(TopPage, CancelEndsTheIntroExceptOnItsTwoCueFrames) {
  PageRun run;
  run.new_requests();
  run.frame();
  run.frame(kCancel);  // intro frame 1: its first cue, the cancel ignored
  EXPECT_EQ(run.new_sounds(), std::vector<std::uint32_t>{kSoundIntroFirst});
  EXPECT_EQ(run.page.control.mode, TopPageControl::kIntro);
  for (int i = 2; i < 60; ++i) run.frame();
  run.frame(kCancel);  // frame 60: the second cue
  EXPECT_EQ(run.new_sounds(), std::vector<std::uint32_t>{kSoundIntroSecond});
  EXPECT_EQ(run.page.control.mode, TopPageControl::kIntro);
  EXPECT_TRUE(run.page.fade.idle());
  run.frame(kCancel);
  EXPECT_EQ(run.page.control.mode, TopPageControl::kCommands);
  EXPECT_FALSE(run.page.fade.idle());
  EXPECT_EQ(run.page.fade.layers[0].from, TopPageControl::kFlashColour);

  PageRun uninterrupted;
  // At most 102 updates for an intro of 100 frames, so an intro that fails to end fails the check
  // below instead of looping for ever.
  for (std::uint32_t i = 0; i <= testing::kIntroFrames + 1 && uninterrupted.page.control.mode == 0; ++i)
    uninterrupted.frame();
  EXPECT_EQ(uninterrupted.page.control.mode, TopPageControl::kCommands);  // the intro's end
}

// The press moves the command from 0 to 1 at once. The 13 frames after it carry the button as held
// and repeating but not pressed, so only the repeat can move it: to 2 on the sixth and back to 0
// on the twelfth. With the press that makes three moves and three move sounds.
TEST(TopPage, DownMovesAtThePressThenEverySixthFrameInTheRepeatMask) {
  PageRun run;
  run.skip_intro();
  run.frame(kDown);
  EXPECT_EQ(run.page.control.command, 1);
  std::vector<int> moved_at;
  for (int f = 1; f <= 13; ++f) {
    const std::int32_t before = run.page.control.command;
    run.frame(0, kDown);
    if (run.page.control.command != before) moved_at.push_back(f);
  }
  EXPECT_EQ(moved_at, (std::vector<int>{6, 12}));
  EXPECT_EQ(run.page.control.command, 0);  // 1, 2, then wrapped to 0
  EXPECT_EQ(run.new_sounds(), (std::vector<std::uint32_t>{kSoundMove, kSoundMove, kSoundMove}));
  EXPECT_EQ(run.page.control.highlight, TopPageControl::kLogInLayer);
  // The opposite direction wraps too, from command 0 to 2, the last of the three.
  run.frame(0x1000);
  EXPECT_EQ(run.page.control.command, 2);
  EXPECT_EQ(run.page.control.highlight, TopPageControl::kQuitLayer);
}

// Bit 6 or bit 25 of the mask is enough alone to lock the first command. A confirm on it makes no
// request, not even a sound, and leaves the mode as it was, yet trigger 6 is recorded. Picking the
// unlocked board afterwards must not replace that trigger.
TEST(TopPage, ALockedCommandDoesNothingButRecordsTheTrigger) {
  struct Case {
    const char* name;
    std::uint64_t mask;
  } kCases[] = {{"low bit", 1ull << 6}, {"high bit", 1ull << 25}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageRun run;
    run.page.save.set_lock_mask(c.mask);
    run.skip_intro();
    run.frame(kConfirm);
    EXPECT_TRUE(run.new_requests().empty());
    EXPECT_EQ(run.page.control.mode, TopPageControl::kCommands);
    EXPECT_EQ(run.page.save.trigger_id(), 6);
    // Drops the move's sound, so that the next check sees the pick's request alone.
    run.frame(kDown), run.new_requests();
    run.frame(kConfirm);  // the board is not locked; the first trigger stays
    EXPECT_EQ(run.new_requests(), Strings{"14:4:0"});
    EXPECT_EQ(run.page.save.trigger_id(), 6);
  }
}

// The number of downs chooses the command, and the sounds of those moves are dropped before the
// pick. The pick's own frame enters kPicked; 30 silent frames follow, and the outcome comes on the
// 31st. Log in and quit request 18 and 19/0 at the pick and end in phase 2, while the board makes
// only its sound and stays in phase 1.
TEST(TopPage, LogInAndQuitFadeTheSoundAndLeaveWhileTheBoardKeepsIt) {
  struct Case {
    const char* name;
    int downs;
    Strings on_pick, after_wait;
  } kCases[] = {
      {"log in", 0, {"14:13:0", "18:0:0", "19/0"}, {"20:5:8", "21:0:9", "20:6:7"}},
      {"board", 1, {"14:4:0"}, {}},
      {"quit", 2, {"14:4:0", "18:0:0", "19/0"}, {"20:3:7"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageRun run;
    run.skip_intro();
    for (int i = 0; i < c.downs; ++i) run.frame(kDown);
    run.new_requests();
    run.frame(kConfirm);
    EXPECT_EQ(run.new_requests(), c.on_pick);
    EXPECT_EQ(run.page.control.mode, TopPageControl::kPicked);
    for (int i = 1; i < 31; ++i) run.frame();
    EXPECT_TRUE(run.new_requests().empty());
    run.frame();  // the 31st frame in the mode
    EXPECT_EQ(run.new_requests(), c.after_wait);
    if (c.downs == 1) {
      EXPECT_EQ(run.page.control.mode, TopPageControl::kBoard);
      EXPECT_EQ(run.page.phase, 1);
      EXPECT_TRUE(run.page.fade.idle());  // the black lifted for the board
      continue;
    }
    EXPECT_EQ(run.page.phase, 2);
    ASSERT_TRUE(run.page.final_frame.has_value());
    // In phase 2 each update hands back a picture with as many items as the kept one, and further
    // confirms request nothing.
    const std::size_t items = run.page.final_frame->items.size();
    for (int i = 0; i < 5; ++i) {
      const gs::GsFrame f = run.frame(kConfirm);
      EXPECT_EQ(f.items.size(), items);
    }
    EXPECT_TRUE(run.new_requests().empty());
  }
}

// The first confirm in the board opens thread 0, the second its first post, and the cancel leaves
// that post, now read. Two more cancels step out of the thread and off the board. The command list
// comes back with command 1 still chosen, and the new mark stays because the first posts of the
// other threads were not opened.
TEST(TopPage, TheBoardOpensFromTheCommandsAndReturnsToThem) {
  PageRun run(kPostUnread);
  run.skip_intro();
  EXPECT_TRUE(run.page.control.has_new);
  run.frame(kDown);
  EXPECT_EQ(run.page.control.highlight, TopPageControl::kBbsNew);
  run.frame(kConfirm);
  for (int i = 0; i < 31; ++i) run.frame();
  ASSERT_EQ(run.page.control.mode, TopPageControl::kBoard);
  run.frame(kConfirm), run.frame(kConfirm), run.frame(kCancel);  // read thread 0's first post
  EXPECT_EQ(post_state(*run.page.save.save, 0, 0), kPostRead);
  run.frame(kCancel), run.frame(kCancel);  // out of the thread, off the board
  EXPECT_EQ(run.page.control.mode, TopPageControl::kCommands);
  EXPECT_EQ(run.page.status(), fmt::format("top page - mode 1 - command 1 - board page 3 - frame {}",
                                           run.page.frame_count));
  EXPECT_TRUE(run.page.control.has_new);  // threads 1 and 2 are still unread
  EXPECT_EQ(run.page.fade.layers[0].from, TopPageControl::kFlashColour);
}

TEST(TopPage, WhileTheSystemMenuFreezesThePageItShowsItsLastPicture) {
  PageRun run;
  run.skip_intro();
  run.frame(), run.frame();
  // Taken before the start button is pressed, to show that the page's clock stops on that very
  // frame and not one later.
  const std::uint32_t idle_time = run.page.control.layers[TopPageControl::kNeutral].time;
  run.frame(desktop::kPadStart);
  ASSERT_EQ(run.page.menu.freeze, 1);
  ASSERT_TRUE(run.page.background.has_value());
  const std::uint32_t frozen_time = run.page.control.layers[TopPageControl::kNeutral].time;
  EXPECT_EQ(frozen_time, idle_time);  // the opening frame already kept the page still
  for (int i = 0; i < 5; ++i) run.frame(kDown);
  EXPECT_EQ(run.page.control.layers[TopPageControl::kNeutral].time, frozen_time);
  EXPECT_EQ(run.page.control.command, 0);
  EXPECT_EQ(run.page.control.mode, TopPageControl::kCommands);
}

// The confirm goes to message_check() alone, never to frame(), so the command list can't take it
// as a pick. The loop ends at the first non-zero answer, or after 80 frames if none comes. The
// window's sound must reach the requests as code 14, not under its own code 0.
TEST(TopPage, EventMessagesAnswerThroughTheMenusWindow) {
  PageRun run;
  run.skip_intro();
  const desktop::TextBytes lines[] = {desktop::text_bytes("A message for #0.")};
  run.page.open_message(0, 0, std::nullopt, lines);
  std::uint32_t answer = 0;
  for (int i = 0; i < 80 && answer == 0; ++i) {
    run.frame();
    answer = run.page.message_check(PadState{.held = kConfirm, .pressed = kConfirm});
  }
  EXPECT_EQ(answer, 1u);
  const Strings requests = run.new_requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "14:18:0"), requests.end());
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "0:18:0"), 0);
}

// Codes 0, 3 and 4 turn into 14, 20 and 19, while 9 keeps its number. Code 255 yields no request,
// and sound 18 placed after it must not come through, though sound 17 before it does.
TEST(TopPage, WindowCodesBecomeThePagesRequests) {
  PageRun run;
  run.new_requests();
  const MenuCode codes[] = {{.code = 0, .a = 17}, {.code = 3, .a = 1, .b = 7}, {.code = 4, .flag = 2},
                            {.code = 9, .flag = 1, .a = 5}, {.code = 255}, {.code = 0, .a = 18}};
  run.page.push_codes(codes);
  EXPECT_EQ(run.new_requests(), (Strings{"14:17:0", "20:1:7", "19/2", "9:5:0"}));
  // Only a mode change asked for during an update makes the page leave.
  run.frame(), run.frame();
  EXPECT_EQ(run.page.phase, 1);
}

}  // namespace
}  // namespace tovel::toppage
