/*
 * Checks what the world, stage and entry-object interfaces answer when nothing is supplied, and
 * the arithmetic that wraps points around a field. Wrapping takes two steps: near_point turns a
 * point into its shortest offset from a reference, and wrap_point adds the reference back, giving
 * the image of the point nearest to it. keep_near_each does both for a whole list, and must agree
 * with the two single calls on each kind of world tried here.
 */
#include "tovel/battle/battle_world.h"

#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/entry_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/entry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace battle_world_test {

using testkit::f32;
ps2f::Vec4 at(float x, float y, float z) { return {f32(x), f32(y), f32(z), ps2f::kOne}; }
constexpr ps2f::Vec4 kOrigin{0, 0, 0, ps2f::kOne};

// A world that supplies nothing of its own.
class BareWorld final : public EntryWorld {};
class BareMembers final : public MemberWorld {};

TEST(BattleWorldDefaults, AWorldThatSuppliesNothingAnswersTheEmptyValues) {
  BareWorld world;
  const ps2f::Vec4 p = at(12.5f, -3.0f, 7.0f);
  EXPECT_EQ(world.near_point(p), p);
  EXPECT_EQ(world.wrap_point(p), p);
  EXPECT_EQ(world.ground_height(p, 0xFF), p.z);
  EXPECT_EQ(world.ground_kind(), 0u);
  // The answer is -1.0 and not 0, since 0 could be a real distance.
  EXPECT_EQ(world.ray_distance(p, kOrigin, 1, false), f32(-1.0f));
  HitVolume volume;
  EXPECT_EQ(world.move_volume(3, volume), 0u);
  EXPECT_EQ(world.wall_word(), 0u);
  // The default just mirrors its last argument into registered. The comparison with a new
  // HitVolume further down shows that neither this nor update_volume leaves another trace.
  world.set_volume(3, volume, true);
  EXPECT_EQ(volume.registered, 1);
  world.set_volume(3, volume, false);
  EXPECT_EQ(volume.registered, 0);
  world.update_volume(3, volume);
  EXPECT_EQ(volume, HitVolume{});
  EXPECT_FALSE(world.in_camera_arc(p, 0x3000));
  EXPECT_EQ(world.camera_approach(p, 1, 2, 3, 4), 0u);
  const std::uint8_t name[] = {'h', 'a', 'n', 'd'};
  // This call and the next have no result to check; they need only return with nothing behind
  // them.
  world.rebuild_member_record(3, 7);
  world.set_member_object(3, true, name);
  EXPECT_EQ(world.body_state(3, false), 0);
  EXPECT_EQ(world.advance_member_pose(3, false, ps2f::kOne), 0);
  std::vector<BodyEvent> events;
  world.body_list(3, true, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(world.prop_marker(3, name), (PropMarker{false, 0}));
  EXPECT_FALSE(world.member_matrix(3).has_value());
  EXPECT_FALSE(world.is_ai_member(MemberAi{}));
  EXPECT_FALSE(world.on_screen(p));
  world.post_command(3, PostedCommand{}, FrameInfo::defaults());

  BareMembers members;
  EXPECT_EQ(members.flag_record(), (std::array<std::uint8_t, 12>{}));
  EXPECT_TRUE(members.queued_bytes().empty());
  RouteStep step;
  // A value other than 0, so that the check below can tell an untouched half from a cleared one.
  std::uint16_t half = 9;
  EXPECT_EQ(members.route_step(step, half, p, kOrigin), 0);
  EXPECT_EQ(half, 9);
  EXPECT_EQ(members.route_point(0), kOrigin);
  EXPECT_EQ(members.route_point(0x8000), kOrigin);
  EXPECT_EQ(members.route_node(-1), kOrigin);
}

// The player's volume has id 0 in whichever slot the player stands. The others get 4096 plus the
// slot, so slot 5 gives 4101, and a non-player in slot 0 does not share the player's id.
TEST(BattleWorldDefaults, VolumesGoUnderThePlayersIdOrTheSlotPastFourThousand) {
  struct Case {
    Slot slot;
    bool player;
    std::uint32_t id;
  } const kCases[] = {{0, true, 0}, {5, true, 0}, {0, false, 4096}, {5, false, 4101}, {40, false, 4136}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(volume_id(c.slot, c.player), c.id);
  }
}

TEST(FieldWrap, TheBoxWrapTakesTheShortWayAndComesBackToTheNearestImage) {
  const FieldBounds box{f32(0.0f), f32(0.0f), f32(1000.0f), f32(800.0f)};
  struct Case {
    ps2f::Vec4 reference, point, offset, back;
  } const kCases[] = {
      // Inside half the box: a plain difference, and the point itself back.
      {at(100, 100, 0), at(300, 200, 5), at(200, 100, 5), at(300, 200, 5)},
      // Beyond half the width: taken across the edge.
      {at(100, 100, 0), at(900, 100, 5), at(-200, 0, 5), at(-100, 100, 5)},
      // Beyond half the height, the other way.
      {at(100, 700, 0), at(100, 50, -2), at(0, 150, -2), at(100, 850, -2)},
      // No player: the reference is the origin.
      {kOrigin, at(950, 10, 1), at(-50, 10, 1), at(-50, 10, 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::bit_cast<float>(c.point.x) << "," << std::bit_cast<float>(c.point.y));
    // An offset beyond half the box is shortened by a whole box. From x 100 to 900 is 800, more
    // than half of 1000, so it becomes -200 and comes back as -100. From y 700 to 50 is -650,
    // which becomes 150 and comes back as 850. A returned point may therefore lie outside the box.
    const BoxWrap wrap(box, c.reference);
    EXPECT_EQ(wrap.near_point(c.point), c.offset);
    EXPECT_EQ(wrap.wrap_point(wrap.near_point(c.point)), c.back);
  }
  const IdentityWrap same;
  EXPECT_EQ(same.near_point(at(900, 100, 5)), at(900, 100, 5));
  EXPECT_EQ(same.wrap_point(at(-200, 0, 5)), at(-200, 0, 5));
}

// A world that wraps in a box about a reference, point by point.
class BoxedWorld final : public EntryWorld {
 public:
  explicit BoxedWorld(const ps2f::Vec4& reference)
      : wrap_({f32(0.0f), f32(0.0f), f32(1000.0f), f32(800.0f)}, reference) {}
  // Just the two single-point calls are overridden, so keep_near_each runs as inherited and has to
  // reach the box through them.
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return wrap_.near_point(point); }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override { return wrap_.wrap_point(offset); }

 private:
  BoxWrap wrap_;
};

TEST(FieldWrap, ManyPointsKeptNearAtOnceComeBackAsOneAtATime) {
  const std::vector<ps2f::Vec4> points = {at(300, 200, 5), at(900, 100, 5), at(100, 50, -2), at(950, 10, 1),
                                          at(-700, 1500, 3), at(0, 0, 0)};
  const BoxedWorld boxed(at(100, 700, 0));
  testkit::RecordingEntryWorld recording;
  recording.reference = at(250, -40, 9);
  const BareWorld bare;
  const std::pair<const BattleWorld*, const char*> worlds[] = {
      {&boxed, "boxed"}, {&recording, "recording"}, {&bare, "bare"}};
  for (const auto& [world, name] : worlds) {
    SCOPED_TRACE(name);
    std::vector<ps2f::Vec4> kept = points;
    // The list is rewritten in place, so the checks start from the untouched points and not from
    // kept.
    world->keep_near_each(kept);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(kept[i], world->wrap_point(world->near_point(points[i])));
  }
  std::vector<ps2f::Vec4> none;
  boxed.keep_near_each(none);
  EXPECT_TRUE(none.empty());
}

TEST(Stage, TheNoWorldStageActsOnNothing) {
  StageCommand command;
  for (const std::uint16_t kind : {0, 2, 10, 16, 21}) {
    SCOPED_TRACE(kind);
    command.kind = kind;
    NoWorldStage stage;
    EXPECT_EQ(stage.act(command, FrameInfo::defaults()), 0u);
    EXPECT_EQ(stage.act_in_frame(command, FrameInfo::defaults()), 0u);
    EXPECT_EQ(stage.member_value(0), 0u);
    EXPECT_TRUE(stage.chara_name(4).empty());
  }
  // With a name function the stage asks it for the slot's name: slot 2 gives 'A' + 2, which is
  // 'C'.
  const NoWorldStage named([](Slot s) { return Bytes{static_cast<std::uint8_t>('A' + s)}; });
  EXPECT_EQ(named.chara_name(2), Bytes{'C'});
  EXPECT_EQ(named.near_point(at(900, 100, 5)), at(900, 100, 5));
}

TEST(EntryObject, TheDefaultStepsNothing) {
  DefaultEntryObject object;
  EntryChains chains;
  EntryCx cx;
  EXPECT_FALSE(object.step_foe(chains, cx, 1));
  EXPECT_FALSE(object.step_object(chains, cx, 2));
}

}  // namespace battle_world_test
}  // namespace tovel::battle
