// A scripted event through the world: forty camera commands over 600 frames, the event
// preset's eye and target recorded frame by frame against a golden table.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "frame_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/camera/evcam.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

struct ScriptLine {
  std::int32_t frame;
  CameraCommand command;
};

// Values left out of the list are 0, so cmd(3, {2}) carries a 2 and seven zeros, and cmd(9)
// carries eight zeros with flag 0.
CameraCommand cmd(std::int32_t kind, std::array<std::int32_t, 8> values = {}, std::uint8_t flag = 0) {
  return {.kind = kind, .values = values, .flag = flag};
}

// Every kind of command, a few twice, one every fifteen frames.
std::vector<ScriptLine> script() {
  const std::vector<CameraCommand> commands = {
      cmd(0, {10, 20, 5}),          cmd(7, {1512, 0, 60}),          cmd(4, {30, 40, 5, 20}),
      cmd(8, {2000, 8000, 80, 30}), cmd(1, {3, 1, 12}),             cmd(0, {-20, 10, 0}, 1),
      cmd(2, {2, 4, 15}),           cmd(8, {1800, 0, 70, 64}, 1),   cmd(5, {0, 0, 10, 25}),
      cmd(6, {3, 12}),              cmd(3, {2}),                    cmd(3, {5}, 1),
      cmd(5, {4, 2, 8, 10}, 1),     cmd(15, {1, 9, 10, 1200, -9000, 55}),
      cmd(9),                       cmd(7, {1000, 16000, 90}),      cmd(12, {2, 3}),
      cmd(10, {0, 0, 0, 50, -50, 30}), cmd(11, {40, 40, 10, 90, -10, 40, 30, 45}),
      cmd(12, {1, 0}),              cmd(11, {-40, 20, 0, 20, 80, 35, 20, 20}),
      cmd(13, {0, 0, 0, 0, 40, 0, 30}), cmd(13, {1, 20, 10, 0, 30, 30, 30}),
      cmd(13, {2, 40, 0, 5, 0, 40, 35}), cmd(13, {3, 60, 20, 5, -30, 30, 30}),
      cmd(13, {4, 80, 40, 0, -40, 0, 25}), cmd(14, {5, 60, 60, 3}),
      cmd(12, {4, 4}),              cmd(14, {5, 45, 45, 0}),        cmd(13, {-1, 1, 1, 1}),
      cmd(14, {3, 30, 30, 0}),      cmd(12, {0, 0}),                cmd(13, {16, 1, 2, 3}),
      cmd(14, {1, 20, 20, 0}),      cmd(0, {5, 5, 5}),              cmd(8, {900, -4000, 40, 15}),
      cmd(4, {-10, -10, 10, 0}),    cmd(8, {1512, 2000, 97, 1}, 1), cmd(6, {99, 10}),
      cmd(17),
  };
  std::vector<ScriptLine> out;
  // Frames come out as 0, 15, 30 and so on up to 585 for the fortieth command, which leaves that
  // one fifteen frames to act before the run stops at 600. The ascending order matters, because
  // run_script walks the list once from front to back.
  for (std::size_t i = 0; i < commands.size(); ++i) out.push_back({static_cast<std::int32_t>(15 * i), commands[i]});
  return out;
}

// A fresh world is built on each call, so the rows depend on the script alone and two calls can be
// compared.
std::vector<std::string> run_script() {
  testing::FrameWorld f;
  f.world.chara = std::make_unique<CharaServices>();
  f.add_chara(9, 0);
  // A field: its markers are the placement records.
  f.world.place.kind = 1;
  for (std::int32_t id : {2, 3, 5}) {
    // Positions are stored as the raw bits of floats. x follows the id, so the records stand at
    // 200, 300 and 500 with the same y and z, and ids 1 and 4 have no record.
    f.world.placement_records.push_back(
        {.position = {std::bit_cast<std::uint32_t>(100.0f * static_cast<float>(id)), std::bit_cast<std::uint32_t>(-250.0f),
                      std::bit_cast<std::uint32_t>(40.0f), ps2f::kOne},
         .id = id});
  }
  const std::vector<ScriptLine> lines = script();
  std::size_t next = 0;
  std::vector<std::string> table;
  for (std::int32_t frame = 0; frame < 600; ++frame) {
    // The match is on the exact frame: a line whose frame had already passed would never run and
    // would hold back all the lines after it. Lines that share a frame run together, ahead of the
    // update, so the row recorded below is taken after both.
    while (next < lines.size() && lines[next].frame == frame) {
      EXPECT_TRUE(f.world.camera_command(lines[next].command, {}));
      ++next;
    }
    desktop::Layers layers;
    f.world.update(FrameInput{}, layers, true, nullptr);
    const battle::CameraState& p = f.world.camera.camera.selected();
    // Eye and target are printed as bit patterns, so a change in the lowest bit of one float makes
    // a different row.
    table.push_back(fmt::format("{:3} {} {:08x} {:08x} {:08x} {:08x} {:08x} {:08x}", frame, f.world.camera.camera.selector,
                                p.eye.x, p.eye.y, p.eye.z, p.target.x, p.target.y, p.target.z));
  }
  return table;
}

TEST(EventCameraScript, FortyCommandsOverSixHundredFramesMatchTheGoldenTable) {
  const std::vector<std::string> table = run_script();
  EXPECT_EQ(run_script(), table) << "a second run gives the same table";
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-world/tests/golden/event_camera_600.txt");
  std::vector<std::string> golden;
  // A golden file that can't be opened gives no lines, so the comparison below fails and the table
  // is still written out.
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  EXPECT_EQ(table.size(), 600u);
  if (golden != table) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/event_camera_600.txt");
    for (const std::string& line : table) out << line << '\n';
    ADD_FAILURE() << "the table differs from the golden one; this run's is in " TOVEL_TEST_TMP "/event_camera_600.txt";
  }
}

}  // namespace
}  // namespace tovel::world
