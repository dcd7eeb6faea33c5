// The Database page inside a headless launcher: a data folder whose build folder holds
// two volumes' containers of the fixture codex, a fake clock and a recording desktop;
// the page switch, the Db actions with the focus they leave, and the search keys.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "action_makers.h"
#include "case_codex.h"
#include "iso_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Tag = LauncherAction::Tag;
using test::plain;

struct Clipboard final : Desktop {
  std::optional<std::string> clip;
  std::vector<std::string> copied;
  void open(const std::string&) override {}
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
  void copy_text(const std::string& text) override { copied.push_back(text); }
  std::optional<std::string> paste_text() override { return clip; }
};

class DatabasePage : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("SteamGamepadUI");
    unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
    data_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(DataDir::game(data_));
  }
  // The same groups for both volumes, so the one pack file of the folder serves both.
  void build(std::initializer_list<std::uint8_t> volumes) {
    for (std::uint8_t v : volumes) codex::test::write_case_container(DataDir::game(data_), Volume::from_index(v));
  }
  std::unique_ptr<Launcher> open(Page page) {
    LauncherEnv env;
    env.clock = [this] { return now_; };
    env.desktop = desktop_;
    env.database.seed = 7;
    return std::make_unique<Launcher>(LauncherStart{data_, "/nonexistent/tovel-quodle", std::nullopt, {}, page}, env);
  }
  static bool wait_loaded(Launcher& l) {
    for (int i = 0; i < 500; ++i) {
      l.poll();
      if (l.database().codex()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  static NavKeyEvent key(std::string name, std::string text = {}, bool control = false) {
    NavKeyEvent e;
    e.key = std::move(name);
    e.text = std::move(text);
    e.control = control;
    return e;
  }
  fs::path data_;
  std::shared_ptr<Clipboard> desktop_ = std::make_shared<Clipboard>();
  LauncherClock::time_point now_{std::chrono::hours(3)};
};

std::vector<std::uint8_t> tags(const Launcher& l) {
  std::vector<std::uint8_t> out;
  for (const PageItem& i : page_items(l)) out.push_back(i.tag);
  return out;
}

TEST_F(DatabasePage, NothingBuiltOpensNothing) {
  auto l = open(Page::Library);
  l->set_page(Page::Database);
  EXPECT_EQ(tags(*l), std::vector<std::uint8_t>{PageItem::NothingBuilt});
  EXPECT_EQ(l->database().volume(), kNoVolume);
  EXPECT_EQ(l->database().loads_started(), 0u);
  EXPECT_TRUE(l->database().history().journal) << "the journal reader is made all the same";
}

TEST_F(DatabasePage, ThePageSwitchOpensTheCurrentOrTheFirstBuiltVolumeOnce) {
  build({1, 2});
  auto l = open(Page::Database);
  EXPECT_EQ(l->database().volume(), 1);
  ASSERT_TRUE(wait_loaded(*l));
  EXPECT_EQ(tags(*l).front(), PageItem::DbTabs);
  l->set_page(Page::Library);
  l->act(LauncherAction::db_volume(Volume::from_index(2)), false);
  ASSERT_TRUE(wait_loaded(*l));
  l->set_page(Page::Database);
  EXPECT_EQ(l->database().volume(), 2);
  EXPECT_EQ(l->database().loads_started(), 2u) << "coming back starts no load";

  // The current volume no longer built gives way to the first built one.
  fs::remove(DataDir::game(data_) / std::string(Volume::from_index(2).container_name()));
  auto again = open(Page::Library);
  again->act(LauncherAction::db_volume(Volume::from_index(2)), false);
  again->set_page(Page::Database);
  EXPECT_EQ(again->database().volume(), 1);
}

TEST_F(DatabasePage, SearchKeysPasteAndTheListFocus) {
  build({0});
  auto l = open(Page::Database);
  ASSERT_TRUE(wait_loaded(*l));
  const std::size_t every = l->database().rows().size();

  l->on_key_down(key("m", "m"));
  l->on_key_down(key("a", "a"));
  EXPECT_EQ(l->database().search(), "ma");
  EXPECT_EQ(l->focused(), plain(Tag::DbSearch));
  l->on_key_down(key("space", " "));
  EXPECT_EQ(l->database().search(), "ma ");
  l->on_key_down(key("backspace"));
  l->on_key_down(key("backspace"));
  EXPECT_EQ(l->database().search(), "m");

  // A paste takes the first line, trimmed.
  desktop_->clip = "  Maul  \nsecond\nthird";
  l->on_key_down(key("backspace"));
  l->on_key_down(key("v", "", true));
  EXPECT_EQ(l->database().search(), "Maul");
  ASSERT_EQ(l->database().rows().size(), 1u);
  // 10,000 characters keep their first line and still rebuild.
  desktop_->clip = std::string(10000, 'x') + "\nmore";
  l->on_key_down(key("v", "", true));
  EXPECT_EQ(l->database().search().size(), 4u + 10000u);
  EXPECT_TRUE(l->database().rows().empty());
  EXPECT_TRUE(l->database().entry_page().sections.empty());

  // Down goes from the search to the rows, Up from the first row back.
  l->act(LauncherAction::db_tab(DatabaseTab::Skills), false);
  l->act(LauncherAction::db_tab(DatabaseTab::Items), false);
  EXPECT_EQ(l->database().rows().size(), every);
  l->act(plain(Tag::DbSearch), false);
  l->navigate(NavKey::Down);
  EXPECT_EQ(l->focused(), plain(Tag::DbList));
  l->navigate(NavKey::Down);
  l->navigate(NavKey::Down);
  EXPECT_EQ(l->database().selected(), 2u);
  l->navigate(NavKey::Up);
  l->navigate(NavKey::Up);
  EXPECT_EQ(l->focused(), plain(Tag::DbList));
  l->navigate(NavKey::Up);
  EXPECT_EQ(l->focused(), plain(Tag::DbSearch));
  // Down past the last row leaves the list for the entry below it.
  l->navigate(NavKey::Down);
  for (std::size_t i = 1; i < every; ++i) l->navigate(NavKey::Down);
  EXPECT_EQ(l->database().selected(), every - 1);
  EXPECT_EQ(l->focused(), plain(Tag::DbList));
  l->navigate(NavKey::Down);
  EXPECT_EQ(l->focused(), plain(Tag::DbCopy));
  EXPECT_EQ(l->database().selected(), every - 1);

  // Left and right on the category chooser step it either way.
  l->act(plain(Tag::DbCategory), true);
  EXPECT_EQ(l->database().category(), (std::pair<std::uint8_t, std::uint8_t>(0, 0)));
  l->navigate(NavKey::Left);
  l->navigate(NavKey::Left);
  EXPECT_EQ(l->database().category(), (std::pair<std::uint8_t, std::uint8_t>(2, 5)));

  // Copy puts the item's command on the clipboard.
  l->act(plain(Tag::DbCopy), false);
  ASSERT_EQ(desktop_->copied.size(), 1u);
  EXPECT_TRUE(desktop_->copied[0].starts_with("item 15 "));
  ASSERT_TRUE(l->notice());
  EXPECT_EQ(l->notice()->text, desktop_->copied[0] + " is on the clipboard.");
}

TEST_F(DatabasePage, TheWordListAndLinksMoveTheFocus) {
  build({0});
  auto l = open(Page::Database);
  ASSERT_TRUE(wait_loaded(*l));
  l->act(LauncherAction::db_tab(DatabaseTab::Keywords), true);
  const auto items = tags(*l);
  EXPECT_NE(std::find(items.begin(), items.end(), PageItem::DbWords), items.end());
  EXPECT_EQ(std::find(items.begin(), items.end(), PageItem::DbSearchRow), items.end()) << "the list is closed";
  // Keywords adds the servers to the volume chips' stops.
  const auto volumes = item_actions(*l, {PageItem::DbVolumes, 0});
  EXPECT_EQ(volumes.back(), LauncherAction::db_server(ServerName::Omega));

  l->act(LauncherAction::db_pick(KeywordSlot::B), true);
  EXPECT_TRUE(l->database().list_open());
  EXPECT_EQ(l->focused(), plain(Tag::DbList));
  l->navigate(NavKey::Down);
  l->act(plain(Tag::DbList), true);
  EXPECT_FALSE(l->database().list_open());
  EXPECT_EQ(l->focused(), LauncherAction::db_pick(KeywordSlot::B));
  EXPECT_EQ(l->database().words(), (std::array<std::int32_t, 3>{1, 3, 4}));
  // The same chip again while its list is open closes it.
  l->act(LauncherAction::db_pick(KeywordSlot::A), true);
  l->act(LauncherAction::db_pick(KeywordSlot::A), true);
  EXPECT_FALSE(l->database().list_open());
  // Back on the open list closes it too.
  l->act(plain(Tag::DbStories), true);
  l->navigate(NavKey::Back);
  EXPECT_FALSE(l->database().list_open());
  EXPECT_EQ(l->focused(), plain(Tag::DbStories));

  // A link of the area page: the focus goes to Copy, as the area has a console hint.
  const auto links = l->database().page_links();
  ASSERT_FALSE(links.empty());
  l->act(LauncherAction::db_link(0), true);
  EXPECT_EQ(l->focused(), l->database().console_hint() ? plain(Tag::DbCopy) : LauncherAction::db_section(0));
  l->act(LauncherAction::db_link(255), true);  // past the links: nothing is followed
}

TEST_F(DatabasePage, RecentFollowsTheNewestEntrysVolumeAndShowsMore) {
  build({0, 1});
  {
    std::ofstream out(DataDir::recent_jsonl(data_), std::ios::binary);
    out << events::write_entry({Volume::from_index(1), 0, 100, events::VolumeStarted{Volume::from_index(1)}}) << "\n";
    for (int i = 0; i < 40; ++i)
      out << events::write_entry({Volume::from_index(1), 0, std::uint64_t(101 + i), events::Saved{0}}) << "\n";
  }
  auto l = open(Page::Database);
  ASSERT_TRUE(wait_loaded(*l));
  EXPECT_EQ(l->database().volume(), 0);
  l->act(LauncherAction::db_tab(DatabaseTab::Recent), false);
  EXPECT_EQ(l->database().volume(), 1);
  ASSERT_TRUE(wait_loaded(*l));
  for (int i = 0; i < 50 && l->database().history().history_rows.empty(); ++i) l->poll();
  auto items = tags(*l);
  EXPECT_EQ(std::count(items.begin(), items.end(), PageItem::DbListRow), 30);
  EXPECT_EQ(items.back(), PageItem::DbShowMore);
  l->act(plain(Tag::DbMore), false);
  items = tags(*l);
  EXPECT_EQ(std::count(items.begin(), items.end(), PageItem::DbListRow), 41);
  EXPECT_NE(items.back(), PageItem::DbShowMore);
}

}  // namespace
}  // namespace tovel
