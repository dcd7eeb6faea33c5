// Every book opened in turn and browsed by the pad: a scripted run over one save gives one
// transcript on every run and changes nothing but reward levels and unlocks, and random
// save images through every book never read past the block or a list and always close.
#include <gtest/gtest.h>

#include <random>

#include "book_fixture.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/menus/area_words.h"

namespace tovel::fieldui::book_browse_tests {
namespace {

using testing::BookRig;
using testing::kCancel;
using testing::kConfirm;

constexpr std::uint32_t kDown = 0x4000, kUp = 0x1000;

const std::vector<book::EnemyFacts>& facts() {
  static const std::vector<book::EnemyFacts> f{
      {.kind = 2, .level = 4, .hp = 50, .sp = 3, .skills = {1, 0}, .items = {0x000A0000, 0, 0}, .weakness = {-1, 0, 0}},
      {.kind = 205, .level = 70, .hp = 20000, .sp = 99, .skills = {2, 3}, .items = {0x000A0001, -1, 0x7FFF0000},
       .weakness = {2, 1, 5}}};
  return f;
}

const std::vector<AreaKeywordRow>& keywords() {
  static const std::vector<AreaKeywordRow> k{{.name = {'W', 'o', 'o', 'd'}, .id = 3}};
  return k;
}

std::uint64_t fnv(std::uint64_t h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ (v >> (8 * i) & 0xFF)) * 0x100000001b3ull;
  return h;
}

// Presses cancel every other frame and confirm once in 32 frames, which answers a reward's
// message and leaves room for a list's opening motion to run out before the next cancel.
std::uint32_t closing_word(std::int32_t frame) { return frame % 32 == 31 ? kConfirm : frame % 2 ? 0u : kCancel; }

void give_facts(BookRig& rig) {
  rig.book().ctx.enemy_facts = facts();
  rig.book().ctx.keywords = keywords();
}

// The save of a player some way into the game: enemies met (the last among them), partners
// known with trades, gifts, foods and creatures, boxes opened.
void fill(SaveData& s) {
  s.set_u32(8736, 0x3FFFEu);
  for (std::size_t i = 1; i < 18; ++i) {
    s.set_u8(26729 + i, std::uint8_t(i % 4));
    s.set_u32(29688 + 4 * i, std::uint32_t(25 * i));
    s.set_u16(3580 + 64 * i, std::uint16_t(i));
    s.set_u8(3580 + 64 * i + 2, 10);
  }
  for (std::size_t e : {0u, 1u, 7u, 30u, 150u, 302u}) s.set_u8(26807 + e, std::uint8_t(e % 3 + 1));
  s.set_u16(27120 + 8 * 302, 2);
  s.set_u16(27120 + 8 * 302 + 2, 3);
  for (std::size_t k = 0; k < 16; k += 3) s.set_u16(29766 + 2 * k, std::uint16_t(k + 1));
  for (std::size_t i = 0; i < 9; i += 2) s.set_u16(29812 + 2 * i, 1);
  s.set_u16(29760, 25);
  s.set_u16(26722, 12);
}

struct Browse {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  std::vector<std::size_t> changed;
};

Browse browse_every_book() {
  Browse out;
  for (std::uint32_t number = 0; number < book::kBooks; ++number) {
    BookRig rig(number, 1);
    fill(rig.save());
    const auto view = rig.save().bytes();
    const std::vector<std::uint8_t> before(view.begin(), view.end());
    give_facts(rig);
    rig.open();
    std::minstd_rand pick(number + 1);
    const std::array<std::uint32_t, 6> words{kDown, kDown, kUp, kConfirm, 0, 0};
    std::int32_t frame = 0;
    for (; frame < 2000 && rig.book().step_state != 6; ++frame) {
      const book::BookContent& c = *rig.book().content;
      // A sub-view is left by cancel; the page itself is kept open until the end.
      std::uint32_t word = words[pick() % words.size()];
      if (c.page_mode != 0 && pick() % 8 == 0) word = kCancel;
      rig.frame(word);
      for (const FieldUiEvent& e : rig.events) out.hash = fnv(fnv(fnv(out.hash, std::uint64_t(frame)), e.kind), std::uint64_t(std::uint32_t(e.a)));
    }
    for (std::int32_t f = 0; f < 600 && rig.book().step_state != 6; ++f, ++frame) {
      rig.frame(closing_word(f));
      for (const FieldUiEvent& e : rig.events) out.hash = fnv(fnv(fnv(out.hash, std::uint64_t(frame)), e.kind), std::uint64_t(std::uint32_t(e.a)));
    }
    EXPECT_EQ(rig.book().step_state, 6) << "book " << number << " still open";
    const auto after = rig.save().bytes();
    for (std::size_t i = 0; i < after.size(); ++i) {
      out.hash = fnv(out.hash, after[i]);
      if (after[i] != before[i]) out.changed.push_back(i);
    }
  }
  return out;
}

TEST(BookBrowse, EveryBookBrowsedByAScriptGivesOneTranscriptAndOnlyRewardBytes) {
  const Browse first = browse_every_book();
  const Browse second = browse_every_book();
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_FALSE(first.changed.empty()) << "the save's counts reach some levels";
  for (std::size_t at : first.changed) {
    SCOPED_TRACE(at);
    const bool unlock = at >= 8760 && at < 8800;
    const bool reward = at >= book::kRewardLevels && at <= book::kRewardsGiven;
    EXPECT_TRUE(unlock || reward);
  }
}

TEST(BookBrowse, RandomImagesThroughEveryBookStayInsideAndClose) {
  std::mt19937 random(106);
  for (int image = 0; image < 1000; ++image) {
    SCOPED_TRACE(image);
    SaveData save = testing::random_book_save(random);
    // The player's settings name a cancel button, and confirm is another one.
    save.set_u16(SaveData::kCancelMask, std::uint16_t(kCancel));
    save.set_u16(SaveData::kConfirmMask, std::uint16_t(kConfirm));
    BookRig rig(std::uint32_t(image) % book::kBooks, image / 8 % 4);
    rig.context = desktop::SaveContext::from_data(std::make_unique<SaveData>(save));
    give_facts(rig);
    rig.open();
    ASSERT_TRUE(rig.book().content);
    for (int f = 0; f < 300 && rig.book().step_state != 6; ++f) {
      std::uint32_t word = std::uint32_t(random()) & (kDown | kUp | kConfirm);
      if (rig.book().content->page_mode != 0 && random() % 16 == 0) word |= kCancel;
      rig.frame(word);
    }
    int f = 0;
    for (; f < 3000 && rig.book().step_state != 6; ++f) rig.frame(closing_word(f));
    const book::BookContent& c = *rig.book().content;
    EXPECT_EQ(rig.book().step_state, 6) << "still open after " << f << " frames: mode " << c.page_mode << ", motion "
                                        << c.page_motion << ", " << c.actions.size() << " queued, message "
                                        << c.message_showing << ", wait " << c.wait_cancel << ", row " << c.selected_row;
  }
}

}  // namespace
}  // namespace tovel::fieldui::book_browse_tests
