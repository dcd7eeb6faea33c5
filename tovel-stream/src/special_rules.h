#pragma once
// The cue tables of the specials that run on their base alone: each code (or range) with
// what it does, and a kind's last-digit rules for the codes it does not name.
#include <bit>
#include <cstdint>
#include <span>

#include "tovel/stream/effect.h"

namespace tovel::stream::rules {

enum class Op : std::uint8_t {
  Wash,        // a scale, b colour, hold, frames, step, angle
  WashFade,
  WashOff,
  Fade,        // a frames, b from, c to
  BlackToEnd,  // a: 0 one frame on the last frame, 1 the last frame's number
  WhiteToEnd,
  Noise,
  NoiseOff,
  NegativeOn,
  NegativeOff,
  Value,       // a the value
  TurnFirst,   // from the list at the first cursor
  TurnSecond,  // from the list at the second cursor
  TurnFixed,   // the kind's one rotation
  Far,         // a the far value
  FogOff,
  Nothing,     // named, so no digit rule reaches it
};

struct Rule {
  std::uint32_t lo = 0, hi = 0;
  Op op = Op::WashOff;
  std::uint32_t a = 0, b = 0, c = 0;
  std::int32_t hold = 0, frames = 0, step = 0;
  std::uint32_t angle = 0;
};

struct KindRules {
  std::span<const Rule> codes;
  std::span<const Rule> digits;  // lo is the digit
};

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr Rule wash(std::uint32_t lo, std::uint32_t hi, float scale, std::uint32_t colour, std::int32_t hold = 0,
                    std::int32_t frames = 0, std::int32_t step = 0) {
  return {lo, hi, Op::Wash, bits(scale), colour, 0, hold, frames, step, 0};
}
constexpr Rule op(std::uint32_t lo, std::uint32_t hi, Op what, std::uint32_t a = 0) { return {lo, hi, what, a}; }
constexpr Rule fade(std::uint32_t lo, std::uint32_t hi, std::uint32_t frames, std::uint32_t from, std::uint32_t to) {
  return {lo, hi, Op::Fade, frames, from, to};
}
constexpr Rule value(std::uint32_t code, float v) { return {code, code, Op::Value, bits(v)}; }
constexpr Rule black_to_end(std::uint32_t code, ToEnd rule) {
  return {code, code, Op::BlackToEnd, rule == ToEnd::Last ? 1u : 0u};
}
constexpr Rule white_to_end(std::uint32_t code, ToEnd rule) {
  return {code, code, Op::WhiteToEnd, rule == ToEnd::Last ? 1u : 0u};
}

// Digits 1 to 4 as most kinds read them.
inline constexpr Rule kNoise = op(1, 1, Op::Noise), kNoiseOff = op(2, 2, Op::NoiseOff),
                      kNegativeOn = op(3, 3, Op::NegativeOn), kNegativeOff = op(4, 4, Op::NegativeOff);

// Every named rule of the cue's code in table order, else its digit's.
void apply(SceneSpecial& s, const KindRules& kind, const StreamCue& cue, std::uint32_t frame, std::uint32_t last,
           std::uint64_t& random);

// The cue tables of the specials with records of their own: each code range with its
// action, and the last-digit rows for the codes no range names.
struct CueContext {
  const SceneObjectQueries& queries;
  std::uint64_t& random;
  std::uint32_t frame = 0, last = 0;
};
template <class Special>
struct CueRow {
  std::uint32_t lo = 0, hi = 0;
  void (*act)(Special& special, const StreamCue& cue, CueContext& context) = nullptr;
};
template <class Special>
void run_cue(std::span<const CueRow<Special>> codes, std::span<const CueRow<Special>> digits, Special& special,
             const StreamCue& cue, CueContext& context) {
  const auto code = std::uint32_t(cue.code);
  bool named = false;
  for (const auto& row : codes) {
    if (code < row.lo || code > row.hi) continue;
    named = true;
    row.act(special, cue, context);
  }
  if (named) return;
  for (const auto& row : digits)
    if (row.lo == code % 10) row.act(special, cue, context);
}

// Actions on a special's base that the cue tables share.
template <class S>
void act_noise(S& s, const StreamCue&, CueContext& c) {
  s.base.start_noise(c.random);
}
template <class S>
void act_noise_off(S& s, const StreamCue&, CueContext&) {
  s.base.noise_on = false;
}
template <class S>
void act_negative_on(S& s, const StreamCue&, CueContext&) {
  s.base.negative = true;
}
template <class S>
void act_negative_off(S& s, const StreamCue&, CueContext&) {
  s.base.negative = false;
}
template <class S>
void act_wash_fade(S& s, const StreamCue&, CueContext&) {
  s.base.wash_fade();
}
template <class S>
void act_wash_off(S& s, const StreamCue&, CueContext&) {
  s.base.wash_off();
}
template <class S, std::uint32_t Frames, std::uint32_t From, std::uint32_t To>
void act_fade(S& s, const StreamCue&, CueContext&) {
  s.base.screen_fade(Frames, From, To);
}
template <class S, std::uint32_t Scale, std::uint32_t Colour, std::int32_t FadeFrames = 0, std::int32_t FadeStep = 0>
void act_wash(S& s, const StreamCue&, CueContext&) {
  s.base.set_wash(Scale, Colour, 0, FadeFrames, FadeStep);
}
template <class S>
void act_black_to_end(S& s, const StreamCue&, CueContext& c) {
  s.base.screen_fade(frames_to_end(c.frame, c.last, ToEnd::One), 0, 0x80000000);
}

// The cues by the kind's table, then the base.
SpecialDraw step_with(SceneSpecial& s, const KindRules& kind, std::span<const StreamCue> cues, std::uint32_t frame,
                      std::uint32_t last, bool held, std::uint64_t& random);

// The table of a kind whose step is this module's; empty for the others.
const KindRules& effect_rules(std::uint8_t kind);

// The volume-2 kinds whose cues are tables, none for the others.
const KindRules* gleamrot_rules(std::uint8_t kind);
// Volume 2's frame actions of the table kinds.
void gleamrot_frame(SceneSpecial& s, std::uint32_t frame);

}  // namespace tovel::stream::rules
