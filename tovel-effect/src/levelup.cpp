// The level-up sign and its generators.
#include "tovel/effect/levelup.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/hit.h"
#include "tovel/effect/world.h"

namespace tovel::effect::levelup {
namespace {

// Puts a sign over a character and sends out generators and a sound at set ages. start fills a
// free element, step fades and bounces it, and late_step ends it when the character no longer
// qualifies or else fires what is due. They share the element: marked_chara names the character,
// anchor holds its position and offset.z the height above it.
constexpr std::uint32_t kTwenty = 0x41A00000u;  // 20.0
constexpr std::uint32_t kTen = 0x41200000u;     // 10.0
constexpr std::uint32_t kThree = 0x40400000u;   // 3.0
constexpr std::int16_t kLife = 80;
constexpr std::uint64_t kDepthTest = 0x10000u;

void rise(EffectCx& cx, std::size_t row, const Element& e, std::uint32_t raise) {
  particle::Generator g = kinds::row_generator(cx, row, "the level-up");
  kinds::attach_to_chara(g, std::uint32_t(e.marked_chara), raise);
  cx.particles.add_generator(g);
}

}  // namespace

StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara) {
  const auto slot = pool.free_slot();
  // A full pool answers with its slot count, an index that fits no slot.
  if (!slot) return {false, pool.slots.size()};
  // The reset must come first, as the fields below are set on top of it.
  pool.reset_slot(cx, *slot, kSign);
  Element& e = pool.at(*slot);
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = cx.host.chara_position(chara);
  // A height of 180.0 gives an offset of 200.0.
  e.offset.z = ps2f::add(kTwenty, cx.host.chara_height(chara));
  e.work[2] = kTen;
  e.words[2] = 0;
  e.life = kLife;
  if (auto* box = std::get_if<SpriteDrawable>(&e.drawable)) box->sprite.test_word &= ~kDepthTest;
  e.own_priority_flag = 1;
  e.own_priority = kLayer;
  return {true, *slot};
}

bool step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const ps2f::Vec4 eye = cx.host.view().eye;
  hit::fade_after(e, kShows, kThree);
  if (e.age < kShows) return false;
  if (e.marked == 1 && cx.host.chara_flag(std::uint32_t(e.marked_chara)))
    e.anchor = cx.host.chara_position(std::uint32_t(e.marked_chara));
  // A copy is raised, so the offset does not pile up in the anchor.
  ps2f::Vec4 p = e.anchor;
  p.z = ps2f::add(p.z, e.offset.z);
  hit::camera_bounce(e, p, eye, cx.marks.value);
  return false;
}

void late_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const auto chara = std::uint32_t(e.marked_chara);
  if (e.marked != 1 || !cx.host.chara_flag(chara)) {
    e.dead = 1;
    return;
  }
  const std::uint32_t state = cx.host.chara_state(chara);
  // States 0 and 5 let the sign go on; another ends it before this age's generators.
  if (state != 0 && state != 5) {
    e.dead = 1;
    return;
  }
  // Ages are matched exactly, so an age that is stepped over loses its generators.
  switch (e.age) {
    case 0: rise(cx, 222, e, e.offset.z); break;
    case 15: rise(cx, 223, e, e.offset.z); break;
    case 25: rise(cx, 224, e, e.offset.z); break;
    case 40:
      rise(cx, 225, e, 0);
      rise(cx, 226, e, 0);
      break;
    case 50: kinds::sound_at(cx, e.anchor, kSound); break;
    default: break;
  }
}

void add_starts(KindStarts& table) {
  table["levelup::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    return pool ? start(*pool, cx, kinds::CallWords(call).at(0)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  table[kSign].kind = step;
  table[kSign].after = late_step;
}

}  // namespace tovel::effect::levelup
