// Hit effects: marks, slashes and sparks, flashes, impacts and their steps.
#include "tovel/effect/hit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::hit {
namespace {

// Turns hit calls into pool elements, particle generators and host requests, then animates the
// elements through step functions chosen by effect id. The start functions read positions, heights
// and size classes from the host and leave life, rotation, offset and bounce state in the element,
// which the steps read back with its age. Two things outlive a single element: the toggle per
// attacker in cx.marks.map, which alternates the side of slashes, and cx.marks.value, the distance
// from the eye at which flashes are drawn. Angles are either 16-bit units, 65536 to the turn, or
// radians as float patterns, and the two must not be mixed.
constexpr std::uint32_t kHalf = 0x3F000000u;        // 0.5
constexpr std::uint32_t kTwo = 0x40000000u;         // 2.0
constexpr std::uint32_t kTwoHalf = 0x40200000u;     // 2.5
constexpr std::uint32_t kThree = 0x40400000u;       // 3.0
constexpr std::uint32_t kThreeHalf = 0x40600000u;   // 3.5
constexpr std::uint32_t kFive = 0x40A00000u;        // 5.0
constexpr std::uint32_t kEight = 0x41000000u;       // 8.0
constexpr std::uint32_t kTen = 0x41200000u;         // 10.0
constexpr std::uint32_t kFifteen = 0x41700000u;     // 15.0
constexpr std::uint32_t kTwentyOne = 0x41A80000u;   // 21.0
constexpr std::uint32_t kThirty = 0x41F00000u;      // 30.0
constexpr std::uint32_t kHundred = 0x42C80000u;     // 100.0
constexpr std::uint32_t kSlashStartY = 0x3ECCCCCDu; // 0.4
constexpr std::uint32_t kDamping = 0x3F333333u;     // 0.7
constexpr std::uint32_t kDepthTest = 0x10000u;
// 65536 / 5 rounded down, about 72 degrees; camera_bounce adds it to its phase on each call.
constexpr std::uint32_t kFifthTurn = 13107;
constexpr std::uint16_t kFlashPriority = 60;
constexpr std::int16_t kSparkTexture = 102;
constexpr std::size_t kSlashRow = 1, kFlashRow = 59, kClutBase = 190, kClutSwap = 191;

// Texture and palette row of the character flash by the character's element; past the
// table, the first.
constexpr std::array<std::int16_t, 8> kFlashTextures{209, 209, 209, 205, 44, 207, 206, 208};
// Shares its index with kFlashTextures, and start_5 checks that index against the texture table's
// size alone, so the two must stay equally long.
constexpr std::array<std::size_t, 8> kFlashPalettes{237, 237, 237, 238, 239, 240, 241, 242};

// The narrowing to 16 bits wraps the angle round the circle, so callers may add quarter or half
// turns freely: 0x6000 + 0x8000 = 0xE000 becomes -0x2000, the same direction.
std::uint32_t radians(std::int32_t angle16) { return chara::world_angle_to_radians(std::int16_t(angle16)); }

ps2f::Vec4 raised(EffectCx& cx, std::uint32_t chara) {
  ps2f::Vec4 p = cx.host.chara_position(chara);
  p.z = ps2f::add(p.z, ps2f::mul(kHalf, cx.host.chara_height(chara)));
  return p;
}

// The angle of b - a in the ground plane, in 16-bit units.
std::int32_t heading(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return chara::world_radians_to_angle(libm::atan2f(ps2f::sub(b.y, a.y), ps2f::sub(b.x, a.x)));
}

// The third lane of the object's position: the way the character faces, in 16-bit units.
std::int32_t facing(EffectCx& cx, std::uint32_t chara) {
  return chara::world_radians_to_angle(cx.host.object_position(chara).z);
}

// Null for an element drawn by something other than a sprite; the callers here then leave their
// sprite settings out.
EffectSprite* sprite_of(Element& e) {
  auto* s = std::get_if<SpriteDrawable>(&e.drawable);
  return s ? &s->sprite : nullptr;
}

void set_sprite_scale(Element& e, std::uint32_t s) {
  if (EffectSprite* sp = sprite_of(e)) sp->scale_x = sp->scale_y = s;
}

const particle::ParticleObject* found_object(EffectCx& cx, std::size_t row) {
  const auto& objects = cx.files.particle_tables.objects;
  return row < objects.size() && objects[row].present ? &objects[row] : nullptr;
}

// A generator of a row with no overrides; none when the table is too short.
std::optional<particle::Generator> generator(EffectCx& cx, std::size_t row) {
  const auto& rows = cx.files.particle_tables.generators;
  if (row >= rows.size()) return std::nullopt;
  return particle::Generator::from_row(&rows[row], {}, cx.files.particle_tables.force_fields,
                                       cx.particles.next_generator_id);
}

void sound(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code) {
  push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, code}});
}

// Fading in over three frames from `from`, full until five before the end, then out.
std::uint32_t flash_alpha(std::int32_t t, std::int32_t from, std::int32_t life) {
  // With from 3 and life 50, age 4 gives 1/3, age 6 gives 1, age 47 gives 3/5 and age 50 gives 0.
  // An age below from would come out negative, which flash_frame avoids by returning early.
  if (t - from < 3) return ps2f::div(ps2f::from_i32(t - from), kThree);
  if (t < life - 5) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(life - t), kFive);
  return ps2f::lt(a, 0) ? 0 : a;
}

void start_flash_fields(Element& e) {
  e.life = 50;
  // The bounce height and, below it, the phase that camera_bounce advances; a flash needs both set
  // before its first step.
  e.work[2] = kTen;
  e.words[2] = 0;
  e.own_priority_flag = 1;
  e.own_priority = kFlashPriority;
  // Widened before the complement: a 32-bit complement would extend with zeros and clear the upper
  // half of test_word as well.
  if (EffectSprite* s = sprite_of(e)) s->test_word &= ~std::uint64_t(kDepthTest);
}

// One spark particle flying out of the element's point; a full pool skips it.
void spark(Elements& pool, EffectCx& cx, std::size_t i, std::size_t obeys, bool own_priority) {
  const Element& e = pool.at(i);
  const StartResult s = particle_starter(cx, kSparkTexture, e.position, 12, 0, false, 0);
  // Leaves before either random draw below, as there is no particle to fill in.
  if (!s.started) return;
  const std::uint32_t r = cx.host.random();
  // One draw gives both angles. This one is a multiple of 64 up to 1984, so a tilt of under 11
  // degrees off the negative y axis; the next is one of 256 steps round that axis. Together they
  // make a narrow cone.
  const auto a = std::int32_t((r >> 3) & 0x7C0u);
  const auto b = std::int32_t((r >> 6) & 0xFF00u);
  const std::uint32_t ra = radians(a);
  ps2f::Vec4 d{libm::sinf(ra), ps2f::neg(libm::cosf(ra)), 0, ps2f::kOne};
  d = ps2f::Mat4::apply(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), radians(b)), d);
  d = ps2f::Vec4::normalize3(d);
  d.w = ps2f::kOne;
  // The cone is made about a fixed axis and only then turned to the element's direction, x before
  // z. Swapping the two rotations would aim it elsewhere.
  d = ps2f::Mat4::apply(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), e.rotation.x), d);
  d = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), e.rotation.z), d);
  const auto r2 = std::int32_t(cx.host.random());
  // The remainder runs up to 100, which takes the speed from 30 down to 9; a remainder of 50 gives
  // 30 - 21 * 50 / 100 = 19.5.
  const std::uint32_t speed =
      ps2f::sub(kThirty, ps2f::div(ps2f::mul(kTwentyOne, ps2f::from_i32((r2 >> 3) % 101)), kHundred));
  // The slot comes from particle_starter and indexes the particle pool, not the element pool that
  // i belongs to.
  particle::Particle& p = cx.particles.pool[s.slot];
  p.direction = d;
  p.speed = speed;
  p.velocity = ps2f::Vec4::scale(d, speed);
  p.fade_up = 1024;
  p.fade_down = 113;
  const particle::StaticId field = cx.particles.static_ids[obeys];
  p.has_generator = field.present;
  p.generator = field.id;
  if (own_priority) {
    p.priority_flag = e.own_priority_flag;
    p.priority = e.own_priority;
    p.group = 1;
  }
}

void spark_frame(Elements& pool, EffectCx& cx, std::size_t i, std::size_t obeys, bool own_priority) {
  // At ages 0 and 1 a call sends out five sparks; from age 2 it only marks the element dead.
  if (pool.at(i).age > 1) {
    pool.at(i).dead = 1;
    return;
  }
  for (int k = 0; k < 5; ++k) spark(pool, cx, i, obeys, own_priority);
}

// A call's words: the start function's own, then the host's; a word past the end is 0.
struct Words {
  std::vector<std::uint32_t> w;
  // The host's words follow the fixed ones, so an index depends on how many are fixed: with two
  // fixed words, the host's first is at(2).
  explicit Words(const KindCall& call) : w(call.fixed) { w.insert(w.end(), call.args.begin(), call.args.end()); }
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  std::int32_t i(std::size_t k) const { return std::int32_t(at(k)); }
};

}  // namespace

StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara, bool with_sound, std::int32_t size) {
  // A size of -1 is worked out from the character's size class, larger sizes going with lower
  // classes; a class without a case starts nothing.
  if (size == -1) {
    switch (cx.host.chara_size_class(chara)) {
      case 1: size = 2; break;
      case 3: size = 1; break;
      case 4: size = 0; break;
      default: return {};
    }
  }
  if (size < 0 || size > 2) return {};
  const auto slot = pool.free_slot();
  if (!slot) return {};
  // The size check above keeps the sum within three consecutive ids from either base, so a new
  // size would need its own id and step.
  pool.reset_slot(cx, *slot, EffectId((with_sound ? kSoundedMark : kQuietMark) + size));
  Element& e = pool.at(*slot);
  const ps2f::Vec4 p = cx.host.chara_position(chara);
  e.position = e.anchor = p;
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
  if (with_sound) sound(cx, p, 80);
  return {true, *slot};
}

void mark_step(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  if (e.age == 30) sound(cx, e.position, 79);
}

// The slash grows and fades over its life, but a reset element lives until a step ends
// it: left at -1 its scale would shrink below zero, its alpha stay 0 and, without a clip
// whose end frees it, it would hold its slot for good. It lives as long as its clip
// plays once, and a slash drawn without a clip for a short swing.
std::int16_t slash_life(EffectCx& cx, const Element& e) {
  constexpr std::int16_t kClipless = 16;
  const auto* posed = std::get_if<PosedDrawable>(&e.drawable);
  if (!posed) return kClipless;
  const std::uint32_t last = posed->pose.anim(cx.files.file(posed->file)).last_frame();
  // At least 1, because slash_step divides by the life, and at most 0x7FFF, because a larger value
  // would turn negative in 16 bits.
  return std::int16_t(std::clamp<std::uint32_t>(last, 1, 0x7FFF));
}

// The generator, the slash and the spark are independent: with a full pool the generator still
// starts and the side still flips, and with one slot left only the slash is made. The result names
// the slash, or the spark when there is no slash.
StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t attacker, std::uint32_t target) {
  if (!cx.host.chara_flag(attacker) || !cx.host.chara_flag(target)) return {};
  const ps2f::Vec4 pa = raised(cx, attacker);
  const ps2f::Vec4 pb = raised(cx, target);
  // The point lies one attacker's width from the attacker's mid-height towards the target's
  // mid-height.
  ps2f::Vec4 at = ps2f::Vec4::add(pa, ps2f::Vec4::scale(ps2f::Vec4::normalize3(ps2f::Vec4::sub(pb, pa)),
                                                        cx.host.chara_width(attacker)));
  at.w = pa.w;
  if (auto g = generator(cx, kSlashRow)) {
    g->position = at;
    cx.particles.add_generator(*g);
  }
  std::uint8_t& toggle = cx.marks.map[std::int32_t(attacker)];
  const bool old = toggle != 0;
  toggle = old ? 0 : 1;
  // Maps the toggle to plus or minus 22.5 degrees: 1 gives 4096 and 0 gives -4096, so an
  // attacker's successive slashes lean to opposite sides.
  const std::int32_t side = toggle * 8192 - 4096;
  const bool same = attacker == target;
  // A character hitting itself has no direction from a to b, so the way it faces stands in. The
  // facing for the spark is in 16-bit units, while the slash takes the host's radians directly.
  const std::int32_t h = same ? 0 : heading(pa, pb);
  const std::int32_t f = same ? facing(cx, attacker) : 0;
  const std::uint32_t slash_heading = same ? cx.host.object_position(attacker).z : radians(h + 0x4000);

  StartResult result;
  if (const auto slot = pool.free_slot()) {
    pool.reset_slot(cx, *slot, kSlash);
    Element& e = pool.at(*slot);
    e.position = at;
    e.rotation = {0, radians(side), slash_heading, 0};
    // Must follow the reset, since the life is read from the drawable the element holds.
    e.life = slash_life(cx, e);
    const auto* base = found_object(cx, kClutBase);
    const auto* swap = found_object(cx, kClutSwap);
    if (cx.files.particle_tables.objects.size() > kClutSwap && base && swap)
      e.clut_swap = {1, base->object, swap->object};
    result = {true, *slot};
  }
  if (const auto slot = pool.free_slot()) {
    pool.reset_slot(cx, *slot, kSpark);
    Element& e = pool.at(*slot);
    e.position = at;
    // The value of old from before the flip turns the spark by half a turn between hits: h then h
    // + 0x8000, or f + 0xC000 then f + 0x4000 for a character hitting itself.
    const std::int32_t z = same ? f + (old ? 0x4000 : 0xC000) : h + (old ? 0x8000 : 0);
    e.rotation = {radians(-4096), radians(side), radians(z), 0};
    if (!result.started) result = {true, *slot};
  }
  return result;
}

void spark_step(Elements& pool, EffectCx& cx, std::size_t i) {
  spark_frame(pool, cx, i, particle::Particles::kPhotonA, false);
}

// Differs from spark_step in the static field its sparks obey and in handing them the element's
// own priority and group 1.
void spark_step_2(Elements& pool, EffectCx& cx, std::size_t i) {
  spark_frame(pool, cx, i, particle::Particles::kPhotonB, true);
}

bool slash_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  // Runs from 0 to 1 over the life, which must not be 0. At age 12 of 16 it is 0.75, so x and z
  // are 0.5 + 0.75 * 2 = 2, y is 0.4 + 0.75 * 1.6 = 1.6, and alpha is 4 / 8 = 0.5.
  const std::uint32_t s = ps2f::div(ps2f::from_i32(e.age), ps2f::from_i32(e.life));
  e.scale.x = e.scale.z = ps2f::add(kHalf, ps2f::mul(s, ps2f::sub(kTwoHalf, kHalf)));
  e.scale.y = ps2f::add(kSlashStartY, ps2f::mul(s, ps2f::sub(kTwo, kSlashStartY)));
  if (e.age < e.life - 8) {
    e.alpha = ps2f::kOne;
  } else {
    const std::uint32_t a = ps2f::div(ps2f::from_i32(e.life - e.age), kEight);
    e.alpha = ps2f::lt(a, 0) ? 0 : a;
  }
  return false;
}

// The generators start before a slot is sought, so with a full pool they still show although the
// result says nothing started. An entry whose row is past the table is passed over.
StartResult start_3(Elements& pool, EffectCx& cx, EffectId id, std::uint32_t chara, std::span<const HitEntry> entries) {
  const std::uint32_t h = cx.host.chara_height(chara);
  for (const HitEntry& entry : entries) {
    auto g = generator(cx, entry.first);
    if (!g) continue;
    g->position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
    // The entry's second value chooses between 15 above the full height and half the height.
    g->position_offset = {0, 0, entry.second ? ps2f::add(kFifteen, h) : ps2f::mul(kHalf, h), 0};
    cx.particles.add_generator(*g);
  }
  const auto slot = pool.free_slot();
  if (!slot) return {};
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  // Here offset holds the whole world point, which flash_step uses as it stands, so this flash
  // stays where the character was. In start_5 the offset is relative to the anchor instead; the
  // two steps are not interchangeable.
  e.offset = cx.host.chara_position(chara);
  e.offset.z = ps2f::add(e.offset.z, ps2f::mul(kHalf, h));
  start_flash_fields(e);
  return {true, *slot};
}

StartResult start_4(Elements& pool, EffectCx& cx, std::uint32_t attacker, std::uint32_t target) {
  if (!cx.host.chara_flag(attacker) || !cx.host.chara_flag(target)) return {};
  const auto slot = pool.free_slot();
  if (!slot) return {};
  pool.reset_slot(cx, *slot, kImpact);
  Element& e = pool.at(*slot);
  if (!std::holds_alternative<PosedDrawable>(e.drawable)) {
    // Only the clip's end frees an impact and its attacker's mark.
    e = empty_element();
    return {};
  }
  const ps2f::Vec4 pa = cx.host.chara_position(attacker);
  e.marked = 1;
  e.marked_chara = std::int32_t(attacker);
  e.anchor = pa;
  e.position = pa;
  e.position.z = ps2f::add(pa.z, ps2f::mul(kHalf, cx.host.chara_height(attacker)));
  // A quarter turn is added to the heading between the two characters, but not to the facing used
  // when they are the same.
  const std::uint32_t h = attacker == target ? cx.host.object_position(attacker).z
                                             : radians(heading(pa, cx.host.chara_position(target)) + 0x4000);
  e.rotation = {0, 0, h, 0};
  const std::uint32_t klass = cx.host.chara_size_class(attacker);
  const std::uint32_t s = klass == 1 ? kThreeHalf : klass == 3 ? kTwo : ps2f::kOne;
  e.scale = {s, s, s, 0};
  sound(cx, pa, 99);
  return {true, *slot};
}

StartResult start_5(Elements& pool, EffectCx& cx, std::uint32_t chara) {
  const std::int32_t p = cx.host.chara_param(chara, 1);
  // Checked on the signed value, so a negative parameter also falls back to the first texture and
  // palette.
  const bool in_table = p >= 0 && p < std::int32_t(kFlashTextures.size());
  const std::int16_t texture = in_table ? kFlashTextures[std::size_t(p)] : kFlashTextures[0];
  const std::size_t palette = in_table ? kFlashPalettes[std::size_t(p)] : kFlashPalettes[0];
  const auto slot = pool.free_slot();
  if (!slot) return {};
  pool.reset_slot(cx, *slot, kCharaFlash);
  Element& e = pool.at(*slot);
  const std::uint32_t h = cx.host.chara_height(chara);
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = cx.host.chara_position(chara);
  // Relative to the anchor, which chara_flash_step adds back each frame.
  e.offset = {0, 0, ps2f::mul(kHalf, h), 0};
  start_flash_fields(e);
  if (EffectSprite* s = sprite_of(e))
    if (const auto* o = found_object(cx, palette)) {
      s->palette_override = 1;
      s->override_file = o->file;
      s->override_palette = o->object;
    }
  if (auto g = generator(cx, kFlashRow)) {
    // Linked by slot to this element's anchor rather than to the character, so the slot has to be
    // claimed first.
    g->position_link = {link::kAnchor, 0xFFFF, -1, *slot};
    g->position_offset = {0, 0, ps2f::mul(kHalf, h), 0};
    g->texture_override = texture;
    cx.particles.add_generator(*g);
  }
  if (near_view(cx, e.anchor)) push_request_4(cx, 0, 2, 2, 0);
  return {true, *slot};
}

namespace {

bool flash_frame(Element& e, EffectCx& cx, const ps2f::Vec4& point) {
  // For ages 0 to 2 the sprite has no size, and neither alpha nor the bounce phase moves; the fade
  // and the first bounce begin at age 3.
  if (e.age < 3) {
    set_sprite_scale(e, 0);
    return false;
  }
  set_sprite_scale(e, kTwoHalf);
  e.alpha = flash_alpha(e.age, 3, e.life);
  camera_bounce(e, point, cx.host.view().eye, cx.marks.value);
  return false;
}

}  // namespace

bool flash_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  return flash_frame(e, cx, e.offset);
}

bool chara_flash_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  // Once the character's flag is gone the anchor keeps its last position, and the flash plays out
  // there.
  if (e.marked == 1 && cx.host.chara_flag(std::uint32_t(e.marked_chara)))
    e.anchor = cx.host.chara_position(std::uint32_t(e.marked_chara));
  ps2f::Vec4 point = ps2f::Vec4::add(e.anchor, e.offset);
  point.w = e.anchor.w;
  return flash_frame(e, cx, point);
}

void fade_after(Element& e, std::int32_t delay, std::uint32_t size) {
  const std::int32_t t = e.age;
  if (t < delay) {
    set_sprite_scale(e, 0);
    return;
  }
  set_sprite_scale(e, size);
  // With delay 10, age 10 gives 0, age 11 gives 1/3 and age 13 gives 1. This test comes first, so
  // in a very short life the fade in wins over the fade out.
  if (t - delay <= 3) {
    e.alpha = ps2f::div(ps2f::from_i32(t - delay), kThree);
  } else if (t < e.life - 5) {
    e.alpha = ps2f::kOne;
  } else {
    const std::uint32_t a = ps2f::div(ps2f::from_i32(e.life - t), kFive);
    e.alpha = ps2f::lt(a, 0) ? 0 : a;
  }
}

bool near_view(EffectCx& cx, const ps2f::Vec4& point) { return on_screen(cx, point); }

void camera_bounce(Element& e, const ps2f::Vec4& point, const ps2f::Vec4& camera, std::uint32_t distance) {
  const ps2f::Vec4 toward = ps2f::Vec4::normalize3(ps2f::Vec4::sub(point, camera));
  // Puts the element on the line from the camera to the point at a fixed distance, however far off
  // the point is. The position is made anew on each call, so the bounces below do not add up.
  e.position = ps2f::Vec4::add(camera, ps2f::Vec4::scale(toward, distance));
  e.position.w = ps2f::kOne;
  const auto before = std::int16_t(e.words[2]);
  e.words[2] += kFifthTurn;
  const auto after = std::int16_t(e.words[2]);
  std::uint32_t& bounce = e.work[2];
  e.position.z = ps2f::sub(e.position.z, ps2f::mul(bounce, libm::sinf(radians(after))));
  // A change of sign means the phase has crossed a half turn. From 0 it goes 13107, 26214, 39321,
  // and the last reads as negative, so the third call damps 10 to 7, after its own offset used 10.
  // The ninth crossing brings it to about 0.4, which the next line sets to 0.
  if ((before < 0) != (after < 0)) bounce = ps2f::mul(bounce, kDamping);
  if (ps2f::lt(bounce, kHalf)) bounce = 0;
}

void add_starts(KindStarts& table) {
  // start: chara, with sound, size.
  table["hit::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return pool ? start(*pool, cx, a.at(0), a.at(1) != 0, a.i(2)) : StartResult{};
  };
  // start_2: attacker, target.
  table["hit::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return pool ? start_2(*pool, cx, a.at(0), a.at(1)) : StartResult{};
  };
  // start_3: chara, flash id, then (generator row, raised) pairs.
  table["hit::start_3"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (!pool) return StartResult{};
    const Words a(call);
    std::vector<HitEntry> entries;
    // Pairs come from the fixed words alone, starting at the third. Six fixed words make two
    // entries, and an odd word at the end is dropped.
    for (std::size_t k = 2; k + 1 < call.fixed.size(); k += 2) entries.emplace_back(a.at(k), a.at(k + 1) != 0);
    return start_3(*pool, cx, EffectId(a.at(1)), a.at(0), entries);
  };
  // start_4: attacker, target.
  table["hit::start_4"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return pool ? start_4(*pool, cx, a.at(0), a.at(1)) : StartResult{};
  };
  // start_5: chara.
  table["hit::start_5"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return pool ? start_5(*pool, cx, a.at(0)) : StartResult{};
  };
  // near_view: the point's four words.
  table["hit::near_view"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    // The answer travels in the started field and the slot is a plain 0; this call works without a
    // pool.
    return StartResult{near_view(cx, {a.at(0), a.at(1), a.at(2), a.at(3)}), 0};
  };
}

void add_steps(StepTable& table) {
  table[kSlash].kind = slash_step;
  // The caller of start_3 supplies the id, so it has to be one of these for the flash to be moved
  // and faded.
  for (EffectId id = 150; id <= 154; ++id) table[id].kind = flash_step;
  table[kCharaFlash].kind = chara_flash_step;
  for (EffectId id = 19; id <= 21; ++id) table[id].after = mark_step;
  table[kTableIds - 1 + 23].after = spark_step;  // id -23
}

// The stream's slash runs the same step, so it too needs a life other than 0 before its first
// frame.
void add_steps(StreamSteps& stream) { stream.slash.kind = slash_step; }

}  // namespace tovel::effect::hit
