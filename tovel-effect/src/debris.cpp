// Debris: the starts, the flight, the bounce and the fades.
#include "tovel/effect/debris.h"

#include <limits>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::debris {
namespace {

// Throws small pieces into the element pool and moves them until they fade. The start functions
// share throw_pieces, which draws a launch for each piece, and place_piece, which fills its slot.
// After that step turns and moves a piece and lets it fall, while late_step looks for ground,
// bounces it and fades it, or fade_step only fades it. What passes between them lies in the
// element: two flags in work[1] and the spin rates in the low halves of words[0] and words[1].
constexpr std::uint32_t kHundredPercent = 0x42C80000u;  // 100.0
constexpr std::uint32_t kFloor = 0xC3FA0000u;           // -500.0
constexpr std::uint32_t kGravity = 0x40000000u;         // 2.0
constexpr std::uint32_t kProbeFall = 0xC0400000u;       // -3.0
constexpr std::uint32_t kNoGround = 0x461AB000u;        // 9900.0
constexpr std::uint32_t kSideStop = 0x40800000u;        // 4.0
constexpr std::uint32_t kFallStop = 0x41000000u;        // 8.0
constexpr std::uint32_t kTen = 0x41200000u;
constexpr std::uint32_t kHalfSize = 0x3F000000u;
// Flags of work[1]. Resting stops the pull of gravity in step; settled marks that bounce found no
// motion left. A piece that falls below the floor gets both.
constexpr std::uint32_t kResting = 1, kSettled = 2;
constexpr std::int16_t kDebrisLife = 90, kTrailLife = 60, kBurstLife = 25;
constexpr std::uint32_t kBossLift = 0x3F19999Au;  // 0.6
constexpr std::uint16_t kFellThrough = 80;

using ps2f::Mat4;
using ps2f::Vec4;

std::uint32_t radians(std::int32_t angle) { return chara::world_angle_to_radians(angle); }

void set_spin(Element& e, std::uint16_t x, std::uint16_t z) {
  e.words[0] = (e.words[0] & 0xFFFF0000u) | x;
  e.words[1] = (e.words[1] & 0xFFFF0000u) | z;
}

// One piece's launch from its random word: its direction on the cone turned by
// the caller's rotation, and its speed factor.
struct Launch {
  std::uint32_t e = 0;
  Vec4 direction;
  std::uint32_t factor = 0;
};

Launch launch(EffectCx& cx, const Vec4& rotation) {
  const std::uint32_t r = cx.host.random();
  Launch l;
  l.e = r >> 3;
  // a takes one of 64 values. b runs from 0x1000 to 0x1F00 and is never 0, so no piece flies
  // exactly along the cone's axis.
  const std::int32_t a = std::int32_t((l.e << 8) & 0xFC00u), b = std::int32_t((l.e & 0xF00u) | 0x1000u);
  const Mat4 cone = Mat4::rotate_zyx(Mat4::identity(), {0, radians(a), radians(b), 0});
  const Vec4 d = Mat4::apply(cone, {0, ps2f::neg(ps2f::kOne), 0, ps2f::kOne});
  l.direction = Mat4::apply(Mat4::rotate_zyx(Mat4::identity(), rotation), d);
  const std::int32_t k = std::int32_t((r >> 11) % 50u);
  // k is 0 to 49, so the factor lies between 1.00 and 0.51: k = 30 gives 0.7.
  l.factor = ps2f::div(ps2f::sub(kHundredPercent, ps2f::from_i32(k)), kHundredPercent);
  return l;
}

// Each piece draws its random word, then takes the first free slot if there is one; the
// answer is the last piece's.
template <class Fill>
StartResult throw_pieces(Elements& pool, EffectCx& cx, const Vec4& rotation, std::int32_t count, Fill fill) {
  StartResult last;
  for (std::int32_t n = 0; n < count; ++n) {
    // Drawn before a slot is looked for, so a full pool still uses up one launch for each piece.
    const Launch l = launch(cx, rotation);
    const auto slot = pool.free_slot();
    // Overwritten each time: if the pool fills up halfway, the answer is not started although
    // earlier pieces fly. A count of 0 or less draws nothing.
    last = {slot.has_value(), slot.value_or(0)};
    if (slot) fill(l, *slot);
  }
  return last;
}

// A generator of the row whose emission follows the piece in slot i.
void follow_with(EffectCx& cx, std::size_t row, std::size_t i, std::int16_t texture = -1) {
  const auto& rows = cx.files.particle_tables.generators;
  if (row >= rows.size()) return;
  particle::Generator g = particle::Generator::from_row(&rows[row], {}, cx.files.particle_tables.force_fields,
                                                        cx.particles.next_generator_id);
  g.position_link = {link::kPosition, 0xFFFF, std::int32_t(i), i};
  if (texture != -1) g.texture_override = texture;
  cx.particles.add_generator(g);
}

// Fills a slot for the piece: the reset, the place, the flight and the spin.
Element& place_piece(Elements& pool, EffectCx& cx, std::size_t i, EffectId id, const Vec4& at, const Launch& l,
                     std::uint32_t speed, std::int16_t life) {
  pool.reset_slot(cx, i, id);
  Element& e = pool.at(i);
  e.position = at;
  e.life = life;
  e.motion = Vec4::scale(Vec4::scale(l.direction, speed), l.factor);
  e.work[2] = speed;
  set_spin(e, std::uint16_t((l.e >> 4) & 0xF000u), std::uint16_t((l.e >> 8) & 0xF000u));
  return e;
}

// The fade over the ten frames before `end`.
std::uint32_t fade(std::int32_t end, std::int32_t ticks) {
  // With end 90 the answer is 1 up to tick 80, 0.5 at 85 and 0 at 90.
  if (end - 10 > ticks) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(end - ticks), kTen);
  return (a & 0x80000000u) != 0 && (a & 0x7F800000u) != 0 ? 0 : a;
}

std::uint16_t kept_spin(std::uint16_t spin, std::uint32_t keep) {
  // The spin is taken as unsigned: 0x1000 at 0.8 becomes 3276. Results of 0 to 15 are cut to 0, so
  // a small spin dies out at once.
  const std::int32_t v = ps2f::to_i32(ps2f::mul(keep, ps2f::from_i32(spin)));
  return v <= 15 && v >= 0 ? 0 : std::uint16_t(v);
}

bool below(std::uint32_t magnitude_of, std::uint32_t limit) { return ps2f::lt(ps2f::abs(magnitude_of), limit); }

template <std::uint32_t Keep, std::uint32_t Bounce>
void late(Elements& pool, EffectCx& cx, std::size_t i) {
  // Binds the two factors at compile time, so one late_step serves the step table's rows with
  // different bounces.
  late_step(pool, cx, i, Keep, Bounce);
}

// A call's words: the host's, then the start function's own; a word past the
// end is 0.
struct DebrisWords {
  std::vector<std::uint32_t> w;
  explicit DebrisWords(const KindCall& call) : w(call.args) { w.insert(w.end(), call.fixed.begin(), call.fixed.end()); }
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  Vec4 vec(std::size_t k) const { return {at(k), at(k + 1), at(k + 2), at(k + 3)}; }
};

// What start_3 throws for each element bit.
struct Burst {
  bool starts = false;
  EffectId id = 0;
  std::uint16_t frame = 0;
  std::uint32_t factor = ps2f::kOne;
  std::int32_t object_row = -1;
};

Burst burst_of(std::uint8_t element, bool alternate, std::uint32_t u) {
  const std::uint8_t bits = element & 0xFC;
  // bits & (bits - 1) clears the lowest set bit, so anything left means several: 0x18 & 0x17 =
  // 0x10. With no bit or several, a burst starts only when alternate is set.
  if (bits == 0 || (bits & (bits - 1)) != 0) return {alternate, 163};
  switch (bits) {
    case 0x04:
      return {true, EffectId(134 + (u & 3)), 0, kHalfSize};
    case 0x08:
      return {true, EffectId((alternate ? 155 : 114) + (u & 3)), 0, kHalfSize};
    case 0x10:
      return {true, EffectId(alternate ? 159 : 118), std::uint16_t(u & 7), ps2f::kOne, 151};
    case 0x20:
      return {true, EffectId(alternate ? 160 : 119), std::uint16_t(u & 3), ps2f::kOne, 153};
    case 0x40:
      return {true, EffectId(alternate ? 161 : 120), std::uint16_t(u & 7), ps2f::kOne, 145};
    default:
      return {true, EffectId(alternate ? 162 : 121), std::uint16_t(u & 3), ps2f::kOne};
  }
}

}  // namespace

std::uint16_t spin_x(const Element& e) { return std::uint16_t(e.words[0]); }
std::uint16_t spin_z(const Element& e) { return std::uint16_t(e.words[1]); }

StartResult start(Elements& pool, EffectCx& cx, const Vec4& at, const Vec4& rotation, std::uint32_t speed,
                  std::int32_t count, std::int32_t paired) {
  return throw_pieces(pool, cx, rotation, count, [&](const Launch& l, std::size_t slot) {
    Element& e = place_piece(pool, cx, slot, EffectId((l.e & 15u) % 3u + 9u), at, l, speed, kDebrisLife);
    e.fogged = 1;
    if (paired == 0) {
      follow_with(cx, 189, slot);
    } else {
      follow_with(cx, 85, slot);
      follow_with(cx, 86, slot);
    }
  });
}

StartResult start_2(Elements& pool, EffectCx& cx, const Vec4& at, const Vec4& rotation, std::uint32_t speed,
                    std::uint32_t scale, std::int32_t count, const DebrisOptions& options) {
  return throw_pieces(pool, cx, rotation, count, [&](const Launch& l, std::size_t slot) {
    const EffectId id = options.id_of != nullptr ? options.id_of(l.e) : EffectId(9);
    Element& e = place_piece(pool, cx, slot, id, at, l, speed, kTrailLife);
    // The launch factor sizes the piece as well as its speed, so the slower ones are also the
    // smaller ones.
    const std::uint32_t size = ps2f::mul(scale, l.factor);
    e.scale = {size, size, size, size};
    e.work[2] = ps2f::mul(speed, l.factor);
    e.fogged = options.fogged;
    if (options.roll != 0) {
      // With roll the spin is cleared and a sprite gets one random turn instead. This draws a
      // second random number for the piece, even when it has no sprite.
      set_spin(e, 0, 0);
      const std::uint32_t angle = (cx.host.random() >> 3) & 0xF100u;
      if (auto* sprite = std::get_if<SpriteDrawable>(&e.drawable)) {
        sprite->sprite.rotation = radians(std::int32_t(angle));
        sprite->sprite.flags |= 0x20;
      }
    }
    if (options.with_generator != 0) follow_with(cx, 85, slot, options.texture);
  });
}

StartResult start_boss(Elements& pool, EffectCx& cx, const Vec4& at, const Vec4& rotation, std::uint32_t speed,
                       std::uint32_t scale, std::int32_t count) {
  return throw_pieces(pool, cx, rotation, count, [&](const Launch& l, std::size_t slot) {
    Element& e = place_piece(pool, cx, slot, EffectId((l.e & 3u) + 15u), at, l, speed, kDebrisLife);
    e.scale = {scale, scale, scale, ps2f::kOne};
    e.motion.z = ps2f::mul(e.motion.z, kBossLift);
    // The masks are 0xF00, not the 0xF000 of place_piece, so these pieces turn at a sixteenth of
    // the rates used there.
    set_spin(e, std::uint16_t((l.e >> 4) & 0xF00u), std::uint16_t((l.e >> 8) & 0xF00u));
    e.fogged = 1;
  });
}

StartResult start_trails(Elements& pool, EffectCx& cx, const Vec4& at, const Vec4& rotation, std::uint32_t speed,
                         std::int32_t count) {
  return throw_pieces(pool, cx, rotation, count, [&](const Launch& l, std::size_t slot) {
    place_piece(pool, cx, slot, negative_id(15), at, l, speed, kTrailLife);
    follow_with(cx, 189, slot, 31);
  });
}

StartResult start_3(Elements& pool, EffectCx& cx, const Vec4& at, const Vec4& rotation, std::uint32_t speed,
                    std::uint8_t element, std::int32_t count, bool alternate) {
  // One word picks the model and the frame for the whole burst, so its pieces share them; it is
  // drawn even when no burst then starts.
  const std::uint32_t u = cx.host.random() >> 3;
  const Burst b = burst_of(element, alternate, u);
  if (!b.starts) return {};
  std::optional<std::pair<std::uint64_t, std::int32_t>> object;
  const auto& objects = cx.files.particle_tables.objects;
  // The object is looked up once for the burst, not once a piece. Row -1 or a row past the table
  // leaves it empty, and the sprites keep the file and member they have.
  if (b.object_row >= 0 && std::size_t(b.object_row) < objects.size()) {
    const auto& o = objects[std::size_t(b.object_row)];
    object = cx.files.find_object(o.file_name, o.object_name);
  }
  return throw_pieces(pool, cx, rotation, count, [&](const Launch& l, std::size_t slot) {
    Element& e = place_piece(pool, cx, slot, b.id, at, l, speed, kBurstLife);
    const std::uint32_t size = ps2f::mul(b.factor, l.factor);
    e.scale = {size, size, size, size};
    e.frame = b.frame;
    // The raw byte is tested: 4 to 7 and 8 to 11 are bits 2 and 3 with whatever the two low bits
    // hold.
    e.fogged = element >= 4 && element <= 11 ? 1 : 0;
    if (auto* sprite = std::get_if<SpriteDrawable>(&e.drawable); sprite && object) {
      sprite->sprite.file = object->first;
      sprite->sprite.member = std::uint64_t(object->second);
    }
  });
}

bool step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  // Angles add modulo 65536, so a large spin turns backwards: 0x2000 + 0xF000 = 0x11000, cut to
  // 0x1000.
  e.rotation.x = radians((spin_x(e) + std::uint16_t(chara::world_radians_to_angle(e.rotation.x))) & 0xFFFF);
  e.rotation.z = radians((spin_z(e) + std::uint16_t(chara::world_radians_to_angle(e.rotation.z))) & 0xFFFF);
  e.position = Vec4::add(e.position, e.motion);
  const std::uint32_t both = kResting | kSettled;
  // The flags also keep this from running again: setting the age on each frame would hold it at 80
  // and the fade would not go on.
  if ((e.work[1] & both) != both && ps2f::lt(e.position.z, kFloor)) {
    e.work[1] |= both;
    e.elapsed = e.age = kFellThrough;
  }
  e.position.w = ps2f::kOne;
  // Gravity comes after the move, so the first frame travels at launch speed: a z motion of 10
  // goes 10, 8, 6.
  if ((e.work[1] & kResting) == 0) e.motion.z = ps2f::sub(e.motion.z, kGravity);
  return false;
}

void late_step(Elements& pool, EffectCx& cx, std::size_t i, std::uint32_t keep, std::uint32_t bounce_by) {
  Element& e = pool.at(i);
  const auto rest = std::int16_t(e.life - 10);
  // The ground is asked for only while the piece falls faster than 3 a frame, and on one frame in
  // four; the serial spreads the pieces over those four.
  if (ps2f::lt(e.motion.z, kProbeFall) && (e.age & 3u) == (e.serial & 3u)) {
    // Both hosts answer 9900.0, no ground, wherever they are asked.
    const std::uint32_t g = cx.host.ground_below(e.position);
    if (g != kNoGround || (e.work[1] & kResting) != 0) {
      e.position.z = g;
      bounce(e, rest, keep, bounce_by);
    }
  } else if ((e.age & 1u) != 0 && (e.work[1] & 3u) == kResting) {
    // A resting piece that still slides is slowed on odd ages only, until bounce marks it settled.
    bounce(e, rest, keep, bounce_by);
  }
  e.alpha = fade(e.life, e.age);
}

void fade_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  // Ending at life - 10 makes the piece invisible ten frames before its life is over: life 60
  // fades from age 40 to 50.
  e.alpha = fade(e.life - 10, e.age);
}

void bounce(Element& e, std::int16_t rest, std::uint32_t keep, std::uint32_t bounce_by) {
  Vec4& v = e.motion;
  v.x = ps2f::mul(v.x, keep);
  v.y = ps2f::mul(v.y, keep);
  // The factor is negative in both table uses, so a fall turns into a rise: -20 with -0.5 gives
  // 10. A fall of -12 gives 6, under 8, and the piece rests.
  v.z = ps2f::mul(bounce_by, v.z);
  // The factor alone would only keep shrinking the motion: 10 at 0.8 gives 8, 6.4, 5.12, 4.1 and
  // 3.28, which is under 4 and becomes 0.
  if (below(v.x, kSideStop)) v.x = 0;
  if (below(v.y, kSideStop)) v.y = 0;
  if (below(v.z, kFallStop)) {
    v.z = 0;
    e.work[1] |= kResting;
  }
  set_spin(e, kept_spin(spin_x(e), keep), kept_spin(spin_z(e), keep));
  // Bit patterns are compared, which works because the cuts above wrote a plain 0, so no negative
  // zero can remain.
  if (v.x == 0 && v.y == 0 && v.z == 0) {
    set_spin(e, 0, 0);
    // Moving both counters to the start of the fade makes a settled piece vanish ten frames later
    // instead of lying out its life.
    e.age = e.elapsed = std::uint16_t(rest);
    e.work[1] |= kSettled;
  }
}

void add_starts(KindStarts& table) {
  // start: point, rotation, speed, count, paired.
  table["debris::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr) return {};
    const DebrisWords a(call);
    return start(*pool, cx, a.vec(0), a.vec(4), a.at(8), std::int32_t(a.at(9)), std::int32_t(a.at(10)));
  };
  // start_3: point, rotation, speed, element, count, alternate.
  table["debris::start_3"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr) return {};
    const DebrisWords a(call);
    return start_3(*pool, cx, a.vec(0), a.vec(4), a.at(8), std::uint8_t(a.at(9)), std::int32_t(a.at(10)),
                   a.at(11) != 0);
  };
  // The boss parts' scatter is the boss pieces' start: point, orientation, speed, scale, count.
  table["debris::scatter"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr) return {};
    const DebrisWords a(call);
    return start_boss(*pool, cx, a.vec(0), a.vec(4), a.at(8), a.at(9), std::int32_t(a.at(10)));
  };
}

void add_steps(StepTable& table) {
  constexpr std::uint32_t kKeep8 = 0x3F4CCCCDu,
                          kBack5 = 0xBF000000u;  // 0.8, -0.5
  constexpr std::uint32_t kKeep75 = 0x3F400000u,
                          kBack75 = 0xBF400000u;  // 0.75, -0.75
  for (StepRow& row : table) {
    // Rows are matched by the owner names they carry, each column on its own; a row with other
    // names is left as it is.
    if (row.kind_owner == "debris::step") row.kind = step;
    if (row.after_owner == "debris::after_step(0.8, -0.5)") row.after = late<kKeep8, kBack5>;
    if (row.after_owner == "debris::after_step(0.75, -0.75)") row.after = late<kKeep75, kBack75>;
    if (row.after_owner == "debris::after_step_2") row.after = fade_step;
  }
}

}  // namespace tovel::effect::debris
