#include <algorithm>

#include "frame_parts.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/ride.h"
#include "tovel/battle/snapshot.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/regroup.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using frame_parts::check_in_scene;

constexpr std::uint8_t kRethink = 33;
// The member binding's kinds that stay with the world: its place and its drain.
constexpr std::uint8_t kMemberPlace = 41, kMemberDrain = 45;
// Tag-4 events a defeated foe's level and the alert range come in.
constexpr std::uint16_t kDefeatedKind = 4, kAlertRangeKind = 9;
// The three words the player view carries for its readers.
constexpr std::array<std::uint32_t, 3> kPlayerViewWords = {0xDD1070u, 0x013042F0u, 0x0130AE40u};
// The save image's byte the player view carries.
constexpr std::size_t kPlayerViewByte = 26481;

// The frame's bytes of the world's view: the view byte the player view carries, the note
// flag, the grid-refresh flag and the tint byte.
struct ViewBytes {
  std::uint8_t view = 0, note = 0, refresh = 0, tint = 0;
  static ViewBytes of(const CombatContext& c) {
    return {c.menu_only, c.entry_flag, c.common_flag, c.party_free};
  }
};

// The player's notes and the entries': the world's own kinds go to the world, the rest
// to the party AI.
void route_notes(CombatCx& cx, battle::Notes notes) {
  for (const battle::BattleNote& n : notes) {
    if (note_kept_for_host(n)) {
      (void)apply_world_note(cx, n);
    } else {
      note_to_party(cx, n, 0);
    }
  }
}

// A member's report: a kind-33 note naming a slot wakes it; any other battle note may
// concern party chat and goes on as a tag-2 event; the binding's place (41) moves the
// member's record and its drain (45) gives a tag-9 event a point; its other kinds go on
// as tag-2 events with their values.
void member_note(CombatCx& cx, FightHooks& hooks, battle::Slot member, const PlayerNote& pn) {
  CombatState& state = *cx.state;
  if (pn.note) {
    const battle::BattleNote& n = *pn.note;
    if (battle::note_kind(n) == kRethink) {
      if (const auto named = first_subject_slot(n)) {
        cx.rethink_slots.push_back(*named);
        return;
      }
    }
    if (note_chat_event(n, 0).event != battle::ChatEvent::kNone) note_to_party(cx, n, 0);
    state.events.push_back(CombatEvent{.tag = 2, .slot = member, .value = pn.kind, .note = n});
    return;
  }
  switch (pn.kind) {
    case kMemberPlace:
      if (const auto it = state.members.find(member); it != state.members.end()) {
        it->second.position = pn.points[0];
        it->second.rotation = pn.points[1];
      }
      return;
    case kMemberDrain:
      for (const ps2f::Vec4& point : hooks.drain_points(cx, member)) {
        state.events.push_back(CombatEvent{.tag = 9, .slot = member, .points = {point, {}}});
      }
      return;
    default: {
      CombatEvent ev{.tag = 2, .slot = member, .value = pn.kind};
      for (std::size_t i = 0; i < 4; ++i) {
        ev.bytes[i] = static_cast<std::uint8_t>(pn.values[0] >> (8 * i));
        ev.bytes[4 + i] = static_cast<std::uint8_t>(pn.values[1] >> (8 * i));
      }
      state.events.push_back(ev);
      return;
    }
  }
}

// The three slot-keyed maps as they stand, as one record: each map's count, then its
// (slot, value) pairs.
std::vector<std::uint64_t> snapshot_maps(const CombatState& state) {
  std::vector<std::uint64_t> out;
  for (const auto& map : state.draw_maps) {
    out.push_back(map.size());
    for (const auto& [slot, value] : map) {
      out.push_back(slot);
      out.push_back(value);
    }
  }
  return out;
}
void file_snapshot(CombatState& state, battle::Slot slot) { state.snapshots.insert_or_assign(slot, snapshot_maps(state)); }

// The camera's approach to a member record standing at the point, as its draw factors.
void approach(CombatCx& cx, MemberRecord& member, const ps2f::Vec4& point, std::uint32_t scale, std::uint8_t bit) {
  if (!cx.camera) return;
  const CameraAnswer a = world::camera_approach(CameraContext{*cx.camera, cx.bounds, 0}, point, member.approach[0],
                                                member.approach[1], scale, member.flag != 0);
  member.draw_factors = {a.factor, a.value};
  member.update = a.moving != 0 ? bit : 0;
}

// The state of the slot's entry when it is a magic circle or a field object.
const battle::EntryBoxState* entry_box(const CombatState& state, battle::Slot slot) {
  const auto& entries = state.entry_chains.entries;
  if (slot >= entries.size()) return nullptr;
  if (const auto* circle = std::get_if<battle::CircleEntry>(&entries[slot])) return circle->state.get();
  if (const auto* object = std::get_if<battle::ObjectEntry>(&entries[slot])) return object->state.get();
  return nullptr;
}

// The record's pairs anew from the holder's gimmick record of the entry's model; an entry
// of no model, or of a model no record has, gives none.
void rebuild_pairs(const CombatState& state, MemberRecord& member, battle::Slot slot) {
  const battle::EntryBoxState* box = entry_box(state, slot);
  const std::int32_t model = box ? box->id : -1;
  const auto record = std::ranges::find(state.gimmick_parts, model, &GimmickParts::id);
  if (record == state.gimmick_parts.end()) {
    member.float_pairs.clear();
  } else {
    member.float_pairs = record->parts;
  }
}

// The body's matrix of an entry event: turned by its rotation, moved to its position,
// and each of the three axis rows scaled by its own scale value.
ps2f::Mat4 scaled_rows(const battle::EntryEvent& e, const battle::EntryBody& body) {
  ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation(e.position, body.rotation);
  for (int i = 0; i < 3; ++i) m[i] = ps2f::Vec4::scale(m[i], body.scale[i]);
  return m;
}

MemberRecord* record_of(CombatState& state, battle::Slot slot) {
  const auto it = state.members.find(slot);
  return it == state.members.end() ? nullptr : &it->second;
}

// An immediate request: the skill's hit by a copy of the actor on the target, then the
// effect it puts on the target. A skill past the rows does nothing.
void immediate_hit(CombatState& state, const ActionRequest& r, battle::Notes& notes) {
  const battle::Tables& tables = state.shared->tables;
  if (!r.target || r.skill >= tables.skills.size()) return;
  const battle::Slot target = r.target->second;
  if (r.actor >= state.scene.slot_count() || target >= state.scene.slot_count()) return;
  const battle::SkillRow skill = tables.skills[r.skill];
  const battle::Chara attacker = battle::snapshot(state.scene, r.actor);
  const battle::HitOutcome hit = battle::resolve_hit(tables, attacker, state.scene.at(target), skill, ps2f::kOne,
                                                     battle::HitType::Rolled, 0, r.hit != 0, false,
                                                     state.world_random, {}, notes);
  battle::AffectEnv env;
  env.party = &state.party;
  battle::affect::inflict(tables.skills, state.scene, env, target, r.actor, 1,
                          battle::EffectPayload{static_cast<std::int16_t>(hit.damage), 0, 0}, state.world_random,
                          notes);
}

// The request list's actions: started in the flow, or hit at once.
void carry_out_requests(CombatState& state, std::span<const ActionRequest> requests, battle::Notes& notes) {
  for (const ActionRequest& r : requests) {
    if (r.immediate != 0) {
      immediate_hit(state, r, notes);
      continue;
    }
    const std::uint32_t flag = r.target ? r.target->first : 0;
    const battle::Slot target = r.target ? r.target->second : 0;
    std::optional<std::pair<std::size_t, battle::SkillStart>> started;
    {
      auto flow = state.flow.borrow_mut();
      started = flow->start(state.shared->tables, state.scene, r.actor, flag, target,
                            static_cast<std::int32_t>(r.skill), 1, state.world_random);
    }
    queue_action_targets(state.events, r.actor, flag, target, r.skill, started ? &started->second : nullptr);
  }
}

// The battle-mode tracker's frame; its byte goes out as a tag-15 event when it fires.
void track_mode(CombatState& state, SaveData& save, const CombatContext& context, std::uint8_t note_flag) {
  ModeTracker& t = state.mode_tracker;
  battle::PartyCall call{static_cast<std::uint32_t>(t.mode), t.previous, t.countdown,
                         static_cast<std::uint16_t>(t.result)};
  // The tracker writes the reserve members' experience into the save image.
  const battle::PartyCallAnswer a = battle::party_call_step(call, state.shared->tables, save, state.party,
                                                            context.place.kind, context.party_free, note_flag);
  t = {static_cast<std::int32_t>(call.mode), call.last_type, call.countdown, call.transition};
  if (a.fired) state.events.push_back(CombatEvent{.tag = 15, .state = a.mode_byte});
}

// The player view the action step reads.
void write_player_view(CombatState& state, const CombatContext& context, const SaveData& save, std::uint8_t view) {
  PlayerFrame& p = state.player_frame;
  p.position = context.point;
  p.facing = state.scene.at(*state.player_slot).pos;
  p.words = {static_cast<std::uint32_t>(context.place.kind), kPlayerViewWords[0], kPlayerViewWords[1],
             kPlayerViewWords[2]};
  p.bytes = {view, 0, save.u8_at(kPlayerViewByte), 0};
}

}  // namespace

bool apply_entry_event(CombatCx& cx, const battle::EntryEvent& e, const battle::EntryBody& body) {
  CombatState& state = *cx.state;
  auto& [first, second, third] = state.draw_maps;
  MemberRecord* member = record_of(state, e.slot);
  const auto record = static_cast<std::uint64_t>(e.index);
  switch (e.kind) {
    case 0:
    case 1: second.insert_or_assign(e.slot, record); return false;
    case 2: second.erase(e.slot); return false;
    case 7:
      state.members.erase(e.slot);
      for (auto& map : state.draw_maps) map.erase(e.slot);
      return true;
    case 15:
      file_snapshot(state, e.slot);
      if (member) {
        member->draw_factors = {static_cast<std::uint32_t>(e.value), static_cast<std::uint32_t>(e.value)};
        member->update = 1;
        if (e.slot < state.scene.slot_count()) member->position = state.scene.at(e.slot).pos;
        // A circle or an object stands turned as it was placed.
        if (const battle::EntryBoxState* box = entry_box(state, e.slot)) {
          const battle::EntryPlacement& p = box->placement;
          member->rotation = ps2f::Vec4{p.tilt[0], p.tilt[1], p.heading, 0};
        }
      }
      return false;
    case 21:
    case 32:
      if (member) {
        file_snapshot(state, e.slot);
        const battle::EntryBoxState* box = entry_box(state, e.slot);
        approach(cx, *member, e.position, box ? box->placement.scale : ps2f::kOne, 1);
        member->look = MemberLook{body.look[0], body.look[1]};
        if (e.kind == 21) {
          member->aims[1] = MemberAim{1, scaled_rows(e, body).rows, e.number};
        } else {
          rebuild_pairs(state, *member, e.slot);
        }
      }
      return true;
    case 29:
      if (state.player_slot) {
        const auto ai = state.party_ai.member_ais.find(*state.player_slot);
        const auto sender = static_cast<std::int16_t>(ai == state.party_ai.member_ais.end() ? 0 : ai->second.id);
        (void)state.party_ai.post(static_cast<std::uint32_t>(e.value), sender, -1, 0, 30, -1, std::nullopt);
      }
      return false;
    case 30: {
      const auto sub = static_cast<std::uint8_t>(e.cycle);
      if (sub < 2) {
        third.insert_or_assign(e.slot, record);
      } else if (sub == 2) {
        third.erase(e.slot);
      } else {
        state.entry_records.push_back({record});
      }
      return false;
    }
    case 31:
      if (member) {
        file_snapshot(state, e.slot);
        rebuild_pairs(state, *member, e.slot);
        if (e.slot < state.scene.slot_count()) member->position = state.scene.at(e.slot).pos;
        member->rotation = body.rotation;
      }
      return true;
    case 33:
      if ((e.value & 1) != 0) {
        first.insert_or_assign(e.slot, record);
      } else {
        first.erase(e.slot);
      }
      return false;
    case 34: state.kind34_records.push_back(record); return false;
    case 39:
      file_snapshot(state, e.slot);
      if (member) {
        member->draw_factors = {ps2f::kOne, ps2f::kOne};
        member->update = 1;
        member->aims[1] = MemberAim{1, ps2f::Mat4::from_srt_xyz(e.position, body.rotation, body.scale).rows, e.number};
      }
      return false;
    default: return true;
  }
}

FrameResult combat_step_characters(WorldState& world, const CombatContext& context) {
  CombatState& state = world.combat;
  // 1. Without a player nothing changes, not even the camera.
  if (!state.player_slot) return {};
  const battle::Slot player = *state.player_slot;
  check_in_scene(state, player);
  // An area without a fight set up has nothing to step; its foes' AI waits all the same.
  if (!state.shared) {
    (void)foe_ai(state, foe_ai_settings(state, context));
    return {};
  }
  const ViewBytes bytes = ViewBytes::of(context);
  SaveData& save = context.save ? *context.save : world.save_record.save;
  const battle::Camera& camera = context.camera ? context.camera->camera : world.camera.camera;
  FrameResult result;
  result.tag = 0;
  result.party = state.party;
  result.player = player;
  // 2. and 3. The camera's preset, the tint byte and the camera flag.
  const battle::CameraState& preset = camera.selected();
  state.events.push_back(CombatEvent{.tag = 0, .value = preset.distance, .points = {preset.eye, preset.target}});
  state.tint_copy = bytes.tint;
  state.camera_flag = preset.distance == 1 ? 1 : 0;
  // 4. and 5. The members' parameters a menu changed; the shared data held for the step.
  refresh_member_params(state, save);
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  // 6. The member records' requests of last frame are gone.
  for (auto& [slot, m] : state.members) {
    m.aims[0].flag = 0;
    m.aims[1].flag = 0;
    m.override_pair.flag = 0;
    m.look.reset();
    m.update = 0;
  }
  // 7. The per-frame lists.
  state.entry_records.clear();
  state.step_pairs.clear();
  state.breath_effects.clear();
  result.event_index = state.events.size();
  const WorldView view = frame_parts::frame_view(world, context);
  FightHooks& hooks = fight_hooks(state);
  CombatCx cx = CombatCx::make(state, view, true);
  // 8. The notes waiting from last frame.
  drain_waiting_notes(cx);
  // 9. and 10. The battle-mode tracker, then the party AI's frame.
  track_mode(state, save, context, bytes.note);
  state.party_ai.step();
  // 11. and 12. The player view, and whether the party is down.
  write_player_view(state, context, save, bytes.view);
  result.all_down = state.party.all_down(state.scene) ? 1 : 0;
  // 13. The foes, the boss last.
  result.foes = active_party_slots(state);
  // 16. Every slot's current action, for the controls the context is lent to.
  current_actions(state, cx.current_actions);
  // 17. The navigation grid around the player, and the square every member's route may
  // search this frame.
  if (const battle::NavWorld* nav = hooks.nav_world()) {
    if (bytes.refresh != 0) battle::nav_grid::refresh(state.grid, context.place.kind, *nav);
    const battle::NavSquare square = nav->nav_square();
    for (auto& [slot, ai] : state.party_ai.member_ais) battle::route::set_window(ai.route, square);
  }
  const bool riding = state.ride.world_ride != 0;
  // 18. The player's control, while no ride and no pending control holds it.
  if (!riding && state.control_pending == 0) {
    for (const std::uint8_t input : std::exchange(state.control_inputs, {})) hooks.hold_player(cx, player, input == 0);
    hooks.player_frame(cx, player);
  }
  // 19. and 20. The ride.
  RideSurroundings around;
  if (state.ride.active != 0 && shared->volume != 1) {
    around.objects = state.entry_chains.walk(battle::EntryChains::kObjects);
    around.circles = state.entry_chains.walk(battle::EntryChains::kCircles);
  }
  if (hooks.ride_step(cx, around)) {
    hooks.ride_end(cx);
    state.control_pending = 0;
  }
  // 21. and 22. The player's acting byte and notes.
  state.player_acted |= cx.reserved_byte;
  route_notes(cx, std::exchange(cx.notes, {}));
  // 23. The members' controls, none while riding.
  if (!riding) {
    for (std::size_t i = 0; i < state.pairs.size(); ++i) {
      const battle::Slot member = state.pairs[i].slot;
      if (member == player) continue;
      check_in_scene(state, member);
      current_actions(state, cx.current_actions);
      for (const PlayerNote& n : hooks.member_frame(cx, member)) member_note(cx, hooks, member, n);
    }
    // 24. The camera's approach to each member.
    for (const SceneEntry& pair : state.pairs) {
      const auto follow = state.party_ai.follow_ais.find(pair.slot);
      if (pair.slot == player || follow == state.party_ai.follow_ais.end()) continue;
      if (MemberRecord* m = record_of(state, pair.slot)) {
        const auto bit = static_cast<std::uint8_t>((state.scene.at(pair.slot).flags() >> 1) & 1u);
        approach(cx, *m, state.scene.at(pair.slot).pos, follow->second.scales[1], bit);
      }
    }
  }
  // 25. The actions as the boss sees them.
  current_actions(state, cx.current_actions);
  result.boss_actions.assign(cx.current_actions.begin(), cx.current_actions.end());
  // 26. and 27. The woken foes think; a foe whose conditions cleared loses its look.
  battle::enemy_ai::MotionAi& ai = foe_ai(state, foe_ai_settings(state, context));
  const std::vector<battle::Slot> woken = std::exchange(cx.rethink_slots, {});
  rethink_foes(state, cx, ai.settings, woken);
  // 28. The foes of this step, for the next; no snapshot survives the frame.
  keep_step_foes(state);
  // 29. to 31. The entry chains' frame, their notes and events.
  battle::EntryCx entry = entry_cx_of(state, cx, view);
  step_entry_chains(state, entry, ai);
  route_notes(cx, std::exchange(cx.notes, {}));
  for (battle::EntryEvent& e : entry.events) {
    if (!apply_entry_event(cx, e, entry.body_of(e))) continue;
    // The bodies stay with the frame's context; what reads a relayed event needs none.
    e.body = 0;
    state.events.push_back(CombatEvent{.tag = 3, .slot = e.slot, .entry = std::move(e)});
  }
  // 32. The action requests.
  battle::Notes step_notes;
  carry_out_requests(state, cx.spare, step_notes);
  // 33. The defeated foes' levels, and the latest alert range.
  frame_parts::check_event_index(state, result.event_index);
  bool range_seen = false;
  for (std::size_t i = state.events.size(); i-- > result.event_index;) {
    const CombatEvent& e = state.events[i];
    if (e.tag != 4 || !e.command) continue;
    if (!range_seen && e.command->head.kind == kAlertRangeKind) {
      state.alert.range = e.command->head.word;
      range_seen = true;
    }
  }
  for (std::size_t i = result.event_index; i < state.events.size(); ++i) {
    const CombatEvent& e = state.events[i];
    if (e.tag == 4 && e.command && e.command->head.kind == kDefeatedKind) {
      result.defeated_levels.push_back(static_cast<std::int16_t>(e.command->head.value));
    }
  }
  // 35. and 36. The requests' notes, then the waiting notes again; party chat last.
  for (const battle::BattleNote& n : step_notes) handle_note(cx, n, ai.settings);
  drain_waiting_notes(cx);
  (void)chat_over_notes(cx);
  return result;
}

}  // namespace tovel::world
