// The upheaval's fragments: the two scatterers, the model swap and the fade.
#include <variant>

#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::upheaval {
namespace {

// Floats are kept as raw bit patterns for ps2f arithmetic: 0x42C80000 is 100 and 0x40A00000 is 5.
constexpr std::uint32_t kHundred = 0x42C80000u, kFiveF = 0x40A00000u, kPieceScale = 0x3E99999Au;  // 0.3

// Only the low 16 bits count and they are read as signed, so unsigned sums may wrap freely: 0xC000
// becomes -16384.
std::uint32_t radians(std::uint32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle & 0xFFFFu)); }

// The launch of one fragment from its word: a direction in a cone about -y turned by
// the rotation, a speed trimmed by up to half, and a spin.
void launch(Element& e, std::uint32_t w, const ps2f::Vec4& rotation, std::uint32_t speed) {
  const std::uint32_t x = w >> 3;
  // Bits 2 to 7 of x pick one of 64 headings, 1024 angle units apart. Bits 6 to 11 pick the tilt,
  // from 6144 down to 2112 in steps of 64. Bits 6 and 7 feed both, so heading and tilt are not
  // independent.
  const std::uint32_t p = radians((x << 8) & 0xFC00u), q = radians(6144 - (x & 0xFC0u));
  const ps2f::Mat4 r1 = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, p, q, 0});
  const ps2f::Mat4 r2 = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), rotation);
  const ps2f::Vec4 d = ps2f::Mat4::apply(r2, ps2f::Mat4::apply(r1, {0, ps2f::neg(ps2f::kOne), 0, ps2f::kOne}));
  // k runs from 0 to 49, so the factor (100 - k) / 100 lies between 1.00 and 0.51. With speed 40
  // and k = 25 the fragment leaves at 30.
  const auto k = std::int32_t((w >> 11) % 50);
  e.motion = ps2f::Vec4::scale(d, ps2f::mul(speed, ps2f::div(ps2f::sub(kHundred, ps2f::from_i32(k)), kHundred)));
  // The untrimmed speed is kept here; the trimmed one lives only in the motion vector.
  e.work[2] = speed;
  // Only the low half of each word is replaced, with a multiple of 64 from 0 to 960; the high half
  // keeps what the slot already held.
  e.words[0] = ((w >> 7) & 0x3C0u) | (e.words[0] & 0xFFFF0000u);
  e.words[1] = ((w >> 11) & 0x3C0u) | (e.words[1] & 0xFFFF0000u);
}

EffectSprite* box_of(Element& e) {
  auto* s = std::get_if<SpriteDrawable>(&e.drawable);
  return s != nullptr ? &s->sprite : nullptr;
}

const particle::ParticleObject* particle_object(const EffectCx& cx, std::size_t n) {
  const auto& objects = cx.files.particle_tables.objects;
  return n < objects.size() && objects[n].present ? &objects[n] : nullptr;
}

}  // namespace

// Returns whether the last fragment tried found a slot, not whether any did: five placed and a
// sixth refused gives false.
bool scatter_chunks(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& rotation,
                    std::uint32_t speed, std::int32_t count, std::uint32_t kind) {
  if (kind > 3 || count <= 0) return false;
  // Indexed by kind. The entry for kind 1 is a filler that is not read, since that kind skips the
  // swap.
  constexpr std::size_t kSwapTo[] = {121, 0, 119, 120};
  bool last = false;
  for (std::int32_t n = 0; n < count; ++n) {
    // This word is drawn before the slot search, so a full pool still uses up one random word per
    // fragment. Moving the draw would shift the random sequence for whatever draws next.
    const std::uint32_t w = cx.host.random();
    const auto slot = pool.free_slot();
    last = slot.has_value();
    if (!slot) continue;
    pool.reset_slot(cx, *slot, EffectId(52 + kind));
    Element& e = pool.at(*slot);
    e.position = point;
    e.life = 25;
    const std::uint32_t w2 = cx.host.random();
    if (EffectSprite* box = box_of(e)) box->cell_count = std::uint16_t((w2 >> 3) & 3);
    if (kind != 1) swap_model(cx, e, kSwapTo[kind], 118);
    launch(e, w, rotation, speed);
  }
  return last;
}

bool scatter_pieces(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& rotation,
                    std::uint32_t speed, std::int32_t count, std::uint32_t kind) {
  if (kind > 3 || count <= 0) return false;
  bool last = false;
  for (std::int32_t n = 0; n < count; ++n) {
    const std::uint32_t w = cx.host.random();
    // Kinds 0 to 2 draw a second word, also ahead of the slot search, so a full pool costs them
    // two words per fragment and kind 3 one.
    const std::uint32_t w2 = kind <= 2 ? cx.host.random() : 0;
    const std::uint32_t pick = (w2 >> 3) & 3;
    // Kinds 0 and 1 choose among four ids each, 42 to 45 and 46 to 49, while kinds 2 and 3 have
    // one id. For kind 2 the pick selects the sprite cell further down instead.
    const EffectId id = kind == 0 ? EffectId(42 + pick) : kind == 1 ? EffectId(46 + pick) : kind == 2 ? 50 : 51;
    const auto slot = pool.free_slot();
    last = slot.has_value();
    if (!slot) continue;
    pool.reset_slot(cx, *slot, id);
    Element& e = pool.at(*slot);
    e.life = kind <= 1 ? 45 : 25;
    e.position = point;
    if (kind == 3) swap_model(cx, e, 151, 150);
    if (kind == 2) {
      const std::uint32_t w3 = cx.host.random();
      if (EffectSprite* box = box_of(e)) {
        box->cell_count = std::uint16_t(pick);
        box->rotation = radians((w3 >> 3) & 0xF800u);
      }
    }
    launch(e, w, rotation, speed);
    if (kind <= 1) {
      e.scale = {kPieceScale, kPieceScale, kPieceScale, 0};
      e.fogged = 1;
    } else if (kind == 2) {
      if (EffectSprite* box = box_of(e)) box->flags |= 0x20;
    }
  }
  return last;
}

void swap_model(EffectCx& cx, Element& e, std::size_t to, std::size_t from) {
  // The fragments' models show as file objects; only those can be swapped.
  auto* shown = std::get_if<ClumpDrawable>(&e.drawable);
  if (shown == nullptr) return;
  const particle::ParticleObject* was = particle_object(cx, from);
  // The swap goes ahead only while the element still shows the `from` object, so an element
  // showing some other model is left alone.
  if (was == nullptr || was->file != shown->file || was->object != shown->object) return;
  const particle::ParticleObject* now = particle_object(cx, to);
  if (now == nullptr) return;
  shown->file = now->file;
  shown->object = now->object;
}

// With a life of 25, alpha stays at one through age 19, is 5/5 at age 20, 4/5 at 21 and 1/5 at 24.
// A zero quotient leaves alpha as it was, and a negative one sets it to zero.
void fade_fragment(Elements& pool, EffectCx&, std::size_t slot) {
  Element& e = pool.at(slot);
  const std::int32_t left = e.life - std::int32_t(e.age);
  if (left - 5 > 0) {
    e.alpha = ps2f::kOne;
    return;
  }
  const std::uint32_t a = ps2f::div(ps2f::from_i32(left), kFiveF);
  if (((a >> 23) & 0xFFu) == 0) return;
  e.alpha = (a & 0x80000000u) != 0 ? 0 : a;
}

void add_steps(StepTable& table) {
  // The table must reach id 55. Ids 42 to 49, the pieces of kinds 0 and 1, get no step from here,
  // so fade_fragment does not act on them through these entries.
  for (std::size_t id = 29; id <= 41; ++id) table[id].kind = step_pillar;
  for (std::size_t id = 50; id <= 55; ++id) table[id].after = fade_fragment;
}

}  // namespace tovel::effect::upheaval
