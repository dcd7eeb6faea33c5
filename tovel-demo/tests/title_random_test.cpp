// Seeded random pad scripts through the desktop and both card dialogs, on in-memory
// cards of random contents: every run ends in a defined state and nothing stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "title_kit.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using testing::kCancel;
using testing::kConfirm;

void random_card(RamCard& card, std::mt19937& rng, std::uint8_t volume) {
  card.formatted = std::uint8_t(rng() % 4 != 0);
  const int kind = int(rng() % 3);
  if (kind == 0) {
    // Bytes from nowhere: the directory rarely validates.
    for (auto& byte : card.header) byte = std::uint8_t(rng());
    for (auto& slot : card.slots)
      for (std::size_t i = 0; i < slot.size(); i += 97) slot[i] = std::uint8_t(rng());
  } else {
    for (std::size_t s = 0; s < 12; ++s) {
      if (rng() % 3 != 0) continue;
      const std::uint8_t of = std::uint8_t(rng() % (volume + 1));
      auto image = testing::slot_image(of, std::uint8_t(rng()), std::uint8_t(rng() % 100), std::uint8_t(rng() % 5),
                                       std::uint8_t(rng() % 2), std::uint32_t(rng() % (desktop::kMaxPlayTime + 1)));
      testing::put_save(card, s, image);
      // Now and then a slot whose bytes no longer match its record.
      if (rng() % 5 == 0) card.slots[s][std::size_t(rng() % card.slots[s].size())] ^= 0x5A;
      if (rng() % 7 == 0) card.slots[s].resize(std::size_t(rng() % 100));
    }
    if (kind == 2) card.header[std::size_t(rng() % card.header.size())] = std::uint8_t(rng());
  }
}

std::uint32_t random_buttons(std::mt19937& rng) {
  static constexpr std::uint32_t kButtons[] = {0, 0, 0, kConfirm, kConfirm, kCancel, pad::kUp, pad::kDown,
                                               pad::kUp | pad::kDown, kConfirm | kCancel, pad::kStart};
  return kButtons[rng() % std::size(kButtons)];
}

constexpr int kRuns = 1000, kPresses = 60;

TEST(TitleRandom, ScriptedPadsOverRandomCardsEndInADefinedState) {
  std::mt19937 rng(115);
  const desktop::QrsFileRef file = testing::desktop_file({}, false);
  int slot_lists = 0, slot_work = 0, results = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const std::uint16_t volume = std::uint16_t(1 + rng() % 4);
    const bool texts = run % 50 == 0;
    testing::TitleRig rig(volume, file, texts, std::uint8_t(rng() % 2));
    random_card(rig.card, rng, std::uint8_t(volume - 1));
    bool booted = false;
    for (int f = 0; f < 40 && !booted; ++f) booted = rig.boot(random_buttons(rng));
    // Aim the first press at the dialogs: the load icon, or the import icon.
    rig.desktop.selected = rng() % 2 == 0 || volume == 1 ? 1 : 3;
    std::uint32_t seen = 0;
    for (int f = 0; f < kPresses; ++f) {
      const std::uint32_t held = random_buttons(rng);
      const int frames = 1 + int(rng() % 3);
      for (int k = 0; k < frames; ++k) {
        const std::int32_t r = rig.step(held);
        ASSERT_TRUE(r == 0 || (r >= TitleDesktop::kNewGame && r <= TitleDesktop::kIdle)) << r;
        results += r != 0;
        const std::uint32_t most = std::max(rig.desktop.load.state, rig.desktop.import.state);
        seen = std::max(seen, most);
      }
    }
    const TitleDesktop& d = rig.desktop;
    EXPECT_LE(d.state, TitleDesktop::kLeave);
    EXPECT_GE(d.selected, 0);
    EXPECT_LT(d.selected, d.in_use());
    for (const CardDialog* dialog : {&d.load, &d.import}) {
      EXPECT_LE(dialog->state, CardDialog::kStateSlotWork);
      EXPECT_GE(dialog->cursor, dialog->list_min);
      EXPECT_LE(dialog->cursor, dialog->list_max);
      EXPECT_LE(dialog->choice, 1);
      EXPECT_LE(dialog->chosen_slot, 11u);
    }
    slot_lists += seen >= CardDialog::kStateSlots;
    slot_work += seen == CardDialog::kStateSlotWork;
  }
  // The scripts reach the dialogs' deeper states, not only the icon menu.
  EXPECT_GT(slot_lists, 100);
  EXPECT_GT(slot_work, 20);
  EXPECT_GT(results, 50);
}

}  // namespace
}  // namespace tovel::demo
