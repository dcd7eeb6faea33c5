/*
 * Drives the executor by hand on the test thread: run_due takes an explicit time, so timers
 * spanning seconds are checked without sleeping. Worker threads only post closures or send
 * strings, and are joined before results are read, which keeps the order of events fixed.
 */
#include "tovel/ui/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tovel::ui {
namespace {

using namespace std::chrono_literals;

TEST(Executor, TimersRepeatKeepTheirRhythmAndStop) {
  Executor ex;
  // Read before any timer is registered, so no deadline falls earlier than t0 plus its delay; the
  // 10 ms added at 30, 160 and 310 ms absorbs the setup time.
  auto t0 = Executor::Clock::now();
  int polls = 0, once = 0, cancelled = 0;
  ex.every(150ms, [&] { return ++polls < 3; });
  ex.after(20ms, [&] { ++once; });
  auto id = ex.every(10ms, [&] { ++cancelled; return true; });
  ex.cancel(id);
  auto next = ex.run_due(t0);
  EXPECT_EQ(polls + once + cancelled, 0);
  ASSERT_TRUE(next);
  EXPECT_GE(*next, t0 + 20ms);
  ex.run_due(t0 + 30ms);
  EXPECT_EQ(once, 1);
  ex.run_due(t0 + 160ms);
  ex.run_due(t0 + 200ms);  // not due again before 300 ms
  EXPECT_EQ(polls, 1);
  ex.run_due(t0 + 310ms);
  // A long stall fires once, not once per missed interval.
  ex.run_due(t0 + 2000ms);
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(ex.run_due(t0 + 5000ms));  // the poll said stop
  EXPECT_EQ(once, 1);
  EXPECT_EQ(cancelled, 0);
}

TEST(Executor, PostsFromOtherThreadsRunOnTheNextTurnAndWake) {
  Executor ex;
  std::atomic<int> wakes{0};
  ex.set_waker([&] { ++wakes; });
  int ran = 0;
  std::thread worker([&] {
    for (int i = 0; i < 10; ++i) ex.post([&] { ++ran; });
  });
  worker.join();
  EXPECT_EQ(ran, 0);
  ex.run_due(Executor::Clock::now());
  EXPECT_EQ(ran, 10);
  EXPECT_EQ(wakes.load(), 10);
}

TEST(Executor, ChannelsCarryResultsInOrderAndNoticeADroppedReceiver) {
  Executor ex;
  std::atomic<int> wakes{0};
  ex.set_waker([&] { ++wakes; });
  auto [tx, rx] = Channel<std::string>::open(ex);
  // The worker gets its own copy, which keeps the outer tx usable for the send after rx is
  // destroyed.
  std::thread worker([tx = tx] {
    tx.send("gpu: llvmpipe");
    tx.send("done");
  });
  worker.join();
  EXPECT_EQ(rx.try_recv(), "gpu: llvmpipe");
  EXPECT_EQ(rx.try_recv(), "done");
  EXPECT_EQ(rx.try_recv(), std::nullopt);
  EXPECT_EQ(wakes.load(), 2);
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("late"));
}

}  // namespace
}  // namespace tovel::ui
