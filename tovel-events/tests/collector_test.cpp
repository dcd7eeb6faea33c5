// The per-thread collection of a frame's events and the session's hand-over of them to
// its sinks.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "recording_sink.h"
#include "tovel/events/journal.h"

namespace tovel::events {
namespace {

using testkit::RecordingSink;
using testkit::SinkCall;

// The sink's call list is kept by nobody outside it, as the tests that use this helper look at
// what a collection returns, not at what a sink receives. What matters is that the list has a sink
// in it, because begin_collection starts nothing for an empty one.
JournalSinks one_sink() {
  JournalSinks sinks;
  sinks.push_back(std::make_unique<RecordingSink>(std::make_shared<std::vector<SinkCall>>()));
  return sinks;
}

// The first two name the same foe, so a comparison has to look at the kind to tell them apart.
const Event kFought = Fought{Foe{Foe::Kind::Enemy, 1}};
const Event kDefeated = Defeated{Foe{Foe::Kind::Enemy, 1}};
const Event kLevelUp = LevelUp{0, 12};

// Each case runs a whole frame on the test's own thread and returns what finish_collection gave
// back, so a case may open, nest or drop guards as it likes.
TEST(JournalCollector, KeepsOnlyWhatAFrameOfItsThreadRaises) {
  const struct Case {
    const char* name;
    // What runs between begin and finish, given the sinks.
    std::function<std::vector<Event>(const JournalSinks&)> frame;
    std::vector<Event> expected;
  } cases[] = {
      {"no collection running",
       [](const JournalSinks&) {
         // An event raised here has nowhere to go and is dropped, and finishing a default guard
         // gives an empty list.
         EXPECT_FALSE(is_collecting());
         emit_event(kFought);
         return finish_collection(CollectionGuard{});
       },
       {}},
      {"an empty sink list",
       [](const JournalSinks&) {
         CollectionGuard guard = begin_collection(JournalSinks{});
         EXPECT_FALSE(guard.active());
         EXPECT_FALSE(is_collecting());
         emit_event(kFought);
         return finish_collection(std::move(guard));
       },
       {}},
      {"the order kept",
       [](const JournalSinks& sinks) {
         CollectionGuard guard = begin_collection(sinks);
         EXPECT_TRUE(is_collecting());
         emit_event(kFought);
         emit_event(kDefeated);
         emit_event(kLevelUp);
         return finish_collection(std::move(guard));
       },
       {kFought, kDefeated, kLevelUp}},
      {"a nested collection",
       [](const JournalSinks& sinks) {
         CollectionGuard outer = begin_collection(sinks);
         emit_event(kFought);
         // The inner collection takes over until it is finished: it gets kDefeated alone, and the
         // outer one then resumes with kFought still held and adds kLevelUp.
         CollectionGuard inner = begin_collection(sinks);
         emit_event(kDefeated);
         EXPECT_EQ(finish_collection(std::move(inner)), std::vector<Event>{kDefeated});
         emit_event(kLevelUp);
         return finish_collection(std::move(outer));
       },
       {kFought, kLevelUp}},
      {"an abandoned frame",
       [](const JournalSinks& sinks) {
         CollectionGuard outer = begin_collection(sinks);
         emit_event(kFought);
         {
           // This guard is destroyed at the closing brace without being finished. Its kDefeated
           // goes with it, neither returned nor passed to the outer collection, which is running
           // again by the next check.
           CollectionGuard abandoned = begin_collection(sinks);
           emit_event(kDefeated);
         }
         EXPECT_TRUE(is_collecting());
         return finish_collection(std::move(outer));
       },
       {kFought}},
      {"an event from another thread",
       [](const JournalSinks& sinks) {
         CollectionGuard guard = begin_collection(sinks);
         // Starts as true so that only the other thread can make it false. The join comes before
         // the check, so the value is read after that thread has ended.
         bool collecting_there = true;
         std::thread([&] {
           collecting_there = is_collecting();
           emit_event(kDefeated);
         }).join();
         EXPECT_FALSE(collecting_there);
         emit_event(kFought);
         return finish_collection(std::move(guard));
       },
       {kFought}},
  };
  const JournalSinks sinks = one_sink();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.frame(sinks), c.expected);
    // Every frame leaves the thread as it found it.
    EXPECT_FALSE(is_collecting());
  }
}

// The second collection must start empty: the kFought of the dropped guard may not turn up in the
// next frame.
TEST(JournalCollector, AnAbandonedFrameLeavesNoCollectionRunning) {
  const JournalSinks sinks = one_sink();
  {
    CollectionGuard guard = begin_collection(sinks);
    emit_event(kFought);
  }
  EXPECT_FALSE(is_collecting());
  CollectionGuard next = begin_collection(sinks);
  EXPECT_EQ(finish_collection(std::move(next)), std::vector<Event>{});
}

// The feed of one frame: the holder with `sinks` recording sinks and the queued events.
struct Fed {
  // One list per sink, shared with it, so a test can still read the calls after the holder has
  // taken the sink.
  std::vector<std::shared_ptr<std::vector<SinkCall>>> calls;
  SinkHolder holder;
};
Fed holder_with(std::size_t sinks, std::vector<Event> queued) {
  Fed f;
  for (std::size_t i = 0; i < sinks; ++i) {
    f.calls.push_back(std::make_shared<std::vector<SinkCall>>());
    f.holder.sinks.push_back(std::make_unique<RecordingSink>(f.calls.back()));
  }
  f.holder.pending = std::move(queued);
  return f;
}

SinkCall record(std::uint64_t at, Event e, const SaveData* save, Volume v) { return {"record", at, e, save, v}; }
// The end of a frame carries only its time, so the event, save and volume stay empty.
SinkCall write(std::uint64_t at) { return {"write", at, std::nullopt, nullptr, {}}; }

// Queued events come before collected ones, then a single write closes the frame. A frame without
// events makes no call at all, not even the write.
TEST(JournalFeed, HandsEachSinkTheFrameInOrder) {
  const SaveData save = SaveData::zeroed();
  const Volume gle = Volume::from_index(1);
  const struct Case {
    const char* name;
    std::size_t sinks;
    std::vector<Event> queued, collected;
    const SaveData* save;
    std::vector<SinkCall> each;
  } cases[] = {
      {"a frame without events", 1, {}, {}, &save, {}},
      {"events without a sink", 0, {kFought}, {kDefeated}, &save, {}},
      {"three events, two sinks", 2, {}, {kFought, kDefeated, kLevelUp}, &save,
       {record(7, kFought, &save, gle), record(7, kDefeated, &save, gle), record(7, kLevelUp, &save, gle), write(7)}},
      {"queued before collected, no scene", 1, {kLevelUp}, {kFought}, nullptr,
       {record(7, kLevelUp, nullptr, gle), record(7, kFought, nullptr, gle), write(7)}},
      {"only queued", 1, {kDefeated}, {}, nullptr, {record(7, kDefeated, nullptr, gle), write(7)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fed f = holder_with(c.sinks, c.queued);
    feed_journal(f.holder, 7, c.collected, gle, c.save);
    // Holds with no sink too. In that case the loop below has nothing to check, and this line is
    // the whole test.
    EXPECT_TRUE(f.holder.pending.empty());
    for (const auto& calls : f.calls) EXPECT_EQ(*calls, c.each);
  }
}

// The first feed has nobody to give kFought to and drops it. A sink added afterwards therefore
// sees nothing from the second feed.
TEST(JournalFeed, EventsQueuedWithoutASinkAreNotKeptForALaterOne) {
  Fed f = holder_with(0, {kFought});
  feed_journal(f.holder, 1, {}, Volume{}, nullptr);
  auto calls = std::make_shared<std::vector<SinkCall>>();
  f.holder.sinks.push_back(std::make_unique<RecordingSink>(calls));
  feed_journal(f.holder, 2, {}, Volume{}, nullptr);
  EXPECT_TRUE(calls->empty());
}

// Taking the events empties the log but does not stop it: kDefeated, raised after the first take,
// is in the second, and the third is empty.
TEST(JournalFeed, TheTestKitsLogSeesWhatTheThreadRaises) {
  testkit::EventLog log;
  emit_event(kFought);
  emit_event(kLevelUp);
  EXPECT_EQ(log.take(), (std::vector<Event>{kFought, kLevelUp}));
  emit_event(kDefeated);
  EXPECT_EQ(log.take(), std::vector<Event>{kDefeated});
  EXPECT_EQ(log.take(), std::vector<Event>{});
}

}  // namespace
}  // namespace tovel::events
