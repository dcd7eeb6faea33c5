/*
 * Runs the audio screen on small made-up tables of tracks and movies, and checks its lists, the
 * codes it sends to the menu and the timing of its fades. AudioRun unlocks the tracks and movies
 * in the save, builds the lists and opens the screen; after that one frame brings up the mode
 * menu, where confirm leads to the tracks and down then confirm to the movies. The codes a step
 * sends are compared in order, so tests clear the rig's record just before the step they look at.
 */
#include "tovel/desktop/audio.h"

#include <gtest/gtest.h>

#include <string>

#include "app_kit.h"
#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// Eleven lines, the number AudioScreen::make asks for. The texts all differ, so one can't pass for
// another.
const std::vector<std::string_view> kHelp = {"h0", "h1 vol ", " h2", "h3", "h4", "h5", "h6",
                                             "locked", "movie", "h9", "h10"};

// Track i plays music i + 1 and movie j is stream 100 + j, so a code that carried the list index
// instead of the table's number would fail the comparisons.
DesktopTables audio_tables(std::size_t tracks, std::size_t movies = 3) {
  DesktopTables t;
  for (std::size_t i = 0; i < tracks; ++i)
    t.waves.push_back(JukeboxRow{"Track", 0, 0, 0, std::vector<std::string_view>{"about", "it"},
                                 std::int32_t(i + 1)});
  for (std::size_t j = 0; j < movies; ++j)
    t.streams.push_back(StreamRow{"Movie", std::vector<std::string_view>{"first", "second"}, std::int32_t(100 + j)});
  t.stream_volumes = {1, 2};  // movie 0 of volume 1, 1 of volume 2, the rest of volume 3
  t.audio_snd_mode = "Sound";
  t.audio_str_mode = "Movie";
  t.audio_lock = kHelp;
  return t;
}

// Sets 32 bits for each word: three words unlock 96 tracks, five unlock 160 movies, more than the
// tables here hold.
void unlock_all(SaveData& save, std::size_t base, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) save.set_u32(base + 4 * w, 0xFFFFFFFFu);
}

// The screen is made from rig.files and rig.ctx, so rig must stay declared first. The body then
// writes the save before build_lists, which reads the unlock bits from it.
struct AudioRun {
  AppRig rig;
  AudioScreen screen;
  explicit AudioRun(const DesktopTables& t, std::int8_t unlocked = 4, bool parody = false) : screen(make(t)) {
    unlock_all(*rig.ctx.save, kTrackBits, 3);
    unlock_all(*rig.ctx.save, kMovieBits, 5);
    rig.ctx.save->set_u8(kVolumeCounterByte, std::uint8_t(unlocked));
    rig.ctx.save->set_u8(kParodyByte, parody ? 1 : 0);
    screen.build_lists(rig.ctx);
    DesktopContext c = rig.context();
    screen.open(c);
  }
  AudioScreen make(const DesktopTables& t) { return *AudioScreen::make(t, rig.files, rig.ctx); }
  std::int32_t frame(const PadState& pad = {}) {
    return rig.frame_of(screen, pad);
  }
};

TEST(AudioScreen, ListsTheUnlockedTracksAndTrackFiftyLast) {
  struct Case {
    const char* name;
    std::size_t tracks;
    std::size_t first_bits;  // tracks 0..n-1 unlocked
    // Track 50 is listed whenever the table has it, with or without its bit: three bits give the
    // four entries 0, 1, 2 and 50. Tracks after 50 are never listed, so sixty unlocked tracks
    // still give 51 entries.
    std::size_t listed, last;
  } kCases[] = {
      {"sixty tracks", 60, 96, 51, 50},
      {"fifty-one tracks", 51, 96, 51, 50},
      {"a few unlocked of sixty", 60, 3, 4, 50},
      {"fifty tracks have no track 50", 50, 96, 50, 49},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AppRig rig;
    SaveData& save = *rig.ctx.save;
    for (std::size_t i = 0; i < c.first_bits; ++i)
      save.set_u32(kTrackBits + 4 * (i / 32), save.u32_at(kTrackBits + 4 * (i / 32)) | 1u << (i % 32));
    AudioScreen s = *AudioScreen::make(audio_tables(c.tracks), rig.files, rig.ctx);
    s.build_lists(rig.ctx);
    ASSERT_EQ(s.track_list.size(), c.listed);
    EXPECT_EQ(s.track_list.back(), c.last);
    for (std::size_t i = 0; i + 1 < s.track_list.size(); ++i) EXPECT_EQ(s.track_list[i], i);
  }
}

TEST(AudioScreen, MoviesTakeTheVolumeOfTheirBound) {
  AudioRun run(audio_tables(2, 4));
  // The stream volumes are upper bounds on the movie's index: 0 is below 1 and gets volume 1, 1 is
  // below 2 and gets volume 2, and whatever is past both bounds gets volume 3.
  EXPECT_EQ(run.screen.movie_list,
            (std::vector<std::pair<std::size_t, std::int32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 3}}));
}

TEST(AudioScreen, PickingATrackChangesTheMusicUnlessItPlays) {
  AudioRun run(audio_tables(5));
  run.rig.ctx.save->set_u8(kMusicByte, 0);
  EXPECT_EQ(run.frame(), 2);
  run.frame(pressed(kAppConfirm));
  ASSERT_EQ(run.screen.state, AudioScreen::kSoundList);
  run.rig.codes.clear();
  // Track 0's music is 1, which differs from the music playing (0).
  run.frame(pressed(kAppConfirm));
  // One press sends the sound, the change of music and the withdrawal of the menu permission, in
  // this order, and the save's music byte follows at once.
  ASSERT_EQ(run.rig.codes.size(), 3u);
  EXPECT_EQ(run.rig.codes[0], (MenuCode{.code = kCodeSound, .a = kSoundConfirm}));
  EXPECT_EQ(run.rig.codes[1], (MenuCode{.code = kCodeMusic, .b = 1, .c = 0}));
  EXPECT_EQ(run.rig.codes[2], (MenuCode{.code = kCodeMenuPermission, .flag = 0}));
  EXPECT_EQ(run.rig.ctx.save->u8_at(kMusicByte), 1);
  run.rig.codes.clear();
  // The next frame ignores the pad and lets the menu open again.
  run.frame(pressed(kPadDown | kAppConfirm));
  EXPECT_EQ(run.rig.codes, (std::vector<MenuCode>{{.code = kCodeMenuPermission, .flag = 1}}));
  // Down was pressed together with confirm in that frame; the cursor still at 0 shows that neither
  // was read.
  EXPECT_EQ(run.screen.cursor, 0);
  run.rig.codes.clear();
  // The track that plays: sound 4 only.
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.rig.codes, (std::vector<MenuCode>{{.code = kCodeSound, .a = kSoundConfirm}}));
}

TEST(AudioScreen, TheModeMenuRefusesMoviesInParodyMode) {
  struct Case {
    const char* name;
    bool parody;
    std::uint32_t state, sound;
  } kCases[] = {{"normal", false, AudioScreen::kMovieList, kSoundConfirm},
                {"parody", true, AudioScreen::kModeMenu, kSoundRefusal}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AudioRun run(audio_tables(5), 4, c.parody);
    run.frame();
    run.frame(pressed(kPadDown));
    // Choice 2 is the movie list. In parody mode the choice can still be reached, and it is the
    // confirm that is refused, with its own sound and no change of state.
    EXPECT_EQ(run.screen.mode_choice, 2);
    run.frame(pressed(kAppConfirm));
    EXPECT_EQ(run.screen.state, c.state);
    EXPECT_EQ(run.rig.sounds(), (std::vector<std::uint32_t>{kSoundStep, c.sound}));
  }
}

TEST(AudioScreen, ALockedMovieIsGreyShowsItsHelpAndDoesNotStart) {
  AudioRun run(audio_tables(2, 3), 1);  // movies of volumes 2 and 3 are locked
  run.frame();
  run.frame(pressed(kPadDown));
  run.frame(pressed(kAppConfirm));
  run.frame(pressed(kPadDown));
  ASSERT_EQ(run.screen.cursor, 1);
  run.rig.codes.clear();
  // New layers make the dump below hold this one frame, without the rows drawn while moving
  // through the menus.
  run.rig.layers = Layers();
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.screen.movie_counter, -1);
  EXPECT_TRUE(run.rig.codes.empty());
  // Rows 1 and 2 in colour entry 0 (0, 0, 0); row 0 and the help lines in entry 7.
  const std::string dump = dump_layers(run.rig.layers);
  EXPECT_NE(dump.find("rgba 0,0,0,"), std::string::npos) << dump;
  EXPECT_NE(dump.find("rgba 7,14,21,"), std::string::npos) << dump;
}

TEST(AudioScreen, AMovieFadesOutForThirtyFramesThenIsAskedForAndFadesBack) {
  AudioRun run(audio_tables(2, 3));
  run.rig.ctx.save->set_u8(kMusicByte, 7);
  AudioScreen fresh = run.make(audio_tables(2, 3));
  // The screen was made before the music byte was set to 7. A second screen, made after it,
  // supplies the current_music that the movie request is expected to carry.
  run.screen.current_music = fresh.current_music;
  run.frame();
  run.frame(pressed(kPadDown));
  run.frame(pressed(kAppConfirm));
  run.rig.codes.clear();
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.screen.fade.flag, 1);
  EXPECT_EQ(run.screen.fade.to, 0x80000000u);
  EXPECT_EQ(run.rig.permissions(), (std::vector<std::uint8_t>{0}));
  int frames = 0;
  while (run.screen.state != AudioScreen::kMovie && frames < 100) run.frame(), ++frames;
  // The frame that took the confirm was the first of the thirty, so 29 more bring the screen to
  // kMovie.
  EXPECT_EQ(frames, 29);
  run.rig.codes.clear();
  run.frame();
  // 100 is the stream number of movie 0, and 7 is the music from the save.
  EXPECT_EQ(run.rig.codes, (std::vector<MenuCode>{{.code = kCodeMovie, .a = 100, .b = 7}}));
  EXPECT_EQ(run.screen.fade.from, 0x80000000u);
  frames = 0;
  while (run.screen.state == AudioScreen::kMovie && frames < 100) run.frame(), ++frames;
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(run.rig.permissions().back(), 1);
  EXPECT_EQ(run.screen.movie_counter, -1);
  // The desktop's fade runs over 30 frames.
  Layers layers;
  frames = 0;
  while (run.screen.fade.flag && frames < 100) run.screen.draw_fade(layers), ++frames;
  // The loop also counts the call that clears the flag, hence 31 calls for a fade of 30 frames.
  EXPECT_EQ(frames, 31);
}

TEST(AudioScreen, ClosingTakesTwoFrames) {
  AudioRun run(audio_tables(2));
  run.frame();
  EXPECT_EQ(run.frame(pressed(kAppCancel)), 6);
  // The cancel frame and the next one both return 6, the value of the open screen; -1 comes with
  // the second frame after the cancel, when the state is back at kSetUp and the cursor sprite is
  // gone.
  EXPECT_EQ(run.frame(), 6);
  EXPECT_EQ(run.frame(), -1);
  EXPECT_EQ(run.screen.state, AudioScreen::kSetUp);
  EXPECT_FALSE(run.screen.cursor_sprite.has_value());
}

TEST(AudioScreen, AShortHelpListFailsTheScreen) {
  AppRig rig;
  DesktopTables t = audio_tables(1);
  t.audio_lock.resize(10);
  const auto s = AudioScreen::make(t, rig.files, rig.ctx);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().display(), "format: Desktop.audio_lock has 10 lines, the audio screen needs 11");
}

TEST(AudioScreen, TheCursorWrapsWithTheLastTenShown) {
  AudioRun run(audio_tables(14));
  run.frame();
  run.frame(pressed(kAppConfirm));
  run.frame(pressed(kPadUp));
  // Fourteen tracks have the indices 0 to 13. Up from 0 wraps to 13, and the ten rows shown then
  // start at 4.
  EXPECT_EQ(run.screen.cursor, 13);
  EXPECT_EQ(run.screen.top, 4);
  run.frame(released(kPadUp));
  run.frame(pressed(kPadDown));
  EXPECT_EQ(run.screen.cursor, 0);
  EXPECT_EQ(run.screen.top, 0);
  // Held down: one step at once, then after 30 frames, then every 7.
  std::vector<int> moves;
  // The press above was the step made at once, so frame 1 of this loop is the first frame of
  // holding. Moves then come at 30, 30 + 7 and 37 + 7; the next would be at 51, after the loop.
  for (int f = 1; f <= 45; ++f) {
    const std::int32_t before = run.screen.cursor;
    run.frame(repeating(kPadDown));
    if (run.screen.cursor != before) moves.push_back(f);
  }
  EXPECT_EQ(moves, (std::vector<int>{30, 37, 44}));
}

}  // namespace
}  // namespace tovel::desktop
