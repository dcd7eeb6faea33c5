// The five horned creatures of summon row 289: they burrow up round the target, jump out,
// run round it, turn and leap at it one after another, landing with a blast.
#include <bit>

#include "summons_parts.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summons {
namespace creature_parts {

using parts::angle;
using parts::f;
using ps2f::Vec4;

constexpr EffectId kCreature = 168;
constexpr std::uint32_t kGroundMask = 0x20000001u;
constexpr std::uint32_t kTurnStep = 3276;  // a tenth of a half turn, five frames a turn
// Work words and the `words` lanes the creature keeps its numbers in.
constexpr std::size_t kState = 0, kNumber = 2, kDelay = 3, kAround = 4;

std::uint32_t radius_of(const Element& e) { return e.scale.w; }
std::int16_t around(const Element& e) { return std::int16_t(e.words[kAround]); }

// The pose of `clip` in the effect file "x703", or none when any part of it is missing.
std::optional<ElementDrawable> pose_of(const EffectCx& cx, std::string_view clip) {
  const auto file = cx.files.find("x703");
  if (!file) return std::nullopt;
  const desktop::QrsFile& qrs = cx.files.file(*file);
  const auto object = qrs.object_index(clip);
  if (!object) return std::nullopt;
  auto pose = chara::Pose::make(qrs, clip);
  if (!pose) return std::nullopt;
  return PosedDrawable{std::move(*pose), *file, std::uint32_t(*object), ps2f::Mat4::identity()};
}

std::uint32_t ground(EffectCx& cx, const Vec4& at) { return cx.host.ground_query_mask(at, kGroundMask); }

Vec4 raised(Vec4 p, std::uint32_t by) {
  p.z = ps2f::add(p.z, by);
  return p;
}

void rise(Elements& pool, EffectCx& cx, Element& e) {
  e.work[kState] = 1;
  e.anchor.w = ps2f::add(e.position.z, f(150));
  e.motion.z = f(40);
  e.frame = 1;
  const Vec4 spray{e.position.x, e.position.y, ps2f::sub(ps2f::sub(e.anchor.w, f(53.5f)), f(30)), e.position.w};
  const Vec4 q = raised(e.position, f(150));
  scatter_pieces(pool, cx, spray, parts::flat_rotation(), f(40), 3, 0x04);
  kinds::sound_at(cx, q, 39);
  if (on_screen(cx, q)) push_request_4(cx, 0, 2, 8, 0);
  parts::generator_at(cx, 241, q);
}

void run(EffectCx& cx, Element& e) {
  if (e.age > 39) {
    e.work[kState] = 5;
    e.age = 0;
    return;
  }
  e.words[kAround] = std::uint16_t(around(e) + 256);
  const std::uint32_t c = angle(around(e)), r = radius_of(e);
  e.position.x = ps2f::add(e.offset.x, ps2f::mul(r, libm::cosf(c)));
  e.position.y = ps2f::add(e.offset.y, ps2f::mul(r, libm::sinf(c)));
  const std::uint32_t was = e.position.z;
  const Vec4 asked{e.position.x, e.position.y, ps2f::add(e.offset.z, r), ps2f::kOne};
  std::uint32_t h = ground(cx, asked);
  // A ledge or a hole under the ring: the creature keeps to the target's height.
  if (ps2f::lt(f(100), ps2f::abs(ps2f::sub(h, was))) || h == asked.z) h = e.offset.z;
  e.position.z = ps2f::add(h, f(53.5f));
  e.rotation.z = angle(around(e) + 0x8000);
  if (e.age % 25 == 1 && e.words[kNumber] == 0) kinds::sound_at(cx, e.position, 100);
}

void leap_off(EffectCx& cx, Element& e) {
  e.work[kState] = 7;
  e.age = 0;
  e.frame = 1;
  // Two halves of a climb at 30 falling by 3.5 a frame: the ring's radius, short of 25.
  const std::uint32_t n = ps2f::mul(f(2), ps2f::div(f(30), f(3.5f)));
  const std::uint32_t v = ps2f::div(ps2f::sub(radius_of(e), f(25)), n);
  const std::uint32_t heading = angle(around(e) + 0x8000);
  e.motion = {ps2f::mul(v, libm::cosf(heading)), ps2f::mul(v, libm::sinf(heading)), f(30), 0};
  e.anchor.x = v;
  e.anchor.w = ground(cx, e.offset);
  kinds::sound_at(cx, e.position, 101);
}

void land(Elements& pool, EffectCx& cx, Element& at) {
  at.work[kState] = 8;
  at.position.z = at.anchor.w;
  at.age = 0;
  const Vec4 p = at.position;
  push_element_request(cx, p, 0x10);
  push_request_7(cx, 30);
  if (on_screen(cx, p)) push_request_4(cx, 2, 1, 10, 2);
  debris::start(pool, cx, p, parts::flat_rotation(), f(50), 3, 0);
  const Vec4 up = raised(p, f(20));
  fall::start_part(pool, cx, up, 1);
  parts::generator_at(cx, 239, up);
  parts::generator_at(cx, 240, p);
}

void leap(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const Vec4 old = e.position;
  e.position = Vec4::add(e.position, e.motion);
  const Vec4 m = Vec4::sub(e.position, old);
  const std::uint32_t len = libm::sqrtf_sel(cx.files.volume, Vec4::dot3(m, m));
  e.rotation.x = angle(0x4000 - chara::world_radians_to_angle(libm::asinf(ps2f::div(m.z, len))));
  e.motion.z = ps2f::sub(e.motion.z, f(3.5f));
  const bool down = ps2f::le(e.position.z, f(-500)) || ps2f::le(e.position.z, e.anchor.w);
  if (down && ps2f::lt(e.motion.z, 0)) land(pool, cx, e);
}

}  // namespace creature_parts

using namespace creature_parts;

void start_creatures(Elements& pool, EffectCx& cx, ps2f::Vec4& caster, const ps2f::Vec4& target,
                     std::int32_t size_class) {
  const bool first_volume = cx.files.volume == 0;
  const Vec4 d = Vec4::sub(target, caster);
  const std::int32_t a0 = chara::world_radians_to_angle(libm::atan2f(d.y, d.x));
  constexpr float kRadii[] = {300, 400, 500};
  const std::uint32_t r = f(kRadii[std::uint32_t(size_class) % 3]);
  for (std::int32_t k = 0; k < 5; ++k) {
    const auto slot = pool.free_slot();
    if (!slot) return;
    pool.reset_slot(cx, *slot, kCreature);
    Element& e = pool.at(*slot);
    // 1. A fifth of a turn apart, the first between the target and the caster.
    const std::int32_t a = a0 + (k * 65536) / 5;
    const std::uint32_t facing = angle(a + 0x4000);
    const auto b = std::int16_t((a + 0x8000) & 0xFFFF);
    const std::uint32_t dx = ps2f::mul(r, libm::cosf(angle(b))), dy = ps2f::mul(r, libm::sinf(angle(b)));
    // 2. The first volume builds the point in the caster's own record.
    Vec4 p{ps2f::add(target.x, dx), ps2f::add(target.y, dy), target.z, target.w};
    if (first_volume) {
      caster.x = dx;
      caster.y = dy;
      caster = Vec4::add(caster, target);
      p = caster;
    }
    // 3. Under the ground at the ring.
    p.z = ps2f::add(p.z, f(300));
    p.w = ps2f::kOne;
    const std::uint32_t h = ground(cx, p);
    p.z = h == p.z ? ps2f::sub(h, f(300)) : h;
    p.z = ps2f::sub(p.z, f(96.5f));
    if (first_volume) caster = p;
    // 4. Its numbers.
    if (!first_volume) e.life = 600;
    e.position = p;
    e.offset = target;
    e.rotation = {0, 0, facing, 0};
    e.scale.w = r;
    e.words[kDelay] = (e.serial % 5) * 5 + 1;
    e.words[kAround] = std::uint16_t(b);
    e.rotation_order = 0;
    e.words[kNumber] = std::uint32_t(k);
    // 5. Its poses; the element keeps a copy of its own model between frames.
    cx.tasks.creatures[*slot] = {pose_of(cx, "ANM_x703nut0"), pose_of(cx, "ANM_x703atc0"), e.drawable};
  }
}

bool creature_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::uint32_t state = e.work[kState];
  if (state >= 10) return true;
  auto record = cx.tasks.creatures.find(i);
  if (state >= 8) {
    e.work[kState] = state + 1;
    if (record != cx.tasks.creatures.end()) record->second.neutral.reset(), record->second.attack.reset();
    e.dead = 1;
    return true;
  }
  switch (state) {
    case 0:
      if (e.words[kDelay] <= e.age) rise(pool, cx, e);
      break;
    case 1:
      e.position.z = ps2f::add(e.position.z, e.motion.z);
      e.motion.z = ps2f::sub(e.motion.z, f(3.5f));
      if (ps2f::le(e.position.z, e.anchor.w) && ps2f::lt(e.motion.z, 0)) {
        e.work[kState] = 2;
        e.frame = 0;
        e.position.z = e.anchor.w;
      }
      break;
    case 2:
      if (e.age > 39) e.work[kState] = 3, e.age = 0;
      break;
    case 3:
    case 5:
      if (e.age <= 4) {
        e.rotation.z = parts::turned(e.rotation.z, state == 3 ? -std::int32_t(kTurnStep) : std::int32_t(kTurnStep));
      } else if (state == 3) {
        e.work[kState] = 4, e.age = 0;
      } else {
        e.work[kState] = 6, e.age = 0;
        e.rotation.z = angle(around(e) - 0x4000);
        e.words[kDelay] = (e.serial % 5) * 10 + 3;
      }
      break;
    case 4:
      run(cx, e);
      break;
    case 6:
      if (e.words[kDelay] <= e.age) leap_off(cx, e);
      break;
    default:
      leap(pool, cx, i);
      break;
  }
  // The pose of the moment is lent to the element for this frame's update.
  record = cx.tasks.creatures.find(i);
  if (record != cx.tasks.creatures.end()) {
    Element& now = pool.at(i);
    auto& pose = now.frame != 0 ? record->second.attack : record->second.neutral;
    now.drawable = pose ? std::move(*pose) : ElementDrawable{NoDrawable{}};
    pose.reset();
    now.fogged = 1;
  }
  return false;
}

void creature_late(Elements& pool, EffectCx& cx, std::size_t i) {
  const auto record = cx.tasks.creatures.find(i);
  if (record == cx.tasks.creatures.end()) return;
  Element& e = pool.at(i);
  ElementDrawable lent = std::move(e.drawable);
  e.drawable = record->second.base;
  if (!std::holds_alternative<NoDrawable>(lent)) (e.frame != 0 ? record->second.attack : record->second.neutral) = std::move(lent);
  e.fogged = 0;
}

}  // namespace tovel::effect::summons
