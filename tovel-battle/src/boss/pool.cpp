// The boss object pool: allocation, the lifetime table, the lazy sweep and the kind steps
// that take each state out of its entry while it runs, so a step may spawn into the same
// pool.
#include "tovel/battle/boss/pool.h"

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/scene.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

constexpr std::uint32_t kPoolOne = 0x3F800000u;

// Frames of age after which a stateless object of the type is gone; 0 for types that do
// not age out.
std::int64_t lifetime(const PoolBlueprint& blueprint) {
  switch (blueprint.type()) {
    case 0:
    case 1:
      return 45;
    case 2:
      // Word 1 chooses between the two lifetimes; step_kind6 spawns this type with the word at 1
      // and so gets 71.
      return blueprint.blueprint_word(1) == 1 ? 71 : 91;
    case 3: {
      // The words are the spawner's; a wild pair must not overflow.
      const std::int64_t first = static_cast<std::int32_t>(blueprint.blueprint_word(1));
      const std::int64_t second = static_cast<std::int32_t>(blueprint.blueprint_word(2));
      // With words 5 and 30 this is 30 + 2 * 10 + 3 = 53. The halving drops the remainder, so 4 in
      // place of 5 gives 43.
      return second + (first - 1) / 2 * 10 + 3;
    }
    case 4:
    case 5:
    case 12:
      return 20;
    case 6:
      return 123;
    case 7:
      return 120;
    case 16:
    case 36:
      return 72;
    default:
      return 0;
  }
}

void append_vec(std::vector<std::uint32_t>& out, const ps2f::Vec4& v) {
  out.insert(out.end(), {v.x, v.y, v.z, v.w});
}

cmd::ObjectSpawned announcement(const PoolBlueprint& blueprint, std::int32_t index, const ps2f::Vec4& position,
                                const ps2f::Vec4& second) {
  cmd::ObjectSpawned c;
  c.description = blueprint.bytes;
  c.description_word = blueprint.word;
  c.pool_index = index;
  c.position = position;
  c.rotation = second;
  return c;
}

}  // namespace

// Word n sits at byte 4n, little-endian. Word 0 is refused because its first byte is the type,
// which is set through of_type.
std::uint32_t PoolBlueprint::blueprint_word(std::size_t n) const {
  if (n < 1 || n > 15) tovel::fatal("a pool blueprint word past the blueprint");
  return le::u32(bytes.data() + 4 * n);
}

void PoolBlueprint::set_blueprint_word(std::size_t n, std::uint32_t value) {
  if (n < 1 || n > 15) tovel::fatal("a pool blueprint word past the blueprint");
  le::store32(bytes.data() + 4 * n, value);
}

PoolBlueprint PoolBlueprint::of_type(std::uint8_t type) {
  PoolBlueprint s;
  s.bytes[0] = type;
  return s;
}

// Type 8 lives by its fade and not by its age. Word 2 is the float taken off each time, so from
// 1.0 at 0.25 a step the fade is 0 after four steps and the fifth ends it. Other types end when
// the age reaches their lifetime, and the entry itself is freed by the next sweep.
void PoolObject::age_step() {
  ++age;
  if (blueprint.type() == 8) {
    fade = ps2f::sub(fade, blueprint.blueprint_word(2));
    if (ps2f::order_key(fade) < 0) alive = 0;
    return;
  }
  const std::int64_t life = lifetime(blueprint);
  if (life != 0 && age >= life) alive = 0;
}

bool CueTimer::same(const PoolState& other) const {
  // The cast gives null for a state of another class, which then counts as different.
  const auto* o = dynamic_cast<const CueTimer*>(&other);
  return o && buffer == o->buffer && ramp == o->ramp && position == o->position;
}

void CueTimer::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(static_cast<std::uint32_t>(buffer.size()));
  for (const ps2f::Vec4& s : ramp.spins) append_vec(out, s);
  out.insert(out.end(), {ramp.last_level, ramp.last_value, static_cast<std::uint32_t>(ramp.steps), ramp.value,
                         ramp.speed, ramp.level, ramp.rise, ramp.hold_frames, ramp.fall, ramp.phase, ramp.done});
  append_vec(out, position);
}

bool EffectRecordState::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const EffectRecordState*>(&other);
  return o && sub_kind == o->sub_kind && record == o->record;
}

void EffectRecordState::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(sub_kind);
  if (record) record.get()->append_words(out);
}

PoolObject& ObjectPool::at(std::size_t i) {
  if (i >= size()) tovel::fatal("a pool index past the pool");
  return own_entries()[i];
}

const PoolObject& ObjectPool::at(std::size_t i) const {
  if (i >= size()) tovel::fatal("a pool index past the pool");
  return (*entries_)[i];
}

// The caller must pass an entry in use, because used_ drops by one regardless and alloc relies on
// it to tell a full pool. The other fields stay as they were until alloc resets them.
void ObjectPool::free_entry(PoolObject& o) {
  o.state.reset();
  o.kind = kPoolFree;
  --used_;
}

// Takes the lowest free index and starts the object stateless; spawn gives it a kind and state
// afterwards. A full pool answers -1.
std::int32_t ObjectPool::alloc(const PoolBlueprint& blueprint) {
  Entries& entries = own_entries();
  // A full pool has no free entry to look for (a boss's own soak asks one every frame).
  if (used_ >= entries.size()) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PoolObject& o = entries[i];
    if (o.kind != kPoolFree) continue;
    o.state.reset();
    o.kind = kPoolStateless;
    ++used_;
    o.blueprint = blueprint;
    o.age = 0;
    o.fade = kPoolOne;
    o.alive = 1;
    return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t ObjectPool::spawn_at(BattleCtx& ctx, const PoolBlueprint& blueprint, const ps2f::Vec4& position,
                                  const ps2f::Vec4& second) {
  const std::int32_t index = alloc(blueprint);
  // The announcement goes out even when the pool was full, with -1 as its index.
  ctx.push_command(announcement(blueprint, index, position, second));
  return index;
}

std::int32_t ObjectPool::spawn(BattleCtx& ctx, std::int64_t kind, const PoolBlueprint& blueprint,
                               std::unique_ptr<PoolState> state, const ps2f::Vec4& position,
                               const ps2f::Vec4& second) {
  if (kind < 0 || kind > 9 || !state) tovel::fatal("a pool state of no kind");
  const std::int32_t index = alloc(blueprint);
  // If no entry was free, the state is destroyed on return, since nothing took it over.
  if (index >= 0) {
    PoolObject& o = entry(static_cast<std::size_t>(index));
    o.kind = kind;
    o.state = PoolBox(std::move(state));
  }
  ctx.push_command(announcement(blueprint, index, position, second));
  return index;
}

void ObjectPool::sweep() {
  if (used_ == 0) return;
  for (PoolObject& o : own_entries()) {
    if (o.kind == kPoolFree) continue;
    // An object that died since the last sweep is freed here, so until then it still takes up a
    // place in the pool.
    if (o.alive == 0) {
      free_entry(o);
      continue;
    }
    // Objects with a state age here as well. What that does to alive can be undone by put_back
    // when it is told not to keep it.
    o.age_step();
  }
}

// Returns a state to its entry after its step. The entry is looked up again by index because the
// step may have freed it or changed it in the meantime.
void ObjectPool::put_back(std::size_t i, std::int64_t kind, PoolBox state, bool keep, bool keep_alive) {
  PoolObject& o = entry(i);
  // Freed during its own step: the state that came back goes with it.
  if (o.kind == kPoolFree) return;
  // Whatever was installed meanwhile gives way to the object's own state.
  o.state = std::move(state);
  o.kind = kind;
  // With keep_alive, an object already marked dead stays dead even if its step wants to go on.
  // Without it the step's answer alone decides, and an object that aged out is brought back to 1.
  o.alive = keep_alive ? (keep ? o.alive : 0) : (keep ? 1 : 0);
}

void ObjectPool::step_kind0(BattleCtx& ctx, bool keep_alive, EffectObjectByteStep effect_object) {
  step_each(0, keep_alive, [&](PoolState& state, std::size_t i) {
    const PoolBlueprint& blueprint = entry(i).blueprint;
    // Blueprints of other types, and a call with no step given, leave the object as it is and keep
    // it.
    if (blueprint.type() != 9 || effect_object == nullptr) return true;
    return effect_object(state, blueprint.bytes[1], blueprint.blueprint_word(1), ctx);
  });
}

// Steps several kinds in a single pass, choosing the function by kind. A kind with no function
// here is kept untouched, so its own step can deal with it.
void ObjectPool::step_zenthra(BossPart& part, BattleCtx& ctx, bool keep_alive, const ZenthraSteps& steps) {
  step_all(keep_alive, [&](std::int64_t kind, PoolState& state, std::size_t i) {
    const EffectObjectStep step = kind == 1   ? steps.kind1
                                  : kind == 2 ? steps.kind2
                                  : kind == 3 ? steps.magic_ball
                                  : kind == 4 ? steps.hell
                                              : nullptr;
    if (step == nullptr) return true;
    // The hell keeps the entry's index and a value of the context as its two values.
    PartEffectHost host(part, ctx, static_cast<std::int32_t>(i), ctx.settings.report_word, steps.hit);
    return step(state, host);
  });
}

void ObjectPool::step_kind5(BattleCtx& ctx, bool keep_alive) {
  step_each(5, keep_alive, [&](PoolState& state, std::size_t) {
    auto* timer = dynamic_cast<CueTimer*>(&state);
    if (timer == nullptr) tovel::fatal("a kind-5 object without its cue timer");
    // A cue is pushed only on the steps where the ramp says so, with its value cut to an integer.
    // The object lasts until the ramp is done.
    if (timer->ramp.step()) ctx.push_command(cmd::CueAt{timer->position, ps2f::to_i32(timer->ramp.value)});
    return timer->ramp.done == 0;
  });
}

void ObjectPool::step_kind6(BattleCtx& ctx, bool keep_alive, const EffectRecordSteps& steps,
                            ps2f::Vec4* trail_point) {
  step_each(6, keep_alive, [&](PoolState& state, std::size_t) {
    auto* effect = dynamic_cast<EffectRecordState*>(&state);
    if (effect == nullptr) tovel::fatal("a kind-6 object without its effect record");
    // Any sub-kind other than 0 or 1 takes the spark step.
    const EffectRecordStep step = effect->sub_kind == 0   ? steps.trail
                                  : effect->sub_kind == 1 ? steps.effect
                                                          : steps.spark;
    if (step == nullptr || !effect->record) return true;
    BattleCtxHost host(ctx);
    const EffectStepAnswer answer = step(*effect->record.get(), host);
    if (answer.point) {
      if (effect->sub_kind == 0) {
        // Each trail that answers with a point overwrites the last, so the caller is left with the
        // point of the final one stepped.
        if (trail_point != nullptr) *trail_point = *answer.point;
      } else if (effect->sub_kind == 1) {
        // An effect's point becomes a new stateless object in the same pool. That is possible in
        // the middle of the pass because the state being stepped is out of its entry.
        PoolBlueprint blueprint = PoolBlueprint::of_type(2);
        blueprint.set_blueprint_word(1, 1);
        spawn_at(ctx, blueprint, *answer.point, {0, 0, 0, kPoolOne});
      }
    }
    return answer.keep;
  });
}

void ObjectPool::step_kind7(BattleCtx& ctx, bool keep_alive, PoolStep veyla) {
  // Without a step function the objects are kept and not ended; the kind 8 and 9 steps do the
  // same.
  step_each(7, keep_alive, [&](PoolState& state, std::size_t i) { return veyla ? veyla(state, entry(i), ctx) : true; });
}

void ObjectPool::step_kind8(BattleCtx& ctx, bool keep_alive, PoolStep kormat) {
  step_each(8, keep_alive,
            [&](PoolState& state, std::size_t i) { return kormat ? kormat(state, entry(i), ctx) : true; });
}

// The same pass as the other step_kind8, for steps that also need the boss part that owns the
// pool.
void ObjectPool::step_kind8(BattleCtx& ctx, bool keep_alive, BossPart& owner, OwnedPoolStep kormat) {
  step_each(8, keep_alive,
            [&](PoolState& state, std::size_t i) { return kormat ? kormat(state, entry(i), ctx, owner) : true; });
}

void ObjectPool::step_kind9(BattleCtx& ctx, bool keep_alive, BossPart& owner, ulvareth::third::ThirdForm* third,
                            SmallPoolStep small) {
  step_each(9, keep_alive, [&](PoolState& state, std::size_t i) {
    // The entry index goes along as well, so the step can tell which pool object it is working on.
    return small ? small(state, entry(i), ctx, owner, static_cast<std::int32_t>(i), third) : true;
  });
}

}  // namespace tovel::battle
