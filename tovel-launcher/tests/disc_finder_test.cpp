// The disc finder on a fake home folder and a fake media folder: where it looks, how
// deep, what it skips, links and loops, identification and order, the worker's answer,
// and the launcher's overlay state in Game Mode.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "manifest_disc.h"
#include "tovel/data/gcmn.h"
#include "tovel/launcher/disc_finder.h"
#include "tovel/launcher/launcher.h"
#include "folder_snapshot.h"
#include "scoped_env.h"

namespace tovel {
namespace {

using test::read_text;
using test::ScopedEnv;

namespace fs = std::filesystem;
using Tag = LauncherAction::Tag;

// Builds small folder trees and checks which disc images the finder takes from them, then drives a
// launcher through the overlay that lists them. The plain tests cover path comparison, the choice
// of roots and the folder walk, with files that merely have the right names. FinderDiscs adds
// images that can be identified: its suite setup makes them once, and its tests copy or link them
// into home and media folders of their own. Searches and builds run beside the test, so it polls
// with a time limit, and settle() waits for the build before the launcher goes.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// Shortens results by their text alone; the files are not looked at, so a path found through a
// link keeps the link's name.
std::vector<fs::path> relative_to(const fs::path& base, const std::vector<fs::path>& paths) {
  std::vector<fs::path> out;
  for (const auto& p : paths) out.push_back(p.lexically_relative(base));
  return out;
}

// Doubled and trailing separators do not count, but a relative path differs from an absolute one.
// The paths need not exist.
TEST(DiscFinder, PathsCompareByComponents) {
  EXPECT_TRUE(same_path("/a//b", "/a/b/"));
  EXPECT_TRUE(same_path("/a/b", "/a/b"));
  EXPECT_FALSE(same_path("/a/b", "/a/c"));
  EXPECT_FALSE(same_path("a/b", "/a/b"));
  EXPECT_TRUE(path_in_list("/x//y.iso", {"/z.iso", "/x/y.iso"}));
  EXPECT_FALSE(path_in_list("/x/y.iso", {}));
}

TEST(DiscFinder, RootsInOrderEachFolderOnceWithItsFirstDepth) {
  fs::path base = test::scratch_dir("finder_roots");
  fs::path home = base / "home", media = base / "media";
  // MEDIA/USER/LABEL mounts, a MEDIA/LABEL mount with a file in it, and an empty one.
  fs::create_directories(media / "user" / "STICK");
  fs::create_directories(media / "user" / "CARD");
  touch(media / "SDCARD" / "readme.txt");
  fs::create_directories(media / "SDCARD" / "games");
  // The user folder holds nothing but folders, so its children are taken as the mounts; a folder
  // with a file in it, or with nothing, is a mount itself.
  fs::create_directories(media / "EMPTY");

  // The roots come as the program's folder, Downloads, Games, home and then the mounts by path. A
  // folder named twice keeps its first place and depth, so Downloads stays at 1 when the program
  // lies there. The home folders are listed although this test does not create them.
  struct Case {
    const char* name;
    FinderPlaces places;
    std::vector<FinderRoot> want;
  } cases[] = {
      {"program in Downloads keeps depth 1 there",
       {home / "Downloads", home, media},
       {{home / "Downloads", 1},
        {home / "Games", 2},
        {home, 2},
        {media / "EMPTY", 3},
        {media / "SDCARD", 3},
        {media / "user" / "CARD", 3},
        {media / "user" / "STICK", 3}}},
      {"doubled separators name the same folder",
       {fs::path(home.string() + "//"), home, base / "no-media"},
       {{fs::path(home.string() + "//"), 1}, {home / "Downloads", 2}, {home / "Games", 2}}},
      {"no home and no media: the program's folder alone",
       {base / "prog", std::nullopt, base / "no-media"},
       {{base / "prog", 1}}},
      {"nothing at all", {std::nullopt, std::nullopt, base / "no-media"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finder_roots(c.places), c.want);
  }
}

TEST(DiscFinder, PlacesComeFromHomeAndAnEmptyHomeIsNone) {
  ScopedEnv home("HOME", "/somewhere/home");
  EXPECT_EQ(finder_places(fs::path("/p")).home, fs::path("/somewhere/home"));
  EXPECT_EQ(finder_places(std::nullopt).media, fs::path("/run/media"));
  // An empty HOME counts as unset; taken as a path it would turn the roots into relative ones such
  // as Downloads.
  setenv("HOME", "", 1);
  EXPECT_FALSE(finder_places(std::nullopt).home);
  unsetenv("HOME");
  EXPECT_FALSE(finder_places(std::nullopt).home);
}

TEST(DiscFinder, ScanTakesRegularIsoFilesToItsDepthAndSkipsHiddenOnes) {
  fs::path h = test::scratch_dir("finder_scan");
  touch(h / "top.iso");
  touch(h / "UPPER.ISO");
  touch(h / "notes.txt");
  touch(h / "a" / "one-down.iso");
  touch(h / "a" / "b" / "two-down.iso");
  touch(h / "folder.iso" / "inside.iso");  // a folder named like an image is entered
  touch(h / ".hidden" / "secret.iso");
  touch(h / ".dot.iso");
  fs::create_symlink(h / "top.iso", h / "link.iso");
  fs::create_symlink(h / "missing.iso", h / "broken.iso");
  fs::create_directory_symlink(h, h / "a" / "loop");  // back up: only the depth ends it
  fs::create_directories(h / "locked");
  touch(h / "locked" / "behind.iso");
  fs::permissions(h / "locked", fs::perms::none);

  std::vector<fs::path> out;
  // A depth of 2 means the folder itself and the folders directly in it: a/one-down.iso is taken,
  // while a/b/two-down.iso is one level too far.
  scan_folder(h, 2, out);
  std::sort(out.begin(), out.end());
  std::vector<fs::path> want = {"UPPER.ISO", "a/one-down.iso", "folder.iso/inside.iso", "link.iso", "top.iso"};
  if (::geteuid() == 0) want.insert(want.begin() + 3, "locked/behind.iso");  // root reads it anyway
  std::sort(want.begin(), want.end());
  EXPECT_EQ(relative_to(h, out), want);

  out.clear();
  scan_folder(h / "a", 3, out);
  std::sort(out.begin(), out.end());
  // Through the loop: a/loop is the home folder again, scanned with the depth left,
  // and a/loop/a/loop is past it.
  want = {"a/b/two-down.iso", "a/loop/UPPER.ISO", "a/loop/a/one-down.iso", "a/loop/folder.iso/inside.iso",
          "a/loop/link.iso", "a/loop/top.iso", "a/one-down.iso"};
  if (::geteuid() == 0) want.push_back("a/loop/locked/behind.iso");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(relative_to(h, out), want);

  // A picked folder's own entries by name alone: hidden ones, folders and broken links too.
  EXPECT_EQ(relative_to(h, iso_files_in(h)),
            (std::vector<fs::path>{".dot.iso", "UPPER.ISO", "broken.iso", "folder.iso", "link.iso", "top.iso"}));
  EXPECT_TRUE(iso_files_in(h / "no-such-folder").empty());
  // Gives the rights back so that the folder can be read and removed later. The checks above are
  // EXPECTs, which do not leave the test, so this line is reached even when one fails.
  fs::permissions(h / "locked", fs::perms::owner_all);
}

struct RecordingDesktop final : Desktop {
  int redraws = 0;
  void open(const std::string&) override {}
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
  void redraw() override { ++redraws; }
};

// Two synthetic volume 1 and volume 2 discs the disc check knows, and one it does not.
class FinderDiscs : public ::testing::Test {
 protected:
  // Runs once for the suite, and the tests copy what it makes. The same rows go into known.txt and
  // rows_, so that the check in this process and a reader of the file know the same two discs.
  // Without xorriso nothing is made, and the tests stop at TOVEL_NEED_TOOL.
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("finder_discs");
    std::ofstream known(dir_ / "known.txt");
    for (unsigned v = 0; v < 2; ++v) {
      Volume vol = Volume::from_index(v);
      test::Bytes gcmn = test::manifest_gcmn(vol);
      rows_[v] = test::gcmn_row_for(vol, gcmn);
      known << test::known_disc_line(rows_[v]);
      ASSERT_TRUE(test::manifest_series_disc(vol).write(dir_ / fmt::format("vol{}.iso", v + 1)));
    }
    std::ofstream(dir_ / "other.iso") << "no disc of the series";
  }
  void SetUp() override {
    if (!test::tool_available("xorriso")) return;
    root_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    home_ = root_ / "home";
    media_ = root_ / "media";
    fs::create_directories(home_);
    // The rows are static and so outlive the test; TearDown clears the setting so that later tests
    // do not know these discs.
    set_known_gcmn_for_tests({rows_, 2});
    setenv("TOVEL_TEST_KNOWN_DISCS", (dir_ / "known.txt").c_str(), 1);
  }
  void TearDown() override {
    set_known_gcmn_for_tests({});
    unsetenv("TOVEL_TEST_KNOWN_DISCS");
  }
  // v counts from 0 while the file names count from 1: put(1, ...) copies vol2.iso. copy_file
  // throws if the target exists.
  static void put(unsigned v, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::copy_file(dir_ / fmt::format("vol{}.iso", v + 1), at);
  }
  // TOVEL_PROGRAM from the environment wins over the path built into the test, and an empty value
  // counts as unset. The media folder is the test's own, so discs mounted on the machine stay out
  // of the results.
  std::unique_ptr<Launcher> open_launcher(std::vector<fs::path> add = {}) {
    const char* env = std::getenv("TOVEL_PROGRAM");
    LauncherEnv le;
    le.desktop = std::make_shared<RecordingDesktop>();
    le.removable_media = media_;
    fs::path data = root_ / "data";
    fs::create_directories(data);
    return std::make_unique<Launcher>(
        LauncherStart{data, env && *env ? env : TOVEL_PROGRAM, std::nullopt, std::move(add), Page::Library}, le);
  }
  // Waits about 30 seconds, 1200 turns of 25 ms. The launcher drops a finished job in poll(), so
  // sleeping alone would not end the loop.
  static void settle(Launcher& l) {
    for (int i = 0; i < 1200 && l.build_job(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      l.poll();
    }
    EXPECT_FALSE(l.build_job()) << "the build did not end";
  }
  std::vector<std::pair<unsigned, fs::path>> listed(const FinderResult& r) {
    std::vector<std::pair<unsigned, fs::path>> out;
    for (const FoundDisc& d : r.found) out.emplace_back(d.identity.volume.index(), d.path.lexically_relative(root_));
    return out;
  }

  static inline fs::path dir_;
  static inline GcmnRow rows_[2];
  fs::path root_, home_, media_;
};

TEST_F(FinderDiscs, FindsSeriesDiscsOnceInVolumeThenPathOrder) {
  TOVEL_NEED_TOOL("xorriso");
  put(1, home_ / "Games" / "sub" / "b.iso");              // depth 2 below Games
  put(1, home_ / "Downloads" / "sub" / "hidden-by-depth.iso");  // Downloads is the program's: depth 1
  put(1, home_ / "a" / "b" / "too-deep.iso");               // three below home
  put(0, media_ / "user" / "LABEL" / "dir" / "first.iso");  // depth 3 from the mount
  put(1, home_ / "Downloads" / "a.iso");
  // The name ends like an image's but the content is no disc, so the finder has to look inside to
  // leave it out.
  fs::copy_file(dir_ / "other.iso", home_ / "other.iso");
  fs::create_directories(home_ / "Games" / "links");
  // Leads to the image already found in Downloads, which is searched earlier; one file is listed
  // once, under the path that came first.
  fs::create_symlink(home_ / "Downloads" / "a.iso", home_ / "Games" / "links" / "again.iso");

  FinderResult r = find_discs(FinderPlaces{home_ / "Downloads", home_, media_});
  EXPECT_EQ(listed(r), (std::vector<std::pair<unsigned, fs::path>>{
                           {0, "media/user/LABEL/dir/first.iso"},
                           {1, "home/Downloads/a.iso"},
                           {1, "home/Games/sub/b.iso"},
                       }));
  EXPECT_EQ(r.looked_in, (std::vector<fs::path>{home_ / "Downloads", home_ / "Games", home_, media_ / "user" / "LABEL"}));
  EXPECT_EQ(r.selected, 0u);
  ASSERT_FALSE(r.found.empty());
  EXPECT_EQ(r.found[0].identity.serial, Volume::from_index(0).serial());

  // The worker gives the same answer through its channel.
  DiscFinderJob job(FinderPlaces{home_ / "Downloads", home_, media_});
  std::optional<FinderResult> answer;
  for (int i = 0; i < 2000 && !answer; ++i) {
    answer = job.take();
    if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->found, r.found);
  EXPECT_FALSE(job.take()) << "the answer is taken once";
}


TEST_F(FinderDiscs, GameModeOpensTheOverlayAndAFoundDiscIsAdded) {
  TOVEL_NEED_TOOL("xorriso");
  ScopedEnv game_mode("SteamGamepadUI", "1");
  ScopedEnv home("HOME", home_.c_str());
  put(0, home_ / "Games" / "one.iso");
  put(1, home_ / "two.iso");
  put(1, home_ / "Downloads" / "three.iso");

  auto owned = open_launcher();
  Launcher& l = *owned;

  // In Game Mode this action starts the finder, and its list appears once poll() has taken the
  // worker's answer.
  l.act(LauncherAction::plain(Tag::AddDiscs), false);
  EXPECT_TRUE(l.finder_searching());
  for (int i = 0; i < 2000 && !l.finder(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    l.poll();
  }
  ASSERT_TRUE(l.finder());
  EXPECT_FALSE(l.finder_searching());
  // In volume and then path order these are Games/one.iso, Downloads/three.iso and two.iso.
  ASSERT_EQ(l.finder()->found.size(), 3u);
  EXPECT_NE(read_text(*l.log_path()).find("found 3 .murk disc(s)\n"), std::string::npos);
  EXPECT_EQ(l.take_finder_scroll(), 0u);

  // The pad's keys move the selected row; A adds it and the overlay stays.
  l.navigate(NavKey::Down);
  EXPECT_EQ(l.finder()->selected, 1u);
  EXPECT_EQ(l.take_finder_scroll(), 1u);
  // A page is longer than what is left, so from row 1 the selection stops at row 2, the last; the
  // way back stops at row 0 in the same manner.
  l.navigate(NavKey::NextPage);
  EXPECT_EQ(l.finder()->selected, 2u);
  l.navigate(NavKey::PreviousPage);
  EXPECT_EQ(l.finder()->selected, 0u);
  l.navigate(NavKey::Up);
  EXPECT_EQ(l.finder()->selected, 0u);
  l.navigate(NavKey::Left);
  EXPECT_EQ(l.finder()->selected, 0u);

  const FoundDisc first = l.finder()->found[0];
  EXPECT_FALSE(l.found_disc_added(first));
  EXPECT_TRUE(std::holds_alternative<volume_state::NoDisc>(l.discs().volume_state(0)));
  l.navigate(NavKey::Activate);
  ASSERT_TRUE(l.finder());
  EXPECT_TRUE(l.found_disc_added(first));
  ASSERT_TRUE(l.discs().slot(0).path);
  EXPECT_EQ(*l.discs().slot(0).path, first.path);
  EXPECT_FALSE(std::holds_alternative<volume_state::NoDisc>(l.discs().volume_state(0)));
  EXPECT_TRUE(l.notice());

  // A click on another row selects and adds it; a row past the list does nothing.
  l.add_found_disc(2);
  EXPECT_EQ(l.finder()->selected, 2u);
  EXPECT_TRUE(l.found_disc_added(l.finder()->found[2]));
  l.add_found_disc(3);
  EXPECT_EQ(l.finder()->selected, 2u);

  // With the finder open no control of the page shows the focus.
  l.set_focus(LauncherAction::plain(Tag::AddDiscs), true);
  EXPECT_FALSE(l.focus_highlight(LauncherAction::plain(Tag::AddDiscs)));

  // A close request during the build drops the overlay and asks.
  if (l.build_job()) {
    EXPECT_FALSE(l.close_requested());
    EXPECT_FALSE(l.finder());
    EXPECT_EQ(l.close_prompt(), ClosePrompt::Asking);
  } else {
    l.navigate(NavKey::Back);
    EXPECT_FALSE(l.finder());
  }
  // The build runs at its own speed and may have ended by now, so this check and the one above
  // allow for both.
  if (l.build_job()) {
    // The last move came from a click, so the focus waits unseen on the first answer.
    EXPECT_EQ(l.focused(), LauncherAction::plain(Tag::KeepBuilding));
    EXPECT_FALSE(l.focus_shown());
  }
  l.add_found_disc(0);  // nothing open: nothing happens
  if (l.build_job()) l.act(LauncherAction::plain(Tag::StopAndClose), true);
  settle(l);
}

// The disc list keeps an added image with its links resolved; the row of a disc found
// through a link must still read "Added".
TEST_F(FinderDiscs, ADiscFoundThroughALinkReadsAddedOnceAdded) {
  TOVEL_NEED_TOOL("xorriso");
  ScopedEnv game_mode("SteamGamepadUI", "1");
  ScopedEnv home("HOME", home_.c_str());
  // The image lies outside home and media, so the search can reach it through the link alone.
  put(0, root_ / "store" / "real.iso");
  fs::create_directories(home_ / "Downloads");
  fs::create_symlink(root_ / "store" / "real.iso", home_ / "Downloads" / "link.iso");
  auto owned = open_launcher();
  Launcher& l = *owned;
  l.act(LauncherAction::plain(Tag::AddDiscs), false);
  for (int i = 0; i < 2000 && !l.finder(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    l.poll();
  }
  ASSERT_TRUE(l.finder());
  ASSERT_EQ(l.finder()->found.size(), 1u);
  const FoundDisc found = l.finder()->found[0];
  EXPECT_EQ(found.path, home_ / "Downloads" / "link.iso");
  EXPECT_FALSE(l.found_disc_added(found));
  l.add_found_disc(0);
  ASSERT_TRUE(l.discs().slot(0).path);
  EXPECT_EQ(*l.discs().slot(0).path, fs::canonical(root_ / "store" / "real.iso"));
  // found still holds the link's path while the slot holds the resolved one, so comparing the two
  // texts would not do; the link has to be followed.
  EXPECT_TRUE(l.found_disc_added(found));
  if (l.build_job()) l.act(LauncherAction::plain(Tag::StopAndClose), true);
  settle(l);
}

TEST_F(FinderDiscs, ClosePromptKeysDuringABuild) {
  TOVEL_NEED_TOOL("xorriso");
  ScopedEnv no_game_mode("SteamGamepadUI", nullptr);
  ScopedEnv no_gamescope("GAMESCOPE_WAYLAND_DISPLAY", nullptr);
  // A disc passed at the start sets off a build at once, which this test needs: the prompt asks
  // whether to stop a running build.
  auto l = open_launcher({dir_ / "vol1.iso"});
  ASSERT_TRUE(l->build_job());
  l->set_focus(LauncherAction::plain(Tag::AddDiscs), true);
  EXPECT_FALSE(l->close_requested());
  EXPECT_EQ(l->close_prompt(), ClosePrompt::Asking);
  EXPECT_EQ(l->focused(), LauncherAction::plain(Tag::KeepBuilding));

  // The steps run in order on one launcher, so each starts from the focus and prompt that the one
  // before it left.
  struct Step {
    NavKey nav;
    Tag focus;
    ClosePrompt prompt;
  } steps[] = {
      {NavKey::Right, Tag::StopAndClose, ClosePrompt::Asking},
      {NavKey::Down, Tag::StopAndClose, ClosePrompt::Asking},  // only Left and Right move
      {NavKey::NextPage, Tag::StopAndClose, ClosePrompt::Asking},
      {NavKey::Left, Tag::KeepBuilding, ClosePrompt::Asking},
      {NavKey::Back, Tag::Cancel, ClosePrompt::Hidden},  // as Keep building: back to the build's Cancel
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(debug_text(s.nav));
    l->navigate(s.nav);
    EXPECT_EQ(l->focused(), LauncherAction::plain(s.focus));
    EXPECT_EQ(l->close_prompt(), s.prompt);
    // NextPage is among the keys, so this shows that the prompt keeps it from turning the page
    // behind it.
    EXPECT_EQ(l->current_page(), Page::Library);
  }
  EXPECT_TRUE(l->build_job());

  // Back closed the prompt but left the build running, so a new request asks again. The focus
  // starts on Keep building, and one step to the right reaches Stop and close.
  EXPECT_FALSE(l->close_requested());
  l->navigate(NavKey::Right);
  l->navigate(NavKey::Activate);
  EXPECT_EQ(l->close_prompt(), ClosePrompt::Stopping);
  l->navigate(NavKey::Back);  // the prompt waits for the build; nothing behind it acts
  EXPECT_EQ(l->close_prompt(), ClosePrompt::Stopping);
  EXPECT_EQ(l->focused(), LauncherAction::plain(Tag::StopAndClose));
  // A second request closes without waiting.
  EXPECT_TRUE(l->close_requested());
  // The request merely gives leave to close; the test still waits for the build before the
  // launcher is destroyed.
  settle(*l);
}

}  // namespace
}  // namespace tovel
