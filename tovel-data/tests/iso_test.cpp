/*
 * Checks the ISO 9660 reader from opening an image, through walking and finding entries, to
 * reading their bytes. Well-formed discs are written by xorriso from a tree of files and read
 * back. Layouts that need exact or broken bytes are built by hand with RawIso, where the
 * descriptor sits in sector 16 and these tests put the root folder in sector 20 unless a case
 * moves it. Errors are compared by their text, so a change of wording in the reader shows up here.
 * The last test is about the scratch folders the others write to.
 */
#include "tovel/data/iso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "iso_builder.h"
#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

using test::Bytes;
using test::RawIso;

TEST(Iso, ReadsBackEveryFileOfAnXorrisoImage) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("iso_readback");
  test::IsoTree tree;
  tree.set_label("SALT_DISC");
  tree.file("SYSTEM.CNF", test::text_bytes("BOOT2 = cdrom0:\\SLUS_901.01;1\r\n"));
  tree.file("EMPTY.BIN", {});
  // The size is no multiple of 2048: the file fills 4608 sectors and leaves 123 bytes in one more,
  // so a read must stop inside the last sector.
  tree.file("DATA/BIG.BIN", test::pattern_bytes(9 * 1024 * 1024 + 123, 1));
  tree.file("DATA/DEEP/DEEPER/LEAF.DAT", test::pattern_bytes(5000, 2));
  tree.folder("DATA/NOTHING");
  // Enough names that the root folder spans several sectors, with zero padding at
  // each sector's end.
  for (int i = 0; i < 90; ++i) tree.file(fmt::format("MANY/FILE{:03}.BIN", i), test::pattern_bytes(i * 7, i));
  ASSERT_TRUE(tree.write(dir / "disc.iso"));

  auto image = iso::Image::open(dir / "disc.iso");
  ASSERT_TRUE(image) << image.error().display();
  EXPECT_EQ(image->label(), "SALT_DISC");

  auto walked = image->walk();
  ASSERT_TRUE(walked) << walked.error().display();
  std::map<std::string, iso::Entry> by_path;
  // Keyed by path, so the order in which the walk lists entries does not matter.
  for (auto& e : *walked) by_path[e.path] = e;
  for (const auto& [path, bytes] : tree.files()) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(by_path.count(path));
    const iso::Entry& e = by_path[path];
    EXPECT_FALSE(e.is_dir);
    EXPECT_EQ(e.size, bytes.size());
    auto read = image->read_range(e, 0, e.size);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_TRUE(*read == bytes);
  }
  for (const char* folder : {"DATA", "DATA/DEEP", "DATA/DEEP/DEEPER", "DATA/NOTHING", "MANY"}) {
    ASSERT_TRUE(by_path.count(folder)) << folder;
    EXPECT_TRUE(by_path[folder].is_dir) << folder;
  }
  // Counted on the walked list and not on the map, which would hide an entry listed twice. The 5
  // are the folders above; the root itself is not listed.
  EXPECT_EQ(walked->size(), tree.files().size() + 5);
}

TEST(Iso, FindsNamesWithoutCaseOrVersionAndEitherSeparator) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("iso_find");
  test::IsoTree tree;
  tree.file("DATA/GCMN.PRG", test::pattern_bytes(100, 3));
  tree.file("README", test::pattern_bytes(10, 4));
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  auto image = iso::Image::open(dir / "disc.iso");
  ASSERT_TRUE(image) << image.error().display();

  // Between them these vary the case, the separator, a leading and a doubled slash, a version
  // suffix, and a name without an extension.
  for (const char* path : {"DATA/GCMN.PRG", "data/gcmn.prg", "DATA\\GCMN.PRG", "/DATA//GCMN.PRG;1", "readme"}) {
    SCOPED_TRACE(path);
    auto found = image->find(path);
    ASSERT_TRUE(found) << found.error().display();
    EXPECT_FALSE(found->is_dir);
  }
  // The entry carries the disc's spelling of the path, not the caller's.
  EXPECT_EQ(image->find("data/gcmn.prg")->path, "DATA/GCMN.PRG");
  // A missing file, a file used as a folder, and a missing folder all give the same kind of error,
  // whose text is the path as it was asked for.
  for (const char* path : {"DATA/NOPE.PRG", "DATA/GCMN.PRG/INSIDE", "NOPE/GCMN.PRG"}) {
    SCOPED_TRACE(path);
    auto found = image->find(path);
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().is_not_found());
    EXPECT_EQ(found.error().text(), path);
  }
}

TEST(Iso, ReadsAnImageWithRockRidgeEntries) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("iso_rock_ridge");
  test::IsoTree tree;
  // Rock Ridge stores its entries in each directory record behind the name, so the reader has to
  // end the name by its stored length and not by the record's end.
  tree.set_rock_ridge(true);
  tree.file("DATA/lower.bin", test::pattern_bytes(3000, 1));
  ASSERT_TRUE(tree.write(dir / "rr.iso"));
  auto image = iso::Image::open(dir / "rr.iso");
  ASSERT_TRUE(image) << image.error().display();
  auto found = image->find("DATA/LOWER.BIN");
  ASSERT_TRUE(found) << found.error().display();
  EXPECT_EQ(image->read_range(*found, 0, found->size).value(), test::pattern_bytes(3000, 1));
}

TEST(Iso, ReadRangeClipsAtTheFileEnd) {
  RawIso raw(24);
  // A folder's record for itself is named by a single zero byte. It is built with a count because
  // the literal "\0" would convert to an empty string.
  raw.descriptor(RawIso::record(std::string(1, '\0'), 20, 2048, true));
  raw.folder(20, {RawIso::record(std::string(1, '\0'), 20, 2048, true),
                  RawIso::record("\x01", 20, 2048, true), RawIso::record("A.BIN;1", 21, 10, false)});
  // The bytes after the tenth are in the same sector but outside A.BIN, so a read that is not
  // clipped to the file's size would return them.
  raw.put(21 * 2048, test::text_bytes("0123456789tail-not-in-file"));
  auto image = iso::Image::from_bytes(raw.bytes());
  ASSERT_TRUE(image) << image.error().display();
  auto a = image->find("A.BIN");
  ASSERT_TRUE(a) << a.error().display();
  // A range that starts at the end (10) or past it (11) succeeds with no bytes; it is not an
  // error. Offset 7 with length 100 gives the three bytes left.
  struct Case { std::uint64_t offset, length; std::string want; } cases[] = {
      {0, 10, "0123456789"}, {0, 100, "0123456789"}, {7, 100, "789"}, {10, 5, ""}, {11, 5, ""}, {3, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto r = image->read_range(*a, c.offset, c.length);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(std::string(r->begin(), r->end()), c.want);
  }
}

TEST(Iso, RootNamedZeroIsTheRootAndALoopIsNotFollowed) {
  RawIso raw(24);
  raw.descriptor(RawIso::record(std::string(1, '\0'), 20, 2048, true), "LOOPY   ");
  // SUB points back at the root folder itself.
  raw.folder(20, {RawIso::record(std::string(1, '\0'), 20, 2048, true), RawIso::record("\x01", 20, 2048, true),
                  RawIso::record("SUB", 20, 2048, true), RawIso::record("F.BIN;1", 21, 3, false)});
  auto image = iso::Image::from_bytes(raw.bytes());
  ASSERT_TRUE(image) << image.error().display();
  EXPECT_EQ(image->label(), "LOOPY");
  EXPECT_EQ(image->root().path, "");
  auto walked = image->walk();
  ASSERT_TRUE(walked) << walked.error().display();
  std::vector<std::string> paths;
  for (auto& e : *walked) paths.push_back(e.path);
  std::sort(paths.begin(), paths.end());
  // SUB is listed once as an entry but not entered; following it would add paths such as
  // SUB/F.BIN.
  EXPECT_EQ(paths, (std::vector<std::string>{"F.BIN", "SUB"}));
}

TEST(Iso, BrokenImagesGiveTheirMessages) {
  // A sound root record shared by the cases that break something else. The makers capture it by
  // reference and run inside this test, while it is still alive.
  const auto root0 = RawIso::record(std::string(1, '\0'), 20, 2048, true);
  struct Case {
    std::string name;
    std::function<Bytes()> make;
    std::string open_error;   // empty: opens, then the walk fails
    std::string walk_error;
  } cases[] = {
      {"empty file", [] { return Bytes{}; }, "no primary volume descriptor at sector 16", ""},
      {"cut inside sector 16",
       [&] { RawIso r(24); r.descriptor(root0); r.bytes().resize(16 * 2048 + 1000); return r.bytes(); },
       "no primary volume descriptor at sector 16", ""},
      {"sector 16 is another descriptor",
       [&] { RawIso r(24); r.descriptor(root0); r.bytes()[16 * 2048] = 2; return r.bytes(); },
       "no primary volume descriptor at sector 16", ""},
      {"no CD001", [&] { RawIso r(24); r.descriptor(root0); r.bytes()[16 * 2048 + 3] = 'X'; return r.bytes(); },
       "no primary volume descriptor at sector 16", ""},
      {"root record names the parent",
       [] { RawIso r(24); r.descriptor(RawIso::record("\x01", 20, 2048, true)); return r.bytes(); },
       "empty root record", ""},
      {"root record too short",
       [&] { RawIso r(24); r.descriptor(root0); r.bytes()[16 * 2048 + 156] = 20; return r.bytes(); },
       "directory record of 20 bytes is too short", ""},
      {"record runs past its sector",
       [&] {
         RawIso r(24);
         r.descriptor(root0);
         // Nine records of 234 bytes: the ninth crosses the sector's end.
         std::vector<Bytes> records;
         // A record takes 33 bytes, the 200 of the name and one of padding, 234 in all. Eight fill
         // 1872 bytes and leave 176, so the ninth starts at 20 * 2048 + 1872 = 0xa750, the place
         // the message gives.
         for (int i = 0; i < 9; ++i) records.push_back(RawIso::record(std::string(200, 'A' + i), 21, 1, false));
         r.folder(20, records);
         return r.bytes();
       },
       "", "/: at byte 0xa750: directory record of 234 bytes runs past its sector (176 bytes left)"},
      {"folder extent past the image",
       [] { RawIso r(24); r.descriptor(RawIso::record(std::string(1, '\0'), 23, 4096, true)); return r.bytes(); },
       "", "/: its extent (sector 23, 4096 bytes) runs past the end of the image (49152 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = iso::Image::from_bytes(c.make());
    if (!c.open_error.empty()) {
      ASSERT_FALSE(image);
      EXPECT_EQ(image.error(), DataError::format(c.open_error));
      continue;
    }
    // These images open because their descriptor and root record are sound; the damage shows only
    // when the folder is read. In the last case sector 23 is the final one of 24, so 4096 bytes
    // from there end at 51200, past 49152.
    ASSERT_TRUE(image) << image.error().display();
    auto walked = image->walk();
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.error().text(), c.walk_error);
  }
}

TEST(Iso, FileExtentPastTheImageFailsOnRead) {
  RawIso raw(22);
  raw.descriptor(RawIso::record(std::string(1, '\0'), 20, 2048, true));
  // The image ends at 22 * 2048 = 45056 bytes. CUT.BIN starts at 43008 and claims 5000, so it
  // would end at 48008; OK.BIN shares the sector but fits.
  raw.folder(20, {RawIso::record("CUT.BIN;1", 21, 5000, false), RawIso::record("OK.BIN;1", 21, 4, false)});
  const auto dir = test::scratch_dir("iso_extent");
  raw.write(dir / "cut.iso");
  auto image = iso::Image::open(dir / "cut.iso");
  ASSERT_TRUE(image) << image.error().display();
  // A file whose extent is cut short does not stop the walk, so the disc's other files stay
  // reachable.
  ASSERT_TRUE(image->walk());
  auto cut = image->find("CUT.BIN");
  ASSERT_TRUE(cut);
  // These ten bytes are inside the image, yet the read fails: the file's whole extent is checked,
  // not just the range asked for.
  auto r = image->read_range(*cut, 0, 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "CUT.BIN: its extent (sector 21, 5000 bytes) runs past the end of the image (45056 bytes)");
  EXPECT_TRUE(image->read_range(*image->find("OK.BIN"), 0, 4));
}

TEST(Iso, AFolderOrAMissingFileIsAnInputOutputError) {
  const auto dir = test::scratch_dir("iso_folder");
  // The first path exists but is a folder, the second does not exist; both must be reported as
  // input/output errors and not as a bad format.
  for (auto path : {dir, dir / "missing.iso"}) {
    auto image = iso::Image::open(path);
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().is_io()) << image.error().display();
  }
}

TEST(Iso, NamesAndPaths) {
  EXPECT_EQ(iso::plain_name("SYSTEM.CNF;1"), "SYSTEM.CNF");
  // The dot that ends a name without an extension goes along with the version.
  EXPECT_EQ(iso::plain_name("README.;1"), "README");
  EXPECT_EQ(iso::plain_name("NOVERSION"), "NOVERSION");
  EXPECT_TRUE(iso::same_path("data\\gcmn.prg;1", "/DATA/GCMN.PRG"));
  // A path that is only a beginning of the other must not match, whether it stops inside a name
  // or, as below, at a folder.
  EXPECT_FALSE(iso::same_path("DATA/GCMN.PRG", "DATA/GCMN.PR"));
  EXPECT_FALSE(iso::same_path("DATA", "DATA/GCMN.PRG"));
}

TEST(Iso, LabelReplacesInvalidUtf8) {
  RawIso raw(22);
  // The literal is split because a hex escape takes in all hex digits that follow, and C is one.
  // The tab and spaces at the end are to be trimmed.
  raw.descriptor(RawIso::record(std::string(1, '\0'), 20, 2048, true), "AB\xff" "C  \t ");
  auto image = iso::Image::from_bytes(raw.bytes());
  ASSERT_TRUE(image);
  // The one invalid byte becomes U+FFFD, which is three bytes in UTF-8.
  EXPECT_EQ(image->label(), "AB\xEF\xBF\xBD" "C");
}

// A death test's child exits through the process's exit handlers; the scratch folders the
// parent made (a disc a whole program's suites share) must outlive it, and a folder the
// child makes is its own and goes with it.
TEST(ScratchDir, AForkedChildsExitLeavesTheParentsFoldersAndTakesOnlyItsOwn) {
  struct Case {
    const char* name;
    bool child_makes_one;
  } kCases[] = {{"a child that makes no folder", false}, {"a child with a folder of the same name", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto dir = test::scratch_dir("scratch_fork");
    const auto kept = dir / "disc.iso";
    const auto note = dir / "child.txt";
    std::ofstream(kept) << "disc";
    // The statement runs in a child process, so nothing it sets in memory reaches the parent. The
    // child leaves its folder's path in a note inside the parent's folder instead.
    EXPECT_EXIT(
        {
          if (c.child_makes_one) {
            const auto own = test::scratch_dir("scratch_fork");
            std::ofstream(own / "mine") << "x";
            std::ofstream(note) << own.string();
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(kept));
    if (c.child_makes_one) {
      std::ifstream in(note);
      std::string own;
      std::getline(in, own);
      // Without a path the last check would pass for nothing, since an empty path does not exist
      // either.
      ASSERT_FALSE(own.empty());
      // Both processes asked for the same name, so the child must have been given a folder of its
      // own; sharing one would let its exit remove the parent's disc.
      EXPECT_NE(std::filesystem::path(own), dir);
      EXPECT_FALSE(std::filesystem::exists(own));
    }
  }
}

}  // namespace
}  // namespace tovel
