/*
 * Turns screen rectangles in design units and cameras into GS coordinates, scissor words and
 * matrices. Rectangle, viewport and projection arithmetic goes through Ps2F32, while
 * View::transform and the sums in View::depth use host floats. A rectangle gives ViewParams its
 * centre and scales, the projection combines these with a field of view, and View keeps the
 * product with the camera's view in matrix. Transform and depth read that cached matrix alone, so
 * it has to be rebuilt after params or camera change.
 */
#include "tovel/desktop/view.h"

#include "tovel/data/libm.h"
#include "tovel/data/shadow.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

using F = Ps2F32;

// Design units to GS pixels: 1 in x, 448/384 in y.
float kx() { return F::div(F::from_i32(512), 512.0f); }
float ky() { return F::div(F::from_i32(448), 384.0f); }

// A whole-number bound that is 0 unless the value is above 0.
std::int32_t positive_part(float v) { return F::le(v, 0.0f) ? 0 : trunc_i32(v); }

// ps2f::Mat4 holds its elements as raw bit patterns, so floats go in through bits and come back
// out through F::value.
std::uint32_t bits(float v) { return F::bits(v); }

// The camera's placement (identity turned a half turn about x, then by the base, the
// angles and the position) and its rigid inverse as the view.
ViewCamera make_camera(const std::optional<ps2f::Mat4>& base, std::array<float, 3> position,
                       std::array<float, 3> angles, float fov) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), 0x40490FDBu);
  if (base) m = ps2f::Mat4::mul(m, *base);
  m = ps2f::Mat4::rotate_x(m, bits(angles[0]));
  m = ps2f::Mat4::rotate_y(m, bits(angles[1]));
  m = ps2f::Mat4::rotate_z(m, bits(angles[2]));
  m = ps2f::Mat4::translate(m, {bits(position[0]), bits(position[1]), bits(position[2]), 0});
  // Position and angles are kept beside the view so that relative_to can rebuild the placement on
  // another base.
  return {ps2f::Mat4::inverse_rigid(m), position, angles, fov};
}

ps2f::Mat4 camera_matrix(const ViewParams& params, const ViewCamera& camera) {
  return ps2f::Mat4::mul(ViewParams::projection(camera.fov, params), camera.view);
}

}  // namespace

std::pair<float, float> ScreenRect::gs_centre() const {
  // The pivot is an offset in design units from the rectangle's corner, so it is scaled like x and
  // y. A corner at 0, 0 with pivot 256, 192 gives 1792 + 256 and 1824 + 224, which is 2048 on both
  // axes.
  return {F::add(F::add(F::mul(x, kx()), 1792.0f), F::mul(pivot_x, kx())),
          F::add(F::add(F::mul(y, ky()), 1824.0f), F::mul(pivot_y, ky()))};
}

std::array<float, 4> ScreenRect::gs_bounds() const {
  const float gx = F::add(F::mul(x, kx()), 1792.0f);
  const float gy = F::add(F::mul(y, ky()), 1824.0f);
  // Adding 0.5 before the truncation rounds to the nearest pixel. The far edges are exclusive: x 0
  // and width 512 give 1792 and 2304.
  const float b[4] = {F::add(0.5f, gx), F::add(0.5f, gy), F::add(0.5f, F::add(gx, F::mul(width, kx()))),
                      F::add(0.5f, F::add(gy, F::mul(height, ky())))};
  std::array<float, 4> out{};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(positive_part(b[i]));
  return out;
}

Viewport Viewport::make(float x, float y, float width, float height, float scale_x, float scale_y) {
  const float x0 = F::add(0.5f, F::mul(x, kx()));
  const float x1 = F::add(x0, F::mul(width, kx()));
  const float y0 = F::add(0.5f, F::mul(y, ky()));
  const float y1 = F::add(y0, F::mul(height, ky()));
  // A far edge not above 0 counts as 0, so its inclusive pixel wraps to 2047 and the
  // scissor admits nothing on screen.
  auto low = [](float v) { return static_cast<std::uint64_t>(positive_part(v)) & 0x7FF; };
  auto high = [](float v) { return static_cast<std::uint64_t>(positive_part(v) - 1) & 0x7FF; };
  // Both far edges are inclusive in the scissor, hence the minus 1 in high. A 512 by 384 rectangle
  // at 0, 0 packs 0, 511, 0 and 447, in the order x0, x1, y0, y1.
  const std::uint64_t scissor = low(x0) | high(x1) << 16 | low(y0) << 32 | high(y1) << 48;
  return from_scissor(scissor, scale_x, scale_y, 0, 0);
}

Viewport Viewport::from_scissor(std::uint64_t scissor, float scale_x, float scale_y, float offset_x,
                                float offset_y) {
  const auto scax0 = static_cast<std::int32_t>(scissor & 0x7FF);
  const auto scay0 = static_cast<std::int32_t>((scissor >> 32) & 0x7FF);
  Viewport v;
  v.scissor = scissor;
  v.scale_x = F::div(F::mul(F::from_i32(8192), scale_x), 512.0f);
  v.scale_y = F::div(F::mul(F::from_i32(7168), scale_y), 384.0f);
  // Offsets are in sixteenths of a pixel. The odd constant leaves a half after the division, so
  // that to_gs rounds when it truncates: with scax0 0, 57345 / 2 is 28672.5, or 1792 * 16 plus
  // 0.5. Only the scissor's left and top edges move the origin.
  v.offset_x = F::add(F::div(F::from_i32(scax0 * 32 + 57345), 2.0f),
                      F::div(F::mul(F::mul(16.0f, offset_x), F::from_i32(512)), 512.0f));
  v.offset_y = F::add(F::div(F::from_i32(scay0 * 32 + 58369), 2.0f),
                      F::div(F::mul(F::mul(16.0f, offset_y), F::from_i32(448)), 384.0f));
  return v;
}

std::pair<std::int32_t, std::int32_t> Viewport::to_gs(float x, float y) const {
  return {trunc_i32(F::add(F::mul(x, scale_x), offset_x)), trunc_i32(F::add(F::mul(y, scale_y), offset_y))};
}

std::array<std::uint16_t, 4> Viewport::gs_scissor() const {
  auto field = [&](int shift) { return static_cast<std::uint16_t>((scissor >> shift) & 0x7FF); };
  return {field(0), field(16), field(32), field(48)};
}

ViewParams ViewParams::from_rect(const ScreenRect& r) {
  ViewParams p;
  std::tie(p.centre_x, p.centre_y) = r.gs_centre();
  p.scale_x = r.scale_x;
  p.scale_y = r.scale_y;
  return p;
}

ps2f::Mat4 ViewParams::projection(float fov, const ViewParams& p) {
  const float half = F::div(F::mul(F::value(0x3C8EFA35u), fov), 2.0f);
  const float d = F::div(F::from_i32(512), F::mul(2.0f, F::value(libm::tanf(bits(half)))));
  const float a = F::div(F::mul(F::value(0x3FAAAAABu), F::from_i32(448)), F::from_i32(512));
  const float sy2 = F::mul(p.scale_y, a);
  const float e = F::add(-p.near, p.far);
  // After the divide by w, depth is za / z + zb, which puts z = near at z_near and z = far at
  // z_far. Near and far must differ, because e divides both terms.
  const float za = F::div(F::mul(F::mul(p.far, p.near), F::add(-p.z_far, p.z_near)), e);
  const float zb = F::div(F::add(F::mul(-p.z_near, p.near), F::mul(p.z_far, p.far)), e);
  ps2f::Mat4 g, h;
  g[0] = {bits(p.scale_x), 0, 0, 0};
  g[1] = {0, bits(sy2), 0, 0};
  g[2] = {0, 0, bits(za), 0};
  g[3] = {bits(p.centre_x), bits(p.centre_y), bits(zb), bits(1.0f)};
  h[0] = {bits(d), 0, 0, 0};
  h[1] = {0, bits(d), 0, 0};
  // This row copies the camera-space z into w, and h[3] puts 1 in z. The centre in g[3] is thus
  // multiplied by w and comes out unscaled after the divide.
  h[2] = {0, 0, 0, bits(1.0f)};
  h[3] = {0, 0, bits(1.0f), 0};
  return ps2f::Mat4::mul(g, h);  // H x G
}

ViewCamera ViewCamera::make_default() { return make_camera(std::nullopt, {0, 0, 0}, {0, 0, 0}, 45.0f); }

// Rebuilds from the stored position and angles, not from camera.view, so a base applied earlier is
// replaced and does not accumulate.
ViewCamera ViewCamera::relative_to(const ViewCamera& camera, const ps2f::Mat4& base) {
  return make_camera(base, camera.position, camera.angles, camera.fov);
}

ViewCamera ViewCamera::from_key(const ViewCamera& current, std::uint32_t flags, const CameraKeyValues& key) {
  // The field of view is the one value that can carry over from the current camera; position and
  // angles come from the key.
  const float fov = (flags & kKeepFov) ? current.fov : key[7];
  const auto radians = shadow::rotation_of({bits(key[3]), bits(key[4]), bits(key[5])});
  return make_camera(std::nullopt, {key[0], key[1], key[2]},
                     {F::value(radians[0]), F::value(radians[1]), F::value(radians[2])}, fov);
}

View::View() : params(ViewParams::from_rect(ScreenRect::make_default())), camera(ViewCamera::make_default()) {
  matrix = camera_matrix(params, camera);
}

// Params and camera stay at their defaults here, and a later set_camera replaces the given matrix.
View View::from_matrix(const ps2f::Mat4& matrix) {
  View v;
  v.matrix = matrix;
  return v;
}

View View::from_camera(const ViewParams& params, const ViewCamera& camera) {
  View v;
  v.params = params;
  // Params must be assigned first, since set_camera multiplies them into the matrix.
  v.set_camera(camera);
  return v;
}

void View::set_camera(const ViewCamera& c) {
  camera = c;
  matrix = camera_matrix(params, camera);
}

gs::Mat4 View::transform(const ps2f::Mat4& model) const {
  // matrix x K, K moving the GS screen's top-left (1792, 1824) to the origin.
  float t[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[i][j] = F::value(matrix[i][j]);
  for (int i = 0; i < 4; ++i) {
    // The shift is scaled by w so that it survives the perspective divide: x 4096 with w 2 becomes
    // 512, and 512 / 2 is 256, the same as 2048 - 1792.
    t[i][0] += t[i][3] * -1792.0f;
    t[i][1] += t[i][3] * -1824.0f;
  }
  gs::Mat4 out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float m[4] = {F::value(model[i][0]), F::value(model[i][1]), F::value(model[i][2]), F::value(model[i][3])};
      out[static_cast<std::size_t>(i * 4 + j)] = ((m[0] * t[0][j] + m[1] * t[1][j]) + m[2] * t[2][j]) + m[3] * t[3][j];
    }
  return out;
}

float View::depth(const std::optional<std::array<float, 3>>& point) const {
  // Without a point the model origin is used, for which only the matrix's last row remains.
  if (!point) return F::div(F::value(matrix[2][3]), F::value(matrix[3][3]));
  const auto [x, y, z] = *point;
  auto lane = [&](int j) {
    return ((x * F::value(matrix[0][j]) + y * F::value(matrix[1][j])) + z * F::value(matrix[2][j])) +
           F::value(matrix[3][j]);
  };
  return F::div(lane(2), lane(3));
}

}  // namespace tovel::desktop
