// Skill starts: the burst, the rings, the waiter and the circle.
#include "tovel/effect/skillstart.h"

#include <bit>

#include <fmt/format.h>

#include "kind_common.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::skillstart {
namespace {

// Turns a skill start into elements of a shared pool, then resizes and fades them frame by frame.
// start_2 sets off a particle burst, rings, a sound and a waiter element; when the waiter's age
// reaches its life, step_waiter starts the circle. What a start decides reaches the later steps
// inside the element, in life, variant, offset, work and words, so both sides must agree on those
// fields. Sizes and alphas are 32-bit float patterns handled through ps2f, so plain integer
// arithmetic on them would be wrong.
constexpr std::uint32_t kTwo = 0x40000000u, kFive = 0x40A00000u, kFifteen = 0x41700000u;
constexpr std::size_t kMask = 0, kMode = 1;             // of `work`
constexpr std::size_t kTargetKind = 0, kTarget = 1;     // of `words`
constexpr std::uint32_t kSoundA = 104, kSoundB = 159;
// The circle's palette goes to its sprite, not to the element's swap.
constexpr PaletteTable kNoPalettes{};

std::size_t column(const Element& e) {
  if (e.variant >= 2) fatal(fmt::format("a skill start's variant {} lies past its two columns", e.variant));
  return e.variant;
}

// start + f × (end - start) / T.
std::uint32_t size_at(std::uint32_t start, std::uint32_t end, const Element& e) {
  // With start 10, end 50, life 20 and age 5 this is 10 + 5 × 40 / 20 = 20. The life must not be
  // 0, and an age past the life runs on beyond end.
  return ps2f::add(start, ps2f::div(ps2f::mul(ps2f::from_i32(e.age), ps2f::sub(end, start)), ps2f::from_i32(e.life)));
}

// In over `in` frames (f / divisor), then out over the last `out`.
std::uint32_t ring_alpha(const Element& e, std::int32_t in, std::uint32_t divisor, std::int32_t out,
                         std::uint32_t out_f) {
  const std::int32_t f = e.age, t = e.life;
  // The rings pass a divisor one less than in, so the rise ends full: with in 3 and divisor 2.0,
  // frames 0, 1 and 2 give 0, 0.5 and 1.
  if (f < in) return ps2f::div(ps2f::from_i32(f), divisor);
  if (f < t - out) return ps2f::kOne;
  // With life 20 and out 15, frame 5 still gives 15/15 and frame 6 gives 14/15. Past the life t -
  // f is negative, so the alpha is held at 0.
  const std::uint32_t a = ps2f::div(ps2f::from_i32(t - f), out_f);
  return ps2f::lt(a, 0) ? 0 : a;
}

struct Palette {
  bool found = false;
  std::uint64_t file = 0;
  std::uint32_t from = 0, to = 0;
};

Palette palette_of(EffectCx& cx, const PaletteTable& table, std::uint32_t mask) {
  const std::uint32_t entry = table[element_slot(mask)];
  // A 0 entry stands for no palette, which is how kNoPalettes turns the swap off. Entry 7 is the
  // source palette shared by the whole table; slots 0 to 6 hold the targets.
  if (entry == 0) return {};
  const auto& objects = cx.files.particle_tables.objects;
  if (entry >= objects.size() || table[7] >= objects.size()) return {};
  const auto& from = objects[table[7]];
  const auto& to = objects[entry];
  if (!from.present || !to.present) return {};
  return {true, to.file, from.object, to.object};
}

const PaletteTable& table_of(std::uint32_t id) {
  switch (id) {
    case kExecRing: return kExecPalettes;
    case kForceRing2: return kForce2Palettes;
    case kCircle1: return kCircle1Palettes;
    case kCircle0: return kCircle0Palettes;
    default: return kForcePalettes;
  }
}

}  // namespace

// Bits 2 to 7 give slots 0 to 5: 0x10 is bit 4 and gives 2. No bit, or several as in 0x0C, gives
// 6, so the result stays within 0 to 6 for any mask.
std::size_t element_slot(std::uint32_t mask) {
  const std::uint32_t m = mask & 0xFCu;
  return std::popcount(m) == 1 ? std::size_t(std::countr_zero(m) - 2) : 6;
}

// The result speaks for the waiter alone; a ring that found no slot is not reported. height_flag
// has to be 0 or 1, since the rings take it as their variant and column refuses 2 and above.
StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t base_row, std::uint32_t mask,
                    std::uint32_t mode, bool force_rings, std::uint32_t height_flag) {
  // 1. and 2. The burst on the character, raised to its head when asked.
  const std::uint32_t height = cx.host.chara_height(chara);
  // base_row opens a run of seven rows, one per element slot: mask 0x08 takes base_row + 1, a mask
  // without a single element base_row + 6.
  particle::Generator g = kinds::row_generator(cx, std::size_t(base_row) + element_slot(mask), "a skill start");
  kinds::attach_to_chara(g, chara, height_flag != 0 ? height : 0);
  cx.particles.add_generator(g);
  // 3. The execution ring.
  const ps2f::Vec4 head{0, 0, height, 0};
  start(pool, cx, kExecRing, 20, chara, head, mask, height_flag, kExecPalettes);
  // 4. The circle's waiter.
  StartResult waiter{false, pool.slots.size()};
  if (const auto slot = pool.free_slot()) {
    pool.reset_slot(cx, *slot, height_flag == 0 ? kWaiter : kHighWaiter);
    Element& e = pool.at(*slot);
    e.position = cx.host.chara_position(chara);
    e.life = 7;
    e.work[kMask] = mask;
    e.work[kMode] = mode;
    e.offset = head;
    e.words[kTargetKind] = 1;
    e.words[kTarget] = chara;
    waiter = {true, *slot};
  }
  // 5. The force rings.
  if (force_rings) {
    start(pool, cx, kForceRing2, 30, chara, std::nullopt, mask, height_flag, kForce2Palettes);
    start(pool, cx, kForceRing, 30, chara, std::nullopt, mask, height_flag, kForcePalettes);
  }
  // 6. The sound of the character's kind.
  const ps2f::Vec4 at = cx.host.chara_position(chara);
  const std::uint32_t flags = cx.host.chara_flags(chara);
  if (flags & 0x700000Fu) kinds::sound_at(cx, at, kSoundA);
  else if (flags & 0xE0u) kinds::sound_at(cx, at, kSoundB);
  return waiter;
}

StartResult start(Elements& pool, EffectCx& cx, EffectId id, std::int16_t timer, std::uint32_t chara,
                  const std::optional<ps2f::Vec4>& offset, std::uint32_t mask, std::uint32_t variant,
                  const PaletteTable& table) {
  const auto slot = pool.free_slot();
  // A full pool gives the slot count as the slot, one past the last, so started must be checked
  // before the slot is used.
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, id);
  const Palette p = palette_of(cx, table, mask);
  Element& e = pool.at(*slot);
  e.life = timer;
  // Capped, not cut: 256 becomes 255 and is refused by column, where a bare cast would make it 0
  // and let it pass.
  e.variant = std::uint8_t(std::min<std::uint32_t>(variant, 0xFF));
  e.work[kMask] = mask;
  if (offset) e.offset = *offset;
  e.position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
  if (p.found) e.clut_swap = {1, p.from, p.to};
  return {true, *slot};
}

StartResult start_circle(Elements& pool, EffectCx& cx, EffectId id, std::uint32_t chara, const ps2f::Vec4& offset,
                         std::uint32_t mask, std::uint32_t variant, const PaletteTable& table) {
  const StartResult r = start(pool, cx, id, 25, chara, offset, mask, variant, kNoPalettes);
  if (!r.started) return r;
  const Palette p = palette_of(cx, table, mask);
  // build_sprite_quad heeds the override only when the low bit of palette_override is set and
  // override_file is the sprite's own file, so a palette from another file changes nothing.
  if (auto* s = std::get_if<SpriteDrawable>(&pool.at(r.slot).drawable); s && p.found) {
    s->sprite.palette_override = 1;
    s->sprite.override_file = p.file;
    s->sprite.override_palette = p.to;
  }
  return r;
}

bool step_exec_ring(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::size_t v = column(e);
  const auto& t = cx.tasks.tables.exec_ring;
  e.position.z = ps2f::add(e.position.z, e.offset.z);
  const std::uint32_t size = size_at(t[v], t[2 + v], e);
  e.scale.x = e.scale.y = e.scale.z = size;
  e.alpha = ring_alpha(e, 3, kTwo, 15, kFifteen);
  return false;
}

bool step_force_ring(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::size_t v = column(e);
  const auto& t = cx.tasks.tables.force_ring;
  e.scale.x = e.scale.y = size_at(t[v], t[2 + v], e);
  e.alpha = ring_alpha(e, 6, kFive, 15, kFifteen);
  return false;
}

bool step_force_ring_2(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::size_t v = column(e);
  const auto& t = cx.tasks.tables.force_ring2;
  e.scale.x = e.scale.y = size_at(t[v], t[2 + v], e);
  e.scale.z = size_at(t[4 + v], t[6 + v], e);
  e.alpha = ring_alpha(e, 6, kFive, 15, kFifteen);
  return false;
}

bool step_circle(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::size_t v = column(e);
  const auto& t = cx.tasks.tables.circle;
  const auto& fade = cx.tasks.tables.circle_fade;
  e.position.z = ps2f::add(e.position.z, e.offset.z);
  const std::uint32_t size = size_at(t[v], t[2 + v], e);
  if (auto* s = std::get_if<SpriteDrawable>(&e.drawable)) s->sprite.scale_x = s->sprite.scale_y = size;
  const std::int32_t in = fade[v], out = fade[2 + v];
  // The rise includes frame in itself: with in 5, frame 2 gives 0.4 and frame 5 gives 1.
  // Afterwards ring_alpha gets 0 for in, which leaves just its hold and its fall.
  if (e.age <= in) e.alpha = ps2f::div(ps2f::from_i32(e.age), ps2f::from_i32(in));
  else e.alpha = ring_alpha(e, 0, ps2f::kOne, out, ps2f::from_i32(out));
  return false;
}

void step_waiter(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::uint32_t chara = e.words[kTarget];
  if (e.words[kTargetKind] != 1 || !cx.host.chara_flag(chara)) {
    e.dead = 1;
    return;
  }
  // Testing for equality keeps later frames from starting a second circle; if the pool is full on
  // this frame, the circle is not tried again.
  if (e.age != std::uint16_t(e.life)) return;
  const bool mode = e.work[kMode] != 0;
  // start_circle resets another slot of the same pool and hands the offset on by reference, so its
  // arguments come from a copy, not from the pool.
  const Element waiter = e;
  start_circle(pool, cx, mode ? kCircle1 : kCircle0, chara, waiter.offset, waiter.work[kMask],
               waiter.effect_id == kHighWaiter ? 1 : 0, mode ? kCircle1Palettes : kCircle0Palettes);
}

void add_starts(KindStarts& table) {
  table["skillstart::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start_2(*pool, cx, a.at(0), a.at(1), a.at(2), a.at(3), a.at(4) != 0, a.at(5)) : StartResult{};
  };
  table["skillstart::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    if (!pool) return StartResult{};
    // Word 2 must be exactly 1 for the vector at word 7 to be read. Word 3 picks the palette table
    // by an effect id of its own, separate from the id started.
    const std::optional<ps2f::Vec4> offset = a.at(2) == 1 ? std::optional(a.vec(7)) : std::nullopt;
    return start(*pool, cx, EffectId(a.at(0)), std::int16_t(a.at(1)), a.at(4), offset, a.at(5), a.at(6),
                 table_of(a.at(3)));
  };
}

void add_steps(StepTable& table) {
  table[kExecRing].kind = step_exec_ring;
  table[kForceRing].kind = step_force_ring;
  table[kForceRing2].kind = step_force_ring_2;
  table[kCircle1].kind = step_circle;
  table[kCircle0].kind = step_circle;
  table[kTableIds - 1 + 12].after = step_waiter;
  table[kTableIds - 1 + 13].after = step_waiter;
}

}  // namespace tovel::effect::skillstart

namespace tovel::effect {

void resend_owner_request(EffectCx& cx, std::uint32_t owner) {
  const SpellCast* c = cx.tasks.find_cast(owner);
  if (c == nullptr || c->live != 1) return;
  // The same eleven words in the same order as spell::push_hit, with owner in place of the cast's
  // id, so the two layouts must change together.
  push_request(cx, HostRequest{{c->caster_flag, c->caster, c->target_flag, c->target, owner, c->aim.x, c->aim.y,
                                c->aim.z, c->aim.w, c->target_flags, std::uint32_t(c->spell)}});
}

}  // namespace tovel::effect
