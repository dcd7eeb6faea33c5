#pragma once
// The race gate of a town that holds the flag race: a wave and a circle posed from the
// gate file at the town's "DMY_gate" point. Event commands open and close it; every
// frame its circle steps through the opening, open-loop and closing clips with two sound
// cues, and while the player is near it animates, lights and fades its wave with the
// camera's distance.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/pose.h"

namespace tovel {
class Archive;
}
namespace tovel::desktop {
class QrsFile;
}  // namespace tovel::desktop

namespace tovel::chara {

inline constexpr std::string_view kGateOpening = "ANM_xmgtcir2";
inline constexpr std::string_view kGateOpenLoop = "ANM_xmgtcir3";
inline constexpr std::string_view kGateClosing = "ANM_xmgtcir4";
inline constexpr std::int32_t kGateOpenCue = 71;
inline constexpr std::int32_t kGateCloseCue = 72;

// 0 closed, 1 open asked, 2 opening, 3 open loop asked, 4 open, 5 close asked, 6 closing.
struct RaceGateState {
  std::int32_t state = 0;
  std::int32_t counter = 0;
  // Set by the frame whose circle step ended a clip.
  std::uint8_t circle_ended = 0;
};

struct GateCue {
  std::int32_t fired = 0;
  std::int32_t code = 0;
  friend bool operator==(const GateCue&, const GateCue&) = default;
};

// Command 11 opens a closed gate and sends any other back into the open loop; command 0
// closes it. Other commands leave it.
void race_gate_command(RaceGateState& gate, std::int32_t command);

// Switches the circle to the named clip; false when the switch failed.
using GateClipSwitch = std::function<bool(std::string_view clip)>;

// The frame's state step, before the player's distance is looked at: a failed clip
// switch leaves the state to try again next frame.
GateCue race_gate_state_step(RaceGateState& gate, const GateClipSwitch& set_circle_clip);

// The gate file holds the opening, open-loop and closing clips; the first it lacks is
// the error, so no later switch can fail on a gate that was built.
std::expected<void, std::string> gate_clips_present(const desktop::QrsFile& gate_file);

inline constexpr std::string_view kGateDummy = "DMY_gate";
inline constexpr std::string_view kGateWave = "CMP_xmgtwav0";
inline constexpr std::string_view kGateWaveClip = "ANM_xmgtcir1";
inline constexpr std::string_view kGateCircle = "CMP_xmgtcir0";

struct LightSet;
class BodyTarget;
class PartLighting;

// One posed object of a file with the lights its clip carries, evaluated each frame it
// is stepped. The pose never holds the file: every call is handed the one it was made of.
struct LitPose {
  Pose pose;
  // The object's nodes as the file's object table lists them.
  std::vector<std::int32_t> nodes;
  light::LightSet lights;
  // The clip's first light where the pose stands, placed by the last step; a fresh clip
  // starts from the unlit record.
  light::Light evaluated;

  // Restarts the pose on the named clip with that clip's lights; the error is the clip's
  // name, or the light record's.
  std::expected<void, std::string> set_clip(const desktop::QrsFile& file, std::string_view clip);
  // One frame of the clip and its lights under `placement`; true when the step left a
  // non-looping clip at its end.
  bool step(const desktop::QrsFile& file, const ps2f::Mat4& placement);
};

// The named object of the file on the named clip; the error is the object's name, else
// set_clip's.
std::expected<LitPose, std::string> lit_pose(const desktop::QrsFile& file, std::string_view object,
                                             std::string_view clip);

struct GateOutput {
  std::int32_t fired = 0;
  std::int32_t code = 0;
  std::uint8_t near = 0;
  std::uint8_t wave_visible = 0;
  std::uint8_t circle_drawn = 0;
  friend bool operator==(const GateOutput&, const GateOutput&) = default;
};

struct RaceGate {
  LitPose wave;
  LitPose circle;
  std::shared_ptr<const desktop::QrsFile> file;
  ps2f::Vec4 position;
  // Radians: the gate faces down the y axis.
  std::uint32_t yaw = 0;
  GateOutput last;
  ps2f::Mat4 placement;
  // The circle's lights of the last near frame, which the race adds to the frame's lights
  // beside the wave's.
  light::Light circle_lights;
  RaceGateState state;
  std::uint32_t base_alpha = 0x3F800000u;
  std::uint32_t wave_alpha = 0x3F800000u;

  // The gate file of that name from the assets, placed at the town file's "DMY_gate"
  // point. The error is the loader's, "DMY_gate" when the town file lacks the point, or
  // the missing object's, clip's or light record's.
  static std::expected<RaceGate, std::string> build(const Archive& assets, std::string_view gate_file,
                                                    const desktop::QrsFile& town);

  // One frame: the state step, then, within 4500.0 of the player, the wave's and (while
  // not closed) the circle's animation and lights and the wave's fade with the camera.
  GateOutput update(std::uint8_t sqrt_sel, const ps2f::Vec4& player, const ps2f::Vec4& eye, std::uint16_t pitch,
                    bool close_fade);
  // The wave faded and shaded by `wave_set`, then the circle opaque and shaded by
  // `circle_set`, as the last update left them visible.
  void draw(BodyTarget& target, PartLighting& lighting, const ps2f::Mat4& view, const LightSet& wave_set,
            const LightSet& circle_set) const;
};

}  // namespace tovel::chara
