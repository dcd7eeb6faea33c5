#include "tovel/world/combat/cx.h"

#include <algorithm>

#include "tovel/battle/party.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"
#include "tovel/world/regroup.h"

namespace tovel::world {

namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;  // -1.0
constexpr std::uint32_t kScreenReach = 0x44FA0000u;  // 2000.0
constexpr std::uint16_t kScreenArc = 0x3000;
constexpr ps2f::Vec4 kOrigin{0, 0, 0, ps2f::kOne};

// The registered entry of a volume: the vectors, the words (fourth, fifth, second,
// first), the third, the ground kind, the id and the active bytes.
chara::HitEntry entry_of(const battle::HitVolume& v, std::uint32_t id, std::uint8_t active) {
  chara::HitEntry e;
  e.position = v.a;
  e.push = v.b;
  e.radius = v.words[3];
  e.centre_height = v.words[4];
  e.mesh_mask = v.words[1];
  e.body_mask = v.words[0];
  e.class_bits = v.words[2];
  e.result_attributes = v.ground;
  e.id = static_cast<std::int32_t>(id);
  e.registered = active;
  e.flag = 0;
  return e;
}

}  // namespace

battle::FieldBounds wrap_box(const Bounds& b) { return {b.x0, b.y0, b.x1, b.y1}; }

CombatCx CombatCx::make(CombatState& state, const WorldView& view, bool entry) {
  CombatCx cx;
  cx.player_slot = state.player_slot;
  cx.skill_flag_counts.assign(state.scene.slot_count(), 0);
  for (const auto& slot : state.party_ai.members) {
    if (!slot) continue;
    if (const auto it = state.party_ai.member_ais.find(*slot); it != state.party_ai.member_ais.end()) {
      cx.ai_members.push_back(&it->second);
    }
  }
  cx.state = &state;
  cx.hits = view.hits;
  cx.camera = view.camera;
  if (view.context) cx.save = view.context->save;
  if (entry && view.context) cx.entry_info = view.context->caller;
  cx.bounds = view.bounds;
  if (state.player_slot) cx.wrap_origin = state.scene.at(*state.player_slot).pos;
  cx.actor_position = cx.wrap_origin;
  if (!state.grid.points.empty()) cx.navi = &state.grid;
  cx.town_kind = view.place_kind;
  cx.area_flag = entry ? view.area_flag : 0;
  cx.party_down = state.party.all_down(state.scene) ? 1 : 0;
  cx.free_flag = entry ? view.free_flag : state.tint_copy;
  return cx;
}

ps2f::Vec4 CombatCx::near_point(const ps2f::Vec4& point) const {
  return battle::wrap_offset(bounds, wrap_origin, point).offset;
}

ps2f::Vec4 CombatCx::wrap_point(const ps2f::Vec4& offset) const {
  return battle::wrap_into(bounds, wrap_origin, offset).offset;
}

std::uint32_t CombatCx::ground_height(const ps2f::Vec4& point, std::uint32_t mask) {
  return hits ? hits->move_point(point, mask) : point.z;
}

std::uint32_t CombatCx::ground_kind() { return hits ? hits->ground_attributes() : 0; }

std::uint32_t CombatCx::ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) {
  if (!hits) return kMinusOne;
  const chara::SweepHit hit = hits->sweep(from, to, mask, flag);
  return hit.hit ? hit.distance : kMinusOne;
}

std::uint32_t CombatCx::volume_id(battle::Slot slot) const {
  return battle::volume_id(slot, player_slot && *player_slot == slot);
}

void CombatCx::register_volume(battle::Slot slot, const battle::HitVolume& volume) {
  if (!hits) return;
  chara::HitEntry e = entry_of(volume, volume_id(slot), 0);
  hits->add_body(e);
}

void CombatCx::set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) {
  if (on) {
    if (volume.registered == 0) register_volume(slot, volume);
    volume.registered = 1;
  } else {
    if (volume.registered != 0 && hits) {
      chara::HitEntry e = entry_of(volume, volume_id(slot), 1);
      hits->remove_body(e);
    }
    volume.registered = 0;
  }
}

void CombatCx::update_volume(battle::Slot slot, const battle::HitVolume& volume) {
  if (!hits) return;
  const auto id = static_cast<std::int32_t>(volume_id(slot));
  auto bodies = hits->bodies();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].id != id) continue;
    hits->set_body(i, entry_of(volume, volume_id(slot), volume.registered));
    return;
  }
}

bool CombatCx::in_camera_arc(const ps2f::Vec4& point, std::uint16_t angle) {
  if (!camera) return false;
  return world::in_camera_arc(CameraContext{*camera, bounds, 0}, point, angle);
}

std::uint32_t CombatCx::camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                        std::uint32_t near) {
  if (!camera) return 0;
  const battle::CameraState& preset = camera->selected();
  const ps2f::Vec4 p = battle::wrap_offset(bounds, wrap_origin, point).offset;
  const ps2f::Vec4 q = battle::wrap_offset(bounds, wrap_origin, preset.target).offset;
  bool flag = false;
  return battle::approach_factor(camera->sqrt_selector, p, q, static_cast<std::uint16_t>(preset.yaw), a, b, far, near,
                                 flag);
}

bool CombatCx::is_ai_member(const battle::MemberAi& member) const {
  return std::ranges::find(ai_members, &member) != ai_members.end();
}

bool CombatCx::on_screen(const ps2f::Vec4& point) {
  if (!camera || !in_camera_arc(point, kScreenArc)) return false;
  const ps2f::Vec4 d = ps2f::Vec4::sub(point, camera->selected().eye);
  const std::uint32_t root = libm::sqrtf_sel(camera->sqrt_selector, ps2f::Vec4::dot3(d, d));
  // Compared as bit patterns: a negative or zero-exponent root counts as near.
  return static_cast<std::int32_t>(root) < static_cast<std::int32_t>(kScreenReach);
}

ps2f::Vec4 CombatCx::route_point(std::uint16_t index) const {
  if (!navi || (index & 0x8000) != 0 || index >= navi->points.size()) return kOrigin;
  return navi->points[index];
}

ps2f::Vec4 CombatCx::route_node(std::int32_t index) const {
  if (!navi) return kOrigin;
  if (index < 0 || static_cast<std::size_t>(index) >= navi->points.size()) return {};
  return navi->points[static_cast<std::size_t>(index)];
}

std::optional<std::size_t> CombatCx::start_action(const battle::StageCommand& c) {
  if (!state->shared) return std::nullopt;
  auto flow = state->flow.borrow_mut();
  const auto started = flow->start(state->shared->tables, state->scene, c.slot, static_cast<std::uint32_t>(c.words[0]),
                                   c.words[1], static_cast<std::int32_t>(c.value), 0, state->world_random);
  if (!started) return std::nullopt;
  return started->first;
}

std::uint32_t CombatCx::act(const battle::StageCommand& c, const battle::FrameInfo&) {
  switch (c.kind) {
    case 0:
      start_action(c);
      return 0;
    case 16:
      return ray_distance(c.from, c.to, c.word, false);
    case 21: {
      battle::FollowAi& follow = battle::FollowAi::entry(state->party_ai, c.slot);
      if ((follow.volume.registered & 1) == 0) register_volume(c.slot, follow.volume);
      follow.volume.registered = 1;
      return 0;
    }
    default:
      return 0;
  }
}

std::uint32_t CombatCx::act_in_frame(const battle::StageCommand& c, const battle::FrameInfo& frame) {
  return act(c, frame);
}

void CombatCx::post_command(battle::Slot slot, const battle::PostedCommand& command, const battle::FrameInfo&) {
  const battle::StageCommand& c = command.head;
  switch (c.kind) {
    case 10:
      start_action(c);
      return;
    case 24:
    case 25: {
      ActionRequest r;
      if (c.words[0] != 0) r.target = std::pair{static_cast<std::uint32_t>(c.words[0]), c.words[1]};
      r.actor = slot;
      r.skill = c.word;
      r.immediate = c.kind == 24 ? 1 : 0;
      r.hit = c.kind == 24 && r.target && state->scene.contains(slot) && state->scene.contains(r.target->second) ? 1 : 0;
      spare.push_back(r);
      return;
    }
    default:
      state->events.push_back(CombatEvent{.tag = 4, .slot = slot});
      return;
  }
}

battle::Bytes CombatCx::chara_name(battle::Slot slot) const {
  if (!state || !state->shared || !save || !state->scene.contains(slot)) return {};
  return battle::chara_name(state->shared->tables, *save, state->scene, slot);
}

std::uint32_t CombatCx::member_value(std::size_t index) const {
  return index < skill_flag_counts.size() ? static_cast<std::uint32_t>(skill_flag_counts[index]) : 0;
}

}  // namespace tovel::world
