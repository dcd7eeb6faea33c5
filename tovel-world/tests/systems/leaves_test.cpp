// The dungeon leaves over a stage model built in code: the tree planted by a room event,
// its twenty leaves falling, spinning and starting again, the refill that tilts them and
// the draw items of the tree and the leaves.
#include "tovel/world/systems/leaves.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::systems::leaves_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

// Two small model files: the rooms file has no clip, and the stage file holds the clip, the trunk
// and the leaf. Planting therefore works only if the leaves look in the stage model.
struct Tree {
  std::shared_ptr<dungeon::AreaModels> models = std::make_shared<dungeon::AreaModels>();
  std::shared_ptr<DungeonModelSet> set = std::make_shared<DungeonModelSet>();
  // The leaf's object number in the stage file, which the draw items are expected to name.
  std::int32_t leaf_model = 0;

  Tree() {
    test::QrsBuilder st("stage");
    st.object("_");
    const std::int32_t clip = st.object("ANM_se4_2lea");
    const std::int32_t trunk = st.object("OBJ_trunk");
    leaf_model = st.object("MDL_se4_2lea");
    // The clip refers to objects by number, so the clip and the trunk must be added to the file
    // before this builder is made.
    test::AnimBuilder a(clip, 8);
    a.frame(0);
    test::at(a, trunk, {0, 0, 100});
    st.anim(a);
    test::QrsBuilder rooms;
    rooms.object("_");
    models->model.file = test::parse_qrs(rooms);
    models->stage_model = dungeon::ModelFile{test::parse_qrs(st, "stage"), {}, {}};
    // The dungeon's set holds the same parsed files as the area's models, so the object numbers
    // agree whichever of the two is used.
    set->rooms = models->model.file;
    set->second = models->stage_model->file;
  }

  // Gives freshly planted leaves. The generator is the caller's and moves on by 160 draws, so
  // tests that compare counts must allow for them.
  DungeonLeaves planted(Rng& rng) const {
    DungeonLeaves s;
    s.dungeon = set;
    const ps2f::Vec4 point{f32(1000.0f), f32(2000.0f), 0, ps2f::kOne};
    leaves_event(s, 1, &point, models.get(), rng);
    return s;
  }
};

// The frame keeps a pointer to the list, so the list must outlive it.
FrameContext frame_into(std::vector<DrawCommand>& commands) {
  FrameContext frame;
  frame.commands = &commands;
  return frame;
}

TEST(DungeonLeaves, ARoomEventPlantsTheTreeAndTwentyLeaves) {
  const Tree t;
  Rng rng{4, 0};
  DungeonLeaves s = t.planted(rng);
  ASSERT_TRUE(s.tree);
  ASSERT_EQ(s.leaves.size(), kLeafCount);
  // Two draws and the six of a leaf's motion for each leaf.
  EXPECT_EQ(rng.count, 20u * 8u);
  // Every new leaf waits for one value from the refill that tilts it.
  EXPECT_EQ(s.pending, 20u);
  for (const Leaf& leaf : s.leaves) {
    // The point's fourth component is one but the anchor's is zero.
    EXPECT_EQ(leaf.anchor, (ps2f::Vec4{f32(1000.0f), f32(2000.0f), 0, 0}));
    EXPECT_TRUE(leaf.spin == f32(0.05f) || leaf.spin == f32(-0.05f));
    // The range is that of 10 plus a remainder of 20, and the height below lies between 400 and
    // 999.
    EXPECT_GE(leaf.countdown, 10u);
    EXPECT_LE(leaf.countdown, 29u);
    EXPECT_GE(fl(leaf.offset.z), 400.0f);
    EXPECT_LE(fl(leaf.offset.z), 999.0f);
  }

  // Without the tree's clip, nothing changes; event 0 clears.
  DungeonLeaves bare;
  const ps2f::Vec4 point{};
  // These models have no stage model, and the rooms file lacks the clip. The check comes before
  // the first draw, so a failed planting leaves the random sequence as it was.
  dungeon::AreaModels none;
  none.model.file = t.models->model.file;
  Rng other{4, 0};
  leaves_event(bare, 1, &point, &none, other);
  EXPECT_FALSE(bare.tree);
  EXPECT_EQ(other.count, 0u);
  // Clearing needs neither a point nor models, so null is allowed for both with event 0.
  leaves_event(s, 0, nullptr, nullptr, rng);
  EXPECT_FALSE(s.tree);
  EXPECT_TRUE(s.leaves.empty());
}

TEST(DungeonLeaves, ARefreshRebuildsTheMatricesWithoutMovingAnything) {
  const Tree t;
  Rng rng{4, 0};
  DungeonLeaves s = t.planted(rng);
  // Copies taken before the update, for the draw-only message must leave both the leaves and the
  // clip's time alone.
  const auto leaves = s.leaves;
  const std::uint32_t time = s.tree->pose.time;
  std::vector<DrawCommand> commands;
  FrameContext frame = frame_into(commands);
  leaves_update(s, UpdateMessage::kDrawOnly, true, &rng, frame);
  EXPECT_EQ(s.leaves, leaves);
  EXPECT_EQ(s.tree->pose.time, time);
  ASSERT_EQ(s.matrices.size(), kLeafCount);
  // The anchor's z is zero and the leaf has not turned, so the height in the matrix is the offset
  // alone.
  EXPECT_EQ(s.matrices[0][3].z, leaves[0].offset.z);
  ASSERT_EQ(commands.size(), 2u);
  // Code 6 asks for the tree and code 9 for the leaves; leaves_draw_entry takes the same two
  // codes.
  EXPECT_EQ(commands[0].code, 6);
  EXPECT_EQ(commands[1].code, 9);
  EXPECT_EQ(commands[1].kind, 26);

  // A step moves, spins and steps the tree; with the leaf switch off only the tree.
  leaves_update(s, UpdateMessage::kStep, true, &rng, frame);
  EXPECT_NE(s.leaves[0].offset, leaves[0].offset);
  // A new leaf starts at angle zero, so after one step its angle is exactly one spin.
  EXPECT_EQ(s.leaves[0].angle, leaves[0].spin);
  EXPECT_NE(s.tree->pose.time, time);
  commands.clear();
  const auto moved = s.leaves;
  leaves_update(s, UpdateMessage::kStep, false, &rng, frame);
  EXPECT_EQ(s.leaves, moved);
  // With the switch off nothing is published, not even the tree's own command.
  EXPECT_TRUE(commands.empty());
}

// The limit is 300 and it is strict: 301 - 1 = 300.0 stays, while 300.99 - 1 = 299.99 starts
// again. The test looks at the height after the move, so a leaf already below the limit with no
// velocity starts again too.
TEST(DungeonLeaves, ALeafReachingTheGroundStartsAgainAboveItsAnchor) {
  const Tree t;
  struct Case {
    const char* name;
    float z, fall;
    bool again;
  } kCases[] = {{"to 300.5", 301.0f, -0.5f, false}, {"to 299.0", 301.0f, -2.0f, true}, {"from below", -5.0f, 0, true},
                {"to 300.0 exactly", 301.0f, -1.0f, false}, {"to 299.99", 300.99f, -1.0f, true},
                {"resting at 300.0 with no velocity", 300.0f, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{4, 0};
    DungeonLeaves s = t.planted(rng);
    // Leaf 0 alone is set by hand; the other nineteen go on as they were planted.
    s.leaves[0].offset.z = f32(c.z);
    s.leaves[0].velocity = {0, 0, f32(c.fall), ps2f::kOne};
    // The matrix is made before the leaf spins on.
    const std::uint32_t angle = s.leaves[0].angle;
    std::vector<DrawCommand> commands;
    FrameContext frame = frame_into(commands);
    leaves_update(s, UpdateMessage::kStep, true, &rng, frame);
    const float z = fl(s.leaves[0].offset.z);
    if (c.again) {
      // A leaf that starts again gets a height from the same range as a newly planted one.
      EXPECT_GE(z, 400.0f);
      EXPECT_LE(z, 999.0f);
    } else {
      // The rows that stay use numbers a float holds exactly, so plain equality is enough.
      EXPECT_EQ(z, c.z + c.fall);
    }
    // An untilted leaf turns about z alone, standing at its anchor plus its offset.
    const Leaf& leaf = s.leaves[0];
    ASSERT_EQ(leaf.tilted, 0u);
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle);
    const ps2f::Mat4& m = s.matrices[0];
    for (int row = 0; row < 3; ++row) EXPECT_EQ(m[row], turn[row]) << row;
    // The sums are nested in this order because each addition rounds; another grouping could
    // differ in the last bit.
    EXPECT_EQ(m[3].x, ps2f::add(turn[3].x, ps2f::add(leaf.anchor.x, leaf.offset.x)));
    EXPECT_EQ(m[3].z, ps2f::add(turn[3].z, ps2f::add(leaf.anchor.z, leaf.offset.z)));
  }
}

// The source gives the same value on every call, so all twenty tilts must agree. In these rows the
// size of the tilt is the value over 2147483648: 1073741824 gives a half.
TEST(DungeonLeaves, ARefillTiltsTheNewLeavesOnce) {
  const Tree t;
  Rng rng{4, 0};
  DungeonLeaves s = t.planted(rng);
  struct Case {
    std::uint32_t value;
    float tilt;
  } kCases[] = {{2147483648u, 1.0f}, {0, 0.0f}, {1073741824u, -0.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    // A copy for each row, since a refill uses up the pending count and can be seen at work only
    // once.
    DungeonLeaves one = s;
    int calls = 0;
    draw_random_floats(one, [&] {
      ++calls;
      return c.value;
    });
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(one.pending, 0u);
    for (const Leaf& leaf : one.leaves) {
      EXPECT_EQ(leaf.tilted, 1u);
      EXPECT_EQ(fl(leaf.tilt), c.tilt);
    }
    const auto tilted = one.leaves;
    draw_random_floats(one, [&] {
      ++calls;
      return 7u;
    });
    // With nothing pending the source is not called again, so a second refill neither spends
    // random values nor changes a tilt.
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(one.leaves, tilted);
  }
  // Of more values than untilted leaves, the last ones are used.
  DungeonLeaves few = s;
  // Two more than there are leaves: 22 values are drawn, the first two, both zero, are passed
  // over, and leaf 0 gets the third, which tilts it by 1.0.
  few.pending = 22;
  std::uint32_t n = 0;
  draw_random_floats(few, [&] { return n++ < 2 ? 0u : 2147483648u; });
  EXPECT_EQ(fl(few.leaves[0].tilt), 1.0f);
}

TEST(DungeonLeaves, DrawsTheTreeAndOneLeafObjectPerMatrix) {
  const Tree t;
  Rng rng{4, 0};
  DungeonLeaves s = t.planted(rng);
  std::vector<DrawCommand> commands;
  FrameContext frame = frame_into(commands);
  // The update must come first, since it builds the matrices that the leaves' draw entry copies
  // from.
  leaves_update(s, UpdateMessage::kDrawOnly, true, &rng, frame);
  const DrawEntry tree = leaves_draw_entry(s, 6, {});
  ASSERT_TRUE(std::holds_alternative<PiecesItem>(tree));
  EXPECT_EQ(std::get<PiecesItem>(tree).layer, 20);
  // The tree gives one piece for each node of its clip, the leaves one for each matrix.
  EXPECT_EQ(std::get<PiecesItem>(tree).objects.size(), s.tree->nodes.size());
  const DrawEntry leaves = leaves_draw_entry(s, 9, {});
  ASSERT_TRUE(std::holds_alternative<PiecesItem>(leaves));
  ASSERT_EQ(std::get<PiecesItem>(leaves).objects.size(), kLeafCount);
  EXPECT_EQ(std::get<PiecesItem>(leaves).objects[3].object, t.leaf_model);
  EXPECT_EQ(std::get<PiecesItem>(leaves).objects[3].matrix, s.matrices[3]);
  s.tree.reset();
  // Once the tree is gone, a command still asking for it gives the end marker and no pieces.
  EXPECT_TRUE(std::holds_alternative<ListEnd>(leaves_draw_entry(s, 6, {})));
}

TEST(DungeonLeaves, TheSystemsHandTheRoomEventToTheLeaves) {
  const Tree t;
  BuildContext c;
  c.dungeon = t.set;
  const SystemDesc descs[] = {{26, nullptr}};
  auto systems = Systems::from_descs(descs, c);
  ASSERT_TRUE(systems);
  Rng rng{4, 0};
  RoomEventContext room{&rng, 0, 0, t.models.get(), ps2f::Vec4{f32(10.0f), 0, 0, ps2f::kOne}};
  // The kind picks the system and the second number is the event, so this is the same planting as
  // calling leaves_event directly.
  systems->room_event(26, 1, room);
  const auto& s = std::get<std::shared_ptr<DungeonLeaves>>(systems->entries[0].state);
  EXPECT_EQ(s->leaves.size(), kLeafCount);
  // Twenty leaves at eight draws each, all from the generator that the room context points to.
  EXPECT_EQ(rng.count, 160u);
  refill_random_systems(*systems, [] { return 0u; });
  EXPECT_EQ(s->pending, 0u);
  // The leaves are kind 26, yet 255 reaches them too: it is not limited to a system of that
  // number. Event 0 then clears them.
  systems->room_event(255, 0, room);
  EXPECT_TRUE(s->leaves.empty());
}

}  // namespace
}  // namespace tovel::systems::leaves_tests
