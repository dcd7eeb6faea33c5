/*
 * Calls the model helpers and compares the draw commands they append to the fight's context, field
 * by field. A laser is a pair of commands with one shared matrix, a core and a glow, while a body
 * clip is placed by an anchor name and leaves its matrix zero. The clips at a point carry a
 * translation in their matrix and a trailing word. The last test covers the angle, colour and
 * weapon trail helpers the fights use. Values are compared as bit patterns unless a tolerance is
 * given.
 */
#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include <bit>

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/helpers.h"
#include "tovel/battle/boss/model.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;

// The bits of half pi as a single-precision float, about 1.5707964. Setting the top bit negates
// it.
constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;

TEST(BossModel, ALaserBetweenEqualPointsHasNoLength) {
  // Equal points are the degenerate case for direction and length: both differences are zero, so
  // the angles come from atan2f(0, 0) and the scale is 0.
  BossFight f;
  const ps2f::Vec4 p = pt(120, -40, 75);
  ulvareth_model::laser_between(f.ctx, p, p, 9);
  ASSERT_EQ(f.ctx.commands.size(), 2u);
  const auto& core = std::get<cmd::ModelCommand>(f.ctx.commands[0]);
  const auto& glow = std::get<cmd::ModelCommand>(f.ctx.commands[1]);
  // The same placement as the recipe builds it: no length, stood up, no pitch, turned a
  // quarter (the heading of a point to itself), moved to the point.
  ps2f::Mat4 m = ps2f::Mat4::identity();
  // Scaling the third row to zero before the rotations is what removes the length. After a
  // translation it would be too late to scale the model about its own origin.
  m[2].z = 0;
  m = ps2f::Mat4::rotate_x(m, kHalfPi | 0x80000000u);
  m = ps2f::Mat4::rotate_x(m, libm::atan2f(0, 0));
  m = ps2f::Mat4::rotate_z(m, heading(p, p));
  m = ps2f::Mat4::translate(m, p);
  EXPECT_EQ(core.matrix, m);
  // The sign bit is masked off because rotating a zero row can leave negative zeros, which count
  // as no length too.
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(core.matrix[2][lane] & 0x7FFFFFFFu, 0u) << lane;
  EXPECT_EQ(core.matrix[3], p);
  EXPECT_EQ(core.form, 0);
  EXPECT_EQ(core.flags, (std::array<std::uint8_t, 3>{1, 0, 1}));
  EXPECT_EQ(core.extra, std::nullopt);
  EXPECT_EQ(core.object, "OBJ_ex31les0");
  EXPECT_EQ(core.place, 1);
  EXPECT_EQ(core.trailing, 1);
  EXPECT_EQ(core.value, 9);
  EXPECT_EQ(glow.flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
  EXPECT_EQ(glow.extra, (ModelExtra{f32(50.0f), 255}));
  EXPECT_EQ(glow.object, "OBJ_ex31les1");
  EXPECT_EQ(glow.matrix, m);
  // The offset is 3 and 4 with equal height, so the distance is 5 and the pitch is exactly zero.
  const TwoPointAngles t = two_point_angles(p, pt(123, -36, 75));
  EXPECT_EQ(t.distance, f32(5.0f));
  EXPECT_EQ(t.pitch, 0u);
}

TEST(BossModel, TheBodyClipPlaysANamedClipOrShowsTheBody) {
  struct Case {
    const char* name;
    std::optional<BodyClip> clip;
    cmd::ModelCommand expect;
  } kCases[] = {
      {"a clip", BodyClip{"ANM_ex8nut1", 44},
       [] {
         cmd::ModelCommand c;
         c.form = 1;
         c.flags = {2, 0, 0};
         c.value = 44;
         c.place = 2;
         c.anchor = "OBJ_ex8body2";
         c.clip = "ANM_ex8nut1";
         return c;
       }()},
      {"no clip", std::nullopt,
       [] {
         cmd::ModelCommand c;
         c.object = "OBJ_ex8bria";
         c.place = 2;
         c.anchor = "OBJ_ex8body2";
         return c;
       }()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    ulvareth_model::body_clip(f.ctx, c.clip);
    ASSERT_EQ(f.ctx.commands.size(), 1u);
    EXPECT_EQ(f.ctx.commands[0], BattleCommand(c.expect));
    // Neither places by matrix: every word of it stays zero.
    EXPECT_EQ(std::get<cmd::ModelCommand>(f.ctx.commands[0]).matrix, ps2f::Mat4{});
  }
}

TEST(BossModel, ClipsAtAPointCarryTheirMatricesAndWords) {
  BossFight f;
  ulvareth_model::natc4_clip_at(f.ctx, 3, pt(1, 2, 3), 0x1234);
  ulvareth_model::laser_clip_at(f.ctx, 5, pt(4, 5, 6), 0, 0);
  // The second vector must arrive in b. This command is told apart from the two before it by
  // having no clip name and place 0.
  ulvareth_model::vector_clip(f.ctx, 6, pt(1, 0), pt(0, 1), 7);
  ASSERT_EQ(f.ctx.commands.size(), 3u);
  const auto& natc4 = std::get<cmd::ModelCommand>(f.ctx.commands[0]);
  EXPECT_EQ(natc4.clip, "ANM_ex8natc4");
  EXPECT_EQ(natc4.matrix, ps2f::Mat4::translate(ps2f::Mat4::identity(), pt(1, 2, 3)));
  EXPECT_EQ(natc4.trailing_word, 0x1234u);
  const auto& laser = std::get<cmd::ModelCommand>(f.ctx.commands[1]);
  EXPECT_EQ(laser.flags, (std::array<std::uint8_t, 3>{2, 1, 1}));
  EXPECT_EQ(laser.word, 1);
  EXPECT_EQ(laser.trailing_word, f32(1.0f));
  EXPECT_EQ(laser.matrix[3], pt(4, 5, 6));
  const auto& vec = std::get<cmd::ModelCommand>(f.ctx.commands[2]);
  EXPECT_EQ(vec.place, 0);
  EXPECT_EQ(vec.b, pt(0, 1));
  EXPECT_EQ(vec.clip, std::nullopt);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

TEST(BossHelpers, AnglesColoursAndScalesAsTheFightsUseThem) {
  using testkit::f32;
  // The down wrap acts above pi and the up wrap below minus pi. So 4.0 becomes about -2.283 going
  // down but stays 4.0 going up, and pi itself is left alone by both.
  struct Case {
    float in, down, up;
  } kCases[] = {{4.0f, 4.0f - 6.2831855f, 4.0f}, {-4.0f, -4.0f, -4.0f + 6.2831855f}, {1.0f, 1.0f, 1.0f},
                {3.1415927f, 3.1415927f, 3.1415927f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(std::bit_cast<float>(wrap_angle_down(f32(c.in))), c.down, 1e-6f);
    EXPECT_NEAR(std::bit_cast<float>(wrap_angle_up(f32(c.in))), c.up, 1e-6f);
  }
  // Channels are clamped and then truncated: 0.5 times 255 is 127.5 and gives 127, 1.5 is held at
  // 255 and -0.2 at 0.
  EXPECT_EQ(colour_to_bytes({f32(0.5f), f32(1.5f), f32(-0.2f)}), (std::array<std::uint8_t, 3>{127, 255, 0}));
  // The fourth lane starts at 1 and comes out as 30, so the scale covers all four lanes.
  EXPECT_EQ(vec4_times_30(testkit::pt(1, 2, 3)), (ps2f::Vec4{f32(30), f32(60), f32(90), f32(30)}));
  EXPECT_EQ(vec4_times_0_8(ps2f::Vec4{f32(10), 0, 0, 0}).x, ps2f::mul(f32(10), f32(0.8f)));
  // Each point holds its record number in x and its place in the record in y, so a result shows
  // where it was read from. Indices 1, 0, 1, 1 with point 2 give (1,2), (0,2), (1,2), (1,2).
  const TrailRecord table[] = {{testkit::pt(0, 0), testkit::pt(0, 1), testkit::pt(0, 2), testkit::pt(0, 3)},
                               {testkit::pt(1, 0), testkit::pt(1, 1), testkit::pt(1, 2), testkit::pt(1, 3)}};
  EXPECT_EQ(weapon_points(table, {1, 0, 1, 1}, 2),
            (std::array<ps2f::Vec4, 4>{testkit::pt(1, 2), testkit::pt(0, 2), testkit::pt(1, 2), testkit::pt(1, 2)}));
  // Valid points are 0 to 3 and valid segments 0 and 1 here. Both calls are one past the end, and
  // each must stop before it reads the table.
  EXPECT_DEATH(weapon_points(table, {0, 0, 0, 0}, 4), "a weapon trail has four points");
  EXPECT_DEATH(weapon_points(table, {0, 2, 0, 0}, 0), "a weapon trail segment past its table");
}

}  // namespace
}  // namespace tovel::battle
