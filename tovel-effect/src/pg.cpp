// The pg mark's generators.
#include "tovel/effect/pg.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"

namespace tovel::effect::pg {
namespace {

// Adds particle generators to a marked character at two ages of an element: rows 126 and 127 at
// age 12, row 128 at age 30. Each is attached at half the character's height, read when the
// generator is made.
constexpr std::uint32_t kHalf = 0x3F000000u;  // 0.5

void rise(EffectCx& cx, std::size_t row, std::uint32_t chara) {
  particle::Generator g = kinds::row_generator(cx, row, "the pg mark");
  kinds::attach_to_chara(g, chara, ps2f::mul(kHalf, cx.host.chara_height(chara)));
  cx.particles.add_generator(g);
}

}  // namespace

void late_step(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  if (e.marked != 1) return;
  const auto chara = std::uint32_t(e.marked_chara);
  // The tests are for equality, so an age that skips 12 or 30 skips its generators too.
  if (e.age == 12) {
    rise(cx, 126, chara);
    rise(cx, 127, chara);
  } else if (e.age == 30) {
    rise(cx, 128, chara);
  }
}

void add_steps(StepTable& table) { table[kTableIds - 1 + 7].after = late_step; }

}  // namespace tovel::effect::pg
