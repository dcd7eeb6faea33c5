// The task table: serials, a full table, the placeholder and slot reuse.
#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

Task draw_task() { return std::make_unique<ElementDraw>(); }

const ElementDraw& draw_in(const TaskSlot& slot) { return *std::get<std::unique_ptr<ElementDraw>>(slot.task); }

TEST(Tasks, AFreshTableHasEveryOneOfItsSlotsFree) {
  const Tasks t;
  ASSERT_EQ(t.slots.size(), 1024u);
  EXPECT_EQ(t.serial, 0u);
  EXPECT_EQ(t.fall_slots.size(), 100u);
  for (const TaskSlot& s : t.slots) ASSERT_EQ(s.kind, task_kind::kFree);
}

// insert and store draw on one serial counter and both take the first free slot. Slots count from
// 0 but serials from 1, so the second task has slot 1 and serial 2.
TEST(Tasks, TheFirstTwoStoresTakeSlotsZeroAndOneWithSerialsOneAndTwo) {
  Tasks t;
  EXPECT_EQ(t.insert(task_kind::kElementDraw, draw_task()), (StartResult{true, 0}));
  EXPECT_EQ(t.store(task_kind::kElementDraw, draw_task()), (StartResult{true, 1}));
  EXPECT_EQ(draw_in(t.slots[0]).header.serial, 1u);
  EXPECT_EQ(draw_in(t.slots[1]).header.serial, 2u);
  EXPECT_EQ(t.serial, 2u);
}

TEST(Tasks, AFullTableDropsTheTaskAndKeepsItsSerial) {
  Tasks t;
  for (std::size_t i = 0; i < Tasks::kSlots; ++i) ASSERT_TRUE(t.insert(task_kind::kElementDraw, draw_task()).started);
  // The refused task uses up no serial. The 1024 in the answer is the number of slots scanned, one
  // past the last valid index.
  EXPECT_EQ(t.insert(task_kind::kElementDraw, draw_task()), (StartResult{false, 1024}));
  EXPECT_EQ(t.serial, 1024u);
}

TEST(Tasks, AFreedSlotIsTakenByTheNextStoreAndSlotsPastItAreNotScanned) {
  Tasks t;
  for (int i = 0; i < 3; ++i) t.insert(task_kind::kElementDraw, draw_task());
  drop(t.slots[1]);
  EXPECT_EQ(t.slots[1].kind, task_kind::kFree);
  EXPECT_EQ(t.insert(task_kind::kElementDraw, draw_task()), (StartResult{true, 1}));
  // Three inserts used serials 1 to 3, so the task that refills slot 1 gets 4. A serial is not
  // reused with its slot, which tells a new occupant from the old one.
  EXPECT_EQ(draw_in(t.slots[1]).header.serial, 4u);
}

TEST(Tasks, OnlyARecordThatSetItsFinishedFlagIsFinished) {
  Tasks t;
  t.insert(task_kind::kElementDraw, draw_task());
  EXPECT_FALSE(finished(t.slots[0]));
  std::get<std::unique_ptr<ElementDraw>>(t.slots[0].task)->header.finished = 1;
  EXPECT_TRUE(finished(t.slots[0]));
  const TaskSlot placeholder{task_kind::kPlaceholder, Placeholder{}};
  EXPECT_FALSE(finished(placeholder));
}

// Two casts share id 5, and the one pushed later answers: spell 3, not 1. An id with no cast gives
// null, so a caller has to test the result before using it.
TEST(Tasks, TheLastCastOfAnIdIsFound) {
  Tasks t;
  t.spells.push_back({.id = 5, .spell = 1});
  t.spells.push_back({.id = 6, .spell = 2});
  t.spells.push_back({.id = 5, .spell = 3});
  ASSERT_NE(t.find_cast(5), nullptr);
  EXPECT_EQ(t.find_cast(5)->spell, 3);
  EXPECT_EQ(t.find_cast(7), nullptr);
}

TEST(Tasks, AWorldStartsWithAnEmptyTable) {
  const Effects w = test::particle_world();
  EXPECT_EQ(w.tasks.slots.size(), 1024u);
  EXPECT_EQ(w.tasks.serial, 0u);
  EXPECT_TRUE(w.tasks.spells.empty());
}

}  // namespace
}  // namespace tovel::effect
