#include "party_battle.h"

#include <array>
#include <map>

#include "battle_fnv.h"
#include "float_bits.h"
#include "party_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/ai_move.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::testkit {
namespace {

// A plain attack's blow and how long its swing keeps the member busy.
constexpr std::int16_t kBlow = 90;
constexpr std::int16_t kSwingFrames = 30;

// Riv everi as the party's fight needs it: a start of the plain attack (or the player's
// act) lands its blow on the target at once and keeps the attacker swinging; a walk up to
// a target or back to the leader is noted for the motion; rays meet nothing; the rest
// answers 0.
class PartyHost final : public AiWorld {
 public:
  explicit PartyHost(FoeBattle& battle) : battle_(&battle) {}
  std::uint32_t request(const StageCommand& c, const FrameInfo&) override {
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
      case 16: return 0xBF800000u;
      default: return 0;
    }
  }
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t chat_request(const StageCommand& c, const FrameInfo& f) override { return request(c, f); }
  Bytes chara_name(Slot) const override { return {}; }

  std::map<Slot, Slot> walk_to;
  std::array<std::int16_t, FoeBattle::kParty> swinging{};
  std::uint32_t blows = 0;

 private:
  void strike(Slot actor, Slot target) {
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
  FoeBattle* battle_;
};

void put_row(std::array<std::uint8_t, 36>& row, std::size_t at, float value) {
  const std::uint32_t bits = f32(value);
  for (std::size_t b = 0; b < 4; ++b) row[at + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

}  // namespace

PartyFight run_party_fight(std::uint32_t frames, std::uint32_t seed, const PartyFightSetup& setup) {
  PartyFight fight;
  FoeBattle battle({.seed = seed, .foes = setup.foes, .party_hits = false});
  const auto now = [&] { return setup.clock ? setup.clock() : 0; };
  const auto allocated = [&] { return setup.allocations ? setup.allocations() : 0; };
  // The members' AI rows: a target within 1500.0, engaged within 400.0, a swing's reach
  // of 150.0.
  battle.tables.ai_params.assign(3, {});
  for (auto& row : battle.tables.ai_params) {
    put_row(row, 4, 1500.0f);
    put_row(row, 8, 400.0f);
    put_row(row, 12, 150.0f);
  }
  PartyAi party_ai;
  SaveData save = SaveData::zeroed();
  Party party{{Slot{0}, Slot{1}, Slot{2}}, {0, 1, 2}, 3};
  AreaInfo area;
  area.leader = Slot{0};
  area.area_kind = 1;
  PartyHost host(battle);
  Lcg64 random(seed);
  std::vector<Slot> seen;
  for (Slot s = FoeBattle::kParty; s < battle.scene.slot_count(); ++s) seen.push_back(s);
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
  party_ai::PartyOrders orders;
  orders.setting = 1;
  RecordingMemberWorld mover(1, {});
  NavGrid grid;
  AiCtx ctx{battle.tables, battle.scene, party, save, party_ai, area, seen, random, host};
  std::vector<BattleHash>& out = fight.hashes;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    const std::int64_t start = now(), before = allocated();
    party_ai.step();
    host.walk_to.clear();
    for (Slot m = 0; m < FoeBattle::kParty; ++m) (void)party_ai::decide(ctx, orders, m);
    for (Slot m = 0; m < FoeBattle::kParty; ++m) {
      const auto to = host.walk_to.find(m);
      if (to != host.walk_to.end() && to->second != m) ai_move::close_in(ctx, m, to->second);
      else ai_move::halt(ctx, m);
      mover.move(battle.scene, party_ai, m);
      if (host.swinging[m] > 0 && --host.swinging[m] == 0) battle.scene.at(m).skill = 0;
    }
    const std::int64_t decided = now();
    fight.ai_allocations += allocated() - before;
    battle.step();
    if (setup.clock) {
      fight.ai_ns.push_back(decided - start);
      fight.foe_ns.push_back(now() - decided);
    }
    BattleHash h = battle.hash();
    // The members' modes and targets go into the actions' part.
    BattleFnv fnv;
    fnv.u64(h.parts[static_cast<std::size_t>(BattlePart::Actions)]);
    for (const auto& [slot, ai] : party_ai.member_ais) {
      fight.modes_seen |= 1u << (ai.mode & 31);
      fnv.i32(ai.mode);
      fnv.slot(ai.target);
      fnv.u32(ai.leader_gap);
    }
    h.parts[static_cast<std::size_t>(BattlePart::Actions)] = fnv.take();
    out.push_back(h);
  }
  fight.blows = host.blows;
  fight.removed = battle.tally().removed;
  return fight;
}

std::optional<std::vector<BattleHash>> run_party_scenario(std::uint32_t frames, std::uint32_t seed) {
  return run_party_fight(frames, seed).hashes;
}

}  // namespace tovel::battle::testkit
