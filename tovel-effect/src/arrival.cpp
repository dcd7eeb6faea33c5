// Arrival rings, the short arrival and the cut-scene ring.
#include "tovel/effect/arrival.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::arrival {
namespace {

// Shows a character's arrival as turning rings that drop to a fixed height, together with a
// sparkle generator. A start puts in the pool one element that holds the character and a height;
// its step then starts three rings at that height and, later, the generator, while the short form
// starts the generator alone. A ring is worked by two functions that share its offset.z: step_ring
// lowers and turns it, and step_stream_ring sets its size, opacity and place. The stream table
// takes only the second.
constexpr std::uint32_t kTwenty = 0x41A00000u;  // 20.0
constexpr std::uint32_t kTenth = 0x3DCCCCCDu;   // 0.1
constexpr std::uint32_t kTen = 0x41200000u;     // 10.0
constexpr std::uint32_t kFive = 0x40A00000u;    // 5.0
constexpr std::int32_t kTurn = 2048;            // a sixteenth of a half turn a frame

StartResult start_kind(Elements& pool, EffectCx& cx, std::uint32_t chara, EffectId id, std::int16_t life) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.position = cx.host.chara_position(chara);
  e.words[kTargetKind] = 1;
  e.words[kTarget] = chara;
  e.life = life;
  // The rings start at this height and the generator is raised by it: a character 50.0 high gives
  // 70.0.
  e.offset.z = ps2f::add(kTwenty, cx.host.chara_height(chara));
  // The console kept this sound in the world's own list rather than handing it over.
  kinds::keep_sound_at(cx, e.position, kSound);
  return {true, *slot};
}

// The sparkle generator on the target, raised by the height value.
void start_generator(EffectCx& cx, const Element& e, std::uint32_t attach_kind) {
  particle::Generator g = kinds::row_generator(cx, kGeneratorRow, "the arrival");
  g.position_link = {std::uint16_t(attach_kind), 0xFFFF, std::int32_t(e.words[kTarget]), 0};
  g.position_offset = {0, 0, e.offset.z, 0};
  cx.particles.add_generator(g);
}

}  // namespace

StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara) { return start_kind(pool, cx, chara, kArrival, 12); }

StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara) { return start_kind(pool, cx, chara, kShort, 2); }

void start_ring(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t height) {
  const auto slot = pool.free_slot();
  if (!slot) return;
  pool.reset_slot(cx, *slot, kRing);
  Element& e = pool.at(*slot);
  // The mask leaves 64 possible angles, 0 to 16128 in steps of 256, all below a quarter turn of
  // 16384. The number is drawn after the slot check, so a full pool uses up no random number.
  const std::uint32_t angle = chara::world_angle_to_radians(std::int32_t(cx.host.random() & 0x3F00u));
  e.position = cx.host.chara_position(chara);
  e.life = 40;
  e.scale = {};
  e.offset = {0, 0, height, ps2f::kOne};
  e.rotation = {0, 0, angle, ps2f::kOne};
  e.words[kTargetKind] = 1;
  e.words[kTarget] = chara;
}

void step(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  if (e.words[kTargetKind] == 0 || e.age > 10) return;
  // The three rings start three frames apart and run as elements of their own, so they outlast
  // this one, whose life is 12 against their 40.
  if (e.age == 0 || e.age == 3 || e.age == 6) start_ring(pool, cx, e.words[kTarget], e.offset.z);
  if (e.age == 10) start_generator(cx, pool.at(i), link::kChara);
}

void step_short(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  // The word holds the link kind plus one, since 0 there means no target; the 1 set at the start
  // becomes link kind 0.
  if (e.age == 0) start_generator(cx, e, e.words[kTargetKind] - 1);
}

void step_ring(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t t = e.life;
  // The drop rate is fixed on frame 10, so the ring reaches 20.0 five frames before it ends.
  if (e.age == 10) e.work[0] = ps2f::div(ps2f::sub(kTwenty, e.offset.z), ps2f::from_i32(t - 15));
  // With a life of 40 the rate is added on ages 10 to 34, which are the 25 frames of t - 15. An
  // offset of 70.0 at age 10 gives a rate of -2.0 and ends at 20.0. The life must stay above 15
  // for the division to hold.
  if (std::int32_t(e.age) < t - 5) e.offset.z = ps2f::add(e.offset.z, e.work[0]);
  // The angle is stepped in whole world units and stored again in radians; at 2048 of 65536 units
  // a frame, a full turn takes 32 frames.
  e.rotation.z = chara::world_angle_to_radians(chara::world_radians_to_angle(e.rotation.z) + kTurn);
}

bool step_stream_ring(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t f = e.age;
  const std::int32_t t = e.life;
  if (f < 10) {
    const std::uint32_t frac = ps2f::div(ps2f::from_i32(f), kTen);
    // The scale grows from 0.1 towards 1.0 over ten frames while the opacity grows from 0: age 5
    // gives a scale of 0.55 and an opacity of 0.5.
    const std::uint32_t s = ps2f::add(kTenth, ps2f::mul(ps2f::sub(ps2f::kOne, kTenth), frac));
    e.scale = {s, s, s, 0};
    e.alpha = frac;
  } else if (f == 10) {
    e.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, 0};
    e.alpha = ps2f::kOne;
  } else {
    e.alpha = ps2f::kOne;
    if (f >= t - 5) {
      // With a life of 40 the opacity is 1.0 at age 35 and 0.2 at age 39; an age past the life
      // would make it negative, so it is held at 0.
      const std::uint32_t a = ps2f::div(ps2f::from_i32(t - f), kFive);
      e.alpha = ps2f::lt(a, 0) ? 0 : a;
    }
  }
  // With a target the position is read afresh each frame, so the ring follows the character and
  // the height added next does not build up.
  if (e.words[kTargetKind] != 0) e.position = cx.host.chara_position(e.words[kTarget]);
  e.position.z = ps2f::add(e.position.z, e.offset.z);
  return false;
}

void add_starts(KindStarts& table) {
  table["arrival::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    return pool ? start(*pool, cx, kinds::CallWords(call).at(0)) : StartResult{};
  };
  table["arrival::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    return pool ? start_2(*pool, cx, kinds::CallWords(call).at(0)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  // Both functions are needed on a pool ring: without step_ring the height and the rotation would
  // stay as start_ring set them.
  table[kRing].kind = step_stream_ring;
  table[kRing].after = step_ring;
  table[kArrival].after = step;
  table[kTableIds - 1 + 25].after = step_short;
}

void add_steps(StreamSteps& stream) { stream.stream_ring.kind = step_stream_ring; }

}  // namespace tovel::effect::arrival
