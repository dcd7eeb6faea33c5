/*
 * Checks how a fading object steps its fade, level, scale and countdown, and how the per-frame
 * marks of member records are cleared. One step changes an object in place and reports whether it
 * was still active; the list function steps its objects and drops one a frame after it went out.
 * Values are compared as float bit patterns, so the expected results have to match exactly.
 */
#include "tovel/world/combat/fade.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/world/scene.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t fade_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(FadingObject, FadesOutAndLeavesTheListAFrameLater) {
  std::vector<FadingObject> list(1);
  // Stays 0 if the object never goes out, which then fails the lower bound below.
  int cleared_on = 0;
  // The limit of 30 frames ends the loop even if the object never leaves; the check after the loop
  // tells the two endings apart.
  for (int frame = 1; frame <= 30 && !list.empty(); ++frame) {
    // Read before the step, since the step may erase the object and leave no list[0] to look at.
    const bool was_active = list[0].active != 0;
    step_fading_objects(list);
    if (!list.empty() && was_active && list[0].active == 0) cleared_on = frame;
    if (list.empty()) {
      EXPECT_EQ(frame, cleared_on + 1) << "kept for one frame after it went out";
    }
  }
  EXPECT_TRUE(list.empty());
  // The bounds allow one frame either side of 20.
  EXPECT_GE(cleared_on, 19);
  EXPECT_LE(cleared_on, 21);
}

TEST(FadingObject, StepsItsCountersWithinTheirRanges) {
  struct Case {
    const char* name;
    std::uint32_t fade, fade_rate, level, level_rate;
    std::uint8_t active_after;
    std::uint32_t fade_after, level_after;
  } kCases[] = {
      {"a fade rate of 0 keeps it", fade_bits(0.5f), 0, fade_bits(50.0f), 0, 1, fade_bits(0.5f), fade_bits(50.0f)},
      {"a fade at 1.0 goes out", fade_bits(1.0f), 0, fade_bits(50.0f), 0, 0, fade_bits(1.0f), fade_bits(50.0f)},
      {"a fade at 0 goes out", 0, 0, fade_bits(50.0f), 0, 0, 0, fade_bits(50.0f)},
      {"a rising fade stops at 1.0", fade_bits(0.95f), fade_bits(0.1f), fade_bits(50.0f), 0, 0, fade_bits(1.0f),
       fade_bits(50.0f)},
      {"the level stops at 100", fade_bits(0.5f), 0, fade_bits(99.0f), fade_bits(5.0f), 1, fade_bits(0.5f),
       fade_bits(100.0f)},
      {"the level stops at 0", fade_bits(0.5f), 0, fade_bits(1.0f), fade_bits(-5.0f), 1, fade_bits(0.5f), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FadingObject o;
    o.fade = c.fade;
    o.fade_rate = c.fade_rate;
    o.level = c.level;
    o.level_rate = c.level_rate;
    // The step in which an object goes out still returns 1; 0 comes back when it was already out
    // before the call.
    EXPECT_EQ(o.step(), 1);
    EXPECT_EQ(o.active, c.active_after);
    EXPECT_EQ(o.fade, c.fade_after);
    EXPECT_EQ(o.level, c.level_after);
    EXPECT_EQ(o.countdown, fade_bits(19.0f));
  }
  FadingObject out;
  out.active = 0;
  out.countdown = fade_bits(3.0f);
  EXPECT_EQ(out.step(), 0);
  EXPECT_EQ(out.countdown, fade_bits(3.0f)) << "an object that is out no longer steps";
}

// With an end scale of 0 the first step jumps straight to 0, where an even blend over ten frames
// from 2.0 would still show about 1.8.
TEST(FadingObject, ScaleSnapsToAnEndOfZero) {
  FadingObject o;
  o.duration = fade_bits(10.0f);
  o.start_scale = {fade_bits(2.0f), fade_bits(2.0f), fade_bits(2.0f), fade_bits(1.0f)};
  o.end_scale = {0, 0, 0, fade_bits(1.0f)};
  o.step();
  EXPECT_EQ(o.scale.x, 0u);
  EXPECT_EQ(o.scale.y, 0u);
  EXPECT_EQ(o.scale.z, 0u);
  FadingObject grow;
  grow.duration = fade_bits(4.0f);
  grow.start_scale = {fade_bits(1.0f), fade_bits(1.0f), fade_bits(1.0f), fade_bits(1.0f)};
  grow.end_scale = {fade_bits(3.0f), fade_bits(3.0f), fade_bits(3.0f), fade_bits(1.0f)};
  // Six steps run past the duration of 4. Growing on at 0.5 a step would reach 4.0, so 3.0 shows
  // that the scale stops at its end.
  for (int i = 0; i < 6; ++i) grow.step();
  EXPECT_EQ(grow.scale.x, fade_bits(3.0f)) << "held at the end scale";
}

TEST(MemberMarks, ClearsEveryRecord) {
  std::map<battle::Slot, MemberRecord> members;
  // Slots with gaps between them show that the clearing walks the records themselves and not a run
  // of slot numbers. Each field gets a value other than its default, so both a missed reset and an
  // unwanted one show.
  for (battle::Slot slot : {3u, 7u, 12u}) {
    MemberRecord& r = members[slot];
    r.frame_marks = {5, -6};
    r.frame_flag = 1;
    r.frame_value = 9;
    r.frame_tag = 4;
    r.aims[1] = MemberAim{1, {}, 5};
    r.override_pair = {1, 2};
    r.update = 1;
    r.look = MemberLook{1, 2};
    r.tint = MemberTint{3, 4};
    r.kind = 77;
    r.position = {1, 2, 3, 4};
  }
  clear_member_marks(members);
  for (const auto& [slot, r] : members) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(r.frame_marks, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(r.frame_flag, 0);
    EXPECT_EQ(r.frame_value, 0);
    EXPECT_FALSE(r.frame_tag.has_value());
    EXPECT_EQ(r.aims, (std::array<MemberAim, 2>{}));
    EXPECT_EQ(r.override_pair, MemberOverride{});
    EXPECT_EQ(r.update, 0);
    EXPECT_FALSE(r.look.has_value());
    EXPECT_EQ(r.tint, (MemberTint{3, 4})) << "the action step's tint holds until it sets it again";
    EXPECT_EQ(r.kind, 77u) << "the rest of the record stays";
    EXPECT_EQ(r.position, (ps2f::Vec4{1, 2, 3, 4}));
  }
}

}  // namespace
}  // namespace tovel::world
