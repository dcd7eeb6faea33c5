/*
 * Checks the settings text and its storage on disc, first with strings alone and then with real
 * files below TOVEL_TEST_TMP. Parsing turns text into stored values, and writing merges a list of
 * changes into the old text, so the tests compare whole texts as well as values. Saving does the
 * same merge against whatever the file holds at that moment. The file tests each start from an
 * emptied directory of their own and also count its entries, because a save must leave neither a
 * damaged file nor a scratch file behind.
 */
#include "tovel/game/settings_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tovel {
namespace {

using V = SettingValue;
using I = SettingId;

constexpr std::string_view kHeader =
    "# tovel's settings, kept for all four parts. The launcher's Settings page,\n"
    "# the game's Option menus and F11 change them; a setting left out takes its\n"
    "# default.\n";

// With nothing to write there is no blank line after the header: the blank line belongs to the
// section that follows it, as in "\n# Display\n".
TEST(SettingsFile, HeaderIsTheThreeLinesAlone) {
  EXPECT_EQ(kHeader.size(), 162u);
  EXPECT_EQ(write_settings("", {}), kHeader);
}

// A line that can't be used is passed over as if absent, while a readable number out of range is
// clamped: 300 becomes 256. The comment is cut before quotes are looked at, so "6#0" shrinks to an
// opening quote and a 6, which doesn't read as a number.
TEST(SettingsFile, ReadsLenientlyAndSilently) {
  struct Case {
    const char* name;
    const char* text;
    I id;
    std::optional<V> stored;
  } cases[] = {
      {"keys are case-sensitive", "Render_Scale = 3\n", I::RenderScale, std::nullopt},
      {"quotes and a comment", "render_scale=\"3\"  # sharper\n", I::RenderScale, V::integer(3)},
      {"a bad value is ignored", "vsync = maybe\n", I::Vsync, std::nullopt},
      {"on reads as on", "fullscreen = on\r\n", I::Fullscreen, V::boolean(true)},
      {"the last line counts", "render_scale = 2\nrender_scale = 4\n", I::RenderScale, V::integer(4)},
      {"a bad later line leaves the earlier", "render_scale = 2\nrender_scale = x\n", I::RenderScale,
       V::integer(2)},
      {"a # inside quotes cuts the line", "fps_cap = \"6#0\"\n", I::FpsCap, std::nullopt},
      {"section headers are no keys", "[display] render_scale = 2\n", I::RenderScale, std::nullopt},
      {"no line end at the end; a mirrored volume clamps", "main_volume = 300", I::MainVolume, V::integer(256)},
      {"clamped", "window_width = 10\n", I::WindowWidth, V::integer(320)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = parse_settings(c.text);
    // Compares stored() and not get(), since get() falls back to the default and would hide
    // whether a line was ignored.
    EXPECT_EQ(s.stored(c.id), c.stored);
  }
}

// A known key keeps its last readable line word for word, trailing comment included, so "on" isn't
// rewritten as "true" and bgm_volume stays at 128 despite the "loud" after it. Known keys with no
// readable value, old comments and bare section headers are dropped. Lines that aren't settings
// move to the end in their old order.
TEST(SettingsFile, RewritesWithSectionsAndKeepsForeignLines) {
  const std::string old =
      "# an old header\n"
      "foo = bar\n"
      "fullscreen = on\n"
      "[display] x = 1\n"
      "[display]\n"
      "screen_x = 2 # nudged for my TV\n"
      "vsync = maybe\n"
      "Render_Scale = 3\n"
      "bgm_volume = 64\n"
      "bgm_volume = 128\n"
      "bgm_volume = loud\n"
      "\n";
  SettingChange changes[] = {{I::RenderScale, V::integer(2)}, {I::DiscSpeed, V::number(1.5)}};
  std::string expected = std::string(kHeader) +
                         "\n# Display\n"
                         "fullscreen = on\n"
                         "render_scale = 2\n"
                         "screen_x = 2 # nudged for my TV\n"
                         "\n# Sound\n"
                         "bgm_volume = 128\n"
                         "\n# Gameplay\n"
                         "disc_speed = 1.5\n"
                         "\n# Not tovel's, kept as they were.\n"
                         "foo = bar\n"
                         "[display] x = 1\n"
                         "Render_Scale = 3\n";
  std::string text = write_settings(old, changes);
  EXPECT_EQ(text, expected);
  // Writing back what was read changes nothing, and reads back the same settings.
  EXPECT_EQ(write_settings(text, {}), text);
  Settings s = parse_settings(text);
  EXPECT_EQ(s.get(I::ScreenX), V::integer(2));
  EXPECT_EQ(s.get(I::DiscSpeed), V::number(1.5));
  // The unreadable vsync line was not carried over, so nothing is stored for it.
  EXPECT_FALSE(s.stored(I::Vsync));
}

TEST(SettingsFile, ResettingAPageRemovesItsKeys) {
  Settings s = parse_settings("fullscreen = true\nhud_scale = 0.5\nvibration = 0\n");
  auto ids = s.reset_page(SettingPage::Display);
  std::vector<SettingChange> changes;
  // The reset has already cleared these values, so stored() gives nullopt here, and a change
  // without a value tells write_settings to remove the key.
  for (I id : ids) changes.push_back({id, s.stored(id)});
  std::string text = write_settings("fullscreen = true\nhud_scale = 0.5\nvibration = 0\n", changes);
  EXPECT_EQ(text, std::string(kHeader) + "\n# Controls\nvibration = 0\n");
  // Removing the last key of a section takes its heading away too.
  SettingChange last[] = {{I::Vibration, std::nullopt}};
  EXPECT_EQ(write_settings(text, last), kHeader);
}

// Only clears the directory and doesn't create it, so the save test also proves that save_settings
// makes missing parent directories.
std::filesystem::path fresh(const char* name) {
  auto dir = std::filesystem::path(TOVEL_TEST_TMP) / "settings" / name;
  std::filesystem::remove_all(dir);
  return dir;
}

int entries(const std::filesystem::path& dir) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

// A file that can't be opened gives an empty string. Binary mode keeps the line ends as they are
// on disc.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsFile, SavesThroughATemporaryFileAndKeepsOtherChanges) {
  auto dir = fresh("save");
  auto path = dir / "deep" / "settings.toml";
  EXPECT_FALSE(load_settings(path));
  SettingChange one[] = {{I::BgmVolume, V::integer(128)}};
  ASSERT_TRUE(save_settings(path, one));
  EXPECT_EQ(read(path), std::string(kHeader) + "\n# Sound\nbgm_volume = 128\n");

  // Someone else (the launcher) writes meanwhile; the next save keeps their line.
  {
    // The appended key lands under the Sound heading. It still counts, because headings are mere
    // comments to the parser, and the next save moves it to its own section.
    std::ofstream out(path, std::ios::app);
    out << "fullscreen = true\nmy_own = 1\n";
  }
  // Names the width alone, so the volume and the appended lines can survive only if the save reads
  // the file again.
  SettingChange two[] = {{I::WindowWidth, V::integer(1280)}};
  ASSERT_TRUE(save_settings(path, two));
  auto s = load_settings(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->get(I::Fullscreen), V::boolean(true));
  EXPECT_EQ(s->get(I::BgmVolume), V::integer(128));
  EXPECT_EQ(s->get(I::WindowWidth), V::integer(1280));
  EXPECT_NE(read(path).find("my_own = 1\n"), std::string::npos);
  EXPECT_EQ(entries(path.parent_path()), 1) << "a scratch file was left behind";
}

TEST(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
  auto dir = fresh("full");
  std::filesystem::create_directories(dir);
  auto path = dir / "settings.toml";
  // The header alone is 162 bytes, so the new text is sure to run past the child's limit of 100.
  const std::string before = std::string(kHeader) + "\n# Display\nfullscreen = true\n";
  {
    std::ofstream out(path);
    out << before;
  }
  // A child whose files may not grow past 100 bytes stands in for a full disc: writing
  // the new text fails part-way.
  pid_t pid = fork();
  if (pid == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write return
    // an error that save_settings can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    SettingChange change[] = {{I::Vsync, V::boolean(false)}};
    auto r = save_settings(path, change);
    // Leaves at once, without running the parent's exit handlers or test reporting a second time
    // in the child. Status 3 means that the save reported failure.
    std::_Exit(r ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the write should have failed";
  EXPECT_EQ(read(path), before);
  EXPECT_EQ(entries(dir), 1) << "a scratch file was left behind";
}

TEST(SettingsFile, NonTextReadsAsNoSettings) {
  auto dir = fresh("binary");
  std::filesystem::create_directories(dir);
  auto path = dir / "settings.toml";
  {
    std::ofstream out(path, std::ios::binary);
    // The bytes FF and FE occur in no valid UTF-8 text, and they spoil the whole file, not just
    // their own line.
    out << "render_scale = 2\n\xff\xfe\n";
  }
  EXPECT_FALSE(load_settings(path));
  SettingChange change[] = {{I::Vsync, V::boolean(false)}};
  ASSERT_TRUE(save_settings(path, change));
  // The readable render_scale line is gone as well: the save starts from nothing when the old
  // content isn't text.
  EXPECT_EQ(read(path), std::string(kHeader) + "\n# Display\nvsync = false\n");
}

}  // namespace
}  // namespace tovel
