// The player's per-scene work, over scenes already loaded: each scene is
// resident, so its end runs straight into the next one. A first ending kept past its scene
// until it is done, the pieces' sprite built once per effect file, value marks at their
// object or at the origin, a skip on the last frame, the music-change cursor, a scene that
// cannot start, and an actor whose effect file is not there.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "effect_fixture.h"
#include "qrs_builder.h"
#include "stream_builders.h"
#include "tovel/data/log.h"
#include "tovel/stream/opening.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

constexpr std::string_view kObjects[] = {"rock_a", "spark_b", "spark_c"};
constexpr std::int32_t kMarkCue = 0x8010, kMusicCue = 4;

// "_" first, so id 0 names no scene object; then the objects, object k keyed at
// (10 k, 20 k, 30 k) on frame 0, and a mark for every frame.
// With `actor`, a fourth object "fx" carries an effect sprite of 12 cells.
test::StreamBytes scene_bytes(std::string_view name, std::int32_t frames, bool actor) {
  test::StreamFileBuilder f{std::string(name)};
  (void)f.object("_");
  std::vector<std::int32_t> ids;
  for (const auto o : kObjects) ids.push_back(f.object(o));
  for (const auto id : ids) f.placed(id, 0, id);
  if (actor) {
    ids.push_back(f.object("fx"));
    f.actor(ids.back(), 12);
  }
  f.group(900, ids).frames(frames);
  for (std::int32_t t = 0; t < frames; ++t) {
    f.mark(std::uint32_t(t));
    if (t != 0) continue;
    for (const auto id : ids) {
      const float k = float(id);
      f.key(id, test::pose_words({10 * k, 20 * k, 30 * k}));
    }
  }
  f.mark(kEndMark);
  return f.build();
}

// An effect file holding the pieces' sprite "EFF_x001".
std::vector<std::uint8_t> piece_effect_file(std::string_view name) {
  test::QrsBuilder q{std::string(name)};
  (void)q.object("_");
  const std::int32_t sprite = q.object("EFF_x001");
  const auto [texture, clut] = q.indexed8("spark", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = sprite, .texture = texture, .flags = 1, .rect = {-8, -8, 8, 8}, .width = 4, .height = 4,
         .frames = {{0, 4096}}});
  return q.build();
}

struct SceneOf {
  std::string name;
  std::int32_t frames = 10;
  bool actor = false;
};

// A player of the scenes given, started on the first, with the fixture's effect world.
StreamPlayer resident_player(const std::vector<SceneOf>& scenes, SpecialTables tables = {},
                             ArchiveRef archive = test::xeffect_archive()) {
  StreamPlayer p;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const auto& s = scenes[i];
    auto qrs = desktop::QrsFile::parse(s.name, scene_bytes(s.name, s.frames, s.actor));
    if (!qrs) ADD_FAILURE() << qrs.error().display();
    p.files.push_back(StreamFile::make(s.name, qrs ? *qrs : desktop::QrsFile::empty()));
    StreamTableEntry e;
    e.name.assign(s.name.begin(), s.name.end());
    e.offset = std::int32_t(i * 2048);
    e.tag = kResidentTag;
    p.scenes.push_back(e);
    p.members.push_back({e, s.name});
  }
  p.specials = std::move(tables);
  p.archive = std::move(archive);
  p.stream = 12;
  p.options.skip_buttons = 0x0020;
  p.rng = 1;
  p.set_effects(test::fixture_stream_world());
  if (auto started = p.next_scene(); !started) ADD_FAILURE() << started.error().display();
  return p;
}

// Updates until the player is on scene `index`, at most `most` of them.
void play_to_scene(StreamPlayer& p, std::uint64_t index, int most = 100) {
  NoSceneHook hook;
  for (int i = 0; i < most && p.scene_index < index && p.state != kStreamEnded; ++i) (void)p.update({}, hook);
  ASSERT_EQ(p.scene_index, index);
}

EventEffect burst_of_two() {
  EventEffect e{};
  e.f12 = 1.0f;    // alpha
  e.f13 = -0.1f;   // its step
  e.f15 = 50.0f;
  e.w0 = 2;
  return e;
}

TEST(StreamPlayerScenes, AFirstEndingOutlivesItsSceneAndIsDroppedOnceDone) {
  SpecialTables t;
  t.ending_rows = {EventObj{500, std::string_view("spark_b"), burst_of_two(), std::nullopt}};
  auto p = resident_player({{"str0580", 5}, {"str0902", 40}}, t);
  ASSERT_TRUE(p.special && p.special->ending);
  play_to_scene(p, 1);
  ASSERT_TRUE(p.ending) << "the running first ending is kept when the next scene starts";
  EXPECT_EQ(p.ending->finish, 2);
  // Stepped with no cues: one frame clears it, one moves it on, two count down, and the
  // call that sees it done drops it.
  NoSceneHook hook;
  std::vector<int> states;
  for (int i = 0; i < 5; ++i) {
    (void)p.update({}, hook);
    states.push_back(p.ending ? p.ending->state : -1);
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 2, -1, -1}));
}

TEST(StreamPlayerScenes, ThePiecesSpriteIsBuiltOncePerEffectFile) {
  const ArchiveRef archive = test::effect_archive(
      {{"str0580e.qrs", piece_effect_file("str0580e")}, {"str0710e.qrs", piece_effect_file("str0710e")}});
  SpecialTables t;
  t.ending_rows = {EventObj{500, std::string_view("spark_b"), burst_of_two(), std::nullopt}};
  auto p = resident_player({{"str0580", 5}, {"str0710", 5}, {"str0710", 5}}, t, archive);
  NoSceneHook hook;
  const Vec4 at{std::bit_cast<std::uint32_t>(10.0f), 0, std::bit_cast<std::uint32_t>(-300.0f), ps2f::kOne};
  auto burst = [&](PieceSystem& pieces) { pieces.burst(burst_of_two(), at, p.rng); };
  ASSERT_TRUE(p.special && p.special->ending);
  burst(p.special->ending->pieces);
  (void)p.update({}, hook);
  EXPECT_EQ(p.piece_sprite_file, "str0580e");
  EXPECT_EQ(p.piece_sprite.found, kSpriteFound);

  play_to_scene(p, 1);
  ASSERT_TRUE(p.special && p.special->opening);
  burst(p.special->opening->pieces);
  (void)p.update({}, hook);
  EXPECT_EQ(p.piece_sprite_file, "str0710e");
  EXPECT_EQ(p.piece_sprite.found, kSpriteFound);

  // A second scene of the same effect file keeps the sprite as it is: marked missing
  // here, it would come back found if it were looked up again.
  p.piece_sprite.found = kSpriteMissing;
  play_to_scene(p, 2);
  ASSERT_TRUE(p.special && p.special->opening);
  burst(p.special->opening->pieces);
  (void)p.update({}, hook);
  EXPECT_EQ(p.piece_sprite_file, "str0710e");
  EXPECT_EQ(p.piece_sprite.found, kSpriteMissing);
}

TEST(StreamPlayerScenes, AValueMarkStartsAtItsObjectOrAtTheOriginWithoutOne) {
  auto p = resident_player({{"str0150", 30}});
  ASSERT_TRUE(p.special);
  ASSERT_FALSE(p.scene->id_to_index.contains(0));
  const auto free_before = p.effects->elements.free_slot();
  // Value 500 is str0150's mark of 160.0; the word names the object.
  p.scene->cues = {{2, 0, kMarkCue, 500}, {2, 2, kMarkCue, 500}};
  NoSceneHook hook;
  (void)p.update({}, hook);
  std::vector<std::string> effects;
  for (const auto& r : p.requests)
    if (std::holds_alternative<request::EffectAtObject>(r)) effects.push_back(describe(r));
  const std::int32_t value = std::bit_cast<std::int32_t>(160.0f);
  // A frame's marks are taken from the last.
  EXPECT_EQ(effects, (std::vector<std::string>{fmt::format("EffectAtObject 2 41a00000,42200000,42700000 {}", value),
                                               fmt::format("EffectAtObject 0 00000000,00000000,00000000 {}", value)}));
  EXPECT_NE(p.effects->elements.free_slot(), free_before);
}

// str0932 sets its flag only on frame 1700, which the skip's frame must reach: the next
// frame, but never past the last (1700 here).
TEST(StreamPlayerScenes, ASkipHandsTheNextFrameButNeverOnePastTheLast) {
  struct Case {
    std::uint32_t skipped_at;
    bool flagged;
  } kCases[] = {{1698, false}, {1699, true}, {1700, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.skipped_at);
    auto p = resident_player({{"str0932", 1701}});
    ASSERT_TRUE(p.special);
    ASSERT_EQ(p.scene->last_frame, 1700u);
    for (int i = 0; i < 2000 && p.scene->frame < c.skipped_at; ++i) p.scene->advance(p.files);
    ASSERT_EQ(p.scene->frame, c.skipped_at);
    p.scene->cues.clear();
    p.scene->fog = {};
    NoSceneHook hook;
    PadFrame pad;
    pad.pressed = 0x0020;
    (void)p.update(pad, hook);
    EXPECT_EQ(p.state, kStreamWaiting);
    EXPECT_EQ(p.scene->fog.present, c.flagged);
    EXPECT_EQ(p.scene->fog.slope, c.flagged ? 0x7F7FFFFFu : 0u);
  }
}

TEST(StreamPlayerScenes, TheMusicCursorMovesHoldsAndStopsAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<StreamBgmRow> rows;
    int cues;
    std::vector<std::string> want;
    std::uint64_t cursor;
  } kCases[] = {
      {"present records move on", {{5, 1, 2, 3, 4, 0}, {6, 0, 0, 0, 0, 1}}, 2,
       {"MusicChange 1 5,1,2,3,4,0 7 12", "MusicChange 1 6,0,0,0,0,1 7 12"}, 2},
      {"a negative record moves on", {{-1, 9, 9, 9, 9, 0}, {6, 0, 0, 0, 0, 1}}, 2,
       {"MusicChange 0 0,0,0,0,0,0 7 12", "MusicChange 1 6,0,0,0,0,1 7 12"}, 2},
      {"a negative record ending in 5 holds the cursor", {{-1, 9, 9, 9, 9, 5}, {6, 0, 0, 0, 0, 1}}, 3,
       std::vector<std::string>(3, "MusicChange 0 0,0,0,0,0,0 7 12"), 0},
      {"past the last record nothing moves", {{5, 1, 2, 3, 4, 0}}, 3,
       {"MusicChange 1 5,1,2,3,4,0 7 12", "MusicChange 0 0,0,0,0,0,0 7 12", "MusicChange 0 0,0,0,0,0,0 7 12"}, 1},
      {"no records raise nothing", {}, 2, {}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = resident_player({{"str0902", 60}});
    p.music_changes = c.rows;
    p.requests.clear();
    NoSceneHook hook;
    std::vector<std::string> got;
    for (int i = 0; i < c.cues; ++i) {
      p.scene->cues = {{7, 0, kMusicCue, 7}};
      (void)p.update({}, hook);
      for (const auto& r : std::exchange(p.requests, {}))
        if (std::holds_alternative<request::MusicChange>(r)) got.push_back(describe(r));
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(p.music_cursor, c.cursor);
  }
}

// The next scene's member is not among the stream's: the stream ends with the warning,
// under the loose streams' number, and its closing music.
TEST(StreamPlayerScenes, ASceneThatCannotStartEndsTheStreamWithItsWarning) {
  static const bool installed = (log::install(*log::Filter::parse("warn")), true);
  (void)installed;
  auto p = resident_player({{"str0902", 5}});
  StreamTableEntry missing;
  missing.name = {'s', 't', 'r', '0', '9', '9', '9'};
  missing.offset = 4096;
  p.scenes.push_back(missing);
  p.stream = kLooseStream;
  p.music_word = 2;
  (void)log::ConsoleLog::take();
  NoSceneHook hook;
  for (int i = 0; i < 20 && p.state != kStreamEnded; ++i) (void)p.update({}, hook);
  EXPECT_EQ(p.state, kStreamEnded);
  EXPECT_FALSE(p.scene);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: stream 47: not found: str0999"});
  ASSERT_FALSE(p.requests.empty());
  EXPECT_EQ(describe(p.requests.back()), "Music 1 47");
  const auto frame = p.update({}, hook);
  EXPECT_TRUE(frame.items.empty());
  EXPECT_EQ(frame.clear_colour, 0x80000000u);
}

// The actor's effect file is not in the member archive: it is looked for once and the
// actor goes without a sprite for the rest of the stream.
TEST(StreamPlayerScenes, AnActorWhoseEffectFileIsMissingIsLookedForOnceAndNeverDrawn) {
  auto p = resident_player({{"str0902", 20, true}});
  ASSERT_EQ(p.scene->actors.size(), 1u);
  NoSceneHook hook;
  for (int i = 0; i < 10; ++i) (void)p.update({}, hook);
  ASSERT_EQ(p.sprite_cache.size(), 1u);
  EXPECT_EQ(p.sprite_cache.begin()->second.found, kSpriteMissing);
  EXPECT_EQ(p.effects->files.find("str0902"), std::nullopt);
}

}  // namespace
}  // namespace tovel::stream
