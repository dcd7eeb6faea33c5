// The stream player over a synthetic disc: a stream of three scenes (one that cannot be
// skipped, one only START skips, a resident one that loops until it is skipped) played
// 400 frames with a scripted pad; each frame's state, clock, requests and a hash of the
// frame are the same on every run and equal tests/golden/player_trace_400.txt
// (TOVEL_UPDATE_GOLDEN=1 writes it). Then the open's and the update's edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "effect_fixture.h"
#include "fnv_hash.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "record_writer.h"
#include "scoped_state.h"
#include "stream_builders.h"
#include "tovel/data/stream_tables.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

using test::StreamBytes;

// The source root is a string literal joined at compile time, so the golden is found whatever
// directory the test is run from.
const std::string kPlayerGolden = TOVEL_SOURCE_ROOT "/tovel-stream/tests/golden/player_trace_400.txt";

// A kMark cue carries the id of box_a as its object, while the other codes carry the frame number
// there; see scene_file.
constexpr std::int32_t kSubtitle = 0x8001, kSubtitleOff = 0x8011, kMark = 0x8010, kMusic = 4;

// The defaults give 60 frames that end, silent and without an actor, so a test names just the
// parts it depends on.
struct SceneShape {
  std::uint32_t frames = 60;
  bool loops = false;
  bool audio = false;
  bool actor = false;  // an effect sprite of 12 cells on its own object
  // The list needs no frame order, since scene_file scans all of it for each frame. Cues that
  // share a frame are written in list order.
  std::vector<std::pair<std::uint32_t, std::pair<std::int32_t, std::int32_t>>> cues;  // frame, (code, value)
};

// Builds one scene in a fixed sequence: the objects and their group, the audio tables, the frame
// count, then for each frame its mark followed by its keys, audio command and cues. A closing mark
// ends the data. The poses depend on the frame number, so a clock that is off by one frame shows
// in the trace.
StreamBytes scene_file(std::string_view name, const SceneShape& shape) {
  test::StreamFileBuilder f{std::string(name)};
  const auto a = f.object("box_a"), b = f.object("box_b");
  const auto g = f.object("grp");
  // The 0 is a placeholder for scenes without an actor; the uses of fx below test the same flag.
  const auto fx = shape.actor ? f.object("fx") : 0;
  f.placed(a, 0, a).placed(b, a, b);
  if (shape.actor) f.actor(fx, 12).group(g, {a, b, fx});
  else f.group(g, {a, b});
  if (shape.audio) {
    f.audio(1, 0, 2, 3, {0x00010002u, 0x00030004u, 0x00050006u, 0x00070008u, 0x0009000Au, 0x000B000Cu});
    f.audio(2, 1, 1, 2, {0x11112222u, 0x33334444u});
  }
  f.frames(std::int32_t(shape.frames));
  for (std::uint32_t t = 0; t < shape.frames; ++t) {
    const float ft = float(t);
    f.mark(t);
    f.key(a, test::pose_words({ft, 0, 0}, {0, ft, 0}));
    f.key(b, test::pose_words({0, ft * 0.5f, 1}, {ft, 0, 0}, 0.5f));
    // The actor starts at z -400 and moves one unit further along -z each frame, reaching -419 on
    // frame 19. The sprite-count test relies on it staying in front of the camera.
    if (shape.actor) f.key(fx, test::pose_words({5, 0, -400 - ft}, {0, 0, ft}));
    // Commands fall on frames 5, 25, 45 and so on, five of them in a 90-frame scene. The frame
    // number is added into one word, so no two commands are alike.
    if (shape.audio && t % 20 == 5) f.command(0x2201, {0, 1, 2, 0x01000200u + t, 0x03000400u});
    for (const auto& [at, cue] : shape.cues)
      if (at == t) f.cue(cue.first == kMark ? a : std::int32_t(t), cue.first, cue.second);
  }
  // With the loop mark the scene never ends by itself, so a test that plays it needs a skip to get
  // past it.
  f.mark(shape.loops ? kLoopMark : kEndMark);
  return f.build();
}

// The offset and size must describe the member as it lies in the archive, so `at` has to be the
// value the archive builder returned for these same bytes.
StreamTableEntry entry_of(std::string_view name, std::uint32_t at, const StreamBytes& member, std::uint16_t tag,
                          std::uint16_t kind) {
  StreamTableEntry e;
  e.name.assign(name.begin(), name.end());
  e.offset = std::int32_t(at);
  e.size = std::int32_t(member.size());
  e.tag = tag;
  e.kind = kind;
  return e;
}

// The disc and the set-up an open of stream 12 finds on it.
struct PlayerDisc {
  // Left empty when the image could not be written or opened, which is why the tests assert on it
  // before they use it.
  std::optional<DiscSource> disc;
  StreamSetUp set_up;
  // Kept so that a second image can be written with the same bytes, where the offsets in set_up
  // still hold.
  StreamBytes archive;  // STREAM/STR1.BIN
};

// Frame 10 has two marks, which tests the order within a frame, and the mark for frame 60 is
// listed out of order. The four music cues run one past the three music records of player_disc.
SceneShape trace_first_scene() {
  return {.frames = 90,
          .audio = true,
          .cues = {{2, {kSubtitle, 3}},
                   {10, {kMark, 500}},
                   {10, {kMark, 8}},
                   {60, {kMark, 899}},
                   {12, {kMusic, 12}},
                   {30, {kSubtitleOff, 0}},
                   {50, {kMusic, 50}},
                   {70, {kMusic, 70}},
                   {80, {kMusic, 80}}}};
}

// Puts three members into one archive and describes them in set_up as a stream table would. The
// name goes to both the first member and its entry, and it selects the scene's special: str0150 by
// default, str0120 in the far test.
PlayerDisc player_disc(const SceneShape& first_scene = trace_first_scene(), const std::string& name = "str0150") {
  PlayerDisc d;
  test::StreamArchiveBuilder archive;
  const StreamBytes first = test::stream_member(name + ".tmp", scene_file(name, first_scene));
  const StreamBytes second =
      test::stream_member("str0902.tmp", scene_file("str0902", {.frames = 120, .cues = {{4, {kSubtitle, 9}}}}));
  const StreamBytes third = test::stream_member(
      "str0903.tmp", scene_file("str0903", {.frames = 40, .loops = true, .cues = {{6, {kMark, 2}}}}));
  const auto at1 = archive.add(first), at2 = archive.add(second), at3 = archive.add(third);
  // The looping scene is listed twice, as a resident file and as the last scene, and both entries
  // carry the same offset and resident tag.
  const auto resident = entry_of("str0903", at3, third, kResidentTag, 0);
  d.set_up.header.number = 12;
  d.set_up.header.tag = 1;
  d.set_up.header.size = 3;  // music at the start and at the end
  d.set_up.files.resident = {resident};
  // The kinds set the skip rules: 0x80 refuses a skip, 0x40 takes START alone, and 0 takes the
  // configured buttons.
  d.set_up.files.scenes = {entry_of(name, at1, first, 0, 0x80), entry_of("str0902", at2, second, 0, 0x40),
                           resident};
  // The first cue takes record 0 and the second takes record 1, which is negative but still moves
  // the cursor on. Record 2 is negative and ends in 5, so it holds the cursor and answers the
  // third and fourth cues alike.
  d.set_up.music_changes = {StreamBgmRow{5, 1, 2, 3, 4, 0}, StreamBgmRow{-1, 0, 0, 0, 0, 0},
                            StreamBgmRow{-1, 9, 9, 9, 9, 5}};
  d.set_up.volume = 0;
  d.archive = archive.bytes();
  test::IsoTree tree;
  tree.file("STREAM/STR1.BIN", d.archive);
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_player");
  if (!tree.write(dir / "disc.iso")) return d;
  auto source = DiscSource::open(dir / "disc.iso");
  if (source) d.disc.emplace(std::move(*source));
  return d;
}

// Needs d.disc to be set, as it is dereferenced unchecked. The seed is fixed at 5, so each open
// draws the same random numbers, and the table's open must pass the same seed to match the golden.
DataResult<StreamPlayer> open_disc(const PlayerDisc& d, const StreamSetUp& set_up,
                                   const StreamOptions& options = {.skip_buttons = 0x0020}) {
  return StreamPlayer::open_set_up(DiscMemberSource(*d.disc), set_up, options, 5, {});
}
DataResult<StreamPlayer> open_disc(const PlayerDisc& d) { return open_disc(d, d.set_up); }

// Fields are fed in one by one, so padding bytes never reach the hash. Each item adds its variant
// index, and a batch adds its vertices as well; an item of another type counts by kind and
// position alone.
std::uint64_t frame_hash(const gs::GsFrame& frame) {
  test::Fnv h;
  h.u32(frame.clear_colour);
  for (const auto& item : frame.items) {
    h.u64(item.index());
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
      for (const auto& v : b->vertices) {
        h.f32(v.x), h.f32(v.y), h.u32(v.z), h.f32(v.u), h.f32(v.v);
        for (const auto c : v.rgba) h.byte(c);
      }
    }
  }
  return h.value();
}

// START on frames 40 (unskippable scene) and 170, CIRCLE on 150 (START only) and 330.
std::uint32_t scripted_press(int f) {
  switch (f) {
    case 40: case 170: return kStartButton;
    case 150: case 330: return 0x0020;
    default: return 0;
  }
}

// A failed open becomes a single line of text, so the comparison prints the error instead of
// stopping the program.
std::vector<std::string> trace_of(DataResult<StreamPlayer> player, int frames) {
  if (!player) return {"open: " + player.error().display()};
  std::vector<std::string> lines;
  NoSceneHook hook;
  // Swapping in an empty list means each line shows just the requests raised since the line before
  // it.
  auto take = [&] {
    std::string out;
    for (const auto& r : std::exchange(player->requests, {})) out += " [" + describe(r) + "]";
    return out;
  };
  lines.push_back("open" + take());
  for (int f = 0; f < frames; ++f) {
    PadFrame pad;
    pad.pressed = scripted_press(f);
    // The update needs its own statement: the arguments of the format call below are evaluated in
    // no fixed order, and they read the state it leaves behind.
    const auto frame = player->update(pad, hook);
    lines.push_back(fmt::format("{:3} state {} scene {} frame {:3} wait {} shown {:3} hash {:016x}{}", f,
                                player->state, player->scene_index, player->scene ? player->scene->frame : 0,
                                player->countdown, player->shown_frame, frame_hash(frame), take()));
  }
  return lines;
}

std::vector<std::string> player_trace(const PlayerDisc& d, int frames) { return trace_of(open_disc(d), frames); }

// Gives an empty string when the file cannot be opened, which then fails the comparison in the
// caller.
std::string golden_text() {
  std::ifstream in(kPlayerGolden);
  std::stringstream kept;
  kept << in.rdbuf();
  return kept.str();
}

TEST(StreamPlayerTrace, ThreeScenesFor400FramesMatchTheGolden) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc();
  ASSERT_TRUE(d.disc);
  const auto first = player_trace(d, 400), second = player_trace(d, 400);
  // This stops the test before the golden can be written, so a trace that differs between runs is
  // never saved.
  ASSERT_EQ(first, second);
  std::string text;
  for (const auto& l : first) text += l + "\n";
  // Music opens the stream and closes it; every scene plays and the stream ends.
  EXPECT_EQ(first.front().find("open [Music 0 12]"), 0u) << first.front();
  // These checks do not depend on the golden, so regenerating it cannot hide a stream that stopped
  // early.
  EXPECT_NE(text.find("[Music 1 12]"), std::string::npos);
  EXPECT_NE(text.find("scene 2"), std::string::npos);
  EXPECT_NE(first.back().find("state 2"), std::string::npos);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back below.
  if (std::getenv("TOVEL_UPDATE_GOLDEN")) std::ofstream(kPlayerGolden) << text;
  std::ifstream in(kPlayerGolden);
  ASSERT_TRUE(in) << kPlayerGolden << " is missing (TOVEL_UPDATE_GOLDEN=1 writes it)";
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(text, kept.str());
}

// The same stream as the first volume's stream 12 of a `Stream` record in the store, on a
// disc the volume is told by: the table's open finds the same set-up and plays the same
// 400 frames.
TEST(StreamPlayerTrace, TheTablesOpenPlaysTheSameFrames) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc();
  ASSERT_TRUE(d.disc);
  // The name is a view into the entry's own bytes, so the entries in d.set_up must stay in place
  // until the group has been serialised.
  const auto record = [](const StreamTableEntry& e) {
    return tovel::StreamFile{std::string_view(reinterpret_cast<const char*>(e.name.data()), e.name.size()),
                             std::uint32_t(e.offset), std::uint32_t(e.size), e.tag, e.kind, 0};
  };
  tovel::Stream group;
  // Thirteen slots make index 12 valid; the other streams stay unfilled.
  group.lists.resize(13);
  // The first row is the stream's header in the form of a file: size 3 and tag 1 match
  // set_up.header. The scenes follow it, and the resident one is known by its tag alone, as no
  // separate resident list is stored.
  group.lists[12] = std::vector<tovel::StreamFile>{tovel::StreamFile{"s12", 0, 3, 1, 0, 0}};
  for (const auto& e : d.set_up.files.scenes) group.lists[12]->push_back(record(e));
  // Copied after the scenes are added, so both lists hold the complete stream.
  group.lists_e = group.lists;
  group.bgm.resize(13);
  group.bgm[12].strbgm = d.set_up.music_changes;
  const desktop::testing::StoreFiles store({{{0, store::Group::Stream}, test::record_bytes(group)}});
  const Volume volume = Volume::from_index(0);
  const test::Bytes gcmn = test::synthetic_gcmn(volume);
  const GcmnRow row = test::gcmn_row_for(volume, gcmn);
  // The scope is given a pointer to `row`, so the row is declared first and outlives it. While it
  // lasts, the made-up DATA/GCMN.PRG identifies the disc as this volume.
  const test::KnownGcmnScope known({&row, 1});
  test::IsoTree tree;
  tree.file("DATA/GCMN.PRG", gcmn);
  tree.file("STREAM/STR1.BIN", d.archive);
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_player_table");
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  auto source = DiscSource::open(dir / "disc.iso");
  ASSERT_TRUE(source) << source.error().display();
  const auto lines = trace_of(StreamPlayer::open(*source, 12, {.skip_buttons = 0x0020}, 5), 400);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  EXPECT_EQ(text, golden_text());
}

TEST(StreamPlayerOpen, InterleavesTheTwoHalvesOfABlock) {
  // The first block holds samples 1, 2 in one half and 3, 4 in the other, giving 1, 3, 2, 4. Its
  // last two bytes cannot fill a sample in both halves and are dropped, and the three-byte block
  // gives nothing.
  const std::vector<Bytes> blocks{{1, 0, 2, 0, 3, 0, 4, 0, 9, 9}, {7, 7, 7}};
  EXPECT_EQ(interleave_pcm(blocks), (std::vector<std::int16_t>{1, 3, 2, 4}));
}

// A source that fails every use: the archive number is refused before it is asked.
class NoReads final : public MemberSource {
 public:
  // ADD_FAILURE records the failure without returning, so an error is still handed back to the
  // caller.
  DataResult<DiscFile> find(std::string_view) const override {
    ADD_FAILURE() << "find";
    return std::unexpected(DataError::not_found("none"));
  }
  DataResult<Bytes> read_range(const DiscFile&, std::uint64_t, std::uint64_t) const override {
    ADD_FAILURE() << "read";
    return std::unexpected(DataError::not_found("none"));
  }
};

TEST(StreamPlayerOpen, ArchiveSixFailsBeforeAnyRead) {
  StreamSetUp set_up;
  set_up.header.number = 12;
  // The header's tag is the archive number, as the error text below shows.
  set_up.header.tag = 6;
  StreamTableEntry e;
  e.name = {'a'};
  set_up.files.scenes = {e};
  const auto p = StreamPlayer::open_set_up(NoReads{}, set_up, {}, 1, {});
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), DataError::not_found("stream 12: archive 6 is not on this disc"));
}

// A disc of the fourth volume that this process knows no tables of: every open fails
// with the store's text, where the missing group stopped the program.
TEST(StreamPlayerOpen, AVolumeWithoutItsStreamTablesFailsEveryOpen) {
  const Volume volume = Volume::from_index(3);
  const test::Bytes gcmn = test::synthetic_gcmn(volume);
  const GcmnRow row = test::gcmn_row_for(volume, gcmn);
  test::KnownGcmnScope known({&row, 1});
  test::IsoTree tree;
  tree.file("DATA/GCMN.PRG", gcmn);
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_no_tables");
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  auto source = DiscSource::open(dir / "disc.iso");
  ASSERT_TRUE(source) << source.error().display();
  // The volume has to be recognised first; otherwise the opens below could fail over an unknown
  // disc rather than over its absent tables.
  ASSERT_TRUE(source->volume()) << source->volume().error().display();
  EXPECT_FALSE(StreamPlayer::open(*source, 12, {}, 1));
  EXPECT_FALSE(StreamPlayer::open_loose(*source, "STREAM/STRT.BIN", {}, {}));
  const auto gate = StreamPlayer::open_gate(*source, 0, 0, 0, {}, 1);
  ASSERT_FALSE(gate);
  EXPECT_TRUE(gate.error().is_not_found()) << gate.error().display();
}

TEST(StreamPlayerOpen, ResidentFilesReadOnceLoadedPerEntryAndCutOnlyWhilePlaying) {
  TOVEL_NEED_TOOL("xorriso");
  auto d = player_disc();
  ASSERT_TRUE(d.disc);
  // The copy has the same offset as the original, so one member now has two resident entries.
  d.set_up.files.resident.push_back(d.set_up.files.resident.front());
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  // Members count distinct archive data, here the three scenes, while files count parsed copies.
  EXPECT_EQ(p->members.size(), 3u);
  EXPECT_EQ(p->files.size(), 3u);  // two resident copies and the first scene's file
  EXPECT_EQ(p->state, kStreamPlaying);
  EXPECT_EQ(describe(p->requests.front()), "Music 0 12");
  // The first scene carries its first voice track: a Pcm and its start.
  EXPECT_NE(describe(p->requests.at(1)).find("Pcm 12 "), std::string::npos);
  EXPECT_EQ(describe(p->requests.at(2)), "PcmStart");
  p->requests.clear();
  // The first cut raises one request and starts the wait. A second cut during the wait, or one
  // after finish, must add nothing, or the audio would be stopped twice.
  p->cut_scene();
  EXPECT_EQ(p->state, kStreamWaiting);
  ASSERT_EQ(p->requests.size(), 1u);
  p->cut_scene();
  EXPECT_EQ(p->requests.size(), 1u);
  p->finish();
  p->cut_scene();
  EXPECT_EQ(p->state, kStreamEnded);
  EXPECT_EQ(p->requests.size(), 2u);  // AudioStop, then the closing Music
  NoSceneHook hook;
  const auto frame = p->update({}, hook);
  EXPECT_TRUE(frame.items.empty());
  EXPECT_EQ(frame.clear_colour, 0x80000000u);
}

TEST(StreamPlayerOpen, RunToSceneEndEmptiesTheEventsOfAnEndedScene) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc();
  ASSERT_TRUE(d.disc);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  p->run_to_scene_end();
  EXPECT_TRUE(p->scene->ended());
  const auto frame = p->scene->frame;
  // Leftover events are planted in a scene that has already ended. The second call must clear them
  // without moving the frame, so they cannot be handled again.
  p->scene->cues.push_back({});
  p->scene->pcm_blocks.push_back({1, 2, 3, 4});
  p->run_to_scene_end();
  EXPECT_EQ(p->scene->frame, frame);
  EXPECT_TRUE(p->scene->cues.empty());
  EXPECT_TRUE(p->scene->pcm_blocks.empty());
}

TEST(StreamPlayerUpdate, SkipRulesByKindAndOptions) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc();
  ASSERT_TRUE(d.disc);
  // Kind 0x40 ignores the configured buttons and takes 0x0800, START. Setting `any` lifts the rule
  // of the kind but not the button check: 0x80 then skips on 0x0020, while in the last case 0x40
  // no longer accepts START because just 0x0020 is configured.
  struct Case {
    std::uint16_t kind;
    std::uint32_t buttons, pressed;
    std::uint8_t any;
    bool skips;
  } cases[] = {
      {0x80, 0x0020, 0x0020, 0, false}, {0x80, 0x0800, 0x0800, 0, false}, {0x80, 0x0020, 0x0020, 1, true},
      {0x40, 0x0020, 0x0020, 0, false}, {0x40, 0x0020, 0x0800, 0, true},  {0x00, 0x0800, 0x0800, 0, true},
      {0x00, 0x0020, 0x0800, 0, false}, {0x00, 0x0020, 0x0020, 0, true},  {0x40, 0x0020, 0x0800, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("kind {:x} buttons {:x} pressed {:x} any {}", c.kind, c.buttons, c.pressed, c.any));
    // A fresh copy keeps one case's kind out of the next. The disc can be shared, since the kind
    // is stored in the table entry and not in the member.
    auto set_up = d.set_up;
    set_up.files.scenes.front().kind = c.kind;
    auto p = open_disc(d, set_up, {.skip_buttons = c.buttons, .skip_any_scene = c.any});
    ASSERT_TRUE(p) << p.error().display();
    NoSceneHook hook;
    PadFrame pad;
    pad.pressed = c.pressed;
    p->update(pad, hook);
    EXPECT_EQ(p->state, c.skips ? kStreamWaiting : kStreamPlaying);
    EXPECT_EQ(p->cut, c.skips);
  }
}

TEST(StreamPlayerUpdate, LastSceneWaitsOneUpdateThenEnds) {
  TOVEL_NEED_TOOL("xorriso");
  auto d = player_disc();
  ASSERT_TRUE(d.disc);
  // With one scene left, its end is the end of the stream. The limit of 200 updates is well above
  // its 90 frames and keeps a scene that never ends from hanging the test.
  d.set_up.files.scenes.resize(1);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  NoSceneHook hook;
  int updates = 0;
  while (p->state == kStreamPlaying && updates < 200) p->update({}, hook), ++updates;
  EXPECT_EQ(p->state, kStreamWaiting);
  // The count of 2 takes two updates to run out: the first leaves the player waiting and the
  // second ends the stream and drops the scene.
  EXPECT_EQ(p->countdown, 2u);
  p->update({}, hook);
  EXPECT_EQ(p->state, kStreamWaiting);
  p->update({}, hook);
  EXPECT_EQ(p->state, kStreamEnded);
  EXPECT_FALSE(p->scene);
}

TEST(StreamPlayerUpdate, NineMarksInAFrameGiveEightToTheSpecialAndNineRequests) {
  TOVEL_NEED_TOOL("xorriso");
  SceneShape shape{.frames = 10};
  // All nine marks are on frame 3 with value 500, which starts an effect in str0150. The player
  // raises a request for each mark, but the special is handed at most eight cues a frame, hence
  // nine marks and eight effects.
  for (int i = 0; i < 9; ++i) shape.cues.push_back({3, {kMark, 500}});
  const auto d = player_disc(shape);
  ASSERT_TRUE(d.disc);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_TRUE(p->special);
  NoSceneHook hook;
  std::size_t marks = 0, effects = 0;
  for (int f = 0; f < 5; ++f) {
    p->update({}, hook);
    for (const auto& r : std::exchange(p->requests, {})) {
      marks += std::holds_alternative<request::SceneMark>(r);
      effects += std::holds_alternative<request::EffectAtObject>(r);
    }
  }
  EXPECT_EQ(marks, 9u);
  EXPECT_EQ(effects, 8u);
}

TEST(StreamPlayerUpdate, AValueMarkStartsItsEffectInTheGivenWorld) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc({.frames = 10, .cues = {{3, {kMark, 500}}}});
  ASSERT_TRUE(d.disc);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  // The requests are raised without an effect world too, as the test above shows; the world is
  // needed here so that the effect takes up an element slot.
  p->set_effects(test::fixture_stream_world());
  const auto free_before = p->effects->elements.free_slot();
  NoSceneHook hook;
  std::size_t effects = 0;
  for (int f = 0; f < 4; ++f) {
    p->update({}, hook);
    for (const auto& r : std::exchange(p->requests, {})) effects += std::holds_alternative<request::EffectAtObject>(r);
  }
  EXPECT_EQ(effects, 1u);
  EXPECT_NE(p->effects->elements.free_slot(), free_before);
}

TEST(StreamPlayerUpdate, AnActorsEffectSpriteIsLookedUpOncePerStream) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc({.frames = 20, .actor = true});
  ASSERT_TRUE(d.disc);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_EQ(p->scene->actors.size(), 1u);
  p->set_effects(test::fixture_stream_world());
  NoSceneHook hook;
  std::vector<std::int16_t> frames;
  std::size_t items = 0;
  for (int f = 0; f < 10; ++f) {
    items += p->update({}, hook).items.size();
    frames.push_back(p->scene->actors[0].effect_frame);
  }
  ASSERT_EQ(p->sprite_cache.size(), 1u) << ::testing::PrintToString(frames);
  // The cache key pairs the file's index with the effect's id, so equal ids in different files do
  // not share a sprite.
  const auto& [key, sprite] = *p->sprite_cache.begin();
  EXPECT_EQ(key.first, p->scene->file_index);
  EXPECT_EQ(std::int32_t(key.second), p->scene->actors[0].effect.id);
  EXPECT_EQ(sprite.found, kSpriteFound);
  EXPECT_EQ(items, 10u);  // one sprite a frame, in front of the camera
}

TEST(StreamPlayerUpdate, AFarRequestIsRaisedOnceUntilItChanges) {
  TOVEL_NEED_TOOL("xorriso");
  const auto d = player_disc({.frames = 30}, "str0120");
  ASSERT_TRUE(d.disc);
  auto p = open_disc(d);
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_TRUE(p->special);
  ASSERT_EQ(p->special->kind, 3);
  EXPECT_FALSE(p->far);
  // Set by hand, so no cue is needed. The value stays the same for five updates, and just the
  // first of them may raise the request; the scene's own far distance must take the value as well.
  p->special->far_on = true;
  p->special->far_value = 0x447A0000u;  // 1000.0: not the absent value, which reads as 1000.0 too
  NoSceneHook hook;
  std::vector<std::string> far;
  for (int f = 0; f < 5; ++f) {
    p->update({}, hook);
    for (const auto& r : std::exchange(p->requests, {}))
      if (std::holds_alternative<request::FarChange>(r)) far.push_back(describe(r));
  }
  EXPECT_EQ(far, std::vector<std::string>{"FarChange 447a0000"});
  EXPECT_EQ(p->scene->far_distance, 0x447A0000u);
}

}  // namespace
}  // namespace tovel::stream
