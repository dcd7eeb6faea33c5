#include "synthetic_fight.h"

#include <algorithm>
#include <iterator>

#include <fmt/core.h>

#include "foe_battle.h"
#include "hit_fixtures.h"
#include "fnv_hash.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/pc_bridge.h"

namespace tovel::world::testing {
namespace {

using battle::testkit::FoeBattle;

std::vector<std::uint8_t> tags_of(const CombatView& view) {
  std::vector<std::uint8_t> tags;
  for (const CombatEvent& e : view.events) tags.push_back(e.tag);
  return tags;
}

// The harness's neighbours' script: the player attacks the first foe still listed every
// 40 frames and strikes at once every 60; member 1 wakes that foe every 50 frames and
// member 2 reports its look every 70; member 1's hit volume is registered every 100 and
// taken out 50 frames later; every 45 frames the members take turns being told to attack
// the first foe, which their own control then carries out.
constexpr std::uint32_t kAttackEvery = 40, kStrikeEvery = 60, kWakeEvery = 50, kLookEvery = 70, kVolumeEvery = 100,
                         kOrderEvery = 45;

// The harness's cut-in: an event script waits on the party's third member, puts the
// second and, by the second's id, the third beside the player, asks for a character the
// area does not have, freezes the first foe still standing from the next frame on, and
// takes the two members out of the fight. Each leaves with a kind-6 event, and the
// third's ends the wait. 30 frames later both come back into the fight.
constexpr std::uint32_t kCutInAt = 150, kBackAt = 180;
constexpr std::int32_t kAwaited = 2;
const PcCommand kCutIn[] = {
    {PcKind::Put, -1, {30, 40, 0, 0}, 0},
    {PcKind::PartyPut, 1, {-30, 40, 0, 0}, 0},
    {PcKind::Put, 40, {0, 0, 0, 0}, 0},
    {PcKind::Command, -1, {0, 0, 0, 0}, 0},
    {PcKind::Command, -2, {0, 0, 0, 0}, 0},
};
const PcCommand kBack[] = {
    {PcKind::Command, -1, {1, 0, 0, 0}, 0},
    {PcKind::Command, -2, {1, 0, 0, 0}, 0},
};

std::optional<battle::Slot> first_foe(const CombatState& state) {
  for (const battle::Slot slot : state.entry_chains.walk(battle::EntryChains::kFoes)) {
    if (state.scene.at(slot).state == 0) return slot;
  }
  return std::nullopt;
}

void hash_event(test::Fnv& h, const CombatEvent& e) {
  h.byte(e.tag);
  h.byte(e.state);
  h.i32(e.look);
  h.u64(e.slot);
  h.u32(e.value);
  for (const std::uint8_t b : e.bytes) h.byte(b);
  h.bytes(e.line);
  h.vec(e.points[0]);
  h.vec(e.points[1]);
  h.byte(e.note ? battle::note_kind(*e.note) : 0xFF);
  h.u16(e.command ? e.command->head.kind : 0xFFFF);
  h.byte(e.entry ? e.entry->kind : 0xFF);
}

}  // namespace

void RecordingFightHost::combat_phase(CombatPhase phase, const CombatView& view) {
  calls.push_back({static_cast<std::uint8_t>(phase), tags_of(view), 0});
}
ActionEffectAnswer RecordingFightHost::action_effect(const CombatView& view, const ActionEffect& effect) {
  calls.push_back({2, tags_of(view), effect.id});
  return answer;
}
std::uint32_t RecordingFightHost::skill_banner(const CombatView& view, std::uint32_t action,
                                               std::span<const std::uint8_t>) {
  calls.push_back({4, tags_of(view), action});
  return 0;
}
std::vector<std::uint64_t> RecordingFightHost::effect_outputs(const CombatView& view) {
  calls.push_back({8, tags_of(view), 0});
  return outputs;
}

void ScriptedFightHooks::hold_player(CombatCx&, battle::Slot player, bool hold) {
  log.push_back(fmt::format("hold {} {}", player, hold));
}
void ScriptedFightHooks::player_frame(CombatCx& cx, battle::Slot player) {
  log.push_back(fmt::format("player {}", player));
  if (on_player) on_player(cx);
}
bool ScriptedFightHooks::ride_step(CombatCx&, const RideSurroundings& around) {
  log.push_back(fmt::format("ride {} {}", around.objects.size(), around.circles.size()));
  return ride_finishes;
}
std::vector<PlayerNote> ScriptedFightHooks::member_frame(CombatCx& cx, battle::Slot member) {
  log.push_back(fmt::format("member {}", member));
  if (on_member) on_member(cx, member);
  std::vector<PlayerNote> out = members_play ? PlayFightHooks::member_frame(cx, member) : std::vector<PlayerNote>{};
  std::ranges::move(std::exchange(member_notes[member], {}), std::back_inserter(out));
  return out;
}
void ScriptedFightHooks::Orders::decide(battle::fellow::FellowCx& cx, battle::Slot slot) {
  if (!attack.contains(slot) || state == nullptr) return;
  const std::optional<battle::Slot> foe = first_foe(*state);
  if (!foe) return;
  battle::FollowAi::entry(cx.party_ai, slot).target = *foe;
  battle::Chara& c = cx.scene.at(slot);
  c.skill = 1;
  c.skill_mode |= 1u;
  attack.erase(slot);
}
std::vector<ps2f::Vec4> ScriptedFightHooks::drain_points(CombatCx&, battle::Slot member) {
  log.push_back(fmt::format("drain {}", member));
  return drain;
}
battle::Notes ScriptedFightHooks::boss_step(CombatCx&, std::span<const std::int32_t> actions) {
  log.push_back(fmt::format("boss {}", actions.size()));
  return std::exchange(boss_notes, {});
}
TintQuery ScriptedFightHooks::tint(std::uint16_t, std::int32_t, std::uint8_t, std::uint32_t) { return tint_answer; }
void ScriptedFightHooks::erosion_tick(const battle::Tables&, battle::Scene&, battle::Slot player, std::int32_t value) {
  log.push_back(fmt::format("erosion {} {}", player, value));
}

void take_foe_battle(CombatState& c, std::size_t foes) {
  FoeBattle fight({.foes = foes});
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->tables = fight.tables;
  setup->foe_clips = fight.clips;
  setup->foe_paces = fight.paces;
  setup->volume = 1;
  c.shared = std::move(setup);
  c.scene = fight.scene;
  c.enemy_states = fight.states;
  c.player_slot = 0;
  c.ops = std::make_shared<NoCombatOps>();
  for (battle::Slot slot = FoeBattle::kParty; slot < c.scene.slot_count(); ++slot) {
    c.entry_chains.cover(slot);
    c.entry_chains.entries[slot] = battle::FoeEntry{};
    c.entry_chains.link(battle::EntryChains::kFoes, slot);
    c.enemy_states[slot].in_key = 1;
    c.enemy_states[slot].in_key_copy = 1;
  }
}

battle::Slot add_entry_slot(CombatState& c, std::size_t chain) {
  const battle::Slot slot = c.scene.push(battle::Chara{}, 2);
  c.enemy_states.resize(c.scene.slot_count());
  c.entry_chains.cover(slot);
  if (chain == battle::EntryChains::kCircles) {
    c.entry_chains.entries[slot] = battle::CircleEntry{};
  } else {
    c.entry_chains.entries[slot] = battle::ObjectEntry{};
  }
  c.entry_chains.link(chain, slot);
  return slot;
}

FlatFightArea::FlatFightArea(CallLog& log)
    : RecordingFrameArea(log), hits_(hit::testing::set_of(hit::testing::floor_square(32768.0f, 0.0f))) {}

SyntheticFight::SyntheticFight(std::size_t foes) {
  CombatState& c = f.world.combat;
  auto area = std::make_unique<FlatFightArea>(f.log);
  f.area = field = area.get();
  f.world.area = std::move(area);
  take_foe_battle(c, foes);
  // The foes come in two groups of the field's encounters.
  for (battle::Slot slot = FoeBattle::kParty; slot < c.scene.slot_count(); ++slot) {
    c.enemy_states[slot].group = static_cast<std::int32_t>((slot - FoeBattle::kParty) * 2 / foes);
  }
  c.fight = hooks;
  hooks->orders.state = &c;
  // A magic circle and a box stand in the field, on chains 1 and 2.
  add_entry_slot(c, battle::EntryChains::kCircles);
  add_entry_slot(c, battle::EntryChains::kObjects);
  // The party: the player and two members, each with its pair, follow and member record;
  // their parameters stand in the save image as the fight has them.
  c.party = battle::Party{{0, 1, 2}, {0, 1, 2}, 3};
  for (battle::Slot slot = 0; slot < FoeBattle::kParty; ++slot) {
    const auto id = static_cast<std::int32_t>(slot);
    c.pairs.push_back({id, slot});
    battle::FollowAi::entry(c.party_ai, slot);
    c.members[slot] = MemberRecord{.flag = 1, .kind = 2, .sub_id = static_cast<std::uint32_t>(id)};
    // The members think for themselves; party chat hears of what befalls them.
    if (slot != 0) c.party_ai.member_ais[slot].slot = slot;
    if (const battle::Param* p = c.scene.at(slot).member()) p->store(f.world.save_record.save, slot);
    // The area's cast names the three, as event scripts find them by id.
    f.world.party.cast_entries.entries[slot].id = id;
  }
  context.save = &f.world.save_record.save;
  context.party_free = 1;
  context.place.kind = 1;
}

void SyntheticFight::step() {
  WorldState& w = f.world;
  AreaCommon common;
  combat_step_events(w, common, w.wrap_bounds());
  const FrameResult result = combat_step_characters(w, context);
  if (result.tag != 2) combat_step_actions(w, context, host, result);
  combat_step_late(w, context, host);
  // The area host reads the queue after the world's step and empties it.
  handed = std::exchange(w.combat.events, {});
  w.combat.handed_over = 0;
}

void SyntheticFight::scripted_step(std::uint32_t n) {
  // The members walk and fight as their own control decides.
  hooks->members_play = true;
  hooks->on_player = [n](CombatCx& cx) {
    // Member 1's hit volume comes and goes in the field's meshes.
    if (n % kVolumeEvery == 0) cx.notes.push_back(battle::note::HitEnable{battle::Who::chara(1)});
    if (n % kVolumeEvery == kVolumeEvery / 2) cx.notes.push_back(battle::note::HitDisable{battle::Who::chara(1)});
    const std::optional<battle::Slot> foe = first_foe(*cx.state);
    if (!foe) return;
    if (n % kAttackEvery == 0) cx.spare.push_back({.target = std::pair{1u, *foe}, .actor = 0, .skill = 2});
    if (n % kStrikeEvery == 0) {
      cx.spare.push_back({.target = std::pair{1u, *foe}, .actor = 0, .skill = 1, .immediate = 1, .hit = 1});
    }
  };
  // Now and then a member is told to attack the first foe.
  if (n % kOrderEvery == kOrderEvery / 4) {
    hooks->orders.attack.insert(1 + (n / kOrderEvery) % 2);
  }
  if (n % kWakeEvery == 0) {
    if (const auto foe = first_foe(f.world.combat)) hooks->member_notes[1].push_back(PlayerNote::of(battle::note::EnemyRetarget{battle::Who::chara(*foe)}));
  }
  if (n == kCutInAt) cut_in();
  if (n == kBackAt) {
    for (const PcCommand& command : kBack) pc_lines.push_back(pc_log_line(command, f.world.run_pc_command(command)));
  }
  if (n % kLookEvery == 0) {
    hooks->member_notes[2].push_back(PlayerNote::of(battle::note::DispCondition{battle::Who::chara(2)}));
    hooks->member_notes[2].push_back(PlayerNote::of(battle::note::ChatDamage{-30, 30, battle::Who::chara(2)}));
  }
  step();
}

void SyntheticFight::cut_in() {
  f.world.set_pending_arrival(CharRef::member(kAwaited));
  for (const PcCommand& command : kCutIn) {
    pc_lines.push_back(pc_log_line(command, f.world.run_pc_command(command)));
    // The script's wait after each member leaving: met once the awaited one's event came.
    if (command.kind != PcKind::Command) continue;
    pc_lines.push_back(fmt::format("wait for member {}: {}", kAwaited,
                                   f.world.talk.current.is_none() ? "met" : "waiting"));
  }
  CombatState& c = f.world.combat;
  if (const std::optional<battle::Slot> foe = first_foe(c)) {
    const battle::CharaHead& head = c.scene.at(*foe).head();
    c.pending_run = battle::evparty::FoeRequest{.kind = (head.flags & 0x20u) != 0 ? 5 : 6, .char_id = head.char_id};
  }
}

std::uint64_t SyntheticFight::hash() const {
  const CombatState& c = f.world.combat;
  test::Fnv h;
  for (const battle::Chara& s : c.scene.slots) {
    h.vec(s.pos);
    h.u16(s.state);
    h.i32(s.hp);
    h.i32(s.sp);
    h.i32(s.motion);
    h.i32(s.action_word);
    h.i32(s.action_target);
    h.i32(s.look);
  }
  for (std::size_t chain = 0; chain < 3; ++chain) {
    const std::vector<battle::Slot> slots = c.entry_chains.walk(chain);
    h.u64(slots.size());
    for (const battle::Slot slot : slots) h.u64(slot);
  }
  for (const auto& [slot, m] : c.members) {
    h.u64(slot);
    h.vec(m.position);
    h.vec(m.rotation);
    h.u32(m.draw_factors[0]);
    h.u32(m.draw_factors[1]);
    h.byte(m.update);
    h.byte(m.tint ? m.tint->alpha : 0);
    h.byte(m.arms ? 1 : 0);
  }
  h.u64(handed.size());
  for (const CombatEvent& e : handed) hash_event(h, e);
  h.u64(c.world_random.state);
  h.i32(c.mt.index());
  for (const StatusTimer& t : c.status_timers) {
    h.byte(t.active ? 1 : 0);
    h.u64(t.slot);
    h.i32(t.value[0]);
    h.i32(t.count);
  }
  h.u64(c.flow.borrow()->actions.size());
  if (const hit::HitSet* hits = field->hit_set()) {
    h.u64(hits->bodies().size());
    for (const chara::HitEntry& body : hits->bodies()) h.i32(body.id);
  }
  return h.value();
}

std::vector<std::string> fight_lines(std::uint32_t frames) {
  SyntheticFight fight;
  std::vector<std::string> out;
  for (std::uint32_t n = 0; n < frames; ++n) {
    fight.scripted_step(n);
    std::ranges::move(std::exchange(fight.pc_lines, {}), std::back_inserter(out));
    out.push_back(fight_line(n, fight.hash()));
  }
  return out;
}

std::string fight_line(std::uint32_t n, std::uint64_t hash) { return fmt::format("fight {} {:016x}", n, hash); }

}  // namespace tovel::world::testing
