/*
 * Checks how a disc image is identified, first from SYSTEM.CNF text alone through boot_serial,
 * then from whole image files. The fixture makes synthetic GCMN.PRG bytes for the volumes and a
 * table of rows that match them, and its helpers write ISO files into a scratch folder. The
 * verdict comes from identify_with and that table, so the results do not hang on the values built
 * into the port. The later tests vary one thing at a time, the serial, the files on the disc or
 * the length of the image, and compare the verdict with its record, reason or sentence.
 */
#include "tovel/build/disc.h"

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/pack.h"

namespace tovel::disc {
namespace {

using test::Bytes;

TEST(BootSerial, FollowsTheFirstBoot2Line) {
  // Blanks before BOOT2 are skipped, ";1" is dropped and the letter case is kept. An empty name on
  // the first BOOT2 line ends the search, even with a good line after it. A byte that is not valid
  // UTF-8 comes back as U+FFFD, the bytes EF BF BD. The escapes in that row end at "U" because it
  // is no hex digit; a letter from A to F there would be read into the escape.
  struct Case { const char* cnf; std::optional<std::string> serial; } cases[] = {
      {"BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\n", "SLUS_901.01"},
      {"VER = 1.00\n  \tBOOT2 = cdrom0:\\slus_901.02;1\n", "slus_901.02"},
      {"BOOT2 = cdrom0:SLES_123.45;1", "SLES_123.45"},
      {"BOOT2 =  SCUS_999.99 ", "BOOT2 =  SCUS_999.99"},  // neither "\" nor ":": the whole line
      {"BOOT2 = cdrom0:\\;1\nBOOT2 = cdrom0:\\SLUS_901.01;1\n", std::nullopt},
      {"VER = 1.00\r\n", std::nullopt},
      {"", std::nullopt},
      {"BOOT = cdrom0:\\SLUS_901.01;1\n", std::nullopt},
      {"BOOT2 = cdrom0:\\SL\xffUS;1", "SL\xEF\xBF\xBDUS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cnf);
    EXPECT_EQ(boot_serial(test::text_bytes(c.cnf)), c.serial);
  }
}

class Identify : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder's name, so tests of this fixture do not
    // overwrite each other's images.
    dir_ = test::scratch_dir(std::string("identify_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Both vectors are filled in the order of Volume::all(), and the tests index gcmn_ by volume
    // index, so that order has to be index order.
    for (Volume v : Volume::all()) {
      gcmn_.push_back(test::synthetic_gcmn(v));
      table_.push_back(test::gcmn_row_for(v, gcmn_.back()));
    }
  }
  // An image of the series' layout booting `serial`, with volume `gcmn_of`'s GCMN.PRG.
  std::filesystem::path disc(std::string_view name, std::string_view serial, unsigned gcmn_of = 0) {
    // With the default gcmn_of the disc holds volume 0's program whatever serial it boots, which
    // is how the mismatched discs below are made.
    auto tree = test::series_disc(serial, gcmn_[gcmn_of]);
    const auto path = dir_ / name;
    // EXPECT, not ASSERT: a fatal gtest assertion returns without a value and does not compile in
    // a function that returns a path.
    EXPECT_TRUE(tree.write(path));
    return path;
  }
  // For trees that series_disc does not give, such as one without GCMN.PRG.
  std::filesystem::path image(std::string_view name, const test::IsoTree& tree) {
    const auto path = dir_ / name;
    EXPECT_TRUE(tree.write(path));
    return path;
  }
  DiscCheck check(const std::filesystem::path& p) { return identify_with(p, table_); }

  std::filesystem::path dir_;
  std::vector<Bytes> gcmn_;
  std::vector<GcmnRow> table_;
};

TEST_F(Identify, SupportedVolumes) {
  TOVEL_NEED_TOOL("xorriso");
  // The serial is matched without regard to case but reported as the disc spells it, so
  // "slus_901.01" is still volume 0 and keeps its small letters in the sentence.
  struct Case { const char* serial; unsigned volume; const char* sentence; } cases[] = {
      {"SLUS_901.01", 0, "This is Saltwhirl (SLUS_901.01)."},
      {"slus_901.01", 0, "This is Saltwhirl (slus_901.01)."},
      {"SLUS_901.04", 3, "This is Brackmoore (SLUS_901.04)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    const auto path = disc(fmt::format("{}.iso", c.serial), c.serial, c.volume);
    const DiscCheck verdict = check(path);
    ASSERT_TRUE(verdict.is<DiscCheck::Disc>()) << verdict.fmt();
    // The hash is taken over GCMN.PRG alone, while the size is that of the whole image file.
    const DiscRecord want{c.serial, std::filesystem::file_size(path), fnv1a64(gcmn_[c.volume]),
                          Volume::from_index(c.volume)};
    EXPECT_EQ(verdict.record(), want);
    EXPECT_EQ(verdict.fmt(), c.sentence);
    EXPECT_EQ(fmt::format("{}", verdict), c.sentence);
    EXPECT_EQ(check(path), verdict);  // the same image, the same record
  }
  // The built-in table knows no disc's values yet.
  const DiscCheck unknown = identify(dir_ / "SLUS_901.01.iso");
  // The loop's first row wrote this image and it passed with table_; with the built-in table the
  // same bytes match no row. Only the start of the reason is compared, as the file's size follows
  // it.
  ASSERT_TRUE(unknown.is<DiscCheck::Damaged>());
  EXPECT_TRUE(unknown.get<DiscCheck::Damaged>()->reason.starts_with("DATA/GCMN.PRG is "));
}

TEST_F(Identify, OtherDiscsOfTheLayout) {
  TOVEL_NEED_TOOL("xorriso");
  const DiscCheck pal = DiscCheck::PalOrJapanese{};
  const DiscCheck not_series = DiscCheck::NotSeries{};
  // Each image has the same files and volume 0's GCMN.PRG, which table_ knows, so the serial alone
  // makes the difference. "SLU" is too short to count as a North American serial and falls to the
  // PAL or Japanese verdict.
  struct Case { const char* serial; DiscCheck want; } cases[] = {
      {"SLPS_901.05", DiscCheck::OnlineGame{"SLPS_901.05"}},
      {"slps_901.05", DiscCheck::OnlineGame{"slps_901.05"}},
      {"SLPS_901.05X", pal},  // twelve characters: decided by the files
      {"SLES_123.45", pal},
      {"SLPM_654.32", pal},
      {"SLUS_999.99", not_series},  // North American, another game
      {"scus_971.11", not_series},
      {"SLU", pal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(check(disc(fmt::format("{}.iso", c.serial), c.serial)), c.want);
  }
  EXPECT_EQ(DiscCheck(DiscCheck::OnlineGame{"SLPS_901.05"}).fmt(),
            "This is .murk//Tidemark (SLPS_901.05), which is not supported yet.");
  EXPECT_EQ(pal.fmt(), "This is a PAL or Japanese disc; only North American discs work for now.");
  EXPECT_EQ(not_series.fmt(), "This is not a .murk disc.");
}

TEST_F(Identify, DisagreeingOrMissingFilesAreDamage) {
  TOVEL_NEED_TOOL("xorriso");
  test::IsoTree no_gcmn;
  // The serial is a supported one, so the missing program is reported as damage and not as a disc
  // of another game.
  no_gcmn.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.03;1\r\n");
  test::IsoTree odd_gcmn = test::series_disc("SLUS_901.01", test::pattern_bytes(77, 1));
  struct Case { const char* name; std::filesystem::path path; std::string reason; } cases[] = {
      {"another volume's GCMN.PRG", disc("mixed.iso", "SLUS_901.02", 0),
       "SLUS_901.02 boots Gleamrot, but DATA/GCMN.PRG is Saltwhirl's"},
      {"no GCMN.PRG", image("none.iso", no_gcmn), "DATA/GCMN.PRG: not found: DATA/GCMN.PRG"},
      {"unknown GCMN.PRG", image("odd.iso", odd_gcmn),
       "DATA/GCMN.PRG is 77 bytes, no known disc's; the port knows .murk//Saltwhirl, Gleamrot, Fernhold and "
       "Brackmoore (NTSC-U)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DiscCheck verdict = check(c.path);
    ASSERT_TRUE(verdict.is<DiscCheck::Damaged>()) << verdict.fmt();
    // The reason tells the cases apart; the sentence from fmt() is the same for all three.
    EXPECT_EQ(verdict.get<DiscCheck::Damaged>()->reason, c.reason);
    EXPECT_EQ(verdict.fmt(), "The image looks damaged or incomplete.");
  }
}

TEST_F(Identify, ImagesCutShortOrBroken) {
  TOVEL_NEED_TOOL("xorriso");
  const auto whole = disc("whole.iso", "SLUS_901.01");
  Bytes bytes = test::read_file(whole);
  const std::uint64_t full = bytes.size();
  // 40000 bytes still hold sector 16, bytes 32768 to 34815, where ISO 9660 puts the first volume
  // descriptor. The size stated there can thus be read and compared with the file's.
  bytes.resize(40000);
  test::write_file(dir_ / "cut.iso", bytes);
  const DiscCheck cut = check(dir_ / "cut.iso");
  ASSERT_TRUE(cut.is<DiscCheck::Damaged>());
  EXPECT_EQ(cut.get<DiscCheck::Damaged>()->reason, fmt::format("the image is 40000 bytes; its file system says {}", full));

  // A larger image than its file system is accepted.
  Bytes longer = test::read_file(whole);
  longer.resize(longer.size() + 4096, 0);
  test::write_file(dir_ / "longer.iso", longer);
  EXPECT_TRUE(check(dir_ / "longer.iso").is<DiscCheck::Disc>());

  test::RawIso raw(24);
  // ISO 9660 gives the name byte 1 to a parent entry, so this record cannot serve as the root. The
  // descriptor itself is present, which makes the verdict damage and not NotSeries.
  raw.descriptor(test::RawIso::record("\x01", 20, 2048, true));
  raw.write(dir_ / "parent_root.iso");
  const DiscCheck broken = check(dir_ / "parent_root.iso");
  ASSERT_TRUE(broken.is<DiscCheck::Damaged>());
  EXPECT_EQ(broken.get<DiscCheck::Damaged>()->reason, "format: empty root record");
}

TEST_F(Identify, WhatIsNoDiscAtAll) {
  TOVEL_NEED_TOOL("xorriso");
  test::IsoTree no_cnf;
  no_cnf.file("DATA/DATA.BIN", test::pattern_bytes(10, 1));
  test::IsoTree no_boot2;
  no_boot2.text("SYSTEM.CNF", "VER = 1.00\r\n");
  test::IsoTree empty_boot2;
  // The rule from the BootSerial test again, seen through a whole image: the good second line does
  // not rescue the disc.
  empty_boot2.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\;1\r\nBOOT2 = cdrom0:\\SLUS_901.01;1\r\n");
  test::IsoTree no_data_bin = test::series_disc("SLES_123.45", gcmn_[0]);
  test::IsoTree pal_layout;  // DATA.BIN beside another GCMN*.PRG: still the layout
  pal_layout.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_123.45;1\r\n");
  pal_layout.file("DATA/DATA.BIN", test::pattern_bytes(10, 1));
  pal_layout.file("DATA/GCMN_E.PRG", test::pattern_bytes(10, 2));
  // The PAL serial alone is not enough: without DATA.BIN the disc does not have the layout, and
  // the verdict is NotSeries.
  test::IsoTree gcmn_only;
  gcmn_only.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_123.45;1\r\n");
  gcmn_only.file("DATA/GCMN.PRG", test::pattern_bytes(10, 2));

  test::write_file(dir_ / "empty.iso", {});
  // One byte less than 17 sectors of 2048 bytes, 34816, so the descriptor in sector 16 is
  // incomplete.
  test::write_file(dir_ / "short.iso", Bytes(34815, 1));
  std::filesystem::create_directories(dir_ / "folder.iso");
  test::write_file(dir_ / "saltwhirl.disc", *Pack("SALTWHIRL", Volume::from_index(0), {}).write());
  struct Case { const char* name; std::filesystem::path path; DiscCheck want; } cases[] = {
      {"empty file", dir_ / "empty.iso", DiscCheck::NotSeries{}},
      {"shorter than 34816 bytes", dir_ / "short.iso", DiscCheck::NotSeries{}},
      {"a folder", dir_ / "folder.iso", DiscCheck::NotSeries{}},
      {"a container", dir_ / "saltwhirl.disc", DiscCheck::NotSeries{}},
      {"no SYSTEM.CNF", image("no_cnf.iso", no_cnf), DiscCheck::NotSeries{}},
      {"no BOOT2 line", image("no_boot2.iso", no_boot2), DiscCheck::NotSeries{}},
      {"an empty first BOOT2 line", image("empty_boot2.iso", empty_boot2), DiscCheck::NotSeries{}},
      {"GCMN.PRG without DATA.BIN", image("gcmn_only.iso", gcmn_only), DiscCheck::NotSeries{}},
      {"another GCMN name", image("pal_layout.iso", pal_layout), DiscCheck::PalOrJapanese{}},
  };
  std::filesystem::remove(dir_ / "no_data_bin.iso");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.path), c.want) << check(c.path).fmt();
  }
  // A path that cannot be opened is reported with the system's own message, unlike the empty file
  // and the folder above, which are NotSeries.
  const DiscCheck missing = check(dir_ / "missing.iso");
  ASSERT_TRUE(missing.is<DiscCheck::Damaged>());
  EXPECT_EQ(missing.get<DiscCheck::Damaged>()->reason, "No such file or directory");
}

}  // namespace
}  // namespace tovel::disc
