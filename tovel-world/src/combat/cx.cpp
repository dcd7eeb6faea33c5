/*
 * Builds a short-lived combat context over the combat state and a view of the world, and answers
 * the stage's questions and commands through it. The context mostly borrows: make stores pointers
 * into the state and the view, so both must outlive it. Questions about ground, walls and camera
 * go to the hit meshes or the camera and fall back to fixed answers when that pointer is null.
 * Commands either change the state at once or append a tagged CombatEvent to the state's queue for
 * later handling. BorrowedStage forwards the same calls through a shared cell, and act_in_frame
 * handles the two kinds that need the party AI before passing the rest to act.
 */
#include "tovel/world/combat/cx.h"

#include <algorithm>
#include <span>

#include "tovel/battle/entry.h"
#include "tovel/battle/party.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/combat/routines.h"
#include "tovel/world/combat/view_angles.h"
#include "tovel/world/hit.h"
#include "tovel/world/regroup.h"

namespace tovel::world {

namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;  // -1.0
constexpr std::uint32_t kScreenReach = 0x44FA0000u;  // 2000.0
constexpr std::uint16_t kScreenArc = 0x3000;
constexpr ps2f::Vec4 kOrigin{0, 0, 0, ps2f::kOne};
// A posted camera command: a shake of kind 2 for 20 frames in mode 2 at the command's
// priority.
constexpr std::int32_t kCameraKind = 2, kCameraTime = 20, kCameraMode = 2;
// The stage turns a facing a 64th of the way a frame.
constexpr std::uint32_t kTurnRate = 64;
// The player's note naming a foe to rethink, and the note that takes a slot's body out
// of the meshes.
constexpr std::uint8_t kRethinkKind = 33, kHitDisableKind = 23;
// The player binding's own note kinds that raise no event.
constexpr std::uint8_t kMeshValuesKind = 49, kActedKind = 50, kPlacePlayerKind = 51, kOverrideKind = 53;

// The party AI's own requests carry no call mode of riv everi's; they run as mode 0, the
// one in which members speak.
constexpr std::int32_t kAiCallMode = 0;

// The bit of a skill row's flags the party AI counts a foe's skills by.
constexpr std::uint32_t kCountedSkillBit = 0x20000;

// The skill row a foe's listed skill names: a row of the tables, or one of the four
// skills of the foe's own row (its lists 0, 1, 4 and 5); none for anything else.
const battle::SkillRow* listed_row(const battle::Tables& tables, const battle::EnemyState& foe,
                                   const battle::SkillRef& ref) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (ref.tag == battle::SkillRef::kTable) {
    if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= tables.skills.size()) return nullptr;
    return &tables.skills[static_cast<std::size_t>(ref.index)];
  }
  if (ref.tag != battle::SkillRef::kOwn) return nullptr;
  if (foe.row < 0 || static_cast<std::size_t>(foe.row) >= tables.enemies.size()) return nullptr;
  const auto& own = tables.enemies[static_cast<std::size_t>(foe.row)].skills;
  // A list number is not a position in the row: list 4 is the third skill, own[2], and lists 2 and
  // 3 name nothing.
  switch (ref.list) {
    case 0: return &own[0];
    case 1: return &own[1];
    case 4: return &own[2];
    case 5: return &own[3];
    default: return nullptr;
  }
}

// How many of the foe's listed skills (its first `candidate_count`, at most six) carry
// the counted bit.
std::int32_t flagged_skills(const battle::Tables& tables, const battle::EnemyState& foe) {
  // A negative count reads as 0 and one past the array's size stops at that size, so the loop
  // stays inside the candidates.
  const auto listed = static_cast<std::size_t>(
      std::clamp(foe.candidate_count, 0, static_cast<std::int32_t>(foe.candidates.size())));
  std::int32_t count = 0;
  for (std::size_t i = 0; i < listed; ++i) {
    const battle::SkillRow* row = listed_row(tables, foe, foe.candidates[i].skill);
    // A reference that names no row is passed over, while a skill listed twice counts twice.
    if (row && (row->flags & kCountedSkillBit) != 0) ++count;
  }
  return count;
}

}  // namespace

battle::FieldBounds wrap_box(const Bounds& b) { return {b.x0, b.y0, b.x1, b.y1}; }

// With entry set, the caller's entry info, the area flag and the free flag come from the view.
// Otherwise the entry info keeps its default, the area flag is 0 and the free flag is the tint
// copy kept in the state.
CombatCx CombatCx::make(CombatState& state, const WorldView& view, bool entry) {
  CombatCx cx;
  cx.player_slot = state.player_slot;
  cx.skill_flag_counts.assign(state.scene.slot_count(), 0);
  if (state.shared) {
    // Foe i and slot i share one index, so the shorter of the two lists bounds the loop; slots
    // without a present foe keep the count 0 assigned above.
    const std::size_t foes = std::min(state.enemy_states.size(), cx.skill_flag_counts.size());
    for (std::size_t i = 0; i < foes; ++i) {
      const battle::EnemyState& foe = state.enemy_states[i];
      if (foe.present()) cx.skill_flag_counts[i] = flagged_skills(state.shared->tables, foe);
    }
  }
  // Only members with both a slot and an AI entry are listed. The list holds addresses of the
  // entries themselves, which is_ai_member compares, so the entries must stay in place while the
  // context is in use.
  for (const auto& slot : state.party_ai.members) {
    if (!slot) continue;
    if (const auto it = state.party_ai.member_ais.find(*slot); it != state.party_ai.member_ais.end()) {
      cx.ai_members.push_back(&it->second);
    }
  }
  cx.state = &state;
  cx.hits = view.hits;
  cx.camera = view.camera;
  cx.player_camera = view.player_camera;
  cx.shake = view.shake;
  cx.world = view.world;
  // A frame context's save takes precedence, even when it is null; the view's own save is read
  // only when there is no frame context.
  cx.save = view.context ? view.context->save : view.save;
  if (entry && view.context) cx.entry_info = view.context->caller;
  cx.bounds = view.bounds;
  if (state.player_slot) {
    const battle::Chara& player = state.scene.at(*state.player_slot);
    cx.wrap_origin = player.pos;
    cx.motion_word = static_cast<std::uint16_t>(player.motion);
  }
  // Must follow the player block: the actor starts at the player's place, or at the default origin
  // when there is no player.
  cx.actor_position = cx.wrap_origin;
  // A grid without waypoints is not linked, so the route questions below answer as if there were
  // no grid.
  if (!state.grid.nodes.waypoints.empty()) cx.navi = &state.grid;
  cx.town_kind = view.place_kind;
  cx.area_flag = entry ? view.area_flag : 0;
  cx.party_down = state.party.all_down(state.scene) ? 1 : 0;
  cx.free_flag = entry ? view.free_flag : state.tint_copy;
  return cx;
}

// Gathers what the entry code needs for one call. Nearly everything is a pointer into the state or
// the context, so the result must not outlive either of them.
battle::EntryCx entry_cx_of(CombatState& state, CombatCx& cx, const WorldView& view) {
  battle::EntryCx e;
  e.player_slot = state.player_slot;
  if (view.context) {
    const TownState& place = view.context->place;
    e.area_kind = place.kind;
    e.ids = {place.row, place.place, place.dungeon};
    e.further = {place.section, place.floor};
    // The words beside the key: the server the one-time object words carry in their top
    // bits, the area's type, and its three keywords packed as the gate writes them.
    const AreaRecord& record = view.context->area_record;
    e.tag_word = place.row;
    e.type_code = static_cast<std::int32_t>(record.field_type);
    // Each keyword takes three decimal digits: 12, 34 and 56 give 12034056. The sum is made in
    // unsigned arithmetic, where a large first word wraps instead of overflowing a signed integer.
    e.area_code = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.words[0]) * 1000000u +
                                            static_cast<std::uint32_t>(record.words[1]) * 1000u +
                                            static_cast<std::uint32_t>(record.words[2]));
    e.save = view.context->save;
  } else {
    // A view without a frame context shows the save image read-only: entry code gets none.
    e.area_kind = view.place_kind;
  }
  // Without shared data the tables and gimmicks keep their defaults, while the scene, foes and
  // random source below are set regardless.
  if (state.shared) {
    e.tables = &state.shared->tables;
    e.gimmicks = &state.shared->gimmicks;
  }
  e.scene = &state.scene;
  e.enemy_states = &state.enemy_states;
  e.world = &cx;
  e.random = &state.world_random;
  e.encounter = &state.encounter;
  e.frame_counter = state.world_counter;
  return e;
}

void queue_entry_events(CombatState& state, std::vector<battle::EntryEvent> events) {
  constexpr std::uint8_t kLeft = 7;
  for (battle::EntryEvent& e : events) {
    // The member's record goes before the event is queued, so whoever handles the event finds no
    // record for that slot.
    if (e.kind == kLeft) state.members.erase(e.slot);
    // Copied out first, so the event's slot does not depend on an entry that is about to be moved
    // from.
    const battle::Slot slot = e.slot;
    state.events.push_back(CombatEvent{.tag = 3, .slot = slot, .entry = std::move(e)});
  }
}

// Turns a field position into its offset from wrap_origin; wrap_point does the reverse. Both
// depend on the current origin, so an offset kept across a change of wrap_origin, as in
// move_player_point, names another place.
ps2f::Vec4 CombatCx::near_point(const ps2f::Vec4& point) const {
  return battle::wrap_offset(bounds, wrap_origin, point).offset;
}

ps2f::Vec4 CombatCx::wrap_point(const ps2f::Vec4& offset) const {
  return battle::wrap_into(bounds, wrap_origin, offset).offset;
}

// A ring's places kept near in one call, the two steps without a call each.
void CombatCx::keep_near_each(std::span<ps2f::Vec4> points) const {
  for (ps2f::Vec4& point : points) {
    point = battle::wrap_into(bounds, wrap_origin, battle::wrap_offset(bounds, wrap_origin, point).offset).offset;
  }
}

// Without meshes the point's own z comes back, so the height stays as it was.
std::uint32_t CombatCx::ground_height(const ps2f::Vec4& point, std::uint32_t mask) {
  return hits ? hits->move_point(point, mask) : point.z;
}

std::uint32_t CombatCx::ground_kind() { return hits ? hits->ground_attributes() : 0; }

// The answer is the bit pattern of a float. A miss and an absence of meshes both give -1.0, so a
// caller cannot tell them apart.
std::uint32_t CombatCx::ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) {
  if (!hits) return kMinusOne;
  const chara::SweepHit hit = hits->sweep(from, to, mask, flag);
  return hit.hit ? hit.distance : kMinusOne;
}

// The mesh code works on an entry built from the volume, so its push and ground attributes must be
// copied back; nothing else in the volume changes.
std::uint32_t CombatCx::move_volume(battle::Slot slot, battle::HitVolume& volume) {
  if (!hits) return 0;
  chara::HitEntry e = volume_entry(volume, volume_id(slot), volume.registered, 0);
  const std::uint32_t result = hits->ground_at(e);
  volume.b = e.push;
  volume.ground = e.result_attributes;
  return result;
}

std::uint32_t CombatCx::wall_word() { return hits ? hits->body_class_bits() : 0; }

// Registering, updating and removing a body all find it by this id. It is made from the slot and
// from whether that slot is the player's, so player_slot must be the same at each of those steps.
std::uint32_t CombatCx::volume_id(battle::Slot slot) const {
  return battle::volume_id(slot, player_slot && *player_slot == slot);
}

// Adds a body without looking for an earlier one and leaves the registered mark alone. Callers
// test the mark first and set it afterwards, otherwise a slot could get two bodies.
void CombatCx::register_volume(battle::Slot slot, const battle::HitVolume& volume) {
  if (!hits) return;
  chara::HitEntry e = volume_entry(volume, volume_id(slot), 0, 0);
  hits->add_body(e);
}

// Repeating a call with the same value does nothing more, because the registered mark decides
// whether a body is added or removed. The mark follows the request even when there are no meshes.
void CombatCx::set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) {
  if (on) {
    if (volume.registered == 0) register_volume(slot, volume);
    volume.registered = 1;
  } else {
    if (volume.registered != 0 && hits) {
      chara::HitEntry e = volume_entry(volume, volume_id(slot), 1, 0);
      hits->remove_body(e);
    }
    volume.registered = 0;
  }
}

// Replaces the first body carrying the slot's id with one built from the volume as it is now; when
// no body has that id, none is added.
void CombatCx::update_volume(battle::Slot slot, const battle::HitVolume& volume) {
  if (!hits) return;
  const auto id = static_cast<std::int32_t>(volume_id(slot));
  auto bodies = hits->bodies();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].id != id) continue;
    hits->set_body(i, volume_entry(volume, volume_id(slot), volume.registered, 0));
    return;
  }
}

bool CombatCx::in_camera_arc(const ps2f::Vec4& point, std::uint16_t angle) {
  if (!camera) return false;
  return world::in_camera_arc(CameraContext{*camera, bounds, 0}, point, angle);
}

ps2f::Vec4 CombatCx::view_angles() const { return camera ? world_view_angles(*camera) : ps2f::Vec4{}; }

std::uint32_t CombatCx::camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                        std::uint32_t near) {
  if (!camera) return 0;
  const battle::CameraState& preset = camera->selected();
  // The point and the camera's target are both taken as offsets from the same origin, so the
  // factor compares them in one frame even when the field wraps between them.
  const ps2f::Vec4 p = battle::wrap_offset(bounds, wrap_origin, point).offset;
  const ps2f::Vec4 q = battle::wrap_offset(bounds, wrap_origin, preset.target).offset;
  // Needed only as an argument of the call; nothing here reads it.
  bool flag = false;
  return battle::approach_factor(camera->sqrt_selector, p, q, static_cast<std::uint16_t>(preset.yaw), a, b, far, near,
                                 flag);
}

// Compares addresses, not contents: a copy of a listed member's AI is not a member.
bool CombatCx::is_ai_member(const battle::MemberAi& member) const {
  return std::ranges::find(ai_members, &member) != ai_members.end();
}

// A point must lie inside the camera's arc and nearer than 2000.0 to its eye; one at exactly
// 2000.0 is off screen.
bool CombatCx::on_screen(const ps2f::Vec4& point) {
  if (!camera || !in_camera_arc(point, kScreenArc)) return false;
  const ps2f::Vec4 d = ps2f::Vec4::sub(point, camera->selected().eye);
  const std::uint32_t root = libm::sqrtf_sel(camera->sqrt_selector, ps2f::Vec4::dot3(d, d));
  // Compared as bit patterns: a negative or zero-exponent root counts as near.
  return static_cast<std::int32_t>(root) < static_cast<std::int32_t>(kScreenReach);
}

// The same arc as on_screen but with no limit on distance: a point 3000.0 ahead passes here and
// fails there.
bool CombatCx::near_listener(const ps2f::Vec4& point) { return camera && in_camera_arc(point, kScreenArc); }

ps2f::Vec4 CombatCx::route_point(std::uint16_t index) const {
  // An index with its top bit set is refused before the size is looked at, so 0x8000 and above
  // give the origin however long the list is.
  if (!navi || (index & 0x8000) != 0 || index >= navi->nodes.waypoints.size()) return kOrigin;
  return navi->nodes.waypoints[index].point;
}

// Has two fallbacks: the origin, whose last component is one, without a grid, and a default vector
// for an index outside the list.
ps2f::Vec4 CombatCx::route_node(std::int32_t index) const {
  if (!navi) return kOrigin;
  if (index < 0 || static_cast<std::size_t>(index) >= navi->nodes.waypoints.size()) return {};
  return navi->nodes.waypoints[static_cast<std::size_t>(index)].point;
}

// The command carries the target flag in the low half of its first word, the target in the second
// and the skill in value. A start that fails queues no events, since queue_action_targets returns
// at once on a null start.
std::optional<std::size_t> CombatCx::start_action(const battle::StageCommand& c) {
  if (!state->shared) return std::nullopt;
  const auto flag = static_cast<std::uint32_t>(c.words[0]);
  std::optional<std::pair<std::size_t, battle::SkillStart>> started;
  {
    // The running actions are held for the start alone: the events below go out after.
    auto flow = state->flow.borrow_mut();
    started = flow->start(state->shared->tables, state->scene, c.slot, flag, c.words[1],
                          static_cast<std::int32_t>(c.value), 0, state->world_random);
  }
  queue_action_targets(state->events, c.slot, flag, c.words[1], c.value, started ? &started->second : nullptr);
  if (!started) return std::nullopt;
  return started->first;
}

// Queues one event of tag 8 for each start entry that names a slot: kind 0 names the actor, kind 1
// the target and kind 2 the slot held in the entry's a.
void queue_action_targets(std::vector<CombatEvent>& events, battle::Slot actor, std::uint32_t target_flag,
                          battle::Slot target, std::uint32_t skill, const battle::SkillStart* start) {
  if (!start) return;
  for (const battle::StartEntry& e : start->entries) {
    battle::Slot named = 0;
    switch (e.kind) {
      case 0: named = actor; break;
      case 1:
        // Bit 0 of the flag says that a target is present. The continue belongs to the loop, so
        // without that bit the entry raises no event at all.
        if ((target_flag & 1) == 0) continue;
        named = target;
        break;
      case 2: named = static_cast<battle::Slot>(static_cast<std::uint32_t>(e.a)); break;
      default: continue;
    }
    CombatEvent ev{.tag = 8, .slot = named, .value = skill};
    const auto a = static_cast<std::uint32_t>(e.a), b = static_cast<std::uint32_t>(e.b);
    for (std::size_t i = 0; i < 4; ++i) {
      // Low byte first, a in bytes 0 to 3 and b in 4 to 7: an a of 0x11223344 is stored as 44 33
      // 22 11. Shifting the unsigned copies keeps sign bits out.
      ev.bytes[i] = static_cast<std::uint8_t>(a >> (8 * i));
      ev.bytes[4 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    events.push_back(std::move(ev));
  }
  // Comes once, after all the target events, so a reader going in order knows the targets before
  // the hit.
  if (start->hits_now) events.push_back(CombatEvent{.tag = 19, .slot = actor, .value = skill});
}

// Works from the id alone, without the slot's HitVolume, so that volume's registered mark stays as
// it was.
void CombatCx::drop_volume(battle::Slot slot) {
  if (!hits) return;
  const auto id = static_cast<std::int32_t>(volume_id(slot));
  const auto bodies = hits->bodies();
  for (const chara::HitEntry& e : bodies) {
    if (e.id != id) continue;
    // A copy is handed over and the function returns at once, so neither the argument nor the loop
    // relies on a list that is being changed.
    chara::HitEntry copy = e;
    hits->remove_body(copy);
    return;
  }
}

bool CombatCx::keeps_note(const battle::BattleNote& note) {
  // The extra value only fills a word of the chat event and never its code, so 0 is enough for
  // this test.
  return note_chat_event(note, 0).event != battle::ChatEvent::kNone || note_kept_for_host(note);
}

MemberRecord* CombatCx::player_record() const {
  if (!player_slot) return nullptr;
  const auto it = state->members.find(*player_slot);
  return it == state->members.end() ? nullptr : &it->second;
}

// A call carries either a note or a bare kind. Every note raises an event of tag 1 except a
// rethink note that names a slot; those that keeps_note accepts are stored in notes as well.
void CombatCx::player_command(const PlayerNote& pn) {
  // Without a player the events are raised for slot 0.
  const battle::Slot player = player_slot.value_or(0);
  if (pn.note) {
    const battle::BattleNote& note = *pn.note;
    if (battle::note_kind(note) == kRethinkKind) {
      // A rethink note that names no slot is not dropped: it goes on below like any other note.
      if (const auto slot = first_subject_slot(note)) {
        rethink_slots.push_back(*slot);
        return;
      }
    }
    if (keeps_note(note)) notes.push_back(note);
    state->events.push_back(CombatEvent{.tag = 1, .slot = player, .value = pn.kind, .note = note});
    return;
  }
  switch (pn.kind) {
    case kActedKind:
      reserved_byte = 1;
      return;
    case kMeshValuesKind:
      // Each move of the player shifts the meshes' origin by the same step.
      if (hits) hits->shift(pn.values[0], pn.values[1]);
      return;
    case kPlacePlayerKind:
      if (MemberRecord* record = player_record()) {
        record->position = pn.points[0];
        record->rotation = pn.points[1];
      }
      return;
    case kOverrideKind:
      // The override takes the holder's value while the record's sync byte is up, else 0.
      if (MemberRecord* record = player_record()) {
        // The first half is 1 either way; the sync byte only chooses the value beside it.
        record->override_pair = {1, record->flag != 0 ? state->holder_value : 0};
      }
      return;
    default: {
      // Kinds without a case of their own become events, with the two values packed low byte first
      // as in queue_action_targets.
      CombatEvent ev{.tag = 1, .slot = player, .value = pn.kind};
      for (std::size_t i = 0; i < 4; ++i) {
        ev.bytes[i] = static_cast<std::uint8_t>(pn.values[0] >> (8 * i));
        ev.bytes[4 + i] = static_cast<std::uint8_t>(pn.values[1] >> (8 * i));
      }
      state->events.push_back(std::move(ev));
      return;
    }
  }
}

void CombatCx::queue_camera_event() {
  if (!camera) return;
  const battle::CameraState& preset = camera->selected();
  // The eye goes first and the target second; a reader has only their order to tell them apart.
  state->events.push_back(CombatEvent{.tag = 0, .value = preset.distance, .points = {preset.eye, preset.target}});
}

// Only kind 16 answers with a value, the ray's distance; the other kinds act and return 0, as do
// unknown ones.
std::uint32_t CombatCx::act(const battle::StageCommand& c, const battle::FrameInfo&) {
  switch (c.kind) {
    case 0:
      start_action(c);
      return 0;
    case 1:
      state->area_mode_points.emplace_back(c.vector, c.word64);
      return 0;
    case 10:
    case 15:
    case 18: {
      // The character goes back into its slot through the world's sync record.
      if (!world) return 0;
      // The record is read, changed by the one helper that fits the kind, and then written back; a
      // change made after the write would not reach the world.
      SyncRecord record = member_sync_record(*world, c.slot);
      // The member stands only if the command asks with value 1 and the party is not entirely
      // down.
      if (c.kind == 10) stand_sync(record, c.value == 1 && party_down == 0, hits);
      if (c.kind == 15) withdraw_sync(record, hits);
      if (c.kind == 18) appear_sync(record);
      write_member_sync(*world, record);
      return 0;
    }
    case 11: {
      // Turns the follow head's heading a 64th of the way toward the angle.
      battle::FollowAi& follow = battle::FollowAi::entry(state->party_ai, c.slot);
      // The angle is read as a signed 16-bit value: 0xC000 becomes -0x4000, a quarter turn the
      // other way rather than three quarters forward.
      const std::uint32_t toward = battle::angle_to_radians(static_cast<std::int16_t>(c.value));
      follow.rot.z = battle::turn_toward(follow.rot.z, toward, kTurnRate);
      return 0;
    }
    case 16:
      return ray_distance(c.from, c.to, c.word, false);
    case 19:
    case 20:
      // The group step needs the group host, which no bridge's context carries.
      return 0;
    case 21: {
      battle::FollowAi& follow = battle::FollowAi::entry(state->party_ai, c.slot);
      // The mark guards against a second body when the command is repeated.
      if ((follow.volume.registered & 1) == 0) register_volume(c.slot, follow.volume);
      follow.volume.registered = 1;
      return 0;
    }
    default:
      return 0;
  }
}

std::uint32_t CombatCx::act_in_frame(const battle::StageCommand& c, const battle::FrameInfo& frame) {
  switch (c.kind) {
    case 14: {
      // Tested before the party call is built, so a slot without a member AI costs nothing and
      // says nothing.
      if (!state->party_ai.member_ais.contains(c.slot)) return 0;
      // The call holds references to this context and its state, so it is built for one command
      // and dropped with it.
      PartyCall call(*this, kAiCallMode);
      if (auto line = battle_routines(*state).take_line(call.ctx(), c.slot)) {
        state->events.push_back(CombatEvent{.tag = 7, .slot = c.slot, .line = std::move(*line)});
      }
      return 0;
    }
    case 17: {
      // The code is read as signed, so a word with all bits set is -1, the code note_chat_event
      // gives a greeting.
      const battle::ChatEvent event{static_cast<std::int64_t>(c.word64), c.words};
      PartyCall call(*this, kAiCallMode);
      return battle_routines(*state).line_for_event(call.ctx(), c.slot, event);
    }
    default:
      return act(c, frame);
  }
}

// Kinds that break out of the switch, 0 and the unlisted ones, end as an event of tag 4 carrying
// the whole command; kinds that return are dealt with here and raise no such event.
void CombatCx::post_command(battle::Slot slot, const battle::PostedCommand& command, const battle::FrameInfo&) {
  const battle::StageCommand& c = command.head;
  switch (c.kind) {
    case 0:
      if (command.note && keeps_note(*command.note)) {
        const battle::BattleNote& note = *command.note;
        if (battle::note_kind(note) == kHitDisableKind) {
          // The body leaves the meshes at once, before the note is stored, so later questions in
          // this context no longer meet it.
          if (const auto named = first_subject_slot(note)) drop_volume(*named);
        }
        notes.push_back(note);
      }
      break;
    case 10:
      start_action(c);
      return;
    case 16:
    case 17: {
      // A member without a record aims nothing; the second aim also places the member
      // where its slot stands, and a slot past the scene is a broken caller.
      const bool second = c.kind == 17;
      const ps2f::Vec4 at = second ? state->scene.at(slot).pos : ps2f::Vec4{};
      const auto it = state->members.find(slot);
      if (it == state->members.end()) return;
      MemberRecord& member = it->second;
      // Kind 16 fills the first aim and kind 17 the second; each leaves the other aim as it was.
      member.aims[second ? 1 : 0] = MemberAim{1, command.vectors, command.last};
      if (second) member.position = at;
      member.update = 1;
      return;
    }
    case 12:
      if (shake) shake->request(c.value, kCameraKind, kCameraTime, kCameraMode, state->world_random);
      return;
    case 24:
    case 25: {
      ActionRequest r;
      // A first word of 0 means no target. Otherwise it is kept as the flag, with the second word
      // as the target's slot.
      if (c.words[0] != 0) r.target = std::pair{static_cast<std::uint32_t>(c.words[0]), c.words[1]};
      r.actor = slot;
      r.skill = c.word;
      r.immediate = c.kind == 24 ? 1 : 0;
      // Set only for kind 24 with a target, and only when both the actor and the target are in the
      // scene; a kind 25 request always carries 0 here and in immediate.
      r.hit = c.kind == 24 && r.target && state->scene.contains(slot) && state->scene.contains(r.target->second) ? 1 : 0;
      // The request is only stored in spare; no action starts here.
      spare.push_back(r);
      return;
    }
    default:
      break;
  }
  state->events.push_back(CombatEvent{.tag = 4, .slot = slot, .command = command});
}

// Moves the player's record to the point and works out its camera factors. The caller's factor is
// written only when there is both a record and a camera, so it must hold a usable value
// beforehand.
std::uint8_t CombatCx::move_player_point(battle::Slot slot, const ps2f::Vec4& point, std::uint32_t scale,
                                         std::uint32_t& factor) {
  // Comes first and happens even without a record: offsets asked of this context from now on are
  // measured from the new place.
  wrap_origin = point;
  const auto it = state->members.find(slot);
  if (it == state->members.end()) return 0;
  MemberRecord& member = it->second;
  member.position = point;
  // Without a camera nothing approaches: the factors stay and nothing is drawn anew.
  std::uint8_t moving = 0;
  if (camera) {
    const CameraAnswer a = world::camera_approach(CameraContext{*camera, bounds, 0}, point, member.approach[0],
                                                  member.approach[1], scale, member.flag != 0);
    // Both numbers of the answer go into the record, but only the first goes back to the caller;
    // the moving mark becomes the record's update mark and the return value.
    member.draw_factors = {a.factor, a.value};
    member.update = a.moving;
    factor = a.factor;
    moving = a.moving;
  }
  // Its look moves with it: the tint is taken anew from its flash.
  refresh_member_tint(*state, slot, free_flag);
  return moving;
}

std::uint32_t BorrowedStage::act(const battle::StageCommand& command, const battle::FrameInfo& frame) {
  // The cell is borrowed for this one call and released when it returns.
  return cell_->borrow_mut()->act(command, frame);
}

ps2f::Vec4 BorrowedStage::near_point(const ps2f::Vec4& point) const {
  const auto cx = cell_->borrow_mut();
  return battle::wrap_offset(cx->bounds, cx->wrap_origin, point).offset;
}

std::uint32_t BorrowedStage::act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) {
  return cell_->borrow_mut()->act_in_frame(command, frame);
}

battle::Bytes BorrowedStage::chara_name(battle::Slot slot) const { return cell_->borrow()->chara_name(slot); }

battle::Bytes CombatCx::chara_name(battle::Slot slot) const {
  // The state is tested first because the later tests read through it; if anything is missing, or
  // the slot is not in the scene, the name is empty.
  if (!state || !state->shared || !save || !state->scene.contains(slot)) return {};
  return battle::chara_name(state->shared->tables, *save, state->scene, slot);
}

std::uint32_t CombatCx::member_value(std::size_t index) const {
  // The counts are those make took from the foes' listed skills, indexed by slot; an index past
  // them answers 0.
  return index < skill_flag_counts.size() ? static_cast<std::uint32_t>(skill_flag_counts[index]) : 0;
}

}  // namespace tovel::world
