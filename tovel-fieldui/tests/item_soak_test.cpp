// A thousand seeded random save images through the item and get-item menus, driven by
// scripted pads that mostly confirm: under the sanitizers every read stays inside the
// image, every chest flow ends (with the item, or given up) within its frame budget, and
// no stack of the bag ever holds more than 99.
#include <gtest/gtest.h>

#include <random>

#include "item_rig.h"

namespace tovel::fieldui {
namespace item_soak_test {

using testing::ItemRig;

constexpr MenuId kFlows[] = {32, 33, 38, 67, 84, 85, 29, 5};
constexpr int kBudget = 1500;

void check_stacks(const ItemRig& rig) {
  for (std::size_t j = 0; j < kInventorySlots; ++j) ASSERT_LE(rig.slot(0, j).count, 99u) << "slot " << j;
}

TEST(ItemMenusSoak, RandomImagesEndEveryFlowWithoutOverfillingAStack) {
  std::mt19937 rng(103);
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (int n = 0; n < 1000; ++n) {
    SCOPED_TRACE(n);
    std::optional<SaveData> save = testing::random_save_image(rng, bytes);
    ASSERT_TRUE(save);
    save->set_u16(33796, 0x20);
    const MenuId id = kFlows[std::size_t(n) % std::size(kFlows)];
    ItemRig rig(id);
    rig.context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
    rig.value = bytes[0];
    rig.input.server = bytes[1] % 9 - 1, rig.input.element = bytes[2] % 9 - 1;
    rig.input.first_level = bytes[3] % 8 - 2, rig.input.second_level = bytes[4] % 40 - 10;
    rig.input.level_bonus = bytes[5] % 20 - 5, rig.input.area_kind = bytes[6] % 3;
    CharaView object;
    object.item_code = bytes[7] % 2 ? -1 : std::int32_t(std::int8_t(bytes[8]) % 17) << 16 | bytes[9];
    object.second_code = std::array<std::int32_t, 5>{-1, 0, 1, 156, 162}[bytes[10] % 5];
    rig.input.subject = object;
    if (id == 29) rig.state->ctrl.item_words.item_code = object.item_code;
    rig.state->ctrl.item_words.reward_count = bytes[11] % 4;
    for (std::size_t r = 0; r < 3; ++r) rig.state->ctrl.item_words.rewards[r] = object.item_code + std::int32_t(r);
    int frame = 0;
    for (; frame < kBudget; ++frame) {
      const MenuController& c = rig.state->ctrl;
      if (c.current == kNoMenu && c.requested == kNoMenu && !c.pending) break;
      // Mostly confirm; now and then a move or a cancel.
      const std::uint32_t roll = rng() % 16;
      const std::uint32_t pressed = frame % 2 == 0 ? 0 : roll == 0 ? 0x40u : 0x20u;
      const std::uint32_t repeat = roll == 1 ? 0x4000u : roll == 2 ? 0x8000u : 0;
      rig.run(pressed, repeat);
      check_stacks(rig);
      if (::testing::Test::HasFatalFailure()) return;
      // The item menu never ends by itself: leave it once it has been used a while.
      if (id == 5 && frame > 200) break;
      if (rig.state->ctrl.current == 5 && id != 5) break;  // a use handed to the item menu's parent
    }
    if (id != 5) {
      EXPECT_LT(frame, kBudget) << "menu " << id << " still at " << rig.state->ctrl.current;
    }
  }
}

}  // namespace item_soak_test
}  // namespace tovel::fieldui
