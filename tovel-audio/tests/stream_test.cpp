// The stream slot (BGM.BIN tracks, cut-scene and movie samples), the voice and skill-word
// choices over synthetic voice tables, and the cut-scenes' music rules.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "iso_builder.h"
#include "plan_text.h"
#include "test_driver.h"

namespace tovel::audio {
namespace {

using test::plan_text;

// Pulls n frames straight from the stream slot, before any volume is applied. Each call advances
// the slot, so a second take() goes on where the first stopped.
std::vector<std::pair<std::int16_t, std::int16_t>> take(SoundState& s, int n) {
  std::vector<std::pair<std::int16_t, std::int16_t>> out;
  for (int i = 0; i < n; ++i) {
    const StereoFrame f = s.stream_next();
    out.emplace_back(f.left, f.right);
  }
  return out;
}

TEST(Stream, ALoopingTrackWithAnOddSampleNeverPlaysIt) {
  auto m = test::make_driver();
  SoundState& s = test::state(*m.driver);
  // Two samples make a frame, so the fifth has no partner. The loop must wrap after the second
  // frame; reading on would pair it with data past the end or swap left and right from then on.
  s.stream = StreamSamples{{1, 2, 3, 4, 5}, 0, true};
  using P = std::pair<std::int16_t, std::int16_t>;
  EXPECT_EQ(take(s, 4), (std::vector<P>{{1, 2}, {3, 4}, {1, 2}, {3, 4}}));
  s.stream = StreamSamples{{1, 2, 3}, 0, false};
  // Set to something other than 0 so that the check below shows the end of the stream clearing it.
  s.spu->input_volume_left = 0x7FFF;
  // A track that does not loop gives its one whole frame and then silence. Reaching the end also
  // empties the slot, so its owner can tell that nothing is playing.
  EXPECT_EQ(take(s, 2), (std::vector<P>{{1, 2}, {0, 0}}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.stream));
  EXPECT_EQ(s.spu->input_volume_left, 0);
}

TEST(Stream, CutSceneBlocksExtendAPlainStreamAndReplaceALoopingOne) {
  struct Case {
    const char* name;
    StreamSlot before;
    std::vector<std::int16_t> samples;
    // The read position expected afterwards. It is kept when samples are added to a plain stream,
    // since the earlier ones are still being played, and goes back to 0 when the stream is
    // replaced.
    std::uint64_t pos;
  } kCases[] = {
      {"after a track ended", std::monostate{}, {7, 8}, 0},
      {"over a plain stream", StreamSamples{{1, 2, 3, 4}, 2, false}, {1, 2, 3, 4, 7, 8}, 2},
      {"over a looping track", StreamSamples{{1, 2, 3, 4}, 2, true}, {7, 8}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = test::make_driver();
    SoundState& s = test::state(*m.driver);
    s.stream = c.before;
    // The new block is not looping whatever was there before, and the input volume is raised to
    // full, which matters after a track's end has set it to 0.
    m.driver->stream_pcm({7, 8});
    const auto* now = std::get_if<StreamSamples>(&s.stream);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->samples, c.samples);
    EXPECT_EQ(now->pos, c.pos);
    EXPECT_FALSE(now->loop);
    EXPECT_EQ(s.spu->input_volume_right, 0x7FFF);
  }
}

TEST(Stream, MovieAudioStopMutesAVoiceButLeavesItDecoding) {
  auto m = test::make_driver();
  SoundState& s = test::state(*m.driver);
  // The result of create() is dereferenced unchecked, so the data has to be acceptable to it: here
  // 0x8000 zero bytes with the same length passed along.
  s.stream = *VoiceWord::create(std::vector<std::uint8_t>(0x8000), 0x8000);
  s.spu->input_volume_left = s.spu->input_volume_right = 0x6FFF;
  m.driver->movie_audio_stop();
  EXPECT_TRUE(std::holds_alternative<VoiceWord>(s.stream));
  EXPECT_EQ(s.spu->input_volume_left, 0);
  // Stopping the music leaves a voice in the slot alone. Once movie samples have replaced the
  // voice, the same call does empty the slot.
  m.driver->bgm_stream_stop();
  EXPECT_TRUE(std::holds_alternative<VoiceWord>(s.stream));
  m.driver->movie_audio({5, 6});
  EXPECT_TRUE(std::holds_alternative<StreamSamples>(s.stream));
  m.driver->bgm_stream_stop();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.stream));
}

class BgmDisc : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one image and must not change it. Without
  // xorriso it returns early and leaves ok_ false.
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    image_ = test::scratch_dir("bgm_stream") / "bgm.iso";
    test::IsoTree tree;
    test::Bytes track(64);
    // The byte at offset n has the value n, so an expected sample shows where it was read: the one
    // at offset 4 is 0x0504 in little-endian order.
    for (std::size_t i = 0; i < track.size(); ++i) track[i] = std::uint8_t(i);
    tree.file("VOICE/BGM.BIN", track);
    ok_ = tree.write(image_).has_value();
  }
  void SetUp() override {
    // The tool check comes before the assertion, because ok_ is also false when the tool is absent
    // and the test would then fail for the wrong reason.
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_);
  }
  static inline std::filesystem::path image_;
  static inline bool ok_ = false;
};

TEST_F(BgmDisc, ATrackIsReadIntoTheSlotOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::uint64_t track;
    bool disc;
    std::string error;
  } kCases[] = {
      {"a looping track of 5 samples and a byte", 0, true, ""},
      {"past the table", 4, true, "BGM.BIN track 4"},
      {"no disc", 0, false, "the disc image"},
      {"past the file", 1, true, "BGM.BIN track 1 runs past the file"},
      {"a negative offset", 2, true, "BGM.BIN track 2 runs past the file"},
      {"a negative size", 3, true, "BGM.BIN track 3 runs past the file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = test::make_driver({}, 0, [](SoundTable& t) {
      // The file is 64 bytes long. Row 0 covers bytes 4 to 14, which is five samples and an odd
      // byte that is dropped. Row 1 would end at 60 + 8 = 68. The other two have a negative offset
      // and a negative size, which must be refused and not converted to huge unsigned values.
      t.bgm = {BgmRow{4, 11, 0x10}, BgmRow{60, 8, 0}, BgmRow{-2, 8, 0}, BgmRow{0, -8, 0}};
      t.bgm[0].param = 0x21;
    });
    // Without this the path is left unset, which gives the "no disc" error even for a valid row.
    if (c.disc) m.driver->disc_path = image_;
    m.driver->volumes(256, 256, 128);
    auto done = m.driver->bgm_stream(c.track);
    SoundState& s = test::state(*m.driver);
    if (!c.error.empty()) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), c.error);
      // A track that could not be read leaves the slot empty, so no half-read stream is played.
      EXPECT_TRUE(std::holds_alternative<std::monostate>(s.stream));
      continue;
    }
    ASSERT_TRUE(done) << done.error();
    const auto* track = std::get_if<StreamSamples>(&s.stream);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->samples, (std::vector<std::int16_t>{0x0504, 0x0706, 0x0908, 0x0B0A, 0x0D0C}));
    EXPECT_TRUE(track->loop);
    // The music volume of 128 out of 256 scales the stream gain: (128 x 0x7FFF) >> 8 = 0x3FFF.
    EXPECT_EQ(s.spu->input_volume_left, 0x3FFF);
  }
}

TEST_F(BgmDisc, ATrackIsHeardThroughTheStreamCoreAndMasterVolumesFrameForFrame) {
  auto m = test::make_driver({}, 0, [](SoundTable& t) { t.bgm = {BgmRow{4, 11, 1}}; });
  m.driver->disc_path = image_;
  m.driver->volumes(256, 256, 160);
  ASSERT_TRUE(m.driver->bgm_stream(0));
  SoundState& s = test::state(*m.driver);
  // Left and right get different settings at different stages, so an exchange of the two channels
  // or of two stages would show in the output.
  s.spu->master_volume_left = 0x2000;
  s.spu->core1_input_volume_right = 0x1000;
  std::vector<std::int16_t> out(2 * 8);
  s.render(out);
  const std::int16_t track[] = {0x0504, 0x0706, 0x0908, 0x0B0A};
  // The stream volume is a plain gain, while core 1's input and the master go through
  // volume_factor(), which doubles the register value. For the first left sample, 1284 becomes 802
  // at the stream, 801 at core 1 and 400 at the master's half gain.
  const auto through = [](std::int32_t v, std::uint16_t stream, std::uint16_t core1, std::uint16_t master) {
    const std::int32_t c0 = std::clamp((v * std::int32_t{stream}) >> 15, -32768, 32767);
    const std::int32_t c1 = std::clamp((c0 * volume_factor(core1)) >> 15, -32768, 32767);
    return std::int16_t((c1 * volume_factor(master)) >> 15);
  };
  const std::uint16_t stream = std::uint16_t((160 * 0x7FFF) >> 8);
  for (std::size_t f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    // The 11 bytes hold two whole frames and a spare sample, so the output repeats every two
    // frames, which f % 2 follows.
    EXPECT_EQ(out[2 * f], through(track[2 * (f % 2)], stream, 0x3FFF, 0x2000));
    EXPECT_EQ(out[2 * f + 1], through(track[2 * (f % 2) + 1], stream, 0x1000, 0x3FFF));
  }
}

TEST(Stream, ABadImageGivesTheDiscsOwnError) {
  auto m = test::make_driver({}, 0, [](SoundTable& t) { t.bgm = {BgmRow{0, 8, 0}}; });
  const auto bare = test::scratch_dir("bgm_bare") / "bare.iso";
  // The image is 64 KiB of zeros, long enough to contain sector 16, so the error concerns what is
  // in the sector and not a short file. The temporary stream is closed at the end of this
  // statement, before the driver opens the path.
  std::ofstream(bare, std::ios::binary).write(std::string(0x10000, '\0').data(), 0x10000);
  m.driver->disc_path = bare;
  auto done = m.driver->bgm_stream(0);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("no primary volume descriptor at sector 16"), std::string::npos) << done.error();
}

// Requests collect in the driver state and have no effect until commit() turns them into a plan,
// whose text is compared. One commit stands for one frame.
struct Voices {
  SoundTable table = test::music_table();
  DriverState d{test::voice_tables(), 0};
  std::string commit() {
    Plan p;
    d.commit(table, p);
    return plan_text(p);
  }
};

TEST(Voices, AStopAfterAPlayInOneFrameIsAppliedAfterIt) {
  Voices v;
  v.d.voice(0, 1);
  v.d.voice_stop();
  EXPECT_EQ(v.commit(), "Voice(VOICE/A.BIN 8192 32768 6FFF6FFF) StopVoice");
  // A commit uses up the requests, so the next frame's plan is empty.
  EXPECT_EQ(v.commit(), "");
}

TEST(Voices, TwoVoicesInAFrameCarryTheLaterClipAndAThirdStillReplacesIt) {
  Voices v;
  v.d.voice(0, 0);
  v.d.voice(0, 1);
  v.d.voice(0, 2);
  // Both entries carry the clip of message 2, at 12288. Requests in one frame share a single clip
  // that the latest one overwrites, and the third request adds no further entry.
  EXPECT_EQ(v.commit(), "Voice(VOICE/A.BIN 12288 32768 6FFF6FFF) Voice(VOICE/A.BIN 12288 32768 6FFF6FFF)");
}

TEST(Voices, EachRequestFindsItsClip) {
  struct Case {
    const char* name;
    // Events from 0 up choose a list of clips and msg the clip within it. Negative events have
    // their own meaning: -100 for food and -5 for a field voice, while -1 and -6 find nothing.
    std::int32_t event, msg;
    bool english, parody;
    // Goes into talk[3]. With English on, message 2 of event -5 has a clip only when this flag is
    // set.
    std::int8_t talk3;
    // English changes the file to E.BIN. Where there is no English list the Japanese offset is
    // kept, 4096 for the first clip; food has its own offset, 33024 instead of 32768.
    const char* plan;
  } kCases[] = {
      {"event 0", 0, 0, false, false, 0, "Voice(VOICE/A.BIN 4096 32768 6FFF6FFF)"},
      {"no clip there", 0, 3, false, false, 0, ""},
      {"past the clips", 0, 4, false, false, 0, ""},
      {"a negative message", 0, -1, false, false, 0, ""},
      {"English falls back on the Japanese list", 0, 0, true, false, 0, "Voice(VOICE/E.BIN 4096 32768 6FFF6FFF)"},
      {"events 50 on", 50, 0, false, false, 0, "Voice(VOICE/A.BIN 20480 16 6FFF6FFF)"},
      {"parody", 0, 0, false, true, 0, "Voice(VOICE/A.BIN 24576 16 6FFF6FFF)"},
      {"no section", 100, 0, false, false, 0, ""},
      {"event -1", -1, 0, false, false, 0, ""},
      {"food", -100, 0, false, false, 0, "Voice(VOICE/A.BIN 32768 2 6FFF6FFF)"},
      {"food in English", -100, 0, true, false, 0, "Voice(VOICE/E.BIN 33024 2 6FFF6FFF)"},
      {"field voice", -5, 0, false, false, 0, "Voice(VOICE/A.BIN 28672 4 6FFF6FFF)"},
      {"field voice in English", -5, 0, true, false, 0, "Voice(VOICE/E.BIN 28928 4 6FFF6FFF)"},
      {"the English talk variant", -5, 2, true, false, 1, "Voice(VOICE/E.BIN 29440 4 6FFF6FFF)"},
      {"the talk flag unset", -5, 2, true, false, 0, ""},
      {"no such field voice", -6, 0, false, false, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Voices v;
    std::array<std::int8_t, 21> talk{};
    talk[3] = c.talk3;
    v.d.voice_options(c.english, c.parody, talk);
    v.d.voice(c.event, c.msg);
    EXPECT_EQ(v.commit(), c.plan);
  }
}

TEST(Voices, SkillWordsQueueTheFirstThreeAndThenTheLatest) {
  Voices v;
  for (std::int16_t c = 0; c < 5; ++c) v.d.skill_words(false, 1, c, 200 + c, false);
  // The count stops at 3 while requests keep coming. The fourth and fifth both go into entry 3, so
  // character 3 is overwritten by character 4 and the queue needs one entry beyond its count.
  EXPECT_EQ(v.d.skill_word_count, 3);
  EXPECT_EQ(v.d.skill_words_queue[2].char_id, 2);
  EXPECT_EQ(v.d.skill_words_queue[3].char_id, 4);

  struct Case {
    const char* name;
    bool event_running;
    // Types 1 and 4 are accepted and 2 is not.
    std::uint32_t char_type;
    // 303 is the highest value accepted. A negative value still enters the queue.
    std::int32_t sid;
    bool queued;
  } kCases[] = {{"an event runs", true, 1, 0, false},  {"sid 304", false, 1, 304, false},
                {"sid 303", false, 4, 303, true},      {"a negative sid", false, 1, -1, true},
                {"not a character", false, 2, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Voices w;
    w.d.skill_words(c.event_running, c.char_type, 1, c.sid, false);
    EXPECT_EQ(w.d.skill_word_count, c.queued ? 1 : 0);
  }
}

TEST(Voices, EachCharactersSkillWindow) {
  struct Case {
    std::int16_t c;
    bool t;
    std::int16_t s;
    std::uint8_t volume;
    bool english;
    std::int32_t clip;  // -1: none plays
  } kCases[] = {
      {0, false, 123, 0, false, 10},   {0, false, 112, 0, false, -1}, {0, true, 6, 0, false, 10},
      {4, false, 114, 0, false, 10},   {4, true, 60, 0, false, 10},   {5, true, 123, 0, false, 10},
      {8, true, 96, 0, false, 10},     {1, true, 33, 0, false, 10},   {9, false, 151, 0, false, 11},
      {16, true, 200, 0, false, 10},  {18, false, 0, 3, false, 11},  {20, true, 0, 3, false, 10},
      {18, false, 152, 3, true, 22},   {18, false, 6, 0, false, 10},  {19, false, 6, 0, false, 10},
      {19, false, 123, 3, false, 11},  {20, false, 123, 3, true, 20}, {20, true, 6, 3, true, 20},
      {21, false, 7, 0, false, 11},    {22, false, 100, 0, false, -1}, {-1, false, 100, 0, false, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("character {} t {} skill {} volume {}", c.c, c.t, c.s, c.volume));
    Voices v;
    v.d.volume_index = c.volume;
    v.d.english = c.english;
    v.d.game_started = true;
    v.d.game_area = 1;
    v.d.skill_words(false, 1, c.c, c.s, c.t);
    const std::string path = c.english ? "VOICE/SE.BIN" : "VOICE/S.BIN";
    // Clip n begins at 0x100 x n, so clip 10 is at 2560. The English setting changes the file and
    // not this rule.
    EXPECT_EQ(v.commit(), c.clip < 0 ? "" : fmt::format("Voice({} {} 64 6FFF6FFF)", path, 0x100 * c.clip));
    // A word that plays is removed from the queue, while one with no clip is still counted after
    // the commit.
    EXPECT_EQ(v.d.skill_word_count, c.clip < 0 ? 1 : 0);
  }
}

// A set with three sequences, binding volumes 100, 90, 80, the first playing.
struct Cut {
  SoundTable table = test::music_table();
  DriverState d{nullptr, 0};
  Cut() {
    Plan p;
    // The plan made by starting the music is thrown away, so the text that a test compares holds
    // only what its own command caused.
    d.request_bgm(table, table.wave[1], p);
  }
  std::string bgm(StrBgm c) {
    Plan p;
    d.stream_bgm(c, p);
    return plan_text(p);
  }
  std::string music(std::uint64_t num, std::int32_t size, bool after, StreamGame game = {}) {
    Plan p;
    d.stream_music(table, num, size, after, game, p);
    return plan_text(p);
  }
};

TEST(Stream, CutSceneMusicCommands) {
  struct Case {
    const char* name;
    StrBgm c;
    const char* plan;
    std::array<std::uint8_t, 3> modes;
    // The target of sequence 1's fade. Fading in with vol 128 gives 90 x 128 / 256 = 45, half of
    // the binding volume; the crossfade goes to the full 90.
    std::uint16_t target1;
  } kCases[] = {
      {"0 starts", {.sq = 1, .cmd = 0}, "Port(2=90) Start(1)", {0, 0, 0}, 0},
      {"1 stops and sets the port", {.sq = 0, .sq2 = -1, .vol = 128, .cmd = 1}, "Stop(0) Port(1=128)", {0, 0, 0}, 0},
      {"2 fades in", {.sq = 1, .time = 10, .vol = 128, .cmd = 2}, "Port(2=0) Start(1)", {0, kFadeTo, 0}, 45},
      {"3 fades and stops", {.sq = 0, .time = 10, .vol = 0, .cmd = 3}, "", {kFadeOutAndStop, 0, 0}, 0},
      {"4 crossfades", {.sq = 0, .sq2 = 1, .time = 0, .cmd = 4}, "Port(2=0) Start(1)", {kFadeOutAndStop, kFadeTo, 0}, 90},
      {"a negative sequence", {.sq = -1, .cmd = 0}, "", {0, 0, 0}, 0},
      {"another command", {.sq = 0, .cmd = 5}, "", {0, 0, 0}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Cut cut;
    // Sequence k uses port k + 1, so starting sequence 1 sets port 2. A fade-in sets the port to 0
    // before the start, so the sequence is not heard at full volume first. Command 1 writes its
    // volume to the port unscaled, as 128.
    EXPECT_EQ(cut.bgm(c.c), c.plan);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(cut.d.fades[k].mode, c.modes[k]) << k;
    EXPECT_EQ(cut.d.fades[1].target, c.target1);
  }
}

TEST(Stream, CutSceneStreamsFollowTheirNumbers) {
  struct Case {
    const char* name;
    std::uint64_t num;
    // Read here as bits: the rules for a stream's end need bit 1 and those for its start need bit
    // 0. The cases without the matching bit expect nothing to happen.
    std::int32_t size;
    bool after;
    // The volume index in force. The same stream number can give different results: the end of 113
    // in field 16 starts sequence 2 on index 1, but on index 0 it only fades the music.
    std::uint8_t volume;
    StreamGame game;
    const char* plan;
    std::array<std::uint8_t, 3> modes;
  } kCases[] = {
      {"3 ends: the music fades in", 3, 2, true, 0, {}, "", {kFadeTo, 0, 0}},
      {"3 ends without bit 1", 3, 1, true, 0, {}, "", {0, 0, 0}},
      {"3 ends in status 7", 3, 2, true, 0, {7, 0}, "", {0, 0, 0}},
      {"8 ends", 8, 2, true, 0, {}, "Stop(0)", {0, 0, 0}},
      {"12 ends", 12, 2, true, 0, {}, "Port(2=90) Start(1)", {0, 0, 0}},
      {"113 ends in field 16", 113, 2, true, 1, {0, 16}, "Port(3=80) Start(2)", {0, 0, 0}},
      {"113 on the first volume halves", 113, 2, true, 0, {0, 16}, "", {kFadeTo, 0, 0}},
      {"107 on the first volume", 107, 2, true, 0, {0, 16}, "Port(3=80) Start(2)", {0, 0, 0}},
      {"118 ends: halved", 118, 2, true, 1, {}, "", {kFadeTo, 0, 0}},
      {"8 starts", 8, 1, false, 0, {}, "Port(2=256) SyncSlots", {kFadeOutAndStop, 0, 0}},
      {"25 starts", 25, 1, false, 0, {}, "", {kFadeTo, 0, 0}},
      {"56 starts: crisis off", 56, 1, false, 0, {}, "SyncSlots", {kFadeOutAndStop, kFadeTo, 0}},
      {"57 starts", 57, 1, false, 0, {}, "", {0, kFadeOutAndStop, 0}},
      {"126 starts", 126, 1, false, 1, {}, "", {kFadeOutAndStop, 0, 0}},
      {"112 starts on the first volume", 112, 1, false, 0, {}, "", {kFadeTo, 0, 0}},
      {"112 starts elsewhere", 112, 1, false, 1, {}, "", {0, 0, 0}},
      {"8 starts without bit 0", 8, 2, false, 0, {}, "", {0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Cut cut;
    cut.d.volume_index = c.volume;
    EXPECT_EQ(cut.music(c.num, c.size, c.after, c.game), c.plan);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(cut.d.fades[k].mode, c.modes[k]) << k;
  }
  Cut halved;
  // On volume index 0 the end of stream 120 does nothing. The same object is used again with index
  // 2, where the music fades to half of its binding volume: 100 / 2 = 50.
  halved.music(120, 2, true);
  EXPECT_EQ(halved.d.fades[0].mode, 0);
  halved.d.volume_index = 2;
  halved.music(120, 2, true);
  EXPECT_EQ(halved.d.fades[0].target, 50);
}

TEST(Stream, TheEndOfStream13StopsTheAmbienceLoop) {
  Cut cut;
  cut.d.world_mode = 1;
  // 0xFF marks a free entry. Entries 1 and 2 are both in use, so the checks below can show that
  // entry 1 alone is released.
  cut.d.tobj_ids = {0xFF, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(cut.music(13, 2, true), "Queue(FD 10 02 3C 01 00 00)");
  EXPECT_EQ(cut.d.tobj_ids[1], 0xFF);
  EXPECT_EQ(cut.d.tobj_ids[2], 2);
  // World_mode began at 1 so that the return to 0 is seen as an effect of the stream's end and not
  // as the starting value.
  EXPECT_EQ(cut.d.world_mode, 0);
}

}  // namespace
}  // namespace tovel::audio
