#include <algorithm>
#include <bit>

#include "frame_parts.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/flow.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/arms.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using frame_parts::begin_hand_over;
using frame_parts::check_in_scene;
using frame_parts::end_hand_over;

// The record kind boss code builds for its parts, the ones that take a tint.
constexpr std::uint32_t kBossPartRecord = 6;
constexpr std::uint32_t kHundred = 0x42C80000u;      // 100.0
constexpr std::uint32_t kTintScale = 0x402331D2u;    // 2.55
// The player's notes that change the weapon in hand: its element, a re-pose, a show.
constexpr std::uint32_t kElementNote = 36, kReposeNote = 38, kShowNote = 39;
// The same of a member's relayed reports.
constexpr std::uint32_t kMemberRepose = 42, kMemberShow = 43, kMemberElement = 44;
enum class ArmsChange : std::uint8_t { Repose = 0, Show = 1, Element = 2 };
// Bit 11 of a slot's act flags, set as an act starts: the arms record the swing.
constexpr std::uint32_t kActStarted = 0x800;
// Note kinds that change a slot's look.
constexpr std::uint8_t kRefreshLook = 9, kClearLook = 24;

// The flow's follow-up byte when it asks for no effect.
constexpr std::uint8_t kNoFollowUp = 0xFF;

bool zero_float(std::uint32_t f) { return (f & 0x7F800000u) == 0; }

// A point an action's effect starts at: sub-kind 17 about no slot, the point's x and y.
CombatEvent effect_point_event(std::uint32_t x, std::uint32_t y) {
  CombatEvent e{.tag = 6, .state = 2, .look = -1, .value = 17, .points = {ps2f::Vec4{x, y, 0, 0}, {}}};
  e.bytes[0] = 2;
  return e;
}

// The tint's strength from its percentage: (100 - p) x 2.55, truncated, kept to 0..255.
std::uint8_t tint_strength(std::uint32_t percent) {
  const std::uint32_t product = ps2f::mul(ps2f::sub(kHundred, percent), kTintScale);
  return static_cast<std::uint8_t>(std::clamp(ps2f::to_i32(product), 0, 255));
}

void tint_members(CombatState& state, std::uint8_t flag) {
  for (auto& [slot, member] : state.members) {
    if (member.kind == kBossPartRecord) refresh_member_tint(state, slot, flag);
  }
}

void award(CombatState& state, const FrameResult& result, SaveData& save, std::uint32_t draw) {
  battle::PartyPlaces places;
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i] = {static_cast<std::int32_t>(result.party.ids[i]), result.party.members[i]};
  }
  for (const std::int16_t level : result.defeated_levels) {
    for (const battle::Award& a : battle::award_experience(state.shared->tables, state.scene, places, save, level, draw)) {
      state.events.push_back(CombatEvent{.tag = 12,
                                         .state = static_cast<std::uint8_t>(a.in_party ? 1 : 0),
                                         .look = a.gain,
                                         .value = static_cast<std::uint32_t>(a.pc)});
    }
  }
}

std::uint32_t word_of(const CombatEvent& e) {
  return static_cast<std::uint32_t>(e.bytes[0]) | static_cast<std::uint32_t>(e.bytes[1]) << 8 |
         static_cast<std::uint32_t>(e.bytes[2]) << 16 | static_cast<std::uint32_t>(e.bytes[3]) << 24;
}

// The element of a skill's flag word: the first of bits 4 to 128 set gives 2 to 7.
std::int32_t element_of(const battle::Tables& tables, std::uint32_t value) {
  const auto skill = static_cast<std::int32_t>(value);
  const std::uint32_t flags = skill < 0 || static_cast<std::size_t>(skill) >= tables.skills.size()
                                  ? 0
                                  : tables.skills[static_cast<std::size_t>(skill)].flags;
  for (std::int32_t bit = 2; bit <= 7; ++bit) {
    if ((flags & (1u << bit)) != 0) return bit;
  }
  return 0;
}

// The member's arms posed, shown or given an element. The first change gives the member
// the weapon in its hands.
void change_arms(CombatState& state, battle::Slot slot, ArmsChange change, std::uint32_t value) {
  if (slot >= state.scene.slot_count()) return;
  const auto it = state.members.find(slot);
  if (it == state.members.end()) return;
  MemberRecord& member = it->second;
  const battle::Chara& chara = state.scene.at(slot);
  const battle::Param* param = chara.member();
  const std::uint16_t weapon = param ? param->weapon_class : 0xFFFF;
  if (!member.arms) {
    chara::Arms arms;
    if (member.model) chara::attach_arms(arms, *member.model, weapon);
    arms.kind = weapon;
    member.arms = std::move(arms);
  }
  switch (change) {
    case ArmsChange::Repose: {
      const auto [right, left] = member_hand_matrices(member);
      // The weapons' motion lists are not among the combat data read yet, so no row gives
      // the trail an animation id.
      constexpr std::int16_t kNoTrailStyle = -1;
      member.arms->update(right, left, kNoTrailStyle, (chara.motion_flags & kActStarted) != 0, chara.skill);
      return;
    }
    case ArmsChange::Show: member.arms->request_reset(); return;
    case ArmsChange::Element: member.arms->set_style(element_of(state.shared->tables, value)); return;
  }
}

// The slot a look note names: the event's own for a note about "me", the named slot.
std::optional<battle::Slot> look_slot(const CombatEvent& e) {
  if (!e.note) return std::nullopt;
  battle::BattleNote copy = *e.note;
  const battle::NoteSubjects s = battle::subjects(copy);
  if (s.count == 0) return std::nullopt;
  if (s.who[0]->tag == battle::Who::Me) return e.slot;
  if (s.who[0]->tag == battle::Who::Char) return s.who[0]->slot;
  return std::nullopt;
}

void drop_look(CombatState& state, battle::Slot slot) {
  if (state.looks.contains(slot)) state.events.push_back(CombatEvent{.tag = 10, .state = 2, .look = -1, .slot = slot});
}

// Arms and looks over the step's events: from the character step's event index on.
void scan_events(CombatState& state, std::size_t from) {
  for (std::size_t i = from; i < state.events.size(); ++i) {
    const CombatEvent e = state.events[i];
    if (e.note) continue;
    if (e.tag == 1) {
      if (e.value == kElementNote) change_arms(state, e.slot, ArmsChange::Element, word_of(e));
      if (e.value == kReposeNote) change_arms(state, e.slot, ArmsChange::Repose, 0);
      if (e.value == kShowNote) change_arms(state, e.slot, ArmsChange::Show, 0);
    }
    // A member's weapon kinds: its element's skill comes as a 16-bit value.
    if (e.tag == 2) {
      if (e.value == kMemberRepose) change_arms(state, e.slot, ArmsChange::Repose, 0);
      if (e.value == kMemberShow) change_arms(state, e.slot, ArmsChange::Show, 0);
      if (e.value == kMemberElement) {
        const auto skill = static_cast<std::int16_t>(word_of(e) & 0xFFFFu);
        change_arms(state, e.slot, ArmsChange::Element, static_cast<std::uint32_t>(static_cast<std::int32_t>(skill)));
      }
    }
  }
  for (std::size_t i = from; i < state.events.size(); ++i) {
    const CombatEvent e = state.events[i];
    const battle::BattleNote* n = nullptr;
    std::optional<std::uint8_t> kind;
    if ((e.tag == 1 || e.tag == 2) && e.note) {
      n = &*e.note;
      if (battle::note_kind(*n) == kRefreshLook) kind = 1;
    } else if (e.tag == 4 && e.command && e.command->head.kind == 0 && e.command->note) {
      n = &*e.command->note;
      if (battle::note_kind(*n) == kRefreshLook) kind = 0;
    } else if (e.tag == 4 && e.command && e.command->head.kind == 2) {
      drop_look(state, e.slot);
      continue;
    }
    if (!n) continue;
    if (battle::note_kind(*n) == kClearLook) kind = 2;
    if (!kind) continue;
    CombatEvent about = e;
    about.note = *n;
    const std::optional<battle::Slot> slot = look_slot(about);
    if (!slot || *slot >= state.scene.slot_count()) continue;
    if (*kind == 2) {
      drop_look(state, *slot);
    } else if (*kind == 0 || state.scene.at(*slot).state == 0) {
      refresh_condition_look(state, *slot);
    }
  }
}

// The clip events the actor's body passed this frame, as the flow reads them.
battle::MotionInput motion_input(const CombatState& state, const battle::Action& action) {
  battle::MotionInput input;
  input.body_point = [](const ps2f::Vec4& p) { return p; };
  if (!action.actor) return input;
  if (const MemberRecord* m = member_record_of(state, *action.actor)) {
    for (const MemberEvent& ev : m->events) {
      std::int32_t a = 0, b = 0;
      for (int i = 0; i < 4; ++i) {
        a |= static_cast<std::int32_t>(ev[i]) << (8 * i);
        b |= static_cast<std::int32_t>(ev[4 + i]) << (8 * i);
      }
      input.events.emplace_back(a, b);
    }
  }
  if (*action.actor < state.scene.slot_count()) input.clip_ended = state.scene.at(*action.actor).clip_ended != 0;
  return input;
}

// One running action's frame: the banner, the flow, its events, its effect; whether it
// finished and left the list.
bool run_one(WorldState& world, const CombatContext& context, EffectHostView& host, std::size_t index,
             battle::Notes& notes) {
  CombatState& state = world.combat;
  const battle::Tables& tables = state.shared->tables;
  battle::Action action = state.flow.borrow()->actions[index];
  // 1. The skill's name, once, while the action runs.
  if (action.banner != 0 && action.done == 0 && action.skill >= 0 &&
      static_cast<std::size_t>(action.skill) < tables.skills.size()) {
    const battle::Bytes name = tables.skills[static_cast<std::size_t>(action.skill)].name;
    const CombatView view = begin_hand_over(world, context);
    (void)host.skill_banner(view, action.id, name);
    end_hand_over(state);
    action.banner = 0;
  }
  // 2. One frame of the flow.
  battle::FlowFrameOut out;
  const battle::MotionInput input = motion_input(state, action);
  (void)battle::run_action(action, tables, state.scene, input, state.world_random, notes, out);
  state.flow.borrow_mut()->actions[index] = action;
  // 3. Its hits, the points its effects start at, its cues and its extra list.
  queue_action_frame(state.events, action, out);
  // 4. The effect the flow follows up with, started or refreshed while the action runs.
  if (action.done == 0 && out.attack_class != kNoFollowUp) {
    const CombatView view = begin_hand_over(world, context);
    const ActionEffectAnswer a =
        host.action_effect(view, ActionEffect{.skill = action.skill,
                                              .id = action.id,
                                              .side = action.kind,
                                              .level = action.frame - 1,
                                              .effect = out.attack_class,
                                              .position = action.actor_pos,
                                              .target = action.target});
    end_hand_over(state);
    for (const battle::Slot slot : a.cleared) {
      if (slot >= state.scene.slot_count()) continue;
      state.scene.at(slot).skill = 0;
      state.scene.at(slot).skill_mode = 0;
    }
    if (a.finished) action.done = *a.finished;
    if (a.effect) action.effect = *a.effect;
    if (a.handle) action.effect_handle = *a.handle;
    state.flow.borrow_mut()->actions[index] = action;
  }
  // 5. and 6. A finished action leaves, its effects freed; its state of the frame.
  const bool finished = action.done != 0;
  if (finished) {
    {
      auto flow = state.flow.borrow_mut();
      flow->actions.erase(flow->actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    host.release_owner(static_cast<std::int32_t>(action.id));
  }
  state.events.push_back(CombatEvent{.tag = 13, .state = action.done, .value = action.id});
  return finished;
}

}  // namespace

void queue_action_frame(std::vector<CombatEvent>& events, const battle::Action& action, battle::FlowFrameOut& out) {
  for (const battle::Slot target : out.hit) {
    CombatEvent e{.tag = 8, .slot = target, .value = static_cast<std::uint32_t>(action.skill)};
    e.bytes[0] = action.kind == 2 ? 1 : 0;
    e.bytes[1] = 1;
    events.push_back(e);
  }
  for (const auto& [x, y] : out.effect_points) events.push_back(effect_point_event(x, y));
  for (const std::int32_t cue : out.cues) {
    events.push_back(CombatEvent{.tag = 11, .value = static_cast<std::uint32_t>(cue) & ~3u,
                                 .points = {action.actor_pos, {}}});
  }
  // The slots the skill did not take hold on and a heal that landed are what the flow
  // hands back beside its hits: the extra list and its flag.
  for (const battle::Slot slot : out.resisted) out.extra.push_back(static_cast<std::uint32_t>(slot));
  out.extra_flag |= out.heal_landed;
  if (!out.extra.empty() || out.extra_flag != 0) {
    events.push_back(CombatEvent{.tag = 14, .state = out.extra_flag, .slot = action.actor.value_or(0),
                                 .value = action.id, .words = std::move(out.extra)});
  }
}

void refresh_member_tint(CombatState& state, battle::Slot slot, std::uint8_t flag) {
  const auto it = state.members.find(slot);
  if (it == state.members.end() || slot >= state.scene.slot_count()) return;
  MemberRecord& member = it->second;
  const battle::Chara& c = state.scene.at(slot);
  const auto look = state.looks.find(slot);
  // A boss body that pushes its own tints keeps the query off while its slot is in state 1.
  const battle::FoeRecord* foe = c.foe();
  const bool own_tint = c.state == 1 && foe && foe->boss && foe->boss->part.tint_switch != 0;
  const std::int32_t look_id = look == state.looks.end() ? -1 : static_cast<std::int32_t>(look->second);
  TintQuery q = own_tint ? TintQuery{} : fight_hooks(state).tint(c.state, look_id, flag, c.flash_colour);
  // The boss's override stands in for a slot the query left untinted.
  if (zero_float(q.percent) && state.boss_fight.id != -1 && state.boss_fight.tint && state.boss_fight.slot == slot) {
    q = {state.boss_fight.tint->first, state.boss_fight.tint->second};
  }
  if (zero_float(q.percent)) {
    member.tint.reset();
  } else {
    member.tint = MemberTint{tint_strength(q.percent), q.colour & 0xFFFFFFu};
  }
}

void combat_step_actions(WorldState& world, const CombatContext& context, EffectHostView& host,
                         const FrameResult& result) {
  CombatState& state = world.combat;
  if (result.tag == 2 || !state.shared) return;
  // 1. The shared data held for the step; the player inside the scene.
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  check_in_scene(state, result.player);
  SaveData& save = context.save ? *context.save : world.save_record.save;
  FightHooks& hooks = fight_hooks(state);
  const WorldView view = frame_parts::frame_view(world, context);
  const battle::enemy_ai::AiSettings ai = foe_ai_settings(state, context);
  // 2. The ending's staff roll.
  host.staff_roll();
  // 3. The boss's frame, only while a boss fight runs.
  if (state.boss_fight.id != -1) {
    flush_combat_events(world, context, host, CombatPhase::BossEffects);
    // Everything was just handed over, so the query is shown no events.
    state.effect_outputs = host.effect_outputs(frame_parts::quiet_view(world, context));
    with_battle_cx(state, view, [&](CombatCx& cx) {
      for (const battle::BattleNote& n : hooks.boss_step(cx, result.boss_actions)) handle_note(cx, n, ai);
      cx.queue_camera_event();
      drain_waiting_notes(cx);
    });
    flush_combat_events(world, context, host, CombatPhase::Dispatch);
  }
  // 4. to 8. Tints, experience, the arms' strips of last frame gone, arms and looks.
  tint_members(state, context.party_free);
  award(state, result, save, context.event_flags);
  for (auto& [slot, member] : state.members) {
    if (member.arms) member.arms->strips.clear();
  }
  frame_parts::check_event_index(state, result.event_index);
  scan_events(state, result.event_index);
  // 9. The effect update over what the frame raised so far.
  flush_combat_events(world, context, host, CombatPhase::EffectUpdate);
  // 10. The running actions, each a frame.
  battle::Notes notes;
  for (std::size_t i = 0; i < state.flow.borrow()->actions.size();) {
    check_in_scene(state, result.player);
    if (!run_one(world, context, host, i, notes)) ++i;
  }
  // 11. The flow's end-of-frame pass, then the notes of the frame and those waiting.
  with_battle_cx(state, view, [&](CombatCx& cx) {
    for (const battle::BattleNote& n : hooks.flow_frame_end(cx)) notes.push_back(n);
    for (const battle::BattleNote& n : notes) handle_note(cx, n, ai);
    drain_waiting_notes(cx);
    (void)chat_over_notes(cx);
  });
  // 12. The members' parameters go into the save image, and their copies are kept.
  state.party_params.clear();
  for (const SceneEntry& pair : state.pairs) {
    if (pair.slot >= state.scene.slot_count() || pair.id < 0) continue;
    if (const battle::Param* param = state.scene.at(pair.slot).member()) {
      param->store(save, static_cast<std::size_t>(pair.id));
      state.party_params.emplace_back(pair.id, *param);
    }
  }
  // 13. The right hands' matrices for the frame's weapons and effects.
  for (const SceneEntry& pair : state.pairs) {
    if (const auto it = state.members.find(pair.slot); it != state.members.end()) {
      it->second.hand_matrix = right_hand_matrix(it->second);
    }
  }
}

}  // namespace tovel::world
