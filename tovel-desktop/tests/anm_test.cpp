// The animation player on animations built in code: its clock, frame events, camera keys,
// overrides and the parent walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "qrs_builder.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/anm.h"

namespace tovel::desktop {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

// Matrices and poses hold their floats as raw 32-bit words, so expected values are compared as bit
// patterns, with no rounding tolerance.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A transform at (x, 0, 0), unit scale, opaque, shown.
std::array<float, 11> at_x(float x) { return {x, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}; }

void object_chunk(QrsBuilder& q, std::int32_t id, std::int32_t parent, std::int32_t model) {
  q.chunk(0x0100, test::words({std::uint32_t(id), std::uint32_t(parent), std::uint32_t(model), 0}));
}

using test::ctl::camera_key;

// Ten frames; an event on the box at frames 0 and every frame 1 to 9 when asked; looping
// unless told otherwise.
struct Scene {
  QrsFileRef file;
  std::int32_t box = 0;
};

// Builds and parses a file whose clip moves one box. With ten frames the last is frame 9, which is
// time 9 * 256 = 2304 on the player's clock.
Scene scene(bool loops, bool every_frame = true, std::int32_t frames = 10) {
  QrsBuilder q;
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_clip");
  const std::int32_t box = q.object("OBJ_box");
  AnimBuilder a(anm, frames);
  // Frame 0 puts the box at 100, a value no later frame of these clips uses, so an event wrongly
  // taken from frame 0 would show in event_x.
  a.frame(0).stepped(box, at_x(100));
  if (every_frame)
    for (std::uint32_t f = 1; f < std::uint32_t(frames); ++f) a.frame(f).stepped(box, at_x(float(f)));
  // This closing entry, with 0xFFFFFFFE in place of a frame number, is all that sets a looping
  // clip apart from one that stops at its end.
  if (loops) a.frame(0xFFFFFFFE);
  q.anim(a);
  object_chunk(q, box, 0, 5);
  auto f = QrsFile::parse("t", q.build());
  // ASSERT macros can't be used in a function that returns a value, so a parse error is recorded
  // here and the test goes on with an empty file instead of dereferencing a missing one.
  if (!f) ADD_FAILURE() << f.error().display();
  return {f ? *f : QrsFile::empty(), box};
}

// Gives the x of the box's last event pose, or -1 when there is none; the clips place the box at
// positive positions only, so the two can't be confused.
float event_x(const AnimPlayer& p, std::int32_t box) {
  const auto it = p.event_poses.find(box);
  return it == p.event_poses.end() ? -1.0f : std::bit_cast<float>(it->second.translation[0]);
}

TEST(AnimPlayer, ALoopingClipAtFullSpeed) {
  const Scene s = scene(true);
  AnimPlayer p;
  p.bind(s.file, "ANM_clip");
  ASSERT_TRUE(p.file);
  // At the default speed a step adds 256, one whole frame, so step k lands on frame k and must
  // leave that frame's pose behind.
  for (std::uint32_t k = 1; k <= 8; ++k) {
    EXPECT_EQ(p.step(), 0);
    EXPECT_EQ(p.time, 256 * k);
    EXPECT_EQ(event_x(p, s.box), float(k));  // frame k's event, never frame 0's
  }
  // The ninth step gets to 2304, the last frame, and wraps within the same call: time is already
  // 0, while reached keeps the 2304 it got to.
  EXPECT_EQ(p.step(), 0);
  EXPECT_EQ(p.time, 0u);
  EXPECT_EQ(p.reached, 2304u);
  EXPECT_TRUE(p.event_poses.empty());  // frame 9's event fired, and the wrap clears them for the replay
  EXPECT_EQ(p.step(), 0);
  EXPECT_EQ(p.time, 256u);
}

TEST(AnimPlayer, ANonLoopingEnd) {
  const Scene s = scene(false);
  const struct {
    const char* name;
    // From 2200 a full step would give 2456, past the end, so the time must be held at 2304.
    // Stepping again at the end keeps returning 1 and doesn't move the clock.
    std::uint32_t from;
  } cases[] = {{"at the end", 2304}, {"just before", 2200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnimPlayer p;
    p.bind(s.file, "ANM_clip");
    p.time = c.from;
    EXPECT_EQ(p.step(), 1);
    EXPECT_EQ(p.time, 2304u);
    EXPECT_EQ(p.step(), 1);
    EXPECT_EQ(p.time, 2304u);
  }
}

TEST(AnimPlayer, HalfSpeedFiresEachEventOnceAndZeroSpeedNothing) {
  const Scene s = scene(false);
  AnimPlayer p;
  p.bind(s.file, "ANM_clip");
  p.speed = 128;
  std::vector<float> seen;
  // Eighteen steps of 128 make 2304, exactly the last frame. Every other step stops halfway
  // between two frames and must fire nothing.
  for (int k = 0; k < 18; ++k) {
    // Emptying the poses before the step means that a pose found afterwards was put there by this
    // step and isn't left from an earlier one.
    p.event_poses.clear();
    p.step();
    if (p.event_poses.contains(s.box)) seen.push_back(event_x(p, s.box));
  }
  EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  AnimPlayer still;
  still.bind(s.file, "ANM_clip");
  still.speed = 0;
  EXPECT_EQ(still.step(), 0);
  EXPECT_EQ(still.time, 0u);
  EXPECT_TRUE(still.event_poses.empty());
}

TEST(AnimPlayer, CameraKeys) {
  QrsBuilder q;
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_cam");
  AnimBuilder a(anm, 4);
  a.frame(1).sub(0x0502, camera_key(0, {1, 2, 3, 0, 0, 0, 0, 30}));
  a.frame(2).sub(0x0502, camera_key(1, {9, 9, 9, 0, 0, 0, 0, 90}));   // bit 0: ignored
  a.frame(3).sub(0x0502, camera_key(0x100, {4, 5, 6, 0, 0, 0, 0}));  // bit 8: fov kept
  a.sub(0x0502, {7, 0, 0, 0}, 1);                                    // size 1: no key
  q.anim(a);
  auto file = QrsFile::parse("t", q.build());
  ASSERT_TRUE(file);
  const auto keys = frame_camera_keys(**file, 0);
  // The three full-sized keys are all returned, the one with bit 0 included: reading the keys
  // doesn't apply that flag, the player does when it steps. The sub-chunk of size 1 is dropped
  // here.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].frame, 1u);
  EXPECT_EQ(keys[0].values[7], bits(30));
  // The third key was given seven values, so its fov reads as 0. Bit 8 makes the player keep 30
  // instead of taking that 0.
  EXPECT_EQ(keys[2].values[7], 0u);

  AnimPlayer p;
  p.bind(*file, "ANM_cam");
  p.step();
  ASSERT_TRUE(p.camera);
  EXPECT_EQ(p.camera->position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(p.camera->fov, 30.0f);
  p.step();
  // Frame 2's key holds 9, 9, 9, but its bit 0 leaves the camera where frame 1 put it.
  EXPECT_EQ(p.camera->position, (std::array<float, 3>{1, 2, 3}));
  p.step();
  EXPECT_EQ(p.camera->position, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(p.camera->fov, 30.0f);
}

TEST(AnimPlayer, FrameChunksPastTheFileReadAsZeros) {
  QrsBuilder q;
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_cut");
  q.anim(AnimBuilder(anm, 2).frame(1).sub(0x0502, camera_key(0, {1, 2, 3})), 0x40000000);
  const auto bytes = q.build();
  // The file is put together by hand instead of parsed, so that the animation's offset can be set
  // to values near and beyond the end of the bytes.
  QrsFile f;
  f.index.bytes = bytes;
  f.anims.push_back({});
  f.anims[0].offset = bytes.size() - 40;
  EXPECT_NO_FATAL_FAILURE(frame_camera_keys(f, 0));
  // This offset is 16 short of 2^64, so adding 16 or more to it wraps round to the start of the
  // file. A bounds check done on the wrapped sum would pass; the result has to be empty.
  f.anims[0].offset = 0xFFFFFFFFFFFFFFF0ull;
  EXPECT_TRUE(frame_camera_keys(f, 0).empty());
}

TEST(AnimPlayer, OverridesHideAndUnknownObjectsChangeNothing) {
  const Scene s = scene(false);
  AnimPlayer p;
  p.bind(s.file, "ANM_clip");
  p.step();
  ASSERT_EQ(p.render().size(), 1u);
  EXPECT_EQ(p.render()[0].model, 5);
  // set_override returns the override the object had before: none for an unknown object or on a
  // first call, and false once the box has been hidden.
  EXPECT_EQ(p.set_override(999, false), std::nullopt);
  EXPECT_EQ(p.render().size(), 1u);
  EXPECT_EQ(p.set_override(s.box, false), std::nullopt);
  EXPECT_TRUE(p.render().empty());
  EXPECT_EQ(p.set_override(s.box, true), std::optional<bool>(false));
  EXPECT_EQ(p.render().size(), 1u);
  // Binding again drops the overrides, even for the same clip. Binding a name the file lacks
  // leaves the player without a file, and render and step must still be callable then.
  p.bind(s.file, "ANM_clip");
  EXPECT_TRUE(p.visibility.empty());
  p.bind(s.file, "ANM_nothing");
  EXPECT_FALSE(p.file);
  EXPECT_TRUE(p.render().empty());
  EXPECT_EQ(p.step(), 0);
}

TEST(AnimPlayer, ParentChainsAndACycle) {
  QrsBuilder q;
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_chain");
  const std::int32_t a = q.object("OBJ_a"), b = q.object("OBJ_b"), c = q.object("OBJ_c");
  q.anim(AnimBuilder(anm, 2).frame(1).stepped(a, at_x(1)).stepped(b, at_x(10)).stepped(c, at_x(100)));
  object_chunk(q, a, 0, 5);
  object_chunk(q, b, a, 6);
  object_chunk(q, c, c, 7);  // its own parent
  auto file = QrsFile::parse("t", q.build());
  ASSERT_TRUE(file) << file.error().display();
  AnimPlayer p;
  p.bind(*file, "ANM_chain");
  p.step();
  auto posed = p.render();
  ASSERT_EQ(posed.size(), 3u);
  // Sorting by object id lets the checks below index a, b and c without relying on the order
  // render gives.
  std::ranges::sort(posed, {}, &PosedObject::object);
  EXPECT_EQ(posed[0].world.rows[3].x, bits(1));
  // b sits at 10 under a at 1, so its world x is 11. c names itself as parent and stays at 100,
  // since its own transform must not be added twice.
  EXPECT_EQ(posed[1].world.rows[3].x, bits(11));
  EXPECT_EQ(posed[2].world.rows[3].x, bits(100));

  // A cycle a -> b -> a ends after the walk's limit.
  QrsFile looped = **file;
  // The link is changed in a copy after parsing, so the cycle reaches the player whatever the
  // parser makes of such chunks. The walk has to end, and all three objects are still rendered.
  looped.objects.parents[a] = b;
  auto shared = std::make_shared<const QrsFile>(looped);
  AnimPlayer r;
  r.bind(shared, "ANM_chain");
  r.step();
  EXPECT_EQ(r.render().size(), 3u);
  EXPECT_EQ(r.object_ids(), (std::vector<std::int32_t>{a, b, c}));
  EXPECT_EQ(r.has_object("OBJ_b"), (std::pair<bool, std::int32_t>{true, b}));
  EXPECT_EQ(r.objects_named("OBJ_"), (std::vector<std::int32_t>{a, b, c}));
  // object_matrix gives the object's own transform without its parents: b is at 10 here, not 11.
  // An unknown object gives the identity.
  EXPECT_EQ(r.object_matrix(b).rows[3].x, bits(10));
  EXPECT_EQ(r.object_matrix(999), Mat4::identity());
}

}  // namespace
}  // namespace tovel::desktop
