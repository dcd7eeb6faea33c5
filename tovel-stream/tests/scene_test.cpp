// Scenes built from stream files: objects, parents, links, actors and lights, the queries
// asked of them, and the clock running the timed commands.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "stream_builders.h"
#include "tovel/data/log.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {
namespace {

using test::fbits;
using test::pose_words;

StreamFile loaded(std::string_view name, const test::StreamFileBuilder& b) {
  auto qrs = desktop::QrsFile::parse(name, b.build());
  if (!qrs) ADD_FAILURE() << qrs.error().display();
  return StreamFile::make(name, qrs ? *qrs : desktop::QrsFile::empty());
}

std::uint32_t x_of(const Mat4& m) { return m[3].x; }

// The worked list: marks 0, 1, 2 and an end of `end`, keys of A, B, C moving x to 1, 2, 3.
std::vector<StreamFile> worked_list(std::uint32_t end, std::int32_t frames = 5) {
  test::StreamFileBuilder f("str0100");
  const auto a = f.object("a"), b = f.object("b"), c = f.object("c");
  f.placed(a, 0, 0).placed(b, 0, 0).placed(c, 0, 0).group(900, {a, b, c}).frames(frames);
  f.mark(0).key(a, pose_words({1, 0, 0})).mark(1).key(b, pose_words({2, 0, 0})).mark(2);
  f.key(c, pose_words({3, 0, 0})).mark(end);
  std::vector<StreamFile> files;
  files.push_back(loaded("str0100", f));
  return files;
}

TEST(SceneClock, RunsTheWorkedListAndItsLoop) {
  const struct Case {
    const char* name;
    std::uint32_t end;
    bool seek;
  } cases[] = {{"end mark", kEndMark, false}, {"loop without a seek table", kLoopMark, false},
               {"loop with a seek table", kLoopMark, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto files = worked_list(c.end);
    auto s = StreamScene::build(files, 0, 0);
    if (c.seek) s.reset_seek_table(files);
    ASSERT_EQ(s.objects.size(), 3u);
    s.advance(files);  // 0 to 1: A and B, consuming mark 2
    EXPECT_EQ(s.frame, 1u);
    EXPECT_EQ(x_of(s.objects[0].local), fbits(1));
    EXPECT_EQ(x_of(s.objects[1].local), fbits(2));
    EXPECT_EQ(x_of(s.objects[2].local), 0u);
    EXPECT_FALSE(s.ended());
    s.advance(files);  // 1 to 2: C and the last mark
    EXPECT_EQ(x_of(s.objects[2].local), fbits(3));
    if (!c.seek) {
      EXPECT_EQ(s.end_flags, kSceneEnded);
      continue;
    }
    EXPECT_FALSE(s.ended());
    EXPECT_EQ(s.frame, 0u);
    EXPECT_EQ(s.clock_flags, kClockRestart);
    s.objects[0].local = Mat4::identity();
    s.objects[1].local = Mat4::identity();
    s.advance(files);  // frames 0 and 1 again from the first mark
    EXPECT_EQ(s.frame, 1u);
    EXPECT_EQ(s.clock_flags, 0);
    EXPECT_EQ(x_of(s.objects[0].local), fbits(1));
    EXPECT_EQ(x_of(s.objects[1].local), fbits(2));
  }
}

TEST(SceneClock, ClampsAtTheLastFrameAndEndsFramelessScenes) {
  test::StreamFileBuilder f("str0200");
  const auto a = f.object("a");
  f.placed(a, 0, 0).group(900, {a}).frames(6).mark(0).mark(3).key(a, pose_words({7, 0, 0}));
  for (std::uint32_t m = 9; m < 15; ++m) f.mark(m);
  f.mark(kEndMark);
  std::vector<StreamFile> files{loaded("str0200", f)};
  auto s = StreamScene::build(files, 0, 0);
  EXPECT_EQ(s.last_frame, 5u);
  for (int i = 0; i < 20; ++i) s.advance(files);
  EXPECT_EQ(s.frame, 5u);
  EXPECT_EQ(s.clock_flags & kClockClamped, kClockClamped);
  EXPECT_EQ(x_of(s.objects[0].local), fbits(7));
  EXPECT_FALSE(s.ended());  // waits for its end mark

  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  for (const std::int32_t frames : {0, 1}) {
    SCOPED_TRACE(frames);
    auto few = worked_list(kEndMark, frames);
    auto scene = StreamScene::build(few, 0, 0, 44);
    scene.reset_seek_table(few);
    EXPECT_EQ(scene.last_frame, 0u);
    EXPECT_EQ(scene.seek_table->size, 1u);
    scene.advance(few);
    scene.advance(few);
    EXPECT_EQ(scene.end_flags, kSceneEnded);
    EXPECT_EQ(x_of(scene.objects[0].local), 0u);  // no command ran
    EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: stream 44: str0100 has no frames"});
  }
}

TEST(SceneCommands, CameraOffsetPairsAmbientAndPcm) {
  test::StreamFileBuilder f("str0300");
  const auto tex = f.object("TEX_a"), cam = f.object("cam");
  f.camera(cam + 5).camera(cam).frames(100).mark(0);
  f.camera_key(cam, 0, {10, 20, 30, 0, 90, 0, 0, 60});
  f.offset_pair(tex, 0, 1.5f, -1.0f).offset_pair(tex + 50, 0, 1, 1).ambient(0x00FF8000);
  f.command(0x2201, {0, 2, 1, 9, 8, 7});  // two blocks of one word
  f.mark(2).camera_key(cam, 0x1FE, {});
  f.mark(3).camera_key(cam, 0x01, {1, 2, 3, 4, 5, 6, 7, 8}).camera_key(cam + 5, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  f.offset_pair(tex, 2, 3, 3).mark(4);
  f.command(0x2201, {0, 3, 4, 1, 2, 3, 4, 5, 6});  // three blocks of four words at the file's end
  std::vector<StreamFile> files{loaded("str0300", f)};
  auto s = StreamScene::build(files, 0, 0);
  EXPECT_EQ(s.active_camera, cam);
  s.advance(files);
  EXPECT_EQ(s.camera.position, (std::array<float, 3>{10, 20, 30}));
  EXPECT_EQ(s.camera.fov, 60.0f);
  EXPECT_NE(s.camera.angles[1], 0.0f);
  EXPECT_EQ(s.offset_pairs.at("TEX_a"), (std::pair<std::uint16_t, std::uint16_t>{6144, 0xF000}));
  EXPECT_EQ(s.offset_pairs.size(), 1u);  // an id past the name table is skipped
  EXPECT_EQ(s.ambient[0], 0u);
  EXPECT_EQ(s.ambient[2], ps2f::mul(fbits(255), 0x3B808081));
  ASSERT_EQ(s.pcm_blocks.size(), 2u);
  EXPECT_EQ(s.pcm_blocks[1], (Bytes{8, 0, 0, 0}));
  s.advance(files);  // 0x1FE: position and rotation zero, the field of view kept
  EXPECT_EQ(s.camera.position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(s.camera.angles, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(s.camera.fov, 60.0f);
  const SceneCamera before = s.camera;
  s.advance(files);  // 0x01 leaves it, and so does a camera that is not the active one
  EXPECT_EQ(s.camera.position, before.position);
  EXPECT_EQ(s.camera.view.rows, before.view.rows);
  EXPECT_EQ(s.offset_pairs.at("TEX_a").first, 6144);
  s.advance(files);  // only the first of n = 3, k = 4 lies within the file
  ASSERT_EQ(s.pcm_blocks.size(), 3u);
  EXPECT_EQ(s.pcm_blocks[2].size(), 16u);
  EXPECT_TRUE(s.ended());
  // With the voice tracks, a block list for another track is skipped.
  s.track_audio = true;
  s.voice_track = 1;
  s.pcm_blocks.clear();
  s.cursor = files[0].commands.size() - 1;
  s.run_commands(files, 0, 0);
  EXPECT_TRUE(s.pcm_blocks.empty());
}

// A pair list holds as many pairs as its count says; those past the file's end read as
// zeros and are kept as a count.
TEST(SceneCommands, PairListsHoldTheirWholeCount) {
  test::StreamFileBuilder f("str0310");
  f.frames(10).mark(0);
  f.command(0x1901, {5, 2, 11, 1, 12, 2});
  f.command(0x1901, {7, 5, 13, 3});  // one pair of five at the file's end
  std::vector<StreamFile> files{loaded("str0310", f)};
  auto s = StreamScene::build(files, 0, 0);
  s.advance(files);
  const struct {
    std::int32_t key;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    std::uint32_t zeros;
  } kCases[] = {{5, {{11, 1}, {12, 2}}, 0}, {7, {{13, 3}}, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(s.pair_lists.contains(c.key));
    EXPECT_EQ(s.pair_lists.at(c.key).pairs, c.pairs);
    EXPECT_EQ(s.pair_lists.at(c.key).zeros, c.zeros);
  }
}

TEST(SceneCommands, ActorsRepeatWhilePlaced) {
  test::StreamFileBuilder f("str0400");
  const auto fx = f.object("fx");
  f.actor(fx, 10).flags(fx, 2).group(900, {fx}).frames(100).mark(0);
  f.key(fx, pose_words({0, 0, 0}, {}, 1.0f)).mark(1).key(fx, pose_words({1, 0, 0}, {}, 1.0f));
  for (std::uint32_t i = 0; i < 11; ++i) f.mark(2 + i).key(fx, pose_words({1, 0, 0}, {0, 0, 180}, 1.0f));
  f.mark(kEndMark);
  std::vector<StreamFile> files{loaded("str0400", f)};
  auto s = StreamScene::build(files, 0, 0);
  ASSERT_EQ(s.actors.size(), 1u);
  EXPECT_TRUE(s.objects.empty());
  EXPECT_EQ(s.actors[0].effect_frames, 10);
  EXPECT_TRUE(s.actors[0].repeats_while_placed);
  const std::int16_t want[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0};
  s.run_commands(files, 0, 0);  // the key at the origin
  EXPECT_EQ(s.actors[0].effect_frame, want[0]);
  for (std::uint32_t frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE(frame);
    s.run_commands(files, frame, frame);
    EXPECT_EQ(s.actors[0].effect_frame, want[frame]);
  }
  EXPECT_NE(s.actors[0].roll, 0u);
  EXPECT_EQ(x_of(s.actors[0].matrix), fbits(1));
}

TEST(SceneBuild, ParentsLinksLayersAndLights) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  // A resident file defines the "#" model.
  test::StreamFileBuilder r("str0500e");
  const auto shared = r.object("#hat");
  r.placed(shared, 0, shared);
  test::StreamFileBuilder f("str0500");
  const auto root = f.object("root"), kid = f.object("kid"), hat = f.object("#hat", 1), self = f.object("self");
  const auto p = f.object("p"), q = f.object("q"), al = f.object("al"), lonely = f.object("lonely");
  f.file_name("str0500").file_name("#str0500e");
  f.placed(root, 0, root).placed(kid, root, hat).placed(self, self, self).placed(p, q, p).placed(q, p, q);
  f.alias(al, 0, kid).placed(lonely, 0, 0).flags(root, 1, 0, 70).slots({{0, 70}});
  f.group(901, {kid, root, self, al}).group(900, {p, q, lonely});
  f.light(11, 1).light(12, 2).light(13, 3);
  f.frames(10).mark(0).key(root, pose_words({100, 0, 0}, {}, 0.5f)).key(kid, pose_words({1, 0, 0}, {}, 0.5f));
  f.mark(kEndMark);
  std::vector<StreamFile> files{loaded("str0500e", r), loaded("str0500", f)};
  auto s = StreamScene::build(files, 1, 0, 9);
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: stream 9: objects 5 and 6 name each other as parents"});
  // Group 1 comes first: p, q, lonely; then kid, root, self and the alias of kid.
  ASSERT_EQ(s.objects.size(), 7u);
  const std::vector<std::int32_t> ids{p, q, lonely, kid, root, self, al};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(s.objects[i].id, ids[i]) << i;
  EXPECT_FALSE(s.objects[0].parent);  // the cycle is cut at p
  EXPECT_EQ(s.objects[1].parent, 0u);
  EXPECT_EQ(s.objects[3].parent, 4u);
  EXPECT_FALSE(s.objects[5].parent);  // its own parent
  EXPECT_EQ(s.objects[3].model, (ObjectRef{0, shared}));  // the "#" model of the resident file
  EXPECT_EQ(s.objects[4].model, (ObjectRef{1, root}));
  EXPECT_FALSE(s.objects[2].model);
  EXPECT_EQ(s.objects[2].draw_flags, 0);
  EXPECT_EQ(s.objects[4].layer, 2);
  EXPECT_TRUE(s.objects[4].inherits_opacity);
  ASSERT_EQ(s.layer_lists.size(), 2u);
  EXPECT_EQ(s.layer_lists[0], (std::pair<std::int16_t, std::vector<std::size_t>>{2, {4}}));
  EXPECT_EQ(s.layer_lists[1].second, (std::vector<std::size_t>{6, 5, 3, 2, 1, 0}));
  ASSERT_EQ(s.lights.size(), 3u);
  EXPECT_EQ(s.lights[0].light.kind, light::ConeSpot);
  EXPECT_EQ(s.lights[1].light.kind, light::CylinderSpot);
  EXPECT_EQ(s.lights[2].light.kind, light::Directional);
  EXPECT_EQ(s.lights[2].level(), -1);

  s.advance(files);
  EXPECT_TRUE(s.ended());
  EXPECT_EQ(x_of(s.world_matrix(3)), fbits(101));
  EXPECT_EQ(x_of(*s.find_world_matrix("kid")), fbits(101));
  EXPECT_EQ(s.find_objects("kid"), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(s.find_objects("nobody").empty());
  EXPECT_EQ(s.opacity(4), fbits(0.5f));  // inherits, but has no parent
  EXPECT_EQ(s.world_matrix(0).rows, Mat4::identity().rows);  // p and q end without recursing
  (void)s.opacity(1);
  EXPECT_EQ(s.visibility(3), (std::pair<bool, std::uint32_t>{true, fbits(0.5f)}));
  const struct {
    std::size_t object;
    float value;
    bool visible;
  } overrides[] = {{3, 1.0f / 128, false}, {3, 1.0f, true}, {2, 1.0f, false}};
  for (const auto& o : overrides) {
    s.set_opacity_override(o.object, 1, fbits(o.value));
    EXPECT_EQ(s.visibility(o.object).first, o.visible) << o.object << " " << o.value;
  }
  s.set_opacity_override(3, 0, 0);
  EXPECT_TRUE(s.visibility(3).first);
  s.turn_object(3, fbits(0.7f));
  const Mat4 once = s.world_matrix(3);
  s.turn_object(3, fbits(0.7f));
  EXPECT_EQ(s.world_matrix(3).rows, once.rows);
  EXPECT_NE(once.rows, Mat4::identity().rows);
}

TEST(SceneBuild, DropsMembersWhoseModelHasNothingToDraw) {
  test::StreamFileBuilder f("str0700");
  const auto plain = f.qrs().model({.name = "plain"}), empty = f.qrs().model({.name = "empty", .flags = 8});
  const auto other = f.qrs().model({.name = "other", .flags = 0x17});
  const auto a = f.object("a"), b = f.object("b"), c = f.object("c"), d = f.object("d"), al = f.object("al");
  // b draws a model of flags 8 and goes, as does the alias of b; c's flags 0x17 leave bit 3
  // clear; d names no model record at all.
  f.placed(a, 0, plain).placed(b, 0, empty).placed(c, 0, other).placed(d, 0, 999).alias(al, 0, b);
  f.group(900, {a, b, c, d, al}).frames(2).mark(0).mark(kEndMark);
  std::vector<StreamFile> files{loaded("str0700", f)};
  const auto s = StreamScene::build(files, 0, 0, 7);
  std::vector<std::int32_t> ids;
  for (const auto& o : s.objects) ids.push_back(o.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{a, c, d}));
  ASSERT_EQ(s.group_members.size(), 1u);
  EXPECT_EQ(s.group_members[0].size(), 3u);
}

TEST(SceneLinks, FollowAtMost63AliasesAndSkipTheirOwnFile) {
  test::StreamFileBuilder f("str0600");
  const auto target = f.object("target");
  std::vector<std::int32_t> aliases;
  for (int i = 0; i < 64; ++i) aliases.push_back(f.object("a" + std::to_string(i)));
  const auto own = f.object("#own", 1);
  f.file_name("str0600").file_name("#elsewhere");
  f.placed(target, 0, target).placed(own, 0, own);
  for (std::size_t i = 0; i < aliases.size(); ++i)
    f.alias(aliases[i], 0, i + 1 < aliases.size() ? aliases[i + 1] : target);
  std::vector<StreamFile> files{loaded("str0600", f)};
  // 64 aliases from the first, 63 from the second.
  EXPECT_FALSE(resolve_object(files, 0, aliases[0]));
  EXPECT_EQ(resolve_object(files, 0, aliases[1]), (ResolvedObject{0, target, 0x0100}));
  EXPECT_EQ(resolve_object(files, 0, target), (ResolvedObject{0, target, 0x0100}));
  // A "#" object defined only in its own file is found nowhere.
  EXPECT_FALSE(find_linked_object(files, 0, own));
  EXPECT_FALSE(find_linked_object(files, 0, 0));
  EXPECT_FALSE(find_linked_object(files, 1, target));
}

}  // namespace
}  // namespace tovel::stream
