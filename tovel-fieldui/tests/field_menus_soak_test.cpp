// Seeded random pads over the skill menu, the Moggle's menus, the breeder's screens and
// the lessons: every frame returns, the open menu stays one the run opened or none, and
// the food and gift counts never rise above what the run gave.
#include <gtest/gtest.h>

#include <random>

#include "fieldui_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/menus/breeder.h"

namespace tovel::fieldui {
namespace field_menus_soak_test {

constexpr std::int32_t kBreeder = 0x01000020, kMoggle = 0x05000003;

TEST(FieldMenusSoak, RandomPadsOverEachMenuKeepEveryFrameInBounds) {
  const MenuId kMenus[] = {4, 27, 44, 45, 46, 56, 75, 76, 77, 80, 81, 82, 83, 89};
  for (const MenuId id : kMenus) {
    SCOPED_TRACE(id);
    testing::UiRunner run;
    MenuController& c = run.ui->ctrl;
    if (c.lists.size() < 92) c.lists.resize(92);
    // Lists without rows get four, so random cursor moves and confirms have rows to land on.
    for (MenuList& l : c.lists)
      if (l.rows_shown == 0) l.rows_shown = 4, l.item_count = 4;
    c.lists[27].items = {56, 3, 4, 5};
    c.lists[44].items = c.lists[45].items = c.lists[46].items = {47, 56};
    c.lists[75].items = {3, 4, 5, 6, 7, 8, 76, 9};
    run.input.subject = CharaView{.name = {'B'}, .reference = kBreeder, .shown = 1};
    run.input.previous_subject = CharaView{.name = {'M'}, .reference = kMoggle, .shown = 1};
    run.input.creature = CreatureRecord{.reference = kMoggle, .character = 155};
    run.input.town_index = 2;
    run.input.skill_use = true;
    run.ui->ctrl.occupied_pens = 3;
    SaveData& save = *run.context.save;
    save.set_u8(kKeyItemCounts + 30, 20);
    save.set_u8(kRaceOpenByte, 3);
    const std::uint32_t confirm = desktop::confirm_mask(run.context), cancel = desktop::cancel_mask(run.context);
    const std::uint32_t kPads[] = {0, confirm, cancel, 0x1000, 0x4000, 0x8000, 0x2000, 0x8004, 0x2008, 0x10, 0x80};
    // Seeding with the menu's id makes a failing menu replay the same pads on each run.
    std::mt19937 random(id);
    run.run();
    int in_menu = 0;
    for (int frame = 0; frame < 10000; ++frame) {
      // Reopens the menu once nothing is current, requested or waiting to open, so the run keeps
      // exercising it after each exit. The open request is read as a signed 16-bit value, negative
      // when none waits.
      if (c.current == kNoMenu && c.requested == kNoMenu && static_cast<std::int16_t>(c.open_request) < 0)
        run.ui->open_menu(id);
      const std::uint32_t pad = kPads[random() % std::size(kPads)];
      // Press and repeat are dropped independently, so a pad can arrive as either, both or
      // neither.
      run.pad.pressed = random() % 2 ? pad : 0;
      run.pad.repeat = random() % 2 ? pad : 0;
      run.input.creature->reaction = std::uint8_t(random() % 7);
      run.input.creature->no_gift = std::uint8_t(random() % 2);
      // The talk partner vanishes now and then, even in the middle of a menu, and a separate draw
      // brings it back.
      if (random() % 50 == 0) run.input.subject.reset();
      if (random() % 50 == 0) run.input.subject = CharaView{.name = {'B'}, .reference = kBreeder, .shown = 1};
      run.run();
      ASSERT_TRUE(c.current == kNoMenu || c.current < kMenuIds) << "frame " << frame;
      // Twenty were given, so this catches a gain and also a byte that wraps below 0 to 255.
      ASSERT_LE(save.u8_at(kKeyItemCounts + 30), 20) << "frame " << frame;
      in_menu += c.current == id;
    }
    // Keeps the test from passing idly: the menu must have been open on more than 1000 of the
    // 10000 frames.
    EXPECT_GT(in_menu, 1000);
  }
}

}  // namespace field_menus_soak_test
}  // namespace tovel::fieldui
