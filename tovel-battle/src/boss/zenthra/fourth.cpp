// Zenthra's fourth fight: the places and their effects, the disc's chase and finale, the
// core's reset to the next place, the stage change and the two scripts.
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/zenthra/fourth.h"

#include <cmath>

#include "boss/boss_detail.h"
#include "boss/zenthra/detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra {

namespace {

using boss_detail::bits;
using detail::as_slot;

constexpr std::uint32_t kFoArrival = 0x437A0000u;  // 250.0

void fo_tint(BattleCtx& ctx, std::uint32_t colour) {
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(colour)));
}
void fo_scale(BattleCtx& ctx, float value) {
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(value))));
}
void fo_state(BattleCtx& ctx, std::uint8_t kind, std::uint32_t index, std::uint8_t state) {
  ctx.set_effect_state(EffectKey{kind, static_cast<std::uint8_t>(index)}, state);
}

PlacesState& fo_places(const ZenthraSystems& systems) {
  if (systems.places == nullptr) tovel::fatal("the fourth fight's def has its places");
  return *systems.places;
}

// The place of a disc level, 1 to 4.
const ps2f::Vec4& fo_level_centre(const PlacesState& places, std::uint16_t level) {
  // Levels count from 1 and the array from 0, so level 3 reads centres[2]. Level 0 has to stop
  // here, as its index would wrap to a huge size_t.
  if (level < 1 || level > 4) tovel::fatal("index out of bounds: a disc level past the places");
  return places.centres[static_cast<std::size_t>(level - 1)];
}

bool fo_camera(const BossPart& part) { return part.view.camera_state != kNoCamera; }

// The core's body again from foe row 15, with the carried health.
void fo_refresh_core(ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  ZenthraCore* core = systems.core_state();
  if (core == nullptr) return;
  core->final_hp_flag = static_cast<std::uint8_t>(own.carried_flag);
  core->final_hp = static_cast<std::int16_t>(own.carried_health);
  boss::spawn_shared_part(ctx, systems.core_slot, 15, systems.core_slot);
  // This comes after the spawn so that the carried health replaces what the new body came with.
  // Without the flag the spawned health stands. The value is narrowed to 16 bits, so
  // carried_health must not exceed 32767; the rebirth's 9999 fits.
  if (own.carried_flag == 1) {
    Chara& c = ctx.scene->at(systems.core_slot);
    c.hp = c.max_hp = static_cast<std::int16_t>(own.carried_health);
    if (FoeRecord* foe = c.foe()) foe->row.max_hp = c.max_hp;
  }
  core->form_type = 5;
}

void fo_core_max(ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  // The maximum is read from the scene, so a caller that refreshes the core must do that first.
  // The division drops the remainder: 9999 gives a step of 1999.
  own.core_max = ctx.scene->at(systems.core_slot).max_hp;
  own.health_step = own.core_max / 5;
}

void fo_view_mode5(BossPart& part, BattleCtx& ctx) {
  if (!fo_camera(part)) return;
  auto context = ctx.boss_camera_write();
  part.view.mode = 5;
  part.view.flags |= 0x01;
  part.view.saved = 1;
  part.view.saved_view = part.view.view;
}

}  // namespace

void hash_value(StateHash& h, const PlacesWords& w) {
  h.add(w.first, w.second, w.third, w.fourth, w.next, w.centres, w.gate_starts, w.gate_ends, w.pending, w.arrived);
}

void PlacesState::hash(StateHash& h) const { h.add(static_cast<const PlacesWords&>(*this)); }

bool PlacesState::same(const SystemState& other) const { return boss::same_words<PlacesState, PlacesWords>(*this, other); }

PlacesState* places_among(BossSystems& others) {
  for (auto& [k, system] : others) {
    if (k != kPlacesKind) continue;
    if (auto* s = dynamic_cast<PlacesState*>(system.owned.get())) return s;
  }
  return nullptr;
}

namespace fourth {

// Gives the index of the first event counter whose value is 0, so values 3, 0, 0 give 1. With no
// zero among them the result is -1, which act_20 takes as nothing to wait for.
std::int32_t party_size_code(const BattleCtx& ctx) {
  for (std::size_t i = 0; i < ctx.event_counters.size(); ++i) {
    if (ctx.event_counters[i].value == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// States 0 and 5 count as standing and other states as down. A missing party is not down, but a
// party with no filled places is, because 0 down equals 0 members.
bool party_down(const BattleCtx& ctx) {
  if (ctx.party == nullptr) return false;
  std::size_t members = 0, down = 0;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (!m) continue;
    ++members;
    const std::uint16_t state = ctx.scene->at(*m).state;
    if (state != 0 && state != 5) ++down;
  }
  return down == members;
}

void places_step(PlacesState& places, std::uint8_t phase, BossPart& /*part*/, BossSystems& /*others*/,
                 BattleCtx& ctx) {
  // The pending word makes this a one-time start: it is cleared at the end, and later passes
  // return here until something sets it again.
  if (phase != 1 || places.pending == 0) return;
  for (std::uint32_t p = 0; p < 4; ++p) {
    const ps2f::Vec4 marker = ps2f::Vec4::add(places.centres[p], {0, 0, 0, ps2f::kOne});
    // The upper half of an effect code carries the place and the lower half the effect, so place 2
    // starts 0x20213 and 0x20313.
    ctx.start_effect(p * 65536 + 0x213, EffectPlacement::at(marker), EffectKey{8, static_cast<std::uint8_t>(p)});
    ctx.start_effect(p * 65536 + 0x313, EffectPlacement::at(marker), EffectKey{9, static_cast<std::uint8_t>(p)});
    // There are three gates for four places. The last place has no gate of its own, so its pair
    // stands at its centre, the second one 100 higher.
    if (p < 3) {
      const EffectPlacement gate{2, places.gate_starts[p], 0, 0};
      ctx.start_effect(p * 65536 + 0x13, gate, EffectKey{6, static_cast<std::uint8_t>(p)});
      ctx.start_effect(p * 65536 + 0x113, gate, EffectKey{7, static_cast<std::uint8_t>(p)});
    } else {
      ctx.start_effect(0x30013, EffectPlacement::at(places.centres[3]), EffectKey{6, 3});
      const ps2f::Vec4 raised = ps2f::Vec4::add(places.centres[3], {0, 0, bits(100.0f), ps2f::kOne});
      ctx.start_effect(0x30113, EffectPlacement{2, raised, 0, 0}, EffectKey{7, 3});
    }
    places.first[p] = places.second[p] = places.third[p] = places.fourth[p] = 1;
  }
  for (std::uint32_t p = 1; p < 4; ++p) {
    for (std::uint8_t kind = 6; kind <= 9; ++kind) fo_state(ctx, kind, p, 1);
  }
  places.pending = 0;
}

// Gate g lies below the given level: level 4 sends Kind42{2, 1}, puts effects 6 and 7 of index 2
// in state 0, and puts those of indices 1 and 3 in state 2. Index 3's effect 7 is touched only
// when the flag is 1. Levels outside 2 to 4 do nothing.
void open_gates(std::uint8_t flag, BattleCtx& ctx, std::uint16_t level) {
  if (level < 2 || level > 4) return;
  const std::uint32_t g = level - 2u;
  ctx.push_command(cmd::Kind42{g, 1});
  fo_state(ctx, 6, g, 0);
  fo_state(ctx, 7, g, 0);
  if (g == 2) {
    fo_state(ctx, 6, 1, 2);
    fo_state(ctx, 7, 1, 2);
    fo_state(ctx, 6, 3, 2);
    if (flag == 1) fo_state(ctx, 7, 3, 2);
  } else if (g == 1) {
    fo_state(ctx, 6, 0, 2);
    fo_state(ctx, 7, 0, 2);
  }
}

void reset_core(FinalStageRecord* record, const ZenthraSystems& systems, BattleCtx& ctx) {
  boss::LentPart* core = systems.lent_core();
  // Only a held core is reset. Clearing the hold makes a repeated call return here, so places.next
  // cannot move on twice for one fall.
  if (core == nullptr || core->body->part.hold == 0) return;
  core->body->part.hold = 0;
  ZenthraCore& c = core_of(*core);
  c.reset = 1;
  // The final stage is known by the record's flag, so change_stage has to set the flag before it
  // calls this function.
  if (record != nullptr && record->flag != 0) {
    as_slot(ctx, systems.core_slot, [&] {
      c.final_stage = 1;
      c.mode = 10;
      c.fade = ps2f::kOne;
      BossPart& part = core->body->part;
      part.shown = 0;
      ctx.scene->at(systems.core_slot).pos = {0, bits(-700.0f), bits(900.0f), bits(2.0f)};
      part.rotation = {0, 0, 0, ps2f::kOne};
      part.set_act(ctx, 0, 1, true);
      c.alternative = {bits(190.0f), bits(-2154.0f), bits(950.0f), ps2f::kOne};
      for (boss::LentPart& m : systems.lent_mobbles()) {
        MobbleState& r = record_of(m);
        r.fade_in = 1;
        r.appear_flag = 1;
        r.appear_anchor = c.alternative;
        if (r.attribute == 3) r.countdown = r.reload = 90;
      }
    });
  }
  PlacesState& places = fo_places(systems);
  // The anchor uses next before it moves on: at 3 it takes centres[3] and leaves 4. From 4 upwards
  // the anchor is a zero vector instead of a read past the array.
  c.anchor = places.next < 4 ? places.centres[places.next] : ps2f::Vec4{};
  ++places.next;
}

// While record.stage is 0 this enters the final stage: flag, fresh core, reset, cleared reports,
// new health step and the other clip table. Once stage is set it just rebuilds the core and
// returns the body to act 0. In both paths the refresh precedes the reset and the maximum is read
// last.
void change_stage(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  if (!own.final_stage) own.final_stage = FinalStageRecord{};
  FinalStageRecord& record = *own.final_stage;
  if (record.stage != 0) {
    fo_refresh_core(own, systems, ctx);
    reset_core(&record, systems, ctx);
    fo_core_max(own, systems, ctx);
    part.set_act(ctx, 0, 0, true);
    return;
  }
  record.flag = 1;
  fo_refresh_core(own, systems, ctx);
  reset_core(&record, systems, ctx);
  if (ZenthraCore* core = systems.core_state()) {
    core->report = 0;
    core->request = 0;
  }
  fo_core_max(own, systems, ctx);
  part.act_table = boss::clip_table(ctx.combat_tables().zenthra04_anims_ex);
}

void disc_step(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  DiscState& disc = *systems.disc;
  // 1.
  if (ctx.player && *ctx.player < ctx.scene->slot_count()) disc.position = ctx.scene->at(*ctx.player).pos;
  if (disc.active != 0) {
    // 2.
    PlacesState& places = fo_places(systems);
    // Arrival is tested only while the next place is within the disc's level. Once set, the word
    // stays until the sequence ends, so the player may step back out of the 250 radius without
    // stopping the counter.
    if (places.next <= disc.level && places.arrived == 0 && places.next < 4) {
      const ps2f::Vec4& c = places.centres[places.next];
      const std::uint32_t d = ctx.distance_2d(c, disc.position);
      if (ps2f::lt(d, kFoArrival) || ps2f::lt(d, 0) || boss_detail::is_zero(d)) places.arrived = 1;
    }
    if (places.arrived == 0) return;
    const std::uint16_t n = ++disc.counter;
    if (n == 1) {
      part.set_act(ctx, 0, 0, true);
      ctx.push_command(cmd::Kind33{10, 10, 5, 0x80FFFFFFu});
      busy_on(part, ctx);
      if (places.next < disc.level && places.next < 4) {
        fo_state(ctx, 8, places.next, 2);
        fo_state(ctx, 9, places.next, 2);
        fo_state(ctx, 8, places.next, 4);
        fo_state(ctx, 9, places.next, 4);
        places.third[places.next] = places.fourth[places.next] = 0;
      }
    }
    if (n == 20) {
      // scatter_party gets a local copy that is then stored back, so whatever it leaves in the
      // centre is what later acts read for this place.
      ps2f::Vec4 centre = fo_level_centre(places, disc.level);
      scatter_party(ctx, centre, 0);
      places.centres[static_cast<std::size_t>(disc.level - 1)] = centre;
    }
    // places.next has not moved on yet; reset_core does that at count 30. With top at 4, next
    // values up to 2 take this short path and next 3 goes on to the finale, which runs to count
    // 280.
    if (places.next + 1 < disc.top) {
      if (n == 30) {
        disc.active = 0;
        places.arrived = 0;
        disc.counter = 0;
        reset_core(own.final_stage ? &*own.final_stage : nullptr, systems, ctx);
        fo_core_max(own, systems, ctx);
        busy_off(part);
      }
      return;
    }
    // The finale after the last place.
    if (n % 40 == 0) {
      ctx.push_command(cmd::Cue{232});
      ctx.push_command(cmd::Cue{232});
    }
    if (n == 10) open_gates(places.second[3], ctx, disc.level);
    if (n == 30) {
      fo_scale(ctx, 1.02f);
      fo_tint(ctx, own.tint_attack);
      if (fo_camera(part)) {
        fo_view_mode5(part, ctx);
        part.follow_camera = 1;
        part.view.view.look_at = {0, bits(-700.0f), bits(1100.0f), ps2f::kOne};
        part.view.view.point = {0, bits(-2700.0f), bits(1200.0f), bits(2.0f)};
      }
      ctx.push_command(cmd::CueByte{191, 60});
    }
    // The mode test leaves the view alone once something else has taken it over. Undisturbed, the
    // eye's second component goes from -2700 to -2125 over counts 40 to 154, then to -1747 by
    // count 280.
    if (n >= 40 && fo_camera(part) && part.view.mode == 5) {
      const std::uint32_t by = n < 155 ? bits(5.0f) : bits(3.0f);
      part.view.view.point = ps2f::Vec4::add(part.view.view.point, {0, by, 0, ps2f::kOne});
    }
    if (n == 155) {
      ctx.start_effect(1043, EffectPlacement::at({0, bits(-700.0f), bits(1100.0f), ps2f::kOne}), EffectKey{});
      ctx.push_command(cmd::CueByte{63, 48});
      ctx.push_command(cmd::CueByte{63, 48});
      part.motion.set("ANM_ex04act0", ctx.anim_lookup);
    }
    if (n == 280) {
      fo_tint(ctx, own.tint_back);
      part.set_view_mode(ctx, 6);
      // The disc's words are cleared before the stage changes, so the next pass sees an idle disc
      // and does not run the finale again.
      disc.active = 0;
      places.arrived = 0;
      disc.counter = 0;
      change_stage(part, own, systems, ctx);
      busy_off(part);
    }
    return;
  }
  // 3. The level-up while the core is down.
  ZenthraCore* core = systems.core_state();
  // Reached only while the disc is inactive. A fallen core raises the level once, because setting
  // active below sends later passes into the chase branch. At the top level nothing more is
  // raised.
  if (core == nullptr || core->down == 0 || disc.level >= disc.top) return;
  if (disc.counter++ != 0) return;
  PlacesState& places = fo_places(systems);
  const std::uint16_t level = disc.level;
  // Uses the level from before the raise: at level 1, gate 0 is sent with 0 and its effects go to
  // state 1, while the effects of index 1, the place to run to, go to state 0.
  if (level >= 1 && level <= 3) {
    ctx.push_command(cmd::Kind42{static_cast<std::uint64_t>(level - 1), 0});
    fo_state(ctx, 6, level - 1u, 1);
    fo_state(ctx, 7, level - 1u, 1);
    fo_state(ctx, 6, level, 0);
    if (places.second[level] == 1) fo_state(ctx, 7, level, 0);
    fo_state(ctx, 8, level, 0);
    fo_state(ctx, 9, level, 0);
  }
  disc.active = 1;
  ++disc.level;
  disc.counter = 0;
  // Each new level starts the attack rotation of script() from its first entry.
  own.attack_state = 1;
}

namespace {
// The core's phase word comes with its reports, which are described nowhere. Until they
// arrive it reads 4 while the core is exposed, and also once the core has fallen in its
// last stage, whatever its mode then: that fall is what the rebirth answers.
std::int32_t phase_word(const ZenthraCore& core, const ZenthraSystems& systems) {
  const boss::LentPart* lent = systems.lent_core();
  if (core.final_stage != 0 && lent != nullptr && lent->body->part.act == 14) return 4;
  return core.mode;
}
}  // namespace

// Runs the body for one pass. The fall checks come first because they may start act 24 or 14, and
// the act test below must see that new act and leave it to play. The scripts are reached only from
// act 0, with the party standing and ctx.stop at 0.
void own_step(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final_stage = own.final_stage && own.final_stage->flag != 0;
  const bool down = party_down(ctx);
  // 1.
  if (final_stage && own.running != 0) {
    ZenthraCore* core = systems.core_state();
    if (own.final_stage->stage != 0) {
      const bool core_up = core != nullptr && ctx.scene->at(systems.core_slot).hp > 0;
      if (!core_up && !down && ctx.stop == 0) {
        ctx.push_command(cmd::SlotDefeated{});
        part.set_act(ctx, 14, 2, true);
        // Clearing running keeps the defeat from being sent again on the next pass, when the
        // core's health is still at or below 0.
        own.running = 0;
      }
    } else if (core != nullptr && phase_word(*core, systems) == 4 && core->down != 0 && part.act != 24) {
      part.set_act(ctx, 24, 0, true);
    }
  }
  // 2.
  const std::int16_t act = part.act;
  // These acts end themselves. Any other nonzero act, 7 for instance, is sent back to 0 in this
  // pass, and a script can choose again on the next.
  if ((act >= 1 && act <= 6) || (act >= 11 && act <= 14) || (act >= 20 && act <= 24)) return;
  if (act != 0) {
    part.set_act(ctx, 0, 0, true);
    return;
  }
  if (down || ctx.stop != 0) return;
  if (final_stage) {
    ex_script(part, own, systems, ctx);
  } else {
    script(part, own, systems, ctx);
  }
}

// Answers a core report of 2, given in mode 0, with one attack picked by attack_state and disc
// level. At level 2 the order is act 3, act 6 with storm variant 1, then act 20. Level 4 has rows
// in state 1 only; states 2 and 3 use up a report without an attack.
void script(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  watch_core(part, own, systems, ctx);
  ZenthraCore* core = systems.core_state();
  if (core == nullptr || core->report != 2 || core->mode != 0) return;
  own.message = 1;
  const std::uint16_t level = systems.disc->level;
  struct Row {
    std::int32_t message = 0;
    std::int16_t act = 0;
    std::int8_t variant = -1;
  };
  std::optional<Row> row;
  std::int32_t next = own.attack_state;
  switch (own.attack_state) {
    case 1:
      if (level == 1 || level == 2) row = Row{44, 3};
      if (level == 3 || level == 4) row = Row{42, 20};
      next = 2;
      break;
    case 2:
      if (level >= 1 && level <= 3) row = Row{50, 6, static_cast<std::int8_t>(level - 1)};
      next = 3;
      break;
    case 3:
      if (level == 1) row = Row{50, 6, 0};
      if (level == 2) row = Row{42, 20};
      if (level == 3) row = Row{62, 21};
      next = 1;
      break;
    case 4:
      part.set_act(ctx, 20, 0, true);
      next = 2;
      break;
    default:
      core->report = 0;
      return;
  }
  if (row) {
    ctx.push_command(cmd::Kind11{row->message});
    part.set_act(ctx, row->act, 0, true);
    if (row->variant >= 0) own.storm_variant = row->variant;
  }
  own.attack_state = next;
  core->report = 0;
}

// A report of 1 plays act 1 first and leaves 3 behind. own_step does not call here during act 1,
// so the 3 is turned into 2 after the body is back in act 0, and the pass after that picks the
// attack. Other reports look at the core's request.
void ex_script(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  ZenthraCore* core = systems.core_state();
  if (core == nullptr) return;
  switch (core->report) {
    case 1:
      part.set_act(ctx, 1, 0, true);
      core->report = 3;
      return;
    case 3:
      core->report = 2;
      return;
    case 2: {
      (void)threshold_effect(own, systems, ctx);
      if (systems.disc->level == systems.disc->top && own.attack_state == 5) {
        busy_on(part, ctx);
        // The report stays 2, so this attack is tried again on later passes until the event word
        // is back to -1.
        if (ctx.situation->event_word != -1) return;
      }
      own.message = 1;
      if (!own.final_stage) own.final_stage = FinalStageRecord{};
      // Before the rebirth the states alternate between 1 and 2, giving acts 6 and 23. After it
      // they run from 1 to 5, giving acts 20, 23, 4, 21 and 22.
      const bool z = own.final_stage->stage == 0;
      std::int32_t message = 0;
      std::int16_t act = 0;
      switch (own.attack_state) {
        case 1:
          own.attack_state = 2;
          message = z ? 50 : 43;
          act = z ? 6 : 20;
          if (z) own.storm_variant = 0;
          break;
        case 2: own.attack_state = z ? 1 : 3; message = 63; act = 23; break;
        case 3: own.attack_state = 4; message = 52; act = 4; break;
        case 4: own.attack_state = 5; message = 62; act = 21; break;
        case 5: own.attack_state = 1; message = 55; act = 22; break;
        default: break;
      }
      if (act != 0) {
        ctx.push_command(cmd::Kind11{message});
        part.set_act(ctx, act, 0, true);
      }
      core->report = 0;
      return;
    }
    default:
      if (core->request == 4) {
        if (part.act != 1 && part.act != 2) part.set_act(ctx, 2, 0, true);
        core->request = 0;
        if (boss::LentPart* c = systems.lent_core()) {
          as_slot(ctx, systems.core_slot, [&] { c->body->part.set_act(ctx, 0, 0, true); });
        }
      }
      return;
  }
}

void move(BossPart& part, BattleCtx& ctx) { frame::move_part(part, ctx); }

std::optional<Slot> pick_target(BossPart& part, BattleCtx& ctx) {
  // The signed remainder lies between -14 and 14, so abs gives 0 to 14. If the choice has no
  // health left, the first living party member is taken; with nobody alive the original choice is
  // returned, which may be empty.
  const std::int32_t r = detail::draw_signed(ctx);
  const std::optional<Slot> chosen = part.choose_target(ctx, std::abs(r % 15), bits(999999.0f));
  if (chosen && ctx.scene->at(*chosen).hp != 0) return chosen;
  for (const Slot s : ctx.scene->party) {
    if (ctx.scene->at(s).hp > 0) return s;
  }
  return chosen;
}

void strike(BossPart& part, const ZenthraSystems& systems, BattleCtx& ctx, const ps2f::Vec4& point,
            std::uint32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      if (boss::LentPart* core = systems.lent_core()) {
        as_slot(ctx, systems.core_slot, [&] {
          (void)core->body->hit_party(ctx, std::nullopt, point, kind == 0 ? 74u : 75u);
        });
      }
      return;
    case 2:
      // Adds one to the step in the low half and keeps the counter in the high half. The 16-bit
      // cast stops a carry into the counter. This is how act_20 leaves step 8 for 9.
      part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) |
                                                 static_cast<std::uint16_t>(part.act_step() + 1));
      parts_mode(systems, ctx, 7);
      if (fo_camera(part)) {
        auto context = ctx.boss_camera_write();
        part.view.mode = 4;
        part.view.flags &= 0x01;
      }
      return;
    default:
      return;
  }
}

}  // namespace fourth

const BossSystemOps kPlacesOps{nullptr, boss::step_own<PlacesState, fourth::places_step>, nullptr};

}  // namespace tovel::battle::zenthra
