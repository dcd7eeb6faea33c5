// The cue tables of the specials that run on their base alone, and the rules' engine:
// every named range of a code in table order, else the code's last digit.
#include <array>
#include <cstdint>
#include <span>

#include "special_rules.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"

namespace tovel::stream {

namespace rules {
namespace {

using enum Op;
constexpr ToEnd kOne = ToEnd::One, kLast = ToEnd::Last;
// Clear is white with a zero top byte, not plain 0, so a fade between kClear and kWhite moves the
// top byte alone and stays white throughout. Fades to black can start from 0 because the low bytes
// of kBlack are zero too.
constexpr std::uint32_t kWhite = 0x80FFFFFF, kClear = 0x00FFFFFF, kBlack = 0x80000000;

constexpr Rule kWhiteNow = fade(7, 7, 1, kClear, kWhite), kWhiteGone = fade(8, 8, 1, kWhite, kClear);

// Matched on whole codes, as this kind has no digit table: 5 starts the first wash, while 25 or
// 105 does nothing.
constexpr Rule k0001[] = {wash(5, 5, 1.015f, 0x58808080), wash(6, 6, 1.015f, 0x50808080),
                          wash(15, 15, 1.015f, 0x60808080), op(11, 11, Noise), op(12, 12, NoiseOff),
                          white_to_end(999, kOne)};
constexpr Rule k0090[] = {wash(5, 5, 1.001f, 0x6C808080), wash(15, 15, 1.001f, 0x6C808080), op(6, 6, WashFade),
                          op(16, 16, WashFade)};
constexpr Rule k0110[] = {wash(5, 5, 1.015f, 0x40808080, 10, 15, 0x4444), wash(15, 15, 1.04f, 0x60808080, 44, 32, 0x3300),
                          wash(25, 25, 1.02f, 0x40808080), op(16, 16, WashFade)};
// Digit 3 carries two rules, so code 3, 13 or 603 both turns the negative on and raises the flag.
constexpr Rule k0110d[] = {kNoise, kNoiseOff, op(3, 3, NegativeOn), op(3, 3, FogOff), kNegativeOff, op(6, 6, WashFade)};
// Code 12 needs its own NoiseOff beside Far, because a named code does not go on to the digits of
// k0120d. Codes 610 to 614 and 601 to 603 read the same rotation table through separate cursors,
// so neither group uses up the other's entries.
constexpr Rule k0120[] = {wash(5, 5, 1.04f, 0x66808080, 24, 32, 0x3300),
                          {12, 12, Far, bits(500.0f)},
                          op(12, 12, NoiseOff),
                          fade(800, 800, 10, kWhite, kClear),
                          fade(899, 899, 1, kBlack, kBlack),
                          fade(999, 999, 9, kClear, kWhite),
                          op(610, 614, TurnFirst),
                          wash(610, 614, 1.02f, 0x60808080, 2, 10, 0x9999),
                          op(601, 603, TurnSecond)};
constexpr Rule k0120d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.03f, 0x30808080),
                           op(6, 6, WashOff)};
constexpr Rule kBlackLast[] = {black_to_end(899, kLast)};
constexpr Rule k0150[] = {value(500, 160.0f), black_to_end(899, kLast)};
// Both ranges advance one cursor, so the rotation a cue gets depends on how many turns came before
// it, not on its code: 605 followed by 610 takes two neighbouring entries.
constexpr Rule k0240[] = {op(610, 611, TurnFirst), op(600, 605, TurnFirst), black_to_end(899, kLast)};
// The last value is the angle of the wash: 0.0069813 is 0.4 degrees in radians (0.4 * pi / 180).
// The rules for 920 and 930 below read a, b and angle from here, so the three washes stay alike
// when a number changes.
constexpr Rule kTurned = {910, 910, Wash, bits(1.0f), 0x50808080, 0, 0, 0, 0, bits(0.0069813f)};
constexpr Rule k0250[] = {wash(5, 5, 1.015f, 0x50808080, 0, 15, 0x5555),
                          wash(15, 15, 1.03f, 0x40808080, 0, 15, 0x4444),
                          wash(25, 25, 1.015f, 0x40808080),
                          op(601, 601, TurnFixed),
                          fade(900, 900, 10, kWhite, kClear),
                          kTurned,
                          fade(910, 910, 10, kWhite, kClear),
                          {920, 920, Wash, kTurned.a, kTurned.b, 0, 0, 0, 0, kTurned.angle},
                          fade(920, 920, 10, kWhite, kClear),
                          {930, 930, Wash, kTurned.a, kTurned.b, 0, 0, 0, 0, kTurned.angle},
                          fade(930, 930, 10, kWhite, kClear),
                          op(940, 940, WashOff),
                          fade(940, 940, 10, kWhite, kClear),
                          white_to_end(989, kLast)};
// There is no rule for digit 5, so a code such as 35, which k0250 does not name, starts no wash.
constexpr Rule k0250d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, op(6, 6, WashFade)};
constexpr Rule k0300[] = {wash(55, 55, 1.125f, 0x48808080), wash(75, 75, 1.015f, 0x40808080), white_to_end(999, kOne)};
constexpr Rule k0300d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};
constexpr Rule k0301[] = {op(601, 601, TurnFixed), black_to_end(899, kLast)};
constexpr Rule k0305[] = {wash(5, 5, 1.001f, 0x40808080, 0, 20, 0x3333), op(6, 6, WashFade), value(500, 160.0f),
                          black_to_end(899, kLast)};
// Codes 5 and 35 are left to digit 5 of kFadeDigits; 15, 25, 45 and 55 are named here and never
// reach it.
constexpr Rule k0570[] = {wash(15, 15, 1.001f, 0x61808080), wash(25, 25, 1.001f, 0x61808080, 0, 64, 0x1840),
                          wash(45, 45, 1.015f, 0x40808080), wash(55, 55, 1.015f, 0x40808080, 0, 32, 0x2000),
                          value(500, 160.0f), white_to_end(999, kLast)};
constexpr Rule kFadeDigits[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                                op(6, 6, WashFade), kWhiteNow, kWhiteGone};
// In this kind 889 is the black measured to the end, and 899 is a fixed fade of 30 frames.
constexpr Rule k0610[] = {wash(5, 5, 1.01f, 0x40808080, 0, 10, 0x6666), op(6, 6, WashFade), value(500, 160.0f),
                          value(510, 210.0f), fade(800, 800, 20, 0, kBlack), black_to_end(889, kLast),
                          fade(899, 899, 30, 0, kBlack)};
constexpr Rule k8000[] = {wash(55, 55, 1.125f, 0x48808080), white_to_end(999, kLast)};
constexpr Rule kWhiteLast[] = {white_to_end(999, kLast)};
constexpr Rule k9104[] = {fade(910, 910, 12, kWhite, kClear), fade(989, 989, 4, kClear, kWhite),
                          white_to_end(999, kLast)};
constexpr Rule k9104d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.01f, 0x50808080, 0, 15, 0x5555),
                           op(6, 6, WashFade), kWhiteNow, kWhiteGone};
constexpr Rule k9101d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.0f, 0x48808080, 0, 60, 0x1333),
                           op(6, 6, WashFade), kWhiteNow, kWhiteGone};
constexpr Rule k7100d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff)};
constexpr Rule k8800d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.005f, 0x60808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};
constexpr Rule kBlackOne[] = {black_to_end(899, kOne)};
constexpr Rule k0932d[] = {kNoise, kNoiseOff, wash(5, 5, 1.02f, 0x48808080), op(6, 6, WashOff)};
// These low numbers sit in the table of whole codes, so 5 starts the wash but 15 does not.
constexpr Rule k9204[] = {op(1, 1, Noise),      op(2, 2, NoiseOff), op(3, 3, NegativeOn), op(4, 4, NegativeOff),
                          wash(5, 5, 1.01f, 0x58808080, 0, 60, 0x1777), op(6, 6, WashFade)};
constexpr Rule k8000d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};

// By kind; the boxed kinds (19, 20, 21, 28, 31) and volume 2's own have none here.
const std::array<KindRules, 34> kKindRules{{
    {k0001, {}},   {k0090, {}},     {k0110, k0110d}, {k0120, k0120d}, {kBlackLast, {}}, {k0150, {}},
    {k0240, {}},   {k0250, k0250d}, {k0300, k0300d}, {k0301, {}},     {k0305, {}},      {kBlackLast, {}},
    {k0570, kFadeDigits}, {k0610, {}}, {k8000, k8000d}, {k9104, k9104d}, {kWhiteLast, k9101d}, {{}, k7100d},
    {kWhiteLast, k8800d}, {}, {}, {}, {kBlackOne, {}}, {kBlackOne, {}}, {}, {}, {}, {kBlackOne, k0932d}, {}, {},
    {}, {}, {}, {k9204, {}},
}};

// Appends a mark for the object and moves the caller's cursor on by one. Past the end of the table
// the mark is still made, from a value-initialised Rotation, and the cursor still advances: with
// three rotations the fourth cue gets that empty one. The table holds degrees, the marks radians.
void turn_mark(SceneSpecial& s, std::uint64_t& cursor, std::int32_t object) {
  const Rotation r = cursor < s.rotations.size() ? s.rotations[std::size_t(cursor)] : Rotation{};
  s.turn_marks.push_back({object, {radians(r[0]), radians(r[1]), radians(r[2])}});
  ++cursor;
}

// Carries out one rule on the special. Most operations change the base, which step_with then
// steps; turns and values are appended as marks keyed by cue.value, so three such cues in a frame
// add three marks.
void run(SceneSpecial& s, const Rule& r, const StreamCue& cue, std::uint32_t frame, std::uint32_t last,
         std::uint64_t& random) {
  SpecialBase& b = s.base;
  switch (r.op) {
    case Wash:
      b.set_wash(r.a, r.b, r.hold, r.frames, r.step);
      // Written for every wash rule, so a wash never keeps the angle of the turned one before it.
      b.wash.angle = r.angle;
      break;
    case WashFade: b.wash_fade(); break;
    case WashOff: b.wash_off(); break;
    case Fade: b.screen_fade(r.a, r.b, r.c); break;
    // For the two fades to the end, r.a is no number of frames but a choice: nonzero means kLast,
    // zero means kOne.
    case BlackToEnd: b.screen_fade(frames_to_end(frame, last, r.a ? kLast : kOne), 0, kBlack); break;
    case WhiteToEnd: b.screen_fade(frames_to_end(frame, last, r.a ? kLast : kOne), kClear, kWhite); break;
    case Noise: b.start_noise(random); break;
    case NoiseOff: b.noise_on = false; break;
    case NegativeOn: b.negative = true; break;
    case NegativeOff: b.negative = false; break;
    case Value: s.value_marks.push_back({cue.value, r.a}); break;
    case TurnFirst: turn_mark(s, s.cursor, cue.value); break;
    case TurnSecond: turn_mark(s, s.cursor2, cue.value); break;
    // Uses the special's single rotation and no cursor, so each such cue gives the same angles.
    case TurnFixed:
      s.turn_marks.push_back({cue.value, {radians(s.rotation[0]), radians(s.rotation[1]), radians(s.rotation[2])}});
      break;
    case Far:
      s.far_on = true;
      s.far_value = r.a;
      break;
    // Only ever raised here; no operation in this switch lowers it again.
    case FogOff: s.flag = true; break;
    case Nothing: break;
  }
}

}  // namespace

// The kind is the position in kKindRules and must match the row's position in special_kinds. The
// index is not checked, so it has to be below 34.
const KindRules& effect_rules(std::uint8_t kind) { return kKindRules[kind]; }

// Cues are applied before the base steps, so a fade or wash started by a cue already takes part in
// this frame's draw.
SpecialDraw step_with(SceneSpecial& s, const KindRules& kind, std::span<const StreamCue> cues, std::uint32_t frame,
                      std::uint32_t last, bool held, std::uint64_t& random) {
  for (const auto& cue : cues_in_order(cues)) apply(s, kind, cue, frame, last, random);
  return s.base.step(held, random);
}

// Runs every rule whose range holds the code, without stopping at the first, which lets one code
// start a wash and a fade together. With k0110 and k0110d, code 25 is named and runs its wash
// alone; 26 is not named, so 26 % 10 = 6 fades the wash.
void apply(SceneSpecial& s, const KindRules& kind, const StreamCue& cue, std::uint32_t frame, std::uint32_t last,
           std::uint64_t& random) {
  const auto code = std::uint32_t(cue.code);
  bool named = false;
  for (const Rule& r : kind.codes) {
    if (code < r.lo || code > r.hi) continue;
    named = true;
    run(s, r, cue, frame, last, random);
  }
  if (named) return;
  // Digit rules are compared by lo alone; hi plays no part.
  for (const Rule& r : kind.digits)
    if (r.lo == code % 10) run(s, r, cue, frame, last, random);
}

}  // namespace rules

}  // namespace tovel::stream
