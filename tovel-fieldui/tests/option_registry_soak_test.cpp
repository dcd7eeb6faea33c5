// Seeded random option blocks and Item List states through the option pages, the list's
// keeper and the list with random pads: every frame returns, the open menu stays one the
// run opened (or its children) or none, and once the pads turn to leaving, every page is
// back on the field within a frame budget, but for a reset page whose second yes was given.
#include <gtest/gtest.h>

#include <random>

#include "fieldui_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/mail.h"

namespace tovel::fieldui {
namespace option_registry_soak_test {

constexpr std::int32_t kKeeper = 0x01000021;

void random_save(SaveData& save, std::mt19937& random) {
  // The option block with values in and out of their ranges.
  for (std::size_t at = 33818; at <= 33840; at += 2)
    save.set_u16(at, std::uint16_t(random() % 4 ? std::int16_t(random() % 600) - 300 : std::int16_t(random())));
  save.set_u8(33833, std::uint8_t(random() % 3 ? random() % 4 : random()));
  // Registry flags, the bag, storage and the key item stocks.
  for (std::size_t at = 35972; at < SaveData::kSize; ++at) save.set_u8(at, std::uint8_t(random() % 3 ? 0xFF : random()));
  for (std::size_t i = 0; i < 40 + 99; ++i) {
    const std::size_t at = i < 40 ? 48 + 4 * i : 2928 + 4 * (i - 40);
    save.set_u16(at, std::uint16_t(std::int16_t(random() % 220) - 20));
    save.set_u8(at + 2, std::uint8_t(random() % 5 ? random() % 16 : random()));
    save.set_u8(at + 3, std::uint8_t(random() % 3));
  }
  for (std::size_t at = 3324; at < 3366; ++at) save.set_u8(at, std::uint8_t(random() % 3));
}

TEST(OptionRegistrySoak, RandomStatesAndPadsReturnToTheFieldWithinABudget) {
  const MenuId kMenus[] = {13, 14, 15, 16, 17, 18, 19, 20, 90, 91};
  for (const MenuId id : kMenus)
    for (std::uint32_t seed = 0; seed < 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << "menu " << id << " seed " << seed);
      testing::UiRunner run;
      MenuController& c = run.ui->ctrl;
      // The driver takes the table's last list for a switch in progress: one past 91.
      if (c.lists.size() < 93) c.lists.resize(93);
      for (MenuList& l : c.lists)
        if (l.rows_shown == 0) l.rows_shown = 4, l.item_count = 4;
      c.lists[90].items = {91, 91};
      std::mt19937 random(seed * 100 + id);
      run.ui->personal.volume = std::int32_t(random() % 4);
      SaveData& save = *run.context.save;
      random_save(save, random);
      run.input.subject = CharaView{.name = {'K'}, .reference = kKeeper, .shown = 1};
      const std::uint32_t confirm = desktop::confirm_mask(run.context), cancel = desktop::cancel_mask(run.context);
      const std::uint32_t kPads[] = {0, confirm, cancel, 0x1000, 0x4000, 0x8000, 0x2000, 0x8004, 0x2008};
      bool reset_given = false;
      auto frame = [&] {
        run.ui->run(run.pad, run.input, run.context, run.value, run.counter++);
        for (const FieldUiEvent& e : run.ui->events) reset_given |= e.kind == 60;
        run.ui->events.clear();
      };
      frame();
      int in_menu = 0;
      for (int f = 0; f < 3000 && !reset_given; ++f) {
        if (c.current == kNoMenu && c.requested == kNoMenu && static_cast<std::int16_t>(c.open_request) < 0)
          run.ui->open_menu(id);
        const std::uint32_t pad = kPads[random() % std::size(kPads)];
        run.pad.pressed = random() % 2 ? pad : 0;
        run.pad.repeat = random() % 2 ? pad : 0;
        if (random() % 100 == 0) run.input.subject.reset();
        if (random() % 100 == 0) run.input.subject = CharaView{.name = {'K'}, .reference = kKeeper, .shown = 1};
        frame();
        ASSERT_TRUE(c.current == kNoMenu || c.current < kMenuIds) << "frame " << f;
        in_menu += c.current == id;
      }
      if (!reset_given) {
        EXPECT_GT(in_menu, 300);
      }
      if (reset_given) continue;
      // Leaving: cancel with confirm every other frame, which answers the messages.
      int f = 0;
      for (; f < 3000 && (c.current != kNoMenu || c.requested != kNoMenu) && !reset_given; ++f) {
        run.pad.pressed = f % 2 ? cancel | confirm : 0;
        run.pad.repeat = 0;
        frame();
      }
      if (!reset_given) {
        EXPECT_LT(f, 3000) << "still in menu " << c.current << " phase " << c.step;
      }
    }
}

}  // namespace option_registry_soak_test
}  // namespace tovel::fieldui
