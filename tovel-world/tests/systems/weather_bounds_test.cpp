// A field's weather over a long run: the rain's drops and requests, the snow's particles,
// the smoke's puffs and the birds' flock keep their sizes, and no list outgrows the room
// it had after the first frame.
#include <gtest/gtest.h>

#include "tovel/battle/camera.h"
#include "tovel/world/systems/bird.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/snow.h"
#include "world_fakes.h"

namespace tovel::systems::weather_bound_tests {
namespace {

TEST(FieldWeather, NoListGrowsOverTenThousandFrames) {
  SnowParams snow;
  snow.names = {"EFF_flake0", "EFF_flake1", "EFF_flake2", "EFF_flake3"};
  snow.light = 300;
  const ParamRecord snow_record{&snow};
  BuildContext storm;
  storm.field = FieldValues{4, 6, 0, 0, {}};
  const SystemDesc stormy[] = {{16, nullptr}, {12, nullptr}};
  auto systems = Systems::from_descs(stormy, storm);
  ASSERT_TRUE(systems) << systems.error();
  BuildContext snowy;
  snowy.field = FieldValues{5, 1, 0, 0, {}};
  const SystemDesc light[] = {{11, &snow_record}, {20, nullptr}};
  // build adds to the systems already there, so the snow and the birds land in entries 2 and 3,
  // behind the rain and the smoke of the stormy build.
  ASSERT_TRUE(systems->build(light, snowy));
  // Taken after the last build, the point from which entries keeps its four elements.
  const auto& rain = std::get<RainState>(systems->entries[0].state);
  const auto& smoke = *std::get<std::shared_ptr<FieldSmoke>>(systems->entries[1].state);
  const auto& flakes = *std::get<std::shared_ptr<SnowState>>(systems->entries[2].state);
  const auto& flock = *std::get<std::shared_ptr<Flock>>(systems->entries[3].state);
  constexpr ScheduleStep kStep[] = {run(16), run(12), run(11), run(20)};
  world::testing::BareArea area(world::AreaType::Field);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands;
  Rng rng{5, 0};
  FrameContext frame;
  frame.area = &area;
  frame.view = &view;
  frame.commands = &commands;
  frame.rng = &rng;
  std::size_t rain_room = 0, snow_room = 0, smoke_room = 0, command_room = 0;
  std::size_t most_commands = 0;
  bool smoked = false;
  for (int n = 0; n < 10000; ++n) {
    commands.clear();
    systems->update(kStep, frame);
    // A std::vector does not give up capacity on clear, so a capacity that still equals this one
    // at the end shows that no frame in between needed more.
    if (n == 0) {
      rain_room = rain.requests.capacity();
      snow_room = flakes.requests.capacity();
      smoke_room = smoke.sprites.capacity();
    }
    ASSERT_EQ(rain.drops.size(), 50u);
    ASSERT_LE(rain.requests.size(), 100u);
    // The count follows snow.light, set to 300 above.
    ASSERT_EQ(flakes.particles.size(), 300u);
    ASSERT_EQ(flakes.requests.size(), 300u);
    ASSERT_LE(smoke.sprites.size(), 4u);
    // Remembers whether a puff was ever seen; without that, a smoke that stayed empty all along
    // would satisfy the limit of 4.
    smoked = smoked || !smoke.sprites.empty();
    most_commands = std::max(most_commands, commands.size());
  }
  command_room = commands.capacity();
  EXPECT_EQ(rain.requests.capacity(), rain_room);
  EXPECT_EQ(flakes.requests.capacity(), snow_room);
  EXPECT_EQ(smoke.sprites.capacity(), smoke_room);
  // At most 402: 100 rain requests, 300 flakes and two commands for the rest.
  EXPECT_LE(most_commands, 100u + 300u + 1u + 1u);
  EXPECT_GE(command_room, most_commands);
  EXPECT_TRUE(smoked);
  // Rules out a run that ends with the flock in no mode at all.
  EXPECT_NE(flock.mode, kFlockNone);
}

}  // namespace
}  // namespace tovel::systems::weather_bound_tests
