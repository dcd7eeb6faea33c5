/*
 * Runs a session frame by frame to check how option values travel between the save block of the
 * current scene, the session's settings and the settings file. The first frame settles which
 * values hold: the session takes them from the save if it has none, and otherwise writes its own
 * into the save. After that, a change made in the save block is picked up by the next step and
 * written to the file. Each test therefore steps once before it makes the change it wants noticed.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "support/recording_scene.h"
#include "tovel/data/log.h"
#include "tovel/game/session.h"
#include "tovel/game/settings_file.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using testing::RecordedSession;
using testing::RecordingScene;

// Byte offsets in the save block, 0x841A and 0x841E in hex. Both values are 16 bits wide.
constexpr std::size_t kScreenX = 33818, kMainVolume = 33822;

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SettingsSync : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static local, so the log is installed once per process however many tests use the fixture.
    static const bool installed = (log::install(*log::Filter::parse("warn")), true);
    (void)installed;
    (void)log::ConsoleLog::take();
    dir_ = test::scratch_dir("settings_sync");
    file_ = dir_ / "settings.toml";
    r_.session->state().settings_path = file_;
  }
  // Takes the lines out of the log, so a second call sees only what was logged since. The
  // qrSetupNewGame warnings are left out as they don't concern settings.
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (std::string& line : log::ConsoleLog::take())
      if (line.starts_with("WARN: ") && !line.starts_with("WARN: qrSetupNewGame")) out.push_back(line.substr(6));
    return out;
  }

  RecordedSession r_;
  fs::path dir_, file_;
};

TEST_F(SettingsSync, AnOptionChangedInTheGameIsWrittenOnceAtTheEndOfItsFrame) {
  RecordingScene& desk = r_.put(SceneKind::Desktop);
  // The temporary stream closes at the end of the statement, so the text is on disc before the
  // step.
  std::ofstream(file_) << "fullscreen = true\n";
  r_.session->step({});
  // The first frame adopts the save's values and writes nothing.
  EXPECT_EQ(text_of(file_), "fullscreen = true\n");
  ASSERT_TRUE(r_.session->state().settings);

  // Read as a signed 16-bit number, 0xFFF6 is 65526 - 65536 = -10.
  desk.save->save->set_u16(kScreenX, 0xFFF6);
  r_.session->step({});
  const std::string written = text_of(file_);
  EXPECT_NE(written.find("screen_x = -10"), std::string::npos) << written;
  // The file's other keys stay.
  EXPECT_NE(written.find("fullscreen = true"), std::string::npos) << written;
  EXPECT_EQ(r_.session->state().settings->get(SettingId::ScreenX).as_int(), -10);

  // With the file gone, a repeated write would show by creating it again.
  fs::remove(file_);
  r_.session->step({});
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(SettingsSync, AnotherSceneTakesTheSessionsValuesAndTheFileIsLeftAlone) {
  RecordingScene& desk = r_.put(SceneKind::Desktop);
  desk.save->save->set_u16(kMainVolume, 7);
  r_.session->step({});
  RecordingScene& page = r_.put(SceneKind::TopPage);
  // Disagrees with the 7 adopted from the first scene. The session's value must win, and this
  // mustn't be taken for a player's change.
  page.save->save->set_u16(kMainVolume, 3);
  r_.session->step({});
  EXPECT_EQ(page.save->save->u16_at(kMainVolume), 7);
  EXPECT_EQ(r_.session->state().settings->get(SettingId::MainVolume).as_int(), 7);
  EXPECT_FALSE(fs::exists(file_));
  // Agreed now: the next frame changes nothing.
  r_.session->step({});
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsSync, FractionalValuesReachTheSaveRoundedHalfAwayFromZero) {
  constexpr std::size_t kVoice = 0x842C;
  struct Case {
    const char* name;
    double value;
    std::uint16_t word;
    // Negative values are stored in two's complement: -1.5 rounds to -2, which is 0xFFFE as a word
    // and 0xFE as a byte.
    std::uint8_t byte;
  } kCases[] = {{"1.5", 1.5, 2, 2}, {"-1.5", -1.5, 0xFFFE, 0xFE}, {"2.5", 2.5, 3, 3}, {"-0.4", -0.4, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedSession r;
    r.session->state().settings_path = file_;
    Settings adopted;
    adopted.set(SettingId::ScreenX, SettingValue::number(c.value));
    adopted.set(SettingId::Voice, SettingValue::number(c.value));
    // Set before the first step, so that the session pushes these values into the save and doesn't
    // adopt the save's own.
    r.session->state().settings = adopted;
    RecordingScene& desk = r.put(SceneKind::Desktop);
    // No case expects 40, so a value that never reached the save can't pass.
    desk.save->save->set_u16(kScreenX, 40);
    desk.save->save->set_u8(kVoice, 40);
    r.session->step({});
    EXPECT_EQ(desk.save->save->u16_at(kScreenX), c.word);
    EXPECT_EQ(desk.save->save->u8_at(kVoice), c.byte);
    EXPECT_FALSE(fs::exists(file_));
  }
}

TEST_F(SettingsSync, AFailedWriteIsSaidOnceAndNotTriedAgain) {
  // A plain file where the directory should be makes the save fail.
  const fs::path blocked = dir_ / "not_a_folder";
  std::ofstream(blocked) << "x";
  r_.session->state().settings_path = blocked / "settings.toml";
  RecordingScene& desk = r_.put(SceneKind::Desktop);
  r_.session->step({});
  desk.save->save->set_u16(kScreenX, 4);
  r_.session->step({});
  const std::vector<std::string> said = warnings();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].starts_with((blocked / "settings.toml").string() + ": ")) << said[0];
  // The session keeps the new value although the write failed. That is why the next frame sees no
  // difference and doesn't try again.
  EXPECT_EQ(r_.session->state().settings->get(SettingId::ScreenX).as_int(), 4);
  r_.session->step({});
  EXPECT_TRUE(warnings().empty());
}

TEST_F(SettingsSync, WithoutASettingsPathNothingIsReadOrWritten) {
  r_.session->state().settings_path.reset();
  RecordingScene& desk = r_.put(SceneKind::Desktop);
  r_.session->step({});
  desk.save->save->set_u16(kScreenX, 4);
  r_.session->step({});
  EXPECT_FALSE(r_.session->state().settings);
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
}  // namespace tovel
