// A dungeon room furnished through the framework: kinds 22, 23 and 24 built from their
// descriptors, told of the room by the dungeon's room program, walked by the dungeon's
// schedule, drawn through the emit pass and asked for the pieces' hit meshes.
#include <gtest/gtest.h>

#include "room_marks.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/tables.h"

namespace tovel::systems {
namespace {

using testing::joined;
using testing::marks_named;
using testing::MarkedRoom;

TEST(RoomFurnishing, TheRoomProgramPlacesAndTheScheduleStepsAndDraws) {
  MarkedRoom room(joined(joined(marks_named("OBJ_o_magma", 2), marks_named("OBJ_o_light_m0", 1, 40)),
                         joined(marks_named("OBJ_0pab0_", 1, 80), marks_named("OBJ_0paw0", 1, 120))),
                  {}, {"ANM_sd5ag0_a", "ANM_sd5aw0_a"}, {"EFF_0leb0_"});
  const ParamRecord sparks{sparks_descriptor(1)}, lights{room_lights_descriptor(4)}, pieces{pieces_descriptor(4)};
  const std::array descs = {SystemDesc{21, nullptr}, SystemDesc{22, &sparks}, SystemDesc{23, &lights},
                            SystemDesc{24, &pieces}, SystemDesc{26, nullptr}};
  BuildContext build;
  build.dungeon = room.set;
  auto systems = Systems::from_descs(descs, build);
  ASSERT_TRUE(systems);
  const DungeonTypeInfo* info = dungeon_type_info(0);
  RoomEventContext c = room.context();
  for (const RoomProgramStep& step : info->room_program) {
    if (step.phase != 255) systems->room_event(step.kind, step.phase, c);
  }
  EXPECT_EQ(std::get<Sparks>(systems->find(22)->state).sparks.size(), 2u);
  EXPECT_EQ(std::get<RoomLights>(systems->find(23)->state).flames.size(), 1u);
  const Pieces& p = std::get<Pieces>(systems->find(24)->state);
  EXPECT_EQ(p.posed1.size(), 1u);
  EXPECT_EQ(p.posed2.size(), 1u);
  EXPECT_EQ(room.lights.size(), 1u);
  EXPECT_EQ(room.hits.size(), 4u);
  EXPECT_EQ(room.rng.count, 2u * 7 + 1);

  // The pieces' hits come back through the framework's query; another kind answers none.
  EXPECT_EQ(systems->pieces_query(24, 10, 1).size(), 1u);
  EXPECT_EQ(systems->pieces_query(24, 20, 0).size(), 1u);
  EXPECT_TRUE(systems->pieces_query(22, 20, 0).empty());

  std::vector<DrawCommand> commands, scratch;
  FrameView view;
  FrameContext frame;
  frame.view = &view;
  frame.commands = &commands;
  frame.rng = &room.rng;
  frame.lights = &room.lights;
  run_area_frame(*systems, {info->full, info->draw_only, false}, true, frame, scratch);
  std::vector<std::pair<std::uint8_t, std::uint64_t>> drawn;
  for (const DrawCommand& d : commands) drawn.emplace_back(d.kind, d.index);
  EXPECT_EQ(drawn, (std::vector<std::pair<std::uint8_t, std::uint64_t>>{{22, 0}, {22, 1}, {23, 0}, {24, 10}, {24, 20}}));
  EmitCollector out;
  EXPECT_EQ(systems->emit(commands, frame, out), 5u);
  ASSERT_EQ(out.effects.size(), 3u);
  EXPECT_EQ(out.effects[0].name, "EFF_o_spark_s0_");
  EXPECT_EQ(out.effects[2].name, "EFF_0leb0_");

  // Leaving the room clears all three; the next frame draws nothing of them.
  RoomEventContext leave;
  systems->room_event(255, 0, leave);
  run_area_frame(*systems, {info->full, info->draw_only, false}, true, frame, scratch);
  EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace tovel::systems
