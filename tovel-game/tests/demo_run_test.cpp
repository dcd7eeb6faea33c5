// The demonstration of `make run` as a test: the same script, in a scratch folder, twice
// in two processes, its scene lines compared with each other and with the golden file
// (the timings left out), every scene's last picture looked at, and the kept pictures
// (each scene's middle one and the menus' chosen frames) compared with the references in
// tests/golden/pictures/ and held to a floor of content. A change that makes another scene
// run or changes what one shows updates tests/golden/demo_run.txt with it, and its
// pictures with scripts/refresh-demo-pictures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "game_run.h"
#include "iso_builder.h"
#include "demo_disc.h"
#include "picture.h"
#include "tovel/gs/png.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(TOVEL_SOURCE_ROOT) / "tovel-game/tests/golden/demo_run.txt";
const fs::path kReferences = fs::path(TOVEL_SOURCE_ROOT) / "tovel-game/tests/golden/pictures";

// How far a kept picture may stray from its reference: at most this share of its pixels
// may differ by more than kChannelSlack in a channel.
constexpr double kStrayShare = 0.01;
constexpr int kChannelSlack = 8;
// The floor a kept picture stands on without a reference: a picture a player recognises has
// many colours, and most of it is not the black the frame is cleared to.
constexpr std::size_t kFloorColours = 64;
constexpr double kFloorCovered = 0.30;

// The kept pictures that do not reach the floor yet, each with why. A part matches every
// picture whose name holds it; an entry goes once its picture shows what it should.
struct FloorExemption {
  const char* part;
  const char* why;
};
constexpr FloorExemption kBelowFloor[] = {
    {"load-1-title-mid.png",
     "the load run's title lasts through its load dialog, so its middle falls in the black wait after the movies"},
    {"dungeon-14-1-the-quarl-mid.png",
     "the dungeon's rooms stand black: the demonstration's room models are untextured and its dungeon type's "
     "pieces, sparks and room lights are not among its answers yet"},
    {"world-1-the-quarl-mid.png", "the first town's model draws nothing yet: its statics carry no parameters"},
    {"login-4-the-quarl-mid.png", "the first town's model draws nothing yet: its statics carry no parameters"},
    {"save-4-the-quarl-mid.png", "the first town's model draws nothing yet: its statics carry no parameters"},
    {"town-1-the-quarl-mid.png", "the first town's model draws nothing yet: its statics carry no parameters"},
};

const FloorExemption* below_floor(const std::string& name) {
  for (const FloorExemption& e : kBelowFloor)
    if (name.find(e.part) != std::string::npos) return &e;
  return nullptr;
}

// The scene lines without the figures that change from run to run, or with any change of
// the code: the time and the allocations, which the test looks at on their own.
std::string without_timings(const std::string& lines) {
  static const std::regex kTimings(
      R"(, [0-9]+ frames a second, [0-9]+ us of game work a frame, ([0-9.]+ allocations a steady frame|no steady frame|allocations not counted))");
  return std::regex_replace(lines, kTimings, "");
}

struct DemoOutcome {
  bool ok = false;
  std::string output, scenes, lines;  // the scene lines without and with their figures
  fs::path folder;
};

DemoOutcome run_demo(const fs::path& folder) {
  DemoOutcome r;
  r.folder = folder;
  const fs::path script = fs::path(TOVEL_SOURCE_ROOT) / "scripts/demo-run";
  auto [ok, out] = test::run_command(fmt::format("bash '{}' '{}' '{}' '{}' '{}' 2>&1", script.string(), TOVEL_PROGRAM,
                                                 TOVEL_DEMO_TOOL, (folder / "out").string(), (folder / "scratch").string()));
  r.ok = ok;
  r.output = std::move(out);
  r.lines = test::read_text(folder / "out" / "scenes.txt");
  r.scenes = without_timings(r.lines);
  return r;
}

// Whether more than one colour shows anywhere in the picture.
bool several_colours(const test::Picture& p) {
  if (p.rgba.size() < 4) return false;
  for (std::size_t i = 4; i + 3 < p.rgba.size(); i += 4)
    if (p.rgba[i] != p.rgba[0] || p.rgba[i + 1] != p.rgba[1] || p.rgba[i + 2] != p.rgba[2]) return true;
  return false;
}

// A steady frame of a scene (after its first second) allocates nothing on the heap, but
// for the scenes named here, each with where its allocations come from: those are yet to
// be made allocation-free, and a scene that is not named here fails when it allocates.
const std::map<std::string, std::string>& allocating_scenes() {
  static const std::map<std::string, std::string> kScenes = {
      {"title", "the title's icon models are posed and drawn into new draw items every frame"},
      {"desktop", "the desktop's animation player builds each animation's world and draw items anew every frame"},
      {"top page", "the top page's posed models and board rows are drawn into new draw items every frame"},
      {"The Quarl", "the area's model draws are built in the room of the frame before, but its text and sprite "
                    "batches still take new vertex lists every frame, and its world and field UI build per-frame lists"},
  };
  return kScenes;
}

// The scenes whose steady frames allocated, with how much, that the list above does not name.
std::vector<std::string> allocating_unexpectedly(const std::string& lines) {
  static const std::regex kLine(R"(^[^ ]+: scene (.+): [0-9]+ frames, .*, ([0-9.]+) allocations a steady frame, state)");
  std::vector<std::string> out;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kLine) || m[2].str() == "0") continue;
    std::string scene = m[1].str();
    if (scene.starts_with("The Quarl")) scene = "The Quarl";
    if (!allocating_scenes().contains(scene)) out.push_back(line);
  }
  return out;
}

// The share of pixels in which two pictures of one size differ; pictures of two sizes
// differ everywhere.
double share_differing(const test::Picture& a, const test::Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++differing;
  return double(differing) / double(a.rgba.size() / 4);
}

struct Content {
  std::size_t colours = 0;
  double covered = 0;  // the share of pixels not black
};

Content content_of(const test::Picture& p) {
  Content c;
  std::vector<std::uint32_t> seen;
  std::size_t covered = 0;
  const std::size_t pixels = p.rgba.size() / 4;
  seen.reserve(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* px = &p.rgba[i * 4];
    seen.push_back(std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]);
    if (px[0] != 0 || px[1] != 0 || px[2] != 0) ++covered;
  }
  std::ranges::sort(seen);
  c.colours = std::size_t(std::ranges::distance(seen.begin(), std::ranges::unique(seen).begin()));
  c.covered = pixels == 0 ? 0 : double(covered) / double(pixels);
  return c;
}

// How many pixels of A stray from B by more than the slack, and a picture of where: the
// stray pixels red over a dimmed B. Pictures of different sizes stray everywhere.
std::pair<std::size_t, test::Picture> strays(const test::Picture& a, const test::Picture& b) {
  test::Picture shown = b;
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
    return {std::max<std::size_t>({a.rgba.size(), b.rgba.size(), 4}) / 4, a.rgba.empty() ? b : a};
  std::size_t stray = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    bool off = false;
    for (std::size_t k = 0; k < 3; ++k) off |= std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])) > kChannelSlack;
    stray += off;
    for (std::size_t k = 0; k < 3; ++k) shown.rgba[i + k] = off ? (k == 0 ? 255 : 0) : std::uint8_t(b.rgba[i + k] / 4);
    shown.rgba[i + 3] = 255;
  }
  return {stray, shown};
}

// The kept picture NAME of scene SCENE against its reference; a picture that strays too far
// is written beside the run's folder with a picture of where it differs.
void expect_like_reference(const fs::path& picture, const std::string& scene, const fs::path& out) {
  const std::string name = picture.filename().string();
  const test::Picture shown = test::read_png(picture);
  const test::Picture reference = test::read_png(kReferences / name);
  ASSERT_FALSE(shown.rgba.empty()) << scene << ": " << name << " was not kept";
  if (reference.rgba.empty()) {
    ADD_FAILURE() << scene << ": " << name << " has no reference in " << kReferences.string()
                  << " (scripts/refresh-demo-pictures writes them from a run)";
    return;
  }
  const auto [stray, where] = strays(shown, reference);
  const std::size_t pixels = shown.rgba.size() / 4;
  if (double(stray) <= kStrayShare * double(pixels)) return;
  fs::create_directories(out);
  const fs::path kept = out / name, differs = out / (picture.stem().string() + "-differs.png");
  fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
  const auto png = gs::encode_png(where.width, where.height, where.rgba);
  std::ofstream(differs, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  ADD_FAILURE() << scene << ": " << name << " differs from its reference in " << stray << " of " << pixels
                << " pixels; the picture is " << kept.string() << ", where it differs " << differs.string();
}

// A kept picture not exempted shows at least the floor's colours and cover.
void expect_on_floor(const fs::path& picture, const std::string& scene) {
  const std::string name = picture.filename().string();
  const Content c = content_of(test::read_png(picture));
  if (const FloorExemption* e = below_floor(name)) {
    std::printf("%s: %zu colours, %.0f%% covered (below the floor for now: %s)\n", name.c_str(), c.colours,
                c.covered * 100, e->why);
    return;
  }
  std::printf("%s: %zu colours, %.0f%% covered\n", name.c_str(), c.colours, c.covered * 100);
  EXPECT_GE(c.colours, kFloorColours) << scene << ": " << name << " shows too few colours to be a scene";
  EXPECT_GE(c.covered, kFloorCovered) << scene << ": " << name << " is mostly black";
}

TEST(DemoRun, TheDemonstrationPlaysItsScenesAsTheGoldenFileSays) {
  TOVEL_NEED_TOOL("xorriso");
  if (!fs::exists(TOVEL_PROGRAM) || !fs::exists(TOVEL_DEMO_TOOL)) GTEST_SKIP() << "the program or the tool is not built";
  const fs::path dir = test::scratch_dir("demo_run");
  const DemoOutcome first = run_demo(dir / "first");
  ASSERT_TRUE(first.ok) << first.output;
  ASSERT_FALSE(first.scenes.empty()) << first.output;

  // Every scene's steady frames allocate nothing, but for those still listed as doing so.
  EXPECT_EQ(allocating_unexpectedly(first.lines), std::vector<std::string>{}) << first.lines;
  EXPECT_NE(first.lines.find(" 0 allocations a steady frame"), std::string::npos)
      << "no scene of the run counted its allocations to 0:\n" << first.lines;

  // Two processes, the same lines.
  const DemoOutcome second = run_demo(dir / "second");
  ASSERT_TRUE(second.ok) << second.output;
  EXPECT_EQ(first.scenes, second.scenes);

  // The new lines are kept beside the log, to be copied over the golden file when a
  // change means them.
  std::ofstream(dir / "demo_run.txt", std::ios::binary) << first.scenes;
  EXPECT_EQ(first.scenes, test::read_text(kGolden))
      << "the demonstration's scenes changed; the new lines are in " << (dir / "demo_run.txt").string() << ":\n"
      << first.scenes << "\nwhat it printed:\n"
      << first.output;

  // Every scene that ran left its first and last picture, and its last is not one colour
  // (a scene may begin under a fade from black).
  std::map<std::string, std::size_t> scenes_of_run;
  std::istringstream lines(first.scenes);
  std::string line;
  static const std::regex kScene(R"(^([^ ]+): scene )");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kScene)) continue;
    std::string stem = m[1].str();
    for (char& c : stem)
      if (c == ':') c = '-';
    ++scenes_of_run[stem];
  }
  // Scenes that draw nothing visible yet: the title is a stand-in. Log In leaves the top
  // page in a black that stays, so the last picture of it is black in both runs that log
  // in. The loose streams' objects are not drawn yet.
  const auto blank_allowed = [](const std::string& name) {
    return name.find("-title-") != std::string::npos || name == "login-3-top-page-last.png" ||
           name == "save-3-top-page-last.png" ||
           name.starts_with("loose-") ||
           name.ends_with("-first.png");
  };
  std::size_t looked = 0;
  // Out of the run's scratch folder, which goes when the test ends: a person looks at them.
  const fs::path strayed = fs::path(TOVEL_TEST_TMP) / "demo_run_strayed";
  fs::remove_all(strayed);
  for (const auto& [stem, count] : scenes_of_run) {
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(first.folder / "out")) {
      const std::string name = entry.path().filename().string();
      const bool middle = name.ends_with("-mid.png");
      if (!name.starts_with(stem + "-") || !(name.ends_with("-first.png") || name.ends_with("-last.png") || middle))
        continue;
      SCOPED_TRACE(name);
      const test::Picture p = test::read_png(entry.path());
      EXPECT_EQ(p.width, 512u);
      if (!blank_allowed(name) && !middle) {
        EXPECT_TRUE(several_colours(p)) << name << " is one colour";
      }
      // A scene's middle picture is the one kept: its first and last may be fades.
      if (middle) {
        const std::string scene = name.substr(0, name.size() - std::string_view("-mid.png").size());
        expect_like_reference(entry.path(), scene, strayed);
        expect_on_floor(entry.path(), scene);
      }
      ++pictures;
    }
    EXPECT_EQ(pictures, 3 * count) << stem;
    looked += pictures;
  }
  EXPECT_GT(looked, 0u);

  // Each menu picture the run kept is in the folder, shows more than one colour and is a
  // picture of its own: four menus that drew alike would be one frame seen four times.
  // Each differs in a tenth of its pixels at least from the picture the run kept just
  // before the menu opened (the field, or the top menu over it): a menu that drew nothing,
  // or only a message over the field, is the screen under it again.
  static const std::regex kChosen(R"(^menus: frame [0-9]+ ([a-z-]+), picture ([0-9a-f]{16})$)");
  std::istringstream chosen(first.scenes);
  std::map<std::string, std::string> hashes;
  std::optional<test::Picture> before;
  while (std::getline(chosen, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kChosen)) continue;
    SCOPED_TRACE(line);
    const std::string name = m[1].str();
    const fs::path kept = first.folder / "out" / fmt::format("menus-{}.png", name);
    test::Picture p = test::read_png(kept);
    expect_like_reference(kept, fmt::format("menus: {}", name), strayed);
    expect_on_floor(kept, fmt::format("menus: {}", name));
    if (name != "field" && !name.starts_with("before-")) {
      EXPECT_TRUE(several_colours(p)) << name << " is one colour";
      ASSERT_TRUE(before) << name << " has no picture of the screen before it";
      EXPECT_GE(share_differing(p, *before), 0.1) << name << " hardly differs from the screen before it opened";
      hashes[m[2].str()] = name;
    }
    before = std::move(p);
  }
  EXPECT_EQ(hashes.size(), 4u)
      << "the top menu, the item menu, the status page and the equipment menu each drew a picture of its own";
}

// A damaged demonstration stops each run with the build's or the game's own message for
// that damage, and the job goes on to the end of its table.
TEST(DemoRun, ADamagedImageStopsEachRunWithItsOwnMessage) {
  TOVEL_NEED_TOOL("xorriso");
  if (!fs::exists(TOVEL_PROGRAM) || !fs::exists(TOVEL_DEMO_TOOL)) GTEST_SKIP() << "the program or the tool is not built";
  struct Case {
    const char* name;
    bool cut, font;
    const char* game_line;
  } kCases[] = {
      {"cut in half", true, true, "game: stopped: the build failed: The image looks damaged or incomplete."},
      {"without the game font", false, false, "game: stopped: --mode game: title: not found: xasc00"},
  };
  const fs::path script = fs::path(TOVEL_SOURCE_ROOT) / "scripts/demo-run";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test::scratch_dir(fmt::format("demo_damaged_{}", c.font ? "cut" : "font"));
    const fs::path image = dir / "out" / "volume1.iso";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(test::write_demo_volume(image, test::demo_volume_data_bin(c.font)).has_value());
    if (c.cut) fs::resize_file(image, fs::file_size(image) / 2);
    auto [ok, out] = test::run_command(fmt::format("DEMO_RUN_KEEP_IMAGES=1 bash '{}' '{}' '{}' '{}' '{}' 2>&1",
                                                   script.string(), TOVEL_PROGRAM, TOVEL_DEMO_TOOL,
                                                   (dir / "out").string(), (dir / "scratch").string()));
    EXPECT_TRUE(ok) << out;
    const std::string scenes = test::read_text(dir / "out" / "scenes.txt");
    EXPECT_NE(scenes.find(c.game_line), std::string::npos) << scenes << out;
    // Every run of the table has its line, played or not.
    const std::string table = "\n" + test::read_text(dir / "out" / "table.txt");
    for (const char* mode : {"game ", "login ", "board ", "world ", "field:14 ", "dungeon:14 ", "menus "})
      EXPECT_NE(table.find(fmt::format("\n{}", mode)), std::string::npos) << mode << table;
  }
}

}  // namespace
}  // namespace tovel
