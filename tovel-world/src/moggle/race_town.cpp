// A race run in a town: the run asks the world through the town's cast, and every frame
// the gate and the characters step after it.
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/desktop/view.h"
#include "tovel/world/camera.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/world.h"

namespace tovel::moggle {
namespace {

constexpr std::string_view kRaceMerchantPoint = "DMY_merchant6";
// A taken flag's first request carries this value beside the flag's position.
constexpr std::int32_t kFlagTakenValue = 240;
// A flag keeps its size out to 7000.0 from the player and shrinks to nothing over the
// next 600.0.
constexpr std::uint32_t kFlagFullSizeReach = std::bit_cast<std::uint32_t>(7000.0f);
constexpr std::uint32_t kFlagShrinkSpan = std::bit_cast<std::uint32_t>(600.0f);

// The player's heading in radians: its follow record's turn, else where it entered.
std::uint32_t race_player_heading(const world::WorldState& world) {
  const world::CombatState& combat = world.combat;
  if (combat.player_slot) {
    const auto ai = combat.party_ai.follow_ais.find(*combat.player_slot);
    if (ai != combat.party_ai.follow_ais.end()) return ai->second.rot.z;
  }
  return world.entry_place.facing;
}

// What a shown flag's frame needs of the world: the volume's square root, the camera's
// eye the sizes are measured from, the player and its heading.
struct FlagView {
  std::uint8_t sqrt_sel = 0;
  ps2f::Vec4 eye, player;
  std::uint16_t heading = 0;
};

// A flag near enough to show: its clip steps one frame, and its size falls off with the
// player's distance from it, both taken from the eye so that the world's seam between
// them does not count.
std::uint32_t flag_size_factor(RaceTownFlag& flag, const FlagView& view) {
  if (flag.model && flag.model->pose && flag.model->file) flag.model->pose->advance(*flag.model->file);
  // A flag keeps no close-range latch: it starts clear every frame, so within 225.0 of
  // the player the flag shrinks steadily instead of every other frame.
  bool close = false;
  return battle::approach_factor(view.sqrt_sel, systems::wrap_delta(flag.position, view.eye),
                                 systems::wrap_delta(view.player, view.eye), view.heading, 0, 0, kFlagFullSizeReach,
                                 kFlagShrinkSpan, close);
}

// The flag's distance from the player the short way round the world, by the volume's
// square root.
std::uint32_t flag_distance(std::uint8_t sqrt_sel, const ps2f::Vec4& flag, const ps2f::Vec4& player) {
  const ps2f::Vec4 d = systems::wrap_delta(flag, player);
  const std::uint32_t dz = ps2f::sub(flag.z, player.z);
  return libm::sqrtf_sel(sqrt_sel,
                         ps2f::add(ps2f::add(ps2f::mul(d.x, d.x), ps2f::mul(d.y, d.y)), ps2f::mul(dz, dz)));
}

// The run's questions answered by the world and the town's cast.
class TownRaceWorld final : public RaceWorld {
 public:
  TownRaceWorld(world::WorldState& world, FlagRace& cast) : world_(world), cast_(cast) {}

  void move_player(const ps2f::Vec4& position, std::uint32_t facing) override {
    world_.move_player_to(position, {0, 0, facing, ps2f::kOne});
  }
  std::uint32_t player_facing() const override { return race_player_heading(world_); }
  void lock_player(bool locked) override {
    world::CombatState& combat = world_.combat;
    if (!combat.player_slot || *combat.player_slot >= combat.slot_status.size()) return;
    std::uint8_t& word = combat.slot_status[*combat.player_slot];
    word = static_cast<std::uint8_t>(locked ? word | 1u : word & ~1u);
  }
  bool start_race_ride(std::int32_t moggle) override { return world_.race_mount(moggle); }
  bool riding() const override { return world_.ride.riding != 0; }
  void place_ridden(const ps2f::Vec4& position, const ps2f::Vec4&) override {
    // The ridden Moggle's record keeps only where it stands; its turn is its rider's.
    if (world_.ride.ride_record) world_.ride.ride_record->position = position;
  }
  std::uint8_t camera_selector() const override { return world_.camera.camera.selector; }
  void set_camera_selector(std::uint8_t selector) override { world_.camera.camera.selector = selector; }
  RaceCamera camera(std::size_t record) const override {
    const battle::CameraState& preset = world_.camera.camera.presets.at(record);
    return {preset.eye, preset.target, {preset.pitch_radians, preset.yaw_radians, 0, 0}};
  }
  void set_camera_view(std::size_t record, const ps2f::Vec4& eye, const ps2f::Vec4& look) override {
    battle::CameraState& preset = world_.camera.camera.presets.at(record);
    preset.eye = eye;
    preset.target = look;
  }
  void set_follow_orbit(std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance) override {
    world::set_follow_orbit(world_.camera, yaw, pitch, distance);
  }
  // The walking townspeople keep out of the course while a race runs.
  void set_town_race_flag(bool racing) override {
    world::NpcCast* npcs = cast_.npcs_edit();
    if (world::TownWalkingPcs* town = npcs ? world::town_walking_pcs(*npcs) : nullptr)
      town->data.race_running = racing ? 1 : 0;
  }
  std::optional<ps2f::Vec4> merchant_point() const override {
    if (!world_.area) return std::nullopt;
    const std::shared_ptr<const desktop::QrsFile> file = world_.area->scene_file();
    if (!file) return std::nullopt;
    const std::optional<std::int32_t> id = file->object_index(kRaceMerchantPoint);
    if (!id) return std::nullopt;
    const auto dummy = file->objects.dummies.find(*id);
    if (dummy == file->objects.dummies.end()) return std::nullopt;
    const auto& p = dummy->second.position;
    return ps2f::Vec4{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                      std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  }
  void show_flags(std::uint32_t word, std::uint16_t count, std::optional<std::int32_t> value) override {
    for (RaceTownFlag& flag : cast_.flags) {
      flag.display_word = word;
      flag.display_count = count;
      if (value) flag.display_value = *value;
    }
  }
  void cast_output(const chara::RaceRequest& request) override { cast_.outputs.push_back({0, request, 0, {}}); }
  SaveData& save() override { return world_.save_record.save; }

 private:
  world::WorldState& world_;
  FlagRace& cast_;
};

}  // namespace

void FlagRace::update(world::CastUpdate& frame) {
  outputs.clear();
  run_outputs_from = 0;
  if (frame.world == nullptr) return;
  world::WorldState& world = *frame.world;

  // The run is the cast's own for the length of its step.
  std::vector<chara::RaceRequest> run_requests;
  if (run && frame.fades != nullptr) {
    if (!tables) tables = RaceRunTables::of(Volume::from_index(world.volume));
    TownRaceWorld race_world(world, *this);
    std::unique_ptr<RaceRun> stepping = std::move(run);
    const bool going = race_run_step(*stepping, race_world, *frame.fades, *tables);
    run_requests = std::move(stepping->requests);
    stepping->requests.clear();
    if (going) run = std::move(stepping);
  }

  // The gate, seen from the frame's camera.
  const battle::Camera& camera = world.camera.camera;
  const battle::CameraState& view = camera.preset_of(camera.selector);
  const ps2f::Vec4 player = world.player_view().position;
  if (gate) {
    const chara::GateOutput out = gate->update(world.volume, player, view.eye, view.pitch, false);
    if (out.fired == 1) outputs.push_back({1, {}, out.code, gate->position});
  }

  // The flags the player rides through this frame; a running race counts each.
  const FlagView flag_view{world.volume, view.eye, player,
                           static_cast<std::uint16_t>(chara::world_radians_to_angle(race_player_heading(world)))};
  for (RaceTownFlag& flag : flags) {
    flag.frame.distance = flag_distance(world.volume, flag.position, player);
    const chara::FlagApproach approach = [&flag, &flag_view] { return flag_size_factor(flag, flag_view); };
    if (!chara::race_flag_taken(flag.frame, approach)) continue;
    outputs.push_back({0, {1, 0, kFlagTakenValue, flag.position}, 0, {}});
    outputs.push_back({0, {2, 0, 0, flag.position}, 0, {}});
    if (run && run->hud.laps <= 2) run->hud.lap_flags[run->hud.laps] = static_cast<std::int8_t>(flag.marker_slot);
  }

  // A running race drives its Moggle through the intro by the shared step counter.
  world::NpcCast* npcs = npcs_edit();
  if (npcs != nullptr && run && tables)
    npcs->parts->race = {&run->intro_phase, run->moggle, run->server, tables->form_points, tables->start_points};
  npc_part->update(frame);
  if (npcs != nullptr) npcs->parts->race = {};

  run_outputs_from = outputs.size();
  for (const chara::RaceRequest& request : run_requests) outputs.push_back({0, request, 0, {}});
}

void draw_race_flags(std::span<const RaceTownFlag> flags, chara::BodyTarget& target, chara::PartLighting& lighting,
                     const ps2f::Mat4& view, const chara::LightSet& lights) {
  for (const RaceTownFlag& flag : flags) {
    if (!flag.model || !flag.model->body || !flag.model->pose || flag.frame.visible == 0) continue;
    chara::BodyInputs in;
    in.prop = flag.model->body.get();
    in.view = view;
    in.pose = &*flag.model->pose;
    in.root = ps2f::Mat4::from_rotation_translation(flag.position, flag.model->rotation);
    in.lights = &lights;
    chara::Tint tint;
    chara::draw_body_with_shadow(target, lighting, ps2f::kOne, 0, in, tint);
  }
}

void FlagRace::draw(world::CastDraw& draw) {
  if (draw.layers != nullptr && draw.world != nullptr) {
    if (run) draw_race_overlay(run->hud, *draw.layers, desktop::View::from_matrix(draw.world->camera.view_projection));
    if (gate && draw.view != nullptr) {
      // The wave in the frame's lights; the circle with the gate's own two beside them.
      const chara::LightSet wave_set = draw.lights ? *draw.lights : chara::LightSet{};
      chara::LightSet circle_set = wave_set;
      circle_set.extra.push_back(gate->wave.evaluated);
      circle_set.extra.push_back(gate->circle_lights);
      chara::LayersTarget target(*draw.layers);
      chara::AreaLighting lighting;
      gate->draw(target, lighting, *draw.view, wave_set, circle_set);
    }
    if (draw.view != nullptr) {
      chara::LayersTarget target(*draw.layers);
      chara::AreaLighting lighting;
      draw_race_flags(flags, target, lighting, *draw.view, draw.lights ? *draw.lights : chara::LightSet{});
    }
  }
  npc_part->draw(draw);
}

}  // namespace tovel::moggle
