// The road of a game played in this process on the demonstration volume and followed frame
// by frame: the title's new game, the desktop's data screen saving into slot 1 of an empty
// card, its leave icon, Log In on the top page and the town's fall back to the desktop; then
// the title's load dialog taking slot 1 back. Two runs give the same frames, the same
// pictures and the same card, and the frames that began a scene are the golden file's.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "demo_disc.h"
#include "game_run.h"
#include "folder_snapshot.h"
#include "frame_hash.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "picture.h"
#include "scoped_state.h"
#include "tovel/data/datadir.h"
#include "tovel/event/load.h"
#include "tovel/events/journal.h"
#include "tovel/gen/source.h"

namespace tovel {
// Named, as the batch it compiles in has files with names of their own like these.
namespace game_road {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(TOVEL_SOURCE_ROOT) / "tovel-game/tests/golden/game_road.txt";

// The demonstration's save and load runs, press for press (scripts/demo-run).
constexpr const char* kSavePresses =
    "213-214:up,223-224:cross,398-399:down,428-429:down,458-459:down,488-489:down,518-519:cross,548-549:cross,"
    "608-609:cross,628-629:up,648-649:cross,688-689:cross,728-729:cross,758-759:up,788-789:cross,828-829:cross,"
    "868-869:circle,898-899:circle,928-929:up,958-959:up,988-989:up,1018-1019:up,1048-1049:up,1078-1079:cross,"
    "1108-1109:circle,1148-1149:cross";
constexpr std::uint32_t kSaveFrames = 1288;
constexpr const char* kLoadPresses = "223-224:cross,258-259:cross,288-289:cross,318-319:up,348-349:cross,378-379:cross";

std::map<std::string, test::Bytes> files_below(const fs::path& folder) {
  std::map<std::string, test::Bytes> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = test::read_file(it->path());
  return out;
}

// The scene pictures of a run, by file name.
std::map<std::string, test::Picture> pictures_below(const fs::path& folder) {
  std::map<std::string, test::Picture> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".png") out[entry.path().filename().string()] = test::read_png(entry.path());
  return out;
}

class GameRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = test::scratch_dir("game_road");
    // The root is set once per process; a suite that ran before keeps its own otherwise.
    DataDir::clear_root_for_tests();
    DataDir::set_root(dir_ / "data");
    // The game makes and reads its tables from the volume it starts, as its own process
    // would, whatever discs and canned answers the suites before it played here.
    test::fresh_store_for_tests();
    test::forget_manifest_finders();
    source::forget_thread_caches();
    event::forget_loaded_scripts_for_tests();
    if (!test::tool_available("xorriso")) return;
    ok_ = test::write_demo_volume(dir_ / "volume1.iso").has_value();
  }

  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_) << "the demonstration volume could not be written";
  }

  // One run of the game mode with a card folder, its scene pictures in `name`/.
  static test::HashedRun run(const std::string& name, const fs::path& card, const char* presses, std::uint32_t frames) {
    fs::create_directories(dir_ / name);
    return test::play_hashed({"--iso", (dir_ / "volume1.iso").string(), "--mode", "game", "--no-events", "--card",
                              card.string(), "--frames", std::to_string(frames), "--press", presses, "--scene-shots",
                              (dir_ / name / "road").string(), "--shot", (dir_ / (name + "-end.png")).string()});
  }

  static inline fs::path dir_;
  static inline bool ok_ = false;
};

TEST_F(GameRoad, TwoRunsGiveTheSameFramesPicturesAndCardAndALoadReachesTheSavedDesktop) {
  const fs::path card_a = dir_ / "card-a", card_b = dir_ / "card-b";
  fs::remove_all(card_a), fs::remove_all(card_b);
  fs::create_directories(card_a), fs::create_directories(card_b);

  const test::HashedRun a = run("a", card_a, kSavePresses, kSaveFrames);
  ASSERT_EQ(a.output.code, 0) << a.output.out << a.output.err;
  ASSERT_EQ(a.frames.size(), kSaveFrames) << a.output.out;
  const test::HashedRun b = run("b", card_b, kSavePresses, kSaveFrames);
  ASSERT_EQ(b.output.code, 0) << b.output.out << b.output.err;
  EXPECT_EQ(a.frames, b.frames);

  // Pixel for pixel, each scene's first, middle and last picture.
  const auto pa = pictures_below(dir_ / "a"), pb = pictures_below(dir_ / "b");
  EXPECT_EQ(pa.size(), 3 * a.scene_changes().size());
  for (const auto& [name, picture] : pa) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(pb.contains(name));
    EXPECT_EQ(picture.width, 512u);
    EXPECT_EQ(picture.rgba, pb.at(name).rgba);
  }
  // Slot 1 was written, the same in both cards.
  const auto files_a = files_below(card_a);
  EXPECT_EQ(files_a, files_below(card_b));
  EXPECT_TRUE(files_a.contains("p/dmdata01")) << fmt::format("{}", files_a.size());

  // The load dialog takes slot 1 back into the desktop, whose save image is the one the
  // first run's desktop held after it saved.
  const test::HashedRun load = run("load", card_a, kLoadPresses, 528);
  ASSERT_EQ(load.output.code, 0) << load.output.out << load.output.err;
  const auto load_scenes = load.scene_changes();
  ASSERT_GE(load_scenes.size(), 2u) << load.output.out;
  const std::string& desktop = load_scenes[1];
  ASSERT_NE(desktop.find(" desktop: "), std::string::npos) << desktop;
  const std::string save = desktop.substr(desktop.rfind(" save ") + 6);
  std::string saved_at;
  for (const std::string& line : a.frames)
    if (line.ends_with(" save " + save) && line.find(" desktop: ") != std::string::npos) {
      saved_at = line;
      break;
    }
  EXPECT_FALSE(saved_at.empty()) << "the loaded desktop's save image " << save
                                 << " is none the first run's desktop held";

  // The frames that began a scene: the title, the desktop after the new game, the top
  // page, the town the login entered; then the load run's title and desktop.
  std::string lines;
  for (const std::string& line : a.scene_changes()) lines += "save: " + line + "\n";
  for (const std::string& line : load_scenes) lines += "load: " + line + "\n";
  std::ofstream(dir_ / "game_road.txt", std::ios::binary) << lines;
  EXPECT_EQ(lines, test::read_text(kGolden)) << "the road's scene changes changed; the new lines are in "
                                             << (dir_ / "game_road.txt").string() << ":\n"
                                             << lines << a.output.out;
}

// The frames that began a scene on the save road, with the scene, from the golden file.
std::vector<std::pair<std::uint32_t, std::string>> save_scenes() {
  std::vector<std::pair<std::uint32_t, std::string>> scenes;
  std::istringstream golden(test::read_text(kGolden));
  for (std::string line; std::getline(golden, line);)
    if (line.starts_with("save: frame ")) {
      const std::size_t number = 12, space = line.find(' ', number), colon = line.find(':', space);
      scenes.emplace_back(std::uint32_t(std::stoul(line.substr(number, space - number))),
                          line.substr(space + 1, colon - space - 1));
    }
  return scenes;
}

// The save road's presses as keys of a window: the frame each is pressed at (counted from 0,
// as --press counts), its key and the scene the road is in then.
struct KeyPress {
  std::uint32_t frame;
  const char* key;
  std::string scene;
};
std::vector<KeyPress> window_presses() {
  const auto scenes = save_scenes();
  std::vector<KeyPress> out;
  std::string_view rest = kSavePresses;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    const std::string_view name = piece.substr(piece.find(':') + 1);
    const char* key = name == "up" ? "Up" : name == "down" ? "Down" : name == "cross" ? "z" : "x";
    const auto frame = std::uint32_t(std::stoul(std::string(piece.substr(0, piece.find('-')))));
    std::string scene;
    for (const auto& [at, named] : scenes)
      if (at <= frame) scene = named;
    out.push_back({frame, key, scene});
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

// The same road played in a window under Xvfb with its pad log kept, then the log replayed
// headless twice: both replays give the card the window left and the same pictures.
TEST_F(GameRoad, APadLogOfAWindowedRunReplaysToItsCardAndTheSamePictures) {
  for (const char* tool : {"xvfb-run", "xdotool"}) TOVEL_NEED_TOOL(tool);
  auto program = test::built_program(TOVEL_PROGRAM);
  ASSERT_TRUE(program) << program.error();
  const fs::path home = test::scratch_dir("game_road_window");
  fs::copy_file(*program, home / "tovel-quodle", fs::copy_options::overwrite_existing);
  fs::create_directories(home / "card");
  // Each press waits for the frame the road has it at, in the scene the road is in then,
  // both read from the pad log. A press the window saw late moves the ones after it by as
  // much, so the frames between two presses are never fewer than the road's.
  const std::vector<KeyPress> presses = window_presses();
  std::string keys;
  for (const KeyPress& p : presses) {
    ASSERT_FALSE(p.scene.empty()) << "no scene in " << kGolden.string() << " for frame " << p.frame;
    keys += fmt::format("wait_for $(({0} + late)) \"{1}\"\npress {2}\nlate=$((PRESSED - {0}))\n", p.frame + 1,
                        p.scene, p.key);
  }
  // The road's headless run ends on the desktop the town's entry fell back to.
  const auto scenes = save_scenes();
  ASSERT_FALSE(scenes.empty()) << kGolden.string();
  keys += fmt::format("wait_for $(({} + late)) \"{}\"\n", kSaveFrames, scenes.back().second);
  std::ofstream(home / "run.sh") << fmt::format(R"sh(
cd "{home}"
. "{steps}"
LOG="{home}/run.log"
timeout 600 ./tovel-quodle --play --iso "{iso}" --mode game --no-events --card "{home}/card" --pad-log "$LOG" >out.txt 2>err.txt &
PID=$!
wid=$(timeout $STEP_BOUND xdotool search --sync --name "tovel - ") || {{ kill $PID; exit 3; }}
xdotool windowfocus --sync $wid
late=0
{keys}# The run is ended from outside, as the quit prompt's answers differ from disc to disc;
# the log holds every frame up to the last redraw.
kill $PID
wait $PID
# A second window appends to the same journal: it is ended once its start is there.
mkdir -p "{home}/card2"
journal="{home}/tovel-quodle-data/recent.jsonl"
timeout 600 ./tovel-quodle --play --iso "{iso}" --mode game --no-events --card "{home}/card2" >out2.txt 2>err2.txt &
PID=$!
two_starts() {{ [ "$(grep -c VolumeStarted "$journal" 2>/dev/null)" -ge 2 ]; }}
wait_until "the second window's start in $journal" two_starts
kill $PID
wait $PID
echo done > code.txt
)sh",
                                                fmt::arg("home", home.string()), fmt::arg("iso", (dir_ / "volume1.iso").string()),
                                                fmt::arg("steps", test::window_steps().string()),
                                                fmt::arg("keys", keys));
  const int status = test::run_script_under_xvfb(home);
  ASSERT_EQ(status, 0) << test::read_text(home / "xvfb.txt") << test::read_text(home / "err.txt");
  ASSERT_EQ(test::read_text(home / "code.txt"), "done\n") << test::read_text(home / "err.txt") << test::read_text(home / "out.txt");
  const auto window_card = files_below(home / "card");
  EXPECT_TRUE(window_card.contains("p/dmdata01")) << "the window's road saved nothing: " << test::read_text(home / "out.txt");
  // The window's journal, in the data folder beside the copied program: the volume
  // started, then the save into the card's first slot, then the second window's start
  // after them, with the entry into the save's town between (the demonstration describes
  // its first town).
  const fs::path journal_path = home / "tovel-quodle-data" / "recent.jsonl";
  events::JournalReader journal(journal_path);
  (void)events::read_journal(journal);
  std::vector<events::Event> kept;
  for (const events::Entry& e : journal.entries)
    if (std::holds_alternative<events::VolumeStarted>(e.event) || std::holds_alternative<events::Saved>(e.event) ||
        std::holds_alternative<events::Entered>(e.event))
      kept.push_back(e.event);
  EXPECT_EQ(kept, (std::vector<events::Event>{events::VolumeStarted{Volume::from_index(0)}, events::Saved{0},
                                                 events::Entered{events::Town::SelVarin, std::nullopt},
                                                 events::VolumeStarted{Volume::from_index(0)}}))
      << test::read_text(journal_path);

  std::map<std::string, test::Picture> first;
  for (const char* name : {"replay-a", "replay-b"}) {
    SCOPED_TRACE(name);
    fs::remove_all(home / name);
    fs::create_directories(home / name);
    const test::GameOutput r = test::play({"--iso", (dir_ / "volume1.iso").string(), "--mode", "game", "--no-events",
                                           "--replay", (home / "run.log").string(), "--scene-shots",
                                           (home / name / "road").string(), "--shot",
                                           (home / (std::string(name) + "-end.png")).string()});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("scene top page: "), std::string::npos) << r.out;
    EXPECT_EQ(files_below(home / "run.log.card-replay"), window_card);
    const auto pictures = pictures_below(home / name);
    EXPECT_GE(pictures.size(), 6u);
    if (first.empty()) {
      first = pictures;
      continue;
    }
    ASSERT_EQ(pictures.size(), first.size());
    for (const auto& [file, picture] : pictures) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(first.contains(file));
      EXPECT_EQ(picture.rgba, first.at(file).rgba);
    }
  }
}

}  // namespace game_road
}  // namespace tovel
