/*
 * Checks where the data folder lands and what its files are called. The placement test runs in the
 * test process and changes APPIMAGE and APPDIR through a scope object that restores them after
 * each case. The two tests of the root run their bodies in child processes, because the root is
 * held for the life of a process. There the verdict comes back as an exit code. The last test
 * needs no environment, since it passes the root in.
 */
#include "tovel/data/datadir.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tovel {
namespace {

using Path = std::filesystem::path;

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvScope {
 public:
  void set(const char* name, const char* value) {
    // The old value has to be read before setenv or unsetenv replaces it, or the destructor would
    // put the test's own value back.
    remember(name);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvScope() {
    // Each name is stored once, so the order of restoring makes no difference.
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    // Only the first call for a name saves anything. If a test sets HOME twice, the second call
    // would otherwise save the first test value as the original.
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = std::getenv(name);
    // The text is copied because a later setenv may invalidate the pointer getenv gave. nullopt
    // stands for unset, which is kept apart from a variable that is set but empty.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DataDir, PlacesTheDataFolderBesideTheProgramOrItsAppImage) {
  struct Case {
    const char* name;
    const char* appimage;
    const char* appdir;
    const char* exe;
    std::optional<const char*> program;  // none: no place
  } cases[] = {
      {"plain executable", nullptr, nullptr, "/opt/t/tovel-quodle", "/opt/t/tovel-quodle"},
      {"inside a mounted AppImage", "/home/p/T.AppImage", "/tmp/.mount_x", "/tmp/.mount_x/usr/bin/tovel-quodle",
       "/home/p/T.AppImage"},
      {"AppDir with a trailing slash", "/home/p/T.AppImage", "/tmp/.mount_x/", "/tmp/.mount_x/usr/bin/t",
       "/home/p/T.AppImage"},
      {"outside APPDIR", "/home/p/T.AppImage", "/tmp/.mount_x", "/opt/t/tovel-quodle", "/opt/t/tovel-quodle"},
      {"a sibling whose name extends APPDIR", "/home/p/T.AppImage", "/tmp/.mount_x", "/tmp/.mount_xy/t",
       "/tmp/.mount_xy/t"},
      {"empty APPIMAGE counts as unset", "", "/tmp/.mount_x", "/tmp/.mount_x/t", "/tmp/.mount_x/t"},
      {"empty APPDIR counts as unset", "/home/p/T.AppImage", "", "/tmp/.mount_x/t", "/tmp/.mount_x/t"},
      {"only APPIMAGE", "/home/p/T.AppImage", nullptr, "/tmp/.mount_x/t", "/tmp/.mount_x/t"},
      {"no parent", nullptr, nullptr, "tovel-quodle", std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so the variables are back to their old values before the next case
    // starts.
    EnvScope env;
    env.set("APPIMAGE", c.appimage);
    env.set("APPDIR", c.appdir);
    auto place = DataDir::beside_program(c.exe);
    if (!c.program) {
      EXPECT_FALSE(place);
      continue;
    }
    ASSERT_TRUE(place);
    EXPECT_EQ(place->program, Path(*c.program));
    // The folder sits next to the program the user sees. For the mounted case that is
    // /home/p/T.AppImage, giving /home/p/tovel-quodle-data and not a folder under the temporary
    // mount.
    EXPECT_EQ(place->data, Path(*c.program).parent_path() / "tovel-quodle-data");
  }
}

// The root is fixed once per process, so these run in child processes of their own,
// each forgetting the root an earlier test of this program may have set.
TEST(DataDir, RootFallsBackThroughTheEnvironmentUntilOneIsSet) {
  struct Case {
    const char* name;
    const char* tovel_home;
    const char* xdg;
    const char* home;
    const char* expected;  // nullptr: unresolved
  } cases[] = {
      {"TOVEL_HOME first", "/t", "/x", "/h", "/t"},
      {"then XDG_DATA_HOME", nullptr, "/x", "/h", "/x/tovel-quodle"},
      {"empty XDG_DATA_HOME skipped", "", "", "/h", "/h/.local/share/tovel-quodle"},
      {"then HOME", nullptr, nullptr, "/h", "/h/.local/share/tovel-quodle"},
      {"nothing", nullptr, nullptr, nullptr, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed expectation inside the child would not be counted by the parent, so the child folds
    // both comparisons into one flag and reports it as exit code 0 or 1. std::exit skips the
    // destructor of env, which does no harm as the child's environment ends with it.
    EXPECT_EXIT(
        {
          DataDir::clear_root_for_tests();
          EnvScope env;
          env.set("TOVEL_HOME", c.tovel_home);
          env.set("XDG_DATA_HOME", c.xdg);
          env.set("HOME", c.home);
          auto r = DataDir::root();
          bool ok = c.expected ? r == Path(c.expected) : !r;
          ok = ok && (c.expected ? DataDir::game_dir() == Path(c.expected) / "game" : !DataDir::game_dir());
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// TOVEL_HOME is set first to show that an explicit root wins over the environment. The second
// set_root must return false and leave both the root and the game folder under /data.
TEST(DataDir, OnlyTheFirstSetRootCounts) {
  EXPECT_EXIT(
      {
        DataDir::clear_root_for_tests();
        setenv("TOVEL_HOME", "/elsewhere", 1);
        bool first = DataDir::set_root("/data");
        bool second = DataDir::set_root("/other");
        bool ok = first && !second && DataDir::root() == Path("/data") &&
                  DataDir::game_dir() == Path("/data/game");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DataDir, NamesTheFilesInsideTheRoot) {
  Path r = "/d";
  EXPECT_EQ(DataDir::settings_toml(r), "/d/settings.toml");
  EXPECT_EQ(DataDir::launcher_toml(r), "/d/launcher.toml");
  EXPECT_EQ(DataDir::console_history(r), "/d/console_history.txt");
  EXPECT_EQ(DataDir::discs_txt(r), "/d/discs.txt");
  EXPECT_EQ(DataDir::recent_jsonl(r), "/d/recent.jsonl");
  EXPECT_EQ(DataDir::building_lock(r), "/d/building.lock");
  EXPECT_EQ(DataDir::playing_lock(r), "/d/playing.lock");
  EXPECT_EQ(DataDir::memcard_slot1(r), "/d/memcard/slot1");
  EXPECT_EQ(DataDir::logs(r), "/d/logs");
  EXPECT_EQ(DataDir::padlogs(r), "/d/padlogs");
  EXPECT_EQ(DataDir::game(r), "/d/game");
}

}  // namespace
}  // namespace tovel
