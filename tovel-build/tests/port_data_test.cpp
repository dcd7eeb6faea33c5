// The port data made from synthetic discs of the manifest: its files in order with the
// missing makers absent, and the port folder beside a bare image, made once, made again
// for another version, and left without VERSION when making it fails. The program model's
// caches are per thread, so every making runs on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "container_builder.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "interpreter_fixture.h"
#include "script_layout.h"
#include "tovel/build/port_data.h"
#include "tovel/event/load.h"
#include "tovel/event/text.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/placement/placement.h"
#include "tovel/gen/source.h"

namespace tovel::port {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The version: "35" once every maker is built (the event scripts, the run-time groups,
// the placements whose generators exist, and those run on every volume), else the count.
std::string expected_version() {
  // A built group makes a table file only when the game loads it at run time.
  const auto built = 1 + std::ranges::count_if(manifest::kBuiltGroups, &is_runtime_group) +
                     std::ranges::count_if(placement::PLACEMENTS, &placement::Placement::present) + 1;
  return built == 32 ? std::string("35") : fmt::format("35+partial.{}", built);
}
std::vector<std::string> built_group_files() {
  std::vector<std::string> out;
  for (std::string_view g : {"title", "fonts", "loaddisp", "newgame", "dtmenu", "desktop", "mail", "kanji",
                             "staffroll", "stfroll", "nameentry", "toppage", "game", "fieldui", "battle", "combat", "stream",
                             "effect", "world", "party_chat", "talk", "voice", "book", "race"})
    if (manifest::is_built(g)) out.push_back(fmt::format("TOVEL/TABLES/{}.bin", g));
  return out;
}

template <class F>
auto on_fresh_thread(F f) {
  decltype(f()) out;
  std::thread([&] { out = f(); }).join();
  return out;
}

class PortDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("port_data");
    test::use_manifest_finders(dir_);
    for (unsigned v = 0; v < 3; ++v) {
      const Volume vol = Volume::from_index(v);
      rows_[v] = test::manifest_disc_row(vol);
      ASSERT_TRUE(test::manifest_series_disc(vol).write(image(v)));
    }
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    set_known_gcmn_for_tests({rows_, 3});
    home_ = test::scratch_dir("port_home");
    setenv("TOVEL_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TOVEL_HOME");
    set_known_gcmn_for_tests({});
    for (auto v : Volume::all()) source::set_disc(v, {});
  }
  static fs::path image(unsigned v) { return dir_ / fmt::format("vol{}.iso", v + 1); }
  fs::path folder(unsigned v) const { return home_ / "data" / std::string(Volume::from_index(v).stem()); }

  static inline fs::path dir_;
  static inline GcmnRow rows_[3];
  fs::path home_;
};

TEST_F(PortDataTest, ListsTheVersionThenTheBuiltGroupsInOrder) {
  EXPECT_EQ(makers().size(), 32u);
  EXPECT_NE(data_version(), "35+partial.29");  // the version of builds whose volumes 2 to 4 had no placements
  EXPECT_NE(data_version(), "35+partial.30");  // the version of builds without the event scripts
  EXPECT_EQ(data_version(), "35");
  EXPECT_EQ(data_version(), expected_version());
  for (unsigned v : {0u, 1u, 2u}) {
    SCOPED_TRACE(v);
    const Volume vol = Volume::from_index(v);
    std::expected<std::vector<event::ScriptEvent>, std::string> decoded = std::unexpected("not read");
    auto files = on_fresh_thread([&] {
      register_disc(0, image(0));
      register_disc(static_cast<std::uint8_t>(v), image(v));
      auto source = DiscSource::open(image(v));
      if (!source) return std::expected<std::vector<PortEntry>, std::string>(std::unexpected(source.error().display()));
      decoded = event::official_scripts(*source);
      return make_port_data(*source);
    });
    ASSERT_TRUE(files) << files.error();
    std::vector<std::string> paths;
    for (const PortEntry& e : *files) paths.push_back(e.path);
    // The event scripts come right after VERSION: the printed form of exactly what the
    // boot executable decodes to, opening with the volume's header line.
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->size(), 4u);
    ASSERT_GE(files->size(), 2u);
    const std::string evs((*files)[1].bytes.begin(), (*files)[1].bytes.end());
    EXPECT_TRUE(evs.starts_with(fmt::format("# {} {}: the event scripts and messages, read from the disc by tovel-build.\n",
                                            vol.title(), vol.serial())))
        << evs.substr(0, 200);
    EXPECT_EQ(evs, event::print_scripts_file(vol, *decoded));
    auto parsed = event::text::parse(evs);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(*parsed, *decoded);
    // The placements follow the groups, on volumes 2 and 3 as on volume 1.
    std::vector<std::string> want{"TOVEL/VERSION", "TOVEL/EVENTS.EVS"};
    for (const std::string& f : built_group_files()) want.push_back(f);
    for (const placement::Placement& p : placement::PLACEMENTS)
      if (p.present()) want.push_back(fmt::format("TOVEL/TABLES/{}.bin", p.name));
    EXPECT_EQ(paths, want);
    EXPECT_EQ(files->front().bytes, test::text_bytes(expected_version() + "\n"));
    EXPECT_EQ((*files)[3].bytes.size(), 4u + 7168 + 4 + 2048 + 4 + 17280);  // fonts
  }
}

// A disc whose boot executable gives no scripts has no port data, whatever its tables
// would be: the error names the volume's scripts and says why, at the word for bytecode.
TEST_F(PortDataTest, ScriptsThatDoNotDecodeEndThePortData) {
  const test::ScriptImage bad = test::lay_out_scripts(0x00500000, std::vector<test::LaidEvent>{{.number = 0, .words = {0, 0, 170, 0, 0xFFFF}}});
  const test::InterpreterFixture fixture = test::interpreter_fixture(test::in_fixture({}, bad));
  struct Case {
    const char* name;
    std::string file, text;  // what replaces the disc's file
    Bytes bytes;
    std::string want;
  } cases[] = {
      {"no BOOT2 line", "SYSTEM.CNF", "BOOT = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\n", {},
       ".murk//Saltwhirl's scripts: SYSTEM.CNF has no BOOT2"},
      {"no boot executable", "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_999.99;1\r\n", {},
       ".murk//Saltwhirl's scripts: SLUS_999.99"},  // a read's error goes in as its text
      {"not an ELF", "SLUS_901.01", "", test::pattern_bytes(4096, 3),
       ".murk//Saltwhirl's scripts: not a 32-bit little-endian ELF"},
      {"no interpreter", "SLUS_901.01", "", test::interpreter_fixture({.check_open_bound = 40}).elf,
       ".murk//Saltwhirl's scripts: 0 candidates for CheckOpen"},
      {"an event that does not decode", "SLUS_901.01", "", fixture.elf,
       fmt::format(".murk//Saltwhirl's scripts: event 0 at 0x{:08x}: at short 2 (+0x4): instruction 170 has no case",
                   bad.code_addresses[0])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::IsoTree tree = test::manifest_series_disc(Volume::from_index(0));
    if (c.bytes.empty()) tree.text(c.file, c.text);
    else tree.file(c.file, c.bytes);
    const fs::path iso = home_ / "broken.iso";
    ASSERT_TRUE(tree.write(iso));
    auto files = on_fresh_thread([&] {
      register_disc(0, image(0));
      auto source = DiscSource::open(iso);
      return source ? make_port_data(*source) : std::unexpected(source.error().display());
    });
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), c.want);
  }
}

TEST_F(PortDataTest, MakesTheFolderOnceAndAgainForAnotherVersion) {
  const auto make = [](const fs::path& image) {
    return on_fresh_thread([&] { return make_port_folder(image); });
  };
  auto first = make(image(0));
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(*first);
  EXPECT_EQ(test::read_file(folder(0) / "VERSION"), test::text_bytes(expected_version() + "\n"));
  for (const char* table : {"title", "fonts", "loaddisp"}) EXPECT_TRUE(fs::exists(folder(0) / "TABLES" / fmt::format("{}.bin", table)));
  EXPECT_FALSE(fs::exists(folder(0) / "TABLES" / "title.part"));
  // The scripts lie beside VERSION, stored whole under their "part" name first.
  auto disc = DiscSource::open_image(image(0));
  ASSERT_TRUE(disc);
  auto events = event::official_scripts(*disc);
  ASSERT_TRUE(events) << events.error();
  const Bytes evs = test::read_file(folder(0) / "EVENTS.EVS");
  EXPECT_EQ(std::string(evs.begin(), evs.end()), event::print_scripts_file(Volume::from_index(0), *events));
  EXPECT_FALSE(fs::exists(folder(0) / "EVENTS.part"));
  EXPECT_EQ(make(image(0)), false);  // current: nothing made

  // Another count of makers, or no VERSION at all: made again in full.
  for (const char* version : std::initializer_list<const char*>{"35+partial.2\n", "34\n", nullptr}) {
    SCOPED_TRACE(version ? version : "no VERSION");
    fs::remove(folder(0) / "TABLES" / "fonts.bin");
    if (version) test::write_file(folder(0) / "VERSION", test::text_bytes(version));
    else fs::remove(folder(0) / "VERSION");
    EXPECT_EQ(make(image(0)), true);
    EXPECT_TRUE(fs::exists(folder(0) / "TABLES" / "fonts.bin"));
    EXPECT_EQ(test::read_file(folder(0) / "VERSION"), test::text_bytes(expected_version() + "\n"));
  }

  // A converted container holds its own data.
  const fs::path container = test::write_container(dir_ / "build", Volume::from_index(2), {{"DATA/GCMN.PRG", Bytes(4, 1)}});
  EXPECT_EQ(make(container), false);
}

TEST_F(PortDataTest, FailuresNameTheImageAndLeaveNoVersion) {
  const auto make = [](const fs::path& image) {
    return on_fresh_thread([&] { return make_port_folder(image); });
  };
  // Volume 3 alone: Saltwhirl's disc is needed first, and nothing is stored.
  auto lonely = make(image(2));
  ASSERT_FALSE(lonely);
  EXPECT_TRUE(lonely.error().starts_with(image(2).string() + ": .murk//Fernhold's data is made once with Saltwhirl's "
                                         "disc beside it; give its image too ("))
      << lonely.error();
  EXPECT_FALSE(fs::exists(folder(2)));

  // Another volume's disc registered in Saltwhirl's slot has no Saltwhirl executable.
  auto mismatched = on_fresh_thread([&] {
    register_disc(0, image(2));
    return make_port_folder(image(1));
  });
  ASSERT_FALSE(mismatched);
  EXPECT_TRUE(mismatched.error().starts_with(image(1).string() + ": ")) << mismatched.error();
  EXPECT_FALSE(fs::exists(folder(1) / "VERSION"));

  // A write that fails names the image and the failing call's own error, and VERSION,
  // stored last, is not stored.
  fs::create_directories(folder(0) / "VERSION.part");
  auto unwritable = make(image(0));
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), image(0).string() + ": " + std::generic_category().message(EISDIR));
  EXPECT_FALSE(fs::exists(folder(0) / "VERSION"));
  EXPECT_TRUE(fs::exists(folder(0) / "TABLES" / "title.bin"));
  fs::remove_all(folder(0) / "VERSION.part");

  // No data folder: no port folder to keep the data in.
  unsetenv("TOVEL_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  unsetenv("HOME");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved_xdg = xdg ? xdg : "";
  unsetenv("XDG_DATA_HOME");
  auto nowhere = make(image(0));
  if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
  if (!saved_xdg.empty()) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error(), image(0).string() + ": no port folder to keep its data in");
}

}  // namespace
}  // namespace tovel::port
