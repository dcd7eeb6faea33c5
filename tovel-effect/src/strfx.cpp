// The cut-scene flash, the spawner and its rings.
#include "tovel/effect/strfx.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/arrival.h"
#include "tovel/effect/files.h"
#include "tovel/effect/hit.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::strfx {
namespace {

// Starts and steps the cut-scene flash. A call through the start table reaches start, which places
// up to three independent elements and reports the slot of the second. Each later step looks at an
// element's id and passes it to the arrival or hit module or to the spawner here, which puts out
// three children and then one particle generator by its age. Slots come from the shared pool, so
// each placement has to cope with a full one.
constexpr std::uint32_t kTwenty = 0x41A00000u;  // 20.0

// The own-priority flag is ORed in; the priority is taken only with bit 0.
void take_priority(Element& e, std::uint16_t flag, std::uint16_t priority) {
  e.own_priority_flag |= flag;
  // Without bit 0 the element keeps the priority it had after its reset, even if other flag bits
  // were set.
  if (flag & 1u) e.own_priority = priority;
}

// Keeps only the object's index; the file it was found in is dropped.
std::optional<std::int32_t> particle_object(EffectCx& cx, std::string_view name) {
  const auto found = cx.files.find_object("particle", name);
  if (!found) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> place(Elements& pool, EffectCx& cx, EffectId id, const ps2f::Vec4& position,
                                 std::uint16_t flag, std::uint16_t priority) {
  const auto slot = pool.free_slot();
  if (!slot) return std::nullopt;
  // The reset comes first, since it prepares the slot for the id and the fields set below must
  // survive it.
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  take_priority(e, flag, priority);
  e.position = position;
  return slot;
}

// Works purely from age: a child at 0, 3 and 6, the generator at 10, and nothing at other ages.
void step_spawner(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& s = pool.at(i);
  if (s.age == 0 || s.age == 3 || s.age == 6) {
    const auto slot = pool.free_slot();
    // With the pool full this child is left out; the next is tried at its own age.
    if (!slot) return;
    pool.reset_slot(cx, *slot, kChild);
    const std::uint32_t r = cx.host.random();
    Element& c = pool.at(*slot);
    // Fetched again after the reset, so the copies below do not rely on the earlier reference.
    const Element& spawner = pool.at(i);
    c.life = 40;
    c.position_link = {link::kPosition, 0xFFFF, -1, i};  // rides on the spawner
    c.offset.z = ps2f::add(kTwenty, spawner.offset.z);
    c.scale = {0, 0, 0, ps2f::kOne};
    // The mask keeps six bits, giving 64 possible angles in steps of 0x100.
    c.rotation = {0, 0, chara::world_angle_to_radians(std::int32_t(r & 0x3F00u)), ps2f::kOne};
    if (spawner.own_priority_flag != 0) {
      // Stored as plain 1 whatever bits the spawner's flag holds, whereas the generator below
      // receives the flag unchanged.
      c.own_priority_flag = 1;
      c.own_priority = spawner.own_priority;
    }
    return;
  }
  if (s.age == 10) {
    particle::Generator g = kinds::row_generator(cx, kGeneratorRow, "the cut-scene spawner");
    g.position = s.position;
    // The generator is given a position but no link here, so the spawner's own z offset is added
    // by hand.
    g.position.z = ps2f::add(g.position.z, s.offset.z);
    g.priority_flag = s.own_priority_flag;
    g.priority = s.own_priority;
    cx.particles.add_generator(g);
  }
}

}  // namespace

StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                  std::uint16_t priority_flag, std::uint16_t priority) {
  // 1. The glow, its palette swapped when the particle file has the swap.
  if (const auto first = place(pool, cx, 0, position, priority_flag, priority)) {
    // Null when the element's drawable is not a sprite, in which case the palette is left alone.
    if (auto* s = std::get_if<SpriteDrawable>(&pool.at(*first).drawable)) {
      const auto found = cx.files.find_object("particle", "CLT_x007c1");
      s->sprite.palette_override = found ? 1 : 0;
      if (found) {
        s->sprite.override_file = found->first;
        s->sprite.override_palette = std::uint32_t(found->second);
      }
    }
  }
  // 2. The flash proper, in its palette pair when both halves are there.
  const auto second = place(pool, cx, 1, position, priority_flag, priority);
  if (second) {
    Element& e = pool.at(*second);
    e.life = 15;
    e.rotation = rotation;
    e.rotation_order = 0;
    const auto base = particle_object(cx, "CLT_x037");
    const auto swap = particle_object(cx, "CLT_x037c1");
    // The first word is 1 only if both palettes were found. A missing one is stored as 0, so the
    // indices mean something only while that word is set.
    e.clut_swap = {base && swap ? 1u : 0u, std::uint32_t(base.value_or(0)), std::uint32_t(swap.value_or(0))};
  }
  // 3. The sparks.
  if (const auto third = place(pool, cx, kHit, position, priority_flag, priority)) pool.at(*third).rotation = rotation;
  // Success depends on the second element alone: the others may be missing. The slot count, one
  // past the last valid slot, stands for no slot.
  if (!second) return {false, pool.slots.size()};
  return {true, *second};
}

// An id other than these three gets no work here.
void step(Elements& pool, EffectCx& cx, std::size_t i) {
  const EffectId id = pool.at(i).effect_id;
  if (id == kChild) arrival::step_ring(pool, cx, i);
  else if (id == kHit) hit::spark_step_2(pool, cx, i);
  else if (id == kSpawner) step_spawner(pool, cx, i);
}

void add_starts(KindStarts& table) {
  // Words 0 to 3 are the position, 4 to 7 the rotation, and 8 and 9 the flag and priority cut to
  // 16 bits. Without a pool nothing is placed and a default result is returned.
  table["strfx::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start(*pool, cx, a.vec(0), a.vec(4), std::uint16_t(a.at(8)), std::uint16_t(a.at(9))) : StartResult{};
  };
}

// Fills the after function of the row that stream_steps names strfx::step.
void add_steps(StreamSteps& stream) { stream.strfx.after = step; }

}  // namespace tovel::effect::strfx
