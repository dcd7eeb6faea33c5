// The card import in temporary folders, with card images made by the card builder: what
// it copies, where what it replaces goes, how slots are placed, and its refusals.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "card_builder.h"
#include "card_kit.h"
#include "folder_snapshot.h"
#include "kanji_fixture.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop::card {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A name's index is its volume, counted from 0: SAVEONE is volume 0 and SAVEFOUR volume 3.
const std::array<std::string, 4> kImportNames{"SAVEONE", "SAVETWO", "SAVETHREE", "SAVEFOUR"};

fs::path fresh(const std::string& name) { return testing::fresh_folder(fs::path(TOVEL_TEST_TMP) / "import", name); }
using testing::file_bytes;
using testing::put_file;

// A slot file of `n` bytes holding a plausible save: name, level, counter, play time.
Bytes slot_file(std::size_t n, std::uint8_t seed, std::string_view name) {
  Bytes b(n);
  // The pattern depends on the seed, so slots made with different seeds differ throughout. It is
  // written first because the fields below replace parts of it.
  for (std::size_t k = 0; k < n; ++k) b[k] = std::uint8_t(seed + k * 3);
  // Clearing 24 bytes ends the name with a zero, as long as the name is shorter than that.
  std::fill_n(b.begin(), 24, 0);
  std::copy(name.begin(), name.end(), b.begin());
  b[kLevelByte] = 40;
  b[kVolumeCounterByte] = 0;
  b[kParodyByte] = 1;
  // The play time is stored with its low byte first: 0x1234 becomes 34 12 00 00. n must reach past
  // this field, since nothing here checks the length.
  for (int k = 0; k < 4; ++k) b[SaveData::kPlayTime + k] = std::uint8_t(0x1234 >> (8 * k));
  return b;
}

// Whole seconds since the epoch, the same count that the backup folders carry in their names.
long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<std::string> backups_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("backup-")) out.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order, so the names are sorted to make the result
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CardImport, NamesSlotFilesAndPlacesSlotsByLength) {
  struct NameCase {
    std::string_view name;
    std::optional<std::uint32_t> index;
  } names[] = {{"dmdata01", 0}, {"dmdata12", 11}, {"dmdata00", std::nullopt}, {"dmdata13", std::nullopt},
               {"dmdata1", std::nullopt}, {"dmdata011", std::nullopt}, {"DMDATA01", std::nullopt},
               {"dmdata0x", std::nullopt}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    // A slot file's name is dmdata and exactly two digits from 01 to 12, in lower case; the index
    // is one less than the number.
    EXPECT_EQ(slot_index_of_name(c.name), c.index);
  }
  // 34096 bytes mean volume 0, even when the caller names another. 36228 bytes fit more than one
  // later volume, so the caller has to say which, and a length such as 1000 is refused whatever
  // the caller says.
  EXPECT_EQ(slot_volume(34096, std::nullopt), 0);
  EXPECT_EQ(slot_volume(34096, 3), 0);
  EXPECT_EQ(slot_volume(36228, std::nullopt), std::nullopt);
  EXPECT_EQ(slot_volume(36228, 2), 2);
  EXPECT_EQ(slot_volume(1000, 2), std::nullopt);
  // An entry's name becomes part of a path below the card folder, so names that are empty, mean a
  // folder itself or its parent, or hold a slash must not pass.
  for (std::string_view bad : {"", ".", "..", "a/b", "/"}) EXPECT_FALSE(plain_entry_name(bad)) << bad;
  EXPECT_TRUE(plain_entry_name("icon.sys"));
}

TEST(CardImport, EachVolumesFolderNameComesFromItsOwnTitleGroup) {
  testing::StoreFiles files(testing::card_title_groups());
  // A volume without a folder name gives an empty string in its place, so the other names keep
  // their index.
  EXPECT_EQ(save_folder_names(), (std::array<std::string, 4>{"ABC", "ABC", "ABC", ""}));
}

TEST(CardImport, CopiesTheSaveFoldersOfAFolderAndLeavesItsSlotsAlone) {
  const fs::path src = fresh("folders-src"), card = fresh("folders-card") / "card";
  put_file(src / "SAVETWO" / "SAVETWO", Bytes(336, 0));
  put_file(src / "SAVETWO" / "dmdata01", Bytes(36228, 5));
  put_file(src / "SAVETWO" / "_pcsx2_superblock", Bytes(10, 1));
  put_file(src / "SAVETWO" / "_pcsx2_index", Bytes(10, 1));
  put_file(src / "SAVEFOUR" / "icon.sys", Bytes(20, 2));
  put_file(src / "dmdata03", slot_file(34096, 1, "slot"));
  put_file(src / "OTHER" / "x", Bytes(3, 3));
  auto r = import(src, card, std::nullopt, kImportNames);
  ASSERT_TRUE(r) << r.error();
  // SAVETWO counts two files, not four: the two _pcsx2_ files are left behind. The folders are
  // reported in the order of kImportNames.
  EXPECT_EQ(r->folders, (std::vector<Imported>{{"SAVETWO", 2}, {"SAVEFOUR", 1}}));
  EXPECT_EQ(r->describe(), "SAVETWO (2 files), SAVEFOUR (1 files)");
  EXPECT_EQ(test::snapshot(card / "SAVETWO"),
            (std::map<std::string, Bytes>{{"SAVETWO", Bytes(336, 0)}, {"dmdata01", Bytes(36228, 5)}}));
  EXPECT_FALSE(fs::exists(card / "SAVEONE")) << "the slot file beside the folders is not imported";
  EXPECT_FALSE(fs::exists(card / "OTHER"));
  EXPECT_TRUE(backups_in(card.parent_path()).empty()) << "nothing was replaced";

  // Here the source is a save folder and not a folder that holds some, so it is its own name that
  // has to match.
  auto one = import(src / "SAVEFOUR", card, std::nullopt, kImportNames);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->folders, (std::vector<Imported>{{"SAVEFOUR", 1}})) << "a save folder given itself";
}

TEST(CardImport, KeepsAReplacedSaveFolderInABackupBesideTheCard) {
  const fs::path src = fresh("backup-src"), base = fresh("backup-base"), card = base / "card";
  put_file(src / "SAVEONE" / "dmdata01", Bytes(34096, 9));
  put_file(card / "SAVEONE" / "dmdata01", Bytes(34096, 1));
  put_file(card / "SAVEONE" / "dmdata02", Bytes(34096, 2));
  // Taken before the import, as the folder's contents will be looked for in the backup afterwards.
  const auto old = test::snapshot(card / "SAVEONE");

  // The backup's name holds the second in which the import ran, so it is checked against the clock
  // read on either side instead of one exact value.
  const long long before = now_seconds();
  auto first = import(src, card, std::nullopt, kImportNames);
  const long long after = now_seconds();
  ASSERT_TRUE(first) << first.error();
  auto backups = backups_in(base);
  ASSERT_EQ(backups.size(), 1u);
  // The digits start at 7, the length of "backup-".
  const long long seconds = std::stoll(backups[0].substr(7));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_EQ(test::snapshot(base / backups[0] / "SAVEONE"), old);
  // The folder is replaced as a whole and not merged: dmdata02, which the source lacks, is now in
  // the backup alone.
  EXPECT_EQ(test::snapshot(card / "SAVEONE"), (std::map<std::string, Bytes>{{"dmdata01", Bytes(34096, 9)}}));

  // The seconds the next import may run in are all taken: it appends "-1".
  fs::remove_all(base / backups[0]);
  const long long from = now_seconds();
  // The exact second of the import can't be known beforehand, so the names of the next 30 seconds
  // are all taken. Whichever one it falls in, its plain name exists already.
  for (long long s = from; s < from + 30; ++s) fs::create_directories(base / fmt::format("backup-{}", s));
  auto second = import(src, card, std::nullopt, kImportNames);
  ASSERT_TRUE(second) << second.error();
  bool found = false;
  for (long long s = from; s < from + 30; ++s)
    found = found || fs::exists(base / fmt::format("backup-{}-1", s) / "SAVEONE" / "dmdata01");
  EXPECT_TRUE(found);
}

TEST(CardImport, PutsASlotFileIntoItsVolumesFolderAndKeepsTheOtherRecords) {
  const fs::path src = fresh("slot-src"), card = fresh("slot-base") / "card";
  const Bytes slot = slot_file(34096, 4, "Vesk");
  put_file(src / "dmdata05", slot);
  Bytes dir(336, 0);
  // The directory file holds twelve records of 28 bytes, 336 in all. Records 0 and 7 get some
  // contents, so that a rewrite of the whole file would be noticed.
  dir[0] = 1, dir[1] = 3, dir[7 * 28] = 1, dir[7 * 28 + 1] = 8;
  put_file(card / "SAVEONE" / "SAVEONE", dir);
  for (std::uint32_t i = 0; i < 12; ++i) put_file(card / "SAVEONE" / slot_file_name(i), Bytes(34096, 0));
  const auto old = test::snapshot(card / "SAVEONE");

  auto r = import(src / "dmdata05", card, std::nullopt, kImportNames);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->folders, (std::vector<Imported>{{"SAVEONE", 1}}));
  EXPECT_EQ(file_bytes(card / "SAVEONE" / "dmdata05"), slot);
  const Bytes now = file_bytes(card / "SAVEONE" / "SAVEONE");
  ASSERT_EQ(now.size(), 336u);
  for (std::size_t k = 0; k < 336; ++k) {
    // dmdata05 is slot 4, so its record covers bytes 112 to 139. These may change; each byte
    // before and after them must be as it was.
    if (k / 28 == 4) continue;
    EXPECT_EQ(now[k], dir[k]) << k;
  }
  const SlotInfo e = SlotInfo::parse(std::span(now).subspan(4 * 28));
  EXPECT_EQ(e.used, 1);
  EXPECT_EQ(e.level, 40);
  EXPECT_EQ(e.parody, 1);
  EXPECT_EQ(e.play_time, 0x1234u);
  // The record's checksum is worked out from the imported slot, and its level, parody flag and
  // play time are those slot_file put there.
  EXPECT_EQ(e.checksum, slot_checksum(slot));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.data() + 4 * 28 + 4)), "Vesk");
  const auto backups = backups_in(card.parent_path());
  ASSERT_EQ(backups.size(), 1u);
  // A single slot changes just one file and one record, yet the backup holds the whole folder as
  // it was before the import.
  EXPECT_EQ(test::snapshot(card.parent_path() / backups[0] / "SAVEONE"), old);

  // The imported slot loads through the save machine.
  FolderCard folder({card, std::nullopt}, 0, kImportNames);
  SaveSys sys;
  sys.volume = 0, sys.mode = SaveSys::kModeLoad;
  sys.start(0);
  SaveData save = SaveData::zeroed();
  sys.update_title(folder, save);
  ASSERT_EQ(sys.step, 1u);
  // Slot, request and step are set by hand, so the machine goes straight to loading slot 4 without
  // the frames in which a player would choose it.
  sys.slot = 4, sys.request = 8, sys.step = 4;
  sys.update_title(folder, save);
  EXPECT_EQ(sys.step, 0x2017u);
  // V is the first letter of Vesk, so the save now holds the imported slot and no longer the zeros
  // it started with.
  EXPECT_EQ(save.bytes()[0], 'V');
}

TEST(CardImport, PlacesOrRefusesALoneSlotByItsLength) {
  struct Case {
    const char* name;
    std::size_t length;
    // Counted from 0, while the option in the messages counts from 1: --volume 3 is 2 here and
    // leads to SAVETHREE.
    std::optional<std::uint8_t> volume;
    std::string error;  // empty: imported into `folder`
    std::string folder;
  } cases[] = {
      {"a later volume's slot without --volume", 36228, std::nullopt,
       "a slot of 0x8d84 bytes: which part's is it? (--volume N)", ""},
      {"a later volume's slot with --volume 3", 36228, 2, "", "SAVETHREE"},
      {"a slot of 1000 bytes", 1000, std::nullopt, "a slot of 0x3e8 bytes is no .murk save", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path src = fresh("lone-src"), card = fresh("lone-base") / "card";
    // slot_file writes fields at fixed offsets that a buffer of 1000 bytes need not reach, so a
    // short file is filled with plain bytes.
    put_file(src / "dmdata02", c.length >= 34096 ? slot_file(c.length, 2, "Mia") : Bytes(c.length, 1));
    auto r = import(src / "dmdata02", card, c.volume, kImportNames);
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->folders, (std::vector<Imported>{{c.folder, 1}}));
    EXPECT_EQ(file_bytes(card / c.folder / "dmdata02").size(), 36228u);
    // The folder didn't exist before, so the import also creates the slots that weren't given,
    // zeroed and of the volume's own slot length.
    EXPECT_EQ(file_bytes(card / c.folder / "dmdata01"), Bytes(36228, 0)) << "a new folder has twelve empty slots";
  }
}

TEST(CardImport, SaysWhatItCannotImport) {
  const fs::path other = fresh("other-src"), card = fresh("other-base") / "card";
  put_file(other / "readme.txt", Bytes(5, 'a'));
  put_file(other / "SAVES" / "x", Bytes(5, 'b'));
  auto r = import(other, card, std::nullopt, kImportNames);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), other.string() + ": no .murk save directory (SAVEONE, SAVETWO, SAVETHREE, SAVEFOUR)");

  auto missing = import(other / "nothing.ps2", card, std::nullopt, kImportNames);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (other / "nothing.ps2").string() + ": No such file or directory");

  auto not_a_card = import(other / "readme.txt", card, std::nullopt, kImportNames);
  ASSERT_FALSE(not_a_card);
  // Just the path in front is compared; the reason after it comes from reading the file as a card
  // image and isn't fixed by this test.
  EXPECT_TRUE(not_a_card.error().starts_with((other / "readme.txt").string() + ": ")) << not_a_card.error();

  // Slots of a volume the build lacks stay where they are, and the result says so.
  const std::array<std::string, 4> three{"SAVEONE", "SAVETWO", "", "SAVEFOUR"};
  // With volume 2 given, the 36228 byte slot belongs to the volume whose name is empty and has
  // nowhere to go, while the 34096 byte slot still goes to SAVEONE. The import succeeds with the
  // part it could do.
  const fs::path slots = fresh("other-slots");
  put_file(slots / "dmdata01", slot_file(36228, 1, "a"));
  put_file(slots / "dmdata02", slot_file(34096, 2, "b"));
  auto partial = import(slots, card, 2, three);
  ASSERT_TRUE(partial) << partial.error();
  EXPECT_EQ(partial->describe(), "SAVEONE (1 files), "
                                 ".murk//Fernhold is not in the build; its saves stay where they are");
  EXPECT_FALSE(fs::exists(card / "SAVETHREE"));
}

TEST(CardImport, CopiesTheSaveFoldersOfACardImage) {
  test::CardBuilder builder;
  // Of these seven entries two are copied. The empty name, the two dot names, the name with a
  // slash and the deleted entry are passed over without failing the import.
  builder.add(test::card_folder("SAVEONE", {test::card_file("SAVEONE", Bytes(336, 0)),
                                            test::card_file("dmdata01", Bytes(34096, 7)),
                                            test::card_file("", Bytes(4, 1)), test::card_file(".", Bytes(4, 1)),
                                            test::card_file("..", Bytes(4, 1)), test::card_file("a/b", Bytes(4, 1)),
                                            test::card_deleted("gone")}));
  builder.add(test::card_folder("OTHERGAME", {test::card_file("x", Bytes(8, 1))}));
  builder.add(test::card_file("SAVETWO", Bytes(8, 1)));  // a file, not a save folder
  const fs::path src = fresh("image-src"), card = fresh("image-base") / "card";
  put_file(src / "card.ps2", builder.build());
  auto r = import(src / "card.ps2", card, std::nullopt, kImportNames);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->folders, (std::vector<Imported>{{"SAVEONE", 2}}));
  EXPECT_EQ(test::snapshot(card / "SAVEONE"),
            (std::map<std::string, Bytes>{{"SAVEONE", Bytes(336, 0)}, {"dmdata01", Bytes(34096, 7)}}));
  EXPECT_FALSE(fs::exists(card / "OTHERGAME"));
  EXPECT_FALSE(fs::exists(card / "SAVETWO"));
}

TEST(CardImport, AnImportKilledBetweenTwoFilesKeepsTheReplacedFolderWhole) {
  const fs::path src = fresh("killed-src"), base = fresh("killed-base"), card = base / "card";
  // Three files are needed on both sides: the stop comes after the first new one, with the others
  // still to be written.
  for (const char* name : {"dmdata01", "dmdata02", "dmdata03"}) {
    put_file(src / "SAVETWO" / name, Bytes(36228, 8));
    put_file(card / "SAVETWO" / name, Bytes(36228, 1));
  }
  const auto old = test::snapshot(card / "SAVETWO");
  // The import runs in a child process, which can be stopped and killed partway. The variable that
  // makes it stop is set in the child alone, so the parent's later imports aren't affected.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("TOVEL_TEST_STOP_AT", "import-file", 1);
    (void)import(src, card, std::nullopt, kImportNames);
    ::_exit(0);
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a child that has stopped, not just for one that has ended;
  // without it the parent would wait here for good.
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the import ended before its first file was written";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  const auto backups = backups_in(base);
  ASSERT_EQ(backups.size(), 1u);
  // The old folder is complete in the backup although the import never finished, so it has to be
  // moved there before the first new file is written.
  EXPECT_EQ(test::snapshot(base / backups[0] / "SAVETWO"), old);
  EXPECT_EQ(test::snapshot(card / "SAVETWO").size(), 1u) << "one file of the new folder was written";
}

}  // namespace
}  // namespace tovel::desktop::card
