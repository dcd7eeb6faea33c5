/*
 * Runs one frame of talking for the player's character and turns the result into host requests and
 * flags. talk_lookup gathers candidates from the battle scene first and the cast second, packs the
 * buttons, gates and party state around them, and gives it all to talk_step. While that runs,
 * WorldTalkHost lets it ask about menus and start actions in the same world. The outcome then goes
 * back into the player's motion flags, or through queue_target into host_requests. The candidate
 * list lives in talk_scratch, and party entries refer to it by index, so its order must not change
 * between gathering and the step.
 */
#include <algorithm>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/talk_host.h"

namespace tovel::world {
namespace {

constexpr std::uint16_t kDefaultKeys[4] = {0x0040, 0x0010, 0x0080, 0x0800};
// Byte offset in the save of four consecutive 16-bit key words; the last is read at 0x8404 + 6 =
// 0x840A.
constexpr std::size_t kKeyConfig = 0x8404;
constexpr std::uint32_t kStatusTimerKind = 7;

// Points from the player to p, so the player's own position would give zero in x, y and z; w is
// always one.
ps2f::Vec4 talk_offset_from(const ps2f::Vec4& p, const ps2f::Vec4& player) {
  return {ps2f::sub(p.x, player.x), ps2f::sub(p.y, player.y), ps2f::sub(p.z, player.z), ps2f::kOne};
}

// A scene character's group is its head's row id; its busy words are the command it is
// carrying out (code, flags and the clip-end flag).
std::uint16_t talk_group(const battle::Chara& c) { return static_cast<std::uint16_t>(c.head().char_id); }

TalkCandidate scene_candidate(const battle::Chara& c, CharRef who, const ps2f::Vec4& player) {
  TalkCandidate t;
  t.who = who;
  t.offset = talk_offset_from(c.pos, player);
  t.flags = c.head().flags;
  t.radius = c.head().body_radius;
  t.group = talk_group(c);
  t.state = c.state;
  t.busy = {static_cast<std::uint16_t>(c.skill), c.skill_mode, c.clip_ended, 0};
  t.action_code = static_cast<std::uint16_t>(c.motion);
  return t;
}

// A kind that matches no listed tag is treated as an NPC. Object ids are narrowed to signed 16
// bits, so 65535 becomes -1.
CharRef cast_ref(const TalkTarget& target) {
  switch (static_cast<CharTag>(target.kind)) {
    case CharTag::Member: return CharRef::member(target.id);
    case CharTag::Scene: return CharRef::scene(static_cast<std::uint64_t>(target.id));
    case CharTag::Ride: return CharRef::ride();
    case CharTag::Object: return CharRef::object(static_cast<std::int16_t>(target.id));
    default: return CharRef::npc(target.id);
  }
}

// Searches the pairs in order and takes the first with this id. A member without a pair has no
// slot, which callers must handle.
std::optional<battle::Slot> talk_member_slot(const CombatState& combat, std::int32_t id) {
  const auto it = std::ranges::find(combat.pairs, id, &SceneEntry::id);
  if (it == combat.pairs.end()) return std::nullopt;
  return it->slot;
}

// The target's group for the talk blocks: none for the ride and unresolved targets.
std::optional<std::uint16_t> target_group(const WorldState& world, const CharRef& target, const NpcCast* npcs) {
  const battle::Scene& scene = world.combat.scene;
  switch (target.tag()) {
    case CharTag::Member:
      if (const auto slot = talk_member_slot(world.combat, target.id())) {
        return talk_group(scene.at(*slot));
      }
      return std::nullopt;
    case CharTag::Scene: return talk_group(scene.at(target.slot()));
    case CharTag::Npc:
      if (npcs != nullptr) {
        if (const NpcEntry* e = npcs->find_npc(target.id())) return e->record.group;
      }
      return std::nullopt;
    // The number is reinterpreted as unsigned, so -1 becomes group 65535.
    case CharTag::Object: return static_cast<std::uint16_t>(target.number());
    default: return std::nullopt;
  }
}

// The payload words a target reference carries into a host request.
struct RefWords {
  std::uint16_t a = 0;
  std::uint32_t b = 0;
  std::uint64_t c = 0;
};
RefWords ref_words(const CharRef& ref) {
  // An id passes through 32 unsigned bits first, which stops its sign from spreading into the
  // 64-bit word: id -1 gives a = 0xFFFF, b = 0xFFFFFFFF and c = 0x00000000FFFFFFFF.
  const std::uint64_t payload = ref.tag() == CharTag::Scene ? ref.slot() : static_cast<std::uint32_t>(ref.id());
  return {static_cast<std::uint16_t>(payload), static_cast<std::uint32_t>(payload), payload};
}

// Queues exactly one request for the chosen target. The block test comes first and overrides the
// NPC menus; an NPC case that does not apply falls through to the plain request at the end.
void queue_target(WorldState& world, const TalkOutcome& out, const NpcCast* npcs) {
  const CharRef& target = out.target;
  const RefWords w = ref_words(target);
  const auto group = target_group(world, target, npcs);
  // A block holds when its bit is set in the outcome's flags and its group is the target's.
  // Testing the bit against 32 first keeps the shift defined, and a target without a group is
  // never blocked.
  const bool blocked = group && std::ranges::any_of(world.talk_blocks, [&](const TalkBlock& b) {
                         return b.bit < 32 && (out.flags & (1u << b.bit)) && b.group == *group;
                       });
  const auto tag = static_cast<std::uint16_t>(target.tag());
  if (blocked) {
    // The fourth field packs the reference: tag in bits 0 to 15, a in 16 to 31, b in 32 to 63. Id
    // 5 gives 0x0000000500050000 with the tag in its low bits.
    world.host_requests.push_back({talk_request::kBlocked, w.a, w.b,
                                   (std::uint64_t{w.b} << 32) | (std::uint64_t{w.a} << 16) | tag, w.c});
    return;
  }
  if (target.tag() == CharTag::Npc) {
    const NpcEntry* entry = npcs != nullptr ? npcs->find_npc(target.id()) : nullptr;
    const std::uint64_t id = static_cast<std::uint32_t>(target.id());
    if (out.menu == 22) {
      // The record's own number when it has one, else the people table's.
      const bool own = entry != nullptr && (entry->kind == 0 || (entry->kind != 2 && entry->kind != 3 &&
                                                                 entry->record.number != 0));
      std::int32_t number = 0;
      if (own) {
        number = entry->record.number;
      } else if (world.npc_number) {
        number = world.npc_number(world.volume, target.id());
      }
      world.host_requests.push_back({talk_request::kNpcTalk, w.a, own ? 1u : 0u, id << 32,
                                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(number))});
      return;
    }
    // Bits 8 to 12 of the flags are the services, and the lowest set one is sent as its index:
    // flags 0x0600 give 6, hence index 1. With none set the count of trailing zeros would be 32,
    // so that case takes the plain request instead.
    const std::uint32_t services = (out.flags >> 8) & 0x1Fu;
    if (out.menu >= 24 && out.menu <= 26 && services != 0) {
      const bool numbered = entry != nullptr && entry->kind != 2 && entry->kind != 3;
      const std::uint64_t number = numbered ? static_cast<std::uint32_t>(entry->record.number) : 0;
      world.host_requests.push_back({talk_request::kNpcService, w.a, static_cast<std::uint32_t>(target.id()), number,
                                     static_cast<std::uint64_t>(std::countr_zero(services))});
      return;
    }
  }
  // The tag itself serves as the request kind here, with the reference in its three widths and the
  // menu last.
  world.host_requests.push_back({tag, w.a, w.b, w.c, out.menu});
}

}  // namespace

WorldTalkHost::WorldTalkHost(WorldState& world, AreaCommon& common) : world_(world), common_(common) {}

// Negative menus pass unrecorded. The first other menu asked for is kept in first_menu even if it
// is then refused, and menus from 64 up cannot be banned. With only bit 2 set in the mask, menu 2
// is refused and menu 3 allowed.
bool WorldTalkHost::menu_allowed(std::int32_t menu) {
  if (menu < 0) return true;
  if (world_.first_menu < 0) world_.first_menu = menu;
  return !(menu < 64 && (world_.menu_ban >> menu) & 1u);
}

std::int32_t WorldTalkHost::player_action_state() const {
  const auto& slot = world_.combat.player_slot;
  if (!slot) return 0;
  (void)world_.combat.scene.at(*slot);
  return static_cast<std::int32_t>(combat_ops(world_.combat).current_action(world_, *slot));
}

// The action starts even when the target has no battle slot, as with an NPC, the ride, an object
// or an unpaired member; it then receives an empty slot.
void WorldTalkHost::act_on(const CharRef& target) {
  const auto& player = world_.combat.player_slot;
  if (!player) return;
  std::optional<battle::Slot> slot;
  if (target.tag() == CharTag::Member) {
    slot = talk_member_slot(world_.combat, target.id());
  } else if (target.tag() == CharTag::Scene) {
    (void)world_.combat.scene.at(target.slot());
    slot = target.slot();
  }
  combat_ops(world_.combat).start_world_action(world_, *player, slot, 0);
}

// Works in two passes: timers are counted down and the expired ones copied out, then their effects
// are applied. The effect call receives the whole world, so it runs after the loop over the timers
// has ended.
void WorldTalkHost::frame_hook() {
  CombatState& combat = world_.combat;
  std::array<std::pair<battle::Slot, std::array<std::int32_t, 2>>, 16> due{};
  std::size_t count = 0;
  for (StatusTimer& t : combat.status_timers) {
    if (!t.active) continue;
    // A timer whose character has left the scene or has a nonzero state is dropped without its
    // effect. The contains test must come first, as it guards the lookup.
    if (!combat.scene.contains(t.slot) || combat.scene.at(t.slot).state != 0) {
      t = {};
      continue;
    }
    const std::int32_t before = t.count;
    t.count = before - 1;
    // A count of 1 expires on this call and 2 on the next; zero or less expires at once. Slot and
    // value are copied before the timer is cleared.
    if (before <= 1) {
      due[count++] = {t.slot, t.value};
      t = {};
    }
  }
  const Bounds bounds = combat_bounds(common_, world_.place);
  for (std::size_t i = 0; i < count; ++i) {
    combat_ops(combat).apply_status_effect(world_, due[i].first, std::nullopt, kStatusTimerKind, due[i].second,
                                           common_, bounds);
  }
}

void WorldState::talk_lookup(std::uint32_t buttons, std::uint8_t cycle, Cast& cast) {
  // 1. Without a player or an area there is nobody to talk for.
  if (!combat.player_slot || !area) return;
  const battle::Slot player_slot = *combat.player_slot;
  const battle::Scene& scene = combat.scene;
  battle::Chara& player = combat.scene.at(player_slot);
  const ps2f::Vec4 position = player.pos;

  // 2.
  Talker talker;
  // The value the talker carries is the slot's 32-bit value word (its look).
  talker.carried = static_cast<std::uint32_t>(player.look);
  talker.carried_float = ps2f::kOne;
  // Without a follow entry for the player, the talker's facing keeps its default.
  if (const auto f = combat.party_ai.follow_ais.find(player_slot); f != combat.party_ai.follow_ais.end()) talker.facing = f->second.rot;
  talker.radius = player.head().body_radius;
  talker.volume = volume;

  // 3. The party's members, the foes and the others, then the cast's.
  std::vector<TalkCandidate>& candidates = talk_scratch.candidates;
  candidates.clear();
  for (battle::Slot slot : scene.party) {
    const battle::Chara& c = scene.at(slot);
    if (slot == player_slot) continue;
    candidates.push_back(scene_candidate(c, CharRef::member(c.head().char_id), position));
  }
  for (const auto* list : {&scene.foes, &scene.others}) {
    for (battle::Slot slot : *list) candidates.push_back(scene_candidate(scene.at(slot), CharRef::scene(slot), position));
  }
  // The scratch list is lent to the cast and moved back after the loop, so its storage is reused
  // from frame to frame. It still holds the last frame's targets here, hence the clear.
  TalkTargets targets{.world = this, .player = position, .list = std::move(talk_scratch.cast_targets)};
  targets.list.clear();
  cast.talk_targets(targets);
  for (const TalkTarget& t : targets.list) {
    // Filled in place: the list is refilled every frame.
    TalkCandidate& c = candidates.emplace_back();
    c.who = cast_ref(t);
    c.offset = t.offset;
    c.flags = t.flags;
    c.radius = t.radius;
    c.group = t.group;
    c.state = t.state;
    c.busy = t.busy;
    c.action_code = t.action_code;
  }
  talk_scratch.cast_targets = std::move(targets.list);

  // 4.
  TalkInput input;
  input.area_kind = place.kind;
  input.area_value = place.dungeon;
  const std::int32_t floor = std::max(place.section, 0);
  // A negative section counts as floor 0, and a floor above 2 gives 0: section -1 reads floors[0],
  // section 3 reads nothing.
  input.entry_byte = floor <= 2 ? area_record.floors[static_cast<std::size_t>(floor)] : 0;
  input.cycle_value = cycle;
  const std::uint8_t selector = camera.camera.selector;
  // Selectors 0 and 1 share preset 0, 2 takes preset 1, and 3 or more take preset 2.
  const std::size_t state_index = selector <= 1 ? 0 : std::min<std::size_t>(selector - 1, 2);
  input.camera_free = camera.camera.presets[state_index].style == 1 ? 1 : 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint16_t word = save_record.save.u16_at(kKeyConfig + 2 * i);
    if (word == 0) word = kDefaultKeys[i];
    // A key word may hold several bits; any one of them being held counts as pressed.
    input.buttons[i] = (buttons & word) != 0;
  }
  input.enabled = talk_gates[0];
  input.restricted = talk_gates[1];
  input.restricted_mode = talk_gates[2];
  input.prompt = talk_gates[3];

  // 5.
  TalkContext context;
  const ps2f::Vec4 own{0, 0, talker.carried, ps2f::kOne};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<battle::Slot>& p = combat.party.members[i];
    TalkPartyEntry& e = context.party[i];
    // An empty party place keeps the entry's default values.
    if (!p) continue;
    const battle::Chara& c = scene.at(*p);
    e.state = c.state;
    if (*p == player_slot) {
      e = {0, 0, own, c.state};
      continue;
    }
    // Relation 2 means no candidate was found for this member. The search below changes it to 1
    // and stores the first match's index, while the player's own entry has 0. Testing the tag as
    // well keeps a foe or NPC of the same group from matching.
    e.relation = 2;
    e.offset = talk_offset_from(c.pos, position);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (candidates[k].who.tag() == CharTag::Member && candidates[k].group == talk_group(c)) {
        e.relation = 1;
        e.index = k;
        break;
      }
    }
  }
  context.member_count = combat.party.count;
  const auto listed = std::ranges::find(scene.party, player_slot);
  // If the player is not in the scene's party list, this index equals the list's length, so it
  // must be read together with in_party_list.
  context.player.index = static_cast<std::uint64_t>(listed - scene.party.begin());
  context.player.side_flags = player.head().flags;
  context.player.group = player.head().char_id;
  context.player.state = player.state;
  context.player.action_a = player.skill;
  context.player.action_b = player.skill_mode;
  context.player.action_c = player.clip_ended;
  context.player.motion = static_cast<std::uint16_t>(player.motion);
  context.in_party_list = listed != scene.party.end() ? 1 : 0;
  if (const auto ai = combat.party_ai.member_ais.find(player_slot); ai != combat.party_ai.member_ais.end()) {
    context.member_ai_hold = ai->second.hold;
  }
  context.event_id = static_cast<std::int16_t>(event_id);
  context.no_event = event_id == -1 ? 1 : 0;
  // Inverted: the context gets 1 when the combat hold is zero.
  context.combat_hold = combat.hold == 0 ? 1 : 0;
  context.halt = flags.halt[0];

  // 6.
  first_menu = -1;
  // The step edits a copy that is written back afterwards, so a change made directly to
  // combat.alert during the step would be lost.
  AlertState alert = combat.alert;
  WorldTalkHost host(*this, area->base_edit());
  TalkOutcome outcome;
  talk_step(outcome, talk, talker, candidates, input, context, alert, host, talk_scratch);
  combat.alert = alert;

  // 7.
  battle::Chara& me = combat.scene.at(player_slot);
  // An engaged value of 2 leaves bit 0 as it was; 0 clears it and 1 sets it. The other motion
  // flags are kept.
  if (outcome.engaged != 2) me.motion_flags = (me.motion_flags & ~1u) | (outcome.engaged & 1u);
  if (talk_gates[3] && outcome.prompt == 0) host_requests.push_back({.kind = talk_request::kPromptGone});
  switch (outcome.kind) {
    case TalkOutcome::kNothing:
    case TalkOutcome::kAction: break;
    case TalkOutcome::kFieldMenu: host_requests.push_back({.kind = talk_request::kFieldMenu, .half = outcome.code}); break;
    case TalkOutcome::kPartyDown:
      flags.halt = {1, 1};
      // Sets bit 0 again, whatever the engaged value did to it above.
      me.motion_flags |= 1u;
      break;
    default:
      // The remaining kinds up to 4 name a target to queue; larger ones do nothing.
      if (outcome.kind <= 4) queue_target(*this, outcome, cast.npcs());
      break;
  }
  // 8.
  if (talk_gates[3] == 0) flags.talk_prompt |= outcome.prompt;
}

}  // namespace tovel::world
