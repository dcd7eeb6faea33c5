#include "tovel/world/combat/coryl_world.h"

#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

// The follow-behind style, in which the camera keeps clear of the meshes.
constexpr std::uint32_t kFollowBehind = 3;
// The selector of the battle camera, which reads the first preset with its stored angles.
constexpr std::uint8_t kBattleSelector = 1;

// The preset the camera's selector makes active: 0 and 1 the first, 2 the second, 3 the
// third.
battle::CameraState& active_preset(battle::Camera& camera) {
  constexpr std::array<std::size_t, 4> kPreset{0, 0, 1, 2};
  return camera.presets[kPreset[camera.selector & 3]];
}

}  // namespace

std::uint32_t CorylWorld::act(const battle::StageCommand& command, const battle::FrameInfo& frame) {
  motion::PartyMotion wrapper(parts_, stage_);
  return wrapper.act(command, frame);
}

std::uint32_t CorylWorld::act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) {
  motion::PartyMotion wrapper(parts_, stage_);
  return wrapper.act_in_frame(command, frame);
}

battle::Bytes CorylWorld::chara_name(battle::Slot slot) const { return cell().borrow_mut()->chara_name(slot); }

void CorylWorld::player_command(const battle::PlayerNote& note) { cell().borrow_mut()->player_command(note); }

std::uint32_t CorylWorld::camera_mode() const {
  const auto cx = cell().borrow_mut();
  return cx->player_camera ? static_cast<std::uint32_t>(active_preset(*cx->player_camera).style) : 0;
}

std::uint8_t CorylWorld::camera_selector() const {
  const auto cx = cell().borrow_mut();
  return cx->player_camera ? cx->player_camera->selector : 0;
}

ps2f::Vec4 CorylWorld::camera_angles() const {
  const auto cx = cell().borrow_mut();
  return cx->player_camera ? cx->player_camera->angles() : ps2f::Vec4{};
}

std::optional<std::uint32_t> CorylWorld::camera_locked_heading() const {
  const auto cx = cell().borrow_mut();
  if (!cx->player_camera) return std::nullopt;
  const battle::CameraState& preset = active_preset(*cx->player_camera);
  // Only a lock that has settled holds the stick; one turning in or out does not.
  if (preset.lock != 1) return std::nullopt;
  return preset.locked_heading;
}

void CorylWorld::clear_camera_lock() {
  const auto cx = cell().borrow_mut();
  if (cx->player_camera) active_preset(*cx->player_camera).lock = 0;
}

void CorylWorld::camera_follow(const ps2f::Vec4& focus, const std::array<std::uint32_t, 3>& angles) {
  const auto cx = cell().borrow_mut();
  cx->actor_position = focus;
  if (cx->player_camera) parts_.steps.camera_follow(*cx->player_camera, focus, angles, cx->entry_info);
}

void CorylWorld::camera_follow_probed(const ps2f::Vec4& focus) {
  const auto cx = cell().borrow_mut();
  cx->actor_position = focus;
  battle::Camera* camera = cx->player_camera;
  if (!camera || camera->selector != kBattleSelector) return;
  if (static_cast<std::uint32_t>(camera->presets[0].style) != kFollowBehind) return;
  parts_.steps.camera_follow_probed(*camera, focus, cx->entry_info, cx->town_kind, cx->hits);
}

void CorylWorld::queue_camera_event() { cell().borrow_mut()->queue_camera_event(); }

std::uint32_t CorylWorld::walk_chara(battle::Slot slot, battle::Chara& chara, battle::CorylWalk& walk,
                                     std::uint32_t value, std::uint8_t flag, const ps2f::Vec4& step) {
  const auto cx = cell().borrow_mut();
  const std::uint32_t answer = parts_.steps.walk_chara(*cx, slot, chara, walk, value, flag, step);
  // The walk keeps his second position, the one foes aim at and members keep their gaps
  // from, on him: his place as an offset from the field's reference point, as every other
  // slot's step keeps its own.
  chara.center = cx->near_point(chara.pos);
  return answer;
}

std::optional<std::uint32_t> CorylWorld::last_contact_bits() const {
  const auto cx = cell().borrow_mut();
  if (!cx->hits || cx->hits->hits().empty()) return std::nullopt;
  return cx->hits->last_hit().attribute;
}

std::uint8_t CorylWorld::has_area_box() const { return motion::has_area_box(*cell().borrow_mut()); }

ps2f::Vec4 CorylWorld::area_box() const { return motion::area_box(*cell().borrow_mut()); }

std::uint8_t CorylWorld::move_player_point(battle::Slot slot, const ps2f::Vec4& point, std::uint32_t scale,
                                           std::uint32_t& factor) {
  return cell().borrow_mut()->move_player_point(slot, point, scale, factor);
}

std::uint32_t CorylWorld::current_action(const battle::Scene& scene, battle::Slot slot) {
  const auto cx = cell().borrow_mut();
  // The running actions are read, never changed: a flow held for a change stops here.
  const auto flow = parts_.world.flow.borrow();
  return flow->current_action(parts_.tables, scene, slot, cx->motion_word);
}

void CorylWorld::camera_sequence_step(battle::Slot slot, battle::Chara& chara, battle::CorylControl& control,
                                      std::uint32_t& motion) {
  const auto cx = cell().borrow_mut();
  if (cx->player_camera) parts_.steps.camera_sequence(parts_.world, *cx->player_camera, slot, chara, control, motion);
}

}  // namespace tovel::world
