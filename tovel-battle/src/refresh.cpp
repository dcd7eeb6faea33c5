/*
 * Rebuilds a battle character's parameters from base values, equipment and timed modifiers, and
 * runs the conditions that alter them. refresh_params is the frame path: it resets the values,
 * lets tick_conditions run the timers down, recomputes the guards and then lays the surviving
 * modifiers on top. condition_roll answers whether a condition lands, apply_condition sets its
 * timer or modifier, and recover takes it off again. param_by_code and condition_display read
 * those same timers. Timed HP and SP ticks are queued as notes, while natural SP gain is written
 * straight to the character.
 */
#include "tovel/battle/refresh.h"

#include <algorithm>

#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

// Needs static lifetime, because bonus_of hands out a reference to it when a slot has no row.
constexpr ParamBlock kZeros{};

const ParamBlock& bonus_of(const EquipRow* row) { return row ? row->bonus : kZeros; }

bool party_side(const Chara& c) { return (c.flags() & kPartyBits) != 0; }

// One frame off a timer, in 32 bits so a timer at the bottom of its range does not wrap.
std::int16_t count_down(std::int16_t t) { return clamp16(std::int32_t{t} - 1, INT16_MIN, INT16_MAX); }

// A tick's amount: the share of a maximum, at least 1.
std::int16_t share(std::int16_t max, std::int32_t d) { return static_cast<std::int16_t>(std::max(max / d, 1)); }

note::Affect affect_note(std::uint16_t kind, std::int16_t amount, std::int16_t skill, Who on, Who by) {
  return {kind, {amount, skill, 0}, on, by};
}

// Call only for a foe, since the record is dereferenced unchecked. A zero protect_break means no
// countdown is running.
void protect_countdown(Chara& c, Slot self, Notes& notes) {
  FoeRecord& f = *c.foe();
  FoeStats& s = f.shared.write();
  if (s.protect_break == 0) return;
  const Who on = Who::chara(self);
  if (f.row.head.flags & 0x60) {
    s.protect_break = count_down(s.protect_break);
    if (s.protect_break > 0) return;
    s.protect_break = 0;
    // On this route each return gives half the gauge, and protect_returns is not counted.
    s.protect = static_cast<std::int16_t>(f.row.protect_max / 2);
    notes.push_back(note::Protect{1, -1, on});
    notes.push_back(note::SetProtect{1, on});
    return;
  }
  // While protect is negative the countdown is held, not merely ignored.
  if (s.protect < 0) return;
  s.protect_break = count_down(s.protect_break);
  if (s.protect_break != 0) return;
  s.protect_returns = clamp16(std::int32_t{s.protect_returns} + 1, INT16_MIN, INT16_MAX);
  if (s.protect_returns == 1) {
    s.protect = static_cast<std::int16_t>(f.row.protect_max / 2);
  } else {
    // Pinning the count at 2 keeps later returns on this branch. With protect_max 100 the first
    // return restores 50 and the following ones 75.
    s.protect_returns = 2;
    s.protect = static_cast<std::int16_t>(std::int32_t{f.row.protect_max} * 3 / 4);
  }
  notes.push_back(note::Protect{1, f.row.head.char_id != 0 ? 2 : 1, on});
  notes.push_back(note::SetProtect{1, on});
}

// Natural regeneration of SP on every 60th frame.
void regenerate_sp(Chara& c, const FrameInfo& frame) {
  const bool due = frame.frame % 60 == 0;
  if (party_side(c)) {
    if (due) {
      // The divisor sets the gain: max_sp 330 with regen_fast off and mode 0 gives 330 / 33 = 10
      // per due frame.
      const std::int32_t d = frame.regen_fast ? (frame.regen_mode == 0 ? 20 : 50) : (frame.regen_mode == 0 ? 33 : 100);
      std::int32_t gain = c.max_sp / d;
      if (gain == 0 || gain == 1) gain = 1;
      c.sp = clamp16(std::int32_t{c.sp} + gain, INT16_MIN, INT16_MAX);
    }
    // Runs on frames that are not due as well, so SP above a lowered maximum is cut at once. A foe
    // is capped only on due frames.
    c.sp = std::min(c.sp, c.max_sp);
    return;
  }
  if (!due) return;
  const std::int32_t gain = (c.max_sp >= -49 && c.max_sp <= 49) ? 1 : c.max_sp / 50;
  c.sp = static_cast<std::int16_t>(std::min<std::int32_t>(std::int32_t{c.sp} + gain, c.max_sp));
}

// The timer a condition skill sets, and whether a running one refuses it.
struct TimerSkill {
  std::int32_t skill;
  std::int16_t Chara::*timer;
  // Durations in frames, chosen by the target's side.
  std::int16_t party, foe;
  bool refuses_running;
  // Must equal the number condition_display pushes for the same timer, or the look would be
  // replaced at the next display.
  std::int32_t look;
};

constexpr TimerSkill kTimerSkills[] = {
    {156, &Chara::poison_timer, 5400, 5400, false, 0},   {157, &Chara::cond_d_timer, 450, 900, true, 1},
    {159, &Chara::cond_c_timer, 300, 600, true, 3},      {160, &Chara::cond_a_timer, 450, 900, true, 5},
    {161, &Chara::cond_b_timer, 300, 600, true, 4},      {162, &Chara::sp_drain_timer, 5400, 5400, false, 6},
    {175, &Chara::hp_regen_timer, 5400, 5400, false, 20}, {296, &Chara::hp_regen_timer, 5400, 5400, false, 20},
    {176, &Chara::sp_regen_timer, 5400, 5400, false, 21}, {297, &Chara::sp_regen_timer, 5400, 5400, false, 21},
};

// Skills here are resisted through parameter 15 and those of in_group_b through 14. A skill in
// neither group skips the resistance test in condition_roll.
bool in_group_a(std::int32_t s) { return s == 156 || s == 157 || s == 158 || (s >= 163 && s <= 165) || (s >= 169 && s <= 174); }
bool in_group_b(std::int32_t s) { return (s >= 159 && s <= 162) || (s >= 166 && s <= 168); }

// The modifier a skill's own row gives parameter p.
std::int16_t modifier_amount(const SkillRow& row, std::size_t p) {
  if (p == 0 || p == 1 || p == 4 || p == 5) return row.tail_value(0);
  if (p == 2 || p == 6) return row.tail_value(1);
  return row.six_value(p - 8);
}

const ParamBlock* mods_of(const Chara& c) {
  if (const Param* p = c.member()) return &p->mods;
  if (const FoeRecord* f = c.foe()) return &f->shared.read().mods;
  return nullptr;
}
const std::array<std::int16_t, 16>* timers_of(const Chara& c) {
  if (const Param* p = c.member()) return &p->mod_timers;
  if (const FoeRecord* f = c.foe()) return &f->shared.read().mod_timers;
  return nullptr;
}

// Clears the negative modifiers of the parameters listed; answers how many.
int clear_debuffs(Chara& c, std::initializer_list<std::size_t> params) {
  const std::optional<Chara::Mods> m = c.mods_for_write();
  if (!m) return 0;
  int cleared = 0;
  for (std::size_t p : params) {
    // Positive modifiers and their timers stay, so a cure does not cost the target its boosts.
    if ((*m->mods)[p] < 0) {
      (*m->mods)[p] = 0;
      (*m->timers)[p] = 0;
      ++cleared;
    }
  }
  return cleared;
}

int clear_timer(std::int16_t& t) {
  if (t == 0) return 0;
  t = 0;
  return 1;
}

}  // namespace

// The values are rebuilt from base on each call, so modifiers do not pile up from frame to frame.
// A quiet call does the same without using up timer frames or adding notes, which lets it run
// between main refreshes.
void refresh_params(const Tables& tables, Chara& c, Slot self, bool quiet, const FrameInfo& frame, Notes& notes) {
  // 1. Party records refresh only on the party's side, foe records only on the foes'.
  const std::uint32_t flags = c.is_inline() ? 0 : c.flags();
  if (c.is_inline()) return;
  if (c.is_member() && !(flags & kPartyBits)) return;
  if (c.is_foe() && (!(flags & kFoeBits) || (flags & kPartyBits))) return;
  // 2. A member: base plus the five pieces of equipment, each addition kept in range.
  if (Param* p = c.member()) {
    p->current = p->base;
    p->equip = bonus_of(tables.equip_row(tables.head, p->equip_head));
    // The limit applies after each piece, so order matters near it: 900 + 200 is held at 999, and
    // a following -100 leaves 899, not 999.
    p->equip.add_clamped(bonus_of(tables.equip_row(tables.body, p->equip_body)), 999, -999);
    p->equip.add_clamped(bonus_of(tables.equip_row(tables.leg, p->equip_leg)), 999, -999);
    p->equip.add_clamped(bonus_of(tables.equip_row(tables.arm, p->equip_arm)), 999, -999);
    p->equip.add_clamped(bonus_of(tables.weapon_row(p->weapon_class, p->weapon)), 999, -999);
    p->current.add_clamped(p->equip, 999, -999);
    c.max_hp = p->max_hp;
    c.max_sp = p->max_sp;
  }
  // 3. A foe: its row's base values.
  if (FoeRecord* f = c.foe()) {
    f->shared.write().current = f->row.base;
    if (flags & 0x60) {
      c.max_hp = f->row.max_hp;
      c.max_sp = f->row.max_sp;
    }
  }
  // 4. and 5. The timers (main refresh only) and the guards.
  if (!quiet) tick_conditions(c, self, frame, notes);
  refresh_guards(tables, c);
  // 6. The modifiers on top: a member's kept to -999..999, a foe's never below 0.
  if (Param* p = c.member()) p->current.add_clamped(p->mods, 999, -999);
  if (FoeRecord* f = c.foe()) {
    FoeStats& s = f->shared.write();
    s.current.add_clamped(s.mods, INT16_MAX, 0);
  }
  if (quiet) return;
  // 7. and 8. A foe's broken gauge, and the conditions shown when asked.
  if (c.is_foe()) protect_countdown(c, self, notes);
  if (frame.show_conditions != 0) notes.push_back(note::DispCondition{Who::chara(self)});
}

void tick_conditions(Chara& c, Slot self, const FrameInfo& frame, Notes& notes) {
  const Who on = Who::chara(self);
  // 1. The timed modifiers run out.
  if (const std::optional<Chara::Mods> m = c.mods_for_write()) {
    for (std::size_t p : kTimedParams) {
      // A timer of 0 is left alone together with its modifier. Only a timer reaching 0, or found
      // negative, clears the modifier.
      std::int16_t& t = (*m->timers)[p];
      if (t > 0) {
        --t;
        if (t == 0) (*m->mods)[p] = 0;
      } else if (t < 0) {
        t = 0;
        (*m->mods)[p] = 0;
      }
    }
  }
  // 2. The four conditions and the speed factor count toward 0.
  for (std::int16_t* t : {&c.cond_a_timer, &c.cond_b_timer, &c.cond_c_timer, &c.cond_d_timer}) {
    *t = *t > 0 ? static_cast<std::int16_t>(*t - 1) : 0;
  }
  if (c.speed_timer > 0) {
    --c.speed_timer;
    if (c.speed_timer == 0) c.speed = ps2f::kOne;
  } else if (c.speed_timer < 0) {
    c.speed_timer = 0;
    c.speed = ps2f::kOne;
  }
  // 3. Regeneration every 60th frame of its timer.
  if (c.hp_regen_timer != 0) {
    // Counting precedes the test, so a timer set to 5400 first ticks at 5340 and last at 0, 90
    // ticks in all. With max_hp 400 each is 8, and with max_hp 30 the share is raised to 1.
    c.hp_regen_timer = count_down(c.hp_regen_timer);
    if (c.hp_regen_timer % 60 == 0) notes.push_back(affect_note(9, share(c.max_hp, 50), 0, on, on));
  }
  // 4. Poison every 90th frame, only while the gate is open.
  if (c.poison_timer != 0 && frame.poison_gate == -1) {
    c.poison_timer = count_down(c.poison_timer);
    // Sparing suppresses only the note; the timer still runs out.
    const bool spared = party_side(c) && (c.no_loss & 1);
    if (c.poison_timer % 90 == 0 && !spared) notes.push_back(affect_note(3, share(c.max_hp, 100), 0, on, on));
  }
  // 5. Natural SP, held back while SP drains.
  if (c.sp_drain_timer == 0) regenerate_sp(c, frame);
  // 6. and 7. SP regeneration and SP drain.
  if (c.sp_regen_timer != 0) {
    c.sp_regen_timer = count_down(c.sp_regen_timer);
    if (c.sp_regen_timer % 60 == 0) notes.push_back(affect_note(10, share(c.max_sp, 50), 0, on, on));
  }
  if (c.sp_drain_timer != 0) {
    c.sp_drain_timer = count_down(c.sp_drain_timer);
    if (c.sp_drain_timer % 90 == 0) notes.push_back(affect_note(4, share(c.max_sp, 100), 0, on, on));
  }
}

void refresh_guards(const Tables& tables, Chara& c) {
  // Starting from zero means a negative guard on a piece never lowers the result. Pieces do not
  // add up: for each of the five guards the highest value wins.
  c.guard = {};
  if (const Param* p = c.member(); p && party_side(c)) {
    const EquipRow* rows[] = {tables.equip_row(tables.head, p->equip_head), tables.equip_row(tables.body, p->equip_body),
                              tables.equip_row(tables.arm, p->equip_arm), tables.equip_row(tables.leg, p->equip_leg),
                              tables.weapon_row(p->weapon_class, p->weapon)};
    for (const EquipRow* row : rows) {
      if (!row) continue;
      for (std::size_t k = 0; k < 5; ++k) c.guard[k] = std::max(c.guard[k], row->guard[k]);
    }
  }
  // Compares the whole value, so a higher bit such as 128 passes too, not just the 0x60 bits.
  if (const FoeRecord* f = c.foe(); f && f->row.head.flags >= 32) {
    for (std::size_t k = 0; k < 5; ++k) c.guard[k] = std::max<std::int16_t>(0, f->row.guard[k]);
  }
}

void apply_condition(const Tables& tables, Chara& c, Slot self, std::int32_t s, Notes& notes) {
  if (c.state != 0) return;
  const bool party = (c.flags() & kFoeBits) == 0;
  const Who on = Who::chara(self);
  std::int32_t look = -1;
  if (const auto* t = std::ranges::find(kTimerSkills, s, &TimerSkill::skill); t != std::end(kTimerSkills)) {
    std::int16_t& timer = c.*(t->timer);
    // A refused skill leaves timer and look untouched and reports an amount of -1. Skills that do
    // not refuse restart the full duration instead.
    if (t->refuses_running && timer > 0) {
      notes.push_back(affect_note(3, -1, static_cast<std::int16_t>(s), on, Who::me()));
      return;
    }
    timer = party ? t->party : t->foe;
    look = t->look;
  } else if (s == 158 || s == 177) {
    c.speed_timer = s == 158 ? (party ? 900 : 1800) : 9000;
    c.speed = s == 158 ? kSlow : kHaste;
    look = s == 158 ? 2 : 22;
  } else {
    std::size_t i = 0;
    std::int16_t duration = 0;
    if (s >= 163 && s <= 174) {
      i = static_cast<std::size_t>(s - 163);
      duration = party ? 900 : 1800;
      look = 7 + static_cast<std::int32_t>(i);
    } else if ((s >= 181 && s <= 192) || (s >= 298 && s <= 303)) {
      // Both ranges start at index 0, so 181 and 298 change the same parameter as 163. Skill 301
      // gives i = 3 and look 26.
      i = static_cast<std::size_t>(s >= 298 ? s - 298 : s - 181);
      duration = 9000;
      look = 23 + static_cast<std::int32_t>(i);
    } else {
      return;
    }
    const SkillRow* row = tables.skill(s);
    if (!row) return;
    // The modifier is assigned, not added, so a new skill replaces an earlier raise or drop of
    // that parameter. A character without modifiers still gets the look and the note.
    if (const std::optional<Chara::Mods> m = c.mods_for_write()) {
      const std::size_t p = kTimedParams[i];
      (*m->mods)[p] = modifier_amount(*row, p);
      (*m->timers)[p] = duration;
    }
  }
  c.look = look;
  const bool assists = (s >= 175 && s <= 177) || (s >= 181 && s <= 192) || (s >= 296 && s <= 303);
  notes.push_back(affect_note(assists ? 17 : 18, 0, static_cast<std::int16_t>(s), on, Who::me()));
}

bool condition_roll(const Chara& target, std::int32_t skill, bool listed, Rand& rand) {
  if (!listed || !(target.flags() & kConditionBits)) return false;
  std::size_t resist = 0;
  if (in_group_a(skill)) {
    resist = 15;
  } else if (in_group_b(skill)) {
    resist = 14;
  } else {
    // Returns before drawing, as does a resistance above 999 below. Moving the draw earlier would
    // shift the random sequence for later rolls.
    return true;
  }
  const std::int32_t r = target.params()[resist];
  if (r > 999) return false;
  const auto draw = static_cast<std::int32_t>(rand.next_u32());
  // A remainder of 250 becomes 350, so the condition lands against a resistance of up to 350.
  return signed_remainder(draw, 1000) + 100 >= r;
}

// Answers 2 when disabled or when a code other than kResurrect meets a nonzero state, 0 when
// blocked or lacking the condition bits, and 1 otherwise, even if nothing was cleared.
int recover(Chara& c, Slot self, std::int32_t code, std::uint16_t blocking, bool keep_down, bool enabled,
            Notes& notes) {
  if (!enabled || (code != kResurrect && c.state != 0)) return 2;
  if (blocking != 0 || !(c.flags() & kConditionBits)) return 0;
  const Who on = Who::chara(self);
  if (code == kCure || code == kSanity) {
    int cleared = 0;
    if (code == kCure) {
      cleared += clear_timer(c.poison_timer) + clear_timer(c.cond_d_timer);
      // Only a speed below normal is reset, so haste survives the cure.
      if (ps2f::lt(c.speed, ps2f::kOne)) {
        c.speed_timer = 0;
        c.speed = ps2f::kOne;
        ++cleared;
      }
      cleared += clear_debuffs(c, {0, 1, 2, 8, 9, 10, 11, 12, 13});
      notes.push_back(note::Cure{on});
    } else {
      cleared += clear_timer(c.cond_c_timer) + clear_timer(c.cond_b_timer) + clear_timer(c.cond_a_timer) +
                 clear_timer(c.sp_drain_timer);
      cleared += clear_debuffs(c, {4, 5, 6});
      notes.push_back(note::Sanity{on});
    }
    if (cleared > 0) notes.push_back(affect_note(16, 0, static_cast<std::int16_t>(code), on, Who::me()));
    return 1;
  }
  // Other codes leave the modifier to the caller; only an inline slot resurrects here.
  if (!c.is_inline() || code != kResurrect || keep_down) return 1;
  c.hp = c.max_hp;
  c.sp = 0;
  notes.push_back(note::Resurrect{on});
  notes.push_back(affect_note(20, 0, kResurrect, on, Who::me()));
  return 1;
}

std::int32_t param_by_code(const Chara& c, std::int32_t code) {
  // Inline slots must leave here, because mods_of answers null for them and is dereferenced below.
  if (c.is_inline() || !(c.flags() & 0xE4)) return -1;
  const auto positive = [](std::int16_t t) { return std::int32_t{std::max<std::int16_t>(t, 0)}; };
  switch (code) {
    case 156: return positive(c.poison_timer);
    case 157: return positive(c.cond_d_timer);
    case 159: return positive(c.cond_c_timer);
    case 160: return positive(c.cond_a_timer);
    case 161: return positive(c.cond_b_timer);
    case 162: return positive(c.sp_drain_timer);
    case 175: return c.hp_regen_timer;
    case 176: return c.sp_regen_timer;
    // One timer serves both speed codes, and the direction of the speed decides which of them
    // reports it.
    case 158: return ps2f::lt(c.speed, ps2f::kOne) ? c.speed_timer : 0;
    case 177: return ps2f::lt(ps2f::kOne, c.speed) ? c.speed_timer : 0;
    default: break;
  }
  const ParamBlock& m = *mods_of(c);
  constexpr std::size_t kFirstSix[] = {0, 1, 2, 4, 5, 6};
  const auto param_at = [&](std::int32_t offset) {
    return offset < 6 ? kFirstSix[offset] : static_cast<std::size_t>(8 + offset - 6);
  };
  // One stored modifier answers two codes. With -20 in parameter 4, code 166 gives -20 and code
  // 184 gives 0.
  if (code >= 163 && code <= 174) return std::min<std::int32_t>(m[param_at(code - 163)], 0);
  if (code >= 181 && code <= 192) return std::max<std::int32_t>(m[param_at(code - 181)], 0);
  return 0;
}

// With report set, 0 means the look matches shown, 4 that it differs or was newly chosen, 1 that
// nothing is active or state is above 1, and 2 that the flag test hid the slot. Without report, 3
// means a condition is shown and 0 none.
int condition_display(Chara& c, bool report, std::int32_t shown, bool check_player, bool need_id, bool clear_hidden) {
  // 1. and 2. A hidden slot shows nothing.
  const auto hidden = [&](int reported) {
    if (report) {
      c.look = -1;
      return reported;
    }
    if (clear_hidden) c.look = -1;
    return 0;
  };
  if (c.state > 1) return hidden(1);
  if ((c.flags() & 0x04) && (!check_player || (need_id && c.head().char_id == 0))) return hidden(2);
  // 3. The active conditions in the order they are shown.
  std::vector<std::int32_t> active;
  if (c.cond_d_timer != 0) active.push_back(1);
  if (c.cond_a_timer != 0) active.push_back(5);
  if (c.cond_b_timer != 0) active.push_back(4);
  if (c.cond_c_timer != 0) active.push_back(3);
  if (c.speed_timer != 0 && ps2f::lt(ps2f::kOne, c.speed)) active.push_back(22);
  if (c.speed_timer != 0 && ps2f::lt(c.speed, ps2f::kOne)) active.push_back(2);
  if (!c.is_inline()) {
    const ParamBlock& m = *mods_of(c);
    const std::array<std::int16_t, 16>& t = *timers_of(c);
    for (std::size_t i = 0; i < kTimedParams.size(); ++i) {
      const std::size_t p = kTimedParams[i];
      if (t[p] == 0) continue;
      if (m[p] > 0) active.push_back(23 + static_cast<std::int32_t>(i));
      if (m[p] < 0) active.push_back(7 + static_cast<std::int32_t>(i));
    }
  }
  if (c.hp_regen_timer != 0) active.push_back(20);
  if (c.sp_regen_timer != 0) active.push_back(21);
  if (c.poison_timer != 0) active.push_back(0);
  if (c.sp_drain_timer != 0) active.push_back(6);
  // 4. A look that is still active stays.
  if (std::ranges::find(active, c.look) != active.end()) return report ? (shown != c.look ? 4 : 0) : 3;
  // 5. Else the first active condition, or none.
  c.look = active.empty() ? -1 : active.front();
  if (active.empty()) return report ? 1 : 0;
  return report ? 4 : 3;
}

}  // namespace tovel::battle
