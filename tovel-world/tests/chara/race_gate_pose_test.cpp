// The race gate built from a gate file and a town file made in code, stepped near and
// far from the player and drawn.
#include <bit>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "body_fixture.h"
#include "gate_fixture.h"
#include "support/body_recording.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/chara/race_gate.h"

namespace tovel::chara {
namespace {

using world::testing::gate_archive;
using world::testing::gate_file;
using world::testing::gate_town_file;
using world::testing::GateFileSet;

// Positions, times and alphas are held as raw 32-bit float words, so the expectations compare
// exact bits with no tolerance.
constexpr std::uint32_t gf(float v) { return std::bit_cast<std::uint32_t>(v); }

std::expected<RaceGate, std::string> built(const GateFileSet& g = {}, bool with_point = true) {
  return RaceGate::build(*gate_archive(g), "tugate", *gate_town_file(with_point));
}

// Only x differs between the three points: kNear stands 100 units from the gate and kFar 5000,
// which puts them on either side of the gate's near test.
const ps2f::Vec4 kGatePoint{gf(1000.0f), gf(2000.0f), gf(30.0f), ps2f::kOne};
const ps2f::Vec4 kNear{gf(1100.0f), gf(2000.0f), gf(30.0f), ps2f::kOne};
const ps2f::Vec4 kFar{gf(6000.0f), gf(2000.0f), gf(30.0f), ps2f::kOne};

// Matches two lights field by field. The tests compare against a default Light to tell whether a
// light has been evaluated yet.
bool same_light(const light::Light& a, const light::Light& b) {
  return a.kind == b.kind && a.colour == b.colour && a.position == b.position && a.matrix == b.matrix &&
         a.intensity == b.intensity;
}

// Passes the player's position as the camera's too, so stepping at kFar also puts the eye 5000
// units away, where the wave has faded out. The wave fade test calls update itself to move the two
// apart.
GateOutput step(RaceGate& gate, const ps2f::Vec4& player) { return gate.update(0, player, player, 0, false); }

TEST(RaceGateBuild, StandsAtTheTownsGatePointFacingDownTheYAxis) {
  auto gate = built();
  ASSERT_TRUE(gate) << gate.error();
  EXPECT_EQ(gate->position, kGatePoint);
  EXPECT_EQ(gate->yaw, ps2f::neg(kPi));
  EXPECT_EQ(gate->placement, ps2f::Mat4::from_rotation_translation(kGatePoint, {0, 0, ps2f::neg(kPi), 0}));
  EXPECT_EQ(gate->wave.pose.clip, *gate->file->find("ANM_xmgtcir1"));
  EXPECT_EQ(gate->circle.pose.clip, *gate->file->find("ANM_xmgtcir2"));
  EXPECT_EQ(gate->wave.nodes, std::vector<std::int32_t>{*gate->file->object_index("OBJ_wave")});
  EXPECT_EQ(gate->wave.lights.lights.size(), 1u);
  EXPECT_EQ(gate->state.state, 0);
  EXPECT_EQ(gate->wave_alpha, ps2f::kOne);
  EXPECT_EQ(gate->last, GateOutput{});
}

// A missing clip, object or gate point is reported as exactly its name, while a missing gate file
// only has to be mentioned somewhere in the message.
TEST(RaceGateBuild, AMissingPieceIsTheError) {
  struct Case {
    const char* name;
    // The clip edits go by position: the first clip is ANM_xmgtcir1, the third ANM_xmgtcir3 and
    // the last ANM_xmgtcir4. Reordering the fixture's clips would change which name each case
    // expects.
    std::function<void(GateFileSet&)> change;
    bool with_point;
    bool no_file;
    std::string want;
  } kCases[] = {
      {"no gate point", {}, false, false, "DMY_gate"},
      {"no wave object", [](GateFileSet& g) { g.wave_object = false; }, true, false, "CMP_xmgtwav0"},
      {"no wave clip", [](GateFileSet& g) { g.clips.erase(g.clips.begin()); }, true, false, "ANM_xmgtcir1"},
      {"no closing clip", [](GateFileSet& g) { g.clips.pop_back(); }, true, false, "ANM_xmgtcir4"},
      {"no open loop", [](GateFileSet& g) { g.clips.erase(g.clips.begin() + 2); }, true, false, "ANM_xmgtcir3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GateFileSet g;
    // The first case changes only the town file and has an empty function here; calling an empty
    // std::function throws.
    if (c.change) c.change(g);
    auto gate = built(g, c.with_point);
    ASSERT_FALSE(gate);
    EXPECT_EQ(gate.error(), c.want);
  }
  // A gate file is present but under another name, so it is the lookup by name that fails.
  const ArchiveRef empty = test::archive_of({{"other.qrs", gate_file({})}});
  auto missing = RaceGate::build(*empty, "tugate", *gate_town_file(true));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("tugate"), std::string::npos) << missing.error();
}

TEST(RaceGateUpdate, OpensNearThePlayerWithOneCueAndReachesTheOpenLoop) {
  auto gate = built();
  ASSERT_TRUE(gate);
  race_gate_command(gate->state, 11);
  std::vector<int> cues;
  int open_at = 0;
  // The bound of 60 ends the loop if the gate never opens; open_at then stays 0 and fails the
  // check below.
  for (int frame = 1; frame <= 60 && open_at == 0; ++frame) {
    const GateOutput out = step(*gate, kNear);
    EXPECT_EQ(out.near, 1);
    if (out.fired) {
      EXPECT_EQ(out.code, kGateOpenCue);
      cues.push_back(frame);
    }
    if (gate->state.state == 4) open_at = frame;
  }
  // Frame 1 switches to the opening (state 2 from then on); its 31st frame is frame 32.
  EXPECT_EQ(cues, std::vector<int>{32});
  // The 40-frame clip reaches its end on its 39th step, the next frame leaves state 2 and
  // the one after switches to the loop.
  EXPECT_EQ(open_at, 41);
  // The loop clip is already on the circle in the same frame that state 4 is reached.
  EXPECT_EQ(gate->circle.pose.clip, *gate->file->find("ANM_xmgtcir3"));
  EXPECT_EQ(gate->last.circle_drawn, 1);
}

TEST(RaceGateUpdate, FarFromThePlayerTheCircleWaitsButTheCueStillFires) {
  auto gate = built();
  ASSERT_TRUE(gate);
  race_gate_command(gate->state, 11);
  std::vector<int> cues;
  // Near the player 41 frames are enough to open. Still being in state 2 after 100 shows that the
  // opening ends with the circle's clip and not with the frame count, which goes on at any
  // distance.
  for (int frame = 1; frame <= 100; ++frame) {
    const GateOutput out = step(*gate, kFar);
    EXPECT_EQ(out.near, 0);
    EXPECT_EQ(out.wave_visible, 0);
    EXPECT_EQ(out.circle_drawn, 0);
    if (out.fired) cues.push_back(frame);
  }
  EXPECT_EQ(cues, std::vector<int>{32});
  EXPECT_EQ(gate->state.state, 2);
  EXPECT_EQ(gate->circle.pose.time, 0u);
  EXPECT_EQ(gate->wave.pose.time, 0u);
  // Coming nearer, the opening plays on from where it stood.
  step(*gate, kNear);
  // One near step takes the circle's time from 0 to 256, so the far frames added nothing to it.
  EXPECT_EQ(gate->circle.pose.time, 256u);
  for (int frame = 0; frame < 60 && gate->state.state != 4; ++frame) step(*gate, kNear);
  EXPECT_EQ(gate->state.state, 4);
}

TEST(RaceGateUpdate, ClosingCuesOnTheSwitchingFrameAndEndsClosed) {
  auto gate = built();
  ASSERT_TRUE(gate);
  // Set by hand to skip the opening. The circle still holds the clip it was built with, so finding
  // ANM_xmgtcir4 below proves the switch.
  gate->state.state = 4;
  race_gate_command(gate->state, 0);
  const GateOutput first = step(*gate, kNear);
  EXPECT_EQ(first.fired, 1);
  EXPECT_EQ(first.code, kGateCloseCue);
  EXPECT_EQ(gate->circle.pose.clip, *gate->file->find("ANM_xmgtcir4"));
  int closed_at = 0;
  // Counting starts at 2 because the switching step above was frame 1. The cue must not repeat on
  // any frame until the gate is closed.
  for (int frame = 2; frame <= 40 && closed_at == 0; ++frame) {
    EXPECT_EQ(step(*gate, kNear).fired, 0);
    if (gate->state.state == 0) closed_at = frame;
  }
  // The end of a clip is acted on one frame after the circle reaches it, so a close on frame 12
  // means the clip ended on frame 11.
  EXPECT_EQ(closed_at, 12);
  // Closed, the circle is neither stepped nor drawn.
  const std::uint32_t stood = gate->circle.pose.time;
  EXPECT_EQ(step(*gate, kNear).circle_drawn, 0);
  EXPECT_EQ(gate->circle.pose.time, stood);
}

// The gate is at x 1000, so an eye at 3000 is 2000 away and sees full alpha, one at 5200 is 4200
// away and sees half, and one at 6000 is 5000 away and sees none.
TEST(RaceGateUpdate, TheWaveFadesWithTheCamerasDistance) {
  struct Case {
    const char* name;
    float eye_x;
    // Goes to update as its last argument, where true turns the close ramp off: with the eye on
    // the gate, false gives alpha 0 and true gives one.
    bool close_fade;
    std::uint32_t alpha;
    std::uint8_t visible;
  } kCases[] = {
      {"within 4000 of the eye", 3000.0f, false, ps2f::kOne, 1},
      {"halfway through the fade", 5200.0f, false, gf(0.5f), 1},
      {"past the fade", 6000.0f, false, 0, 0},
      // The close ramp leaves its flag set, which keeps the wave drawn.
      {"the eye on the gate", 1000.0f, false, 0, 1},
      {"the eye on the gate, close fade off", 1000.0f, true, ps2f::kOne, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new gate for each case, since the close ramp's flag outlives the update that set it.
    auto gate = built();
    ASSERT_TRUE(gate);
    const ps2f::Vec4 eye{gf(c.eye_x), gf(2000.0f), gf(30.0f), ps2f::kOne};
    // The player stays near in each case, so the results depend on the eye alone.
    const GateOutput out = gate->update(0, kNear, eye, 0, c.close_fade);
    EXPECT_EQ(gate->wave_alpha, c.alpha);
    EXPECT_EQ(out.wave_visible, c.visible);
  }
}

// The published lights run one frame behind: an update first publishes what the circle evaluated
// before, then steps the circle and evaluates it again.
TEST(RaceGateUpdate, PublishesTheCirclesLightsOfTheLastNearFrame) {
  auto gate = built();
  ASSERT_TRUE(gate);
  race_gate_command(gate->state, 11);
  step(*gate, kNear);
  // The circle's first lit step comes after the lights were published.
  EXPECT_TRUE(same_light(gate->circle_lights, light::Light{}));
  EXPECT_FALSE(same_light(gate->circle.evaluated, light::Light{}));
  EXPECT_FALSE(same_light(gate->wave.evaluated, light::Light{}));
  // Copied before the second step, which evaluates the circle's light anew.
  const light::Light lit = gate->circle.evaluated;
  step(*gate, kNear);
  EXPECT_TRUE(same_light(gate->circle_lights, lit));
}

TEST(RaceGateDraw, DrawsWhatTheLastUpdateLeftVisible) {
  auto gate = built();
  ASSERT_TRUE(gate);
  const LightSet lights;
  struct Case {
    const char* name;
    bool open;
    ps2f::Vec4 player;
    std::vector<std::int16_t> layers;
  } kCases[] = {
      {"closed, near", false, kNear, {10}},
      {"opening, near", true, kNear, {10, 0}},
      {"opening, far", true, kFar, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, so a command or a pose from one case does not reach the
    // next.
    RaceGate g = *gate;
    if (c.open) race_gate_command(g.state, 11);
    // Draw takes no player or eye; what it shows was decided by this update.
    step(g, c.player);
    test::RecordingTarget target;
    test::RecordingLighting lighting;
    g.draw(target, lighting, ps2f::Mat4::identity(), lights, lights);
    std::vector<std::int16_t> layers;
    for (const test::DrawnPart& part : target.parts) {
      layers.push_back(part.layer);
      EXPECT_TRUE(part.lit);
      // Layer 10 is the wave, drawn with its distance fade, and layer 0 is the circle, drawn at
      // full alpha. The wave is expected first.
      EXPECT_EQ(part.alpha, part.layer == 10 ? g.wave_alpha : ps2f::kOne);
    }
    EXPECT_EQ(layers, c.layers);
    EXPECT_EQ(lighting.calls.size(), c.layers.size());
  }
}

}  // namespace
}  // namespace tovel::chara
