/*
 * Turns points, angles and clip names into model commands and adds them to the battle context. A
 * beam between two points takes its length, pitch and yaw from two_point_angles, its matrix from
 * beam, and is then drawn twice with that one matrix, once for each laser object. The helpers
 * shown and played fill in what their form of command shares, and the caller adds the placement
 * data that its place value calls for. Some functions append to ctx.commands directly and others
 * go through ctx.push_command.
 */
#include "tovel/battle/boss/model.h"

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

constexpr std::uint32_t kLaserLength = 0x44FA0000u;  // 2000.0: the laser model's own length
// Used as a length scale: against the model's own 2000 units, laser_at draws a beam 100 units
// long.
constexpr std::uint32_t kShortLaser = 0x3D4CCCCDu;   // 0.05
const ModelExtra kGlow{0x42480000u, 255};            // 50.0, 255

enum Form : std::uint8_t { kShow = 0, kPlay = 1 };
enum Place : std::uint8_t { kByVectors = 0, kByMatrix = 1, kAtObject = 2 };

cmd::ModelCommand shown(std::array<std::uint8_t, 3> flags, std::optional<ModelExtra> extra, const char* object,
                        const ps2f::Mat4& m, std::int32_t value) {
  cmd::ModelCommand c;
  c.form = kShow;
  c.flags = flags;
  c.extra = extra;
  c.object = object;
  c.place = kByMatrix;
  c.matrix = m;
  c.trailing = 1;
  c.value = value;
  return c;
}

// The place passed in decides what the caller must still fill: the matrix for kByMatrix, a and b
// for kByVectors, the anchor for kAtObject.
cmd::ModelCommand played(std::int32_t value, std::uint8_t place, std::uint32_t word, std::optional<std::string> clip) {
  cmd::ModelCommand c;
  c.form = kPlay;
  c.flags = {2, 0, 0};
  c.value = value;
  c.place = place;
  c.trailing = 1;
  c.trailing_word = word;
  c.clip = std::move(clip);
  return c;
}

// The laser's beam matrix: its length scale, stood up, pitched, turned and moved. The
// quarter turn that stands it up is the same every time, so its sine and cosine are
// worked out once.
ps2f::Mat4 beam(std::uint32_t scale, std::uint32_t pitch, std::uint32_t yaw, const ps2f::Vec4& at) {
  static const ps2f::SinCos stand_up = ps2f::sin_cos(kNegHalfPi);
  ps2f::Mat4 m = ps2f::Mat4::identity();
  // The scale goes on z before any turn, so it stretches the model along its own length and leaves
  // its thickness alone.
  m[2].z = scale;
  m = ps2f::Mat4::rotate_x_by(m, stand_up);
  m = ps2f::Mat4::rotate_x(m, pitch);
  m = ps2f::Mat4::rotate_z(m, yaw);
  return ps2f::Mat4::translate(m, at);
}

void clip_at(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), a);
  m = ps2f::Mat4::rotate_z(m, b);
  // This quarter turn has the opposite sign to the one in beam and comes after the pitch and yaw
  // instead of before them, so the two matrices are not interchangeable.
  m = ps2f::Mat4::mul(m, ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), kHalfPi));
  m = ps2f::Mat4::translate(m, at);
  cmd::ModelCommand c;
  c.form = kPlay;
  c.flags = {2, 1, 1};
  c.word = 1;
  c.value = value;
  c.place = kByMatrix;
  c.matrix = m;
  c.trailing = 1;
  c.trailing_word = ps2f::kOne;
  c.clip = "ANM_ex31les3";
  ctx.commands.emplace_back(std::move(c));
}

}  // namespace

// From (0,0,0) to (3,4,12) the plane distance h is 5 and the full distance 13.
TwoPointAngles two_point_angles(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const std::uint32_t dx = ps2f::sub(to.x, from.x), dy = ps2f::sub(to.y, from.y), dz = ps2f::sub(to.z, from.z);
  const std::uint32_t h = ps2f::sqrt(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
  TwoPointAngles out;
  out.distance = ps2f::sqrt(ps2f::add(ps2f::mul(h, h), ps2f::mul(dz, dz)));
  // The z difference is from minus to, so a lower target gives a positive pitch. As h is not
  // negative, the pitch stays within a quarter turn either way.
  out.pitch = libm::atan2f(ps2f::sub(from.z, to.z), h);
  out.yaw = heading(from, to);
  return out;
}

namespace ulvareth_model {

ps2f::Mat4 laser_between_matrix(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const TwoPointAngles t = two_point_angles(from, to);
  // Points 1000 apart give a scale of 0.5. The beam starts at from and reaches to.
  return beam(ps2f::div(t.distance, kLaserLength), t.pitch, t.yaw, from);
}

void laser_segment(BattleCtx& ctx, const ps2f::Mat4& m, std::int32_t value) {
  ctx.commands.emplace_back(shown({1, 0, 1}, std::nullopt, "OBJ_ex31les0", m, value));
  ctx.commands.emplace_back(shown({1, 1, 1}, kGlow, "OBJ_ex31les1", m, value));
}

void laser_between(BattleCtx& ctx, const ps2f::Vec4& from, const ps2f::Vec4& to, std::int32_t value) {
  laser_segment(ctx, laser_between_matrix(from, to), value);
}

// The reverse of laser_segment: les1 is drawn first and bare, les0 second and with the glow.
void laser_at(BattleCtx& ctx, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b, std::int32_t value) {
  const ps2f::Mat4 m = beam(kShortLaser, a, b, at);
  ctx.commands.emplace_back(shown({1, 1, 1}, std::nullopt, "OBJ_ex31les1", m, value));
  ctx.commands.emplace_back(shown({1, 0, 1}, kGlow, "OBJ_ex31les0", m, value));
}

void laser_clip_at(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b) {
  clip_at(ctx, value, at, a, b);
}

void laser_clip_between(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const TwoPointAngles t = two_point_angles(from, to);
  clip_at(ctx, value, from, t.pitch, t.yaw);
}

void natc4_clip_at(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& at, std::uint32_t word) {
  cmd::ModelCommand c = played(value, kByMatrix, word, "ANM_ex8natc4");
  c.matrix = ps2f::Mat4::translate(ps2f::Mat4::identity(), at);
  ctx.push_command(std::move(c));
}

void nut2_clip(BattleCtx& ctx, const ps2f::Vec4& rotation, const ps2f::Vec4& translation, std::uint32_t word) {
  cmd::ModelCommand c = played(256, kByMatrix, word, "ANM_ex8nut2");
  c.matrix = ps2f::Mat4::from_rt_xyz(translation, rotation);
  ctx.push_command(std::move(c));
}

// Without a clip the body is still shown, as a still object on the same anchor. With one, the
// trailing value that played sets is cleared again.
void body_clip(BattleCtx& ctx, const std::optional<BodyClip>& clip) {
  if (clip) {
    cmd::ModelCommand c = played(clip->value, kAtObject, 0, clip->name);
    c.trailing = 0;
    c.anchor = "OBJ_ex8body2";
    ctx.push_command(std::move(c));
    return;
  }
  cmd::ModelCommand c;
  c.form = kShow;
  c.object = "OBJ_ex8bria";
  c.place = kAtObject;
  c.anchor = "OBJ_ex8body2";
  ctx.commands.emplace_back(std::move(c));
}

void vector_clip(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& a, const ps2f::Vec4& b, std::uint32_t word) {
  cmd::ModelCommand c = played(value, kByVectors, word, std::nullopt);
  c.a = a;
  c.b = b;
  ctx.push_command(std::move(c));
}

}  // namespace ulvareth_model

}  // namespace tovel::battle
