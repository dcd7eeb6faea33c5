// The desktop and the game mode as a player starts them, on a synthetic first-volume disc
// whose DATA.BIN holds the desktop kit's files: the first run makes the port data, whose
// desktop tables are then replaced by the kit's, and in one run its event scripts by a
// printed file of our own.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop_kit.h"
#include "folder_snapshot.h"
#include "game_run.h"
#include "archive_builder.h"
#include "iso_builder.h"
#include "title_kit.h"
#include "manifest_disc.h"
#include "picture.h"
#include "story_tables.h"
#include "tovel/data/store.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/event/load.h"
#include "vm_driver.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// One of the kit's orange shell boxes, where the desktop shows it, clear of the new-mail
// notice.
bool desktop_shown(const test::Picture& p) {
  if (p.width != 512) return false;
  const auto c = p.at(400, 100);
  return c[0] > 200 && c[1] > 80 && c[1] < 160 && c[2] < 80;
}

// The disc, its port data and the program, made once for the suite.
class DesktopRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto built = test::built_program(TOVEL_PROGRAM);
    if (!built) {
      first_ = built.error();
      return;
    }
    home_ = test::scratch_dir("desktop_run");
    fs::copy_file(*built, home_ / "tovel-quodle", fs::copy_options::overwrite_existing);
    test::use_manifest_finders(home_);
    const Volume v = Volume::from_index(0);
    std::ofstream(home_ / "known.txt") << test::known_disc_line(test::manifest_disc_row(v));
    const fs::path iso = home_ / "desk.iso";
    // The kit's files with the title's pictures.
    const std::vector<std::uint8_t> data_bin =
        desktop::testing::desktop_archive_builder().add("title1.qrs", demo::testing::desktop_file_bytes("title1")).build();
    if (auto written = test::manifest_series_disc(v, data_bin).write(iso); !written) {
      first_ = "the disc image: " + written.error();
      return;
    }
    run_ = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle --play --iso \"{}\" ", home_.string(),
                       (home_ / "known.txt").string(), iso.string());
    // The first run makes the port data.
    first_ = test::run_command(run_ + "--mode test-card --frames 1 --shot first.png 2>&1").second;
    port_ = home_ / "tovel-quodle-data" / "data" / std::string(v.stem());
    if (!fs::is_directory(port_ / "TABLES")) {
      first_ = fmt::format("the first run made no {}; it printed:\n{}", (port_ / "TABLES").string(), first_);
      return;
    }
    // The kit's volume's tables become the first volume's, its area table saying so.
    for (const auto& [key, bytes] : test::desktop_groups_with_story(1)) {
      if (key.first != desktop::testing::kKitVolume) continue;
      std::ofstream(port_ / "TABLES" / fmt::format("{}.bin", store::group_name(key.second)), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ready_ = true;
  }
  static void TearDownTestSuite() { test::forget_manifest_finders(); }

  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ready_) << "the program, the disc or its port data is not ready: " << first_;
  }

  static std::pair<bool, std::string> run(const std::string& args) { return test::run_command(run_ + args + " 2>&1"); }

  // The desktop with its events for 240 frames, a picture every 30 and the set-up window
  // answered at frame 60: at frame 30 the window shows instead of the desktop, and at the
  // end the desktop runs.
  static void window_then_desktop(const std::string& stem) {
    const auto shown = run(fmt::format("--mode desktop --shot {}.png --frames 240 --every 30 --press 60:cross", stem));
    EXPECT_TRUE(shown.first) << shown.second;
    EXPECT_NE(shown.second.find(fmt::format("{}-000030.png: desktop setup - frame 30 - events phase 0", stem)),
              std::string::npos)
        << shown.second;
    const test::Picture window = test::read_png(home_ / fmt::format("{}-000030.png", stem));
    EXPECT_EQ(window.width, 512u);
    EXPECT_FALSE(desktop_shown(window));
    if (window.width == 512) {
      EXPECT_NE(window.at(256, 400), (std::array<std::uint8_t, 3>{0, 0, 0})) << "the set-up window";
    }
    EXPECT_NE(shown.second.find("desktop - frame 240 - icon 1 - events phase"), std::string::npos) << shown.second;
    EXPECT_TRUE(desktop_shown(test::read_png(home_ / fmt::format("{}.png", stem)))) << shown.second;
  }

  static inline fs::path home_, port_;
  static inline std::string run_, first_;
  static inline bool ready_ = false;
};

// Where the new-mail marker stands in the picture: the kit's desktop drawn in process with
// a mail unread, its marker model's centre projected.
std::optional<std::pair<std::uint32_t, std::uint32_t>> mail_marker_centre() {
  desktop::testing::DesktopRig rig;
  rig.until_input();
  rig.desk->mail.unread = 1;
  rig.desk->news.unread = 0;
  const gs::GsFrame frame = rig.frame();
  const auto marker = std::uint32_t(desktop::testing::clip_model("ANM_xddnew0"));
  for (const gs::GsItem& item : frame.items) {
    const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item);
    if (!m || (*m)->model != marker) continue;
    const gs::Mat4& t = (*m)->matrix;
    if (!(t[15] > 0)) return std::nullopt;
    return std::pair{std::uint32_t(t[12] / t[15]), std::uint32_t(t[13] / t[15])};
  }
  return std::nullopt;
}

// The marker is drawn in the shell's override colour: blue in full, red and green the
// brightness of its pause.
bool marker_at(const test::Picture& p, std::pair<std::uint32_t, std::uint32_t> centre) {
  if (centre.first >= p.width || centre.second >= p.height) return false;
  const auto c = p.at(centre.first, centre.second);
  return c[2] >= 250 && c[0] + 8 >= c[1] && c[1] + 8 >= c[0];
}

TEST_F(DesktopRun, WithoutEventsTheDesktopShowsFromTheStart) {
  const auto plain = run("--mode desktop --no-events --frames 30 --shot s.png");
  ASSERT_TRUE(plain.first) << plain.second;
  EXPECT_NE(plain.second.find("desktop - frame 30 - icon 1 after 30 frames"), std::string::npos) << plain.second;
  EXPECT_TRUE(desktop_shown(test::read_png(home_ / "s.png")));
}

TEST_F(DesktopRun, TheDiscsOwnSetUpWindowComesFirstAndAPressAnswersIt) { window_then_desktop("e"); }

TEST_F(DesktopRun, PrintedScriptsOpenAMessageInTheFirstPassAndAddAMailInTheSecond) {
  using event::test::block;
  using event::test::cond;
  using event::test::event;
  using event::test::ins;
  // Event 10 waits on phase 0 and says its line; event 11 waits on phase 2 and delivers
  // mail 30, which the desktop then shows as new.
  std::vector<event::ScriptEvent> events{event(10, {block({ins(5, {0})})}, {cond(2, {0, 0})}),
                                         event(11, {block({ins(107, {30})})}, {cond(2, {2, 0})})};
  events[0].messages.push_back(event::make_message(0, std::nullopt, std::vector<std::string>{"Welcome back."}));
  const fs::path scripts = port_ / "EVENTS.EVS";
  std::string original;
  {
    std::ifstream in(scripts, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    original = all.str();
  }
  ASSERT_FALSE(original.empty()) << "the first run wrote no scripts";
  // The disc's own scripts come back for the other tests, whatever this one does.
  struct Restore {
    fs::path path;
    std::string text;
    ~Restore() { std::ofstream(path, std::ios::binary) << text; }
  } restore{scripts, original};
  std::ofstream(scripts, std::ios::binary) << event::print_scripts_file(Volume::from_index(0), events);

  // The message is the set-up window of frame 30.
  window_then_desktop("m");
  const auto centre = mail_marker_centre();
  ASSERT_TRUE(centre) << "the kit's desktop drew no marker";
  const test::Picture last = test::read_png(home_ / "m.png");
  EXPECT_TRUE(marker_at(last, *centre)) << "no new-mail marker at " << centre->first << ", " << centre->second;
  // Without the scripts' mail the new game has none, and no marker.
  for (const char* other : {"s.png", "e.png"}) {
    const test::Picture plain = test::read_png(home_ / other);
    if (plain.width == 512) {
      EXPECT_FALSE(marker_at(plain, *centre)) << other;
    }
  }
}

// A scripts file with an error stops the game's start with its line and exit code 2, with
// or without --no-events: the title makes the desktop's machine either way.
TEST_F(DesktopRun, ABrokenScriptsFileEndsTheStartWithItsLineEvenWithoutEvents) {
  const fs::path scripts = port_ / "EVENTS.EVS";
  const std::string original = test::read_text(scripts);
  ASSERT_FALSE(original.empty()) << "the first run wrote no scripts";
  struct Restore {
    fs::path path;
    std::string text;
    ~Restore() { std::ofstream(path, std::ios::binary) << text; }
  } restore{scripts, original};
  std::ofstream(scripts, std::ios::binary) << "event 10 {\n  not a command\n}\n";
  for (const char* flags : {"", " --no-events"}) {
    SCOPED_TRACE(flags);
    const auto [ok, out] = test::run_command(run_ + "--shot b.png --frames 30" + flags + " 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("event scripts: .murk//Saltwhirl's TOVEL/EVENTS.EVS: line 1: unexpected {"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\nexit 2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("scene title"), std::string::npos) << out;
  }
}

// The data screen as a player saves: down to its icon, the card, the no-folder notice,
// yes to making the folder, the folder-made notice, slot 1, yes to saving. An empty card
// folder gets the save folder and slot 1 holds the save; a card that is a file leaves the
// game without a card, the data screen answers with the no-card notice and nothing is
// written.
TEST_F(DesktopRun, TheDataScreenSavesIntoACardFolderAndAFileIsNoCard) {
  const std::string press =
      "120-121:down,150-151:down,180-181:down,210-211:down,240-241:cross,270-271:cross,330-331:cross,350-351:up,"
      "370-371:cross,410-411:cross,450-451:cross,480-481:up,510-511:cross";
  struct Case {
    const char* name;
    bool folder;
    const char* step;
  } kCases[] = {
      {"a folder", true, "icon 5 - data 6 step 101c slot 1"},
      {"a file", false, "icon 5 - data 2 step 2005 slot 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path card = home_ / (c.folder ? "card_folder" : "card_file");
    fs::remove_all(card);
    if (c.folder) fs::create_directories(card);
    else std::ofstream(card, std::ios::binary).flush();
    const auto shown = run(fmt::format("--mode desktop --no-events --card \"{}\" --frames 560 --every 10 --press {} "
                                       "--shot card.png",
                                       card.string(), press));
    ASSERT_TRUE(shown.first) << shown.second;
    EXPECT_NE(shown.second.find(c.step), std::string::npos) << shown.second;
    if (c.folder) {
      std::vector<std::string> slots;
      for (const auto& entry : fs::directory_iterator(card))
        for (const auto& file : fs::directory_iterator(entry.path())) slots.push_back(file.path().filename().string());
      std::ranges::sort(slots);
      ASSERT_FALSE(slots.empty()) << shown.second;
      EXPECT_EQ(slots.front(), "dmdata01");
      const fs::path folder = fs::directory_iterator(card)->path();
      EXPECT_NE(test::read_text(folder / "dmdata01"), test::read_text(folder / "dmdata02")) << "slot 1 holds the save";
    } else {
      EXPECT_NE(shown.second.find("card_file: Not a directory; no memory card"), std::string::npos) << shown.second;
      EXPECT_TRUE(fs::is_regular_file(card));
      EXPECT_EQ(fs::file_size(card), 0u);
    }
  }
}

TEST_F(DesktopRun, TheGameModeGoesFromTheTitleToTheDesktop) {
  // The title runs from power-on to its desktop (the disc has no movies and no attract
  // stream), where up and cross start a new game; the switch waits
  // eight frames. With events the disc's set-up window is up by the last frame, without
  // them the desktop.
  struct Case {
    const char* name;
    std::string flags, status;
  } kCases[] = {
      {"with events", "", "\ndesktop setup - frame 31 - events phase 0 after 178 frames"},
      {"without events", " --no-events", "\ndesktop - frame 31 - icon 1 after 178 frames"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto game = run("--shot g.png --frames 178 --press 85-86:up,95-96:cross" + c.flags);
    ASSERT_TRUE(game.first) << game.second;
    EXPECT_NE(game.second.find(c.status), std::string::npos) << game.second;
    EXPECT_NE(game.second.find("PSS/LOGO_B.PSS: not found"), std::string::npos) << game.second;
    // Nothing on the way is missing: the disc has no attract stream, which counts as played.
    EXPECT_EQ(game.second.find("not built yet"), std::string::npos) << game.second;
    EXPECT_NE(game.second.find("stream 0: not found"), std::string::npos) << game.second;
  }
  EXPECT_TRUE(desktop_shown(test::read_png(home_ / "g.png")));
}

TEST_F(DesktopRun, StoryStartsFromTheCommandLine) {
  // An event before the first start point answers with the list of them, as a mode that
  // cannot be made does.
  for (const char* n : {"1", "101"}) {
    SCOPED_TRACE(n);
    const auto listed = run(fmt::format("--mode story:{} --frames 1", n));
    EXPECT_FALSE(listed.first) << listed.second;
    EXPECT_NE(listed.second.find(fmt::format("story:{}: Sal's start points are [3, 4, 10", n)), std::string::npos)
        << listed.second;
  }
  // Event 3 starts in field area 14 of town 0, after the new game's set-up. The synthetic
  // disc's field table is not a whole one, so the world's load of that field is the one
  // stop allowed: it must name field 14 of town 0 as an area start (kind 1), and nothing
  // before it may have failed or be missing.
  const auto started = run("--mode story:3 --frames 30 --shot st.png");
  for (const char* never : {"fatal", "AddressSanitizer", "runtime error", "not built", "not ported", "story:3:"})
    EXPECT_EQ(started.second.find(never), std::string::npos) << never << "\n" << started.second;
  if (started.first) {
    EXPECT_NE(started.second.find("st.png: The Quarl - "), std::string::npos) << started.second;
    return;
  }
  const std::string kFieldStart = "ERROR tovel_game: area 1 town 0 field 14 dungeon -1: ";
  const std::size_t at = started.second.find(kFieldStart);
  ASSERT_NE(at, std::string::npos) << started.second;
  EXPECT_EQ(started.second.find("ERROR"), at) << "one stop only\n" << started.second;
  EXPECT_EQ(started.second.find("ERROR", at + 1), std::string::npos) << "one stop only\n" << started.second;
}

}  // namespace
}  // namespace tovel
