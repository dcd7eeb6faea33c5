#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/battle/entry.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/party.h"
#include "tovel/world/chara/party_members.h"
#include "tovel/world/chara/walking_pcs.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/combat/scene_sync.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/hit.h"
#include "tovel/world/talk_host.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The battle camera's own step: its shakes run once a frame and move the follow view, and
// a preset's angles come from its eye and target.
class ShakingBattleCamera final : public BattleCameraStep {
 public:
  void update(FollowCamera& camera) override { camera.battle_camera.update(); }
  std::pair<std::uint32_t, std::uint32_t> angles(const battle::Camera& camera, std::uint8_t selector) override {
    const ps2f::Vec4 a = camera.preset_angles(selector, 0, 0);
    return {a.x, a.z};
  }
  EyeTarget camera_effect_view(const battle::CameraShake& shake, std::uint8_t sqrt_selector,
                               const EyeTarget& view) override {
    const battle::CameraView v =
        battle::Camera::follow_view(shake.rotation, shake.offset, sqrt_selector, view.eye, view.target);
    return {v.eye, v.target};
  }
};

// World combat keeps no member records yet, so no member is found.
class NoMembers final : public chara::MemberLookup {
 public:
  chara::MemberMarks* marks(std::int32_t) override { return nullptr; }
  chara::MemberWorld* world(std::int32_t) override { return nullptr; }
  void reset(std::int32_t, chara::MemberWorld&) override {}
  void update_state(std::int32_t, chara::MemberWorld&) override {}
  void queue_follow(std::int32_t) override {}
  void refresh(std::int32_t) override {}
};

// The lookup as the party motion uses it: every member whose record it handed out is
// remembered, so that member's scene slot is written back afterwards.
class HandedMembers final : public chara::MemberLookup {
 public:
  explicit HandedMembers(chara::MemberLookup& inner) : inner_(inner) {}
  chara::MemberMarks* marks(std::int32_t id) override { return note(id, inner_.marks(id)); }
  chara::MemberWorld* world(std::int32_t id) override { return note(id, inner_.world(id)); }
  void reset(std::int32_t id, chara::MemberWorld& m) override { inner_.reset(id, m); }
  void update_state(std::int32_t id, chara::MemberWorld& m) override { inner_.update_state(id, m); }
  void queue_follow(std::int32_t id) override { inner_.queue_follow(id); }
  void refresh(std::int32_t id) override { inner_.refresh(id); }

  std::vector<std::uint64_t> slots(const WorldState& world) const {
    std::vector<std::uint64_t> out;
    for (std::int32_t id : ids_) {
      const auto pair = std::ranges::find(world.combat.pairs, id, &SceneEntry::id);
      if (pair != world.combat.pairs.end() && std::ranges::find(out, pair->slot) == out.end()) out.push_back(pair->slot);
    }
    return out;
  }

 private:
  template <class T>
  T* note(std::int32_t id, T* found) {
    if (found && std::ranges::find(ids_, id) == ids_.end()) ids_.push_back(id);
    return found;
  }
  chara::MemberLookup& inner_;
  std::vector<std::int32_t> ids_;
};

// A character placed into the area: where and how it stands, and what the area gives
// every character it enlists (its bounds and its hit set). Placement mode 1 brings back
// a saved state.
Enlistment area_enlistment(WorldState& world, std::int32_t id, const ps2f::Vec4& position, std::uint32_t facing,
                           std::int32_t kind, std::int32_t value, std::int32_t mode) {
  Enlistment e;
  e.id = id;
  e.position = position;
  e.heading = chara::world_angle_to_radians(static_cast<std::int16_t>(facing));
  e.town = kind;
  e.value = value;
  e.restore = mode == 1;
  if (world.area) {
    e.bounds = combat_bounds(world.area->base(), world.place);
    e.hits = world.area->hit_set();
  } else {
    e.bounds = combat_bounds(AreaCommon{}, world.place);
  }
  return e;
}

}  // namespace

void CombatOps::combat_step_events(WorldState& world, AreaCommon& area, const Bounds& bounds) {
  world::combat_step_events(world, area, bounds);
}
SyncRecord CombatOps::chara_sync_record(WorldState& world, battle::Slot slot, std::uint8_t member_flag) {
  CombatState& c = world.combat;
  return make_chara_sync(c.scene, c.party_ai, slot, true, c.player_slot, member_flag);
}
std::uint8_t CombatOps::sync_chara_to_scene(WorldState& world, const SyncRecord& record) {
  return world::sync_chara_to_scene(world.combat.scene, world.combat.party_ai, record);
}
void CombatOps::follow_find(WorldState& world, std::uint64_t slot) {
  battle::FollowAi::find(world.combat.scene, world.combat.party_ai, slot);
}
// The character leaves the fight: its hit volume goes from the area's meshes.
void CombatOps::town_combat_step(WorldState& world, std::uint64_t slot, AreaCommon&) {
  leave_combat(world.combat, slot, world.area ? world.area->hit_set() : nullptr);
}
FrameResult CombatOps::combat_step_characters(WorldState& world, const CombatContext& context) {
  return world::combat_step_characters(world, context);
}
void CombatOps::combat_step_actions(WorldState& world, const CombatContext& context, EffectHostView& view,
                                    const FrameResult& result) {
  world::combat_step_actions(world, context, view, result);
}
void CombatOps::combat_step_late(WorldState& world, const CombatContext& context, EffectHostView& view) {
  world::combat_step_late(world, context, view);
}
bool CombatOps::all_down(const WorldState& world) const {
  return world.combat.party.all_down(world.combat.scene);
}
std::int32_t CombatOps::post_party_message(WorldState& world, std::int32_t message, std::uint16_t sender,
                                           std::int16_t receiver, std::int16_t value, std::uint16_t delay,
                                           std::int32_t value2, std::uint64_t a, std::uint64_t b) {
  const std::optional<battle::Slot> about = a == 1 ? std::optional<battle::Slot>(b) : std::nullopt;
  return world.combat.party_ai.post(static_cast<std::uint32_t>(message), static_cast<std::int16_t>(sender), receiver,
                                    value, delay, value2, about);
}
BattleCameraStep& CombatOps::battle_camera() {
  static ShakingBattleCamera shaking;
  return shaking;
}
void CombatOps::apply_party_status(WorldState& world, const StatusCall& call, AreaCommon& area) {
  apply_status_effect(world, call.target, call.source, call.kind, call.value, area, call.bounds);
}
void CombatOps::enter_player_chara(WorldState& world, const PlayerEntry& entry) {
  const auto& model = world.player_model.record;
  Enlistment e = area_enlistment(world, 0, entry.position, entry.facing, entry.kind, entry.value, entry.mode);
  e.body = model ? std::make_shared<const chara::Prop>(model->body) : nullptr;
  e.player = true;
  enlist_member(world.combat, world.save_record.save, e);
}
void CombatOps::enter_member_chara(WorldState& world, const MemberEntry& entry) {
  Enlistment e = area_enlistment(world, entry.id, entry.position, entry.facing, entry.kind, entry.value, entry.mode);
  e.body = entry.model;
  e.side = kMemberSide;
  enlist_member(world.combat, world.save_record.save, e);
}
std::vector<ActionNote> CombatOps::party_order(WorldState& world, const PartyOrder& order) {
  return run_party_walk(world, order);
}
// The area's foe of the character id leaves the chains; the caller ends its wait on it.
// The frame context carries the town state the entry key is read from.
std::optional<std::uint64_t> CombatOps::remove_encounter(WorldState& world, std::int16_t, std::int16_t value) {
  CombatContext context;
  context.save = &world.save_record.save;
  context.place = world.place;
  WorldView view = bridge_view(world);
  view.context = &context;
  return with_entry_cx(world.combat, view, [&](battle::EntryCx& entry, CombatCx&) {
    return battle::entry::remove_by_id(world.combat.entry_chains, entry, value);
  });
}
// The command carries a start its sender prepared: the skill in its first value, the
// value it brings (when its flag is set) in its second, the start type in its half word
// and the recovery byte. The flow is held for the start alone; the stage then hears of
// the action's start, and the answer is the new action's place in the flow.
std::optional<std::int32_t> CombatOps::flow_request(WorldState& world, std::uint64_t actor, std::uint64_t target,
                                                      const BattleCommand& command) {
  CombatState& c = world.combat;
  if (!c.shared || actor >= c.scene.slot_count()) return std::nullopt;
  const std::optional<battle::Slot> aimed = target < c.scene.slot_count() ? std::optional(target) : std::nullopt;
  const battle::StartRequest request{.has_value = command.flag != 0,
                                     .value = command.values[1],
                                     .skill = command.values[0],
                                     .type = static_cast<std::uint8_t>(command.half),
                                     .byte = command.byte};
  return static_cast<std::int32_t>(start_prepared_action(c, actor, aimed, request));
}
void CombatOps::sync_member(WorldState& world, std::uint64_t slot, AreaCommon&, std::int32_t value, bool held) {
  sync_member_state(world, slot, value, held);
}
// A held member stops where it stands and its parameters are kept in the save image, so
// the fight picks it up as it was.
void CombatOps::hold_member(WorldState& world, std::uint64_t slot) {
  CombatState& c = world.combat;
  if (slot >= c.scene.slot_count()) return;
  battle::Chara& member = c.scene.at(slot);
  member.action_word = 0;
  member.action_target = -1;
  const battle::Param* param = member.member();
  const auto pair = std::ranges::find(c.pairs, slot, &SceneEntry::slot);
  if (param && pair != c.pairs.end() && pair->id >= 0) param->store(world.save_record.save, static_cast<std::size_t>(pair->id));
}
void CombatOps::start_world_action(WorldState& world, battle::Slot actor, std::optional<battle::Slot> target,
                                   std::int32_t value) {
  (void)world::start_world_action(world.combat, actor, target, value);
}
// A dungeon member keeps to its room: its AI record takes the room's corner and size.
void CombatOps::write_room_bounds(WorldState& world, std::uint64_t slot, const RoomRect& rect) {
  const auto ai = world.combat.party_ai.member_ais.find(slot);
  if (ai == world.combat.party_ai.member_ais.end()) return;
  ai->second.room = {static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y)};
  ai->second.room_size = rect.size;
}

// The frame of the event camera: the pad's zoom buttons are the save block's choice
// (`options`). The pad carries no pressure for the zoom-out button, so it reads as an
// unpressured press.
void CharaServices::event_camera_step(WorldState& world, const FollowPad& pad, std::array<std::uint16_t, 2> options) {
  const std::int32_t amount = std::clamp(ps2f::to_i32(pad.stick_magnitude), 0, 255);
  const EventCameraPad ev{.buttons = pad.buttons,
                          .stick_angle = pad.stick_angle,
                          .stick_amount = static_cast<std::uint8_t>(amount),
                          .pressure = {pad.pressure_minus, pad.pressure_plus, 0},
                          .zoom_in = options[0],
                          .zoom_out = options[1]};
  WorldCameraServices services(world, {}, world.player_reference());
  world.event_camera.update(world.camera, ev, services);
}
void CharaServices::release_cast_entry(WorldState& world, std::size_t index, std::int32_t mode) {
  chara::roster_release_entry(world.party, index, mode, member_lookup(world));
}
void CharaServices::mark_party_present(WorldState& world) { chara::roster_refresh_pairs(world.party); }
std::vector<std::uint64_t> CharaServices::party_motion(WorldState& world, PartyMotion op, std::int32_t arg,
                                                       std::int32_t& answer) {
  HandedMembers members(member_lookup(world));
  switch (op) {
    case PartyMotion::Add: answer = chara::roster_join(world.party, arg, members); break;
    case PartyMotion::Remove: chara::roster_dismiss(world.party, arg, members); break;
    case PartyMotion::Check: chara::roster_prune(world.party, members, static_cast<std::uint32_t>(arg)); break;
    // Nothing of the party's placement is kept here to hold or release.
    case PartyMotion::Place: break;
  }
  return members.slots(world);
}
chara::RowStarter* CharaServices::row_starter() {
  // Holds nothing but its sources, of which there are none yet, so every world can share it.
  static chara::WalkingPcStarter starter;
  return &starter;
}
chara::MemberLookup& CharaServices::member_lookup(WorldState&) {
  static NoMembers none;
  return none;
}
std::expected<std::shared_ptr<chara::Prop>, std::string> CharaServices::load_prop(const ArchiveRef& assets,
                                                                                  const std::string& file,
                                                                                  const std::string& object) {
  if (!assets) return std::unexpected(file + ": no assets");
  auto prop = chara::load_prop(*assets, file, object);
  if (!prop) return std::unexpected(std::move(prop.error()));
  return std::make_shared<chara::Prop>(std::move(*prop));
}
std::optional<std::pair<std::string, std::uint32_t>> CharaServices::member_model_name(const WorldState& world,
                                                                                      std::int32_t id) {
  return chara::member_model_name(world.combat.shared.get(), world.save_record.save, id);
}
bool CharaServices::attach_hands(chara::Prop& model, const ArchiveRef& assets, const std::string& file,
                                 std::uint32_t weapon_class) {
  return assets && chara::attach_hands(model, *assets, file, weapon_class);
}
void CharaServices::rebuild_player_props(WorldState&) {}
void CharaServices::attach_arms(WorldState&, std::uint64_t) {}
void CharaServices::draw(WorldState&, const BodyDraw&, desktop::Layers&) {}

}  // namespace tovel::world
