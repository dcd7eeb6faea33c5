// The magic circle's pieces: what a missing one does, the palette pair only when both
// names are there and the first is a material, and the position copy's wrap.
#include "tovel/effect/portal.h"

#include <gtest/gtest.h>

#include "mark_files.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Starts portals in small test worlds and checks the result that portal::start hands back. The
// first test takes pieces out of the circle's file and sees whether a portal is made and whether
// its palette override survives. The second keeps the file whole and checks the wrapped copy of
// the position. Both use this window, low x and y first and then high, which is 48000 wide on each
// axis.
const ps2f::Vec4 kWindow{bits(-24000), bits(-24000), bits(24000), bits(24000)};

TEST(Portal, AMissingPieceGivesNoPortalAndAMissingPaletteNoOverride) {
  struct Case {
    const char* name;
    test::CircleParts parts;
    bool made;
    std::size_t overrides;
  } kCases[] = {{"every piece", {}, true, 1},
                {"no MAT_clut", {.material_name = false}, true, 0},
                {"MAT_clut not a material", {.material = false}, true, 0},
                {"no CLT_x031c2", {.palette = false}, true, 0},
                {"no clip", {.clip = false}, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Effects world = test::mark_world(c.parts);
    // Start gives an empty optional when a needed piece is absent; a missing palette piece still
    // gives a portal, with an empty override list.
    const auto p = portal::start(world.files, point(0, 0, 0), {}, point(0, 0, 0), kWindow);
    ASSERT_EQ(p.has_value(), c.made);
    if (!p) continue;
    const desktop::QrsFile& qrs = world.files.file(p->file);
    EXPECT_EQ(qrs.name, "xmagcir");
    // object_index gives an optional, so dereferencing it relies on the test file holding that
    // name.
    EXPECT_EQ(std::int32_t(p->circle), *qrs.object_index("CMP_xmagcir0"));
    EXPECT_EQ(std::int32_t(p->pattern), *qrs.object_index("EFF_xmagpat1"));
    EXPECT_EQ(p->pose.clip, *qrs.find("ANM_xmagcir1"));
    EXPECT_EQ(p->pose.speed, 256u);
    ASSERT_EQ(p->clut_overrides.size(), c.overrides);
    if (c.overrides == 1) {
      EXPECT_EQ(std::int32_t(p->clut_overrides[0].first), *qrs.object_index("MAT_clut"));
      EXPECT_EQ(std::int32_t(p->clut_overrides[0].second), *qrs.object_index("CLT_x031c2"));
    }
  }
  // A world without the file has no circles.
  const Effects bare = test::particle_world();
  EXPECT_FALSE(portal::start(bare.files, point(0, 0, 0), {}, point(0, 0, 0), kWindow));
}

TEST(Portal, ThePositionCopyWrapsAboutTheOrigin) {
  struct Case {
    const char* name;
    ps2f::Vec4 position, origin, wrapped;
  } kCases[] = {{"inside the window", point(100, -200, 5), point(0, 0, 0), point(100, -200, 5)},
                {"past both far edges", point(30000, -30000, 5), point(0, 0, 0), point(-18000, 18000, 5)},
                {"about an origin near the edge", point(23950, 0, 0), point(-23900, 0, 0), point(-150, 0, 0)},
                {"just inside about it", point(100, 0, 0), point(23900, 0, 0), point(-23800, 0, 0)}};
  const Effects world = test::mark_world();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The wrapped copy is the position less the origin, brought back into the window by 48000. For
    // example 23950 - (-23900) = 47850 lies past 24000 and becomes -150, while 100 - 23900 =
    // -23800 is inside and stays. The z value 5 passes through unchanged.
    const auto p = portal::start(world.files, c.position, {0, 0, bits(1.5f), 0}, c.origin, kWindow);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->position, c.position);
    EXPECT_EQ(p->wrapped, c.wrapped);
    EXPECT_EQ(p->rotation.z, bits(1.5f));
  }
}

}  // namespace
}  // namespace tovel::effect
