// The system opener and the dialogs' fallback, with stand-in programs on PATH that
// write down the arguments they were given.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/desktop.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// Puts scripts first on PATH and the session bus out of reach, as on a desktop
// without a portal; both are restored afterwards.
class DesktopServices : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "bin");
    if (const char* p = std::getenv("PATH")) path_ = p;
    if (const char* b = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus_ = b;
    // PATH becomes the bin folder alone, so a program is missing unless script() wrote it; the
    // scripts keep to what the shell has built in.
    setenv("PATH", (dir_ / "bin").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    // An address that was unset is kept apart from an empty one, and is unset again here.
    if (bus_)
      setenv("DBUS_SESSION_BUS_ADDRESS", bus_->c_str(), 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Overwrites a script of the same name, which lets one test give zenity several behaviours in
  // turn.
  void script(const char* name, const std::string& body) {
    auto p = dir_ / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string path_;
  std::optional<std::string> bus_;
};

TEST_F(DesktopServices, TheOpenerGetsTheTargetAsOneArgumentWithoutAShell) {
  auto out = dir_ / "args.txt";
  script("xdg-open", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.string() + "'\n");
  const std::string target = "/tmp/a folder; $(touch " + (dir_ / "pwned").string() + ") `x`";
  ASSERT_TRUE(open_with_system(target));
  // The opener may still be running when the call returns, so its file is polled for, about two
  // seconds long.
  for (int i = 0; i < 200 && read(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One pair of brackets around the whole target shows that the spaces, the semicolon and the
  // backquotes reached the program unsplit and unexpanded.
  EXPECT_EQ(read(out), "[" + target + "]\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(DesktopServices, WithoutAnOpenerOrADialogTheErrorSaysWhy) {
  auto opened = open_with_system("/x");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "xdg-open is not installed");
  // With neither service there, the error has to give both reasons, the portal's first and
  // zenity's after a semicolon.
  auto answer = run_file_dialog(ChooserKind::Add);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("the desktop portal: ")) << answer.error();
  EXPECT_TRUE(answer.error().ends_with("; zenity is not installed")) << answer.error();
}

TEST_F(DesktopServices, ZenityAnswersWhenThePortalDoesNot) {
  auto out = dir_ / "args.txt";
  script("zenity", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + out.string() +
                       "'\nprintf '/a b/one.iso\\n/c/two.iso\\n'\n");
  auto answer = run_file_dialog(ChooserKind::Add);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(*answer);
  // The output is split at newlines and not at spaces, so the first path stays whole.
  EXPECT_EQ(**answer, (std::vector<fs::path>{"/a b/one.iso", "/c/two.iso"}));
  EXPECT_NE(read(out).find("[--multiple]"), std::string::npos);

  script("zenity", "exit 1\n");  // the player cancelled
  auto cancelled = run_file_dialog(ChooserKind::Scan);
  // Cancelling is a success that holds no list, which keeps it apart from the error that exit
  // status 5 gives below.
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);

  script("zenity", "exit 5\n");
  auto failed = run_file_dialog(ChooserKind::Scan);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().ends_with("; zenity failed"));
}

TEST(FileUri, OnlyLocalFileAddressesGivePaths) {
  struct Case {
    const char* uri;
    std::optional<fs::path> want;
  } cases[] = {
      {"file:///home/p/My%20Discs/a.iso", "/home/p/My Discs/a.iso"},
      {"file://localhost/x%2fy", "/x/y"},
      {"file:///%E3%81%82", "/\xE3\x81\x82"},
      {"file://server/share/a.iso", std::nullopt},
      {"https://example.invalid/a.iso", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///cut%4", std::nullopt},
      {"file:///nul%00byte", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // Hex digits may be in either case: %2f becomes a slash, and %E3%81%82 becomes three bytes.
    // The host must be absent or localhost, and a cut, non-hexadecimal or zero escape refuses the
    // whole address.
    EXPECT_EQ(path_of_file_uri(c.uri), c.want);
  }
}

}  // namespace
}  // namespace tovel
