// The ramp marks: a draw a spin while the ramp moves, fading with its value, the sound on
// the frame it fires, nothing when disabled or not stepped, and the end; the explosion
// piece with its "xeffect" members missing.
#include "tovel/effect/boss/marks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/host.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;

// Rising by 0.5 a frame (so firing on the second), held no frame, then falling by 0.5.
battle::Ramp ramp() {
  battle::Ramp r;
  r.spins = {point(0, 0, 0), point(0, 0, 1.5f)};
  r.origin = point(1, 2, 3);
  r.value = bits(100);
  r.speed = bits(10);
  r.rise = bits(0.5f);
  r.fall = bits(-0.5f);
  return r;
}

TEST(RampMarks, DrawEachSpinFadingWithTheValueAndSoundWhenTheRampFires) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  RampMarks marks{true, object_ref(rig.world.files, "particle", "CMP_x030"), -1, 77};
  ASSERT_TRUE(marks.object.found);
  battle::Ramp r = ramp();
  struct Case {
    int frame;
    float alpha;
    std::size_t sounds;
    bool over;
  } kCases[] = {{1, 0.55f, 0, false}, {2, 0.6f, 1, false}, {3, 0.55f, 1, false}, {4, 0.5f, 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    rig.world.element_draws.clear();
    EXPECT_EQ(step_marks(marks, r, cx), c.over);
    ASSERT_EQ(rig.world.element_draws.size(), 2u);
    for (const DrawItem& item : rig.world.element_draws) {
      const auto& d = std::get<ClumpDraw>(item);
      EXPECT_EQ(d.layer, 20);
      EXPECT_EQ(d.matrix.rows[3], point(1, 2, 3));
      // The turns keep the length of the alpha-scaled z row.
      const ps2f::Vec4& z = d.matrix.rows[2];
      EXPECT_NEAR(std::hypot(test::real(z.x), test::real(z.y), test::real(z.z)), c.alpha, 1e-5f);
    }
    EXPECT_EQ(rig.world.requests.size(), c.sounds);
  }
  const HostRequest& q = rig.world.requests.at(0);
  EXPECT_EQ(q.words[0], tag::kSoundAt);
  EXPECT_EQ(q.words[1], bits(1));
  EXPECT_EQ(q.words[5], 77u);
}

TEST(RampMarks, DrawNothingWhenDisabledOrNotSteppedSinceTheLastDraw) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  battle::Ramp r = ramp();
  RampMarks off{false, object_ref(rig.world.files, "particle", "CMP_x030"), -1, 77};
  step_marks(off, r, cx);
  EXPECT_TRUE(rig.world.element_draws.empty());
  RampMarks on = off;
  on.enabled = true;
  draw_marks(on, r, cx);
  EXPECT_EQ(rig.world.element_draws.size(), 2u);
  draw_marks(on, r, cx);
  EXPECT_EQ(rig.world.element_draws.size(), 2u);
}

TEST(ExplosionPiece, MissingXeffectMembersSkipTheirDraws) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  explosion_sprite_and_clump(cx, ExplosionPiece{});
  EXPECT_TRUE(rig.world.element_draws.empty());
}

}  // namespace
}  // namespace tovel::effect::boss
