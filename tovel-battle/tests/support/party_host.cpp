#include "party_host.h"

#include "battle_fnv.h"
#include "float_bits.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/ai_move.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/decide.h"

namespace tovel::battle::testkit {
namespace {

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
  switch (c.kind) {
    case 0:
    case 9:
      if ((c.kind == 9 || c.value == 1) && c.words[0] == 1) strike(c.slot, static_cast<Slot>(c.words[1]));
      return 0;
    case 2:
    case 3:
      if (c.words[0] == 1) walk_to[c.slot] = static_cast<Slot>(c.words[1]);
      return 0;
    case 4:
    case 5:
      walk_to[c.slot] = Slot{0};
      return 0;
    case party_ai::kUseItem:
      if (use) use(c);
      return 0;
    case 16: return 0xBF800000u;
    default: return 0;
  }
}

void PartyHost::strike(Slot actor, Slot target) {
  Scene& scene = battle_->scene;
  if (actor >= FoeBattle::kParty || !scene.contains(target) || scene.at(target).state != 0) return;
  scene.at(actor).skill = 1;
  swinging[actor] = kSwingFrames;
  ++blows;
  Notes notes = enemy_motion::take_spare(battle_->cx.spare_notes);
  affect::inflict(battle_->tables.skills, scene, battle_->cx.affect, target, actor, kHpLoss,
                  EffectPayload{.amount = kBlow}, battle_->rand, notes);
  for (const BattleNote& n : notes) enemy_motion::dispatch_note(battle_->cx, target, n);
  enemy_motion::keep_spare(battle_->cx.spare_notes, std::move(notes));
}

PartySide::PartySide(FoeBattle& fight, std::uint32_t seed)
    : battle(fight),
      host(fight),
      random(seed),
      seen(foe_slots(fight)),
      ctx{fight.tables, fight.scene, party, save, party_ai, area, seen, random, host} {
  battle.tables.ai_params.assign(3, {});
  for (auto& row : battle.tables.ai_params) {
    put_row(row, 4, 1500.0f);
    put_row(row, 8, 400.0f);
    put_row(row, 12, 150.0f);
  }
  area.leader = Slot{0};
  area.area_kind = 1;
  for (Slot m = 0; m < FoeBattle::kParty; ++m) {
    Chara& c = battle.scene.at(m);
    // The player's character leads; the two members attack for themselves.
    c.head().flags = m == 0 ? 0x01 : 0x04;
    c.party_bits = 1;
    MemberAi ai;
    ai.slot = m;
    ai.ai_class = m;
    ai.mode = 1;
    ai.tactic = 2;
    party_ai.member_ais.emplace(m, ai);
    (void)party_ai.add_member(m);
  }
  orders.setting = 1;
}

void PartySide::decide(Slot first) {
  party_ai.step();
  host.walk_to.clear();
  for (Slot m = first; m < FoeBattle::kParty; ++m) (void)party_ai::decide(ctx, orders, m);
  for (Slot m = first; m < FoeBattle::kParty; ++m) {
    const auto to = host.walk_to.find(m);
    if (to != host.walk_to.end() && to->second != m) ai_move::close_in(ctx, m, to->second);
    else ai_move::halt(ctx, m);
    mover.move(battle.scene, party_ai, m);
    if (host.swinging[m] > 0 && --host.swinging[m] == 0) battle.scene.at(m).skill = 0;
  }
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
