// The built program in a window under Xvfb: the test card, the console over it with a
// command and its answer, and the quit prompt ending the run; and pad logs replayed
// headless frame for frame on a copy of their card.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "iso_builder.h"
#include "qrs_builder.h"
#include "manifest_disc.h"
#include "game_run.h"
#include "picture.h"
#include "flat_textures.h"
#include "tovel/data/datadir.h"
#include "tovel/data/gcmn.h"
#include "tovel/game/padlog.h"
#include "tovel/game/mode.h"
#include "tovel/game/run.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using test::Picture;
using test::read_png;

using test::read_text;

using test::GameOutput;
using test::play;

std::map<std::string, Bytes> file_bytes_below(const fs::path& folder) {
  std::map<std::string, Bytes> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = test::read_file(it->path());
  return out;
}

class WindowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = test::scratch_dir("window_run");
    test::use_manifest_finders(dir_);
    // The root is set once per process; a suite that ran before keeps its own otherwise.
    DataDir::clear_root_for_tests();
    DataDir::set_root(dir_ / "data");
    gcmn_ = test::manifest_gcmn(Volume::from_index(0));
    rows_[0] = test::gcmn_row_for(Volume::from_index(0), gcmn_);
    set_known_gcmn_for_tests(rows_);
    std::ofstream(dir_ / "known.txt") << test::known_disc_line(rows_[0]);
    if (!test::tool_available("xorriso")) return;
    std::vector<test::QrsTexture> t;
    for (int i = 0; i < 10; ++i)
      t.push_back({"t" + std::to_string(i), 4, 4, {std::uint8_t(0x10 * i), 0x80, std::uint8_t(0x80 - 8 * i), 0x80}});
    const Bytes card = test::qrs_texture_file("xddesk01", t);
    // The game font's palette: every index but 0 a dim orange, whose brightest channel
    // (0x60) scales the console's colours.
    const Bytes font = test::game_font_file({0x60, 0x30, 0x10, 0x80});
    // The system menu's window picture: one dim blue over all of it. The port data's
    // system menu table has a single answer, so the quit prompt keeps its stand-in.
    test::QrsBuilder window("xwindow");
    window.indexed8("xwindo00", 8, 8, std::vector<std::uint8_t>(256 * 256, 1),
                    std::vector<test::QrsColour>(256, {0x10, 0x20, 0x60, 0x80}));
    auto disc = [&](const Bytes& archive, const char* name) {
      test::IsoTree tree;
      tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n");
      test::add_manifest_programs(tree, Volume::from_index(0));
      tree.file("DATA/DATA.BIN", archive);
      return tree.write(dir_ / name).has_value();
    };
    ok_ = disc(test::ArchiveBuilder().add("xddesk01", card).build(), "card.iso") &&
          disc(test::ArchiveBuilder()
                   .add("xddesk01", card)
                   .add("xasc00.qrs", font)
                   .add("xwindow.qrs", window.build())
                   .build(),
               "font.iso");
  }
  static void TearDownTestSuite() {
    set_known_gcmn_for_tests({});
    test::forget_manifest_finders();
  }

  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_);
  }

  static inline fs::path dir_;
  static inline Bytes gcmn_;
  static inline std::array<GcmnRow, 1> rows_;
  static inline bool ok_ = false;
};

// What a window run under Xvfb shows and says: F1, a typed command, Escape twice (the
// console closes, the prompt opens) and Enter, which confirms Quit; screenshots of the
// screen in between.
struct WindowShots {
  fs::path home;
  Picture card, console, prompt;
  std::string out, err;
};

void run_in_window(const fs::path& iso, const fs::path& known, std::string_view name, WindowShots& shots) {
  for (const char* tool : {"xvfb-run", "xdotool", "ffmpeg"}) TOVEL_NEED_TOOL(tool);
  const char* env = std::getenv("TOVEL_PROGRAM");
  const fs::path built = env && *env ? env : TOVEL_PROGRAM;
  ASSERT_TRUE(fs::exists(built)) << built;
  const fs::path home = test::scratch_dir(std::string(name));
  shots.home = home;
  fs::copy_file(built, home / "tovel-quodle", fs::copy_options::overwrite_existing);
  const std::string grab = "ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i \"$DISPLAY\" -frames:v 1";
  // Each picture is grabbed once the log shows the game drew past what the keys before it
  // did: ten frames are at least three redraws, as one runs four steps at most.
  std::ofstream(home / "run.sh") << fmt::format(R"(
cd "{home}"
. "{steps}"
LOG="{home}/run.log"
TOVEL_TEST_KNOWN_DISCS="{known}" timeout 600 ./tovel-quodle --play --iso "{iso}" --mode test-card --pad-log "$LOG" >out.txt 2>err.txt &
PID=$!
wid=$(timeout $STEP_BOUND xdotool search --sync --name "tovel - ") || {{ kill $PID; exit 3; }}
xdotool windowfocus --sync $wid
wait_for 1 "test card"
press Right
advance 10
{grab} card.png
xdotool key F1
xdotool type --delay 40 version
xdotool key Return
advance 10
{grab} console.png
xdotool key Escape
xdotool key Escape
wait_until "the quit prompt drawn" prompt_stepped 10
{grab} prompt.png
# The prompt confirms on the press; Return is held until the program has gone.
gone() {{ ! kill -0 $PID 2>/dev/null; }}
xdotool keydown Return
wait_until "the program gone after Return" gone
xdotool keyup Return
wait $PID
echo $? > code.txt
)",
                                                fmt::arg("home", home.string()), fmt::arg("known", known.string()),
                                                fmt::arg("iso", iso.string()), fmt::arg("grab", grab),
                                                fmt::arg("steps", test::window_steps().string()));
  const int status = test::run_script_under_xvfb(home);
  ASSERT_EQ(status, 0) << read_text(home / "xvfb.txt") << read_text(home / "err.txt");
  ASSERT_EQ(read_text(home / "code.txt"), "0\n") << read_text(home / "err.txt") << read_text(home / "out.txt") << read_text(home / "xvfb.txt");
  EXPECT_TRUE(read_text(home / "out.txt").starts_with("tovel-game build "));

  shots.out = read_text(home / "out.txt");
  shots.err = read_text(home / "err.txt");
  shots.card = read_png(home / "card.png");
  shots.console = read_png(home / "console.png");
  shots.prompt = read_png(home / "prompt.png");
}

// The window's pixel (x, y): the 960 x 720 window sits in the middle of the screen, its
// 4:3 picture filling it.
std::array<std::uint8_t, 3> window_pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
  return p.at(160 + x, 152 + y);
}

// The console's rows over the top 288 window rows: how many pixels have the colour.
int console_pixels(const Picture& p, const std::function<bool(std::array<std::uint8_t, 3>)>& has) {
  int n = 0;
  for (std::uint32_t y = 0; y < 288; ++y)
    for (std::uint32_t x = 0; x < 940; ++x) n += has(window_pixel(p, x, y));
  return n;
}

// Without the game font (no "xasc00" in the archive) the console says why once and
// draws with its own.
TEST_F(WindowRun, ShowsTheCardAndTheConsoleAndQuitsThroughThePrompt) {
  WindowShots shots;
  ASSERT_NO_FATAL_FAILURE(run_in_window(dir_ / "card.iso", dir_ / "known.txt", "window_run_program", shots));
  const fs::path home = shots.home;
  EXPECT_TRUE(shots.out.starts_with("tovel-game build "));
  const std::string warning = "the console's font: not found: xasc00";
  const auto first = shots.err.find(warning);
  EXPECT_NE(first, std::string::npos) << shots.err;
  EXPECT_EQ(shots.err.find(warning, first + 1), std::string::npos) << shots.err;
  const Picture &card = shots.card, &console = shots.console, &prompt = shots.prompt;
  ASSERT_EQ(card.width, 1280u);
  ASSERT_EQ(console.width, 1280u);
  ASSERT_EQ(prompt.width, 1280u);
  // The background blends from corner to corner, and the cells lie over it.
  EXPECT_NE(window_pixel(card, 10, 10), window_pixel(card, 950, 710));
  EXPECT_NE(window_pixel(card, 700, 600), (std::array<std::uint8_t, 3>{0, 0, 0}));

  // The console covers the top 288 rows: its echo of the command in the echo colour and
  // its answer in the output colour; below it the picture is as it was.
  const int echo = console_pixels(console, [](auto c) { return c[0] > 200 && c[1] > 170 && c[2] < 140; });
  const int answer = console_pixels(console, [](auto c) { return c[0] > 180 && c[0] == c[1] && c[1] == c[2]; });
  EXPECT_GT(echo, 30) << "no \"> version\" line";
  EXPECT_GT(answer, 60) << "no answer line";
  EXPECT_EQ(window_pixel(console, 480, 600), window_pixel(card, 480, 600));
  // The quit prompt's box over the frozen picture (the pointer sits in the very middle).
  EXPECT_NE(window_pixel(prompt, 330, 300), window_pixel(card, 330, 300));

  // The pad log holds the Right press and the frames before it.
  const std::string log = read_text(home / "run.log");
  EXPECT_TRUE(log.starts_with("tovel-game build ")) << log;
  EXPECT_NE(log.find("buttons 2000"), std::string::npos);
  EXPECT_NE(log.find("quit prompt |"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(home / "run.log.card"));
}

// With "xasc00" in the archive and the Fonts and Kanji groups in the port data, the
// console and the quit prompt draw with the game font: every glyph pixel is the row's
// colour scaled by the font palette's brightest channel, 0x60 of 255, and the bright
// colours of the console's own font are gone.
TEST_F(WindowRun, TheConsoleDrawsWithTheGamesFontAndPalette) {
  WindowShots shots;
  ASSERT_NO_FATAL_FAILURE(run_in_window(dir_ / "font.iso", dir_ / "known.txt", "window_run_font", shots));
  EXPECT_EQ(shots.err.find("the console's font"), std::string::npos) << shots.err;
  ASSERT_EQ(shots.console.width, 1280u);
  auto near = [](std::array<std::uint8_t, 3> c, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(c[i]) - want[i]) > 2) return false;
    return true;
  };
  // The echo colour (255, 220, 120) and the output colour (216, 216, 216), times 0x60 / 255.
  const int echo = console_pixels(shots.console, [&](auto c) { return near(c, {96, 82, 45}); });
  const int answer = console_pixels(shots.console, [&](auto c) { return near(c, {81, 81, 81}); });
  const int bright = console_pixels(shots.console, [](auto c) { return c[0] > 200 && c[1] > 170 && c[2] < 140; });
  EXPECT_GT(echo, 30) << "no \"> version\" line in the game font";
  EXPECT_GT(answer, 60) << "no answer line in the game font";
  EXPECT_EQ(bright, 0);
  // The quit prompt's title, white times 0x60 / 255, over its box.
  int title = 0;
  for (std::uint32_t y = 290; y < 330; ++y)
    for (std::uint32_t x = 360; x < 600; ++x) title += near(window_pixel(shots.prompt, x, y), {96, 96, 96});
  EXPECT_GT(title, 20) << "no quit prompt title in the game font";
}

class Status final : public Mode {
 public:
  gs::GsFrame step(const PadFrame&) override { return {}; }
  std::string status_text() const override { return "s"; }
  std::string console_command(std::string_view) override { return {}; }
};

// A log written by the game's own PadLog, replayed headless: the same pictures as the
// same pads given as presses, and the card it began with.
TEST_F(WindowRun, AReplayedPadLogGivesTheSameFramesAndTheSameCard) {
  const fs::path card = dir_ / "card_a";
  fs::create_directories(card / "BASLUS");
  std::ofstream(card / "BASLUS" / "save.bin") << "save bytes";
  std::ofstream(card / "icon.sys") << "icon";

  const std::uint32_t pads[] = {0, pad::kRight, 0, pad::kRight, pad::kDown, 0, 0, pad::kLeft};
  PadLog log(card);
  Status mode;
  PadFrame frame;
  std::uint64_t n = 0;
  std::string press;
  for (std::uint32_t b : pads) {
    PadSample s;
    s.buttons = b;
    stick_to_directions(frame, s);
    log.write_pad_line(mode, ++n, s, frame, "");
    if (b) press += fmt::format("{}{}:{}", press.empty() ? "" : ",", n - 1, b == pad::kRight ? "right" : b == pad::kDown ? "down" : "left");
  }
  const fs::path file = dir_ / "replay.log";
  ASSERT_EQ(log.start(file, "tovel-game build test\n"), 8u);
  log.stop();
  // Something from an older replay is gone after the next one.
  fs::create_directories(dir_ / "replay.log.card-replay");
  std::ofstream(dir_ / "replay.log.card-replay" / "stale") << "x";

  const fs::path a = dir_ / "replayed.png", b = dir_ / "pressed.png";
  GameOutput r = play({"--iso", (dir_ / "card.iso").string(), "--mode", "test-card", "--no-card", "--replay", file.string(),
                   "--shot", a.string(), "--every", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("after 8 frames"), std::string::npos) << r.out;
  GameOutput p = play({"--iso", (dir_ / "card.iso").string(), "--mode", "test-card", "--no-card", "--press", press,
                   "--shot", b.string(), "--every", "1", "--frames", "8"});
  ASSERT_EQ(p.code, 0) << p.err;
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const Picture x = read_png(fmt::format("{}/replayed-{:06}.png", dir_.string(), i));
    const Picture y = read_png(fmt::format("{}/pressed-{:06}.png", dir_.string(), i));
    ASSERT_EQ(x.width, 512u);
    EXPECT_EQ(x.rgba, y.rgba);
  }
  EXPECT_EQ(file_bytes_below(dir_ / "replay.log.card-replay"), file_bytes_below(card));
  EXPECT_EQ(file_bytes_below(dir_ / "replay.log.card"), file_bytes_below(card));
}

TEST_F(WindowRun, ABrokenPadLogStopsTheStartWithItsLine) {
  const fs::path file = dir_ / "broken.log";
  std::ofstream(file) << "tovel-game build x\n\n0 kept | bytes 128 128 128 128 buttons 0000 |\n5 | bytes 1 2 3 buttons 10\n";
  GameOutput r = play({"--iso", (dir_ / "card.iso").string(), "--mode", "test-card", "--replay", file.string(), "--shot",
                   (dir_ / "never.png").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(file.string() + ": a pad line I cannot read: 5 | bytes 1 2 3 buttons 10"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));
}

}  // namespace
}  // namespace tovel
