// Poses on clips built in code: the clip step with its end, loop and event rules, track
// values, texture offsets and node matrices through hierarchies.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

// Poses and matrices hold floats as raw 32-bit words, so these tests build inputs and compare
// results through the bit pattern. Equality is therefore exact, with no tolerance.
std::uint32_t pbits(float v) { return std::bit_cast<std::uint32_t>(v); }
float preal(std::uint32_t v) { return std::bit_cast<float>(v); }

// Builds a file whose only clip is "ANM_clip", with a first entry at frame 0. A looping clip
// differs only in a closing entry whose frame number is 0xFFFFFFFE, so the loop rule comes from
// the clip data and not from a field of the pose.
desktop::QrsFileRef clip_file(std::int32_t frames, bool loops) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  AnimBuilder a(clip, frames);
  a.frame(0);
  if (loops) a.frame(0xFFFFFFFE);
  q.anim(a);
  return test::parse_qrs(q);
}

TEST(Pose, MakeFindsTheClipByName) {
  const auto file = clip_file(10, false);
  const std::optional<Pose> pose = Pose::make(*file, "ANM_clip");
  ASSERT_TRUE(pose);
  // This is the index among the file's clips, not the object id: "ANM_clip" is the second object
  // name but the first clip.
  EXPECT_EQ(pose->clip, 0u);
  EXPECT_EQ(pose->time, 0u);
  EXPECT_EQ(pose->shown, 0u);
  // Time counts in 1/256 of a frame, so the starting speed of 256 moves one frame per step.
  EXPECT_EQ(pose->speed, 256u);
  EXPECT_TRUE(pose->hidden.empty());
  EXPECT_FALSE(Pose::make(*file, "ANM_other"));
}

// The last frame of a clip with n frames sits at (n - 1) x 256, so ten frames end at 2304. At
// speed 300 the eighth step would reach 2400; it is held at 2304 and reports the end, as does
// every step after it. A looping clip reaches 2304 on its ninth step: `shown` keeps 2304 for
// display while `time` is already back at 0, and no end is reported. Clips of zero frames or one
// frame report the end at once, even when looping.
TEST(Pose, StepsTheClipWithItsEndAndLoopRules) {
  struct Step {
    std::uint32_t time, shown;
    bool ended;
  };
  struct Case {
    const char* name;
    std::int32_t frames;
    bool loops;
    std::uint32_t speed;
    std::vector<Step> steps;
  } cases[] = {
      {"zero frames", 0, false, 256, {{0, 0, true}, {0, 0, true}}},
      {"one looping frame", 1, true, 256, {{0, 0, true}, {0, 0, true}}},
      {"ten looping frames",
       10,
       true,
       256,
       {{256, 256, false},
        {512, 512, false},
        {768, 768, false},
        {1024, 1024, false},
        {1280, 1280, false},
        {1536, 1536, false},
        {1792, 1792, false},
        {2048, 2048, false},
        {0, 2304, false},
        {256, 256, false}}},
      {"ten frames at 300",
       10,
       false,
       300,
       {{300, 300, false},
        {600, 600, false},
        {900, 900, false},
        {1200, 1200, false},
        {1500, 1500, false},
        {1800, 1800, false},
        {2100, 2100, false},
        {2304, 2304, true},
        {2304, 2304, true}}},
      {"speed zero", 10, false, 0, {{0, 0, false}, {0, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = clip_file(c.frames, c.loops);
    Pose plain = *Pose::make(*file, "ANM_clip");
    // The copy starts from the same state, so both ways of stepping run side by side and must
    // agree on the end, the time and the shown frame after each step.
    Pose with_events = plain;
    plain.speed = with_events.speed = c.speed;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(plain.advance(*file), c.steps[k].ended);
      EXPECT_EQ(with_events.advance_events(*file).first, c.steps[k].ended);
      for (const Pose* p : {&plain, &with_events}) {
        EXPECT_EQ(p->time, c.steps[k].time);
        EXPECT_EQ(p->shown, c.steps[k].shown);
      }
    }
  }
}

// The step runs from 512 (frame 2) by 768 (three frames) to 1280 (frame 5). The event on frame 2,
// where the pose already stands, is left out; those on frames 3 and 5 are returned, frame 5 first.
// Each event is packed into 64 bits, for example 50 in the low half and 5 in the high half.
TEST(Pose, EventsComeBackLatestEntryFirstAboveTheRunningFrame) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  AnimBuilder a(clip, 10);
  a.frame(2).event(1, 20, 0).frame(3).event(1, 30, 3).frame(5).event(1, 50, 5);
  q.anim(a);
  const auto file = test::parse_qrs(q);
  Pose pose = *Pose::make(*file, "ANM_clip");
  pose.time = 512;
  pose.speed = 768;
  const auto [ended, events] = pose.advance_events(*file);
  EXPECT_FALSE(ended);
  EXPECT_EQ(events, (std::vector<std::uint64_t>{5ull << 32 | 50, 3ull << 32 | 30}));
  EXPECT_EQ(pose.shown, 1280u);
}

// A key holds until the next entry that has one. Shown time 1023 is still frame 3 and gives the
// key of frame 1; 1024 is exactly frame 4 and gives the new keys. Before the first key, at 0,
// there are no values at all. A pair {1, 2} is packed with its first number in the low half.
TEST(Pose, SamplesTheHeldKeyOfEachTrack) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  AnimBuilder a(clip, 10);
  a.frame(1).pair_track(7, {{1, 2}}).frame(4).pair_track(7, {{3, 4}, {5, 6}}).pair_track(8, {{9, 9}});
  q.anim(a);
  const auto file = test::parse_qrs(q);
  Pose pose = *Pose::make(*file, "ANM_clip");
  struct Case {
    std::uint32_t shown;
    std::vector<TrackValues> values;
  } cases[] = {
      {0, {}},
      {256 * 3 + 255, {{7, {2ull << 32 | 1}}}},
      {256 * 4, {{7, {4ull << 32 | 3, 6ull << 32 | 5}}, {8, {9ull << 32 | 9}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Only `shown` is changed and `time` stays at 0, so the sample has to follow the shown frame
    // and not the running time.
    pose.shown = c.shown;
    EXPECT_EQ(pose.sample(*file), c.values);
  }
}

TEST(Pose, TextureOffsetsPackBitsFourToElevenAndTheLaterEntryWins) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  const std::int32_t key = q.object("MAT_a");
  const std::int32_t big = q.object("MAT_b");
  AnimBuilder a(clip, 10);
  // Both entries for `key` are on the same frame. The first would give 1024 and 2048, packed as
  // 0x8040, so the expected 0x2010 can only come from the second. The first number of a pair lands
  // in the low byte, the second in the next one.
  a.frame(0)
      .channel_pair(key, 1 | 1 << 3, {test::ctl::scalar(0.25f), test::ctl::scalar(0.5f)})
      .channel_pair(key, 1 | 1 << 3, {test::ctl::scalar(0.0625f), test::ctl::scalar(0.125f)})
      .channel_pair(big, 1 | 1 << 3, {test::ctl::scalar(1e38f), test::ctl::scalar(-1e38f)});
  q.anim(a);
  const auto file = test::parse_qrs(q);
  const Pose pose = *Pose::make(*file, "ANM_clip");
  const auto table = pose.node_table(*file);
  // The table is keyed by material id, so the two entries for `key` fill a single slot.
  ASSERT_EQ(table.size(), 2u);
  // 0.0625 x 4096 = 256 (bits 4-11: 0x10), 0.125 x 4096 = 512 (0x20).
  EXPECT_EQ(table.at(std::uint32_t(key)), 0x2010u);
  // Saturated: 0x7FFFFFFF cut to 0xFFFF, and -2^31 cut to 0.
  EXPECT_EQ(table.at(std::uint32_t(big)), 0x00FFu);
}

// A chain of `count` nodes, each at (1, 0, 0) from its parent, listed child first.
struct Chain {
  desktop::QrsFileRef file;
  std::vector<std::int32_t> nodes;  // root-most first
};
Chain chain(int count, std::int32_t loose_parent = 0) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  Chain c;
  const std::int32_t clip = q.object("ANM_clip");
  for (int k = 0; k < count; ++k) c.nodes.push_back(q.object("OBJ_n" + std::to_string(k)));
  const std::int32_t loose = q.object("OBJ_loose");
  // Each node hangs from the one made before it, and node 0 takes `loose_parent`, where 0 stands
  // for no parent.
  for (int k = 0; k < count; ++k) test::object_chunk(q, c.nodes[std::size_t(k)], k ? c.nodes[std::size_t(k - 1)] : loose_parent, 0);
  test::object_chunk(q, loose, 0, 0);
  AnimBuilder a(clip, 2);
  a.frame(0);
  // The clip lists its nodes in reverse, leaf first. A child's matrix is thus asked for before its
  // parent's turn comes, and a single pass that relied on parents being finished would fail here.
  for (int k = count - 1; k >= 0; --k) test::at(a, c.nodes[std::size_t(k)], {1, 0, 0});
  q.anim(a);
  c.file = test::parse_qrs(q);
  return c;
}

// With the root at x = 1000, each node that counts adds 1, so the leaf of three levels stands at
// 1003. A leaf adds its own offset and those of at most 64 ancestors: 65 levels give 1065, and
// with 66 levels the root-most node's offset is dropped, giving 1065 again. That node's own matrix
// is still 1001.
TEST(Pose, NodeMatricesFollowTheHierarchyToSixtyFourLevels) {
  const Mat4 root = Mat4::from_translation({pbits(1000), 0, 0, pbits(1)});
  struct Case {
    const char* name;
    int count;
    float first_x;  // the leaf, listed first
    float last_x;   // the root-most node
  } cases[] = {
      {"three levels", 3, 1003, 1001},
      {"sixty-five levels", 65, 1065, 1001},
      {"sixty-six levels: the leaf's 65th ancestor hangs at the root", 66, 1065, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chain ch = chain(c.count);
    const Pose pose = *Pose::make(*ch.file, "ANM_clip");
    const std::vector<PosedNode> nodes = pose.node_matrices(*ch.file, root);
    ASSERT_EQ(nodes.size(), std::size_t(c.count));
    // The result keeps the clip's order, so the front is the leaf, which is the last id in
    // `ch.nodes`.
    EXPECT_EQ(nodes.front().node, ch.nodes.back());
    EXPECT_EQ(preal(nodes.front().matrix[3].x), c.first_x);
    EXPECT_EQ(preal(nodes.back().matrix[3].x), c.last_x);
    EXPECT_EQ(nodes.back().alpha, pbits(1.0f));
  }
}

// "OBJ_parent" has an object record but no entry in the clip, so "OBJ_a" is placed straight under
// the root and keeps its 5 along x.
TEST(Pose, AParentNoControllerAnimatesHangsTheNodeAtTheRoot) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  const std::int32_t a_node = q.object("OBJ_a");
  const std::int32_t parent = q.object("OBJ_parent");
  const std::int32_t late = q.object("OBJ_late");
  test::object_chunk(q, a_node, parent, 0);
  test::object_chunk(q, parent, 0, 0);
  test::object_chunk(q, late, 0, 0);
  AnimBuilder a(clip, 10);
  a.frame(0);
  test::at(a, a_node, {5, 0, 0});
  // The only key of this node is on frame 5 while the pose shows frame 0, so nothing is sampled
  // for it; it is still listed, and its 7 must not appear in the result.
  a.frame(5).stepped(late, {7, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
  q.anim(a);
  const auto file = test::parse_qrs(q);
  const Mat4 root = Mat4::from_translation({0, pbits(20), 0, pbits(1)});
  const Pose pose = *Pose::make(*file, "ANM_clip");
  const std::vector<PosedNode> nodes = pose.node_matrices(*file, root);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].matrix, Mat4::mul(root, Mat4::from_translation({pbits(5), 0, 0, pbits(1)})));
  // A sample without a matrix: the identity and alpha 1.0.
  EXPECT_EQ(nodes[1].node, late);
  EXPECT_EQ(nodes[1].matrix, Mat4::mul(root, Mat4::identity()));
  EXPECT_EQ(nodes[1].alpha, pbits(1.0f));

  // Evaluation: the extra ids chain through each other, the others hang at the root.
  const std::vector<std::int32_t> extra{parent, 99};
  // The parent is now posed as an extra id, but with no sample of its own it equals the root, so
  // the child's matrix stays the same. Id 99 is past the file's five names and lands at the root
  // too.
  const NodeWorld world = pose.evaluate(*file, root, extra);
  EXPECT_EQ(world.at(a_node), nodes[0].matrix);
  EXPECT_EQ(world.at(parent), root);
  EXPECT_EQ(world.at(99), root);
}

// The two objects name each other as parent, so a climb with no end rule would not return. Neither
// is animated; they enter the evaluation as extra ids, and each must still get an entry.
TEST(Pose, EvaluationEndsParentCyclesAtTheRoot) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_clip");
  const std::int32_t x = q.object("OBJ_x");
  const std::int32_t y = q.object("OBJ_y");
  test::object_chunk(q, x, y, 0);
  test::object_chunk(q, y, x, 0);
  q.anim(AnimBuilder(clip, 2).frame(0));
  const auto file = test::parse_qrs(q);
  const Pose pose = *Pose::make(*file, "ANM_clip");
  const std::vector<std::int32_t> extra{x, y};
  const NodeWorld world = pose.evaluate(*file, Mat4::identity(), extra);
  EXPECT_EQ(world.size(), 2u);
}

// The index is set past the single clip after the pose was made, so the check has to happen on the
// step itself. EXPECT_DEATH runs the statement in a child process and matches its error output,
// which leaves the test program running.
TEST(PoseDeathTest, AClipPastTheFileStops) {
  const auto file = clip_file(4, false);
  Pose pose = *Pose::make(*file, "ANM_clip");
  pose.clip = 3;
  EXPECT_DEATH(pose.advance(*file), "a pose's clip 3 past the file's 1 clips");
}

}  // namespace
}  // namespace tovel::chara
