// The small services of boss hosting: the screen sway, the copies' fading, the tint of a
// transparency, the ribbon's ring and the boss files' name lookup.
#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/boss.h"

namespace tovel::world {

namespace {

// Floats are held as raw 32-bit words for the ps2f arithmetic. The two degree steps are radians
// added to a phase once a frame, so a full swing takes 180 frames at two degrees and 60 at six.
constexpr std::uint32_t kSwayTwoDegrees = 0x3D0EFA35u;
constexpr std::uint32_t kSwaySixDegrees = 0x3DD67750u;
constexpr std::uint32_t kSwayWide = 0x3E4CCCCDu;    // 0.2
constexpr std::uint32_t kSwayNarrow = 0x3C23D70Au;  // 0.01
constexpr std::uint32_t kSwayPi = 0x40490FDBu;
constexpr std::uint32_t kSwayTurnDivisor = 0x44E10000u;     // 1800.0
constexpr std::uint32_t kSwayReleaseFrames = 0x41F00000u;  // 30.0
constexpr std::uint32_t kCopyHundred = 0x42C80000u;
constexpr std::uint32_t kCopyAlphaScale = 0x40233333u;  // 2.55
constexpr std::uint32_t kSwayWideColour = 0x70808080u, kSwayNarrowColour = 0x48808080u;

// Plus and minus zero fail both tests, so zero counts as neither above nor below.
bool float_below_zero(std::uint32_t f) { return (f & 0x80000000u) != 0 && ps2f::abs(f) != 0; }
bool float_above_zero(std::uint32_t f) { return (f & 0x80000000u) == 0 && ps2f::abs(f) != 0; }

std::uint32_t clamp_copy_percent(std::uint32_t t) {
  if (ps2f::lt(t, 0)) return 0;
  if (ps2f::lt(kCopyHundred, t)) return kCopyHundred;
  return t;
}

// The scale eases back to 1.0 by a thirtieth of its swing a frame, landing on 1.0.
std::uint32_t ease_sway_scale(std::uint32_t scale, std::uint32_t saved) {
  // The step comes from the scale saved at release, not the current one, so the return is linear:
  // a saved 1.2 moves by 0.2 / 30 each frame.
  const std::uint32_t step = ps2f::div(ps2f::abs(ps2f::sub(saved, ps2f::kOne)), kSwayReleaseFrames);
  if (ps2f::lt(ps2f::kOne, scale)) {
    const std::uint32_t next = ps2f::sub(scale, step);
    // An overshoot is pinned to exactly 1.0, because sway_step compares the scale with that word
    // for equality.
    return ps2f::lt(next, ps2f::kOne) ? ps2f::kOne : next;
  }
  if (ps2f::lt(scale, ps2f::kOne)) {
    const std::uint32_t next = ps2f::add(scale, step);
    return ps2f::lt(ps2f::kOne, next) ? ps2f::kOne : next;
  }
  return scale;
}

}  // namespace

void apply_sway_word(SwayState& sway, const SwayWord& word) {
  switch (word.tag) {
    case 0:
      sway.off = 0;
      sway.active = 1;
      break;
    case 1: sway.scale = word.value; break;
    case 2: sway.angle = word.value; break;
    case 3: sway.colour = word.value; break;
    case 4: sway.mode = word.byte; break;
    // In this mode sway_step leaves scale, angle and colour as the words set them; the swinging
    // modes overwrite scale and colour every frame.
    case 5: sway.mode = SwayState::kStatic; break;
    case 6:
      // Release leaves off alone, so the sway is still drawn while it eases home from the values
      // saved here.
      sway.active = 0;
      sway.saved_scale = sway.scale;
      sway.saved_angle = sway.angle;
      sway.saved_colour = sway.colour;
      break;
    default: break;
  }
}

std::optional<SwayItem> sway_step(SwayState& s, SwayPhases& phases) {
  if (s.off != 0) return std::nullopt;
  if (s.active != 0) {
    if (s.mode == 1) {
      std::uint32_t& phase = phases.phases[1];
      // The phase belongs to the caller's SwayPhases, so it carries on when a new SwayState
      // starts. The scale swings between 0.8 and 1.2, and the angle is left as it was.
      phase = ps2f::add(phase, kSwayTwoDegrees);
      s.scale = ps2f::add(ps2f::kOne, ps2f::mul(kSwayWide, ps2f::sin_cos(phase).sin));
      s.colour = kSwayWideColour;
    } else if (s.mode != SwayState::kStatic) {
      // Mode 0 starts its own phase from nothing the first time it swings.
      if (s.mode == 0 && phases.started == 0) {
        phases.phases[0] = 0;
        phases.started = 1;
      }
      // Any mode other than 0, 1 and static shares the third phase, which is not reset here.
      std::uint32_t& phase = phases.phases[s.mode == 0 ? 0 : 2];
      phase = ps2f::add(phase, kSwaySixDegrees);
      const std::uint32_t sine = ps2f::sin_cos(phase).sin;
      s.scale = ps2f::add(ps2f::kOne, ps2f::mul(kSwayNarrow, sine));
      // The peak is pi / 1800 radians, a tenth of a degree either way.
      s.angle = ps2f::div(ps2f::mul(kSwayPi, sine), kSwayTurnDivisor);
      s.colour = kSwayNarrowColour;
    }
    return SwayItem{s.scale, s.angle, s.colour};
  }
  // Released: the scale and the angle ease back; once both are home the sway goes off.
  s.scale = ease_sway_scale(s.scale, s.saved_scale);
  bool angle_home = false;
  if (ps2f::abs(s.saved_angle) != 0) {
    const std::uint32_t next = ps2f::sub(s.angle, ps2f::div(s.saved_angle, kSwayReleaseFrames));
    // Reaching zero or crossing it both count as home, so the angle stops at 0 instead of swinging
    // out on the other side.
    const bool flipped = float_above_zero(s.saved_angle) ? !float_above_zero(next) : !float_below_zero(next);
    s.angle = flipped ? 0 : next;
    angle_home = flipped;
  }
  // The item is built before off is set, so the resting values are still returned once; the next
  // call returns nothing.
  const SwayItem item{s.scale, s.angle, s.colour};
  if (angle_home && s.scale == ps2f::kOne) s.off = 1;
  return item;
}

std::optional<std::uint32_t> transparency_tint(std::uint32_t transparency, std::uint32_t rgb) {
  // A zero exponent means zero to ps2f arithmetic, and then there is no tint at all, as opposed to
  // an opaque one.
  if (ps2f::detail::exponent(transparency) == 0) return std::nullopt;
  const std::int32_t a = ps2f::to_i32(ps2f::mul(ps2f::sub(kCopyHundred, transparency), kCopyAlphaScale));
  // The colour moves up a byte to make room for alpha in the lowest one. A transparency of 40
  // leaves 60 * 2.55, an alpha of about 153.
  return (rgb << 8) | static_cast<std::uint32_t>(std::clamp(a, 0, 255));
}

ps2f::Mat4 matrix_from_pos_rot(const ps2f::Vec4& position, const ps2f::Vec4& rotation) {
  return ps2f::Mat4::from_rotation_translation(position, rotation);
}

SlotTints collect_slot_tints(std::span<const battle::BattleCommand> commands, std::uint64_t boss_slot) {
  SlotTints tints;
  for (const battle::BattleCommand& c : commands) {
    const auto* tint = std::get_if<battle::cmd::Kind46>(&c);
    if (!tint || tint->word == boss_slot) continue;
    // A later tint for the same slot replaces the earlier one.
    tints.insert_or_assign(tint->word,
                           std::pair{static_cast<std::uint32_t>(tint->a), static_cast<std::uint32_t>(tint->b)});
  }
  return tints;
}

DisplayBlock DisplayBlock::plain() {
  DisplayBlock d;
  d.start_scale = d.target_scale = ps2f::Vec4{0, 0, 0, ps2f::kOne};
  d.colour = 0x00FFFFFFu;
  d.transparency = kCopyHundred;
  d.countdown = 0x41A00000u;  // 20.0
  // Fade drops by 0.05 a frame from 1.0, so a plain copy lasts about twenty steps.
  d.fade = ps2f::kOne;
  d.fade_rate = 0xBD4CCCCDu;  // -0.05
  return d;
}

bool ModelCopy::step() {
  DisplayBlock& d = display;
  d.countdown = ps2f::lt(ps2f::sub(d.countdown, ps2f::kOne), 0) ? 0 : ps2f::sub(d.countdown, ps2f::kOne);
  d.transparency = clamp_copy_percent(ps2f::add(d.transparency, d.transparency_rate));
  d.fade = ps2f::add(d.fade, d.fade_rate);
  // The test follows the addition, so a copy starting at 1.0 survives its first step only if its
  // rate is negative.
  if (ps2f::le(d.fade, 0) || ps2f::le(ps2f::kOne, d.fade)) alive = 0;
  if (float_above_zero(d.growth)) {
    const std::array<std::uint32_t, 3> start{d.start_scale.x, d.start_scale.y, d.start_scale.z};
    const std::array<std::uint32_t, 3> target{d.target_scale.x, d.target_scale.y, d.target_scale.z};
    for (std::size_t i = 0; i < 3; ++i) {
      // Growth is the number of frames from start to target: 1.0 to 3.0 over 20 adds 0.1 a frame.
      // The check above also keeps zero out of the divisor.
      const std::uint32_t delta = ps2f::div(ps2f::sub(target[i], start[i]), d.growth);
      const std::uint32_t next = ps2f::add(scale[i], delta);
      const bool passed = float_above_zero(delta) ? ps2f::lt(target[i], next) : ps2f::lt(next, target[i]);
      scale[i] = passed ? target[i] : next;
    }
  }
  return alive != 0;
}

void step_model_copies(std::vector<ModelCopy>& copies) {
  // The predicate itself advances the copy, so this must run just once a frame.
  std::erase_if(copies, [](ModelCopy& c) { return !c.step(); });
}

void BossRibbon::push_mark(std::uint16_t mark) {
  if (head == tail) overrun = 1;
  // The ring fills downwards and the mask wraps 0 to 15, leaving the newest mark at head.
  head = (head - 1) & 15;
  // When head lands on tail, tail backs off one place too, which gives up the oldest mark.
  if (tail == head) tail = (tail - 1) & 15;
  ring[head] = mark;
  if (full == 0) {
    ++count;
    if (count > 15) full = 1;
  }
}

std::optional<std::size_t> BossFiles::find_file(std::string_view name) const {
  for (std::size_t i = 0; i < extra_files.size(); ++i) {
    const Model& m = extra_files[i];
    // Empty entries are skipped and the first file holding the name wins; callers use the result
    // as an index into extra_files.
    if (m && m->file && m->file->find(name)) return i;
  }
  return std::nullopt;
}

SwayWord sway_word_of(const battle::cmd::Instruction& instruction) {
  return {instruction.sub_kind, instruction.byte, static_cast<std::uint32_t>(instruction.value)};
}

}  // namespace tovel::world
