/*
 * Routes battle notes to the party AI, the combat flow and the event list, and keeps members'
 * looks, actions and records in step with the fight. handle_note gives a chat note to the party at
 * once and stores it; chat_over_notes later collects the lines made from the stored ones. Notes
 * left in waiting_notes reach the party through drain_waiting_notes. Both of these passes find the
 * party's follow records before the notes and write them back after. Starting an action or
 * changing a look also queues an event, so the list tells the rest of the world what happened.
 */
#include <algorithm>

#include "frame_parts.h"
#include "tovel/data/fatal.h"
#include "tovel/battle/fellow.h"
#include "tovel/battle/refresh.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/routines.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

namespace note = battle::note;

// Note kinds by their number.
constexpr std::uint8_t kNothing = 0, kDelayedStatus = 8, kRefreshLook = 9, kCancelAttack = 21, kHitEnable = 22,
                       kHitDisable = 23, kClearLook = 24, kNoteHit = 27, kSysMsgDown = 30, kSysMsgUp = 31,
                       kRethink = 33, kTalkOff = 35;
// A delayed status waits this many frames before it lands.
constexpr std::int32_t kStatusFrames = 10;
// The party AI's messages: a member's down message, and the up message cancelled by id.
constexpr std::uint32_t kDownMessage = 0x1000C, kUpMessage = 0x1000D;
constexpr std::int16_t kEveryMember = -1;
// The call mode in which members speak.
constexpr std::int32_t kChatCallMode = 0;

// The look change codes: 1 and 2 end the look, 3 and 4 set it.
bool look_ended(int code) { return code == 1 || code == 2; }
bool look_set(int code) { return code == 3 || code == 4; }

void relay(CombatState& state, const battle::BattleNote& n) {
  state.events.push_back(CombatEvent{.tag = 6, .note = n});
}

// The slot's follow records of the party: the player's and every pair's, each once.
std::vector<battle::Slot> followed_party(const CombatState& state) {
  std::vector<battle::Slot> slots;
  auto add = [&](battle::Slot slot) {
    // Slots without a follow record are passed over, and the duplicate test matters because the
    // player may also stand in the pairs.
    if (slot < state.scene.slot_count() && state.party_ai.follow_ais.contains(slot) &&
        std::ranges::find(slots, slot) == slots.end()) {
      slots.push_back(slot);
    }
  };
  if (state.player_slot) add(*state.player_slot);
  for (const SceneEntry& pair : state.pairs) add(pair.slot);
  return slots;
}

void find_follows(CombatState& state, std::span<const battle::Slot> slots) {
  for (const battle::Slot slot : slots) battle::FollowAi::find(state.scene, state.party_ai, slot);
}
void write_follows(CombatState& state, std::span<const battle::Slot> slots) {
  for (const battle::Slot slot : slots) battle::sync_follow_to_chara(state.scene, state.party_ai, slot);
}

}  // namespace

void handle_note(CombatCx& cx, const battle::BattleNote& n, const battle::enemy_ai::AiSettings& ai) {
  // The order of the three steps decides who gets a note: one that party chat reacts to never
  // reaches the kinds below, and one that apply_world_note takes is not relayed.
  CombatState& state = *cx.state;
  // 1. A note party chat reacts to waits for it and goes to the effect host.
  if (note_chat_event(n, 0).event != battle::ChatEvent::kNone) {
    // Stored for chat_over_notes, which works out the speaker again with the same extra of 0 and
    // so finds the member that was given the event here.
    state.chat_notes.push_back(n);
    note_to_party(cx, n, 0);
    relay(state, n);
    return;
  }
  // 2. The world's own kinds.
  if (apply_world_note(cx, n)) return;
  // 3. The rest by kind; kinds 8, 9, 24 and 33 only for a named slot.
  const std::uint8_t kind = battle::note_kind(n);
  if (kind == kNothing) return;
  // A note that names no slot is relayed whatever its kind, so the cases below can use the slot
  // without a test.
  const std::optional<battle::Slot> slot = first_subject_slot(n);
  if (!slot) {
    relay(state, n);
    return;
  }
  switch (kind) {
    case kDelayedStatus: {
      // Takes the first inactive timer. The kind has to agree with the variant's alternative,
      // since std::get throws on another one.
      const auto free = std::ranges::find(state.status_timers, false, &StatusTimer::active);
      // A full table drops the status: the console had no room for a seventeenth.
      if (free != state.status_timers.end()) {
        *free = StatusTimer{true, *slot, {std::get<note::RecoveryReq>(n).amount, 0}, kStatusFrames};
      }
      return;
    }
    case kRefreshLook:
      if (*slot < state.scene.slot_count()) refresh_condition_look(state, *slot);
      return;
    case kClearLook:
      // The event goes out only if a look was really held, so clearing a slot twice reports one
      // end.
      if (state.looks.erase(*slot) != 0) {
        state.events.push_back(CombatEvent{.tag = 10, .state = 2, .look = -1, .slot = *slot});
      }
      return;
    case kRethink: {
      if (!state.player_slot) return;
      const battle::Slot one[] = {*slot};
      rethink_foes(state, cx, ai, one);
      return;
    }
    default: relay(state, n); return;
  }
}

// Returns true when the note is used up, even if nothing could be done, such as a cancel for a
// slot outside the scene. False sends handle_note on to its own kinds.
bool apply_world_note(CombatCx& cx, const battle::BattleNote& n) {
  CombatState& state = *cx.state;
  const std::uint8_t kind = battle::note_kind(n);
  // Handled before the subject lookup because this note is answered by its id and needs no slot.
  if (kind == kSysMsgUp) {
    const std::int16_t id = std::get<note::SysMsgUp>(n).id;
    if (id == -1) {
      state.party_ai.cancel(kUpMessage, -1, -1);
    } else {
      state.party_ai.cancel(kUpMessage, id, id);
    }
    return true;
  }
  const std::optional<battle::Slot> slot = first_subject_slot(n);
  if (!slot) return false;
  switch (kind) {
    case kCancelAttack: {
      if (!state.shared || *slot >= state.scene.slot_count()) return true;
      // A cancel is the same start call as in start_world_action, with no target and skill 0, and
      // it queues no targets.
      auto flow = state.flow.borrow_mut();
      (void)flow->start(state.shared->tables, state.scene, *slot, 0, 0, 0, 0, state.world_random);
      return true;
    }
    case kHitEnable: {
      battle::FollowAi& follow = battle::FollowAi::entry(state.party_ai, *slot);
      // The flag keeps a repeated enable from registering the volume twice; kHitDisable tests it
      // the other way round.
      if (!follow.collision_registered) cx.set_volume(*slot, follow.volume, true);
      follow.collision_registered = true;
      return true;
    }
    case kHitDisable: {
      const auto it = state.party_ai.follow_ais.find(*slot);
      if (it != state.party_ai.follow_ais.end() && it->second.collision_registered) {
        cx.set_volume(*slot, it->second.volume, false);
        it->second.collision_registered = false;
      }
      return true;
    }
    case kSysMsgDown:
      (void)state.party_ai.post(kDownMessage, std::get<note::SysMsgDown>(n).id, kEveryMember, 0, 0,
                                static_cast<std::int32_t>(*slot), std::nullopt);
      return true;
    case kTalkOff:
      if (auto it = state.party_ai.member_ais.find(*slot); it != state.party_ai.member_ais.end()) {
        it->second.facing_request = 0;
      }
      return true;
    default: return false;
  }
}

void note_to_party(CombatCx& cx, const battle::BattleNote& n, std::uint64_t extra) {
  CombatState& state = *cx.state;
  if (battle::note_kind(n) == kNoteHit) {
    const auto& hit = std::get<note::NoteHit>(n);
    if (hit.on.tag != battle::Who::Char) return;
    frame_parts::check_in_scene(state, hit.on.slot);
    const auto it = state.party_ai.member_ais.find(hit.on.slot);
    if (it == state.party_ai.member_ais.end()) return;
    // The hit raises the member's thresholds to its value, capped at half the maximum HP, and
    // never lowers one. With 300 HP and a value of 200 the floor is 150: a threshold of 100
    // becomes 150, one of 180 stays. The clamp comes before the cast, so a floor of 40000 ends as
    // 32767 instead of turning negative.
    const std::int32_t half = state.scene.at(hit.on.slot).max_hp / 2;
    const auto floor = static_cast<std::int16_t>(std::clamp(std::min(hit.value, half), -32768, 32767));
    for (std::int16_t& t : it->second.thresholds) t = std::max(t, floor);
    return;
  }
  const battle::ChatEvent event = note_chat_event(n, extra);
  if (event.event == battle::ChatEvent::kNone) return;
  // The greeting names its speaker in its third word, every other event in its last.
  const battle::Slot speaker = event.event == -1 ? event.words[2] : event.words[3];
  // A speaker without a party AI record makes no line, and the event is dropped.
  if (!state.party_ai.member_ais.contains(speaker)) return;
  PartyCall call(cx, kChatCallMode);
  (void)battle_routines(state).line_for_event(call.ctx(), speaker, event);
}

void drain_waiting_notes(CombatCx& cx) {
  CombatState& state = *cx.state;
  if (state.waiting_notes.empty()) return;
  // The list is emptied before the notes are handled, so a note added meanwhile waits for the next
  // drain and the loop's own list doesn't change under it.
  const battle::Notes notes = std::exchange(state.waiting_notes, {});
  const std::vector<battle::Slot> party = followed_party(state);
  find_follows(state, party);
  for (const battle::BattleNote& n : notes) note_to_party(cx, n, 0);
  write_follows(state, party);
}

// Returns whether notes were waiting, not whether anyone spoke: it is true even when no speaker
// had a line to take.
bool chat_over_notes(CombatCx& cx) {
  CombatState& state = *cx.state;
  if (state.chat_notes.empty()) return false;
  const battle::Notes notes = std::exchange(state.chat_notes, {});
  const std::vector<battle::Slot> party = followed_party(state);
  find_follows(state, party);
  // Each note lets the member it named speak the line it made of it.
  for (const battle::BattleNote& n : notes) {
    const battle::ChatEvent event = note_chat_event(n, 0);
    const battle::Slot speaker = event.event == -1 ? event.words[2] : event.words[3];
    if (!state.party_ai.member_ais.contains(speaker)) continue;
    PartyCall call(cx, kChatCallMode);
    // Takes the line that line_for_event made in note_to_party, so the note has to pass through
    // there first. No line means no event.
    if (auto line = battle_routines(state).take_line(call.ctx(), speaker)) {
      state.events.push_back(CombatEvent{.tag = 7, .slot = speaker, .line = std::move(*line)});
    }
  }
  write_follows(state, party);
  return true;
}

std::vector<std::uint32_t> current_actions(const CombatState& state) {
  std::vector<std::uint32_t> out;
  current_actions(state, out);
  return out;
}

void current_actions(const CombatState& state, std::vector<std::uint32_t>& out) {
  // Sized and zeroed before the setup is tested, so a caller can index it by slot even without a
  // fight. Passing the same vector again lets it reuse its storage.
  out.assign(state.scene.slot_count(), 0);
  if (!state.shared) return;
  const std::uint32_t player_state =
      state.player_slot && *state.player_slot < state.scene.slot_count() ? state.scene.at(*state.player_slot).state : 0;
  const auto flow = state.flow.borrow();
  for (battle::Slot slot = 0; slot < out.size(); ++slot) {
    out[slot] = flow->current_action(state.shared->tables, state.scene, slot, player_state);
  }
}

void refresh_member_params(CombatState& state, const SaveData& save) {
  for (const SceneEntry& pair : state.pairs) {
    // A negative id would become a huge index in the cast below.
    if (pair.slot >= state.scene.slot_count() || pair.id < 0) continue;
    battle::Param* held = state.scene.at(pair.slot).member();
    if (!held) continue;
    // The save's record is compared with the copy in party_params, not with the one in the fight.
    // If they match, the held record stays, with whatever the fight has changed in it since.
    const battle::Param saved = battle::Param::load(save, static_cast<std::size_t>(pair.id));
    // A record the save image still holds as it was stored is left alone; one a menu
    // changed there reaches the fight.
    const bool stored = std::ranges::any_of(
        state.party_params, [&](const auto& copy) { return copy.first == pair.id && copy.second == saved; });
    if (state.party_params.empty() || !stored) *held = saved;
  }
}

void refresh_condition_look(CombatState& state, battle::Slot slot) {
  if (slot >= state.scene.slot_count()) return;
  const auto shown = state.looks.find(slot);
  const bool present = shown != state.looks.end();
  const std::int32_t value = present ? static_cast<std::int32_t>(shown->second) : 0;
  const std::uint8_t volume = state.shared ? state.shared->volume : 0;
  std::int32_t look = 0;
  // The look is copied out while the character is lent; the map and the events change only after
  // the loan has ended, in apply_look_change.
  const int code = state.scene.lend(slot, [&](battle::Chara& c) {
    const int changed = battle::condition_display(c, present, value, state.tint_copy != 0, state.camera_flag != 0,
                                                  volume != 0);
    look = c.look;
    return changed;
  });
  apply_look_change(state, slot, code, look);
}

// Keeps the looks map and the event list in step: codes 1 and 2 remove the entry, 3 and 4 store
// the look, and any other code changes nothing and sends nothing. The event carries the code
// itself, so its reader can tell 1 from 2.
void apply_look_change(CombatState& state, battle::Slot slot, int code, std::int32_t look) {
  if (look_ended(code)) {
    state.looks.erase(slot);
  } else if (look_set(code)) {
    state.looks[slot] = static_cast<std::uint32_t>(look);
  } else {
    return;
  }
  state.events.push_back(CombatEvent{.tag = 10, .state = static_cast<std::uint8_t>(code), .look = look, .slot = slot});
}

std::optional<std::size_t> start_world_action(CombatState& state, battle::Slot actor, std::optional<battle::Slot> target,
                                              std::int32_t skill) {
  // Leaves before anything is queued. A start that the flow turns down further on still queues its
  // targets, with a null start.
  if (!state.shared || actor >= state.scene.slot_count()) return std::nullopt;
  std::optional<std::pair<std::size_t, battle::SkillStart>> started;
  {
    // The inner block ends the mutable borrow of the flow before the targets are queued.
    auto flow = state.flow.borrow_mut();
    started = flow->start(state.shared->tables, state.scene, actor, target ? 1 : 0, target.value_or(0), skill, 0,
                          state.world_random);
  }
  queue_action_targets(state.events, actor, target ? 1 : 0, target.value_or(0), static_cast<std::uint32_t>(skill),
                       started ? &started->second : nullptr);
  if (!started) return std::nullopt;
  return started->first;
}

std::size_t start_prepared_action(CombatState& state, battle::Slot actor, std::optional<battle::Slot> target,
                                  const battle::StartRequest& request) {
  // The request is already decided and the return value has no way to say that nothing started, so
  // a missing fight or actor is fatal here, where start_world_action returns nullopt.
  if (!state.shared || actor >= state.scene.slot_count()) fatal("a prepared start without its fight or its actor");
  std::size_t index = 0;
  {
    auto flow = state.flow.borrow_mut();
    index = flow->start_request(state.shared->tables, state.scene, actor, target, request);
  }
  queue_action_targets(state.events, actor, target ? 1 : 0, target.value_or(0), static_cast<std::uint32_t>(request.skill),
                       &request.start);
  return index;
}

// Takes a member out of the fight but leaves its character in the scene, which is why the slot can
// still be read after it is delisted. Its follow and party AI records stay as well.
void leave_combat(CombatState& state, battle::Slot slot, hit::HitSet* hits) {
  frame_parts::check_in_scene(state, slot);
  // 1. Out of the scene's lists.
  (void)state.scene.delist(slot);
  // 2. Its hit volume out of the area's bodies.
  if (const auto follow = state.party_ai.follow_ais.find(slot);
      follow != state.party_ai.follow_ais.end() && follow->second.collision_registered) {
    // Has to match the id under which enlist_member registers the body: 0 for the player,
    // otherwise the slot plus 4096, so slot 3 is 4099.
    const auto id = static_cast<std::int32_t>(state.player_slot == slot ? 0 : slot + 4096);
    if (hits) {
      const auto bodies = hits->bodies();
      const auto body = std::ranges::find(bodies, id, &chara::HitEntry::id);
      if (body != bodies.end()) {
        chara::HitEntry copy = *body;
        hits->remove_body(copy);
      }
    }
    // Cleared even when no hit set was passed, so a second call doesn't look for the body again.
    follow->second.collision_registered = false;
  }
  // 3. No longer acting (bit 1 of its act flags); its side bits stay what they are.
  state.scene.at(slot).motion_flags &= ~2u;
  // 4. Its pairs, the others keeping their order.
  std::erase_if(state.pairs, [&](const SceneEntry& pair) { return pair.slot == slot; });
  // 5. Its member record.
  state.members.erase(slot);
}

// Writes a mark into a ring of 16 whose head runs downwards, from 0 round to 15. If the new head
// lands on the tail, the tail moves down one too: head 0 and tail 15 become 15 and 14. The count
// rises to 16, which sets full, and then stays there.
void push_mark(MarkRing& ring) {
  constexpr std::uint8_t kMask = 15;
  constexpr std::uint16_t kMark = 6;
  if (ring.head == ring.tail) ring.overrun = 1;
  ring.head = static_cast<std::uint8_t>((ring.head - 1) & kMask);
  if (ring.tail == ring.head) ring.tail = static_cast<std::uint8_t>((ring.tail - 1) & kMask);
  ring.marks[ring.head] = kMark;
  if (ring.full == 0) {
    ++ring.count;
    if (ring.count > 15) ring.full = 1;
  }
}

}  // namespace tovel::world
