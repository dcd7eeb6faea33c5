// The events' owned payloads: a chat line's text and an item step go with their events.
#include "tovel/fieldui/events.h"

#include <gtest/gtest.h>

#include "tovel/battle/item.h"

namespace tovel::fieldui {
namespace events_test {

TEST(FieldUiEvents, OwnedPayloadsGoWithTheLastCopyOfTheirEvent) {
  namespace step = battle::item::step;
  const battle::item::ItemStep pause{step::Pause{battle::Who::chara(2), true}};
  std::vector<FieldUiEvent> events;
  events.push_back(item_step_event(pause));
  events.push_back({.kind = event_kind::kChatText, .text = Bytes{'H', 'i'}});
  ASSERT_TRUE(events[0].step);
  EXPECT_EQ(events[0].kind, 54u);
  EXPECT_EQ(*events[0].step, pause);
  const std::weak_ptr<const battle::item::ItemStep> held = events[0].step;
  // A drained copy keeps the step alive; dropping both frees it.
  std::vector<FieldUiEvent> drained = events;
  events.clear();
  EXPECT_FALSE(held.expired());
  EXPECT_EQ(drained[1].text, (Bytes{'H', 'i'}));
  drained.clear();
  EXPECT_TRUE(held.expired());
}

}  // namespace events_test
}  // namespace tovel::fieldui
