// Duskel's set-up, his three systems, the brothers lent and given back each frame, the
// battle notes re-addressed to them, and his pattern codes.
#include <algorithm>
#include <cstdlib>

#include "boss/duskel/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/duskel/brother.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/param.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::duskel {

using namespace detail;
using boss_detail::bits;

namespace detail {

// Drives Duskel's side of the fight: it builds him and his brothers, steps his systems by phase
// and turns the words of his pattern lists into acts. The brothers live in their own slots, so
// phase 11 moves them into the shared Brothers list and phase 12 moves them back; code that
// reaches them through brother_at, which stops the program on a missing entry, has to run in
// between. In phase 1 step_body gathers the brothers' hit marks, runs Duskel's act and hands them
// his break countdown; in phase 2 step_brothers steps them. Fight lets the general boss code call
// back into these functions.
Brother& brother_at(View& view, std::size_t i) {
  if (i >= view.brothers.entries.size()) tovel::fatal("index out of bounds: a brother past Duskel's list");
  return view.brothers.entries[i];
}

// Brings an angle back into the range from -pi to pi by adding or taking off one turn, so it
// expects input no more than a turn outside. 185 degrees becomes -175; pi and -pi themselves stay
// as they are.
std::uint32_t wrap_angle(std::uint32_t a) {
  if (ps2f::lt(a, ps2f::neg(boss_detail::kPiBits))) return ps2f::add(a, bits(6.2831855f));
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, bits(6.2831855f));
  return a;
}

std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }

void run_once(View& view, BossPart& part, BattleCtx& ctx, boss::PatternList list) {
  (void)pattern_step(view, part, ctx, list, 0);
}

// Runs code 2 with this wait from a small list of its own. The position that comes back belongs to
// that list and is dropped, so the caller keeps its own place, but pattern_step still overwrites
// part.pattern_code and clears the speed and act vector.
void fallback(View& view, BossPart& part, BattleCtx& ctx, std::int32_t wait) {
  const std::int32_t list[] = {2, wait, 0, 0, -1};
  run_once(view, part, ctx, list);
}

void fallback_dash(View& view, BossPart& part, BattleCtx& ctx) {
  static constexpr std::int32_t kDash[] = {6, 500, 0, 0, -1};
  run_once(view, part, ctx, kDash);
}

namespace {
// Gives null both when no system has the kind and when the first one that has it holds another
// type or nothing.
template <class State>
State* find_kind(BossSystems& others, std::uint8_t kind) {
  for (auto& [k, system] : others) {
    if (k == kind) return dynamic_cast<State*>(system.owned.get());
  }
  return nullptr;
}
}  // namespace

BrothersState& brothers_among(BossSystems& others) {
  auto* s = find_kind<BrothersState>(others, 4);
  if (s == nullptr) tovel::fatal("Duskel's def has its brothers");
  return *s;
}
HaskState& hask_among(BossSystems& others) {
  auto* s = find_kind<HaskState>(others, 5);
  if (s == nullptr) tovel::fatal("Duskel's def has its Hask");
  return *s;
}
DuskelState& own_among(BossSystems& others) {
  auto* s = find_kind<DuskelState>(others, 3);
  if (s == nullptr) tovel::fatal("Duskel's def has its own");
  return *s;
}

std::int16_t break_countdown(BattleCtx& ctx, Slot slot) {
  if (!ctx.scene->contains(slot) || ctx.scene->at(slot).foe() == nullptr) return 0;
  const FoeStats* stats = ctx.scene->shared_param(slot);
  return stats != nullptr ? stats->protect_break : 0;
}

// Adds one only to a countdown already above zero: 5 becomes 6, while 0 stays 0, so this never
// starts one. A slot without a foe or shared values is passed over.
void raise_countdown(BattleCtx& ctx, Slot slot) {
  if (!ctx.scene->contains(slot) || ctx.scene->at(slot).foe() == nullptr) return;
  if (FoeStats* stats = ctx.scene->shared_param_write(slot); stats != nullptr && stats->protect_break > 0) {
    ++stats->protect_break;
  }
}

// A skill of -1 means none. When skill::start gives no result, no command goes out; otherwise the
// command names the caster, who need not be the current slot.
void cast_by(BattleCtx& ctx, Slot caster, Slot target, std::int32_t skill) {
  if (skill == -1 || ctx.tables == nullptr) return;
  const std::optional<SkillStart> start =
      skill::start(ctx.tables->skills, *ctx.scene, caster, target, skill, kPlainStart, false, ctx.random());
  if (start) ctx.push_command(cmd::SkillStartedBy{boss::skill_started(*start, std::nullopt, skill, 1, target), caster});
}

}  // namespace detail

namespace {

constexpr std::uint32_t kLowered = bits(500.0f), kSide = bits(300.0f);

// Phase 11: both brothers out of their slots, a placeholder for a slot without one.
void lend_brothers(Brothers& b, BattleCtx& ctx) {
  // entries, own, boxes and taken run in parallel and are filled in the order of slots, so index 1
  // is the second brother in all four. A placeholder with taken at 0 keeps that true when a slot
  // has no brother to lend.
  b.entries.clear();
  b.taken.clear();
  b.own.clear();
  b.boxes.clear();
  for (const Slot slot : b.slots) {
    std::optional<boss::LentPart> lent = boss::LentPart::take(*ctx.scene, slot, 6);
    auto* own = lent ? dynamic_cast<BrotherSystem*>(lent->own.owned.get()) : nullptr;
    // A part whose system turns out not to be a BrotherSystem goes straight back, or its slot
    // would stay empty, since entries with taken at 0 are not given back later.
    if (lent && own == nullptr) {
      std::move(*lent).give_back(*ctx.scene);
      lent.reset();
    }
    if (!lent) {
      b.entries.push_back(Brother{boss::fresh_body(), BrotherState{}, slot});
      b.own.emplace_back();
      b.boxes.emplace_back();
      b.taken.push_back(0);
      continue;
    }
    b.entries.push_back(Brother{std::move(*lent->body), std::move(own->state), slot});
    b.own.push_back(std::move(lent->own));
    // The body has moved into the entry, but its box is kept so that give_back_brothers can fill
    // it again.
    b.boxes.push_back(std::move(lent->body));
    b.taken.push_back(1);
  }
}

// Phase 12: every brother back into his slot, his state into his system.
void give_back_brothers(Brothers& b, BattleCtx& ctx) {
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    if (i >= b.taken.size() || b.taken[i] == 0 || i >= b.own.size()) continue;
    auto* own = dynamic_cast<BrotherSystem*>(b.own[i].owned.get());
    // The state has to return to its system before that system is moved into the LentPart below.
    if (own != nullptr) own->state = std::move(b.entries[i].state);
    // The box kept from lending is used when there is one, otherwise a new one is made.
    Box<Boss> box = i < b.boxes.size() && b.boxes[i] ? std::move(b.boxes[i]) : Box<Boss>(Boss{});
    *box = std::move(b.entries[i].body);
    boss::LentPart{std::move(box), std::move(b.own[i]), b.entries[i].word}.give_back(*ctx.scene);
  }
  b.entries.clear();
  b.taken.clear();
  b.own.clear();
  b.boxes.clear();
}

}  // namespace

// Moves Duskel's protect notes to his brothers, starting at from, so earlier notes stay as they
// are. His Protect note becomes a copy and a SetProtect for each brother, and a SetProtect on
// Duskel himself is dropped.
void readdress_notes(BattleCtx& ctx, const Brothers& brothers, std::size_t from) {
  // In place: the list keeps its room, so a frame without protect notes allocates nothing.
  Notes& notes = ctx.notes;
  const Who mine = Who::chara(ctx.current);
  std::size_t i = std::min(from, notes.size());
  while (i < notes.size()) {
    const auto at = notes.begin() + static_cast<std::ptrdiff_t>(i);
    if (const auto* p = std::get_if<note::Protect>(&*at); p != nullptr && p->on == mine) {
      // Copied before the erase, which leaves p pointing at a removed note.
      const note::Protect shown = *p;
      notes.erase(at);
      for (const Brother& b : brothers.entries) {
        note::Protect copy = shown;
        copy.on = Who::chara(b.word);
        // Each insert moves i past the new note, so it is not looked at again. With two brothers a
        // note at 4 becomes notes 4 to 7 and the scan goes on at 8. The position is worked out
        // from begin() each time because an insert can invalidate iterators.
        notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(i++), copy);
        notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(i++), note::SetProtect{1, Who::chara(b.word)});
      }
      continue;
    }
    if (const auto* s = std::get_if<note::SetProtect>(&*at); s != nullptr && s->on == mine) {
      notes.erase(at);
      continue;
    }
    ++i;
  }
}

namespace {

void step_stun(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  if (++part.stun_counter > 60) {
    part.stun_counter = 0;
    part.stun = 0;
  }
  if (part.stun != 0) part.speed = 0;
}

// Codes 9 and 11: a target, then the second brother's skill on it (9) or on both
// brothers (11), and a 60-frame wait. Without a target he waits 30 frames on this code.
std::int32_t brothers_skill(View& view, BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t code,
                            std::int32_t p, std::int32_t next) {
  // q walks the words after the code: for code 9 a target mode and then the skill, for code 11
  // just the skill.
  std::int32_t q = next;
  if (code == 9) {
    const std::int32_t mode = boss::word_at(list, q++);
    // A negative mode picks a standing member at random. The first draw is thrown away but still
    // advances the random source, so leaving it out would change which member the next one picks.
    if (mode < 0) {
      (void)draw(ctx);
      const std::vector<Slot> members = boss::standing_members(ctx);
      if (members.empty()) {
        run_once(view, part, ctx, boss::kWaitForGood);
        return p + 2;
      }
      const auto r = static_cast<std::uint32_t>(draw(ctx));
      // The absolute value is taken in unsigned arithmetic, so even the lowest signed number has
      // one. A draw of -7 with four members gives 7 % 4, member 3.
      const std::uint32_t magnitude = (r & 0x80000000u) != 0 ? 0u - r : r;
      me(ctx).target = members[magnitude % members.size()];
    } else {
      me(ctx).target = part.choose_target(ctx, mode, kReach);
    }
  }
  if (!boss::standing(ctx, me(ctx).target)) {
    me(ctx).target = part.choose_target(ctx, 3, kReach);
    if (!boss::standing(ctx, me(ctx).target)) {
      fallback(view, part, ctx, 30);
      return p;
    }
  }
  part.track_target(ctx);
  const std::int32_t skill = boss::word_at(list, q++);
  const Slot caster = brother_slot(view, 1);
  if (skill != -1) {
    if (code == 11) {
      // The second brother is the caster for both casts, so one of them lands on himself.
      for (std::size_t i = 0; i < 2; ++i) cast_by(ctx, caster, brother_slot(view, i), skill);
    } else if (const std::optional<Slot> t = me(ctx).target) {
      cast_by(ctx, caster, *t, skill);
    }
  }
  // This runs a list of its own, so q is still the place to go on from in the caller's list.
  fallback(view, part, ctx, 60);
  return q;
}

}  // namespace

void hash_value(StateHash& h, const DuskelWords& w) {
  h.add(w.counting, w.countdown, w.list_flag, w.tint, w.skill, w.defeat);
}

void hash_value(StateHash& h, const HaskWords& w) { h.add(w.effect, w.fade, w.position, w.heading); }

void hash_value(StateHash& h, const BrotherState& w) {
  h.add(w.raised, w.wave, w.marker, w.offset, w.saved_offset, w.duskel, w.speed, w.direction, w.angle, w.angular_speed,
        w.angular_step, w.index, w.spell_sent);
}

// boxes is left out: what it holds between lending and giving back is only storage to be refilled,
// while the brothers themselves are hashed through entries and own.
void hash_value(StateHash& h, const Brothers& w) {
  h.add(w.entries, w.taken, w.own, w.slots, w.camera_pending, w.second_phase);
}

void DuskelState::hash(StateHash& h) const { h.add(static_cast<const DuskelWords&>(*this)); }

void BrothersState::hash(StateHash& h) const { h.add(brothers); }

void HaskState::hash(StateHash& h) const { h.add(static_cast<const HaskWords&>(*this)); }

void BrotherSystem::hash(StateHash& h) const { h.add(state); }

bool DuskelState::same(const SystemState& other) const { return boss::same_words<DuskelState, DuskelWords>(*this, other); }
bool HaskState::same(const SystemState& other) const { return boss::same_words<HaskState, HaskWords>(*this, other); }
// A system of another type makes the cast give null, so it compares as different.
bool BrothersState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const BrothersState*>(&other);
  return o != nullptr && o->brothers == brothers;
}
bool BrotherSystem::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const BrotherSystem*>(&other);
  return o != nullptr && o->state == state;
}

namespace {
// Fits step_body to the signature the ops table needs. The countdown it returns is dropped here,
// as the brothers have already been given it.
void own_entry(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* s = dynamic_cast<DuskelState*>(system.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  (void)step_body(*s, phase, part, others, ctx);
}
void brothers_entry(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* s = dynamic_cast<BrothersState*>(system.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  step_brothers(s->brothers, phase, part, others, ctx);
}
void brother_entry(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* s = dynamic_cast<BrotherSystem*>(system.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  brother::relay_hit(s->state, phase, part, others, ctx);
}
}  // namespace

const BossSystemOps kOwnOps{nullptr, own_entry, nullptr};
const BossSystemOps kBrothersOps{nullptr, brothers_entry, nullptr};
// Hask's system has no step function; its words are reached through hask_among when a View is
// built.
const BossSystemOps kHaskOps{nullptr, nullptr, nullptr};
const BossSystemOps kBrotherOps{nullptr, brother_entry, nullptr};

// An unknown selector gives an empty list, which pattern_step answers by putting everyone in the
// standing act without reading a word.
boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t selector) {
  const Combat& c = ctx.combat_tables();
  switch (selector) {
    case 1: return c.duskel_normal;
    case 2: return c.duskel_super;
    case 3: return c.duskel_epitaph;
    default: return {};
  }
}

// Sets up Duskel first, then the brothers who are placed from his position, then his systems, and
// last the first step of his normal list. It expects his slot to be current and leaves storing the
// returned Boss to the caller.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& direction, const ps2f::Vec4& arena) {
  const Slot mine = ctx.current;
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().duskel_anims);
  part.tough = 1;
  part.shared_health = 1;
  part.hask = 1;
  part.hold = 0;
  part.collision = 0;
  // 2.
  ps2f::Vec4 at = position;
  at.y = ps2f::sub(at.y, kLowered);
  // Has to come before the brothers are spawned, since brother::spawn reads this position to place
  // them.
  me(ctx).pos = at;
  part.rotation = direction;
  part.aim_point = {arena.x, arena.y, arena.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 3.
  part.set_act(ctx, 0, 0, true);
  part.tint_switch = 1;
  Boss::begin_fight(part, ctx, bits(200.0f), bits(1500.0f));
  // 4.
  std::array<Slot, 2> slots{};
  // The brothers start 300 to either side on x, the first at +300 and the second at -300. The
  // index also picks their clips and their place in slots.
  for (std::size_t i = 0; i < 2; ++i) {
    const Slot s = boss::spawn_foe(ctx, kBrotherRows[i]);
    boss::spawn_shared_part(ctx, s, kBrotherRows[i], s);
    ctx.scene->enlist(s);
    const ps2f::Vec4 offset{i == 0 ? kSide : ps2f::neg(kSide), 0, 0, ps2f::kOne};
    Boss body = brother::spawn(ctx, s, mine, offset, direction, static_cast<std::int32_t>(i));
    if (FoeRecord* foe = ctx.scene->at(s).foe()) foe->boss = Box<Boss>(std::move(body));
    slots[i] = s;
  }
  // 5.
  part.pattern_set = 1;
  part.pattern_position = 0;
  // 6.
  Boss duskel;
  duskel.def = boss_def(4);
  duskel.systems = systems::from_kinds(duskel.def->kinds);
  duskel.part = std::move(part);
  DuskelState* own = nullptr;
  for (auto& [k, system] : duskel.systems) {
    if (k == 3) own = dynamic_cast<DuskelState*>(system.owned.get());
  }
  if (own == nullptr) tovel::fatal("Duskel's def has it");
  BrothersState& holder = brothers_among(duskel.systems);
  HaskState& hask = hask_among(duskel.systems);
  own->list_flag = 0;
  // lend_brothers goes by these slots, so they have to be stored before it runs.
  holder.brothers.slots = slots;
  // 7.
  lend_brothers(holder.brothers, ctx);
  View view{*own, holder.brothers, hask};
  // The first pattern step gives acts to the brothers too, so they are lent just for it and are
  // back in their slots before setup returns.
  duskel.part.pattern_position = pattern_step(view, duskel.part, ctx, list_of(ctx, 1), 0);
  give_back_brothers(holder.brothers, ctx);
  return duskel;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

// Phase 11 has to run before phase 2, because brother::step looks up both brothers in the lent
// list, and phase 12 empties that list again. Phase 13 sweeps the pools of whatever entries are
// lent, so with none it does nothing.
void step_brothers(Brothers& brothers, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 11: lend_brothers(brothers, ctx); return;
    case 12: give_back_brothers(brothers, ctx); return;
    case 13:
      for (Brother& b : brothers.entries) b.body.part.pool.sweep();
      return;
    case 2: {
      View view{own_among(others), brothers, hask_among(others)};
      ps2f::Vec4 carry{};
      for (std::size_t i = 0; i < 2; ++i) carry = brother::step(part, view, i, ctx, carry);
      return;
    }
    default: return;
  }
}

std::uint16_t step_body(DuskelState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  // Other phases return 0 and change nothing.
  if (phase != 1) return 0;
  // 1.
  View view{state, brothers_among(others).brothers, hask_among(others)};
  // 2.
  const std::size_t before = ctx.notes.size();
  part.collect_notes(ctx, {});
  // before was read ahead of collect_notes, so just the notes that call added are moved to the
  // brothers.
  readdress_notes(ctx, view.brothers, before);
  // 3.
  part.track_target(ctx);
  // aim_only works on a copy of the aim fields. The image, distance and heading are written back,
  // but not the aim point.
  frame::AimRecord r{part.aim_point, part.aim_image, part.aim_distance, part.aim_heading};
  frame::aim_only(r, ctx);
  part.aim_image = r.image;
  part.aim_distance = r.distance;
  part.aim_heading = r.heading;
  // 4.
  step_stun(part);
  // 5.
  std::uint16_t hit = 0;
  // A mark on either brother counts as a mark on Duskel and replaces his own. brother::step clears
  // the brothers' marks in phase 2, so they have to be gathered here in phase 1.
  for (const Brother& b : view.brothers.entries) {
    if (ctx.scene->contains(b.word) && ctx.scene->at(b.word).event_mark != 0) {
      hit = 1;
      break;
    }
  }
  me(ctx).event_mark = hit;
  // 6.
  step_act(part, view, ctx);
  // 7.
  part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation != nullptr ? ctx.situation->defeat_value : 0));
  // 8.
  if (part.defeated != 0) raise_countdown(ctx, ctx.current);
  // 9.
  frame::move_part(part, ctx);
  part.view_follow(ctx);
  // 10.
  const std::int16_t countdown = break_countdown(ctx, ctx.current);
  // Read after the raise above, so the brothers get the same number Duskel now has. Slots without
  // a foe are skipped.
  for (const Brother& b : view.brothers.entries) {
    if (!ctx.scene->contains(b.word) || ctx.scene->at(b.word).foe() == nullptr) continue;
    if (FoeStats* stats = ctx.scene->shared_param_write(b.word)) stats->protect_break = countdown;
  }
  return static_cast<std::uint16_t>(countdown);
}

// Carries out the code at p and returns the position for the next call. In a list of 17, 15, -1,
// position 0 gives 17 and returns 1, position 1 gives 15 and returns 2, and position 2 starts over
// with 17 and returns 1.
std::int32_t pattern_step(View& view, BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t p) {
  Fight fight(view);
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  const auto size = static_cast<std::int64_t>(list.size());
  // Covers an empty list as well, so list[0] below is read only when it exists.
  if (p < 0 || p >= size) {
    part.pattern_code = 0;
    if (part.second_phase != 0) {
      set_act_each(part, view, ctx, 12, kHeld);
    } else {
      set_act_each(part, view, ctx, 0, kFree);
    }
    return p + 1;
  }
  std::int32_t code = list[static_cast<std::size_t>(p)];
  std::int32_t next = p + 1;
  if (code == -1) {
    code = list[0];
    next = 1;
  }
  part.pattern_code = code;
  const auto all = [&](std::int16_t act) {
    set_act_all(part, view, ctx, act, kHeld, true);
    return next;
  };
  // Here the brothers get their act directly. Through on_message a 15 would turn into the free act
  // 0.
  const auto split = [&](std::int16_t mine, std::int16_t theirs) {
    part.set_act(ctx, mine, kHeld, true);
    for (std::size_t i = 0; i < 2; ++i) {
      Brother& b = brother_at(view, i);
      as_slot(ctx, b.word, [&] { b.body.part.set_act(ctx, theirs, kHeld, true); });
    }
    return next;
  };
  switch (code) {
    // Both lead the brothers into brother::wave: act 13 as kind 1 in the second phase, act 4 as
    // kind 0 before it.
    case 1: return all(part.second_phase != 0 ? 13 : 4);
    case 9:
    case 11: return brothers_skill(view, part, ctx, list, code, p, next);
    case 10:
      set_act_each(part, view, ctx, 20, kHeld);
      // Code 10 takes up two words; the second is stepped over without being read here.
      return next + 1;
    case 15: return split(3, 15);
    case 16: return split(5, 15);
    case 17: return all(21);
    case 18: return all(6);
    case 19: return all(22);
    case 0:
    case 13:
    case 14:
      if (part.second_phase != 0) {
        set_act_each(part, view, ctx, 12, kHeld);
      } else {
        set_act_each(part, view, ctx, 0, kFree);
      }
      return next;
    default:
      if (code > 19) {
        if (part.second_phase != 0) {
          set_act_each(part, view, ctx, 12, kHeld);
        } else {
          set_act_each(part, view, ctx, 0, kFree);
        }
        return next;
      }
      // What is left, such as 2 to 8 and 12, goes to the general pattern code. It is given p, not
      // next, and its answer is the position to go on from.
      return boss::pattern::step(fight, part, ctx, list, p);
  }
}

std::int32_t next_pattern(View& view, BossPart& part, BattleCtx& ctx) {
  Fight fight(view);
  return boss::restart_pattern(fight, part, ctx, list_of(ctx, part.pattern_set));
}

// The brothers get the act through on_message, which may change the number and picks its own lock,
// so lock and animate reach just Duskel. Both brothers have to be lent.
void set_act_all(BossPart& part, View& view, BattleCtx& ctx, std::int16_t act, std::uint16_t lock, bool animate) {
  part.set_act(ctx, act, lock, animate);
  for (std::size_t i = 0; i < 2; ++i) brother::on_message(brother_at(view, i), ctx, act);
}

// Unlike set_act_all, this gives the brothers exactly the same act and lock as Duskel, each with
// his own slot current, and copes with any number of lent brothers.
void set_act_each(BossPart& part, View& view, BattleCtx& ctx, std::int16_t act, std::uint16_t lock) {
  part.set_act(ctx, act, lock, true);
  for (Brother& b : view.brothers.entries) {
    as_slot(ctx, b.word, [&] { b.body.part.set_act(ctx, act, lock, true); });
  }
}

// The Brothers argument goes unused here and in set_act below, because view_ already refers to
// them.
void Fight::recover(BossPart&, Brothers&, BattleCtx& ctx) { enable_brothers(view_, ctx); }
void Fight::set_act(BossPart& part, Brothers&, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) {
  set_act_all(part, view_, ctx, act, mode, animate);
}
void Fight::restart_pattern(BossPart& part, BattleCtx& ctx) { (void)next_pattern(view_, part, ctx); }
void Fight::start_super(BossPart& part, BattleCtx& ctx) {
  // The super list is started from its first word at once; part.pattern_set is not changed here,
  // and next_pattern goes by that.
  view_.own.list_flag = 1;
  part.pattern_position = pattern_step(view_, part, ctx, list_of(ctx, 2), 0);
}
std::int32_t Fight::step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) {
  return pattern_step(view_, part, ctx, list, position);
}
void Fight::set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) {
  set_act_all(part, view_, ctx, act, mode, animate);
}

}  // namespace tovel::battle::duskel
