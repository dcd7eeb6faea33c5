// The story map's disc swarm and disc stage on files made in code, the swarm placed by a
// recording placement.
#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"

#include "body_fixture.h"
#include "story_map_fixture.h"
#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/story_map/disc.h"

namespace tovel::systems {
namespace {

using test::bits;
ps2f::Vec4 at(float x, float y) { return {bits(x), bits(y), 0, ps2f::kOne}; }

// Places disc n in cell (n % 10, n / 10) with a long life; a respawn gives a short one
// and a rise step of its own, which the swarm must not keep.
class RecordingPlacement final : public DiscPlacement {
 public:
  void place(Disc& disc, DiscGrid& grid, std::int32_t layout, Rng& rng, std::uint64_t&) override {
    layouts.push_back(layout);
    disc.column = placed % 10;
    disc.row = placed / 10;
    // The column is the tens digit of the cell index: disc 12 has column 2 and row 1 and marks
    // cell 21.
    grid[disc.column * 10 + disc.row] = 1;
    disc.countdown = 1000;
    disc.position = at(0, 500);
    // One draw per placement gives the build test a known number to count.
    rng.next();
    ++placed;
  }
  // The grid is left untouched, so a cell the swarm has freed still reads as free after the
  // respawn.
  void respawn(Disc& disc, DiscGrid&, Rng&, std::uint64_t&) override {
    ++respawns;
    disc.countdown = 77;
    disc.rise = 999;
  }
  std::vector<std::int32_t> layouts;
  std::uint32_t placed = 0;
  int respawns = 0;
};

// A camera at the origin looking north along y.
battle::Camera north_camera() {
  // The view runs toward positive y, so a disc at y 500 lies ahead and one at y -500 behind.
  battle::Camera c;
  c.presets[0].eye = at(0, 0);
  c.presets[0].target = at(0, 1000);
  return c;
}

// Owns what a frame context points at: view, camera, command list, notes and generator. It must
// outlive the contexts it hands out, and the camera pointer is set anew on each call to context.
struct SwarmFrame {
  battle::Camera camera = north_camera();
  FrameView view;
  std::vector<DrawCommand> commands;
  std::vector<world::EffectNote> notes;
  Rng rng{5, 0};
  FrameContext context() {
    view.camera = &camera;
    return FrameContext{nullptr, &view, &commands, &notes, 0, 0, &rng};
  }
};

// Without a placement the swarm has nothing to place a disc again with, so tests that leave it out
// use discs whose countdown does not run out.
DiscSwarm one_disc(const Disc& disc, DiscPlacement* placement = nullptr) {
  DiscSwarm swarm;
  swarm.items = {disc};
  swarm.placement = placement;
  return swarm;
}

TEST(DiscSwarm, ANewDiscFadesInOverFortyFramesAndItsLastFramesFadeOut) {
  SwarmFrame f;
  Disc fresh;
  fresh.position = at(0, 500);
  fresh.countdown = 1000;
  DiscSwarm swarm = one_disc(fresh);
  FrameContext frame = f.context();
  disc_swarm_update(swarm, frame);
  ASSERT_EQ(swarm.draws.size(), 1u);
  EXPECT_EQ(swarm.draws[0].alpha, 0x3CCCCCCDu) << "0.025 on the first frame";
  // With the first update this makes forty steps of 0.025, which bring the alpha to 1.
  for (int i = 1; i < 40; ++i) disc_swarm_update(swarm, frame);
  EXPECT_EQ(swarm.draws[0].alpha, ps2f::kOne);
  disc_swarm_update(swarm, frame);
  EXPECT_EQ(swarm.draws[0].alpha, ps2f::kOne) << "no fade applies";

  Disc ending = fresh;
  ending.countdown = 20;
  ending.fade = 5;
  DiscSwarm late = one_disc(ending);
  disc_swarm_update(late, frame);
  // A countdown of 20 gives 20 / 40 = 0.5. The fade-in, just five frames along, would give a much
  // lower alpha.
  EXPECT_EQ(late.draws[0].alpha, bits(0.5f)) << "the countdown's fade wins";
}

TEST(DiscSwarm, ADiscBehindTheCameraIsNeitherDrawnNorEmitted) {
  SwarmFrame f;
  Disc behind;
  behind.position = at(0, -500);
  behind.countdown = 1000;
  DiscSwarm swarm = one_disc(behind);
  FrameContext frame = f.context();
  disc_swarm_update(swarm, frame);
  EXPECT_TRUE(swarm.draws.empty());
  EXPECT_TRUE(f.commands.empty());

  Disc ahead = behind;
  ahead.position = at(0, 500);
  DiscSwarm seen = one_disc(ahead);
  disc_swarm_update(seen, frame);
  ASSERT_EQ(f.commands.size(), 1u);
  // The first swarm added no command, so this one comes from the disc ahead. Its last value, 37,
  // is the kind that the swarm's build reports.
  EXPECT_EQ(f.commands[0], (DrawCommand{9, 0, 0, {}, 37}));
}

TEST(DiscSwarm, ADiscAtTheEndOfItsLifeFreesItsCellAndIsPlacedAgainKeepingItsRise) {
  SwarmFrame f;
  RecordingPlacement placement;
  Disc old;
  old.position = at(0, 500);
  // One frame is left, so the very next update ends this disc's life.
  old.countdown = 1;
  old.column = 3;
  old.row = 4;
  old.rise = 12;
  old.last = 34;
  DiscSwarm swarm = one_disc(old, &placement);
  // Column 3 and row 4 make cell 3 * 10 + 4 = 34, which must be marked beforehand for its release
  // to show.
  swarm.grid[34] = 1;
  FrameContext frame = f.context();
  disc_swarm_update(swarm, frame);
  EXPECT_EQ(swarm.grid[34], 0);
  EXPECT_EQ(placement.respawns, 1);
  EXPECT_EQ(swarm.items[0].countdown, 77);
  // The placement wrote 999 here, so 12 shows that the swarm put the old step back after the
  // respawn.
  EXPECT_EQ(swarm.items[0].rise, 12u);
  EXPECT_EQ(swarm.items[0].last, 34u);

  // Without the area's generator the disc stays where it was.
  frame.rng = nullptr;
  // The countdown runs out once more, but with no generator the placement is not called and the
  // respawn count stays at 1.
  swarm.items[0].countdown = 1;
  disc_swarm_update(swarm, frame);
  EXPECT_EQ(placement.respawns, 1);
}

TEST(DiscSwarm, TheBuildPlacesFortyDiscsWithAModelDrawEach) {
  const auto file = desktop::QrsFile::parse("stage", world::testing::disc_swarm_file("stage")).value();
  RecordingPlacement placement;
  BuildContext c;
  c.scene = file;
  c.rng = Rng{9, 0};
  c.disc_placement = &placement;
  // The restored value reaches the placement as the layout, the same for all forty discs.
  c.restored = 6;
  auto built = build_disc_swarm(c);
  ASSERT_TRUE(built) << built.error();
  const auto& swarm = std::get<DiscSwarm>(built->state);
  EXPECT_EQ(built->kind, 37u);
  ASSERT_EQ(swarm.items.size(), 40u);
  EXPECT_EQ(c.rng.count, 80u) << "a placement's draw and a model draw per disc";
  EXPECT_EQ(placement.layouts, std::vector<std::int32_t>(40, 6));
  // A second generator with the same seed replays the build. The order of draws matters: the
  // placement's comes first and is skipped, and the next one modulo 6 is the disc's model.
  Rng again{9, 0};
  for (const Disc& d : swarm.items) {
    again.next();
    EXPECT_EQ(d.model, again.next() % 6);
  }
  EXPECT_EQ(swarm.models[5], *file->object_index("CMP_se1_6ro6"));

  // With the scene present but no placement the build answers an error. The opposite case below
  // has a placement but an empty scene, and its error is the name of an object not found.
  BuildContext unplaced;
  unplaced.scene = file;
  EXPECT_EQ(build_disc_swarm(unplaced).error(), "the disc swarm's placement is not ported yet");
  BuildContext empty;
  empty.scene = desktop::QrsFile::empty();
  empty.disc_placement = &placement;
  EXPECT_EQ(build_disc_swarm(empty).error(), "CMP_se1_6ro1");
}

TEST(DiscStage, ASignalAddsAndTakesOutAGroupsHitMeshes) {
  BuildContext c;
  c.assets = test::archive_of({{"se4_9.qrs", world::testing::disc_stage_file()}});
  auto built = build_disc_stage(c);
  ASSERT_TRUE(built) << built.error();
  const DiscStage& stage = *std::get<DiscStageRef>(built->state).stage;
  ASSERT_EQ(stage.groups[1].size(), 1u);
  // One list carries over from case to case, so their order matters: its size goes 1, 1, 2, 2, 1,
  // 1, 1. Adding and taking out can both be repeated without further effect.
  std::vector<hit::HitMesh> active;
  struct Case {
    const char* name;
    StoryEvent event;
    std::size_t want;
  } kCases[] = {
      {"group 1 added", {3, 1, 1}, 1},  {"added again: no copy", {3, 1, 1}, 1}, {"group 2 added", {3, 1, 2}, 2},
      {"another kind", {2, 0, 1}, 2},   {"group 1 taken out", {3, 0, 1}, 1},    {"taken out again", {3, 0, 1}, 1},
      {"no such group", {3, 1, 7}, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    disc_stage_signal(stage, k.event, active);
    EXPECT_EQ(active.size(), k.want);
  }
  // Group 1 was taken out and group 7 does not exist, so the mesh left over must be the one from
  // group 2.
  EXPECT_EQ(active[0].first_id, stage.groups[2][0].first_id);
}

TEST(DiscStage, EachFrameEmitsTheStageAndItsElements) {
  BuildContext c;
  c.assets = test::archive_of({{"se4_9.qrs", world::testing::disc_stage_file()}});
  auto built = build_disc_stage(c);
  ASSERT_TRUE(built) << built.error();
  DiscStage& stage = *std::get<DiscStageRef>(built->state).stage;
  SwarmFrame f;
  FrameContext frame = f.context();
  disc_stage_update(stage, frame);
  // One command is for the stage and three are for its elements, numbered from 0.
  ASSERT_EQ(f.commands.size(), 4u);
  EXPECT_EQ(f.commands[0].code, 6);
  EXPECT_EQ(f.commands[3], (DrawCommand{9, 0, 2, {}, 38}));
  EXPECT_TRUE(disc_stage_item(f.commands[0], stage));
  EXPECT_TRUE(disc_stage_item(f.commands[3], stage));
  // Element 2 is the last one, so a command for element 3 finds no item.
  EXPECT_FALSE(disc_stage_item(DrawCommand{9, 0, 3, {}, 38}, stage));
}

TEST(DiscHasId, AnIdIsInTheListOrNot) {
  const std::vector<std::int32_t> ids = {4, 130, -1};
  EXPECT_TRUE(disc_has_id(ids, 130));
  EXPECT_FALSE(disc_has_id(ids, 5));
  EXPECT_FALSE(disc_has_id({}, 4));
}

}  // namespace
}  // namespace tovel::systems
