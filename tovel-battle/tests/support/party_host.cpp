#include "party_host.h"

#include "battle_fnv.h"
#include "float_bits.h"
#include "tovel/battle/ai_move.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/battle/party_ai/support.h"
#include "tovel/battle/skill.h"
#include "damage_kit.h"
#include "tovel/battle/affect.h"

namespace tovel::battle::testkit {
namespace {

// The member who knows the raising skill, and the skill; a raised member's state while it
// gets up, and the frames that takes; the permit of a member's support turn.
constexpr Slot kReviver = 1;
constexpr std::int32_t kReviveSkill = 180;
constexpr std::uint16_t kReviving = 5;
constexpr std::int16_t kRiseFrames = 78;
constexpr std::uint8_t kSupportPermit = 0x4;

void put_row(std::array<std::uint8_t, 36>& row, std::size_t at, float value) {
  const std::uint32_t bits = f32(value);
  for (std::size_t b = 0; b < 4; ++b) row[at + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

std::vector<Slot> foe_slots(const FoeBattle& battle) {
  std::vector<Slot> out;
  for (Slot s = FoeBattle::kParty; s < battle.scene.slot_count(); ++s) out.push_back(s);
  return out;
}

}  // namespace

std::uint32_t PartyHost::request(const StageCommand& c, const FrameInfo&) {
  if (player && (c.kind == 9 || (c.kind == 0 && c.slot == 0))) return player(c);
  const std::optional<Slot> target =
      c.words[0] == 1 ? std::optional<Slot>(static_cast<Slot>(c.words[1])) : std::nullopt;
  switch (c.kind) {
    case 0: start(c.slot, target, static_cast<std::int16_t>(c.value)); return 0;
    // The player's act on his target is his plain attack.
    case 9: start(c.slot, target, 1); return 0;
    case 2:
    case 3:
    case 4:
    case 5: return run_follow(c);
    case party_ai::kUseItem:
      if (use) use(c);
      return 0;
    case 16: return 0xBF800000u;
    default: return 0;
  }
}

// The follow step as party motion carries it out: the command's slot is the member, its
// first two words the target's tag and slot; the leader is the party's first member, and
// the control kind is 0, so a mode neither steers nor probes.
std::uint32_t PartyHost::run_follow(const StageCommand& c) {
  follow::FollowCx cx{battle_->tables, battle_->world, own_, party_->members[0]};
  cx.follow_distance = kFollowDistance;
  for (std::size_t i = 0; i < cx.party_ids.size(); ++i) {
    cx.party_ids[i] = party_->ids[i] == Party::kNoId ? -1 : static_cast<std::int32_t>(party_->ids[i]);
  }
  cx.formation = kFormation;
  const follow::MemberRequest request{
      .kind = c.kind,
      .values = {static_cast<std::int32_t>(c.slot), static_cast<std::int32_t>(c.words[0]),
                 static_cast<std::int32_t>(c.words[1])}};
  return static_cast<std::uint32_t>(follow::dispatch(cx, request, battle_->scene, *party_ai_, 0, 0));
}

void PartyHost::start(Slot actor, std::optional<Slot> target, std::int32_t skill) {
  Scene& scene = battle_->scene;
  if (actor >= FoeBattle::kParty) return;
  if (skill == 0) {
    // The plain attack in progress is over.
    Chara& c = scene.at(actor);
    if (c.skill == 1) c.skill = 0;
    return;
  }
  // A plain attack waits for the swing in progress; a target no longer standing takes none.
  if (skill == 1 && (scene.at(actor).skill != 0 || !target || !scene.contains(*target) || scene.at(*target).state != 0))
    return;
  if (!flow.start(battle_->tables, scene, actor, target ? 1u : 0u, target.value_or(0), skill, kOwnStart, battle_->rand))
    return;
  if (skill == 1) ++blows;
  else ++skills;
}

void PartyHost::run_actions() {
  Scene& scene = battle_->scene;
  Notes notes = enemy_motion::take_spare(battle_->cx.spare_notes);
  for (RunningAction& a : flow.actions) {
    if (a.done != 0) continue;
    // The plain attack's clip: its swing, its hit frame and its end.
    MotionInput motion;
    if (a.skill == 1) {
      if (a.frame == 0) motion.events.emplace_back(kSwingEvent, 0);
      if (a.frame == kHitFrame) motion.events.emplace_back(kHitEvent, 1);
      motion.clip_ended = a.frame >= kSwingFrames ? 1 : 0;
    }
    notes.clear();
    FlowFrameOut out;
    (void)run_action(a, battle_->tables, scene, motion, battle_->rand, notes, out);
    for (const BattleNote& n : notes) enemy_motion::dispatch_note(battle_->cx, a.actor.value_or(0), n);
    if (a.done == 0 || !a.actor) continue;
    // The raising skill's effect lands on its fallen target as riv everi's effect hit
    // lands it once the action is over; and, as riv everi ends an action, its actor is
    // done with the skill.
    if (a.skill == kReviveSkill && a.target && scene.at(*a.target).state != 0) {
      enemy_motion::inflict(battle_->cx, *a.actor, *a.target, true, a.actor, kRevive, 0);
    }
    Chara& actor = scene.at(*a.actor);
    if (actor.skill == a.skill) {
      actor.skill = 0;
      actor.skill_mode = 0;
    }
  }
  std::erase_if(flow.actions, [](const RunningAction& a) { return a.done != 0; });
  enemy_motion::keep_spare(battle_->cx.spare_notes, std::move(notes));
}

std::int32_t StartingLogic::use_skill(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target) {
  if (!target || skill <= 0) return 0;
  StageCommand start;
  start.kind = party_ai::kStartEvent;
  start.slot = party_ai::member_ai(ctx.party_ai, key).slot;
  start.value = static_cast<std::uint16_t>(skill);
  start.words = {1, *target, 0, 0};
  (void)party_ai::world_request(ctx, start);
  return 1;
}

PartySide::PartySide(FoeBattle& fight, std::uint32_t seed, float engage_range)
    : battle(fight),
      random(seed),
      seen(foe_slots(fight)),
      ctx{fight.tables, fight.scene, party, save, party_ai, area, seen, random, host} {
  battle.tables.ai_params.assign(3, {});
  for (auto& row : battle.tables.ai_params) {
    put_row(row, 4, 1500.0f);
    put_row(row, 8, engage_range);
    put_row(row, 12, 150.0f);
    // A chase starts past 120.0 from its target and stops within 100.0, inside the swing.
    put_row(row, 16, 120.0f);
    put_row(row, 20, 100.0f);
  }
  area.leader = Slot{0};
  area.area_kind = 1;
  for (Slot m = 0; m < FoeBattle::kParty; ++m) {
    Chara& c = battle.scene.at(m);
    // The player's character leads; the two members attack for themselves.
    c.head().flags = m == 0 ? 0x01 : 0x04;
    c.party_bits = 1;
    c.sp = 100;
    MemberAi ai;
    ai.slot = m;
    ai.ai_class = m;
    ai.mode = 1;
    ai.tactic = 2;
    party_ai.member_ais.emplace(m, ai);
    (void)party_ai.add_member(m);
  }
  orders.setting = 1;
  // The plain attack swings on its clip; skill 180 raises a fallen member, and member 1
  // knows it.
  host.flow.voiced = 1;
  Tables& t = battle.tables;
  if (t.skills.size() <= kReviveSkill) t.skills.resize(kReviveSkill + 1);
  t.skills[1] = skill_row({.flags = 0x02});
  t.skills[1].motion_name = {'s', 'w', 'i', 'n', 'g'};
  t.skills[kReviveSkill] = skill_row({.flags = 0x02, .sp_cost = 20});
  const std::size_t skills_at = 7876 + 40 * static_cast<std::size_t>(battle.scene.at(kReviver).head().char_id);
  save.set_u16(skills_at, kReviveSkill);
  for (std::size_t i = 1; i < party_ai::kSkills; ++i) save.set_u16(skills_at + 2 * i, 0xFFFF);
}

void PartySide::decide(Slot first) {
  party_ai.step();
  for (Slot m = first; m < FoeBattle::kParty; ++m) {
    (void)party_ai::decide(ctx, orders, m, logic);
    if (!support || battle.scene.at(m).state != 0) continue;
    // The member's control lets it spend its turn on support; a support turn takes the
    // permit back.
    party_ai.member_ais.at(m).permits |= kSupportPermit;
    (void)party_ai::support_turn(ctx, orders, m);
  }
  for (Slot m = first; m < FoeBattle::kParty; ++m) {
    Chara& c = battle.scene.at(m);
    // A member's frame ends with the hits it took seen.
    if (support) c.event_mark = 0;
    if (c.state == kReviving) {
      if (++reviving[m] >= kRiseFrames) {
        c.state = 0;
        reviving[m] = 0;
        ++revived;
      }
    } else {
      reviving[m] = 0;
    }
    stop_if_down(m);
    mover.move(battle.scene, party_ai, m);
  }
}

void PartySide::decide_one(Slot member) {
  (void)party_ai::decide(ctx, orders, member, logic);
  stop_if_down(member);
}

void PartySide::stop_if_down(Slot member) {
  if (battle.scene.at(member).state != 0) ai_move::halt(ctx, member);
}

BattleHash PartySide::hash(std::uint32_t& modes_seen) const {
  BattleHash h = battle.hash();
  BattleFnv fnv;
  fnv.u64(h.parts[static_cast<std::size_t>(BattlePart::Actions)]);
  for (const auto& [slot, ai] : party_ai.member_ais) {
    modes_seen |= 1u << (ai.mode & 31);
    fnv.i32(ai.mode);
    fnv.slot(ai.target);
    fnv.u32(ai.leader_gap);
  }
  h.parts[static_cast<std::size_t>(BattlePart::Actions)] = fnv.take();
  return h;
}

}  // namespace tovel::battle::testkit
