// The lights of an animation chunk: keyed position, rotation, colour, intensity and ranges
// read into controllers, evaluated at a time into a light record.
#include <unordered_map>

#include <fmt/format.h>

#include "qrs_read.h"
#include "tovel/data/libm.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::light {
namespace {

using anim::ControllerKind;
using ps2f::add;
using ps2f::div;
using ps2f::mul;
using ps2f::sub;

using ps2f::k255;
using ps2f::kOne;
// These are the bit patterns of single-precision floats, the form in which the ps2f functions take
// and return numbers; plain integer arithmetic on them would be meaningless.
constexpr std::uint32_t kOneOver255 = 0x3B808081;
constexpr std::uint32_t kPi = 0x40490FDB, k180 = 0x43340000;

// Kind 1 is a single constant word; kind 2 is a list of keys, turned into segments that each hold
// a duration and the colour reached at its end, with out.word as the starting colour. Times are in
// 1/256 frame. Keys at frames 0, 10 and 30 in a 40-frame chunk give durations 2560, 5120 and 2560,
// the last one holding the final colour. The reader's position moves only on success.
DataResult<ColourController> read_colour(anim::ControllerRead& r, std::uint32_t kind) {
  ColourController out;
  if (kind != 1 && kind != 2)
    return std::unexpected(DataError::format(fmt::format("light colour controller kind {} at 0x{:x}", kind, r.at)));
  qrs::Cursor c(r.bytes, r.at);
  out.kind = ControllerKind(kind);
  if (kind == 1) {
    TRY_READ(word, c.u32());
    out.word = word;
    r.at = c.at();
    return out;
  }
  const std::uint64_t count_at = c.at();
  TRY_READ(count, c.u32());
  if (count == 0) return std::unexpected(DataError::format(fmt::format("keyed controller without keys at 0x{:x}", count_at)));
  // The count comes from the file, so memory is reserved only if that many 8-byte keys can be
  // there. The extra place is for the closing segment.
  if (c.fits(count, 8)) out.segments.reserve(std::size_t(count) + 1);
  std::uint32_t previous = 0, last_word = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    TRY_READ(frame, c.u32());
    TRY_READ(word, c.u32());
    if (i == 0) {
      out.word = word;
      // A first key later than frame 0 gets a segment that starts and ends on its own colour, so
      // the light holds it until then.
      if (frame << 8) out.segments.push_back({frame << 8, word});
    } else {
      out.segments.push_back({(frame << 8) - (previous << 8), word});
    }
    previous = frame, last_word = word;
  }
  out.segments.push_back({std::uint32_t(r.frames) * 256 - (previous << 8), last_word});
  r.at = c.at();
  return out;
}

// Converts a full angle in degrees to the tangent of its half: 90 degrees is about 1.571 radians,
// halved to 0.785, whose tangent is 1.
std::uint32_t half_angle_slope(std::uint32_t degrees) {
  return libm::tanf(shadow::shift_exponent(div(mul(degrees, kPi), k180), -1));
}

}  // namespace

// A zero top byte means the low three bytes are red, green and blue; otherwise they are hue,
// saturation and value. Either way the result is scaled by k, which lets eval weight two colours
// and simply add them.
Vec4 colour_from_word(std::uint32_t word, std::uint32_t k) {
  auto byte = [&](int i) { return ps2f::from_i32(std::int32_t((word >> (8 * i)) & 0xFF)); };
  if ((word >> 24) == 0) {
    const std::uint32_t f = k == kOne ? kOneOver255 : div(k, k255);
    return {mul(byte(0), f), mul(byte(1), f), mul(byte(2), f), mul(byte(3), f)};
  }
  const std::uint32_t K = div(k, k255);
  const std::uint32_t V = mul(byte(2), K);
  const std::uint32_t S = mul(byte(1), kOneOver255);
  // Hue times six splits into a sector from 0 to 5 above the low byte and a fraction within it.
  // Hue 100 gives 600, which is sector 2 and fraction 88/256; the largest, 255, gives 1530 and
  // still falls in sector 5.
  const std::uint32_t h6 = (word & 0xFF) * 6;
  const std::uint32_t F = ps2f::from_i32(std::int32_t(h6 & 0xFF));
  const std::uint32_t SF = shadow::shift_exponent(mul(S, F), -8);
  const std::uint32_t p = mul(V, sub(kOne, S)), q = mul(V, sub(kOne, SF)), t = mul(V, sub(add(kOne, SF), S));
  switch (h6 >> 8) {
    case 0: return {V, t, p, 0};
    case 1: return {q, V, p, 0};
    case 2: return {p, V, t, 0};
    case 3: return {p, q, V, 0};
    case 4: return {t, p, V, 0};
    default: return {V, p, q, 0};
  }
}

// Finds the segment containing t, then blends its two end colours after conversion, so hue words
// mix as red, green and blue. With durations 2560 and 5120, t = 3840 leaves 1280 in the second
// segment: a quarter of the way, three parts of the first colour to one of the second.
Vec4 ColourController::eval(std::uint32_t t) const {
  if (kind != ControllerKind::Keyed || segments.empty()) return colour_from_word(word, kOne);
  std::size_t i = 0;
  std::uint32_t from = word;
  while (i + 1 < segments.size() && t > segments[i].duration) {
    from = segments[i].word;
    t -= segments[i].duration;
    ++i;
  }
  const ColourSegment& s = segments[i];
  // A segment without length yields its starting colour instead of dividing by zero.
  const std::uint32_t frac = s.duration == 0 ? 0 : div(shadow::from_u32(t), shadow::from_u32(s.duration));
  const Vec4 a = colour_from_word(from, sub(kOne, frac)), b = colour_from_word(s.word, frac);
  return {add(a.x, b.x), add(a.y, b.y), add(a.z, b.z), 0};
}

// The kind decides which controllers matter: a directional light uses only its rotation, a point
// light its position and two ranges, and the spots use both placements and all four values. A
// light without an intensity controller gets one.
Light KeyedLight::eval(std::uint32_t t, const Mat4& parent) const {
  Light l;
  l.kind = kind;
  const Vec4 col = colour.eval(t);
  l.colour = {col.x, col.y, col.z, 0};
  l.intensity = intensity.kind == ControllerKind::None ? kOne : anim::eval(intensity, t);
  const std::uint32_t A = anim::eval(a, t), B = anim::eval(b, t), C = anim::eval(c, t), D = anim::eval(d, t);
  const anim::Vec3 at = anim::eval(position, t);
  Mat4 r = anim::eval(rotation, t);
  if (kind == Directional) {
    // The vector is (0, 0, -1) with a zero fourth lane, so the direction follows the rotations but
    // no translation.
    l.direction = Mat4::apply(Mat4::mul(parent, r), Vec4{0, 0, 0xBF800000, 0});
    l.switch_byte = 255;
    return l;
  }
  if (kind == Point) {
    const Vec4 p = shadow::flush_lanes(Vec4{at[0], at[1], at[2], 0});
    l.position = Mat4::apply(parent, Vec4{p.x, p.y, p.z, kOne});
    l.inner = A, l.outer = B, l.limit = mul(B, B);
    return l;
  }
  // Row 3 holds the translation. The position is added before the parent is applied, so it is
  // taken in the parent's space.
  for (int i = 0; i < 3; ++i) r[3][i] = add(r[3][i], at[std::size_t(i)]);
  l.matrix = Mat4::mul(parent, r);
  l.axial_start = A, l.axial_range = B, l.unread = mul(B, B);
  if (kind == CylinderSpot) {
    // A cylinder uses its last two values as radii directly, along with the outer one squared; the
    // other spot stores them as angles and needs slopes.
    l.inner = C, l.outer = D, l.limit = mul(D, D);
  } else {
    l.inner = half_angle_slope(C), l.outer = half_angle_slope(D);
  }
  return l;
}

// Steps through the subchunks by their stated lengths, passing over types it does not handle. The
// frame markers matter only to the ambient colour, which is taken at frame 0 or 1, a later one
// there replacing an earlier.
DataResult<LightSet> read_light_set(ByteView b, std::uint64_t offset) {
  LightSet set;
  TRY_READ(frames, read_u32_at(b, std::size_t(offset + 12)));
  TRY_READ(words, read_u32_at(b, std::size_t(offset + 16)));
  const std::uint64_t end = offset + 20 + 4 * std::uint64_t(words);
  std::uint32_t frame = 0;
  std::unordered_map<std::uint32_t, std::size_t> latest;  // light id to its list position
  std::vector<bool> dropped;
  for (std::uint64_t at = offset + 20; at < end;) {
    TRY_READ(type, read_u16_at(b, std::size_t(at)));
    TRY_READ(length, read_u32_at(b, std::size_t(at + 4)));
    // Lengths count 32-bit words after the 8-byte header, so a length of 3 puts the next subchunk
    // 20 bytes on. The 64-bit sum cannot wrap, and even a zero length moves forward.
    const std::uint64_t payload = at + 8, next = payload + 4 * std::uint64_t(length);
    if (type == anim::subchunk::kFrameMarker) {
      TRY_READ(value, read_u32_at(b, std::size_t(payload)));
      frame = value;
    } else if (type == subchunk::kAmbient) {
      TRY_READ(word, read_u32_at(b, std::size_t(payload)));
      if (frame <= 1) set.ambient_present = true, set.ambient = word;
    } else if (type == subchunk::kDirectional || type == subchunk::kCylinder || type == subchunk::kCone || type == subchunk::kPoint) {
      KeyedLight l;
      // Depends on the type codes being two apart and in the same order as the light kinds.
      l.kind = (type - subchunk::kDirectional) / 2;
      qrs::Cursor c(b, payload);
      TRY_READ(id, c.u32());
      TRY_READ(kinds, c.u32());
      l.id = id;
      anim::ControllerRead r{b, c.at(), std::int32_t(frames)};
      // Each controller's kind takes three bits of one word: 0x81 gives position kind 1, rotation
      // kind 0 and colour kind 2. The controllers lie end to end and each read advances r.at, so
      // the reads below must keep their order.
      auto field = [&](int shift) { return (kinds >> shift) & 7; };
      const bool placed = l.kind != Directional, turned = l.kind != Point, spot = turned && placed;
      if (placed) {
        TRY_READ(v, anim::read_vec3(r, field(0)));
        l.position = std::move(v);
      }
      if (turned) {
        TRY_READ(v, anim::read_rotation(r, field(3), true));
        l.rotation = std::move(v);
      }
      TRY_READ(colour, read_colour(r, field(6)));
      l.colour = std::move(colour);
      TRY_READ(intensity, anim::read_scalar(r, field(9)));
      l.intensity = std::move(intensity);
      if (placed) {
        TRY_READ(pa, anim::read_scalar(r, field(12)));
        TRY_READ(pb, anim::read_scalar(r, field(15)));
        l.a = std::move(pa), l.b = std::move(pb);
      }
      if (spot) {
        TRY_READ(pc, anim::read_scalar(r, field(18)));
        TRY_READ(pd, anim::read_scalar(r, field(21)));
        l.c = std::move(pc), l.d = std::move(pd);
      }
      if (r.at > next) return std::unexpected(DataError::format(fmt::format("light record at 0x{:x} overruns", at)));
      // A later light of an id replaces the earlier one at the end of the list; the
      // earlier one is dropped when the list is closed.
      if (auto [it, fresh] = latest.try_emplace(l.id, set.lights.size()); !fresh) {
        dropped[it->second] = true;
        it->second = set.lights.size();
      }
      set.lights.push_back(std::move(l));
      dropped.push_back(false);
    }
    at = next;
  }
  // Closes the gaps in place, keeping order: ids 5, 7, 5 become 7, 5. The test for kept != i
  // avoids moving a light onto itself.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < set.lights.size(); ++i)
    if (!dropped[i]) {
      if (kept != i) set.lights[kept] = std::move(set.lights[i]);
      ++kept;
    }
  set.lights.resize(kept);
  return set;
}

}  // namespace tovel::light
