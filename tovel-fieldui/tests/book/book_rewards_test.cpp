// The announcement of a reached level: what it queues, its messages with their
// thresholds, the unlock it names, and a scripted opening of the boxes' book that reaches
// two levels and changes nothing else of the save.
#include <gtest/gtest.h>

#include <string>

#include "book_fixture.h"

namespace tovel::fieldui {
namespace {

using testing::BookRig;
using testing::kCancel;
using testing::kConfirm;
namespace act = book::action;

std::string line(const book::BookAction& a, std::size_t k) {
  const auto& l = std::get<act::Message>(a).lines[k];
  return l ? std::string(l->begin(), l->end()) : std::string("<none>");
}

std::vector<std::size_t> kinds(const std::vector<book::BookAction>& actions) {
  std::vector<std::size_t> out;
  for (const auto& a : actions) out.push_back(a.index());
  return out;
}

book::BookContent content_of(std::uint32_t b) {
  book::BookContent c;
  c.book = b;
  return c;
}

TEST(BookRewards, ALevelAlreadyAnnouncedQueuesNothing) {
  SaveData save = SaveData::zeroed();
  const auto ctx = testing::small_book_ctx();
  const BOOKITEM row{5, 0, 0};
  save.set_u8(book::kRewardLevels + 4 * 5 + 1, 2);
  EXPECT_TRUE(book::build_reward_actions(content_of(5), ctx, save, row, 1, 2).empty());
  EXPECT_TRUE(book::build_reward_actions(content_of(5), ctx, save, row, 1, 1).empty());
  EXPECT_EQ(book::build_reward_actions(content_of(5), ctx, save, row, 1, 3).size(), 11u);
}

TEST(BookRewards, AnnouncesTheLevelWithItsThresholdThenTheUnlock) {
  SaveData save = SaveData::zeroed();
  const auto ctx = testing::small_book_ctx();
  // Book 0's time slot: the threshold is hmmss.
  const auto actions = book::build_reward_actions(content_of(0), ctx, save, {13045, 0, 0}, 1, 1);
  // Sound, flash, wait, flash, wait, the slot's message, the header, the unlock's sound,
  // message and grant, the level stored.
  EXPECT_EQ(kinds(actions), (std::vector<std::size_t>{2, 3, 4, 3, 4, 5, 5, 2, 5, 9, 10}));
  EXPECT_EQ(std::get<act::Sound>(actions[0]).code, 94);
  EXPECT_EQ(std::get<act::Wait>(actions[2]).frames, 5);
  EXPECT_EQ(line(actions[5], 0), "Played 1:30:45 long");
  EXPECT_EQ(line(actions[5], 1), "");
  EXPECT_EQ(line(actions[6], 0), "Book one");
  EXPECT_EQ(line(actions[6], 1), "header");
  EXPECT_EQ(std::get<act::Sound>(actions[7]).code, 74);
  EXPECT_EQ(line(actions[8], 0), "Music 03") << "the first unlock is music 3";
  EXPECT_EQ(line(actions[8], 1), "Item! ");
  EXPECT_EQ(std::get<act::StoreLevel>(actions[10]), (act::StoreLevel{1, 1}));
}

TEST(BookRewards, TheUnlockMessageFollowsTheNextRowsKind) {
  struct Case {
    std::uint8_t index;
    std::string first;
    std::string third;
    bool message;
  } kCases[] = {{0, "Music 03", "<none>", true},
                {1, "Wallpaper 05", "<none>", true},
                {2, "Movie 33", "See the desktop", true},
                {3, "", "", false},
                {4, "", "", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.index));
    SaveData save = SaveData::zeroed();
    save.set_u8(book::kRewardsGiven, c.index);
    const auto actions = book::unlock_announcement(testing::small_book_ctx(), save);
    ASSERT_EQ(actions.size(), c.message ? 3u : 2u);
    EXPECT_EQ(std::get<act::Sound>(actions.front()).code, 74);
    EXPECT_EQ(actions.back().index(), 9u);
    if (c.message) {
      EXPECT_EQ(line(actions[1], 0), c.first);
      EXPECT_EQ(line(actions[1], 2), c.third);
    }
  }
}

TEST(BookRewards, ACounterWithNoFurtherLevelAnnouncesItsCompletion) {
  struct Case {
    const char* name;
    std::uint32_t book;
    std::int32_t slot;
    std::int32_t threshold;
    std::string first, second;
  } kCases[] = {{"trades done", 2, 0, book::kNoFurtherLevel, "Every trade", "<none>"},
                {"trades counted", 2, 0, 2, "Traded 2!", ""},
                {"foes done", 3, 0, book::kNoFurtherLevel, "Every foe", "<none>"},
                {"the creature's foods", 7, 1, book::kNoFurtherLevel, "Every food", "eaten"},
                {"boxes", 5, 0, 20, "Opened 20 boxes", ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto actions =
        book::build_reward_actions(content_of(c.book), testing::small_book_ctx(), SaveData::zeroed(),
                                   {c.threshold, 0, 0}, c.slot, 1);
    // After the sound, the two flashes and their waits comes the slot's message.
    EXPECT_EQ(line(actions[5], 0), c.first);
    EXPECT_EQ(line(actions[5], 1), c.second);
  }
  // The creature's first slot on a later volume closes its food list around the news.
  const auto creature = book::build_reward_actions(content_of(7), testing::small_book_ctx(1), SaveData::zeroed(),
                                                   {1, 0, 0}, 0, 1);
  EXPECT_EQ(std::get<act::Closing>(creature[5]).value, 1);
  EXPECT_EQ(creature[6].index(), 7u);
  EXPECT_EQ(line(creature[7], 0) + "|" + line(creature[7], 1) + "|" + line(creature[7], 2), "Fed|the|creature");
  EXPECT_EQ(std::get<act::Closing>(creature.back()).value, 0);
}

// Reads a message through: the answer comes once the box's lockout has passed.
void answer_everything(BookRig& rig, int frames) {
  for (int f = 0; f < frames && !rig.book().content->actions.empty(); ++f) rig.frame(f % 2 ? kConfirm : 0);
}

TEST(BookScriptedRun, TheBoxesBookReachesTwoLevelsAnnouncesThemAndCloses) {
  BookRig rig(5, 1);
  SaveData& save = rig.save();
  // 20 boxes reach items_60's levels 1 (5) and 2 (20); 2 broken objects reach none (3);
  // one idol reaches items_62's first level.
  save.set_u16(29760, 20);
  save.set_u16(29762, 2);
  save.set_u16(29806, 0);
  const std::vector<std::uint8_t> before(save.bytes().begin(), save.bytes().end());
  rig.open();
  std::vector<std::string> announced;
  std::vector<std::int32_t> sounds;
  for (int f = 0; f < 2000 && rig.book().step_state == 5; ++f) {
    const bool idle = rig.book().content->actions.empty() && rig.book().content->page_motion == 0;
    rig.frame(idle ? kCancel : (f % 2 ? kConfirm : 0));
    for (std::int32_t s : rig.sounds()) sounds.push_back(s);
    const auto& box = rig.ui->ctrl.box;
    if (box.position == std::array<float, 2>{39.0f, 430.0f} && box.lines[0]) {
      const std::string first(box.lines[0]->begin(), box.lines[0]->end());
      if (announced.empty() || announced.back() != first) announced.push_back(first);
    }
  }
  EXPECT_EQ(rig.book().step_state, 6);
  EXPECT_EQ(announced, (std::vector<std::string>{"Opened 5 boxes", "Book six", "Music 03", "Opened 20 boxes",
                                                 "Book six", "Wallpaper 05"}));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 94), 2);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 74), 2);
  EXPECT_EQ(sounds.back(), 19);

  // The save differs in the level byte, the two unlock bits and the reward count only.
  std::vector<std::pair<std::size_t, std::uint8_t>> changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != save.bytes()[i]) changed.emplace_back(i, save.bytes()[i]);
  const std::vector<std::pair<std::size_t, std::uint8_t>> expected{
      {SaveData::kWallBits, 1u << 4}, {book::kMusicBits, 1u << 2}, {book::kRewardLevels + 4 * 5, 2},
      {book::kRewardsGiven, 2}};
  EXPECT_EQ(changed, expected);

  // Opened again, the levels are not announced twice.
  BookRig again(5, 1);
  again.context = desktop::SaveContext::from_data(std::make_unique<SaveData>(save));
  again.open();
  again.book().content->page_motion = 1;
  again.frame();
  answer_everything(again, 100);
  EXPECT_EQ(again.save().u8_at(book::kRewardsGiven), 2);
}

}  // namespace
}  // namespace tovel::fieldui
