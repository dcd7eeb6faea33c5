// The launcher's state driven through its actions, with the built program as the
// build-job and game child on synthetic discs, a fake clock and a recording desktop.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "held_lock.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "tovel/build/stamp.h"
#include "tovel/data/datadir.h"
#include "tovel/data/gcmn.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

using test::read_text;

namespace fs = std::filesystem;
using test::Bytes;
using Tag = LauncherAction::Tag;

// Stands in for the real desktop: it notes what the launcher asked for and opens nothing. A dialog
// stays open for as long as the test leaves its promise in answers unset.
struct FakeDesktop final : Desktop {
  std::vector<std::string> opened;
  std::vector<ChooserKind> asked;
  // Has the same index as asked, so answers[2] belongs to the third dialog. Growing the vector
  // moves the promises, which leaves the futures already handed out valid.
  std::vector<std::promise<DialogAnswer>> answers;
  int redraws = 0;
  int closed = 0;
  void open(const std::string& target) override { opened.push_back(target); }
  std::future<DialogAnswer> choose(ChooserKind kind) override {
    asked.push_back(kind);
    answers.emplace_back();
    return answers.back().get_future();
  }
  void redraw() override { ++redraws; }
  void close_window() override { ++closed; }
};


LauncherAction act(Tag t) { return LauncherAction::plain(t); }

TEST(LauncherAction, DebugTextsAndEquality) {
  struct Case {
    LauncherAction action;
    const char* text;
  } cases[] = {
      {act(Tag::PlayAll), "PlayAll"},
      {LauncherAction::volume(Volume::from_index(1)), "Volume(Gle)"},
      {LauncherAction::setting(SettingId::QuellDrainMovie), "Setting(QuellDrainMovie)"},
      {LauncherAction::reset(SettingsGroup::updates()), "Reset(Updates)"},
      {LauncherAction::confirm_reset(SettingsGroup::game(SettingPage::Display)), "ConfirmReset(Game(Display))"},
      {LauncherAction::db_tab(DatabaseTab::Recent), "DbTab(Recent)"},
      {LauncherAction::db_server(ServerName::Omega), "DbServer(Omega)"},
      {LauncherAction::db_pick(KeywordSlot::C), "DbPick(C)"},
      {LauncherAction::db_entry(3), "DbEntry(3)"},
      {act(Tag::DbMore), "DbMore"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.action.debug_text(), c.text);
  EXPECT_NE(LauncherAction::setting(SettingId::Vsync), LauncherAction::setting(SettingId::FpsCap));
  EXPECT_EQ(LauncherAction::db_entry(3), LauncherAction::db_entry(3));
  EXPECT_NE(LauncherAction::db_entry(3), LauncherAction::db_entry(4));
  // The tag is part of the comparison, so equal numbers under different tags are different
  // actions.
  EXPECT_NE(LauncherAction::db_section(1), LauncherAction::db_link(1));
}

TEST(Notice, DoneAndInfoGoAfterMoreThanEightSecondsFailuresStay) {
  using namespace std::chrono;
  auto t0 = LauncherClock::time_point{} + hours(1);
  NoticeTimer timer;
  std::optional<Notice> n = Notice{"The game is ready.", NoticeKind::Done};
  // The first call that sees the notice starts its eight seconds, not the moment it was set. At
  // exactly 8 s it stays, and at 8001 ms it goes.
  EXPECT_FALSE(timer.expire(n, t0));
  EXPECT_FALSE(timer.expire(n, t0 + milliseconds(7950)));
  EXPECT_FALSE(timer.expire(n, t0 + seconds(8)));
  // The same text set again does not restart the clock; another kind does.
  n = Notice{"The game is ready.", NoticeKind::Done};
  EXPECT_TRUE(timer.expire(n, t0 + milliseconds(8001)));
  EXPECT_FALSE(n);

  n = Notice{"x", NoticeKind::Failure};
  EXPECT_FALSE(timer.expire(n, t0));
  EXPECT_FALSE(timer.expire(n, t0 + hours(2)));
  n = Notice{"x", NoticeKind::Info};
  // The text is the same "x" as the failure's, first seen two hours earlier. If the change of kind
  // did not start the clock anew, this call would already remove the notice.
  EXPECT_FALSE(timer.expire(n, t0 + hours(2)));
  EXPECT_TRUE(timer.expire(n, t0 + hours(2) + seconds(9)));
}

// A data folder beside a copy of the program, two synthetic discs the program knows.
class LauncherState : public ::testing::Test {
 protected:
  // Runs once for the whole suite, because the two images can be shared by its tests. Without
  // xorriso it leaves no images, and the tests that need them say so with TOVEL_NEED_TOOL. Tests
  // must not change what is in dir_ under these names; they copy an image first.
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("launcher_state");
    test::use_manifest_finders(dir_);
    std::ofstream known(dir_ / "known.txt");
    for (unsigned v = 0; v < 2; ++v) {
      Volume vol = Volume::from_index(v);
      Bytes gcmn = test::manifest_gcmn(vol);
      // The same rows are kept in two places: rows_ is for the launcher in this process, and
      // known.txt is for the child processes it starts.
      rows_[v] = test::gcmn_row_for(vol, gcmn);
      known << test::known_disc_line(rows_[v]);
      test::IsoTree tree = test::manifest_series_disc(vol);
      // The second argument differs by volume, 60 and 61, so the two movies do not share their
      // bytes.
      tree.file("STREAM/MOVIE.PSS", test::pattern_bytes(300000, 60 + v));
      ASSERT_TRUE(tree.write(dir_ / fmt::format("vol{}.iso", v + 1)));
    }
    std::ofstream(dir_ / "notadisc.iso") << "nothing like a disc";
  }

  void SetUp() override {
    // The folder is named after the running test, so the tests of the suite do not see each
    // other's data.
    home_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    data_ = home_ / "tovel-quodle-data";
    fs::create_directories(data_);
    const char* env = std::getenv("TOVEL_PROGRAM");
    // A non-empty TOVEL_PROGRAM in the environment wins over the path compiled in under the same
    // name.
    program_ = env && *env ? env : TOVEL_PROGRAM;
    // The variable is inherited by the child processes, which the call to
    // set_known_gcmn_for_tests() below cannot reach.
    setenv("TOVEL_TEST_KNOWN_DISCS", (dir_ / "known.txt").c_str(), 1);
    // The build jobs these tests start are held by their lines, notices and cards, not by
    // the frames' level: a fast one (the build job's children inherit it) more than halves
    // a build of both discs (the writer's tests and the Program suite build at the real level).
    setenv("TOVEL_TEST_ZSTD_LEVEL", "3", 1);
    set_known_gcmn_for_tests({rows_, 2});
    desktop_ = std::make_shared<FakeDesktop>();
  }
  // Environment and known discs belong to the whole process, so both are put back for the tests
  // that follow. The launchers are locals of the test bodies and are gone by now.
  void TearDown() override {
    unsetenv("TOVEL_TEST_KNOWN_DISCS");
    unsetenv("TOVEL_TEST_ZSTD_LEVEL");
    set_known_gcmn_for_tests({});
  }

  // Starts a launcher on the folder the test already uses, so a second call acts like a window
  // opened later on the same data. program_ and graphics_ are copied here and must be set before
  // the call, whereas now_ is read through the fixture and can move while the launcher lives.
  std::unique_ptr<Launcher> open(Page page = Page::Library, std::vector<fs::path> add = {},
                                 std::optional<std::string> problem = std::nullopt) {
    LauncherEnv env;
    env.clock = [this] { return now_; };
    env.desktop = desktop_;
    env.graphics = graphics_;
    return std::make_unique<Launcher>(LauncherStart{data_, program_, problem, std::move(add), page}, env);
  }
  static fs::path image(unsigned v) { return dir_ / fmt::format("vol{}.iso", v + 1); }

  // Polls as the window would, the fake clock stepping 150 ms each time, until the
  // build and game are over (real time bounded).
  void settle(Launcher& l) {
    // At most 1200 rounds of 25 ms, so about 30 s of sleeping, during which the fake clock moves
    // up to 180 s. A follow-up build that a poll starts keeps the loop going too.
    for (int i = 0; i < 1200 && (l.build_job() || std::holds_alternative<game_run::Child>(l.game())); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      now_ += kPollInterval;
      l.poll();
    }
    // An ASSERT here leaves settle() alone, and the calling test goes on after it.
    ASSERT_FALSE(l.build_job()) << "the build did not end";
  }
  // With no log path the text is empty, so a search for a line fails in the ordinary way.
  std::string log(const Launcher& l) { return l.log_path() ? read_text(*l.log_path()) : ""; }
  bool ready(const Launcher& l, unsigned v) {
    return std::holds_alternative<volume_state::Ready>(l.discs().volume_state(v));
  }

  // Static because SetUpTestSuite() is, and it fills both members before the first test object
  // exists.
  static inline fs::path dir_;
  static inline GcmnRow rows_[2];
  fs::path home_, data_, program_;
  std::shared_ptr<FakeDesktop> desktop_;
  std::function<std::string()> graphics_;  // none: no graphics lookup
  LauncherClock::time_point now_ = LauncherClock::time_point{} + std::chrono::hours(5);
};

TEST_F(LauncherState, AFreshFolderListsTheDiscHeaderAndFourCards) {
  auto l = open();
  // The pairs are a kind of item and its index: one disc header, then the cards of volumes 0 to 3.
  std::vector<PageItem> want = {{2, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}};
  EXPECT_EQ(page_items(*l), want);
  EXPECT_EQ(l->focused(), act(Tag::AddDiscs));
  EXPECT_EQ(volume_button(*l, 0), (VolumeButton{"Add disc", true}));
  EXPECT_EQ(volume_badge(*l, 0), "No disc");
  EXPECT_EQ(volume_detail(*l, 0), "SLUS_901.01");
  std::string text = log(*l);
  EXPECT_NE(text.find("tovel-quodle 0.1.4, data folder " + data_.string() + "\n"), std::string::npos);
  EXPECT_NE(text.find("Gleamrot: NoDisc\n"), std::string::npos);
  EXPECT_NE(text.find("auto rebuild: not needed\n"), std::string::npos);

  l->set_page(Page::Settings);
  auto items = page_items(*l);
  // Items are counted by tag, whatever their index, so the numbers below hold for the page as a
  // whole.
  auto count = [&](std::uint8_t tag) { return std::count_if(items.begin(), items.end(), [&](auto& i) { return i.tag == tag; }); };
  EXPECT_EQ(count(PageItem::GroupHeader), 6);
  EXPECT_EQ(count(PageItem::SettingRow), 20);
  EXPECT_EQ(count(PageItem::SaveFolderRow), 1);
  EXPECT_EQ(count(PageItem::UpdateCheckRow), 1);
  EXPECT_EQ(l->default_focus(), LauncherAction::setting(SettingId::Fullscreen));
  EXPECT_TRUE(item_actions(*l, {PageItem::GroupHeader, 4}).empty());
}

TEST_F(LauncherState, AFailedWriteCheckShowsOnlyItsPageAndWritesNoLog) {
  for (Page page : {Page::Library, Page::Database, Page::Settings, Page::Help}) {
    // The third argument is the write check's error, handed in ready-made. The launcher then must
    // not try a log in a folder it cannot write to, so there is neither a log path nor a logs
    // folder.
    auto l = open(page, {}, "Permission denied");
    EXPECT_EQ(page_items(*l), (std::vector<PageItem>{{PageItem::WriteCheck, 0}}));
    EXPECT_FALSE(l->log_path());
  }
  EXPECT_FALSE(fs::exists(DataDir::logs(data_)));
}

TEST_F(LauncherState, AddingDiscsTellsWhatEachPathWas) {
  TOVEL_NEED_TOOL("xorriso");
  auto l = open();
  // A volume 2 disc alone waits for Saltwhirl's and starts nothing.
  l->add_discs({image(1)});
  ASSERT_TRUE(l->notice());
  EXPECT_EQ(l->notice()->kind, NoticeKind::Done);
  EXPECT_TRUE(l->notice()->text.ends_with(
      " To build Gleamrot, add Saltwhirl's disc too: its data is made with Saltwhirl's."));
  EXPECT_FALSE(l->build_job());
  EXPECT_EQ(volume_badge(*l, 1), "Needs Saltwhirl's disc too");

  // Two paths, the second not a disc, and a missing one: all messages, kind failure.
  auto m = open();
  m->add_discs({dir_ / "notadisc.iso", dir_ / "missing.iso"});
  ASSERT_TRUE(m->notice());
  EXPECT_EQ(m->notice()->kind, NoticeKind::Failure);
  EXPECT_FALSE(m->build_job());
  EXPECT_NE(log(*m).find((dir_ / "missing.iso").string() + ": "), std::string::npos);
  // Slot 1 is not empty here: m works on the same data folder, where l has already remembered
  // volume 2's disc.
  EXPECT_EQ(m->discs().slot(0).path, std::nullopt);
  // A path with no file is told as that, not as a damaged image.
  EXPECT_EQ(m->notice()->detail, "");
  EXPECT_NE(log(*m).find((dir_ / "missing.iso").string() + ": There is no file there.\n"), std::string::npos);
  m->add_discs({dir_ / "missing.iso"});
  EXPECT_NE(m->notice()->text.find("There is no file there."), std::string::npos) << m->notice()->text;
  // The reason behind a damaged verdict is the notice's detail line, named by its image
  // when there are several, and logged under the verdict.
  auto cut = test::read_file(image(0));
  // The movie alone is 300000 bytes, so a third of the image is more than 100000. That keeps the
  // volume descriptor at byte 32768, and the check can compare the size it states with the file's.
  cut.resize(cut.size() / 3);
  test::write_file(dir_ / "cut.iso", cut);
  m->add_discs({dir_ / "notadisc.iso", dir_ / "cut.iso"});
  EXPECT_TRUE(m->notice()->detail.starts_with("cut.iso: the image is ")) << m->notice()->detail;
  EXPECT_NE(log(*m).find("The image looks damaged or incomplete.\n  the image is "), std::string::npos);

  // A disc list that cannot be written (a full disk) remembers nothing and builds nothing.
  auto f = open();
  {
    test::FileSizeLimit limit(4);
    f->add_discs({image(0)});
  }
  ASSERT_TRUE(f->notice());
  EXPECT_EQ(f->notice()->kind, NoticeKind::Failure);
  EXPECT_TRUE(f->notice()->text.starts_with("could not remember the disc: ")) << f->notice()->text;
  // The slot goes back to empty when the list cannot be saved, so the window does not show a disc
  // that the next start would not know.
  EXPECT_EQ(f->discs().slot(0).path, std::nullopt);
  EXPECT_FALSE(f->build_job());
}

TEST_F(LauncherState, AGoodDiscBuildsAndTheGameIsReady) {
  TOVEL_NEED_TOOL("xorriso");
  auto l = open(Page::Library, {image(0)});
  ASSERT_TRUE(l->build_job()) << (l->last_build() ? l->last_build()->failure : "");
  // The disc was handed in by the user, so this is not an automatic rebuild, unlike the one after
  // the stamp is changed below.
  EXPECT_FALSE(l->build_is_auto());
  EXPECT_EQ(volume_badge(*l, 0), "Building");
  EXPECT_EQ(item_actions(*l, {PageItem::BuildArea, 0}), std::vector{act(Tag::Cancel)});
  // Another disc while the build runs is built once it ends.
  l->add_discs({image(1)});
  // A running build is not given the new disc. The launcher notes that another build is due, and a
  // later poll sees to it once the first has ended, which settle() waits for.
  EXPECT_TRUE(l->build_again());
  EXPECT_TRUE(l->notice()->text.ends_with("It is built once the running build or game ends."));
  settle(*l);
  EXPECT_EQ(l->notice(), (Notice{"The game is ready.", NoticeKind::Done}));
  EXPECT_TRUE(ready(*l, 0));
  EXPECT_TRUE(ready(*l, 1));
  EXPECT_FALSE(l->build_again());
  EXPECT_NE(log(*l).find("build ended: Done\n"), std::string::npos);
  EXPECT_EQ(volume_button(*l, 0), (VolumeButton{"", true}));
  EXPECT_EQ(item_actions(*l, {PageItem::BuildArea, 0}), std::vector{act(Tag::PlayAll)});

  // The done notice goes by the fake clock, from the first poll that saw it (under load
  // the first child may build both discs, and the settling ends in the poll that set it).
  l->poll();
  // Nine seconds are past the eight a Done notice may stay.
  now_ += std::chrono::seconds(9);
  l->poll();
  now_ += std::chrono::milliseconds(150);
  l->poll();
  EXPECT_FALSE(l->notice()) << l->notice()->text;

  // The program is updated: the stamp's data version no longer matches; a new window
  // rebuilds at once from the remembered discs.
  auto stamp = stamp::read(DataDir::game(data_));
  ASSERT_TRUE(stamp);
  // Makes the finished build look as if another data version had made it, while its files stay as
  // they are.
  stamp->data = "34";
  ASSERT_TRUE(stamp::save(*stamp, DataDir::game(data_)));
  // The first window is closed before the next one opens, since the stamp and the remembered discs
  // are looked at when a launcher starts.
  l.reset();
  auto again = open();
  ASSERT_TRUE(again->build_job());
  EXPECT_TRUE(again->build_is_auto());
  EXPECT_NE(log(*again).find("auto rebuild: started from 2 disc(s) and the build\n"), std::string::npos);
  settle(*again);
  EXPECT_TRUE(ready(*again, 0));
}

TEST_F(LauncherState, AnUpdateWithAMovedDiscAndNoKeptContainerWaitsForIt) {
  TOVEL_NEED_TOOL("xorriso");
  // Works on a copy because the image is deleted below and the shared one is needed by other
  // tests.
  fs::copy_file(image(0), home_ / "moving.iso");
  {
    auto l = open(Page::Library, {home_ / "moving.iso"});
    settle(*l);
    ASSERT_TRUE(ready(*l, 0));
  }
  fs::remove(home_ / "moving.iso");
  auto stamp = stamp::read(DataDir::game(data_));
  // The changed pack number makes a rebuild due. With the image gone and no container kept in the
  // build there is nothing to make it from, so the launcher names the disc and waits.
  stamp->pack = 1;
  ASSERT_TRUE(stamp::save(*stamp, DataDir::game(data_)));
  auto l = open();
  EXPECT_FALSE(l->build_job());
  EXPECT_NE(log(*l).find("auto rebuild: waiting for Saltwhirl\n"), std::string::npos);
  ASSERT_TRUE(l->notice());
  EXPECT_EQ(l->notice()->kind, NoticeKind::Failure);
  EXPECT_TRUE(l->notice()->text.ends_with(": Saltwhirl. Point at them again."));
}

TEST_F(LauncherState, CancelEndsTheBuildAndLeavesAnInfoNotice) {
  TOVEL_NEED_TOOL("xorriso");
  auto l = open();
  l->add_discs({image(0)});
  ASSERT_TRUE(l->build_job());
  // Cancel only asks for the end; the job is over after one of the polls in settle().
  l->act(act(Tag::Cancel), false);
  settle(*l);
  EXPECT_EQ(l->notice(), (Notice{"Build cancelled; the game is as it was before.", NoticeKind::Info}));
  // A cancelled build is no failure, so no last build is kept and no failure card appears.
  EXPECT_FALSE(l->last_build());
  EXPECT_NE(log(*l).find("build ended: Cancelled\n"), std::string::npos);
}

TEST_F(LauncherState, AFailedBuildLeavesNoNoticeButItsCard) {
  TOVEL_NEED_TOOL("xorriso");
  // The scratch pack's name taken by a folder: the build fails at its first write.
  fs::create_directories(DataDir::game(data_) / "chunks.pak.part" / "x");
  auto l = open();
  l->add_discs({image(0)});
  ASSERT_TRUE(l->build_job());
  // A notice from before shows that the failed build clears the line and leaves the explanation to
  // its card.
  l->set_notice("a notice from before the build", NoticeKind::Info);
  settle(*l);
  EXPECT_FALSE(l->notice());
  ASSERT_TRUE(l->last_build());
  EXPECT_TRUE(l->last_build()->failure.starts_with((DataDir::game(data_) / "chunks.pak.part").string()))
      << l->last_build()->failure;
  EXPECT_NE(log(*l).find("build ended: Failed("), std::string::npos) << log(*l);
}

TEST_F(LauncherState, ABuildThatCannotStartOrIsLockedElsewhere) {
  TOVEL_NEED_TOOL("xorriso");
  {
    // The lock is held by a forked process, as it would be with a second window. It is freed when
    // the block ends, so the launcher after it meets no lock.
    HeldLock other(data_, LockKind::Build);
    auto l = open();
    l->add_discs({image(0)});
    EXPECT_FALSE(l->build_job());
    // Asking again runs into the same lock and must give the same answer rather than a failure
    // card.
    l->act(act(Tag::TryAgain), false);
    EXPECT_FALSE(l->build_job());
    EXPECT_EQ(l->notice()->kind, NoticeKind::Info);
    EXPECT_EQ(l->notice()->text, "Another tovel quodle window is building the game. Wait for it to finish, then "
                                 "open this one again.");
    EXPECT_NE(log(*l).find("build not started: another window's build is running\n"), std::string::npos);
  }
  program_ = home_ / "no-such-program";
  auto l = open();
  // The disc added in the block above is still remembered in this data folder, so there is
  // something to build and the attempt gets as far as starting the program.
  l->act(act(Tag::TryAgain), false);
  EXPECT_FALSE(l->build_job());
  ASSERT_TRUE(l->last_build());
  EXPECT_TRUE(l->last_build()->failure.starts_with("the build could not start: "));
  // No process ever ran, so there is no build log to point to.
  EXPECT_TRUE(l->last_build()->log.empty());
  EXPECT_EQ(item_actions(*l, {PageItem::BuildArea, 0}), (std::vector{act(Tag::TryAgain), act(Tag::FailedLogs)}));
}

TEST_F(LauncherState, AGameHeldElsewhereBlocksPlayUntilItsLockIsFree) {
  // Kept in a pointer so that the lock can be let go in the middle of the test.
  auto held = std::make_unique<HeldLock>(data_, LockKind::Play);
  auto l = open();
  // The launcher learns of this game from the lock alone. It is not its child, and so the state is
  // Earlier and not Child.
  EXPECT_TRUE(std::holds_alternative<game_run::Earlier>(l->game()));
  EXPECT_NE(log(*l).find("a game started earlier is running\n"), std::string::npos);
  EXPECT_EQ(page_items(*l).front(), (PageItem{PageItem::GameRunning, 0}));
  EXPECT_TRUE(game_running_text(*l).starts_with("A game started earlier is still running. Play,"));
  l->act(act(Tag::PlayAll), false);
  EXPECT_TRUE(std::holds_alternative<game_run::Earlier>(l->game()));
  // A reset while a game runs is refused with its reason.
  l->act(LauncherAction::confirm_reset(SettingsGroup::game(SettingPage::Sound)), true);
  EXPECT_EQ(l->notice(), (Notice{"Sound could not be reset: close the game first", NoticeKind::Failure}));

  // The destructor waits for the holding process to exit, so the lock is certainly free when the
  // next poll looks.
  held.reset();
  l->poll();
  EXPECT_TRUE(std::holds_alternative<game_run::None>(l->game()));
  // The refused reset had left a failure, which does not expire by time. It goes together with the
  // game it asked to close.
  EXPECT_FALSE(l->notice());
  EXPECT_NE(log(*l).find("the game started earlier closed\n"), std::string::npos);
}

TEST_F(LauncherState, AGameThatEndsWithAnErrorLeavesItsLogNamed) {
  // Nothing is built, so the game child ends at once with an error of its own.
  auto l = open();
  // Starts the game directly, without the checks behind a volume's button.
  l->start_game(0);
  auto* child = std::get_if<game_run::Child>(&l->game());
  ASSERT_TRUE(child) << (l->notice() ? l->notice()->text : "");
  // Copied now because child points into the launcher's state, which the poll that sees the game
  // end replaces.
  fs::path log_path = child->game.log;
  EXPECT_EQ(volume_button(*l, 0), std::nullopt);
  EXPECT_EQ(volume_badge(*l, 0), "Playing");
  EXPECT_TRUE(game_running_text(*l).starts_with("Playing Saltwhirl."));
  // While it runs, TryAgain only asks for a build later.
  settle(*l);
  EXPECT_TRUE(std::holds_alternative<game_run::None>(l->game()));
  ASSERT_TRUE(l->notice());
  EXPECT_EQ(l->notice()->kind, NoticeKind::Failure);
  EXPECT_EQ(l->notice()->text, "Saltwhirl closed with an error. Its log is kept (" + log_path.filename().string() +
                                   "); Logs and help has the bug report.");
  // The child did start and then returned an exit status. That is told apart from a program that
  // cannot be started, which the second launcher below tries.
  EXPECT_NE(log(*l).find("Saltwhirl closed: exit status: "), std::string::npos);
  EXPECT_TRUE(fs::exists(log_path));

  program_ = home_ / "no-such-program";
  auto m = open();
  m->act(act(Tag::PlayAll), false);
  EXPECT_TRUE(m->notice()->text.starts_with("the four-part selector could not start: "));
}

TEST_F(LauncherState, ResetsAskOnlyWhenThereIsSomethingToReset) {
  auto l = open(Page::Settings);
  auto display = SettingsGroup::game(SettingPage::Display);
  // Nothing on the page is changed, so no question is put and the focus stays on the reset.
  l->act(LauncherAction::reset(display), true);
  EXPECT_FALSE(l->pending_reset());
  EXPECT_EQ(l->focused(), LauncherAction::reset(display));
  EXPECT_TRUE(l->focus_shown() == false);

  l->change_setting(LauncherAction::setting(SettingId::Deflicker), SettingChangeKind::Switch);
  EXPECT_EQ(l->game_settings().get(std::size_t(SettingId::Deflicker)), SettingValue::boolean(true));
  // With one changed value the question opens, and the focus moves to its confirming button. The
  // group's header then offers confirm and cancel.
  l->act(LauncherAction::reset(display), true);
  EXPECT_EQ(l->pending_reset(), display);
  EXPECT_EQ(l->focused(), LauncherAction::confirm_reset(display));
  EXPECT_EQ(item_actions(*l, {PageItem::GroupHeader, 0}),
            (std::vector{LauncherAction::confirm_reset(display), act(Tag::CancelReset)}));
  l->act(LauncherAction::confirm_reset(display), true);
  EXPECT_EQ(l->notice(), (Notice{"Display is back to its defaults.", NoticeKind::Done}));
  EXPECT_TRUE(l->game_settings().page_untouched(SettingPage::Display));

  // Updates: the switch turns the start check off and writes launcher.toml.
  l->act(act(Tag::UpdateCheck), false);
  EXPECT_FALSE(read_launcher_settings(data_).check_for_updates);
  l->act(LauncherAction::reset(SettingsGroup::updates()), false);
  l->act(act(Tag::CancelReset), false);
  EXPECT_FALSE(l->pending_reset());
  EXPECT_EQ(l->focused(), LauncherAction::reset(SettingsGroup::updates()));
  // Confirming works without an open question too: the one asked before was just cancelled.
  l->act(LauncherAction::confirm_reset(SettingsGroup::updates()), false);
  EXPECT_EQ(l->notice(), (Notice{"Updates is back to its defaults.", NoticeKind::Done}));
  EXPECT_TRUE(read_launcher_settings(data_).check_for_updates);
}

// The Settings page never shows a value that was not saved: the control goes back and the
// page says why.
TEST_F(LauncherState, ASettingThatCannotBeSavedSaysWhyAndShowsTheStoredValue) {
  const std::size_t deflicker = std::size_t(SettingId::Deflicker);
  const std::size_t hud = std::size_t(SettingId::HudScale);
  struct Case {
    const char* name;
    std::function<void(Launcher&)> change;
    std::string notice;
  } cases[] = {
      {"a switch", [](Launcher& l) { l.change_setting(LauncherAction::setting(SettingId::Deflicker), SettingChangeKind::Switch); },
       "The setting could not be saved: File too large"},
      {"a step", [](Launcher& l) { l.change_setting(LauncherAction::setting(SettingId::HudScale), SettingChangeKind::Next); },
       "The setting could not be saved: File too large"},
      {"a picked value", [deflicker](Launcher& l) { l.pick_setting_value(deflicker, SettingValue::boolean(true)); },
       "The setting could not be saved: File too large"},
      {"the update switch", [](Launcher& l) { l.act(act(Tag::UpdateCheck), false); },
       "The setting could not be saved: File too large"},
      {"a reset", [](Launcher& l) { l.act(LauncherAction::confirm_reset(SettingsGroup::game(SettingPage::Display)), false); },
       "Display could not be reset: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same two files, one with a known value and one absent, so the
    // order of the cases does not matter.
    std::ofstream(DataDir::settings_toml(data_)) << "hud_scale = 0.75\n";
    fs::remove(DataDir::launcher_toml(data_));
    auto l = open(Page::Settings);
    const SettingValue shown_deflicker = l->game_settings().get(deflicker), shown_hud = l->game_settings().get(hud);
    {
      // Four bytes are fewer than any of these changes has to write. The limit ends with the inner
      // block, before the notice and the files are looked at.
      test::FileSizeLimit limit(4);
      c.change(*l);
    }
    ASSERT_TRUE(l->notice());
    EXPECT_EQ(*l->notice(), (Notice{c.notice, NoticeKind::Failure}));
    EXPECT_EQ(page_items(*l).front(), (PageItem{PageItem::StatusNotice, 0}));
    EXPECT_EQ(l->game_settings().get(deflicker), shown_deflicker);
    EXPECT_EQ(l->game_settings().get(hud), shown_hud);
    EXPECT_TRUE(l->launcher_settings().check_for_updates);
    EXPECT_EQ(read_text(DataDir::settings_toml(data_)), "hud_scale = 0.75\n");
    // The file did not exist before, so a failed write must not leave an empty or cut one behind.
    EXPECT_FALSE(fs::exists(DataDir::launcher_toml(data_)));
  }
}

TEST_F(LauncherState, UpdateOffersFollowTheSkippedVersion) {
  ASSERT_TRUE(write_launcher_settings({std::nullopt, "0.2.0", true}, data_));
  auto l = open();
  // 0.2.0 is the version stored as skipped, so it is not offered, while 0.2.1 is.
  l->keep_update({"0.2.0", "https://example.invalid/0.2.0"});
  EXPECT_FALSE(l->update_offer());
  l->keep_update({"0.2.1", "https://example.invalid/0.2.1"});
  ASSERT_TRUE(l->update_offer());
  EXPECT_EQ(page_items(*l)[0], (PageItem{PageItem::UpdateNotice, 0}));
  l->act(act(Tag::UpdateGet), false);
  EXPECT_EQ(desktop_->opened, std::vector<std::string>{"https://example.invalid/0.2.1"});
  l->act(act(Tag::UpdateSkip), false);
  EXPECT_FALSE(l->update_offer());
  // One skipped version is stored at a time: 0.2.1 has taken the place of 0.2.0.
  EXPECT_EQ(read_launcher_settings(data_).skip_version, "0.2.1");
}

TEST_F(LauncherState, TheBugReportNamesTheGraphicsAdapterOnceTheLookupAnswers) {
  // The lookup waits until the test lets it answer, as a slow driver would.
  std::promise<void> answer;
  // A std::function must be copyable and a std::future is not, hence the shared one in the
  // lambda's capture.
  std::shared_future<void> allowed = answer.get_future().share();
  // Atomic because the lookup runs on a thread other than the test's. It is declared before the
  // launcher, so it outlives it.
  std::atomic<int> calls = 0;
  graphics_ = [allowed, &calls] {
    ++calls;
    allowed.wait();
    return std::string("llvmpipe (OpenGL, Mesa 4.5 (Core Profile) Mesa 22.3.6)");
  };
  auto l = open(Page::Help);
  // The lookup is still blocked here. If it ran inside the poll, this call would not return.
  l->poll();
  EXPECT_EQ(l->report_facts().gpu, "(still being looked up)");
  answer.set_value();
  // Waits up to 400 times 10 ms, about 4 s, for the answer to come through a poll.
  for (int i = 0; i < 400 && l->report_facts().gpu == "(still being looked up)"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    l->poll();
  }
  EXPECT_EQ(l->report_facts().gpu, "llvmpipe (OpenGL, Mesa 4.5 (Core Profile) Mesa 22.3.6)");
  l->poll();
  EXPECT_EQ(calls.load(), 1) << "the adapter is looked up once";
}

TEST_F(LauncherState, FoldersAreMadeAndOpenedAndUnbuiltPartsSaySo) {
  ASSERT_TRUE(write_launcher_settings({home_ / "my saves", std::nullopt, true}, data_));
  auto l = open();
  l->act(act(Tag::OpenLogs), false);
  l->act(act(Tag::OpenSaves), false);
  l->act(act(Tag::OpenData), false);
  EXPECT_EQ(desktop_->opened, (std::vector<std::string>{DataDir::logs(data_).string(), (home_ / "my saves").string(),
                                                       data_.string()}));
  // FakeDesktop.open() only notes the path, so the folder must have been made by the launcher
  // before it asked.
  EXPECT_TRUE(fs::is_directory(home_ / "my saves"));
  // The Database's actions reach its state now, with nothing left to say they are missing.
  l->act(LauncherAction::db_tab(DatabaseTab::Skills), false);
  EXPECT_EQ(l->database().tab(), DatabaseTab::Skills);
  EXPECT_EQ(l->notice(), std::nullopt);
}

TEST_F(LauncherState, ASaveFolderChangeAsksWhenSavesAreAtStakeAndNeverOverwrites) {
  // The tests that go through the file dialog clear both variables, so that the result does not
  // depend on the session they are run in.
  unsetenv("SteamDeck");
  unsetenv("SteamGamepadUI");
  const fs::path old_saves = data_ / "memcard" / "slot1";
  fs::create_directories(old_saves / "sub");
  std::ofstream(old_saves / "card.bin") << "old card";
  std::ofstream(old_saves / "sub" / "more.bin") << "more";
  auto l = open(Page::Settings);

  l->act(act(Tag::ChangeSaves), false);
  ASSERT_EQ(desktop_->asked, std::vector{ChooserKind::Saves});
  desktop_->answers[0].set_value(std::optional(std::vector<fs::path>{home_ / "empty saves"}));
  l->poll();
  ASSERT_TRUE(l->pending_save_folder());
  // The old folder holds saves and the chosen one does not exist yet, so copying is offered and
  // has the focus.
  EXPECT_EQ(l->pending_save_folder()->move, SaveMove::MoveSaves);
  EXPECT_EQ(l->focused(), act(Tag::CopySaves));
  auto items = page_items(*l);
  auto row = std::find(items.begin(), items.end(), PageItem{PageItem::SaveFolderRow, 0});
  ASSERT_NE(row, items.end());
  EXPECT_EQ(row[1], (PageItem{PageItem::SaveFolderQuestion, 0}));

  l->act(act(Tag::CopySaves), true);
  EXPECT_EQ(l->save_folder(), home_ / "empty saves");
  EXPECT_EQ(read_launcher_settings(data_).save_folder, home_ / "empty saves");
  // The file in the subfolder has to come along as well; the log's count of 2 takes it in.
  EXPECT_EQ(read_text(home_ / "empty saves" / "sub" / "more.bin"), "more");
  EXPECT_EQ(read_text(old_saves / "card.bin"), "old card");  // the originals stay
  EXPECT_EQ(l->focused(), act(Tag::ChangeSaves));
  EXPECT_NE(log(*l).find("copied 2 save file(s) to " + (home_ / "empty saves").string()), std::string::npos);

  // Back to the default, which still holds its saves: both sides keep theirs.
  std::ofstream(home_ / "empty saves" / "card.bin") << "played since";
  l->act(act(Tag::ResetSaves), false);
  ASSERT_TRUE(l->pending_save_folder());
  EXPECT_EQ(l->pending_save_folder()->move, SaveMove::BothHoldSaves);
  EXPECT_EQ(item_actions(*l, {PageItem::SaveFolderQuestion, 0}), (std::vector{act(Tag::UseSaves), act(Tag::KeepSaves)}));
  l->act(act(Tag::CopySaves), false);  // not offered; a stray one still overwrites nothing
  EXPECT_EQ(l->notice(), (Notice{"The saves could not be copied: the new folder already holds saves",
                                 NoticeKind::Failure}));
  EXPECT_FALSE(l->pending_save_folder());
  EXPECT_EQ(read_text(old_saves / "card.bin"), "old card");
  EXPECT_EQ(l->save_folder(), home_ / "empty saves");

  l->act(act(Tag::ResetSaves), false);
  l->act(act(Tag::KeepSaves), false);
  EXPECT_EQ(l->notice(), (Notice{"The save folder is as it was.", NoticeKind::Info}));
  l->act(act(Tag::ResetSaves), false);
  l->act(act(Tag::UseSaves), false);
  // The default folder is stored as no entry at all. Using it copies nothing, so both folders keep
  // their own card.bin.
  EXPECT_FALSE(read_launcher_settings(data_).save_folder);
  EXPECT_EQ(l->save_folder(), old_saves);
  EXPECT_EQ(read_text(home_ / "empty saves" / "card.bin"), "played since");

  // A place that cannot hold a folder gives the write check's words and changes nothing.
  std::ofstream(home_ / "a file") << "x";
  // A path below a plain file cannot be created by any user. The answer is given directly here,
  // without a promise or a poll.
  l->take_dialog_answer(ChooserKind::Saves, {home_ / "a file" / "saves"});
  ASSERT_TRUE(l->notice());
  EXPECT_TRUE(l->notice()->text.starts_with(
      fmt::format("tovel quodle cannot write to {} (", (home_ / "a file" / "saves").string())))
      << l->notice()->text;
  EXPECT_EQ(l->save_folder(), old_saves);
  EXPECT_FALSE(l->pending_save_folder());
}

TEST_F(LauncherState, DialogAnswersArriveThroughThePoll) {
  TOVEL_NEED_TOOL("xorriso");
  unsetenv("SteamDeck");
  unsetenv("SteamGamepadUI");
  auto l = open();
  l->act(act(Tag::AddDiscs), false);
  l->act(act(Tag::AddDiscs), false);
  l->act(act(Tag::FindDiscs), false);
  ASSERT_EQ(desktop_->asked, (std::vector{ChooserKind::Add, ChooserKind::Add, ChooserKind::Scan}));
  l->poll();  // nothing answered yet
  EXPECT_FALSE(l->notice());

  desktop_->answers[0].set_value(std::unexpected(std::string("no portal")));
  l->poll();
  EXPECT_EQ(l->notice(), (Notice{"The system's file dialog did not open: no portal. Drop your disc images on this "
                                 "window instead.",
                                 NoticeKind::Failure}));
  // Assigning a new promise destroys the old one unanswered, so the launcher's future ends with a
  // broken promise instead of a value.
  desktop_->answers[1] = {};  // closed without an answer
  l->poll();
  EXPECT_EQ(l->notice()->text, "The system's file dialog did not open: it closed without an answer. Drop your disc "
                               "images on this window instead.");

  // The scanned folder: two series discs and one other image; a picked folder is not
  // searched below its own entries.
  auto folder = home_ / "scan";
  fs::create_directories(folder / "sub");
  fs::copy_file(image(0), folder / "a.iso");
  fs::copy_file(image(1), folder / "B.ISO");
  // Must not be counted. The scan takes a.iso, B.ISO (the extension's case does not matter) and
  // c.iso, which makes 3 images, 2 of them from the series.
  fs::copy_file(image(1), folder / "sub" / "d.iso");
  fs::copy_file(dir_ / "notadisc.iso", folder / "c.iso");
  desktop_->answers[2].set_value(std::optional(std::vector<fs::path>{folder}));
  l->poll();
  EXPECT_NE(log(*l).find("scanned " + folder.string() + ": 3 image(s), 2 .murk\n"), std::string::npos);
  ASSERT_TRUE(l->notice());
  EXPECT_TRUE(l->notice()->text.ends_with(" 1 other disc image(s) there were left alone.")) << l->notice()->text;
  EXPECT_TRUE(l->build_job());
  settle(*l);

  fs::create_directories(home_ / "empty");
  // A scan that finds nothing is a failure with the count of other images, here 0.
  l->take_dialog_answer(ChooserKind::Scan, {home_ / "empty"});
  EXPECT_EQ(l->notice(), (Notice{fmt::format("No .murk disc in {} (0 other disc image(s) there).",
                                             (home_ / "empty").string()),
                                 NoticeKind::Failure}));
}

TEST_F(LauncherState, StopAndCloseWaitsForTheBuildToEnd) {
  TOVEL_NEED_TOOL("xorriso");
  auto l = open(Page::Library, {image(0)});
  ASSERT_TRUE(l->build_job());
  // False means that the window may not close yet: a running build raises the question first, with
  // the focus on the choice that loses nothing.
  EXPECT_FALSE(l->close_requested());
  EXPECT_EQ(l->close_prompt(), ClosePrompt::Asking);
  EXPECT_EQ(l->focused(), act(Tag::KeepBuilding));
  l->act(act(Tag::StopAndClose), true);
  EXPECT_EQ(l->close_prompt(), ClosePrompt::Stopping);
  bool closed = false;
  // close_step() takes the place of poll() here and turns true once the build has ended. The
  // waiting is real time, bounded by 1000 rounds, and the window must be closed exactly once.
  for (int i = 0; i < 1000 && !closed; ++i) {
    std::this_thread::sleep_for(kCloseInterval / 4);
    closed = l->close_step();
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(desktop_->closed, 1);
}

}  // namespace
}  // namespace tovel
