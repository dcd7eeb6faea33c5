// Ulvareth's small objects, stepped once a frame by the pool pass of the part that holds
// them: the shock wave, the blast mark, the light columns and the keyed burst live here;
// the stardust and the laser pieces go on to their own steps.
#include "tovel/battle/boss/ulvareth/small.h"

#include <atomic>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/battle/boss/ulvareth/stardust.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::battle::ulvareth {

namespace {

using boss_detail::bits;
// Pooled objects enter through step_pooled, which checks that they are a SmallObject and hands
// them to step, and step picks a routine by the variant. The routine changes the record or the
// mark in place, pushes effects and commands into the battle context and answers whether the
// object lives on. Marks and columns are drawn before they change, so a frame shows the value it
// began with. A missing record is fatal for the blast, the columns and the burst, while laser and
// stardust pieces have a fallback.
const log::Target kSmallLog{"tovel_battle::ulvareth_small"};

constexpr std::uint64_t kBlastAttack = 27;
constexpr std::uint32_t kBlastStrikeFrame = 8;
constexpr std::uint32_t kBlastDriftX = bits(35.0f), kBlastDriftY = bits(25.0f), kBlastRoll = bits(50.0f);
constexpr std::uint32_t kMarkSteps = bits(10.0f);
constexpr std::uint32_t kColumnStep = 0x3D088889u;  // 1/30
constexpr std::uint32_t kBurstRise = bits(50.0f);
constexpr std::uint32_t kColumnsFlash = 0x80FFFFFFu;

// The 48 bytes of an effect start: the effect, a word of its own, the point and a second
// point or a byte.
std::array<std::uint8_t, 48> small_placement(std::uint32_t effect, std::uint32_t word, const ps2f::Vec4& point) {
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  std::memcpy(out.data() + 4, &word, 4);
  const std::array<std::uint32_t, 4> lanes{point.x, point.y, point.z, point.w};
  std::memcpy(out.data() + 16, lanes.data(), 16);
  return out;
}
void push_small_effect(BattleCtx& ctx, std::uint32_t effect, std::uint32_t word, const ps2f::Vec4& point,
                       std::uint8_t byte) {
  std::array<std::uint8_t, 48> placement = small_placement(effect, word, point);
  placement[32] = byte;
  ctx.push_effect(placement, 0);
}

void append_vec(std::vector<std::uint32_t>& out, const ps2f::Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); }

// A stardust piece whose record is not the stardust's own (a stand-in's) stays as it is,
// told once.
void tell_recordless(std::uint32_t type) {
  // The mask keeps the index inside the eight flags, so types equal in their low three bits, such
  // as 3 and 11, share one warning.
  static std::array<std::atomic<bool>, 8> told{};
  if (!told[type & 7u].exchange(true)) kSmallLog.warn("an Ulvareth stardust piece without its record stays as it is");
}

bool step_blast(AnimatedBlast& blast, BattleCtx& ctx, BossPart& owner) {
  // The motion moves first, so the frame sent and the strike test both read the new frame. The
  // answer is held back so that the last frame is still drawn and can still strike.
  const bool ended = blast.motion.step();
  ctx.push_command(cmd::Kind32{3, 0, ctx.current, blast.position, {0, 0, 0, ps2f::kOne},
                               static_cast<std::int32_t>(blast.motion.frame >> 8)});
  // The frame counts in 256ths, so 2048 to 2303 read as 8. The strike repeats for each step that
  // ends inside that span, and a motion that jumps over it does not strike.
  if ((blast.motion.frame >> 8) == kBlastStrikeFrame) {
    (void)boss::hit_party(owner, ctx, std::nullopt, blast.position, kBlastAttack);
    // The ground shakes with every strike while the fight goes on.
    if (ctx.stop == 0) {
      owner.view.shake_x = kBlastDriftX;
      owner.view.shake_y = kBlastDriftY;
      owner.view.shake_z = kBlastRoll;
      owner.view.shake_active = 1;
    }
  }
  return !ended;
}

// Runs a mark down from start to end in tenths of the range. From 10 to 0 it draws 10, 9 and so on
// to 0, eleven frames, and the step that would give -1 ends it. The end has to lie below the
// start: a rising mark ends after one frame, and equal ends give a step of zero that does not
// finish.
bool step_mark(Mark& mark, BattleCtx& ctx) {
  push_small_effect(ctx, 6, mark.value, mark.position, 0);
  const std::uint32_t next = ps2f::add(mark.value, ps2f::div(ps2f::sub(mark.end, mark.start), kMarkSteps));
  if (!ps2f::lt(next, mark.end)) {
    mark.value = next;
    return true;
  }
  mark.value = mark.start;
  return false;
}

// Draws the lit columns and moves their brightness by a thirtieth, up to one and back to zero. A
// column is thus lit for about sixty frames before it is off and can be picked again, and its
// first draw is at brightness zero.
void light_column(LightColumns& c, BattleCtx& ctx) {
  for (LightColumn& col : c.columns) {
    if (col.state == kColumnOff) continue;
    std::array<std::uint8_t, 48> placement = small_placement(15, col.brightness, c.centre);
    const std::array<std::uint32_t, 4> lanes{col.vector.x, col.vector.y, col.vector.z, col.vector.w};
    std::memcpy(placement.data() + 32, lanes.data(), 16);
    ctx.push_effect(placement, 0);
    if (col.state == kColumnBrightening) {
      col.brightness = ps2f::add(col.brightness, kColumnStep);
      // Sums of a rounded thirtieth need not hit one exactly, so the limit is tested by order and
      // the value pinned; the dimming side does the same at zero.
      if (!ps2f::lt(col.brightness, ps2f::kOne)) {
        col.brightness = ps2f::kOne;
        col.state = kColumnDimming;
      }
    } else {
      col.brightness = ps2f::sub(col.brightness, kColumnStep);
      if (ps2f::le(col.brightness, 0)) {
        col.brightness = 0;
        col.state = kColumnOff;
      }
    }
  }
}

// From stage 0 with a zero clock this lives 271 steps: one to open, 150 to light columns and 120
// to run out. Columns are drawn in every stage, so those lit late in stage 1 finish dimming in
// stage 2.
bool step_columns(LightColumns& c, BattleCtx& ctx) {
  bool alive = true;
  switch (c.stage) {
    case 0:
      push_small_effect(ctx, 2, 0, c.centre, 7);
      ctx.push_command(cmd::CueByte{246, 52});
      c.stage = 1;
      break;
    case 1: {
      ++c.clock;
      // True at 32, 48, 64 and so on to 144, eight times, and each time the first two columns
      // found off are lit, or fewer if fewer are off.
      if (c.clock >= 30 && c.clock % 16 == 0) {
        int switched = 0;
        for (LightColumn& col : c.columns) {
          if (switched == 2) break;
          if (col.state != kColumnOff) continue;
          col.state = kColumnBrightening;
          col.brightness = 0;
          ++switched;
        }
      }
      if (c.clock == 60) ctx.push_command(cmd::Kind33{30, 120, 30, kColumnsFlash});
      if (c.clock == 150) {
        c.clock = 0;
        c.stage = 2;
      }
      break;
    }
    default:
      ++c.clock;
      if (c.clock == 30) ctx.push_command(cmd::Cue{56});
      alive = c.clock < 120;
      break;
  }
  light_column(c, ctx);
  return alive;
}

// Stage 0, like any stage without a case, waits alive until the stage is set to 1 from outside
// this function. From there effects go out with the bytes 3, 4, 5 and 6, with 35, 60 and 20 frames
// between them, and stage 5 holds until the keyed effect is over.
bool step_burst(KeyedBurst& b, BattleCtx& ctx) {
  switch (b.stage) {
    case 1:
      b.position.z = ps2f::add(b.position.z, kBurstRise);
      push_small_effect(ctx, 2, 0, b.position, 3);
      b.stage = 2;
      return true;
    case 2:
    case 3:
    case 4: {
      constexpr std::array<std::uint32_t, 3> kAt{35, 60, 20};
      // The test is for equality, so the clock must come into stage 2 below 35; after each wait it
      // is zeroed for the next.
      if (++b.clock != kAt[b.stage - 2]) return true;
      b.clock = 0;
      if (b.stage == 4) {
        b.stage = 5;
        b.started = 1;
        push_small_effect(ctx, 24, static_cast<std::uint32_t>(b.key), b.position, 6);
      } else {
        // The byte is taken before the stage moves on: stage 2 sends 4 and stage 3 sends 5.
        push_small_effect(ctx, 2, 0, b.position, static_cast<std::uint8_t>(b.stage + 2));
        ++b.stage;
      }
      return true;
    }
    case 5:
      // With no effect_running callback set, the effect counts as over and the burst ends on its
      // first step in this stage.
      if (ctx.effect_running && ctx.effect_running(b.key)) return true;
      b.started = 0;
      return false;
    default:
      return true;
  }
}

// For records the step cannot do without. The fatal call must not return, since the reference
// below is made from the same pointer.
template <class Record>
Record& record_of(SmallObject& object, const char* what) {
  auto* r = object.record ? dynamic_cast<Record*>(object.record.get()) : nullptr;
  if (r == nullptr) tovel::fatal(what);
  return *r;
}

template <class Record>
Record* record_if(SmallObject& object) {
  return object.record ? dynamic_cast<Record*>(object.record.get()) : nullptr;
}

// A laser piece whose record is not the laser's own (a stand-in's) goes to the third
// form's eyes, whose step ends it, so that the attacks waiting on it end; without the
// third form it ends at once, told once.
bool step_laser_stand_in(SmallObject& object, BattleCtx& ctx, BossPart& owner, std::int32_t index,
                         third::ThirdForm* third) {
  if (third != nullptr) {
    const PoolStep laser = third->parts->small_object_step();
    PoolObject& entry = owner.pool.at(static_cast<std::size_t>(index));
    // A third form that offers no step leaves the piece alive; a step it does offer decides by its
    // own answer.
    return laser == nullptr || laser(object, entry, ctx);
  }
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) kSmallLog.warn("an Ulvareth laser piece without its record ends");
  return false;
}

}  // namespace

// A state of another type fails the cast and so counts as different, as in the other same methods
// here.
bool AnimatedBlast::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const AnimatedBlast*>(&other);
  return o != nullptr && o->motion == motion && o->position == position;
}
void AnimatedBlast::append_words(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), {motion.frame, static_cast<std::uint32_t>(motion.length), motion.speed, motion.loop});
  append_vec(out, position);
}

bool LightColumns::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const LightColumns*>(&other);
  return o != nullptr && o->columns == columns && o->centre == centre && o->clock == clock && o->stage == stage;
}
void LightColumns::append_words(std::vector<std::uint32_t>& out) const {
  for (const LightColumn& c : columns) {
    append_vec(out, c.vector);
    out.insert(out.end(), {c.brightness, static_cast<std::uint32_t>(c.state)});
  }
  append_vec(out, centre);
  out.insert(out.end(), {clock, stage});
}

bool KeyedBurst::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const KeyedBurst*>(&other);
  return o != nullptr && o->position == position && o->stage == stage && o->clock == clock && o->key == key &&
         o->started == started;
}
void KeyedBurst::append_words(std::vector<std::uint32_t>& out) const {
  append_vec(out, position);
  out.insert(out.end(), {stage, clock, static_cast<std::uint32_t>(key), started});
}

bool SmallObject::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const SmallObject*>(&other);
  return o != nullptr && o->variant == variant && o->record == record && o->mark == mark;
}
void SmallObject::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(variant);
  if (variant == kMarkType) {
    append_vec(out, mark.position);
    out.insert(out.end(), {mark.start, mark.end, mark.value});
  }
  if (record) record.get()->append_words(out);
}

std::unique_ptr<SmallObject> SmallObject::carrying(std::uint32_t type, std::unique_ptr<PoolState> record) {
  auto o = std::make_unique<SmallObject>();
  o->variant = type;
  if (record) o->record = PoolBox(std::move(record));
  return o;
}

std::unique_ptr<SmallObject> SmallObject::of_mark(const Mark& mark) {
  auto o = std::make_unique<SmallObject>();
  o->variant = kMarkType;
  o->mark = mark;
  return o;
}

namespace small_object {

bool step(SmallObject& object, BattleCtx& ctx, BossPart& owner, std::int32_t index, third::ThirdForm* third) {
  switch (object.variant) {
    case kBlastType: return step_blast(record_of<AnimatedBlast>(object, "a shock wave without its record"), ctx, owner);
    case kMarkType: return step_mark(object.mark, ctx);
    case kColumnsType: return step_columns(record_of<LightColumns>(object, "light columns without their record"), ctx);
    case kBurstType: return step_burst(record_of<KeyedBurst>(object, "a keyed burst without its record"), ctx);
    case kLaserVariant:
      // Without the third form a beam only answers whether it lives.
      if (auto* beam = record_if<laser::LaserBeam>(object)) return laser::step_beam(*beam, ctx, owner, third);
      return step_laser_stand_in(object, ctx, owner, index, third);
    case kOrbVariant:
      if (auto* main = record_if<laser::Laser>(object)) return laser::step(*main, ctx, owner);
      return step_laser_stand_in(object, ctx, owner, index, third);
    case kStardustType:
      if (auto* dust = record_if<stardust::Stardust>(object)) return stardust::step(*dust, ctx, owner, index);
      tell_recordless(object.variant);
      return true;
    case kStardustBoltType:
      if (auto* bolt = record_if<stardust::StardustBolt>(object)) return stardust::step_bolt(*bolt, ctx, owner);
      tell_recordless(object.variant);
      return true;
    default: return true;
  }
}

bool step_pooled(PoolState& state, PoolObject& /*object*/, BattleCtx& ctx, BossPart& owner, std::int32_t index,
                 third::ThirdForm* third) {
  auto* small = dynamic_cast<SmallObject*>(&state);
  // The pool hands over a plain PoolState, so the real type is checked before anything is read
  // from it.
  if (small == nullptr) tovel::fatal("a kind-9 object without its small state");
  return step(*small, ctx, owner, index, third);
}

}  // namespace small_object
}  // namespace tovel::battle::ulvareth
