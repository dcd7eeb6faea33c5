#include "full_battle.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "battle_fnv.h"
#include "clip_host.h"
#include "damage_kit.h"
#include "float_bits.h"
#include "party_host.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/battle/drain.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/data/item_list.h"

namespace tovel::battle::testkit {
namespace full_battle {
namespace {

constexpr Slot kPlayer = 0, kHealer = 1, kFallen = 2;
constexpr std::uint32_t kScript = 600;
// The pad's script: a walk, three attacks (the third after the chain's 30 frames), a
// skill, a run with a swing that ends on the move; the drain; the party AI's stretch. The
// foes strike on their own: the healer heals the player once their blows take him below
// half his HP, and brings the worn-out member they put down back a while after he falls.
constexpr std::uint32_t kWalkEnd = 80, kFirstAttack = 100, kSecondAttack = 128, kThirdAttack = 200,
                        kSkillOrder = 240, kRunStart = 280, kRunAttack = 285, kRunEnd = 320,
                        kDrainOrder = 400, kAutoStart = 470, kReviveAfter = 40;
constexpr std::uint8_t kWalkPush = 191, kRunPush = 240;
// A skill whose motion bit picks act 17 and the drain, whose bit picks act 18; the items:
// a heal and the revival.
constexpr std::int16_t kSkill = 210, kDrainSkill = 211, kHealSkill = 150, kReviveSkill = 180;
constexpr std::uint32_t kHealItem = 10u << 16 | 0, kReviveItem = 10u << 16 | 1;
constexpr std::int32_t kHealAmount = 2000;
// The member the foes put down comes into the fight worn out.
constexpr std::int16_t kWornHp = 40;
// The drain the player's skill lands: its kind, and the taint the level gaps add.
constexpr std::int32_t kDrainKind = 2, kTaintStep = 4;

std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace

// The fight is also the party AI's decision for the player while it drives him, which
// his own step asks for.
struct Fight final : coryl::Decision {
  FoeBattle battle;
  PartySide side;
  CorylData data;
  ClipHost host;
  Lcg64 random;
  PlayerView view;
  PlayerInput input;
  CombatStatus status{.idle_hold = 0, .fighting = 1, .phase = 0};
  FullTally tally;
  bool transcript;
  std::vector<std::string> lines;
  std::vector<std::uint8_t> kinds;
  std::uint32_t frame = 0;
  std::optional<std::uint8_t> pad_push;

  std::optional<std::uint32_t> fallen_at;
  bool healed = false;

  explicit Fight(const FullSetup& setup)
      : battle({.seed = setup.seed,
                .foes = setup.foes,
                .party_hits = false,
                .refill_party = false,
                .respawn_after = setup.respawn_after,
                .races = 4}),
        side(battle, setup.seed),
        host(battle.scene),
        random(setup.seed + 11),
        transcript(setup.transcript) {
    // The party fights on its own HP, as its levels give it.
    for (Slot m = 0; m < FoeBattle::kParty; ++m) {
      Chara& c = battle.scene.at(m);
      c.hp = c.max_hp = c.member()->max_hp;
    }
    Tables& t = battle.tables;
    if (t.skills.size() <= static_cast<std::size_t>(kSkill)) t.skills.resize(kSkill + 1);
    t.skills[1] = skill_row({});
    // The members' plain attack swings on its clip through the action flow.
    t.skills[1].motion_name = {'s', 'w', 'i', 'n', 'g'};
    t.skills[kSkill].flags = 0x100 | 0x400 | 0x04 | 0x01;
    if (t.skills.size() <= static_cast<std::size_t>(kDrainSkill)) t.skills.resize(kDrainSkill + 1);
    t.skills[kDrainSkill].flags = 0x200 | 0x04 | 0x01;
    t.erosion.fill(kTaintStep);
    battle.scene.at(kFallen).hp = kWornHp;
    t.items[0] = {ItemRow{.skill = kHealSkill}, ItemRow{.skill = kReviveSkill}};
    const auto list = tovel::items::character_list(battle.scene.at(kHealer).head().char_id);
    tovel::items::write_slot(side.save, list->offset, tovel::items::Slot{0, 10, 9});
    tovel::items::write_slot(side.save, list->offset + 4, tovel::items::Slot{1, 10, 9});
    data.walk_speed = static_cast<std::int32_t>(fb(6.0f));
    for (int act = 0; act < 26; ++act) data.clips.push_back("act" + std::to_string(act));
    FollowAi::entry(side.party_ai, kPlayer).run_speed = fb(12.0f);
    battle.scene.at(kPlayer).motion_flags |= coryl::kStoppedBit;
    input.bounds = FieldBounds{fb(-24000), fb(-24000), fb(24000), fb(24000)};
    input.stick_dir = fb(3.14159265f);
    if (transcript) host.kinds = &kinds;
    side.host.player = [this](const StageCommand& c) { return player_request(c); };
    side.host.use = [this](const StageCommand& c) { use_item(c); };
  }

  // A transcript line, formatted only when the transcript is kept.
  template <typename... Args>
  void say(fmt::format_string<Args...> form, Args&&... args) {
    if (transcript) lines.push_back("  " + fmt::format(form, std::forward<Args>(args)...));
  }

  // Riv everi's answer to the party AI about the player: his act on a target is the
  // engage request, and a start or stop sets or ends his command.
  std::uint32_t player_request(const StageCommand& c) {
    const auto target = static_cast<Slot>(c.words[1]);
    if (c.kind == 9) {
      const std::uint8_t answer = coryl::engage(side.ctx, c.slot, target);
      ++tally.engaged;
      if (answer == 1) ++tally.engage_started;
      say("engage {} -> {}", target, answer);
      return answer;
    }
    Chara& p = battle.scene.at(kPlayer);
    say("request skill {} on {}", c.value, target);
    if (c.value == 0) {
      p.skill = 0;
      p.skill_mode = 0;
    } else {
      order(static_cast<std::int16_t>(c.value), target);
    }
    return 0;
  }

  // An item's use carried out: the heal on a standing target, the revival on a fallen one.
  void use_item(const StageCommand& c) {
    Chara& on = battle.scene.at(static_cast<Slot>(c.words[1]));
    ++tally.items_used;
    say("item {:x} by {} on {}", c.word, c.slot, c.words[1]);
    if (c.word == kReviveItem && on.state != 0) {
      on.state = 0;
      on.hp = on.max_hp / 2;
      ++tally.revived;
    } else if (on.state == 0) {
      on.hp = static_cast<decltype(on.hp)>(std::min<std::int32_t>(on.hp + kHealAmount, on.max_hp));
    }
  }

  void order(std::int16_t skill, std::optional<Slot> target) {
    Chara& c = battle.scene.at(kPlayer);
    c.skill = skill;
    c.skill_mode = 1;
    c.target = target;
  }

  std::optional<Slot> nearest_foe() const {
    const Scene& s = battle.scene;
    const Chara& p = s.at(kPlayer);
    std::optional<Slot> best;
    float best_d = 0;
    for (Slot f = FoeBattle::kParty; f < s.slot_count(); ++f) {
      if (!s.contains(f) || s.at(f).state != 0) continue;
      const float dx = std::bit_cast<float>(s.at(f).pos.x) - std::bit_cast<float>(p.pos.x);
      const float dy = std::bit_cast<float>(s.at(f).pos.y) - std::bit_cast<float>(p.pos.y);
      const float d = dx * dx + dy * dy;
      if (!best || d < best_d) best = f, best_d = d;
    }
    return best;
  }

  void script(std::uint32_t n) {
    if (n == 0) {
      MemberAi& ai = side.party_ai.member_ais.at(kPlayer);
      ai.auto_drive = 0;
      ai.permits = 0;
    }
    if (n == kFirstAttack || n == kSecondAttack || n == kThirdAttack || n == kRunAttack) order(1, nearest_foe());
    if (n == kSkillOrder) order(kSkill, nearest_foe());
    if (n == kDrainOrder) order(kDrainSkill, nearest_foe());
    input.stick_mag = n < kWalkEnd ? kWalkPush : n >= kRunStart && n < kRunEnd ? kRunPush : 0;
    if (pad_push) input.stick_mag = *pad_push;
    if (n == kAutoStart) {
      // The party AI takes the player over, weighing his skills as well.
      MemberAi& ai = side.party_ai.member_ais.at(kPlayer);
      ai.auto_drive = 1;
      ai.permits = 0x3;
      say("the party AI drives the player");
    }
  }

  // A member's item on a slot, used once its frame is over.
  void use(std::uint32_t code, Slot on) {
    const std::int32_t answer = party_ai::use_item(side.ctx, kHealer, code, true, on);
    say("use item {:x} on {} -> {}", code, on, answer);
  }

  // Once a round of the script, the healer's item when the foes' blows take the player
  // below half his HP.
  void watch_player(std::uint32_t n) {
    if (n == 0) healed = false;
    const Chara& p = battle.scene.at(kPlayer);
    if (healed || p.state != 0 || p.hp >= p.max_hp / 2) return;
    healed = true;
    use(kHealItem, kPlayer);
  }

  // The foes' blows put the worn-out member down; a while later the healer brings him
  // back with the revival.
  void watch_fallen() {
    const Chara& f = battle.scene.at(kFallen);
    if (!fallen_at && f.state != 0) {
      fallen_at = frame;
      say("{} falls", kFallen);
    }
    if (fallen_at && frame == *fallen_at + kReviveAfter) use(kReviveItem, kFallen);
    // Back on his feet, he may fall again.
    if (fallen_at && frame > *fallen_at + kReviveAfter && f.state == 0) fallen_at.reset();
  }

  // The drain lands as its act ends, as the action flow lands a skill: the foe is taken
  // over by its successor on its next step, and the player's taint grows.
  void land_drain(Chara& c) {
    if (!c.target || !battle.scene.contains(*c.target) || battle.scene.at(*c.target).state != 0) return;
    const Slot on = *c.target;
    Notes notes;
    affect::inflict(battle.tables.skills, battle.scene, battle.cx.affect, on, kPlayer, kDrain,
                    EffectPayload{.amount = 0, .skill = kDrainSkill}, battle.rand, notes);
    const DrainResult r = drain::hit(battle.tables, battle.scene, side.save, kPlayer, on, kDrainKind, battle.rand);
    for (const BattleNote& note : notes) enemy_motion::dispatch_note(battle.cx, on, note);
    say("drain by the player on {}, taint {}", on, r.taint);
  }

  void decide(CorylCx&, Slot slot) override { side.decide_one(slot); }

  void player_step(std::uint32_t n) {
    CorylCx cx{battle.tables, data, battle.scene, side.party, side.party_ai, random, host};
    cx.frame.frame = n;
    cx.decision = this;
    CorylFrame f{input, status, view};
    for (const BattleNote& note : coryl::step(cx, f, kPlayer)) {
      const auto* a = std::get_if<note::Affect>(&note);
      if (a == nullptr) continue;
      const Slot on = a->on.tag == Who::Target && battle.scene.at(kPlayer).target ? *battle.scene.at(kPlayer).target
                                                                                    : a->on.slot;
      if (on < FoeBattle::kParty) continue;
      ++tally.player_blows;
      say("blow by the player on {} ({})", on, a->p.amount);
      enemy_motion::dispatch_note(battle.cx, kPlayer, note);
    }
    // The skill's running action ends with its motion, as the action flow's does; riv
    // everi's walk keeps his second position on him, as the members' and foes' own steps
    // keep theirs.
    Chara& c = battle.scene.at(kPlayer);
    c.center.x = c.pos.x;
    c.center.y = c.pos.y;
    if (c.clip_ended != 0 && c.skill > 1) {
      if (c.skill == kDrainSkill) land_drain(c);
      c.skill = 0;
      c.skill_mode = 0;
    }
    if (c.motion >= 0 && c.motion < 32) tally.acts_seen |= 1u << c.motion;
  }

  void step() {
    const std::uint32_t n = frame % kScript;
    lines.clear();
    kinds.clear();
    if (transcript) lines.push_back(fmt::format("frame {}", frame));
    const std::int32_t before = battle.scene.at(kPlayer).hp;
    script(n);
    side.decide(kHealer);
    // A member's frame ends with the hits it took seen, as the player's does.
    for (Slot m = kHealer; m < FoeBattle::kParty; ++m) battle.scene.at(m).event_mark = 0;
    watch_player(n);
    watch_fallen();
    // The members' plain attacks run through the action flow.
    side.act();
    player_step(frame);
    battle.step();
    const std::int32_t lost = std::max(0, before - battle.scene.at(kPlayer).hp);
    tally.player_hp_lost += lost;
    if (lost > 0) say("the player loses {} HP", lost);
    for (const std::uint8_t k : kinds) say("note {}", k);
    tally.member_blows = side.host.blows;
    tally.removed = battle.tally().removed;
    tally.party_hp_lost = battle.tally().party_hp_lost;
    tally.foe_launches = battle.tally().launches;
    tally.drained = battle.tally().drained;
    ++frame;
  }

  BattleHash hash() const {
    std::uint32_t modes = 0;
    BattleHash h = side.hash(modes);
    const Chara& c = battle.scene.at(kPlayer);
    BattleFnv fnv;
    fnv.u64(h.parts[static_cast<std::size_t>(BattlePart::Notes)]);
    fnv.u16(static_cast<std::uint16_t>(c.motion));
    fnv.u16(static_cast<std::uint16_t>(c.motion_arg));
    fnv.u16(c.skill_mode);
    fnv.u32(host.kinds_hash);
    fnv.u32(tally.player_blows);
    fnv.u32(tally.items_used);
    fnv.u16(static_cast<std::uint16_t>(view.attack_end_count));
    h.parts[static_cast<std::size_t>(BattlePart::Notes)] = fnv.take();
    return h;
  }
};

}  // namespace full_battle

FullBattle::FullBattle(const FullSetup& setup) : fight_(std::make_unique<full_battle::Fight>(setup)) {}
FullBattle::~FullBattle() = default;
void FullBattle::step() { fight_->step(); }
BattleHash FullBattle::hash() const { return fight_->hash(); }
const std::vector<std::string>& FullBattle::transcript() const { return fight_->lines; }
const FullTally& FullBattle::tally() const { return fight_->tally; }
const Chara& FullBattle::player() const { return fight_->battle.scene.at(full_battle::kPlayer); }
std::uint32_t FullBattle::frame() const { return fight_->frame; }

void FullBattle::pad(std::uint8_t push, std::uint32_t direction, std::uint8_t hold) {
  fight_->pad_push = push;
  fight_->input.stick_dir = direction;
  fight_->input.hold = hold;
}

std::optional<std::vector<BattleHash>> run_full_scenario(std::string_view name, std::uint32_t frames,
                                                         std::uint32_t seed) {
  if (name != "full") return std::nullopt;
  FullBattle fight({.seed = seed});
  std::vector<BattleHash> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    fight.step();
    out.push_back(fight.hash());
  }
  return out;
}

std::vector<std::string> full_transcript(std::uint32_t frames, std::uint32_t seed) {
  FullBattle fight({.seed = seed, .transcript = true});
  std::vector<std::string> out;
  for (std::uint32_t n = 0; n < frames; ++n) {
    fight.step();
    out.insert(out.end(), fight.transcript().begin(), fight.transcript().end());
  }
  return out;
}

std::optional<std::string> full_soak(std::uint32_t frames, std::uint64_t seed) {
  FullBattle fight({.seed = static_cast<std::uint32_t>(seed), .respawn_after = 120});
  Lcg64 pad{seed};
  for (std::uint32_t n = 0; n < frames; ++n) {
    const std::uint32_t r = pad.next_u32();
    fight.pad(static_cast<std::uint8_t>(r), std::bit_cast<std::uint32_t>(static_cast<float>(r >> 20) / 1000.0f),
              static_cast<std::uint8_t>((r >> 8) & 1u));
    fight.step();
    const Chara& c = fight.player();
    if (c.state > 5) return fmt::format("frame {}: state {}", n, c.state);
    if (c.motion < 0 || c.motion > 25) return fmt::format("frame {}: act {}", n, c.motion);
    if (c.hp < 0 || c.hp > c.max_hp) return fmt::format("frame {}: HP {} of {}", n, c.hp, c.max_hp);
  }
  return std::nullopt;
}

}  // namespace tovel::battle::testkit
