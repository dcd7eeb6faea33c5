// Seeded random save images (money above the cap, bags full and empty, counts of 0 and
// 255) and random partners through every talk, merchant, shop and storage menu, driven by
// random pads: money that changes ends at most at the cap, no changed entry holds more
// than 99, and a talk ends as soon as the break-off flag is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include "support/town_rig.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace town_soak_test {

using testing::TownRig;

constexpr MenuId kMenus[] = {21, 22, 23, 24, 25, 26, 47, 51, 52, 54, 55};
constexpr std::size_t kBag = 48, kStorage = 2928;
constexpr std::uint32_t kMoneyCapValue = 9999999;

void random_entries(SaveData& save, std::mt19937& rng, std::size_t base, std::size_t slots) {
  const std::uint32_t shape = rng() % 4;  // 0 empty, 1 full, 2 and 3 mixed
  for (std::size_t j = 0; j < slots; ++j) {
    const std::size_t at = base + 4 * j;
    const bool used = shape == 1 || (shape >= 2 && rng() % 2 == 0);
    if (!used) {
      save.set_u16(at, 0xFFFF), save.set_u8(at + 2, 0xFF), save.set_u8(at + 3, 0);
      continue;
    }
    const std::uint32_t pick = rng() % 8;
    const std::uint8_t count = pick == 0 ? 0 : pick == 1 ? 255 : std::uint8_t(1 + rng() % 99);
    save.set_u16(at, std::uint16_t(rng() % 6));
    save.set_u8(at + 2, std::uint8_t(rng() % 3 == 0 ? rng() % 16 : 10 + rng() % 2));
    save.set_u8(at + 3, count);
  }
}

// The counts above 99 among the bag's and the storage's entries, sorted; `at` is where
// the bag starts in `bytes`.
std::vector<std::uint8_t> over_99(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::vector<std::uint8_t> out;
  for (std::size_t j = 0; j < 40; ++j)
    if (bytes[at + 4 * j + 3] > 99) out.push_back(bytes[at + 4 * j + 3]);
  const std::size_t storage = at + (kStorage - kBag);
  for (std::size_t j = 0; j < 99; ++j)
    if (bytes[storage + 4 * j + 3] > 99) out.push_back(std::uint8_t(bytes[storage + 4 * j + 3] | 0));
  std::ranges::sort(out);
  return out;
}

std::uint32_t random_pad(std::mt19937& rng, const TownRig& t) {
  const std::uint32_t confirm = desktop::confirm_mask(t.rig.context), cancel = desktop::cancel_mask(t.rig.context);
  switch (rng() % 8) {
    case 0: return confirm;
    case 1: return rng() % 4 == 0 ? cancel : confirm;
    case 2: return 0x10;
    default: return 0;
  }
}

std::uint32_t random_repeat(std::mt19937& rng) {
  constexpr std::uint32_t kDirs[] = {0, 0x1000, 0x4000, 0x8000, 0x2000, 0x8004, 0x2008};
  return kDirs[rng() % std::size(kDirs)];
}

TEST(TownSoak, RandomSavesAndPadsKeepMoneyAndCountsInsideTheirCaps) {
  std::size_t talks_broken = 0;
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    std::mt19937 rng(seed);
    const MenuId id = kMenus[seed % std::size(kMenus)];
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " menu " << id);
    TownRig t(id, std::int32_t(rng() % 2));
    SaveData& save = t.rig.save();
    for (std::int32_t kind = 10; kind < 12; ++kind)
      for (std::int32_t i = 0; i < 6; ++i) t.item(kind, i, std::int32_t(rng() % 3 == 0 ? rng() : rng() % 5000));
    const std::uint32_t money_shape = rng() % 3;
    t.set_money(money_shape == 0 ? 0xFFFFFFFFu - rng() % 100 : money_shape == 1 ? kMoneyCapValue - rng() % 100 : rng() % 100000);
    random_entries(save, rng, kBag, 40);
    random_entries(save, rng, kStorage, 99);
    for (std::size_t k = 0; k < 3; ++k) save.set_u8(7606 + 3 * 70 + k, std::uint8_t(rng() % 2));
    const std::uint32_t flags[] = {0, 0x4, 0x8, 0x18, 0x100, 0x10000000, 0x918};
    const std::int16_t characters[] = {0, 2, 40, 70, 100, 141, 160, 183, -1};
    t.partner(flags[rng() % std::size(flags)], characters[rng() % std::size(characters)],
              rng() % 3 == 0 ? 0 : rng() % 2 ? TownRig::kWords + 4 * (rng() % 8) : rng());
    t.rig.state->ctrl.lists[id].items = {47, 52, 51, 54, 55};
    t.rig.state->ctrl.lists[id].rows_shown = std::int16_t(rng() % 9);
    t.rig.state->ctrl.lists[id].parent = 24;
    t.rig.state->ctrl.lists[24].shop_flags = flags[rng() % std::size(flags)];
    t.rig.input.server = std::int32_t(rng() % 7) - 1;
    t.c().host_open = std::int16_t(rng() % 2);
    t.c().talk_words.index = std::int16_t(std::int32_t(rng() % 5) - 1);
    const std::uint32_t money0 = t.money();
    const std::vector<std::uint8_t> entries0(save.bytes().begin() + kBag, save.bytes().begin() + kStorage + 4 * 99);
    const UpdateHandler update = t.rig.state->handlers.slot(id).update;
    const DrawHandler draw = t.rig.state->handlers.slot(id).draw;
    ASSERT_NE(update, nullptr);
    for (int f = 0; f < 120; ++f) {
      const bool talk = id == 21 || id == 23;
      const bool breaking = talk && t.c().step == 1 && rng() % 16 == 0;
      t.rig.input.break_off = breaking;
      if (rng() % 64 == 0) t.no_partner();
      const bool had_partner = t.rig.input.subject.has_value();
      const std::optional<MenuStep> step = t.rig.step(update, random_pad(rng, t), random_repeat(rng));
      if (draw) draw(*t.rig.state, t.rig.frame);
      if (breaking || (talk && !had_partner)) {
        ASSERT_TRUE(step) << "a talk went on past its end";
        ++talks_broken;
      }
      // The host's display pass: closing windows close, opening ones open.
      MenuController& c = t.c();
      if (c.window_state == 3) c.window_state = 0;
      else if (c.window_state == 1) c.window_state = 2;
      if (step || c.requested != id) {
        c.step = 0, c.requested = id;
        t.partner(flags[rng() % std::size(flags)], characters[rng() % std::size(characters)], TownRig::kWords);
      }
      t.rig.state->ctrl.box.close();
    }
    if (t.money() != money0) {
      EXPECT_LE(t.money(), kMoneyCapValue);
    }
    // Entries may move when the bag is re-sorted; none may come to hold more than 99.
    EXPECT_TRUE(std::ranges::includes(over_99(entries0, 0), over_99(save.bytes(), kBag)));
  }
  EXPECT_GT(talks_broken, 50u);
}

}  // namespace town_soak_test
}  // namespace tovel::fieldui
