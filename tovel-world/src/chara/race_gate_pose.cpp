// The race gate's posed parts: building it at the town's gate point, its frame near the
// player and its drawing.
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/archive.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/foe.h"
#include "tovel/world/chara/posed_model.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/town/mod.h"

namespace tovel::chara {
namespace {

constexpr std::uint32_t gate_f(float v) { return std::bit_cast<std::uint32_t>(v); }

// Past this distance from the player the gate's parts stand still and go undrawn.
constexpr std::uint32_t kGateNear = gate_f(4500.0f);
// The wave's fade with the camera: the close radii for a level and a 45-degree camera,
// then full within 4000.0 of the eye and gone 400.0 beyond.
constexpr std::uint32_t kGateCloseLevel = gate_f(60.0f), kGateClose45 = gate_f(100.0f);
constexpr std::uint32_t kGateFadeFar = gate_f(4000.0f), kGateFadeSpan = gate_f(400.0f);
constexpr std::uint32_t kGateWaveShown = gate_f(0.05f);
constexpr std::uint32_t kGateHalfTurn = gate_f(32768.0f);
constexpr std::int16_t kGateWaveLayer = 10, kGateCircleLayer = 0;

std::optional<ps2f::Vec4> gate_dummy_point(const desktop::QrsFile& file, std::string_view name) {
  const auto id = file.object_index(name);
  if (!id) return std::nullopt;
  const auto dummy = file.objects.dummies.find(*id);
  if (dummy == file.objects.dummies.end()) return std::nullopt;
  const auto& p = dummy->second.position;
  return ps2f::Vec4{gate_f(p[0]), gate_f(p[1]), gate_f(p[2]), ps2f::kOne};
}

// The wrapped x and y from the player, and the plain z difference.
std::uint32_t gate_distance(std::uint8_t sqrt_sel, const ps2f::Vec4& gate, const ps2f::Vec4& player) {
  const ps2f::Vec4 d = systems::wrap_delta(gate, player);
  const std::uint32_t dz = ps2f::sub(gate.z, player.z);
  return libm::sqrtf_sel(sqrt_sel,
                         ps2f::add(ps2f::add(ps2f::mul(d.x, d.x), ps2f::mul(d.y, d.y)), ps2f::mul(dz, dz)));
}

void gate_draw_part(BodyTarget& target, PartLighting& lighting, const desktop::QrsFile& file, const LitPose& part,
               const ps2f::Mat4& view, const ps2f::Mat4& root, std::int16_t layer, std::uint32_t alpha,
               const LightSet& lights) {
  LightSetShade shade(lighting, lights, 1);
  PosedModelInputs in;
  in.layer = layer;
  in.view = view;
  in.file = &file;
  in.pose = &part.pose;
  in.root = root;
  in.alpha = alpha;
  in.extra = part.nodes;
  in.shade = &shade;
  draw_posed_model(target, in);
}

}  // namespace

std::expected<void, std::string> LitPose::set_clip(const desktop::QrsFile& file, std::string_view clip) {
  const std::optional<std::size_t> found = file.find(clip);
  if (!found) return std::unexpected(std::string(clip));
  auto record = town::load_part_lights(file, *found);
  if (!record) return std::unexpected(std::move(record.error()));
  pose = Pose{};
  pose.clip = *found;
  lights = std::move(*record);
  evaluated = light::Light{};
  return {};
}

bool LitPose::step(const desktop::QrsFile& file, const ps2f::Mat4& placement) {
  const bool ended = pose.advance(file);
  if (!lights.lights.empty()) evaluated = lights.lights.front().eval(pose.shown, placement);
  return ended;
}

std::expected<LitPose, std::string> lit_pose(const desktop::QrsFile& file, std::string_view object,
                                             std::string_view clip) {
  const std::optional<std::int32_t> id = file.object_index(object);
  if (!id) return std::unexpected(std::string(object));
  LitPose out;
  for (const qrs::Clump& clump : file.objects.clumps)
    if (clump.id == *id) {
      out.nodes = clump.members;
      break;
    }
  auto clipped = out.set_clip(file, clip);
  if (!clipped) return std::unexpected(std::move(clipped.error()));
  return out;
}

std::expected<RaceGate, std::string> RaceGate::build(const Archive& assets, std::string_view gate_file,
                                                     const desktop::QrsFile& town) {
  // 1. The gate file.
  auto file = desktop::QrsFile::load(assets, gate_file);
  if (!file) return std::unexpected(file.error().display());
  // 2-3. Where it stands, facing down the y axis.
  const std::optional<ps2f::Vec4> point = gate_dummy_point(town, kGateDummy);
  if (!point) return std::unexpected(std::string(kGateDummy));
  RaceGate gate;
  gate.file = std::move(*file);
  gate.position = *point;
  gate.yaw = ps2f::div(ps2f::mul(kPi, ps2f::from_i32(-32768)), kGateHalfTurn);
  gate.placement = ps2f::Mat4::from_rotation_translation(gate.position, {0, 0, gate.yaw, 0});
  // 4-5. Its two parts, and every clip the circle will switch to, so no switch can fail.
  auto wave = lit_pose(*gate.file, kGateWave, kGateWaveClip);
  if (!wave) return std::unexpected(std::move(wave.error()));
  auto circle = lit_pose(*gate.file, kGateCircle, kGateOpening);
  if (!circle) return std::unexpected(std::move(circle.error()));
  auto clips = gate_clips_present(*gate.file);
  if (!clips) return std::unexpected(std::move(clips.error()));
  gate.wave = std::move(*wave);
  gate.circle = std::move(*circle);
  return gate;
}

GateOutput RaceGate::update(std::uint8_t sqrt_sel, const ps2f::Vec4& player, const ps2f::Vec4& eye,
                            std::uint16_t pitch, bool close_fade) {
  // 1. The state machine runs wherever the player is.
  const GateCue cue = race_gate_state_step(state, [this](std::string_view clip) {
    // The build found every clip; only a light record read anew could refuse.
    return circle.set_clip(*file, clip).has_value();
  });
  GateOutput out{cue.fired, cue.code, 0, 0, 0};

  // 2. Near the player the parts animate, light and fade.
  if (ps2f::lt(gate_distance(sqrt_sel, position, player), kGateNear)) {
    out.near = 1;
    wave.step(*file, placement);
    circle_lights = circle.evaluated;
    bool flag = close_fade;
    const std::uint32_t factor = battle::approach_factor(sqrt_sel, systems::wrap_delta(position, player),
                                                         systems::wrap_delta(eye, player), pitch, kGateCloseLevel,
                                                         kGateClose45, kGateFadeFar, kGateFadeSpan, flag);
    wave_alpha = ps2f::mul(base_alpha, factor);
    out.wave_visible = ps2f::le(kGateWaveShown, wave_alpha) || flag ? 1 : 0;
    if (state.state != 0) {
      state.circle_ended = circle.step(*file, placement) ? 1 : 0;
      out.circle_drawn = 1;
    }
  }
  // 3.
  last = out;
  return out;
}

void RaceGate::draw(BodyTarget& target, PartLighting& lighting, const ps2f::Mat4& view, const LightSet& wave_set,
                    const LightSet& circle_set) const {
  if (!file) return;
  if (last.wave_visible) gate_draw_part(target, lighting, *file, wave, view, placement, kGateWaveLayer, wave_alpha, wave_set);
  if (last.circle_drawn)
    gate_draw_part(target, lighting, *file, circle, view, placement, kGateCircleLayer, ps2f::kOne, circle_set);
}

}  // namespace tovel::chara
