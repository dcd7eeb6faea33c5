// The game side of the shadows: which objects cast one, with which transform, into which
// target and at which strength. The arithmetic is the console's throughout, since the
// visibility test and the transform decide which pixels the volumes cover.
#include "tovel/desktop/shadow.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/vu1.h"

namespace tovel::desktop {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

// The values are raw single-precision bit patterns, since the arithmetic here runs on
// std::uint32_t words and not on host floats; 0x45800000, for one, is 4096.0.
constexpr std::uint32_t kOne = 0x3F800000u, kHalf = 0x3F000000u, k4096 = 0x45800000u, k8 = 0x41000000u;
constexpr std::size_t kMaxBuckets = 15;

// Bits are carried over unchanged, four to a row. A translation sits in row 3, as the matrices
// built in prepare_shadow() show.
Mat4 to_mat4(const std::array<float, 16>& m) {
  Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = Ps2F32::bits(m[std::size_t(4 * r + c)]);
  return out;
}

Vec4 to_vec4(const std::array<float, 4>& v) { return {Ps2F32::bits(v[0]), Ps2F32::bits(v[1]), Ps2F32::bits(v[2]), Ps2F32::bits(v[3])}; }

Mat4 diagonal(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) {
  Mat4 m;
  m[0].x = x;
  m[1].y = y;
  m[2].z = z;
  m[3].w = w;
  return m;
}

// Reads the sign bit alone, so a negative zero counts as negative too.
bool negative(std::uint32_t a) { return (a & 0x80000000u) != 0; }
// a > b as the sign of the console's b - a: a zero difference does not hold.
bool above(std::uint32_t a, std::uint32_t b) { return negative(ps2f::sub(b, a)); }

// The sample table of the targets' shadow offsets, x then y.
constexpr std::array<std::array<int, 2>, 10> kSamples = {
    {{0, 0}, {16, 16}, {-16, -16}, {0, 14}, {-14, -8}, {14, -8}, {16, 16}, {-16, 16}, {16, -16}, {-16, -16}}};

}  // namespace

// The table is triangular: the samples for a count c start at c * (c - 1) / 2, so 1 starts at
// entry 0, 2 at entry 1, 3 at entry 3 and 4 at entry 6. Kinds from 2 up take a single sample
// whatever the count is, and a count of 0 below that gives an empty list.
std::vector<std::pair<float, float>> shadow_samples(std::uint8_t kind, std::uint8_t count, std::uint8_t scale) {
  const std::size_t c = kind < 2 ? count : 1;
  std::vector<std::pair<float, float>> out;
  out.reserve(c);
  for (std::size_t i = 0; i < c; ++i) {
    const std::size_t entry = c * (c - 1) / 2 + i;
    // A count of 5 or more starts past the ten entries and gets zero offsets.
    const auto v = entry < kSamples.size() ? kSamples[entry] : std::array<int, 2>{0, 0};
    // The scale is in sixteenths and the result in pixels: 16 at scale 16 stays 16 and becomes
    // 1.0. The shift rounds down, so at scale 1 a 14 becomes 0 but a -14 becomes -1.
    auto pixels = [&](int component) { return float((component * int(scale)) >> 4) * 0.0625f; };
    out.emplace_back(pixels(v[0]), pixels(v[1]));
  }
  return out;
}

// Positions, matrices and limits stay console float bits throughout. An empty result means the
// volume misses the light's view and nothing is to be drawn. The kind in the object counts from 0,
// one less than the part's kind, because ShadowSet::draw() subtracts it.
std::optional<ShadowTransform> prepare_shadow(const ShadowMesh& mesh, const ShadowLight& light,
                                              const ShadowObject& object, std::span<const std::uint64_t> t,
                                              const LightPointState& light_point) {
  const std::uint32_t a = object.scale;
  // 1. The light's direction in object space.
  const Mat4 mi = Mat4::inverse_rigid(object.matrix);
  const Vec4 d = Mat4::apply(mi, object.light_direction);
  // 2. The extrusion, in mesh units before the scale.
  ShadowTransform out;
  // The offset is divided by the object's scale because out.matrix multiplies by that scale again.
  // With a scale of 2 and a far scale of 100, a direction component of 1 gives an offset of 50,
  // which the matrix brings back to 100. Kind 2 leaves the offset at its default.
  if (object.kind != 2) {
    const std::uint32_t s = ps2f::div(kOne, a);
    const Vec4 o = Vec4::scale(Mat4::apply(Mat4::mul(mi, diagonal(s, s, s, kOne)), object.light_direction),
                               object.far_scale);
    out.offset = {o.x, o.y, o.z, 0};
  }
  // 3. Object to light space, and the extrusion in object space.
  const Mat4 light_matrix = to_mat4(light.matrix);
  // The right-hand factor acts first: a point goes through the object's matrix and then the
  // light's.
  const Mat4 l = Mat4::mul(light_matrix, object.matrix);
  const Vec4 e = Vec4::scale(d, object.far_scale);
  // 4. The mesh's bounding box in object units.
  std::array<std::int32_t, 3> lo{65536, 65536, 65536}, hi{-65536, -65536, -65536};
  for (const auto& p : mesh.positions)
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = std::min<std::int32_t>(lo[k], p[k]);
      hi[k] = std::max<std::int32_t>(hi[k], p[k]);
    }
  // Mesh positions are integers with 4096 to the unit, so 4096 at a scale of 1 becomes 1.0. The
  // scale goes into the box here because l does not hold it.
  const std::uint32_t unit = ps2f::div(a, k4096);
  auto scaled = [&](std::int32_t v) { return ps2f::mul(ps2f::from_i32(v), unit); };
  const Vec4 box_lo{scaled(lo[0]), scaled(lo[1]), scaled(lo[2]), kOne};
  const Vec4 box_hi{scaled(hi[0]), scaled(hi[1]), scaled(hi[2]), kOne};
  // 5. Visibility: each of the six sides of the light's view must have a corner of the
  // object's box or of its extrusion's box inside it.
  const Vec4 point = light_point.tag == 1 ? Vec4{} : light_point.point;
  const std::uint32_t x0 = Ps2F32::bits(light.rect[0]), y0 = Ps2F32::bits(light.rect[1]), x1 = Ps2F32::bits(light.rect[2]),
                      y1 = Ps2F32::bits(light.rect[3]), near = Ps2F32::bits(light.near_depth), far = Ps2F32::bits(light.far_depth);
  // One bit for each side, gathered over all sixteen corners. Different corners may satisfy
  // different sides, so a volume larger than the view still passes, while one wholly beyond a
  // single side leaves that bit clear.
  unsigned seen = 0;
  for (int corner = 0; corner < 16; ++corner) {
    Vec4 c;
    if (corner < 8) {
      // Bits 0, 1 and 2 of the corner number choose x, y and z, so corner 5 is high x, low y, high
      // z.
      c = {(corner & 1) ? box_hi.x : box_lo.x, (corner & 2) ? box_hi.y : box_lo.y, corner < 4 ? box_lo.z : box_hi.z,
           kOne};
    } else {
      c = {(corner & 1) ? point.x : e.x, (corner & 2) ? point.y : e.y, (corner & 4) ? point.z : e.z, kOne};
    }
    const Vec4 q = Mat4::apply(l, c);
    // The limits are multiplied by w instead of dividing the point by it. A corner exactly on a
    // side does not count as inside.
    if (above(q.x, ps2f::mul(x0, q.w))) seen |= 1;
    if (above(q.y, ps2f::mul(y0, q.w))) seen |= 2;
    if (above(q.w, near)) seen |= 4;
    if (above(ps2f::mul(x1, q.w), q.x)) seen |= 8;
    if (above(ps2f::mul(y1, q.w), q.y)) seen |= 16;
    if (above(far, q.w)) seen |= 32;
  }
  if (seen != 63) return std::nullopt;
  // 6. Light space into the W x H target centred on GS 2048.
  const std::uint32_t w = ps2f::from_i32(std::int32_t(1) << object.log2_width);
  const std::uint32_t h = ps2f::from_i32(std::int32_t(1) << object.log2_height);
  const std::uint32_t margin_x = ps2f::mul(ps2f::sub(k4096, w), kHalf);
  const std::uint32_t margin_y = ps2f::mul(ps2f::sub(k4096, h), kHalf);
  // Maps the light's rectangle onto the target: for a width of 256 the margin is 1920, so x0 lands
  // on 1920 and x1 on 2176, with 2048 halfway. The rectangle's corner has to be moved to zero
  // before scaling, which is why tr is the right-hand factor of r.
  Mat4 s = diagonal(ps2f::div(w, ps2f::sub(x1, x0)), ps2f::div(h, ps2f::sub(y1, y0)), kOne, kOne);
  s[3] = {margin_x, margin_y, 0, kOne};
  Mat4 tr = Mat4::identity();
  tr[3] = {ps2f::neg(x0), ps2f::neg(y0), 0, kOne};
  const Mat4 r = Mat4::mul(s, tr);
  out.matrix = Mat4::mul(r, Mat4::mul(l, diagonal(a, a, a, kOne)));
  // 7. The light point, projected into the target.
  std::uint32_t n = near;
  // A near depth that is negative, zero, denormal or below 8 is replaced by 8 for this point only;
  // guard_lower further down keeps the original value.
  if (ps2f::lt(ps2f::abs(n), k8) || (n & 0x7F800000u) == 0 || negative(n)) n = k8;
  out.light_point = Mat4::apply(Mat4::mul(r, to_mat4(light.point_matrix)), {0, 0, n, kOne});
  // 8. The register pairs of the part's kind; a mirroring matrix turns every triangle
  // over, so the pairs change places.
  auto entry = [&](std::size_t i) -> std::uint64_t { return i < t.size() ? t[i] : 0; };
  // The second half of each pair comes from the blend table, where a table that is too short reads
  // as 0. Kind 1 uses the same entry for both and differs only in the first half.
  switch (object.kind) {
    case 0: out.pair_a = {0x80000001u, entry(1)}; out.pair_b = {0x80000001u, entry(2)}; break;
    case 1: out.pair_a = {0x80000040u, entry(1)}; out.pair_b = {0x80004000u, entry(1)}; break;
    default: out.pair_a = {0x800000FFu, entry(0)}; out.pair_b = {0x80000000u, entry(1)}; break;
  }
  const Mat4& m = object.matrix;
  // The triple product of the first three rows is the determinant's sign. Rows (-1,0,0), (0,1,0),
  // (0,0,1) give -1, so that matrix mirrors and the pairs are swapped.
  if (ps2f::lt(Vec4::dot3(Vec4::cross(m[0], m[1]), m[2]), 0)) std::swap(out.pair_a, out.pair_b);
  // 9. The rest of the transform.
  out.lower = {ps2f::neg(margin_x), ps2f::neg(margin_y), 0, ps2f::neg(kOne)};
  out.upper = {ps2f::mul(ps2f::add(k4096, w), kHalf), ps2f::mul(ps2f::add(k4096, h), kHalf), 0, kOne};
  out.guard_lower = {0, 0, 0, near};
  out.guard_upper = {Ps2F32::bits(4095.75f), Ps2F32::bits(4095.75f), 0, far};
  out.light_direction = d;
  // The same margins again as integers, in 1/16 pixel as the GS register takes them: a width of
  // 256 gives 1920 * 16 = 30720. X goes in the low half and Y from bit 32.
  const std::uint64_t ofx = ((4096u - (1u << object.log2_width)) / 2) * 16;
  const std::uint64_t ofy = ((4096u - (1u << object.log2_height)) / 2) * 16;
  out.xyoffset = (ofx & 0xFFFF) | (ofy & 0xFFFF) << 32;
  return out;
}

// Buckets stay sorted from the highest level to the lowest, one for each level, and levels above
// 128 share the one for 128. The draw joins its level's bucket or opens a new one in place: 80
// filed into {100, 60} gives {100, 80, 60}.
void ShadowPart::file(ShadowDraw draw, std::uint8_t level) {
  const std::uint8_t l = std::min<std::uint8_t>(level, 128);
  for (auto& b : buckets)
    if (b.level == l) {
      b.draws.push_back(std::move(draw));
      return;
    }
  std::size_t m = 0;
  while (m < buckets.size() && buckets[m].level > l) ++m;
  if (buckets.size() >= kMaxBuckets) {
    // No more strengths than the renderer's counting handles: the nearest takes it.
    if (m != 0 && (m == buckets.size() || int(buckets[m - 1].level) - l <= l - int(buckets[m].level))) --m;
    // The draw takes on the strength of the bucket it joins, whose level is not changed. On a tie
    // the higher one wins: 35 between 40 and 30 goes to 40.
    buckets[m].draws.push_back(std::move(draw));
    return;
  }
  ShadowBucket b;
  b.level = l;
  b.draws.push_back(std::move(draw));
  buckets.insert(buckets.begin() + std::ptrdiff_t(m), std::move(b));
}

// Empties the part: what was filed is turned into triangles once, and a second call without new
// draws returns nothing.
std::optional<gs::GsShadow> ShadowPart::take_item(const std::array<float, 4>& rect, std::uint64_t front) {
  if (buckets.empty()) return std::nullopt;
  std::vector<ShadowBucket> taken = std::move(buckets);
  buckets.clear();
  gs::GsShadow out;
  out.shadows.reserve(taken.size());
  // Triangles are built from the weakest level up; the reversal after the loop puts the strongest
  // first again, as in the buckets.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    gs::ShadowPolys polys;
    polys.alpha = it->level;
    for (auto& draw : it->draws) {
      vu1::append_volume_triangles(*draw.mesh, draw.transform, front, polys.triangles);
      // Gives up this draw's share of the mesh as soon as its triangles exist.
      draw.mesh.reset();
    }
    out.shadows.push_back(std::move(polys));
  }
  std::reverse(out.shadows.begin(), out.shadows.end());
  out.points = shadow_samples(kind, count, sample_scale);
  out.rect = rect;
  out.width = width;
  out.height = height;
  out.darkness = darkness;
  return out;
}

ShadowSet ShadowSet::make(const std::array<float, 4>& direction, const ShadowLight& light,
                          std::vector<std::uint64_t> alpha_blend) {
  ShadowSet s;
  s.enabled = 1;
  s.parts.resize(2);
  s.parts[0].width = s.parts[0].height = 256;
  s.parts[0].darkness = 0x30;
  s.parts[0].count = 1;
  s.parts[1].width = s.parts[1].height = 128;
  s.parts[1].darkness = 0x20;
  s.parts[1].count = 2;
  s.light_direction = direction;
  s.light_present = 1;
  s.light = light;
  s.alpha_blend = std::move(alpha_blend);
  return s;
}

// The light point is updated before the checks that may skip the mesh, so a disabled set or a
// level of 0 still changes it for later draws. An argument that is neither a point nor
// ForgetLightPoint keeps the previous one. Without a light nothing changes at all.
void ShadowSet::draw(const std::shared_ptr<const ShadowMesh>& mesh, float scale, const std::array<float, 16>& matrix,
                     const LightPointArg& point) {
  if (!has_light()) return;
  const Mat4 m = to_mat4(matrix);
  if (const auto* p = std::get_if<Vec4>(&point)) {
    const Vec4 q = Mat4::apply(Mat4::mul(to_mat4(light.matrix), m), *p);
    light_point_tag = 0;
    light_point = {std::bit_cast<float>(q.x), std::bit_cast<float>(q.y), std::bit_cast<float>(q.z),
                   std::bit_cast<float>(q.w)};
  } else if (std::holds_alternative<ForgetLightPoint>(point)) {
    // The old coordinates stay stored, but prepare_shadow() takes a zero point while the tag is 1.
    light_point_tag = 1;
  }
  if (!enabled || level == 0 || !mesh || mesh->planes.empty() || part_index >= parts.size()) return;
  ShadowPart& part = parts[part_index];
  if (part.kind < 1 || part.kind > 3) return;
  ShadowObject object;
  object.matrix = m;
  object.light_direction = to_vec4(light_direction);
  object.scale = Ps2F32::bits(scale);
  object.far_scale = Ps2F32::bits(far_scale);
  // Counts trailing zeros, so the sizes have to be powers of two: 256 gives 8. The extra bit caps
  // the result at 16 for a size of 0.
  object.log2_width = std::uint32_t(std::countr_zero(std::uint32_t(part.width) | 0x10000u));
  object.log2_height = std::uint32_t(std::countr_zero(std::uint32_t(part.height) | 0x10000u));
  object.kind = part.kind - 1u;
  auto t = prepare_shadow(*mesh, light, object, alpha_blend, {light_point_tag, to_vec4(light_point)});
  if (!t) return;
  part.file({mesh, *t}, level);
}

// Without a light this returns before touching the parts, so draws already filed stay in their
// buckets. Otherwise each part is emptied, and those that held draws give one item each, the last
// part first.
std::vector<std::pair<std::int16_t, gs::GsItem>> ShadowSet::take_items() {
  std::vector<std::pair<std::int16_t, gs::GsItem>> out;
  if (!has_light()) return out;
  // The rectangle is handed on relative to the light's centre.
  const std::array<float, 4> rect{light.rect[0] - light.centre[0], light.rect[1] - light.centre[1],
                                  light.rect[2] - light.centre[0], light.rect[3] - light.centre[1]};
  const std::uint64_t front = alpha_blend.size() > 1 ? alpha_blend[1] : 0;
  for (auto& part : parts)
    if (auto record = part.take_item(rect, front))
      out.emplace_back(part.layer, std::make_unique<gs::GsShadow>(std::move(*record)));
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace tovel::desktop
