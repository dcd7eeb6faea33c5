// The ending's specials and the piece system: bursts of sprites that drift and fade,
// emitters of tumbling rocks, the row cue search over the event table, and the two
// specials' frame pulses, cues and states.
#include "tovel/stream/ending.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "special_rules.h"

namespace tovel::stream {
namespace {

// Raw words of floats: pi, two pi, 180 and 360, then 2^31, the next float above pi, and 0.01.
constexpr std::uint32_t kPi = 0x40490FDB, kTwoPi = 0x40C90FDB, k180 = 0x43340000, k360 = 0x43B40000;
constexpr std::uint32_t kTwo31 = 0x4F000000, kPastPi = 0x40490FDC, kOneHundredth = 0x3C23D70A;

std::uint32_t fbits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// An angle drawn over a whole turn, in radians.
std::uint32_t turn_draw(std::uint64_t& random) { return radians(ps2f::sub(scaled_draw(k360, random), k180)); }

// Turns a length x into a vector in the direction the matrix gives. With the z rotations used here
// the result lies in the xy plane, and callers set or add z afterwards.
Vec4 along(const Mat4& m, std::uint32_t x) { return Mat4::apply(m, Vec4{x, 0, 0, 0}); }

// What a row starts: 0 a burst, 1 a rock emitter, 2 both, 3 nothing.
int row_kind(const EventObj& row) {
  // Tested first, because a row with both blocks would also pass either of the single tests below.
  if (row.eff && row.rock) return 2;
  if (row.eff) return 0;
  if (row.rock) return 1;
  return 3;
}

void pulse_wash(SpecialBase& base) {
  // Shared by the timed pulses of step_first and by its cue for digit 5, so both look the same.
  base.set_wash(ps2f::kOne, 0x4C808080);
  base.wash.offset = 0x3E23D70A;  // 0.16
}

}  // namespace

// Scales one random draw by v / 2^31: with v = 360, a draw of 2^30 gives 180. Each call uses
// exactly one draw, so adding, dropping or reordering calls changes every random value after them.
std::uint32_t scaled_draw(std::uint32_t v, std::uint64_t& random) {
  const std::uint32_t r = special_draw(random);
  return ps2f::div(ps2f::mul(v, ps2f::from_i32(std::int32_t(r))), kTwo31);
}

// Works on raw words and multiplies before dividing; the other order could round differently in
// the last bit.
std::uint32_t radians(std::uint32_t degrees) { return ps2f::div(ps2f::mul(kPi, degrees), k180); }

// Adds the spin and takes off one turn when the angle has passed pi in the direction of travel:
// 3.1 + 0.1 = 3.2 becomes about -3.083. A spin of zero or less is checked only at the negative
// end. One turn at most is removed, so a spin beyond a whole turn would stay out of range.
std::uint32_t wrap_turn(std::uint32_t angle, std::uint32_t spin) {
  std::uint32_t v = ps2f::add(angle, spin);
  const bool positive = !float_negative(spin) && !float_zero(spin);
  // With the sign masked off, the words of floats compare as integers in order of magnitude, so
  // this asks whether the angle lies beyond pi on either side.
  const bool past = (v & 0x7FFFFFFCu) >= kPastPi;
  if (positive) {
    if (!float_negative(v) && past) v = ps2f::sub(v, kTwoPi);
  } else if (float_negative(v) && past) {
    v = ps2f::add(v, kTwoPi);
  }
  return v;
}

// Starts w0 sprites plus a random 0 to w1 - 1: w0 = 4 and w1 = 3 give 4 to 6. A w1 of zero adds
// none and takes no draw. Every sprite then takes four draws, the last of them thrown away.
void PieceSystem::burst(const EventEffect& p, const Vec4& at, std::uint64_t& random) {
  std::int64_t n = p.w0;
  if (p.w1 != 0) n += std::int64_t(special_draw(random)) % p.w1;
  for (std::int64_t i = 0; i < n; ++i) {
    // With f14 = 360 the heading covers -180 to 180 degrees; a smaller f14 gives a narrower fan
    // that still begins at -180.
    const std::uint32_t angle = radians(ps2f::sub(scaled_draw(fbits_of(p.f14), random), k180));
    const Mat4 m = Mat4::rotate_z(Mat4::identity(), angle);
    Vec4 start = Vec4::add(at, along(m, scaled_draw(fbits_of(p.f15), random)));
    start.z = ps2f::add(start.z, ps2f::add(fbits_of(p.f16), scaled_draw(fbits_of(p.f17), random)));
    (void)special_draw(random);
    Piece s;
    s.kind = 0;
    s.position = start;
    s.velocity = {fbits_of(p.f0), fbits_of(p.f1), fbits_of(p.f2), fbits_of(p.f3)};
    s.acceleration = {fbits_of(p.f4), fbits_of(p.f5), fbits_of(p.f6), fbits_of(p.f7)};
    s.values = {fbits_of(p.f8), fbits_of(p.f9), fbits_of(p.f10), fbits_of(p.f11)};
    s.alpha = fbits_of(p.f12);
    s.alpha_step = fbits_of(p.f13);
    s.sprite = std::uint32_t(p.w2);
    // Taken from the generator's state as the discarded draw leaves it, so removing that draw
    // would change the variants as well as the sequence.
    s.variant = std::uint16_t((random >> 32) & 3);
    pieces.push_back(s);
  }
}

// Advances everything by one frame and appends what is visible to draws, which the caller must
// have cleared. Emitters go before pieces, so a rock is already moved and drawn in the frame it
// appears.
void PieceSystem::update(const SceneObjectQueries& queries, const std::array<std::uint32_t, 3>& scales,
                         std::uint64_t& random, std::vector<PieceDraw>& draws) {
  // 1: the emitters, the last first; the spent ones go after the loop.
  std::vector<std::size_t> spent;
  for (std::size_t i = emitters.size(); i-- > 0;) {
    RockEmitter& e = emitters[i];
    // An emitter that is not live throws no rocks but still ages, and so leaves the list in time.
    if (e.live) {
      const EventRock& b = e.block;
      // The counters are fixed point with 12 fraction bits: the fraction is carried over, and the
      // whole part is this frame's count. A w0 of 1024 yields one rock every fourth frame, 4096
      // one in each. The sum is unsigned so that it cannot overflow as a signed one.
      e.accumulator[0] = std::int32_t(std::uint32_t(e.accumulator[0] & 0xFFF) + std::uint32_t(b.w0));
      e.accumulator[1] = std::int32_t(std::uint32_t(e.accumulator[1] & 0xFFF) + std::uint32_t(b.w1));
      const std::int32_t k = e.accumulator[1] >> 12;
      std::int64_t n = e.accumulator[0] >> 12;
      // The second counter sets the random extra, 0 to k - 1. When k is 1 the extra is 0, yet the
      // draw is still spent.
      if (k != 0) n += std::int64_t(special_draw(random)) % k;
      for (std::int64_t j = 0; j < n; ++j) {
        // Asked anew for every rock, so rocks leave from where the object stands now and not from
        // where it stood at the cue.
        const Vec4 p = queries.position(e.object);
        const Mat4 m = Mat4::rotate_z(Mat4::identity(), turn_draw(random));
        Piece r;
        r.kind = 1;
        // Offset, speed and acceleration share one heading and differ only in their drawn lengths,
        // so a rock flies straight outward in the plane. Height is set separately below.
        r.position = Vec4::add(along(m, scaled_draw(fbits_of(b.f5), random)), p);
        r.velocity = along(m, scaled_draw(fbits_of(b.f0), random));
        r.acceleration = along(m, scaled_draw(fbits_of(b.f1), random));
        r.velocity.z = ps2f::add(fbits_of(b.f2), scaled_draw(fbits_of(b.f3), random));
        r.acceleration.z = fbits_of(b.f4);
        r.rotation.x = turn_draw(random);
        r.rotation.y = turn_draw(random);
        r.spin.y = radians(ps2f::add(fbits_of(b.f6), scaled_draw(fbits_of(b.f7), random)));
        r.spin.z = radians(ps2f::add(fbits_of(b.f8), scaled_draw(fbits_of(b.f9), random)));
        // The model number also picks the scale, so scales needs its three entries in model order.
        r.model = special_draw(random) % 3;
        r.scale = scales[std::size_t(r.model)];
        pieces.push_back(r);
      }
    }
    e.age = std::int32_t(std::uint32_t(e.age) + 1u);
    // Age is tested after emitting, so a block with w2 = 1 emits in one frame and is then spent.
    if (e.age >= e.block.w2) spent.push_back(i);
  }
  // The indexes were gathered from the back, so each erase leaves the positions still to be erased
  // unchanged.
  for (const std::size_t i : spent) emitters.erase(emitters.begin() + std::ptrdiff_t(i));
  // 2: the pieces, the last first; a faded sprite goes, the others keep their order.
  std::vector<bool> gone(pieces.size(), false);
  for (std::size_t i = pieces.size(); i-- > 0;) {
    Piece& p = pieces[i];
    // Position takes the old velocity before the acceleration is added. From 0 with velocity 2 and
    // acceleration -1, the positions run 2, 3, 3, 2.
    p.position = Vec4::add(p.position, p.velocity);
    p.velocity = Vec4::add(p.velocity, p.acceleration);
    PieceDraw d;
    // Rocks have no fade and are never marked gone here; they stay until a step function clears
    // the list.
    if (p.kind == 1) {
      p.rotation.y = wrap_turn(p.rotation.y, p.spin.y);
      p.rotation.z = wrap_turn(p.rotation.z, p.spin.z);
      d.kind = 1;
      d.model = p.model;
      d.matrix = Mat4::from_srt_xyz(p.position, p.rotation, Vec4{p.scale, p.scale, p.scale, 0});
      draws.push_back(d);
      continue;
    }
    p.values[0] = ps2f::add(p.values[0], p.values[2]);
    p.values[1] = ps2f::add(p.values[1], p.values[3]);
    p.alpha = ps2f::add(p.alpha, p.alpha_step);
    // The mask drops the sign, so negative alpha has to be excluded separately or -1 would count
    // as visible. With alpha 1 and step -0.25 a sprite is drawn at 0.75, 0.5 and 0.25, then goes
    // at 0.
    const bool shows = !float_negative(p.alpha) && !float_zero(p.alpha) &&
                       (p.alpha & 0x7FFFFFFEu) >= kOneHundredth;
    if (!shows) {
      gone[i] = true;
      continue;
    }
    d.kind = 0;
    d.variant = p.variant;
    d.alpha = p.alpha;
    d.sprite = p.sprite;
    d.a = p.values[0];
    d.b = p.values[1];
    d.position = p.position;
    draws.push_back(d);
  }
  // Closes the gaps in place; kept never passes i, so no piece is overwritten before it has been
  // read.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (!gone[i]) pieces[kept++] = pieces[i];
  pieces.resize(kept);
}

// Walks from the cursor toward a row whose cue is m: forward if the cursor's row has a lower cue,
// backward if it has a higher one, and no match if it is equal. Forward, the walk passes higher
// cues and gives up at the first lower one; backward, the reverse. Without a match, cursor and
// last stay as they were.
std::optional<std::size_t> row_cue(std::span<const EventObj> rows, std::uint64_t& cursor, std::uint32_t m,
                                   RowFind& last, const SceneObjectQueries& queries) {
  const std::uint64_t n = rows.size();
  if (cursor >= n) return std::nullopt;
  std::optional<std::size_t> match;
  const std::uint32_t at = rows[std::size_t(cursor)].cue;
  if (at < m) {
    for (std::size_t i = std::size_t(cursor) + 1; i < n; ++i) {
      if (rows[i].cue == m) {
        match = i;
        break;
      }
      if (rows[i].cue < m) break;
    }
  } else if (at > m && cursor != 0) {
    for (std::size_t i = std::size_t(cursor); i-- > 0;) {
      if (rows[i].cue == m) {
        match = i;
        break;
      }
      if (rows[i].cue > m) break;
    }
  }
  if (!match) return std::nullopt;
  // A row without a name keeps the object found before it, so unnamed rows act on the last named
  // one.
  if (rows[*match].name) {
    const auto [found, id] = queries.find_by_name(*rows[*match].name);
    last = {found, id};
  }
  // Moved before the test below: when the object is missing the cue does nothing, but the next
  // search still starts from this row.
  cursor = *match;
  if (!last.found) return std::nullopt;
  return match;
}

namespace {

EndingSpecial ending_at(const SpecialTables& t, const SceneObjectQueries& q, std::uint64_t& random, std::size_t row) {
  EndingSpecial e;
  e.base = SpecialBase::make(random);
  e.rows = t.ending_rows;
  e.model_scales = t.rock_scale;
  e.cursor = row;
  // Finds the starting row's object at once, so unnamed rows reached first have something to act
  // on. The range test covers an empty table.
  if (row < e.rows.size() && e.rows[row].name) {
    const auto [found, id] = q.find_by_name(*e.rows[row].name);
    e.last = {found, id};
  }
  return e;
}

using EndingRow = rules::CueRow<EndingSpecial>;
using rules::CueContext;

// Row cues of the first stream: a burst, a rock emitter, both or nothing by the row.
void first_row_cue(EndingSpecial& e, const StreamCue& cue, CueContext& c) {
  const auto row = row_cue(e.rows, e.cursor, std::uint32_t(cue.code), e.last, c.queries);
  if (!row) return;
  const Vec4 at = c.queries.position(e.last.object);
  const EventObj& r = e.rows[*row];
  const int kind = row_kind(r);
  if (kind == 0 || kind == 2) e.pieces.burst(*r.eff, at, c.random);
  // The emitter starts at age 0 with empty counters and, as update follows the cues, gets its
  // first turn in this same frame.
  if (kind == 1 || kind == 2) e.pieces.emitters.push_back({e.last.found, e.last.object, *r.rock, 0, {}});
}

// Row cues of the second stream start bursts alone.
void second_row_cue(EndingSpecial& e, const StreamCue& cue, CueContext& c) {
  const auto row = row_cue(e.rows, e.cursor, std::uint32_t(cue.code), e.last, c.queries);
  // Only a row with a burst and no rock counts; a row holding both starts nothing here.
  if (row && row_kind(e.rows[*row]) == 0) e.pieces.burst(*e.rows[*row].eff, c.queries.position(e.last.object), c.random);
}

void pulse_cue(EndingSpecial& e, const StreamCue&, CueContext&) { pulse_wash(e.base); }

// The second stream's two bands, offset and sized as the console left them.
void bands_cue(EndingSpecial& e, const StreamCue&, CueContext&) {
  desktop::NoiseQuad first;
  first.scale = 1.0f;
  first.colour = 0x40808080;
  first.pivot_x = first.pivot_y = std::bit_cast<float>(0xBB86594Bu);
  first.depth = 1000.0f;
  first.reduced = 2;
  first.log2_width = 0xFE;
  first.log2_height = 3;
  first.previous = 0;
  // A copy of the first band, so only colour and pivot differ and any change above reaches both.
  // The pivot is doubled with ps2f so that it rounds like the rest.
  desktop::NoiseQuad second = first;
  second.colour = 0x30808080;
  second.pivot_x = second.pivot_y = std::bit_cast<float>(ps2f::add(0xBB86594Bu, 0xBB86594Bu));
  e.base.bands = {first, second};
  e.base.bands_shown = 2;
  e.base.set_wash(fbits_of(1.01f), 0x50808080);
  e.base.wash.depth = fbits_of(1000.0f);
}

void bands_off_cue(EndingSpecial& e, const StreamCue&, CueContext&) {
  e.base.bands_shown = 0;
  e.base.wash_off();
}

void mark_cue(EndingSpecial& e, const StreamCue& cue, CueContext&) { e.marks.push_back({cue.value, fbits_of(210.0f)}); }

constexpr std::uint32_t kClearWhite = 0x00FFFFFF, kFullWhite = 0x80FFFFFF;

constexpr EndingRow kFirstCodes[] = {
    {500, 610, first_row_cue},
    {999, 999, rules::act_fade<EndingSpecial, 30, kClearWhite, kFullWhite>},
};
constexpr EndingRow kFirstDigits[] = {
    {1, 1, rules::act_noise<EndingSpecial>},
    {2, 2, rules::act_noise_off<EndingSpecial>},
    {3, 3, rules::act_negative_on<EndingSpecial>},
    {4, 4, rules::act_negative_off<EndingSpecial>},
    {5, 5, pulse_cue},
    {6, 6, rules::act_wash_off<EndingSpecial>},
    {7, 7, rules::act_fade<EndingSpecial, 1, kClearWhite, kFullWhite>},
    {8, 8, rules::act_fade<EndingSpecial, 1, kFullWhite, kClearWhite>},
};
constexpr EndingRow kSecondCodes[] = {
    {55, 55, bands_cue},
    {56, 56, bands_off_cue},
    {65, 65, rules::act_wash<EndingSpecial, rules::bits(1.005f), 0x40808080, 15, 0x4444>},
    {600, 610, second_row_cue},
    {699, 699, mark_cue},
    {899, 899, rules::act_fade<EndingSpecial, 30, 0x00000000, 0x80000000>},
    {900, 900, rules::act_fade<EndingSpecial, 45, kFullWhite, kClearWhite>},
    {901, 904, rules::act_fade<EndingSpecial, 5, kFullWhite, kClearWhite>},
};
constexpr EndingRow kSecondDigits[] = {
    {1, 1, rules::act_noise<EndingSpecial>},
    {2, 2, rules::act_noise_off<EndingSpecial>},
    {3, 3, rules::act_negative_on<EndingSpecial>},
    {4, 4, rules::act_negative_off<EndingSpecial>},
    {5, 5, rules::act_wash<EndingSpecial, rules::bits(1.02f), 0x40808080>},
    {6, 6, rules::act_wash_fade<EndingSpecial>},
    {7, 7, rules::act_fade<EndingSpecial, 1, kClearWhite, kFullWhite>},
    {8, 8, rules::act_fade<EndingSpecial, 1, kFullWhite, kClearWhite>},
};

// Entry by entry these pair up: each pulse starts at an On frame and begins to fade at the Off
// frame in the same place, before the next On. They shorten from 65 frames (1500 to 1565) to 3
// (1741 to 1744).
constexpr std::uint32_t kPulseOn[] = {1500, 1575, 1630, 1664, 1682, 1694, 1706, 1718, 1730, 1741};
constexpr std::uint32_t kPulseOff[] = {1565, 1592, 1640, 1670, 1685, 1697, 1709, 1721, 1733, 1744};

}  // namespace

EndingSpecial EndingSpecial::new_first(const SpecialTables& t, const SceneObjectQueries& q, std::uint64_t& random) {
  return ending_at(t, q, random, 0);
}

EndingSpecial EndingSpecial::new_second(const SpecialTables& t, const SceneObjectQueries& q, std::uint64_t& random) {
  const std::size_t n = t.ending_rows.size();
  // The second stream begins at the sixth row from the end, row 34 of 40. The test keeps the
  // unsigned subtraction from wrapping in a shorter table.
  return ending_at(t, q, random, n < 6 ? 0 : n - 6);
}

// State 0 plays. A nonzero finish or a cleared enabled switches the wash off, empties the pieces
// and moves to 1, which keeps stepping the base until finish is 2. State 2 counts down, and any
// later state returns an empty draw.
SpecialDraw EndingSpecial::step_first(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame,
                                      bool held, const SceneObjectQueries& q, std::uint64_t& random) {
  if (state == 0 && (finish != 0 || enabled == 0)) {
    base.wash_off();
    auto out = base.step(held, random);
    pieces.emitters.clear();
    pieces.pieces.clear();
    state = 1;
    return out;
  }
  if (state == 1) {
    auto out = base.step(held, random);
    if (finish == 2) {
      state = 2;
      countdown = 2;
    }
    return out;
  }
  if (state == 2) {
    auto out = base.step(held, random);
    // Tested before the decrement, so a countdown of 2 gives two more drawn steps: the first
    // leaves 1, the second moves to state 3.
    if (countdown < 2) state = 3;
    countdown = std::uint8_t(countdown - 1);
    return out;
  }
  if (state != 0) return {};
  draws.clear();
  // Pulses come before the cues, so a cue that touches the wash in the same frame overrides them.
  for (const auto f : kPulseOn)
    if (frame == f) pulse_wash(base);
  for (const auto f : kPulseOff)
    if (frame == f) base.wash_fade();
  CueContext context{q, random, frame, last_frame};
  for (const auto& cue : cues_in_order(cues)) rules::run_cue<EndingSpecial>(kFirstCodes, kFirstDigits, *this, cue, context);
  pieces.update(q, model_scales, random, draws);
  return base.step(held, random);
}

// Unlike step_first there is no winding down: once finished or disabled it clears the pieces, goes
// straight to state 3 and returns an empty draw without stepping the base.
SpecialDraw EndingSpecial::step_second(std::uint32_t frame, std::span<const StreamCue> cues,
                                       std::uint32_t last_frame, bool held, const SceneObjectQueries& q, std::uint64_t& random) {
  if (state != 0 || finish != 0 || enabled == 0) {
    base.wash_off();
    pieces.emitters.clear();
    pieces.pieces.clear();
    state = 3;
    return {};
  }
  draws.clear();
  if (frame == 1155) base.wash_off();
  // This wash lasts from frame 1050 until it is switched off at 1155, unless a cue changes it in
  // between.
  if (frame == 1050) base.set_wash(fbits_of(1.005f), 0x58808080);
  CueContext context{q, random, frame, last_frame};
  for (const auto& cue : cues_in_order(cues)) rules::run_cue<EndingSpecial>(kSecondCodes, kSecondDigits, *this, cue, context);
  // Follows the cues so that a burst started in this frame is moved and drawn in it.
  pieces.update(q, model_scales, random, draws);
  return base.step(held, random);
}

}  // namespace tovel::stream
