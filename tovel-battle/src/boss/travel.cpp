// The ramp with its burst, the layer pulse, the spark burst and the trail, and putting a
// part's slot to rest. The steered travel is in travel_step.cpp.
#include "tovel/battle/boss/travel.h"

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

// These are IEEE-754 single bit patterns, not integers; numbers in this code travel as raw bits
// and go through ps2f, so the plain operators must not be used on them.
constexpr std::uint32_t kRampPi = 0x40490FDBu, kRampTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kRampPiOver30 = 0x3DD67750u, kRampPiOver90 = 0x3D0EFA35u;
constexpr std::uint32_t kRampHundredth = 0x3C23D70Au, kRampFifth = 0x3E4CCCCDu;
constexpr std::uint32_t kRampThirty = 0x41F00000u, kRampEighteenHundred = 0x44E10000u;
constexpr std::uint32_t kRampMinusOne = 0xBF800000u;
constexpr std::uint32_t kRampBreathColour = 0x70808080u, kRampPulseColour = 0x48808080u;


// One step of a pulse phase, brought back below pi.
std::uint32_t advance_phase(std::uint32_t phase, std::uint32_t by) {
  // A phase of 3.10 plus pi/30 gives 3.205, which is past pi and comes back as -3.078, with the
  // same sine. One subtraction is enough because the steps used are far below a full turn.
  phase = ps2f::add(phase, by);
  return ps2f::lt(kRampPi, phase) ? ps2f::sub(phase, kRampTwoPi) : phase;
}

}  // namespace

Ramp Ramp::make(Rand& rand, const ps2f::Vec4& position, std::uint32_t start_value, std::uint32_t speed,
                std::uint32_t start_level, std::uint32_t burst, std::int32_t rise_frames,
                std::int32_t hold_frames) {
  Ramp r;
  r.spins.reserve(burst);
  for (std::uint32_t i = 0; i < burst; ++i) {
    // The angles are drawn x, y, z for each entry, so changing this order or the burst count
    // shifts the later draws from the same generator.
    const std::uint32_t x = random_angle(rand);
    const std::uint32_t y = random_angle(rand);
    const std::uint32_t z = random_angle(rand);
    r.spins.push_back({x, y, z, ps2f::kOne});
  }
  r.origin = position;
  r.last_level = r.level = start_level;
  r.last_value = r.value = start_value;
  r.speed = speed;
  // The step is the distance left to full level over the frames given: from 0 in 10 frames it is
  // 0.1 a step.
  r.rise = ps2f::div(ps2f::sub(ps2f::kOne, start_level), ps2f::from_i32(rise_frames));
  r.hold_frames = ps2f::from_i32(hold_frames);
  // A hold of 0 divides by zero as the console does: the steepest fall there is.
  r.fall = ps2f::div(kRampMinusOne, ps2f::from_i32(hold_frames));
  return r;
}

bool Ramp::step() {
  // The last values are taken before anything changes, so after a call the pair last_level and
  // level spans exactly this step.
  last_level = level;
  last_value = value;
  ++steps;
  // The hold count is kept as float bits, taken out as a 16-bit integer here and written back
  // below in every phase.
  auto n = static_cast<std::int16_t>(ps2f::to_i32(hold_frames));
  bool reached = false;
  if (phase == 0) {
    value = ps2f::add(value, speed);
    level = ps2f::add(level, rise);
    if (ps2f::le(ps2f::kOne, level)) {
      level = ps2f::kOne;
      phase = 1;
      reached = true;
    }
  } else {
    if (phase == 1) {
      // The count is tested before it is lowered, and phase 2 then runs in the same step. A hold
      // of 2 stays at full level for two steps after the one that reached it and starts falling on
      // the third.
      if (n < 1) phase = 2;
      n = static_cast<std::int16_t>(n - 1);
    }
    if (phase == 2) {
      value = ps2f::sub(value, speed);
      level = ps2f::add(level, fall);
      // The level is not brought back to 0, so it may end slightly below it. The step does not
      // look at done itself, and a further call goes on falling.
      if (ps2f::order_key(level) <= 0) done = 1;
    }
  }
  hold_frames = ps2f::from_i32(n);
  return reached;
}

PulseOutput layer_pulse(LayerPulse& layer, PulsePhases& phases) {
  // A finished layer keeps its last values and reports false; the call that finishes it still
  // reports true.
  if (layer.done != 0) return {false, layer.scale, layer.tilt, layer.colour};
  if (layer.mode == 1) {
    if (layer.kind == 1) {
      // The phases belong to the caller, so layers of one kind that share them each push the phase
      // on. At pi/90 a call, a cycle takes 180 calls and the scale swings between 0.8 and 1.2.
      phases.phase_b = advance_phase(phases.phase_b, kRampPiOver90);
      layer.scale = ps2f::add(ps2f::kOne, ps2f::mul(kRampFifth, libm::sinf(phases.phase_b)));
      layer.colour = kRampBreathColour;
    } else if (layer.kind != 255) {
      std::uint32_t phase = 0;
      if (layer.kind == 0) {
        // The first call starts from 0 whatever phase_a held, and started keeps later calls from
        // starting over.
        phases.phase_a = advance_phase(phases.started != 0 ? phases.phase_a : 0, kRampPiOver30);
        phases.started = 1;
        phase = phases.phase_a;
      } else {
        phases.phase_c = advance_phase(phases.phase_c, kRampPiOver30);
        phase = phases.phase_c;
      }
      const std::uint32_t s = libm::sinf(phase);
      layer.scale = ps2f::add(ps2f::kOne, ps2f::mul(kRampHundredth, s));
      // At the sine's peak the tilt is pi/1800, a tenth of a degree, while the scale moves by only
      // a hundredth.
      layer.tilt = ps2f::div(ps2f::mul(kRampPi, s), kRampEighteenHundred);
      layer.colour = kRampPulseColour;
    }
  } else {
    // Settling back to the rest scale and an upright tilt; done once both got there.
    bool settled = false;
    if (ps2f::le(ps2f::kOne, layer.rate)) {
      // The rate tells which side of 1 the scale comes from: 1.3 takes off 0.01 a call. A scale
      // already back at 1 steps past it again and is set back, so settled comes out true on later
      // calls too.
      layer.scale = ps2f::sub(layer.scale, ps2f::div(ps2f::sub(layer.rate, ps2f::kOne), kRampThirty));
      if (ps2f::lt(layer.scale, ps2f::kOne)) {
        layer.scale = ps2f::kOne;
        settled = true;
      }
    } else {
      layer.scale = ps2f::add(layer.scale, ps2f::div(ps2f::sub(ps2f::kOne, layer.rate), kRampThirty));
      if (ps2f::lt(ps2f::kOne, layer.scale)) {
        layer.scale = ps2f::kOne;
        settled = true;
      }
    }
    layer.tilt = ps2f::add(layer.tilt, ps2f::div(ps2f::neg(layer.tilt_rate), kRampThirty));
    const std::int32_t rate = ps2f::order_key(layer.tilt_rate), tilt = ps2f::order_key(layer.tilt);
    // The tilt has arrived only once its sign is opposite to the rate's, so landing exactly on 0
    // waits one more call.
    if ((rate > 0 && tilt < 0) || (rate < 0 && tilt > 0)) {
      layer.tilt = 0;
      if (settled) layer.done = 1;
    }
  }
  return {true, layer.scale, layer.tilt, layer.colour};
}

SparkBurst spark_burst_new(BattleCtx& ctx, const ps2f::Vec4& position) {
  SparkBurst b;
  for (ps2f::Vec4& a : b.angles) {
    // Two draws for each entry, in this order, go to x and y; z is one and w zero, unlike the
    // points elsewhere here.
    const std::uint32_t first = random_angle(ctx.random());
    const std::uint32_t second = random_angle(ctx.random());
    a = {first, second, ps2f::kOne, 0};
  }
  b.position = position;
  return b;
}

std::vector<ps2f::Vec4> trail_points_new() { return std::vector<ps2f::Vec4>(60, ps2f::Vec4{0, 0, 0, ps2f::kOne}); }

void boss_part_rest(std::vector<RestingPart>& parts, std::size_t index, BattleCtx& ctx) {
  RestingPart& part = parts.at(index);
  // The slot is current for the call and the caller's comes back on every way out.
  struct Restore {
    BattleCtx& ctx;
    Slot saved;
    ~Restore() { ctx.current = saved; }
  } restore{ctx, ctx.current};
  ctx.current = part.slot;
  Chara& chara = ctx.scene->at(part.slot);
  if (chara.state != 0 || !ctx.scene->contains(part.slot)) return;
  chara.state = 1;
  // The pending value moves over and is cleared. The state test above keeps a second call from
  // replacing it with that 0 while the state stays 1.
  part.record.resting = part.record.pending;
  part.record.pending = 0;
  part.record.rested = 1;
}

}  // namespace tovel::battle
