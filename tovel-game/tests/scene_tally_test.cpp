// The capture loop's scene lines: which scene a status line names, and one line per
// scene with its frames and the digest of its last frame.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scene_tally.h"

namespace tovel {
namespace {

using namespace std::chrono_literals;

TEST(SceneTally, AStatusLineNamesItsScene) {
  struct Case {
    const char* status;
    const char* scene;
  } kCases[] = {
      {"title - LogoWait(59) - action 2 - cursor 1 - frame 40", "title"},
      {"desktop - frame 240 - icon 1 - events phase 4", "desktop"},
      {"desktop setup - frame 31 - events phase 0", "desktop"},
      {"top page - frame 3 - intro", "top page"},
      {"The Quarl - play 3 - area 1 field 2 - Coryl at (0.0, 0.0, 0.0) act 0 speed 0", "The Quarl"},
      {"test card xddesk01 - texture 1/4", "test card"},
      {"something else - frame 2", "something else"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(scene_of_status(c.status), c.scene);
  }
}

TEST(SceneTally, EachSceneEndsInOneLineWithItsFramesAndLastState) {
  SceneTally t;
  EXPECT_FALSE(t.finish());
  EXPECT_FALSE(t.frame("title", 1, 1us, 2us));
  EXPECT_FALSE(t.frame("title", 2, 1us, 2us));
  const auto ended = t.frame("desktop", 3, 4us, 8us);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, "scene title: 2 frames, 500000 frames a second, 1 us of game work a frame, no steady frame, "
            "state 0000000000000002\n");
  EXPECT_EQ(t.scenes(), 2u);
  const auto last = t.finish();
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, "scene desktop: 1 frames, 125000 frames a second, 4 us of game work a frame, no steady frame, "
            "state 0000000000000003\n");
  EXPECT_FALSE(t.finish());
  // A scene met again after another counts anew.
  EXPECT_FALSE(t.frame("title", 9, 1us, 1us));
  EXPECT_EQ(t.scenes(), 3u);
}

// The work is the median frame's, and the allocations are counted over the frames after
// the scene's first second only: its loading frames may allocate, a steady frame should not.
TEST(SceneTally, TheLineGivesTheMedianWorkAndTheSteadyFramesAllocations) {
  struct Case {
    const char* name;
    std::uint32_t frames;
    std::int64_t first_second, steady;  // allocations a frame
    const char* says;
  } kCases[] = {
      {"a short scene", kSteadyAfterFrames, 500, 500, "no steady frame"},
      {"a quiet steady frame", kSteadyAfterFrames + 1, 500, 0, "0 allocations a steady frame"},
      {"steady frames that allocate", kSteadyAfterFrames + 4, 0, 3, "3 allocations a steady frame"},
      {"a program that does not count", kSteadyAfterFrames + 2, -1, -1, "allocations not counted"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SceneTally t;
    for (std::uint32_t f = 0; f < c.frames; ++f) {
      // One slow loading frame moves the mean far, not the median.
      const auto work = f == 0 ? 10000us : 2us;
      EXPECT_FALSE(t.frame("field", f, work, 20us, f < kSteadyAfterFrames ? c.first_second : c.steady));
    }
    const auto line = t.finish();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(fmt::format(", 2 us of game work a frame, {}, state", c.says)), std::string::npos) << *line;
  }
}

// A frame's state given as its status line and save block shows in the line as the digest
// of the scene's last frame, as the block stood when that frame was counted.
TEST(SceneTally, AKeptStatusAndSaveBlockGiveTheLastFramesDigest) {
  SceneTally t;
  std::vector<std::uint8_t> block(64, 1);
  const ByteView view(block);
  EXPECT_FALSE(t.frame("title", "title - frame 1", &view, 1us, 2us));
  block[3] = 9;
  const std::uint64_t second = state_hash("title - frame 2", &view);
  EXPECT_FALSE(t.frame("title", "title - frame 2", &view, 1us, 2us));
  block[5] = 7;  // after the scene's last frame was counted
  EXPECT_NE(state_hash("title - frame 2", &view), second);
  const auto ended = t.frame("desktop", "desktop - frame 1", nullptr, 1us, 2us);
  ASSERT_TRUE(ended);
  EXPECT_NE(ended->find(fmt::format("state {:016x}\n", second)), std::string::npos) << *ended;
  // Without a block the digest is the status line's alone.
  EXPECT_NE(state_hash("desktop - frame 1", nullptr), state_hash("desktop - frame 1", &view));
  const auto last = t.finish();
  ASSERT_TRUE(last);
  EXPECT_NE(last->find(fmt::format("state {:016x}\n", state_hash("desktop - frame 1", nullptr))), std::string::npos)
      << *last;
  // A digest given as a number stands for the frame it is given with.
  EXPECT_FALSE(t.frame("title", "title - frame 1", &view, 1us, 1us));
  EXPECT_FALSE(t.frame("title", 5, 1us, 1us));
  const auto numbered = t.finish();
  ASSERT_TRUE(numbered);
  EXPECT_NE(numbered->find("state 0000000000000005\n"), std::string::npos) << *numbered;
}

}  // namespace
}  // namespace tovel
