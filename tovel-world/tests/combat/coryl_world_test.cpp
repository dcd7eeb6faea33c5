/*
 * Checks the binding through which the player's own code reaches the battle world. A CorylWorld is
 * made over the parts of a MotionFight and borrows the shared context cell for its calls, so most
 * tests act through the binding and then look at the cell, the meshes, the state's events or the
 * fakes' log. Several tests set the binding's answer against the context's own, because the two
 * differ on purpose for some services. The borrow must be released between calls, and the death
 * tests show what a held one does.
 */
#include "tovel/world/combat/coryl_world.h"

#include <gtest/gtest.h>

#include "motion_fakes.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace coryl_world_test {

using hit::testing::floor_square;
using hit::testing::pt;
using hit::testing::set_of;
using testing::MotionFight;

const battle::FrameInfo kFrame = battle::FrameInfo::defaults();

// A random source the notes never draw from.
class NoDraws final : public Rand {
 public:
  // The failure is recorded without stopping the test, so a zero is still returned to let the
  // caller finish.
  std::uint32_t next_u32() override {
    ADD_FAILURE() << "a note drew from the random source";
    return 0;
  }
};

// The player's binding over a fight whose camera presets differ in every field the
// binding reads: preset n has mode 3 + 2n and heading 10 + n.
struct PlayerBinding {
  // Declared before the fight, which takes its address while being built. Members are built in
  // this order and destroyed in reverse, so the meshes also outlive the fight.
  hit::HitSet hits = set_of(floor_square(64, 0));
  battle::Camera camera;
  MotionFight f{&hits};

  // Every preset is locked so that its heading can be read. The fight's cell is then replaced by
  // one whose view knows this camera; both camera pointers lead to the same object, so a test may
  // change the camera later and the binding sees it.
  PlayerBinding() {
    for (std::size_t i = 0; i < camera.presets.size(); ++i) {
      camera.presets[i].style = static_cast<std::int32_t>(3 + 2 * i);
      camera.presets[i].locked_heading = static_cast<std::uint32_t>(10 + i);
      camera.presets[i].lock = 1;
    }
    WorldView view;
    view.hits = &hits;
    view.camera = &camera;
    view.player_camera = &camera;
    f.cell = std::make_unique<motion::Cell>(CombatCx::make(f.state, view, false));
  }
  CorylWorld binding() { return CorylWorld(f.parts()); }
};

// The services are update_volume, prop_marker, member_matrix and is_ai_member. The state is
// prepared so that real data exists for them, and where the context is asked the same question it
// gives the other answer, which shows that the binding holds back and not that there was nothing
// to find.
TEST(CorylWorld, FourOfTheBattleWorldsServicesKeepTheirDefaults) {
  PlayerBinding b;
  b.f.state.party_ai.member_ais[1] = battle::MemberAi{};
  b.f.state.party_ai.members[0] = 1;
  b.f.state.members[2].hand_matrix = ps2f::Mat4::identity();
  // The context lists the AI members when it is made, so the cell has to be rebuilt after the
  // record and its listing were added.
  b.f.cell = std::make_unique<motion::Cell>(CombatCx::make(b.f.state, WorldView{.hits = &b.hits}, false));
  CorylWorld world = b.binding();
  battle::HitVolume volume;
  world.set_volume(2, volume, true);
  ASSERT_EQ(b.hits.bodies().size(), 1u);
  // Taken as a copy: a reference would follow a change to the entry and the comparison below could
  // not fail.
  const chara::HitEntry registered = b.hits.bodies()[0];
  volume.a = pt(30, 40, 0);
  world.update_volume(2, volume);
  EXPECT_EQ(b.hits.bodies()[0], registered) << "position 8 leaves the registered volume";
  b.f.cell->borrow_mut()->update_volume(2, volume);
  EXPECT_NE(b.hits.bodies()[0], registered) << "where the context updates it";
  EXPECT_EQ(world.prop_marker(2, {}), battle::PropMarker{});
  EXPECT_FALSE(world.member_matrix(2).has_value());
  EXPECT_FALSE(world.is_ai_member(b.f.state.party_ai.member_ais[1]));
  EXPECT_TRUE(b.f.cell->borrow_mut()->is_ai_member(b.f.state.party_ai.member_ais[1]));
}

// Selectors 0 and 1 both read preset 0, and from there on selector n reads preset n - 1. Selector
// 3 reads preset 2, whose mode is 3 + 2 * 2 = 7 and whose heading is 12.
TEST(CorylWorld, TheSelectorPicksThePresetTheCameraOperationsRead) {
  struct Case {
    std::uint8_t selector;
    std::uint32_t mode;
    std::uint32_t heading;
  } kCases[] = {{0, 3, 10}, {1, 3, 10}, {2, 5, 11}, {3, 7, 12}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.selector);
    PlayerBinding b;
    b.camera.selector = c.selector;
    CorylWorld world = b.binding();
    EXPECT_EQ(world.camera_selector(), c.selector);
    EXPECT_EQ(world.camera_mode(), c.mode);
    EXPECT_EQ(world.camera_locked_heading(), std::optional<std::uint32_t>{c.heading});
    world.clear_camera_lock();
    EXPECT_EQ(world.camera_locked_heading(), std::nullopt);
    // Works the preset index back out of its mode, so mode 7 gives (7 - 3) / 2 = 2. This proves
    // that the lock was cleared on the preset that was read.
    EXPECT_EQ(b.camera.presets[(c.mode - 3) / 2].lock, 0);
  }
}

// The lock is compared with exactly 1. Testing it for non-zero would let 2 and 255 hold the
// heading as well.
TEST(CorylWorld, OnlyASettledLockHoldsTheHeading) {
  struct Case {
    std::uint8_t lock;
    std::optional<std::uint32_t> heading;
  } kCases[] = {{1, 10u}, {2, std::nullopt}, {0, std::nullopt}, {255, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lock);
    PlayerBinding b;
    b.camera.presets[0].lock = c.lock;
    EXPECT_EQ(b.binding().camera_locked_heading(), c.heading);
  }
}

TEST(CorylWorld, TheAreaBoxIsTheMeshesOwnOnlyWhileTheirFlagSaysSo) {
  PlayerBinding b;
  CorylWorld world = b.binding();
  EXPECT_EQ(world.has_area_box(), 0);
  EXPECT_EQ(world.area_box(), (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // The binding was made before this call and still sees the new box, so it reads the meshes anew
  // each time.
  b.hits.set_wrap(5, 6, 7, 8);
  EXPECT_EQ(world.has_area_box(), 1);
  EXPECT_EQ(world.area_box(), (ps2f::Vec4{5, 6, 7, 8}));
}

// The probed step needs selector 1 and mode 3 together. Selector 0 reads the same preset and still
// does not probe, so the mode alone cannot decide it. The focus point is stored in all three
// cases, and the plain follow step runs in all of them too.
TEST(CorylWorld, TheFollowStepsStoreTheFocusAndTheProbedOneRunsOnlyBehindThePlayer) {
  struct Case {
    const char* name;
    std::uint8_t selector;
    std::int32_t mode;
    bool probed;
  } kCases[] = {
      {"selector 1, mode 3", 1, 3, true},
      {"selector 1, mode 2: the point alone", 1, 2, false},
      {"selector 0, mode 3", 0, 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerBinding b;
    b.camera.selector = c.selector;
    b.camera.presets[0].style = c.mode;
    CorylWorld world = b.binding();
    world.camera_follow_probed(pt(7, 8, 9));
    EXPECT_EQ(b.f.cell->borrow_mut()->actor_position, pt(7, 8, 9));
    EXPECT_EQ(b.f.steps.log, c.probed ? std::vector<std::string>{"camera probed"} : std::vector<std::string>{});
    world.camera_follow(pt(1, 2, 3), {4, 5, 6});
    EXPECT_EQ(b.f.cell->borrow_mut()->actor_position, pt(1, 2, 3));
    EXPECT_EQ(b.f.steps.log.back(), "camera follow 4");
  }
}

// Command 9 tells the two routes apart. In act_in_frame it reaches the player's step, which logs
// it and answers 500; through act it reaches the context's stage, which answers 0 and logs
// nothing.
TEST(CorylWorld, ThePlayersStageCommandsPassTheSameWrapperAsTheMembers) {
  PlayerBinding b;
  b.f.cell->borrow_mut()->skill_flag_counts = {5, 6, 7, 8};
  CorylWorld world = b.binding();
  EXPECT_EQ(world.act(MotionFight::command(21, 0), kFrame), 0u);
  EXPECT_EQ(b.hits.bodies().size(), 1u);
  EXPECT_EQ(b.hits.bodies()[0].id, 0) << "the player's own volume";
  EXPECT_EQ(world.act_in_frame(MotionFight::command(9, 0), kFrame), 500u);
  EXPECT_EQ(b.f.steps.log, (std::vector<std::string>{"player slot 0 word 11 value 9"}));
  EXPECT_EQ(world.act(MotionFight::command(9, 0), kFrame), 0u) << "through act it reaches the context's stage";
  EXPECT_EQ(world.member_value(0), 0u);
  EXPECT_EQ(b.f.cell->borrow_mut()->member_value(0), 5u) << "where the context's stage answers";
  // Each call must have given its borrow back, or the next user of the cell would stop the
  // program.
  EXPECT_FALSE(b.f.cell->borrowed());
}

TEST(CorylWorld, NotesAndTheCameraEventGoToTheContext) {
  PlayerBinding b;
  b.camera.presets[0].distance = 99;
  CorylWorld world = b.binding();
  battle::PlayerNote rumble{.kind = battle::coryl::kRumbleNote};
  rumble.values[0] = 22;
  world.player_command(rumble);
  world.queue_camera_event();
  ASSERT_EQ(b.f.state.events.size(), 2u);
  EXPECT_EQ(b.f.state.events[0].tag, 1);
  EXPECT_EQ(b.f.state.events[0].value, battle::coryl::kRumbleNote);
  EXPECT_EQ(b.f.state.events[0].bytes[0], 22);
  EXPECT_EQ(b.f.state.events[1].tag, 0);
  EXPECT_EQ(b.f.state.events[1].value, 99u);
  EXPECT_EQ(world.current_action(b.f.state.scene, 0), 0u);
  EXPECT_EQ(world.last_contact_bits(), std::nullopt);
}

TEST(CorylWorld, ThePlayersNotesReachTheWorldThroughTheBinding) {
  // The player's notes of a frame handled over the binding: its volume goes into the
  // meshes under id 0, a hit rumbles through the combat events, a foe to rethink goes on
  // the context's list and a kind with no routing of its own becomes a player event.
  PlayerBinding b;
  CorylWorld host = b.binding();
  battle::CorylData data;
  data.rumble = {11, 22, 33};
  NoDraws random;
  battle::CorylCx cx{b.f.state.shared->tables, data, b.f.state.scene, b.f.state.party, b.f.state.party_ai,
                     random, host};
  // Four notes go in and two events come out: enabling the hit registers a body and the retarget
  // fills the rethink list, so neither appears among the events. The order of the other two is the
  // order of the notes.
  battle::coryl::handle_notes(cx, MotionFight::kPlayer,
                              {battle::note::HitEnable{battle::Who::me()}, battle::note::DamageActuate{2, 150},
                               battle::note::EnemyRetarget{battle::Who::chara(3)},
                               battle::note::Critical{battle::Who::me()}});
  ASSERT_EQ(b.hits.bodies().size(), 1u);
  EXPECT_EQ(b.hits.bodies()[0].id, 0);
  EXPECT_EQ(b.f.state.scene.at(MotionFight::kPlayer).up, 1);
  EXPECT_EQ(b.f.cell->borrow_mut()->rethink_slots, (std::vector<battle::Slot>{3}));
  ASSERT_EQ(b.f.state.events.size(), 2u);
  EXPECT_EQ(b.f.state.events[0].value, battle::coryl::kRumbleNote);
  EXPECT_EQ(b.f.state.events[0].bytes[0], 33) << "150: the heavy rumble";
  EXPECT_EQ(b.f.state.events[1].value, 2u) << "the critical note as the player's event";
  EXPECT_FALSE(b.f.cell->borrowed());
}

TEST(CorylWorldDeathTest, ACallWhileTheContextIsHeldStops) {
  PlayerBinding b;
  CorylWorld world = b.binding();
  {
    // Held to the end of this block, so that every call below finds the cell taken. EXPECT_DEATH
    // runs its statement in a child process, which is why several can follow one another.
    const auto held = b.f.cell->borrow_mut();
    EXPECT_DEATH((void)world.camera_mode(), "already borrowed");
    EXPECT_DEATH((void)world.near_point(pt(1, 2, 3)), "already borrowed");
    EXPECT_DEATH(world.act(MotionFight::command(21), kFrame), "already borrowed");
  }
  // The context is free again here; this time the running actions are held, and asking for the
  // current action stops on that second borrow.
  const auto flows = b.f.state.flow.borrow_mut();
  EXPECT_DEATH((void)world.current_action(b.f.state.scene, 0), "already mutably borrowed");
}

}  // namespace coryl_world_test
}  // namespace tovel::world
