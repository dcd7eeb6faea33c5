// One frame of a boss fight, in its fixed order. The body runs out of its slot from the
// moment it is taken to the moment it goes back, so the step can hold the scene and the
// body at once; the boss context and the second generator go back on every way out.
#include <optional>
#include <utility>

#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/events/journal.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/boss_step.h"

namespace tovel::world {

namespace {

namespace cmd = battle::cmd;

// Act 14: the boss was defeated. Number 8 is the second form, which never journals.
constexpr std::int16_t kDefeatedAct = 14;
constexpr std::uint16_t kSecondForm = 8;

battle::Boss* body_in(CombatState& state, battle::Slot slot) {
  battle::FoeRecord* foe = state.scene.at(slot).foe();
  return foe && foe->boss ? &*foe->boss : nullptr;
}

void apply_words(SwayState& sway, const std::vector<SwayWord>& words) {
  for (const SwayWord& w : words) apply_sway_word(sway, w);
}

// The second generator is the boss slot's for its reactions; the combat state holds a
// fresh one meanwhile, and gets its own back however the reactions end.
class GeneratorAside {
 public:
  explicit GeneratorAside(CombatState& state) : state_(&state), kept_(std::exchange(state.mt, Mt19937{})) {}
  GeneratorAside(const GeneratorAside&) = delete;
  GeneratorAside& operator=(const GeneratorAside&) = delete;
  ~GeneratorAside() { state_->mt = std::move(kept_); }
  Rand& rand() { return kept_; }

 private:
  CombatState* state_;
  Mt19937 kept_;
};

void quiet_frame(CombatState& state, BossFight& fight, const BossCode& code) {
  const auto take = [&](battle::Slot slot) {
    if (battle::Boss* body = body_in(state, slot)) apply_words(fight.sway, code.take_sway_words(*body));
  };
  take(fight.boss_slot);
  for (const std::uint64_t slot : fight.part_slots) take(slot);
  fight.sway_item = sway_step(fight.sway, state.sway_phases);
}

void journal(bool defeated, std::uint16_t number) {
  const events::Foe foe{events::Foe::Kind::Boss, number};
  if (defeated) {
    events::emit_event(events::Defeated{foe});
  } else {
    events::emit_event(events::Fought{foe});
  }
}

void end_fight(CombatState& state, BossFight& fight, hit::HitSet* hits, std::optional<std::uint16_t> number) {
  if (number) journal(true, *number);
  fight.ended = 1;
  state.boss_fight.finished |= 1;
  state.members.erase(fight.boss_slot);
  for (const std::uint64_t slot : std::exchange(fight.model_slots, {})) remove_slot_records(state, hits, slot);
  for (const std::uint64_t slot : std::exchange(fight.part_slots, {})) remove_slot_records(state, hits, slot);
}

}  // namespace

void journal_fought(std::optional<std::uint16_t> number) {
  if (number) journal(false, *number);
}

battle::Notes boss_step(CombatState& state, const BossWorld& world) {
  battle::Notes notes;
  // 1. and 2.
  if (!state.boss) return notes;
  BossFight& fight = *state.boss;
  const BossCode& code = boss_code(state);
  if (fight.ended != 0) {
    quiet_frame(state, fight, code);
    return notes;
  }
  // 3.1 to 3.3.
  fight.screen_output = fight.screen.step();
  const battle::Slot boss_slot = fight.boss_slot;
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  std::optional<BossContextLoan> loan(std::in_place, fight.camera);
  battle::BossSettings settings{.context = &loan->cell(),
                                .tables = shared ? &shared->tables : nullptr,
                                .volume = shared ? shared->volume : std::uint8_t{0}};
  // 3.4 and 3.5: the parts react without the boss's generator.
  {
    GeneratorAside aside(state);
    code.run_reactions(state.scene, settings, &state.party, boss_slot, aside.rand(), notes);
  }
  std::vector<SlotCommand> part_commands;
  for (const std::uint64_t slot : fight.part_slots) {
    Mt19937 none;
    code.run_reactions(state.scene, settings, &state.party, slot, none, notes);
    if (battle::Boss* part = body_in(state, slot)) {
      for (battle::BattleCommand& c : code.take_commands(*part)) part_commands.emplace_back(slot, std::move(c));
    }
  }
  // 3.6. The body leaves its slot; without one the frame ends here.
  battle::FoeRecord* record = state.scene.at(boss_slot).foe();
  if (!record || !record->boss) return notes;
  battle::Box<battle::Boss> taken = std::move(record->boss);
  record->boss.reset();
  battle::Boss& body = *taken;
  // 3.7 and 3.8.
  battle::Commands frame = code.take_commands(body);
  register_hit_entry(fight, state, world.hits, code.body_of(body));
  // 3.9.
  HitSetCell hits_cell(world.hits);
  {
    battle::BattleCtx ctx;
    fill_battle_ctx(ctx, state, state.party, world.situation, world.wrap);
    const BossServices services = step_services(fight, state, hits_cell, std::nullopt, world.table);
    BossPartCx host(state.player_slot, hits_cell, state.members, state.party_ai.follow_ais);
    fill_boss_ctx(ctx, services, host, loan->cell(), state.player_slot, boss_slot);
    ctx.settings.tables = settings.tables;
    ctx.settings.volume = settings.volume;
    // 3.10 to 3.12.
    code.run_second_list(body, ctx);
    apply_words(fight.sway, code.take_sway_words(body));
    for (const std::uint64_t slot : fight.part_slots) {
      if (battle::Boss* part = body_in(state, slot)) apply_words(fight.sway, code.take_sway_words(*part));
    }
    for (const battle::BattleCommand& c : ctx.commands) {
      if (const auto* i = std::get_if<cmd::Instruction>(&c)) apply_sway_word(fight.sway, sway_word_of(*i));
    }
    fight.sway_item = sway_step(fight.sway, state.sway_phases);
    fight.view.sway_colour = fight.sway.colour;
    fight.view.sway_scale = fight.sway.scale;
    fight.view.sway_off = fight.sway.off;
    ctx.view = fight.view;
    for (battle::BattleCommand& c : ctx.commands) frame.push_back(std::move(c));
    ctx.commands.clear();
    // 3.13 and 3.14.
    code.run_first_list(body, ctx);
    code.change_form(body, ctx);
    code.begin_frame(body, ctx);
    for (battle::BattleCommand& c : ctx.commands) frame.push_back(std::move(c));
    for (battle::BattleNote& n : ctx.notes) notes.push_back(std::move(n));
  }
  // 3.15.
  loan.reset();
  const BossBody view = code.body_of(body);
  // 3.16. The fight starts again, only with a player.
  if (command_queued(cmd::Kind50{}, frame) && state.player_slot) {
    restart_fight(fight, state, view);
    journal_fought(code.def_number(body));
  }
  // 3.17 and 3.18.
  remove_named_slots(state, world.hits, frame);
  const bool done = view.done != 0;
  const std::optional<std::uint16_t> def = code.def_number(body);
  const std::optional<std::uint16_t> number =
      view.act == kDefeatedAct && def != kSecondForm ? def : std::optional<std::uint16_t>{};
  // 3.19 to 3.24.
  hit_entry_upkeep(fight, state, world.hits, view);
  ribbon_step(fight, state, view);
  first_command_pass(fight, state, frame);
  start_frame_records(fight, view, frame);
  std::vector<BossBody> part_views;
  part_views.reserve(fight.part_slots.size());
  PartBodies parts;
  for (const std::uint64_t slot : fight.part_slots) {
    if (battle::Boss* part = body_in(state, slot)) parts.emplace(slot, &part_views.emplace_back(code.body_of(*part)));
  }
  second_command_pass(fight, state, view, parts, frame);
  step_model_copies(fight.model_copies);
  boss_model_upkeep(fight, state, view);
  // 3.25. A slot that stopped being a foe drops the body.
  if (battle::FoeRecord* back = state.scene.at(boss_slot).foe()) back->boss = std::move(taken);
  // 3.26 to 3.28.
  part_model_upkeep(fight, state, view, parts, collect_slot_tints(frame, boss_slot));
  queue_boss_commands(state, part_commands, boss_slot, frame);
  publish_boss_draw(fight);
  state.boss_fight.tint = fight.boss_tint;
  // 3.29.
  if (done && fight.ended == 0) end_fight(state, fight, world.hits, number);
  return notes;
}

}  // namespace tovel::world
