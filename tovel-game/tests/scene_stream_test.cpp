// The game's side of a cut-scene: the player's requests become the frame loop's, an ended
// stream only stops the movie sound, and an open that fails adds nothing.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "loose_archive.h"
#include "manifest_disc.h"
#include "record_writer.h"
#include "scoped_state.h"
#include "table_stream.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/data/stream_tables.h"
#include "tovel/game/scene_stream.h"

namespace tovel {
namespace {

namespace sr = stream::request;

// Warnings reach ConsoleLog::take once the filter is installed.
void keep_stream_warnings() {
  // A function's static is initialised once, so later calls leave the filter alone. The comma
  // drops install's result and keeps true, and the cast to void quiets the unused variable
  // warning.
  static const bool installed = (log::install(*log::Filter::parse("warn")), true);
  (void)installed;
}

// Requests are compared as text so that a mismatch prints readably. Two requests that request_text
// writes alike count as equal here.
std::vector<std::string> stream_request_texts(const std::vector<ModeRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(request_text(r));
  return out;
}

TEST(SceneStreamStep, ThePlayersRequestsBecomeTheFrameLoopsAsTheOpenerWants) {
  // The values differ from one another so that a swapped or shifted field shows. Of the six,
  // StrBgm takes 7, 8, 9, 10 and 12: the fifth, 11, is left out, and so are the 40 and the 3. The
  // leading 1 or 0 tells present from absent.
  const sr::MusicChange present{1, {7, 8, 9, 10, 11, 12}, 40, 3};
  const sr::MusicChange absent{0, {7, 8, 9, 10, 11, 12}, 40, 3};
  struct Case {
    const char* name;
    bool music;
    std::vector<stream::StreamRequest> from;
    std::vector<ModeRequest> want;
  };
  const StreamGame game{5, 9};
  const std::vector<Case> cases = {
      {"music without stream music", false, {sr::Music{1, 12}}, {}},
      {"music with it", true, {sr::Music{1, 12}, sr::Music{0, 12}},
       {request::StreamMusic{12, 0x33, true, game}, request::StreamMusic{12, 0x33, false, game}}},
      {"samples move over", false, {sr::Pcm{{1, -2, 3, -4}}}, {request::StreamPcm{{1, -2, 3, -4}}}},
      {"the movie sound's stop", false, {sr::AudioStop{}}, {request::MovieAudioStop{}}},
      {"a present music change with stream music", true, {present},
       {request::StreamBgm{StrBgm{7, 8, 9, 10, 12}}}},
      {"a present music change without", false, {present}, {}},
      {"an absent music change", true, {absent}, {}},
      {"the player's own kinds", true,
       {sr::PcmStart{}, sr::SceneAudioEnd{}, sr::SubtitleCue{1, 3}, sr::SceneMark{2, {1, 2}}, sr::EffectAt{},
        sr::EffectAtObject{}, sr::FarChange{0x447A0000u}},
       {}},
      {"order kept", false, {sr::AudioStop{}, sr::Pcm{{5}}, sr::AudioStop{}},
       {request::MovieAudioStop{}, request::StreamPcm{{5}}, request::MovieAudioStop{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each row keeps one row's music flag and player state out of the next. A
    // converted StreamMusic draws on three places: 12 and the on/off flag from the player's
    // request, 0x33 from the player's music_word, and the game values from music_values.
    SceneStream s;
    s.music = c.music;
    s.music_values = game;
    s.player.music_word = 0x33;
    std::vector<ModeRequest> got;
    convert_stream_requests(c.from, s, got);
    EXPECT_EQ(stream_request_texts(got), stream_request_texts(c.want));
  }
}

TEST(SceneStreamStep, AnEndedStreamGivesNoFrameAndStopsTheMovieSoundOnEveryStep) {
  SceneStream s;
  s.music = true;
  s.player.state = stream::kStreamEnded;
  // If the ended player's queue were still converted, a StreamPcm would turn up among the three
  // stops.
  s.player.requests.push_back(sr::Pcm{{1}});  // left over; an ended player is not asked again
  std::vector<ModeRequest> requests;
  // The vector is not cleared between steps, so the three stops pile up and show one for each
  // step.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(step_stream(s, PadFrame{}, requests));
  EXPECT_EQ(stream_request_texts(requests), std::vector<std::string>(3, "MovieAudioStop"));
}

TEST(SceneStreamOpen, AnOpenThatCannotReachItsDiscFailsWithThePathAndAddsNothing) {
  // With no image at this path the openers fail before any stream is looked up, so this test needs
  // no disc built.
  const std::filesystem::path disc = "/nonexistent/tovel-s194/disc.iso";
  const SaveData save = SaveData::zeroed();
  std::vector<ModeRequest> requests;
  std::vector<std::pair<const char*, std::string>> errors;
  // Results are gathered first and checked afterwards, so one opener's failure does not hide the
  // others. An open that wrongly succeeds is kept as "opened", which then fails the check on the
  // path.
  auto keep = [&](const char* name, SceneStreamResult r) {
    errors.emplace_back(name, r ? std::string("opened") : r.error());
  };
  keep("session", open_session_stream(disc, 4, save, 1, 1, requests));
  keep("gate", open_gate_stream(disc, 1, 2, 0, save, 1, requests));
  keep("loose", open_loose_stream(disc, "STREAM/STRT.BIN", {}, requests));
  keep("event without archive", start_stream(disc, nullptr, 4, 1, save, {5, 0}, 1, requests));
  for (const auto& [name, error] : errors) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(error.starts_with(disc.string() + ": ")) << error;
  }
  // All four openers were given this same vector, so one check covers them.
  EXPECT_TRUE(requests.empty());
}

TEST(SceneStreamOpen, ExtraFilesComeByKindAndAMissingOneNamesTheStream) {
  EXPECT_EQ(extra_stream_files(0).size(), 2u);
  EXPECT_EQ(extra_stream_files(1)[1], "str8001e");
  EXPECT_EQ(extra_stream_files(2).size(), 3u);
  EXPECT_TRUE(extra_stream_files(3).empty());
  const ArchiveRef archive = test::effect_archive({{"other.qrs", test::xeffect_qrs()}});
  // The archive holds neither str8000e nor str8001e. The load stops with an error that names
  // str8000e, and the 33 passed in is there just to be named in it.
  auto files = load_extra_files(*archive, 1, 33);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "stream 33: not found: str8000e");
}

TEST(SceneStreamOpen, TheOptionsComeFromTheSave) {
  SaveData save = SaveData::zeroed();
  save.set_u16(33808, 0x0060);
  // The byte is 7 and the option comes out as 1, so parody is a flag and not a copy of the byte.
  // The 16-bit value above it does come through unchanged, as skip_buttons.
  save.set_u8(33835, 7);
  const stream::StreamOptions plain = save_stream_options(save);
  EXPECT_EQ(plain.skip_buttons, 0x0060u);
  EXPECT_EQ(plain.parody, 1);
  EXPECT_EQ(plain.picture_found, 0);
  EXPECT_EQ(plain.skip_any_scene, 0);
  // No cover in an archive without "xeffect": the stream opens without one.
  EXPECT_EQ(covered_stream_options(save, *test::effect_archive({{"other.qrs", test::xeffect_qrs()}})).picture_found, 0);
}

// The gate's stream is 107 on the first volume and 113 on the others; a failed open names
// it. The volumes' stream tables are empty, so each open fails once the volume is told.
TEST(SceneStreamOpen, TheGatesStreamNumberFollowsTheVolume) {
  TOVEL_NEED_TOOL("xorriso");
  std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> groups;
  for (int i = 0; i < 4; ++i) groups[{i, store::Group::Stream}] = test::record_bytes(tovel::Stream{});
  // Nothing names this object again: it works by being alive, so it has to stay in scope while the
  // streams are opened.
  const desktop::testing::StoreFiles store(std::move(groups));
  const auto dir = test::scratch_dir("scene_stream_gate");
  // Volume index 0 expects 107, and indexes 1 and 3 expect 113.
  for (const auto& [index, number] : {std::pair{0, 107}, std::pair{1, 113}, std::pair{3, 113}}) {
    SCOPED_TRACE(index);
    const Volume v = Volume::from_index(std::uint8_t(index));
    const GcmnRow row = test::manifest_disc_row(v);
    // The known row is made from the same volume as the disc written below, so the disc can be
    // told as that volume and the open gets as far as choosing a stream number.
    set_known_gcmn_for_tests({&row, 1});
    const auto iso = dir / fmt::format("vol{}.iso", index);
    ASSERT_TRUE(test::manifest_series_disc(v).write(iso));
    std::vector<ModeRequest> requests;
    auto opened = open_gate_stream(iso, 1, 2, 0, SaveData::zeroed(), 1, requests);
    // The row is taken back before the result is checked, because a failing ASSERT returns at once
    // and would leave it set for the tests that follow.
    set_known_gcmn_for_tests({});
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with(fmt::format("stream {} (the gate murk): ", number))) << opened.error();
    EXPECT_TRUE(requests.empty());
  }
}

// A loose stream that opens silences the voice and the movie sound first, plays its
// frames, and once ended gives no frame and stops the movie sound on every step.
TEST(SceneStreamOpen, AnOpenedStreamStartsBySilencingAndPlaysToItsEnd) {
  TOVEL_NEED_TOOL("xorriso");
  std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> groups;
  // The stream table is empty here as well, yet the open succeeds: a loose stream is found through
  // its archive's entries and not through the table.
  groups[{0, store::Group::Stream}] = test::record_bytes(tovel::Stream{});
  const desktop::testing::StoreFiles store(std::move(groups));
  const Volume v = Volume::from_index(0);
  const GcmnRow row = test::manifest_disc_row(v);
  set_known_gcmn_for_tests({&row, 1});
  test::IsoTree tree = test::manifest_series_disc(v);
  // The archive has to be in the tree before the image is written, since the file is read back
  // from that image below.
  tree.file("STREAM/STRT.BIN", test::loose_archive({{"str0100e", "str0100"}}, 12));
  const auto iso = test::scratch_dir("scene_stream_loose") / "loose.iso";
  ASSERT_TRUE(tree.write(iso));
  auto source = open_disc_source(iso);
  ASSERT_TRUE(source);
  auto bytes = source->read("STREAM/STRT.BIN");
  ASSERT_TRUE(bytes);
  auto members = stream::scan_loose_archive(*bytes);
  ASSERT_TRUE(members);
  // The entries are copied out of the grouping's temporary result, and at() throws if the scan
  // gave no group. They come from the same bytes the opener will read, so they match the archive
  // on the disc.
  const auto group = stream::group_loose_streams(*members).at(0).entries;
  std::vector<ModeRequest> requests;
  auto opened = open_loose_stream(iso, "STREAM/STRT.BIN", group, requests);
  set_known_gcmn_for_tests({});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(stream_request_texts(requests), (std::vector<std::string>{"VoiceStop", "MovieAudioStop"}));
  EXPECT_EQ(opened->number, 0u);
  EXPECT_EQ(opened->player.stream, stream::kLooseStream);  // 47 in the player's requests and lines
  // With this off, the music requests of the player are dropped when its steps are converted.
  EXPECT_FALSE(opened->music);
  requests.clear();
  // The limit makes a stream that never ends fail the test and not hang it: the loop then leaves
  // with frames at 100 and the EXPECT_LT below fails.
  int frames = 0;
  while (step_stream(*opened, PadFrame{}, requests) && frames < 100) ++frames;
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 100);
  // The step that ended the loop has already added a stop, so the list is emptied to show that one
  // more step adds exactly one.
  requests.clear();
  EXPECT_FALSE(step_stream(*opened, PadFrame{}, requests));
  EXPECT_EQ(stream_request_texts(requests), std::vector<std::string>{"MovieAudioStop"});
  // A failed open adds nothing.
  std::vector<ModeRequest> none;
  // The row is set again so that the disc is still recognised and the missing file is what makes
  // this open fail.
  set_known_gcmn_for_tests({&row, 1});
  EXPECT_FALSE(open_loose_stream(iso, "STREAM/NONE.BIN", group, none));
  set_known_gcmn_for_tests({});
  EXPECT_TRUE(none.empty());
}

// Every opener over one table stream whose header asks for its music at the start and
// whose scene changes the music on frame 2: each open silences the voice and the movie
// sound first, and only an event script's stream lets the music reach the driver.
TEST(SceneStreamOpen, EachOpenerPlaysATableStreamAndOnlyEventScriptsPassItsMusicOn) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = test::table_stream_disc(test::scratch_dir("scene_stream_table"), 12, 20);
  ASSERT_FALSE(d.iso.empty());
  const desktop::testing::StoreFiles store(d.groups);
  // This scope is given a pointer to d.row, so d must be declared before it and outlive it.
  const test::KnownGcmnScope known({&d.row, 1});
  const SaveData save = SaveData::zeroed();
  const StreamGame game{5, 3};
  using Open = std::function<SceneStreamResult(std::vector<ModeRequest>&)>;
  struct Case {
    const char* name;
    // Wrapping each opener in one signature lets a single loop drive them all. The lambdas capture
    // by reference, so the disc, the save and the game values must live as long as the table.
    Open open;
    // The two flags vary apart: an event script's stream without an archive passes its music on
    // but makes no effect world, and the session's does neither.
    bool music, effect_world;
  };
  const std::vector<Case> cases = {
      {"the area's", [&](auto& r) { return open_area_stream(d.iso, *d.archive, 12, save, std::nullopt, 7, r); },
       false, true},
      {"a book's, kind 1", [&](auto& r) { return open_field_stream(d.iso, *d.archive, 12, 1, save, 7, r); }, false,
       true},
      {"the desktop's", [&](auto& r) { return open_desktop_stream(d.iso, *d.archive, 12, save, 1, r); }, false, true},
      {"an event script's with the archive",
       [&](auto& r) { return start_stream(d.iso, d.archive.get(), 12, 2, save, game, 7, r); }, true, true},
      {"an event script's without it", [&](auto& r) { return start_stream(d.iso, nullptr, 12, 0, save, game, 7, r); },
       true, false},
      {"the session's", [&](auto& r) { return open_session_stream(d.iso, 12, save, 1, 1, r); }, false, false},
  };
  // The filter goes in first, and what earlier tests logged is then thrown away, so the counts
  // below start from nothing. Each row takes the log again, which keeps its warnings from the next
  // row.
  keep_stream_warnings();
  (void)log::ConsoleLog::take();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ModeRequest> requests;
    auto opened = c.open(requests);
    ASSERT_TRUE(opened) << opened.error();
    // This is the whole list, so the header's music is not sent by the open itself. It comes with
    // the steps below.
    EXPECT_EQ(stream_request_texts(requests), (std::vector<std::string>{"VoiceStop", "MovieAudioStop"}));
    EXPECT_EQ(opened->number, 12u);
    EXPECT_EQ(opened->music, c.music);
    // The fixture's volume has no effect tables: an opener that makes the effect world
    // says so once and plays without it.
    const auto warnings = log::ConsoleLog::take();
    EXPECT_FALSE(opened->player.effects);
    EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string& w) { return w.find("the stream's effects: ") != std::string::npos; }),
              c.effect_world ? 1 : 0)
        << ::testing::PrintToString(warnings);
    requests.clear();
    int frames = 0;
    while (step_stream(*opened, PadFrame{}, requests) && frames < 100) ++frames;
    // More than 15 frames means the run got past the music change on frame 2, so a missing
    // StreamBgm cannot be put down to a stream that stopped early.
    EXPECT_GT(frames, 15);
    EXPECT_LT(frames, 100);
    const auto texts = stream_request_texts(requests);
    // Matching is by prefix because a request's values may follow its kind in the text.
    const auto named = [&](std::string_view kind) {
      return std::ranges::count_if(texts, [&](const std::string& t) { return t.starts_with(kind); });
    };
    EXPECT_EQ(named("StreamMusic"), c.music ? 1 : 0) << ::testing::PrintToString(texts);
    EXPECT_EQ(named("StreamBgm"), c.music ? 1 : 0) << ::testing::PrintToString(texts);
    // The last step gives no frame but still adds its stop, so that is what the list ends with.
    EXPECT_EQ(texts.back(), "MovieAudioStop");
  }
}

// A drain's cover palette that the extra files do not have is said once; the stream
// opens as it would without it.
TEST(SceneStreamOpen, AnUnknownCoverPaletteWarnsAndTheStreamOpensUnchanged) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = test::table_stream_disc(test::scratch_dir("scene_stream_cover"), 12, 20);
  ASSERT_FALSE(d.iso.empty());
  const desktop::testing::StoreFiles store(d.groups);
  const test::KnownGcmnScope known({&d.row, 1});
  keep_stream_warnings();
  (void)log::ConsoleLog::take();
  std::vector<ModeRequest> requests;
  // The first name is the file and the other two are palettes looked for in it, as the warning
  // expected below spells out.
  const CoverPalette cover{"str8000e", "OBJ_cover", "OBJ_cover_b"};
  auto opened = open_area_stream(d.iso, *d.archive, 12, SaveData::zeroed(), cover, 7, requests);
  ASSERT_TRUE(opened) << opened.error();
  const auto warnings = log::ConsoleLog::take();
  // The whole line is matched and counted, so other warnings may stand beside it: this opener also
  // warns about its missing effects on this fixture.
  EXPECT_EQ(std::ranges::count(warnings, std::string("WARN: the cover's palette: no str8000e::OBJ_cover or OBJ_cover_b")), 1)
      << ::testing::PrintToString(warnings);
  EXPECT_EQ(stream_request_texts(requests), (std::vector<std::string>{"VoiceStop", "MovieAudioStop"}));
  // front() on an empty list is undefined, so this has to stop the test first. The empty
  // replacements then show that the unknown palette left that file's colours alone.
  ASSERT_FALSE(opened->player.files.empty());
  EXPECT_TRUE(opened->player.files.front().replacements.empty());
}

}  // namespace
}  // namespace tovel
