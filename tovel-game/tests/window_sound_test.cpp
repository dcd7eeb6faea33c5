// The built program heard under Xvfb through SDL's disk driver: a synthetic disc whose
// DATA/SNDDATA.BIN holds the common SE bank with a test-encoded sine and whose port data's
// sound table names it. The test card runs silent; Escape opens the quit prompt and Down
// plays row 17, which sox measures in the capture; confirming Quit ends the run.
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "audio_fixture.h"
#include "flat_textures.h"
#include "folder_snapshot.h"
#include "game_run.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "sound_capture.h"
#include "sound_blob.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::read_text;

TEST(WindowSound, TheQuitPromptsCursorStepIsHeardAndNothingBeforeIt) {
  for (const char* tool : {"xorriso", "xvfb-run", "xdotool", "sox"}) TOVEL_NEED_TOOL(tool);
  const char* env = std::getenv("TOVEL_PROGRAM");
  const fs::path built = env && *env ? env : TOVEL_PROGRAM;
  ASSERT_TRUE(fs::exists(built)) << built;
  const fs::path home = test::scratch_dir("window_sound");
  fs::copy_file(built, home / "tovel-quodle", fs::copy_options::overwrite_existing);

  // The disc; its port data is made by the program's first, headless run, and then its
  // sound table is replaced by one that names the sine's bank.
  const test::ManifestFindersIn finders(home);
  const Volume v = Volume::from_index(0);
  std::ofstream(home / "known.txt") << test::known_disc_line(test::manifest_disc_row(v));
  const test::AudioFixture sound = test::audio_fixture();
  // The test card's textures in DATA/DATA.BIN.
  std::vector<test::QrsTexture> textures;
  for (int i = 0; i < 10; ++i) textures.push_back({"t" + std::to_string(i), 4, 4, {std::uint8_t(0x10 * i), 0x80, 0x40, 0x80}});
  test::IsoTree tree = test::manifest_series_disc(
      v, test::ArchiveBuilder().add("xddesk01", test::qrs_texture_file("xddesk01", textures)).build());
  tree.file("DATA/SNDDATA.BIN", sound.snddata);
  const fs::path iso = home / "sound.iso";
  ASSERT_TRUE(tree.write(iso));
  const test::Bytes table = test::sound_blob(sound.table);
  std::ofstream(home / "sound.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
  // The program keeps its data beside itself.
  const fs::path tables = home / "tovel-quodle-data" / "data" / std::string(v.stem()) / "TABLES";

  std::ofstream(home / "run.sh") << fmt::format(R"(
cd "{home}"
. "{steps}"
export TOVEL_TEST_KNOWN_DISCS="{home}/known.txt"
./tovel-quodle --play --iso "{iso}" --mode test-card --frames 1 --shot first.png >first.txt 2>&1 || exit 4
cp sound.bin "{tables}/sound.bin" || exit 5
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="{home}/out.raw"
LOG="{home}/run.log"
timeout 600 ./tovel-quodle --play --iso "{iso}" --mode test-card --pad-log "$LOG" >out.txt 2>err.txt &
PID=$!
wid=$(timeout $STEP_BOUND xdotool search --sync --name "tovel - ") || {{ kill $PID; exit 3; }}
xdotool windowfocus --sync $wid
# A second and a half of the silent test card, then the prompt: Down steps to Back with its
# sound, Up back to Quit, and Return confirms it.
wait_for 90 "test card"
xdotool key Escape
wait_until "the quit prompt open" prompt_stepped 1
prompt_press Down "Open, cursor 7"
# The capture measured below wants 26000 sample frames (four bytes each) from the first
# sounding one; cmp names the first byte that is not silence.
heard_for() {{
  size=$(stat -c %s out.raw 2>/dev/null || echo 0)
  at=$(cmp -n "$size" out.raw /dev/zero 2>/dev/null | awk '{{ sub(/,$/, "", $5); print $5 }}')
  [ -n "$at" ] && [ "$size" -ge $((at + $1 * 4)) ]
}}
wait_until "26000 frames of sound in out.raw" heard_for 26000
prompt_press Up "Open, cursor 6"
xdotool key Return
wait $PID
echo $? > code.txt
)",
                                                fmt::arg("home", home.string()), fmt::arg("iso", iso.string()),
                                                fmt::arg("tables", tables.string()),
                                                fmt::arg("steps", test::window_steps().string()));
  ASSERT_EQ(test::run_script_under_xvfb(home), 0) << read_text(home / "xvfb.txt") << read_text(home / "first.txt")
                                              << read_text(home / "err.txt");
  ASSERT_EQ(read_text(home / "code.txt"), "0\n") << read_text(home / "err.txt") << read_text(home / "xvfb.txt");
  EXPECT_EQ(read_text(home / "err.txt").find("no sound"), std::string::npos) << read_text(home / "err.txt");

  // The capture: silent until the first sounding frame, which comes after the test
  // card's second and a half; the sine from there.
  const fs::path raw = home / "out.raw";
  const std::vector<std::int16_t> s = test::read_capture(raw);
  const std::size_t first = test::first_sounding_frame(s);
  ASSERT_LT(2 * (first + 24000), s.size()) << "no sound in " << s.size() / 2 << " frames";
  EXPECT_GT(first, 48000u);

  const std::string after = test::sox_stat(raw, double(first + 2400) / 48000, 0.4);
  EXPECT_NEAR(test::sox_value(after, "Rough   frequency"), test::kSineHz, test::kSineHz * 0.01) << after;
  EXPECT_GT(test::sox_value(after, "Maximum amplitude"), 0.03) << after;
  const std::string before = test::sox_stat(raw, 0, double(first - 1) / 48000, false);
  EXPECT_EQ(test::sox_value(before, "Maximum amplitude"), 0.0) << before;
  EXPECT_EQ(test::sox_value(before, "Minimum amplitude"), 0.0) << before;
}

}  // namespace
}  // namespace tovel
