// The loose-stream mode when a stream cannot open while it plays: Start to it keeps the
// stream that plays, and a reopen of it after an end is tried every frame with one
// warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "iso_builder.h"
#include "kanji_fixture.h"
#include "loose_archive.h"
#include "manifest_disc.h"
#include "record_writer.h"
#include "scoped_state.h"
#include "stream_builders.h"
#include "tovel/data/log.h"
#include "tovel/data/stream_tables.h"
#include "tovel/game/loose_mode.h"

namespace tovel {
namespace {

// Stream 0 plays for 12 frames; stream 1's member holds only the head of a stream file,
// which the scan reads, so it is listed, but every open of it fails.
std::vector<std::uint8_t> archive_with_a_broken_stream() {
  test::StreamArchiveBuilder archive;
  archive.add(test::stream_member("str0100.tmp", test::loose_scene("str0100", 12)));
  auto head = test::loose_scene("str0200", 12);
  head.resize(48);
  archive.add(test::stream_member("str0200.tmp", head));
  return archive.bytes();
}

// Warnings reach ConsoleLog::take once the filter is installed.
void keep_loose_warnings() {
  static const bool installed = (log::install(*log::Filter::parse("warn")), true);
  (void)installed;
}

std::size_t loose_warnings_naming(const std::vector<std::string>& lines, std::string_view what) {
  return std::size_t(std::ranges::count_if(lines, [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}

TEST(LooseMode, AStreamThatCannotOpenKeepsThePlayingOneAndItsReopenIsTriedEveryFrameWithOneWarning) {
  TOVEL_NEED_TOOL("xorriso");
  const desktop::testing::StoreFiles store({{{0, store::Group::Stream}, test::record_bytes(tovel::Stream{})}});
  const Volume v = Volume::from_index(0);
  const GcmnRow row = test::manifest_disc_row(v);
  const test::KnownGcmnScope known({&row, 1});
  test::IsoTree tree = test::manifest_series_disc(v);
  tree.file("STREAM/STRT.BIN", archive_with_a_broken_stream());
  const auto iso = test::scratch_dir("loose_mode_broken") / "loose.iso";
  ASSERT_TRUE(tree.write(iso));
  auto made = LooseMode::make(iso, "STREAM/STRT.BIN", 0);
  ASSERT_TRUE(made) << made.error();
  LooseMode& mode = **made;
  keep_loose_warnings();
  (void)log::ConsoleLog::take();
  // A frame the player made carries its frame word; an empty one does not.
  const auto streamed = [](const gs::GsFrame& f) { return f.clear_colour == 0x80000000u; };
  EXPECT_TRUE(streamed(mode.step({})));
  // Start to the broken stream: one warning, and stream 0 plays on.
  PadFrame start;
  start.pressed = stream::kStartButton;
  EXPECT_TRUE(streamed(mode.step(start)));
  EXPECT_EQ(loose_warnings_naming(log::ConsoleLog::take(), "STREAM/STRT.BIN: "), 1u);
  int frames = 2;
  while (!mode.finished() && frames < 40) {
    (void)mode.step({});
    ++frames;
  }
  ASSERT_TRUE(mode.finished());
  EXPECT_GT(frames, 10) << "stream 0 played to its end";
  // Its end reopens the group now chosen, which fails every frame: one more warning, a
  // movie-sound stop and an empty frame each time.
  (void)mode.take_requests();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(streamed(mode.step({})));
  EXPECT_EQ(loose_warnings_naming(log::ConsoleLog::take(), "STREAM/STRT.BIN: "), 1u);
  const auto requests = mode.take_requests();
  EXPECT_EQ(std::ranges::count(requests, ModeRequest{request::MovieAudioStop{}}), 5);
  // Start back to stream 0 opens it from its start.
  EXPECT_TRUE(streamed(mode.step(start)));
  EXPECT_NE(mode.status_text().find("stream 0 of 2: str0100 - frame 1"), std::string::npos) << mode.status_text();
}

}  // namespace
}  // namespace tovel
