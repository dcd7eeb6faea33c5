/*
 * Exercises a stack of timed rumbles: actuate turns milliseconds into frames at 60 a second and
 * puts the new rumble on top, tick counts frames down, and take_change hands over a motor setting
 * when one is due. Entry 0 lies below the rumbles and stops the motors; entry count() is the
 * newest. A new rumble takes its length off the older ones, whose time runs on beneath it.
 */
#include "tovel/input/rumble.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

using Change = std::optional<MotorSetting>;

TEST(Rumble, NewerRumbleHidesAndShortensTheOlderOne) {
  Rumble r;
  r.actuate(false, 200, 1000);  // 60 frames
  r.actuate(true, 100, 500);    // 30 frames
  ASSERT_EQ(r.count(), 2);
  EXPECT_EQ(r.entry(1).frames_left, 30);
  EXPECT_EQ(r.entry(2).frames_left, 30);

  r.tick(1);
  EXPECT_EQ(r.take_change(), (Change{{true, 100}}));
  for (int i = 0; i < 29; ++i) {
    r.tick(1);
    EXPECT_EQ(r.take_change(), std::nullopt);
  }
  // The top reached 0; the next tick pops it and the older one plays again.
  r.tick(1);
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.entry(1).frames_left, 29);
  EXPECT_EQ(r.take_change(), (Change{{false, 200}}));
  // Nothing is applied on the step after an applied one.
  r.tick(1);
  EXPECT_EQ(r.take_change(), std::nullopt);
}

TEST(Rumble, TooShortRumbleIsNeverStartedButStopsTheMotorsAfter) {
  Rumble r;
  r.actuate(true, 255, 80);  // 5 frames
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.entry(1).frames_left, 5);
  EXPECT_TRUE(r.entry(0).pending);
  for (int i = 0; i < 5; ++i) {
    r.tick(1);
    EXPECT_EQ(r.take_change(), std::nullopt);
  }
  r.tick(1);
  EXPECT_EQ(r.count(), 0);
  EXPECT_EQ(r.take_change(), (Change{{false, 0}}));
  r.tick(1);
  EXPECT_EQ(r.take_change(), std::nullopt);
  // The step after an applied change is silent anyway, so only this second tick shows that the
  // stop is not sent again.
  r.tick(1);
  EXPECT_EQ(r.take_change(), std::nullopt);
}

TEST(Rumble, FourthRumbleIsDroppedAfterShorteningTheOthers) {
  Rumble r;
  r.actuate(false, 1, 10000);
  r.actuate(false, 2, 5000);
  r.actuate(false, 3, 2000);
  ASSERT_EQ(r.count(), 3);
  r.actuate(true, 4, 100);  // 6 frames
  ASSERT_EQ(r.count(), 3);
  // Power 3 shows that the third rumble kept its place, though it lost the 6 frames.
  EXPECT_EQ(r.entry(3).power, 3);
  EXPECT_EQ(r.entry(3).frames_left, 120 - 6);
}

TEST(Rumble, DisabledIgnoresNewRumblesAndDivisorCountsDown) {
  Rumble r;
  r.set_enabled(false);
  r.actuate(true, 9, 1000);
  EXPECT_EQ(r.count(), 0);
  r.set_enabled(true);
  r.actuate(true, 9, 1000);
  r.tick(2);
  EXPECT_EQ(r.entry(1).frames_left, 58);
  // Disabling does not clear a running rumble: it goes on from 58 to 56.
  r.set_enabled(false);
  r.tick(2);
  EXPECT_EQ(r.entry(1).frames_left, 56);
}

TEST(Rumble, EndedEntriesAreRemovedWhenANewOneCoversThem) {
  Rumble r;
  r.actuate(false, 1, 500);   // 30
  r.actuate(false, 2, 1000);  // 60: the first would end meanwhile
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.entry(1).power, 2);
}

}  // namespace
}  // namespace tovel
