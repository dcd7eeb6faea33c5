// The field object's build, place, move and marker points, with the generator seeded
// for the draws a case needs and the object's file made in code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "archive_builder.h"
#include "body_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/tobj.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t tobj_f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float tobj_real(std::uint32_t w) { return std::bit_cast<float>(w); }

// A seed whose first draw leaves that remainder by 100.
std::uint32_t seed_for(std::uint32_t remainder) {
  for (std::uint32_t s = 0;; ++s) {
    if (Rng::step(s) % 100 == remainder) return s;
  }
}

BuildContext field_context(std::uint32_t object, std::uint32_t seed) {
  BuildContext c;
  c.field = FieldValues{0, 0, 0, object, {}};
  c.rng = Rng{seed, 0};
  return c;
}

// The viewer at (50000, 50000) with a wrap box of +-24000 and flat ground.
AmbientContext tobj_view() {
  AmbientContext v;
  v.viewer = {tobj_f32(50000.0f), tobj_f32(50000.0f), 0, ps2f::kOne};
  v.box = {tobj_f32(-24000.0f), tobj_f32(-24000.0f), tobj_f32(24000.0f), tobj_f32(24000.0f)};
  return v;
}

float from_viewer(const TobjRecord& o, const AmbientContext& v) {
  return std::max(std::abs(tobj_real(o.position.x) - tobj_real(v.viewer.x)),
                  std::abs(tobj_real(o.position.y) - tobj_real(v.viewer.y)));
}

TEST(Tobj, IsThereFourteenTimesInAHundredAndNeverPastTheTypes) {
  struct Case {
    const char* name;
    std::uint32_t object, remainder;
    bool present;
    std::uint32_t draws;
  } cases[] = {
      {"a value of 5 draws nothing", 5, 99, false, 0},
      {"a value below 0 is no object", 0xFFFFFFFFu, 99, false, 0},
      {"a draw of 85 leaves the field empty", 2, 85, false, 1},
      {"a draw of 86 places the object", 2, 86, true, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BuildContext c = field_context(k.object, seed_for(k.remainder));
    const FieldObjectState s = tobj_build(c);
    EXPECT_EQ(s.object.state == 0, k.present);
    EXPECT_EQ(c.rng.count, k.draws);
    // The walkers ask for their request; without an archive nothing is drawn.
    EXPECT_EQ(c.requests.size(), k.present ? 1u : 0u);
    EXPECT_FALSE(s.model);
    EXPECT_EQ(tobj_marker_points(s)[1], (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  }
}

TEST(Tobj, AFloaterStartsNearTheOriginAndComesBackNearTheView) {
  const AmbientContext view = tobj_view();
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    Rng rng{seed * 7919, 0};
    TobjRecord o = tobj_place(3, rng);
    EXPECT_EQ(rng.count, 4u);
    EXPECT_LE(std::abs(tobj_real(o.position.x)), 2500.0f);
    EXPECT_LE(std::abs(tobj_real(o.position.y)), 2500.0f);
    EXPECT_EQ(o.rotation.x, tobj_f32(1.0471976f));
    EXPECT_EQ(o.counter, 1);
    // Its timer of 1 sends it off at once, within 2000 of the view, for 30 to 129 frames.
    tobj_move(o, view, rng);
    EXPECT_LE(from_viewer(o, view), 2000.0f);
    EXPECT_EQ(o.position.z, view.viewer.z);
    EXPECT_GE(o.hidden, 30);
    EXPECT_LE(o.hidden, 129);
    EXPECT_GE(o.counter, 230);
    EXPECT_LE(o.counter, 729);

    Rng walker_rng{seed * 7919, 0};
    TobjRecord walker = tobj_place(0, walker_rng);
    EXPECT_GE(walker.counter, 630);
    EXPECT_LE(walker.counter, 1229);
    EXPECT_EQ(walker.heading, walker.rotation.z);
    walker.counter = 1;
    tobj_move(walker, view, walker_rng);
    EXPECT_LE(from_viewer(walker, view), 7500.0f);
    EXPECT_EQ(walker.position.z, tobj_f32(2400.0f));
  }
}

TEST(Tobj, AnObjectHiddenThirtyFramesMovesAgainOnTheThirtyFirst) {
  const AmbientContext view = tobj_view();
  Rng rng{5, 0};
  TobjRecord o = tobj_place(0, rng);
  o.position = view.viewer;
  o.hidden = 30;
  const ps2f::Vec4 start = o.position;
  for (int frame = 1; frame <= 30; ++frame) {
    tobj_move(o, view, rng);
    ASSERT_EQ(o.position, start) << frame;
  }
  EXPECT_EQ(o.hidden, 0);
  const std::uint32_t draws = rng.count;
  tobj_move(o, view, rng);
  EXPECT_NE(o.position, start);
  EXPECT_EQ(rng.count, draws);  // a walk draws nothing
  // A step of 10 along its heading.
  const float dx = tobj_real(o.position.x) - tobj_real(start.x), dy = tobj_real(o.position.y) - tobj_real(start.y);
  EXPECT_NEAR(std::hypot(dx, dy), 10.0f, 0.01f);
  EXPECT_EQ(o.far, 0);
}

TEST(Tobj, ItsClothAndItsMarkersFollowItsFile) {
  // A file of type 0's name whose clip holds the first marker at the object's origin.
  test::QrsBuilder q("t1");
  q.object("_");
  const std::int32_t marker = q.object("OBJ_dummy_rei0");
  test::AnimBuilder clip(q.object("ANM_sft1s1a"), 4);
  test::at(clip, marker, {0, 0, 0});
  q.anim(clip);
  test::ArchiveBuilder archive;
  archive.add("t1.qrs", q.build());
  BuildContext c = field_context(0, seed_for(90));
  c.assets = Archive::open(archive.build()).value();
  FieldObjectState s = tobj_build(c);
  ASSERT_TRUE(s.model);
  ASSERT_EQ(s.parts.size(), 1u);
  EXPECT_EQ(s.parts[0].clip, *s.model->find("ANM_sft1s1a"));
  s.object.position = {tobj_f32(300.0f), tobj_f32(-40.0f), tobj_f32(2400.0f), ps2f::kOne};
  const auto points = tobj_marker_points(s);
  EXPECT_NEAR(tobj_real(points[0].x), 300.0f, 0.01f);
  EXPECT_NEAR(tobj_real(points[0].y), -40.0f, 0.01f);
  EXPECT_EQ(points[0].w, ps2f::kOne);
  EXPECT_EQ(points[1], (ps2f::Vec4{0, 0, 0, ps2f::kOne}));

  // A type-1 object's two cloth times wrap past 1.0 and show as frames of 4096.
  TobjRecord o;
  o.type = 1;
  o.counter = 1000;
  o.cloth_times = {tobj_f32(0.999f), tobj_f32(0.5f)};
  Rng rng{1, 0};
  tobj_move(o, tobj_view(), rng);
  EXPECT_NEAR(tobj_real(o.cloth_times[0]), 0.002f, 1e-5f);
  EXPECT_EQ(o.cloth_frames[1], static_cast<std::int32_t>(0.5015f * 4096.0f));
  EXPECT_EQ(o.position.z, tobj_f32(4000.0f));
}

}  // namespace
}  // namespace tovel::systems
