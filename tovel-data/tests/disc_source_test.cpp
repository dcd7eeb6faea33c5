/*
 * Exercises reading a game disc from an image or a converted container: finding and reading files,
 * telling the volume, serving port files, and failing clearly. The fixture builds one image with
 * xorriso for the whole suite and gives every test a table of known discs with a single row, which
 * is emptied again afterwards. Tests that need other rows replace that table themselves. Because
 * the image is shared, tests that rewrite a disc do so at paths of their own. The tests outside
 * the fixture need no image tool.
 */
#include "tovel/data/disc_source.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "container_builder.h"
#include "iso_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/data/gcmn.h"

namespace tovel {
namespace {

using test::Bytes;

// A synthetic volume-2 disc with a few more files, made once for the suite.
class DiscSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the tool the four pointers stay null. TearDownTestSuite can still run, since
    // deleting a null pointer does nothing.
    if (!test::tool_available("xorriso")) return;
    dir_ = new std::filesystem::path(test::scratch_dir("disc_source"));
    gcmn_ = new Bytes(test::synthetic_gcmn(Volume::from_index(1)));
    tree_ = new test::IsoTree(test::series_disc("SLUS_901.02", *gcmn_));
    // The trailing blanks are deliberate: label() is expected to give GLEAM without them.
    tree_->set_label("GLEAM  ");
    tree_->file("STREAM/STRT.BIN", test::pattern_bytes(70000, 5));
    ASSERT_TRUE(tree_->write(*dir_ / "gleam.iso"));
    row_ = new GcmnRow(test::gcmn_row_for(Volume::from_index(1), *gcmn_));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete gcmn_;
    delete tree_;
    delete row_;
  }
  void SetUp() override {
    // The tool check comes before row_ is used, as the row is null when the suite's set-up
    // returned early.
    TOVEL_NEED_TOOL("xorriso");
    set_known_gcmn_for_tests({row_, 1});
  }
  void TearDown() override { set_known_gcmn_for_tests({}); }

  static DiscSource open() {
    auto s = DiscSource::open(*dir_ / "gleam.iso");
    if (!s) ADD_FAILURE() << s.error().display();
    return std::move(*s);
  }

  static inline std::filesystem::path* dir_ = nullptr;
  static inline Bytes* gcmn_ = nullptr;
  static inline test::IsoTree* tree_ = nullptr;
  static inline GcmnRow* row_ = nullptr;
};

TEST_F(DiscSourceTest, ReadsFindsAndWalksAnImage) {
  DiscSource s = open();
  EXPECT_FALSE(s.is_container());
  EXPECT_EQ(s.label().value(), "GLEAM");
  // The file was added as STREAM/STRT.BIN. Asking in lower case with a backslash shows that lookup
  // ignores case and takes both separators.
  EXPECT_EQ(s.read("stream\\strt.bin").value(), test::pattern_bytes(70000, 5));
  auto found = s.find("DATA/GCMN.PRG");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, "DATA/GCMN.PRG");
  EXPECT_EQ(found->size, gcmn_->size());
  // The arguments are offset and length, so 10 and 5 mean bytes 10 to 14.
  EXPECT_EQ(s.read_range(*found, 10, 5).value(), Bytes(gcmn_->begin() + 10, gcmn_->begin() + 15));

  auto walked = s.walk();
  ASSERT_TRUE(walked);
  std::vector<std::string> paths;
  for (auto& f : *walked) paths.push_back(f.path);
  // Sorted first so that the test does not depend on the order of the walk. The expected list
  // includes the folders DATA and STREAM as entries of their own.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"DATA", "DATA/DATA.BIN", "DATA/GCMN.PRG", "SLUS_901.02", "STREAM",
                                             "STREAM/STRT.BIN", "SYSTEM.CNF"}));
  auto missing = s.read("DATA/NOPE.BIN");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), DataError::not_found("DATA/NOPE.BIN"));
}

TEST_F(DiscSourceTest, ReadAtRefusesAnOffsetPastTheEnd) {
  DiscSource s = open();
  const auto size = gcmn_->size();
  // A read that runs over the end is cut short: 16 bytes asked for at size - 4 give 4. An offset
  // exactly at the end is still valid and gives an empty result, and one byte further is an error.
  struct Case { std::uint64_t offset, length; std::size_t want; } cases[] = {
      {0, 16, 16}, {size - 4, 16, 4}, {size, 16, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto r = s.read_at("DATA/GCMN.PRG", c.offset, c.length);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r->size(), c.want);
  }
  auto past = s.read_at("DATA/GCMN.PRG", size + 1, 4);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(), fmt::format("DATA/GCMN.PRG: offset {} is past the end", size + 1));
  EXPECT_TRUE(s.read_at("DATA/NOPE", 0, 1).error().is_not_found());
}

TEST_F(DiscSourceTest, VolumeComesFromGcmnAndIsKept) {
  DiscSource s = open();
  EXPECT_EQ(s.volume().value(), Volume::from_index(1));
  // The open source must answer from what it worked out before, because the emptied table could no
  // longer name the disc. The fresh open below has no such answer and fails.
  set_known_gcmn_for_tests({});  // the built-in table knows no disc yet
  EXPECT_EQ(s.volume().value(), Volume::from_index(1));
  auto fresh = open().volume();
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error().text(),
            fmt::format("DATA/GCMN.PRG is {} bytes, no known disc's; the port knows .murk//Saltwhirl, Gleamrot, "
                        "Fernhold and Brackmoore (NTSC-U)",
                        gcmn_->size()));
}

// Each open of an image asks its volume again; an image written anew at the same path
// must be told afresh even when its size and file time are the old ones.
TEST_F(DiscSourceTest, AnImageWrittenAnewIsToldAfresh) {
  Bytes first = *gcmn_, second = *gcmn_;
  // Flipping one byte keeps the length, so the size alone cannot tell the two discs apart and the
  // content has to decide.
  second[0] ^= 0xFF;  // the same length, another disc
  const GcmnRow rows[] = {test::gcmn_row_for(Volume::from_index(1), first),
                          test::gcmn_row_for(Volume::from_index(2), second)};
  set_known_gcmn_for_tests(rows);
  const auto path = *dir_ / "rewritten.iso";
  struct Case {
    const char* name;
    bool keep_file_time;
  } kCases[] = {{"a later file time", false}, {"the same file time", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test::IsoTree(test::series_disc("SLUS_901.02", first)).write(path));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Opened twice so that an answer kept from one open to the next would be in place before the
    // file changes.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(DiscSource::open(path).value().volume().value(), Volume::from_index(1));
    ASSERT_TRUE(test::IsoTree(test::series_disc("SLUS_901.02", second)).write(path));
    if (c.keep_file_time) {
      // Puts the old access and modification times back on the new content. With the size
      // unchanged too, an answer remembered by path, size and modification time alone would
      // wrongly still give the first volume.
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    EXPECT_EQ(DiscSource::open(path).value().volume().value(), Volume::from_index(2));
  }
  // A table replaced since the answer was worked out tells the image anew.
  set_known_gcmn_for_tests({rows, 1});
  EXPECT_FALSE(DiscSource::open(path).value().volume());
}

// A converted container is opened at every scene switch too; written anew at the same
// path, it must be told afresh like an image.
TEST_F(DiscSourceTest, AContainerWrittenAnewIsToldAfresh) {
  Bytes first = *gcmn_, second = *gcmn_;
  second[0] ^= 0xFF;
  const GcmnRow rows[] = {test::gcmn_row_for(Volume::from_index(1), first),
                          test::gcmn_row_for(Volume::from_index(2), second)};
  set_known_gcmn_for_tests(rows);
  struct Case {
    const char* name;
    bool keep_file_time;
  } kCases[] = {{"a later file time", false}, {"the same file time", true}};
  std::filesystem::path path;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so the second one does not start from the container the first
    // left behind.
    const auto folder = *dir_ / (std::string("rewritten-container-") + (c.keep_file_time ? "same" : "later"));
    path = test::write_container(folder, Volume::from_index(1), {{"DATA/GCMN.PRG", first}});
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (int i = 0; i < 2; ++i) {
      DiscSource s = DiscSource::open(path).value();
      ASSERT_TRUE(s.is_container());
      EXPECT_EQ(s.volume().value(), Volume::from_index(1));
    }
    // Both writes pass volume index 1, yet the check below expects index 2. The volume thus
    // follows the GCMN.PRG inside and not what the container was written with. The comparison with
    // path makes sure the same file was replaced.
    ASSERT_EQ(test::write_container(folder, Volume::from_index(1), {{"DATA/GCMN.PRG", second}}), path);
    if (c.keep_file_time) {
      const std::array times{before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0);
    }
    EXPECT_EQ(DiscSource::open(path).value().volume().value(), Volume::from_index(2));
  }
  set_known_gcmn_for_tests({rows, 1});
  EXPECT_FALSE(DiscSource::open(path).value().volume());
}

TEST_F(DiscSourceTest, PortPathsComeFromThePortFolder) {
  DiscSource s = open();
  // Without a port folder a TOVEL path is plainly not found, and no version counts as current.
  s.set_port_folder(std::nullopt);
  EXPECT_EQ(s.read("TOVEL/VERSION").error(), DataError::not_found("TOVEL/VERSION"));
  EXPECT_FALSE(s.port_version("35"));

  const auto port = *dir_ / "port";
  test::write_file(port / "VERSION", test::text_bytes(" 35\n"));
  test::write_file(port / "TABLES" / "battle.bin", test::pattern_bytes(100, 9));
  // Lies next to the port folder, so that the path with .. further down would reach a real file if
  // it were followed. It must be reported as not found.
  test::write_file(*dir_ / "secret.txt", test::text_bytes("outside"));
  s.set_port_folder(port);
  EXPECT_EQ(s.port_folder(), port);
  EXPECT_TRUE(s.port_version("35"));
  EXPECT_EQ(s.read("TOVEL/TABLES/battle.bin").value(), test::pattern_bytes(100, 9));
  // The file has 100 bytes, so 10 bytes asked for at 98 give 2. The prefix is matched in lower
  // case as well.
  EXPECT_EQ(s.read_at("tovel/TABLES/battle.bin", 98, 10).value().size(), 2u);
  EXPECT_EQ(s.find("TOVEL/TABLES/battle.bin")->sector, kPortSector);
  EXPECT_TRUE(s.read("TOVEL/TABLES/none.bin").error().is_not_found());
  EXPECT_TRUE(s.read("TOVEL/../secret.txt").error().is_not_found());

  // The whole text is the version: another count of makers is another version.
  struct Case { const char* text; const char* version; bool current; } cases[] = {
      {"35", "35", true}, {"\t35\r\n", "35", true}, {"34", "35", false}, {"35a", "35", false}, {"", "35", false},
      {"", "", false}, {"\xff" "35", "35", false}, {"35+partial.3\n", "35+partial.3", true},
      {"35+partial.2\n", "35+partial.3", false}, {"35", "35+partial.3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The file is rewritten while s stays open, so port_version has to read it anew on each call.
    test::write_file(port / "VERSION", test::text_bytes(c.text));
    EXPECT_EQ(s.port_version(c.version), c.current);
  }
}

TEST_F(DiscSourceTest, PortFolderFollowsTheDataFolder) {
  DiscSource s = open();
  std::optional<std::filesystem::path> want;
  // The expectation follows the environment the test runs in: where no root can be found, both
  // calls must give no folder at all.
  if (auto root = DataDir::root()) want = *root / "data" / "gleamrot";
  EXPECT_EQ(s.port_folder(), want);
  EXPECT_EQ(DataDir::data_for_disc(*dir_ / "gleam.iso"), want);
  EXPECT_EQ(DataDir::data_for_disc(*dir_ / "missing.iso"), std::nullopt);
}

TEST_F(DiscSourceTest, RefusesTheBootExecutableOnlyWhenMarked) {
  DiscSource s = open();
  EXPECT_TRUE(s.read("SLUS_901.02"));
  s.refuse_boot_executable();
  // The refusal has to see through other spellings of the same file: lower case, a leading slash
  // and the ;1 version suffix of ISO 9660. The message repeats the path as the caller wrote it.
  for (const char* path : {"SLUS_901.02", "slus_901.02", "/SLUS_901.02;1"}) {
    auto r = s.read(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().text(), fmt::format("{}: the port does not read the boot executable", path));
  }
  EXPECT_TRUE(s.read("SYSTEM.CNF"));
}

TEST(DiscSource, OpenFailsClearly) {
  const auto dir = test::scratch_dir("disc_source_open");
  // 1000 bytes end well before sector 16, which starts at byte 32768 with sectors of 2048 bytes.
  // This is reported as a format error, while a folder or an absent file is an I/O error.
  test::write_file(dir / "short.iso", Bytes(1000, 0));
  auto folder = DiscSource::open(dir);
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().is_io());
  EXPECT_EQ(open_disc_source(dir / "short.iso").error(),
            DataError::format("no primary volume descriptor at sector 16"));
  EXPECT_FALSE(check_disc_image(dir / "short.iso"));
  EXPECT_TRUE(check_disc_image(dir / "none.iso").error().is_io());
}

TEST(Utf8, ReplacesInvalidSequences) {
  // The number of replacement characters matters too. A lone lead byte gives one, the overlong
  // pair gives two, and the surrogate gives three, one for each of its bytes.
  struct Case { std::string in, out; bool valid; } cases[] = {
      {"plain", "plain", true},
      {"caf\xc3\xa9", "caf\xc3\xa9", true},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b", false},
      {"\xc3", "\xEF\xBF\xBD", false},
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // a surrogate
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // overlong
  };
  for (const auto& c : cases) {
    Bytes b(c.in.begin(), c.in.end());
    EXPECT_EQ(lossy_utf8(b), c.out) << c.in;
    EXPECT_EQ(is_utf8(b), c.valid) << c.in;
  }
}

}  // namespace
}  // namespace tovel
