/*
 * Checks what launcher.toml and settings.toml hold after they are read, changed and written, and
 * which folders count as holding saves. Tests that touch the disk start in an emptied folder from
 * fresh() and place their input with put(). Writes are made to fail with a plain file where a
 * folder should be, a read-only folder, or FileSizeLimit, and the old contents must then survive.
 * To tell a skipped write from a repeated one, the SettingsEditor tests delete settings.toml and
 * look whether it comes back.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "tovel/data/datadir.h"
#include "tovel/game/settings_file.h"
#include "tovel/launcher/launcher_settings.h"
#include "tovel/launcher/save_folder.h"
#include "tovel/launcher/settings_copy.h"
#include "file_size_limit.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

using test::read_text;

namespace fs = std::filesystem;

// Clears what an earlier run left before making the folder again. A name used twice would wipe the
// first user's files, so a test that needs several folders asks for several names.
fs::path fresh(const std::string& name) {
  auto dir = fs::path(TOVEL_TEST_TMP) / "launcher-settings" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}


// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after. The parent folder has to exist already.
void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

TEST(LauncherToml, AMissingFileGivesTheDefaults) {
  auto dir = fresh("missing");
  LauncherSettings s = read_launcher_settings(dir);
  EXPECT_EQ(s, LauncherSettings{});
  EXPECT_TRUE(s.check_for_updates);
  EXPECT_EQ(effective_save_folder(s, dir), DataDir::memcard_slot1(dir));
}

// The wanted values stand in the order save folder, skipped version, update check. A line the
// reader does not accept leaves its field at the default, and nothing but the bare word false
// turns the update check off.
TEST(LauncherToml, ReadsHandEditsLineByLine) {
  struct Case {
    const char* name;
    const char* text;
    LauncherSettings want;
  } cases[] = {
      {"no blanks around the equals sign", "check_for_updates=false\n", {std::nullopt, std::nullopt, false}},
      {"False is not false", "check_for_updates = False\n", {}},
      {"0 is not false", "check_for_updates = 0\n", {}},
      {"no is not false", "check_for_updates = no\n", {}},
      {"a comment after false", "check_for_updates = false # off\n", {}},
      {"an unquoted folder", "save_folder = /saves\n", {}},
      {"an empty quoted folder", "save_folder = \"\"\n", {}},
      {"a comment after the quote", "save_folder = \"/saves\" # mine\n", {}},
      {"the first of two lines counts", "skip_version = \"0.2.0\"\nskip_version = \"0.3.0\"\n",
       {std::nullopt, "0.2.0", true}},
      {"an indented comment", "   # save_folder = \"/x\"\nsave_folder = \"/y\"\n", {"/y", std::nullopt, true}},
      {"a section header is no key", "[launcher]\nskip_version=\"1.0.0\"\r\n", {std::nullopt, "1.0.0", true}},
      {"keys are case sensitive", "Save_Folder = \"/x\"\n", {}},
      {"a backslash before the closing quote", "save_folder = \"/x\\\"\n", {}},
      {"a backslash keeps the next character", "skip_version = \"a\\nb\"\n", {std::nullopt, "anb", true}},
      {"unicode blanks are trimmed", "\u3000skip_version\u00a0=\u2003\"v\"\u2028\n", {std::nullopt, "v", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A backslash makes the next character literal. In the text "/x\" it takes away the closing
    // quote, so no folder is read, and "a\nb" gives anb rather than a line break.
    EXPECT_EQ(parse_launcher_settings(c.text), c.want);
  }
}

TEST(LauncherToml, ATextThatIsNotUtf8ReadsAsDefaults) {
  auto dir = fresh("not-utf8");
  // One bad byte in the second line costs the whole file: the valid check_for_updates = false
  // above it is dropped too.
  put(DataDir::launcher_toml(dir), "check_for_updates = false\nskip_version = \"\xff\"\n");
  EXPECT_EQ(read_launcher_settings(dir), LauncherSettings{});
}

TEST(LauncherToml, DefaultsWriteOnlyTheHeader) {
  auto dir = fresh("defaults");
  ASSERT_TRUE(write_launcher_settings({}, dir));
  // Values at their defaults are left out of the file, so a header and one newline are all that
  // remains. The .part file checked next is the scratch name, which must be gone after a good
  // write.
  EXPECT_EQ(read_text(DataDir::launcher_toml(dir)), std::string(kLauncherTomlHeader) + "\n");
  EXPECT_FALSE(fs::exists(DataDir::launcher_toml(dir).string() + ".part"));
}

TEST(LauncherToml, WritesItsFixedFormAndReadsItBack) {
  auto dir = fresh("roundtrip") / "made";  // the data folder is created
  // Quotes and backslashes in the path are what the escaping has to carry. Each gets a backslash
  // in front when written, and reading back must give an equal value.
  LauncherSettings s{"/home/p/my \"saves\"\\here", "0.2.0", false};
  ASSERT_TRUE(write_launcher_settings(s, dir));
  EXPECT_EQ(read_text(DataDir::launcher_toml(dir)),
            std::string(kLauncherTomlHeader) +
                "\nsave_folder = \"/home/p/my \\\"saves\\\"\\\\here\"\ncheck_for_updates = false\n"
                "skip_version = \"0.2.0\"\n");
  EXPECT_EQ(read_launcher_settings(dir), s);
  EXPECT_EQ(effective_save_folder(s, dir), fs::path("/home/p/my \"saves\"\\here"));
}

// The reader works line by line, so a value with a line break could not be read back. Such a value
// has to be refused before the file is touched, and the old text must stay byte for byte.
TEST(LauncherToml, RefusesValuesTheLineFormCannotCarry) {
  auto dir = fresh("refused");
  ASSERT_TRUE(write_launcher_settings({"/old", std::nullopt, true}, dir));
  const std::string before = read_text(DataDir::launcher_toml(dir));
  struct Case {
    const char* name;
    LauncherSettings s;
    const char* error;
  } cases[] = {
      {"a newline in the path", {"/a\nb", std::nullopt, true}, "the save folder's path holds a line break"},
      {"a path that is not UTF-8", {"/a\xff", std::nullopt, true}, "the save folder's path is not UTF-8 text"},
      {"a newline in the version", {std::nullopt, "1\n2", true}, "the skipped version holds a line break"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = write_launcher_settings(c.s, dir);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(), c.error);
    EXPECT_EQ(read_text(DataDir::launcher_toml(dir)), before);
  }
}

TEST(LauncherToml, AWriteThatFailsSaysWhyAndKeepsTheOldFile) {
  auto dir = fresh("blocked");
  // A plain file takes the data folder's name, so the folder cannot be created, not even by root.
  put(dir / "data", "a file where the folder should be");
  auto w = write_launcher_settings({}, dir / "data");
  ASSERT_FALSE(w);
  EXPECT_FALSE(w.error().empty());
  // A write that stops half way, for root too: the old file stays whole, no scratch file.
  auto full = fresh("too-large");
  ASSERT_TRUE(write_launcher_settings({"/kept", std::nullopt, true}, full));
  {
    // The header alone is longer than 8 bytes, so the write breaks off part way. The limit holds
    // for the whole process, and the inner block ends it before the folder is inspected.
    test::FileSizeLimit limit(8);
    auto cut = write_launcher_settings({}, full);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "File too large");
  }
  EXPECT_EQ(read_launcher_settings(full).save_folder, fs::path("/kept"));
  // One entry means launcher.toml alone, with no scratch file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator{}), 1);
  // A folder that refuses new files (root passes folder permissions, so only others see it).
  if (::geteuid() == 0) return;
  auto ro = fresh("read-only");
  ASSERT_TRUE(write_launcher_settings({"/kept", std::nullopt, true}, ro));
  ::chmod(ro.c_str(), 0555);
  // The result is kept and checked after the mode is back at 0755. A failed ASSERT leaves the test
  // at once, and fresh() could not empty a folder left at 0555 on the next run.
  auto w2 = write_launcher_settings({}, ro);
  ::chmod(ro.c_str(), 0755);
  ASSERT_FALSE(w2);
  EXPECT_EQ(w2.error(), "Permission denied");
  EXPECT_EQ(read_launcher_settings(ro).save_folder, fs::path("/kept"));
}

TEST(SettingsCopy, AMissingFileLoadsAsDefaultsAndTheFirstChangeMakesIt) {
  auto dir = fresh("copy-missing");
  auto path = DataDir::settings_toml(dir / "data");
  auto e = SettingsEditor::load(path);
  const auto& vsync = setting(SettingId::Vsync);
  EXPECT_EQ(e.get(std::size_t(SettingId::Vsync)), vsync.default_value);
  EXPECT_TRUE(e.page_untouched(SettingPage::Display));
  // Storing the default is still a change while nothing is stored, so the file is made and the
  // page no longer counts as untouched.
  ASSERT_TRUE(e.set(std::size_t(SettingId::Vsync), vsync.default_value));
  auto loaded = load_settings(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stored(SettingId::Vsync), vsync.default_value);
  EXPECT_FALSE(e.page_untouched(SettingPage::Display));
  // The same value again writes nothing: the file's own time does not move.
  fs::remove(path);
  // The editor compares with its own copy and not with the disk, so the deleted file stays away.
  ASSERT_TRUE(e.set(std::size_t(SettingId::Vsync), vsync.default_value));
  EXPECT_FALSE(fs::exists(path));
}

TEST(SettingsCopy, ClampsBeforeComparingAndStopsAtTheEndOfAChoiceList) {
  auto dir = fresh("copy-clamp");
  auto path = DataDir::settings_toml(dir);
  auto e = SettingsEditor::load(path);
  const std::size_t scale = std::size_t(SettingId::RenderScale);
  // 99 is brought down to 8 before it is compared or stored.
  ASSERT_TRUE(e.set(scale, SettingValue::integer(99)));
  EXPECT_EQ(e.get(scale), SettingValue::integer(8));
  EXPECT_EQ(load_settings(path)->stored(SettingId::RenderScale), SettingValue::integer(8));
  // Clamped, 12 equals the stored 8: nothing is written.
  fs::remove(path);
  ASSERT_TRUE(e.set(scale, SettingValue::integer(12)));
  EXPECT_FALSE(fs::exists(path));

  // Step forward until the value no longer changes; the last step writes nothing.
  const std::size_t output = std::size_t(SettingId::SoundOutput);
  // Stepping at the end of the list succeeds without moving. Twenty steps have to be enough to
  // reach that end, or the value would still move at the step below.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(e.step(output, true));
  SettingValue last = e.get(output);
  fs::remove(path);
  ASSERT_TRUE(e.step(output, true));
  EXPECT_EQ(e.get(output), last);
  EXPECT_FALSE(fs::exists(path));
}

TEST(SettingsCopy, ThePageTestIgnoresTheWindowSizeAndClearingWritesTheFile) {
  auto dir = fresh("copy-page");
  auto path = DataDir::settings_toml(dir);
  put(path, "window_width = 1600\n");
  auto e = SettingsEditor::load(path);
  EXPECT_TRUE(e.values().stored(SettingId::WindowWidth));
  EXPECT_TRUE(e.page_untouched(SettingPage::Display));
  ASSERT_TRUE(e.set(std::size_t(SettingId::Deflicker), SettingValue::boolean(true)));
  // Voice has no stored value yet, so setting it to its present one stores it. That gives the
  // Sound page something that clearing Display must leave alone.
  ASSERT_TRUE(e.set(std::size_t(SettingId::Voice), e.get(std::size_t(SettingId::Voice))));
  ASSERT_TRUE(e.clear_page(SettingPage::Display));
  EXPECT_TRUE(e.page_untouched(SettingPage::Display));
  EXPECT_FALSE(e.page_untouched(SettingPage::Sound));
  auto loaded = load_settings(path);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->stored(SettingId::Deflicker));
  EXPECT_TRUE(loaded->stored(SettingId::Voice));
}

// The copy shows what the file holds: a change that cannot be written goes again.
TEST(SettingsCopy, AFailedWriteKeepsWhatTheFileHolds) {
  auto dir = fresh("copy-blocked");
  put(dir / "data", "x");
  auto blocked = SettingsEditor::load(dir / "data" / "settings.toml");
  auto w = blocked.set(std::size_t(SettingId::Deflicker), SettingValue::boolean(true));
  EXPECT_FALSE(w);
  EXPECT_EQ(blocked.get(std::size_t(SettingId::Deflicker)), setting(SettingId::Deflicker).default_value);
  EXPECT_FALSE(blocked.values().stored(SettingId::Deflicker));

  const auto path = DataDir::settings_toml(dir);
  put(path, "deflicker = true\nhud_scale = 0.75\n");
  auto e = SettingsEditor::load(path);
  // This is a copy, so it still holds the file's values when e is compared with it after each
  // failed change.
  const Settings stored = e.values();
  struct Case {
    const char* name;
    std::function<std::expected<void, std::string>()> change;
  } cases[] = {
      {"set", [&] { return e.set(std::size_t(SettingId::Deflicker), SettingValue::boolean(false)); }},
      {"step", [&] { return e.step(std::size_t(SettingId::HudScale), true); }},
      {"clear the page", [&] { return e.clear_page(SettingPage::Display); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one editor and one file. A change that stuck in memory would fail its own
    // comparison and also spoil the starting point of the next case.
    test::FileSizeLimit limit(8);
    auto written = c.change();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "File too large");
    EXPECT_EQ(e.values(), stored);
    EXPECT_EQ(read_text(path), "deflicker = true\nhud_scale = 0.75\n");
  }
}

// A settings.toml the player made read-only stays read-only when a change replaces it.
TEST(SettingsCopy, AReplacedFileKeepsItsMode) {
  auto dir = fresh("copy-mode");
  const auto path = DataDir::settings_toml(dir);
  put(path, "deflicker = true\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto e = SettingsEditor::load(path);
  // The file cannot be written in place by an ordinary user. Putting a new file in its stead needs
  // write permission on the folder instead, and the new file has to be given the old mode.
  ASSERT_TRUE(e.set(std::size_t(SettingId::Deflicker), SettingValue::boolean(false)));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_FALSE(load_settings(path)->get(SettingId::Deflicker).as_bool());
}

TEST(SaveFolder, OnlyVisibleEntriesCountAsSaves) {
  auto dir = fresh("holds");
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "hidden" / ".cache");
  put(dir / "hidden" / ".write-check", "");
  fs::create_directories(dir / "subfolder" / "card");
  fs::create_directories(dir / "odd");
  // A Linux file name is bytes and need not be text. An entry whose name cannot be read as UTF-8
  // still has to count, or a folder with saves could pass for an empty one.
  put(dir / "odd" / "\xff\xfe", "");
  fs::create_directories(dir / "saves");
  put(dir / "saves" / "slot1.bin", "x");
  put(dir / "a-file", "x");
  struct Case {
    const char* name;
    fs::path folder;
    bool want;
  } cases[] = {
      {"missing", dir / "missing", false},
      {"a file", dir / "a-file", false},
      {"empty", dir / "empty", false},
      {"only hidden entries", dir / "hidden", false},
      {"an empty visible subfolder", dir / "subfolder", true},
      {"a name that is not UTF-8", dir / "odd", true},
      {"a save file", dir / "saves", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Names that begin with a dot are passed over and anything else counts, even an empty
    // subfolder. A missing folder or a plain file gives false.
    EXPECT_EQ(holds_saves(c.folder), c.want);
  }
}

}  // namespace
}  // namespace tovel
