/*
 * Tests CombatCx, the context that the battle code sees while the world runs a fight: it is made
 * from a CombatState and a WorldView and serves as the stage, the AI's world and the target of
 * posted commands. Each test builds a small state, makes a context over it, sends in one kind of
 * call and reads the result from the context's lists, the state's events and records, or the
 * meshes. Values gathered when the context is made do not follow later changes, so state and view
 * are filled in first. Expected numbers often come from a second HitSet or a direct call of the
 * routine underneath. The last groups cover the bridges and the borrowed stage, whose borrows must
 * not overlap.
 */
#include "tovel/world/combat/cx.h"

#include <bit>
#include <memory>

#include <gtest/gtest.h>

#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/regroup.h"

namespace tovel::world {
namespace cx_test {

using hit::testing::floor_square;
using hit::testing::pt;
using hit::testing::set_of;

// Coordinates and distances are kept as the bits of a float in an unsigned word, so every expected
// number has to be turned into its bit pattern before it is compared.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
// The position used when there is no player. Its fourth word is one, which matters since the
// comparisons cover all four words.
constexpr ps2f::Vec4 kOrigin{0, 0, 0, ps2f::kOne};
// Half of this box is 500 by 400, and those halves decide in the wrapping tests which way round is
// shorter.
const battle::FieldBounds kBox{f32(0), f32(0), f32(1000), f32(800)};

// A combat state with `slots` members, the player in `player` when given.
CombatState state_of(std::size_t slots, std::optional<battle::Slot> player, ps2f::Vec4 at = pt(100, 100, 0)) {
  CombatState s = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  for (std::size_t i = 0; i < slots; ++i) s.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  if (player) {
    s.player_slot = player;
    s.scene.at(*player).pos = at;
  }
  return s;
}

// Both pointers are borrowed, so the meshes and the camera must outlive every context made from
// the view. Left null, they stand for an area without meshes or a camera.
WorldView view_of(hit::HitSet* hits = nullptr, const battle::Camera* camera = nullptr) {
  WorldView v;
  v.hits = hits;
  v.camera = camera;
  v.bounds = kBox;
  return v;
}

// The last argument of make decides where the entry values come from. With false the caller's
// bytes and the area flag stay zero even though the view offers them; with true they are taken
// from the view.
TEST(CombatCx, TheContextStartsFromTheStateWithItsOwnListsEmpty) {
  CombatState s = state_of(3, 1, pt(40, 50, 6));
  s.party_ai.members[0] = 2;
  s.party_ai.members[1] = 0;  // no record: not listed
  s.party_ai.member_ais[2] = battle::MemberAi{};
  s.tint_copy = 0;
  CombatContext context;
  context.caller[0] = 9;
  WorldView v = view_of();
  v.context = &context;
  v.area_flag = 1;
  v.free_flag = 1;

  const CombatCx plain = CombatCx::make(s, v, false);
  EXPECT_EQ(plain.player_slot, std::optional<battle::Slot>{1});
  EXPECT_EQ(plain.wrap_origin, pt(40, 50, 6));
  EXPECT_EQ(plain.actor_position, pt(40, 50, 6));
  EXPECT_EQ(plain.skill_flag_counts, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_TRUE(plain.area_bytes.empty() && plain.rethink_slots.empty() && plain.spare.empty() && plain.notes.empty());
  ASSERT_EQ(plain.ai_members.size(), 1u);
  EXPECT_TRUE(plain.is_ai_member(s.party_ai.member_ais[2]));
  // This object has the same default contents as the listed record and is still refused, so
  // membership goes by which object it is and not by its values.
  EXPECT_FALSE(plain.is_ai_member(battle::MemberAi{}));
  EXPECT_EQ(plain.entry_info[0], 0);
  EXPECT_EQ(plain.area_flag, 0);
  EXPECT_EQ(plain.free_flag, 0);  // the state's cached flag
  EXPECT_EQ(plain.navi, nullptr);
  // The party's rule: as many down as it counts, so a party of none is all down.
  EXPECT_EQ(plain.party_down, 1);

  const CombatCx entry = CombatCx::make(s, v, true);
  EXPECT_EQ(entry.entry_info[0], 9);
  EXPECT_EQ(entry.area_flag, 1);
  EXPECT_EQ(entry.free_flag, 1);

  const CombatCx none = CombatCx::make(*std::make_unique<CombatState>(state_of(2, std::nullopt)), v, false);
  EXPECT_EQ(none.wrap_origin, kOrigin);
  EXPECT_EQ(none.actor_position, kOrigin);
  EXPECT_EQ(none.member_value(1), 0u);
  EXPECT_EQ(none.member_value(2), 0u);
}

// A foe's listed skill: a row of the tables, or one of its own row's lists.
battle::SkillRef table_skill(std::int32_t index) { return {battle::SkillRef::kTable, 0, index}; }
battle::SkillRef own_skill(std::uint8_t list) { return {battle::SkillRef::kOwn, list, -1}; }

// A skill counts when its row exists and has the flag bit set. The foe in slot 1 changes from case
// to case, while its neighbours stay the same to show that no count spills into another slot.
TEST(CombatCx, EachFoeCountsItsListedSkillsWhoseRowsAreFlagged) {
  constexpr std::uint32_t kFlag = 0x20000;
  auto shared = std::make_shared<combat::CombatSetup>();
  // Rows 0 and 2 carry the bit and row 1 does not. Row 2 has another bit set as well, so the flag
  // must be tested as a mask and not compared as a whole.
  for (std::uint32_t flags : {kFlag, 0u, kFlag | 1u}) shared->tables.skills.emplace_back().flags = flags;
  battle::EnemyEntry& own = shared->tables.enemies.emplace_back();
  // The second of the four own rows gets the neighbouring bit in place of the flag. That is why
  // naming all four through lists 0, 1, 4 and 5 counts 3.
  for (std::size_t i = 0; i < 4; ++i) own.skills[i].flags = i == 1 ? kFlag >> 1 : kFlag;

  struct Case {
    const char* name;
    std::int32_t row, count;
    std::vector<battle::SkillRef> skills;
    std::int32_t counted;
  } const kCases[] = {
      {"rows of the tables", 0, 3, {table_skill(0), table_skill(1), table_skill(2)}, 2},
      {"own lists 0, 1, 4 and 5; others name nothing", 0, 6,
       {own_skill(0), own_skill(1), own_skill(4), own_skill(5), own_skill(3), own_skill(2)}, 3},
      {"only the first `count` are listed", 0, 2, {table_skill(0), table_skill(1), table_skill(0)}, 1},
      {"a count past six lists six", 0, 9, std::vector<battle::SkillRef>(6, table_skill(0)), 6},
      {"no count lists none", 0, 0, {table_skill(0)}, 0},
      {"rows outside the tables count nothing", 0, 3, {table_skill(3), table_skill(-1), battle::SkillRef{}}, 0},
      {"an own row outside the tables", 5, 2, {own_skill(0), table_skill(0)}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s = CombatState::make(shared, 1);
    for (int i = 0; i < 4; ++i) s.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    // Slot 0 holds no foe, slot 1 this one, slot 2 a foe whose skills are all flagged and
    // slot 3 lies past the states.
    s.enemy_states.resize(3);
    battle::EnemyState& foe = s.enemy_states[1];
    foe.tag = 0;
    foe.row = c.row;
    foe.candidate_count = c.count;
    for (std::size_t i = 0; i < c.skills.size(); ++i) foe.candidates[i].skill = c.skills[i];
    s.enemy_states[2].tag = 0;
    s.enemy_states[2].candidate_count = 1;
    s.enemy_states[2].candidates[0].skill = table_skill(2);
    s.enemy_states[0].candidate_count = 1;  // no foe: its count stays unread
    s.enemy_states[0].candidates[0].skill = table_skill(0);
    const CombatCx cx = CombatCx::make(s, view_of(), false);
    // One value for each scene slot: no foe, the foe of this case, a foe with one flagged skill,
    // and a slot past the states.
    EXPECT_EQ(cx.skill_flag_counts, (std::vector<std::int32_t>{0, c.counted, 1, 0}));
    EXPECT_EQ(cx.skill_flag_count(1), static_cast<std::uint32_t>(c.counted));
    // A slot past the list answers zero instead of reading beyond it.
    EXPECT_EQ(cx.skill_flag_count(4), 0u);
  }
  // Without the shared tables nobody counts anything, one value per slot all the same.
  CombatState bare = CombatState::make(nullptr, 1);
  for (int i = 0; i < 2; ++i) bare.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  bare.enemy_states.resize(2);
  bare.enemy_states[1].tag = 0;
  bare.enemy_states[1].candidate_count = 1;
  bare.enemy_states[1].candidates[0].skill = table_skill(0);
  EXPECT_EQ(CombatCx::make(bare, view_of(), false).skill_flag_counts, (std::vector<std::int32_t>{0, 0}));
}

// An offset longer than half the box is taken the other way round. From x = 100 to 900 is 800,
// more than 500, so it becomes 800 - 1000 = -200, and adding the reference gives -100. The
// returned point may therefore lie outside the box: it is the copy nearest to the reference.
// Height is passed through without wrapping.
TEST(CombatCx, PointsGoTheShortWayAcrossTheBoxAndComeBackNearTheReference) {
  struct Case {
    const char* name;
    std::optional<battle::Slot> player;
    ps2f::Vec4 reference, point, offset, back;
  } const kCases[] = {
      {"inside half the box", 0, pt(100, 100, 0), pt(300, 200, 5), pt(200, 100, 5), pt(300, 200, 5)},
      {"across the right edge", 0, pt(100, 100, 0), pt(900, 100, 5), pt(-200, 0, 5), pt(-100, 100, 5)},
      {"across the top edge", 0, pt(100, 700, 0), pt(100, 50, -2), pt(0, 150, -2), pt(100, 850, -2)},
      {"no player: from the origin", std::nullopt, kOrigin, pt(950, 10, 1), pt(-50, 10, 1), pt(-50, 10, 1)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s = state_of(1, c.player, c.reference);
    const CombatCx cx = CombatCx::make(s, view_of(), false);
    EXPECT_EQ(cx.near_point(c.point), c.offset);
    EXPECT_EQ(cx.wrap_point(cx.near_point(c.point)), c.back);
    EXPECT_EQ(cx.wrap_near(c.point), c.offset);
    // Asked once more through the stage interface, because battle code holds the context as a
    // Stage and must get the same answer.
    EXPECT_EQ(static_cast<const battle::Stage&>(cx).near_point(c.point), c.offset);
  }
}

// The ground attributes depend on the query made last, so the peer set has to be asked the same
// things in the same order for its answers to match.
TEST(CombatCx, GroundAndRaysAskTheAreasMeshes) {
  hit::HitSet hits = set_of(floor_square(64, 10, 0x101010));
  CombatState s = state_of(1, 0);
  CombatCx cx = CombatCx::make(s, view_of(&hits), false);
  hit::HitSet peer = set_of(floor_square(64, 10, 0x101010));
  EXPECT_EQ(cx.ground_height(pt(3, 4, 50), 0), peer.move_point(pt(3, 4, 50), 0));
  EXPECT_EQ(cx.ground_kind(), hits.ground_attributes());
  // Straight down onto the floor; beside the floor nothing is hit.
  const chara::SweepHit down = peer.sweep(pt(3, 4, 50), pt(3, 4, -50), 0x20000000u, true);
  // Makes sure the ray does meet the floor; otherwise the next comparison would say nothing about
  // a hit.
  ASSERT_TRUE(down.hit);
  EXPECT_EQ(cx.ray_distance(pt(3, 4, 50), pt(3, 4, -50), 0x20000000u, true), down.distance);
  EXPECT_EQ(cx.ground_kind(), peer.ground_attributes());
  // A miss is reported as the bits of -1.0, which no real distance can equal.
  EXPECT_EQ(cx.ray_distance(pt(300, 4, 50), pt(300, 4, -50), 0x20000000u, true), f32(-1.0f));
  EXPECT_EQ(cx.ground_kind(), hits.ground_attributes());

  // Without meshes a ray misses, the ground is taken to be at the height of the point itself, here
  // 50, and its kind is zero.
  CombatCx bare = CombatCx::make(s, view_of(), false);
  EXPECT_EQ(bare.ray_distance(pt(3, 4, 50), pt(3, 4, -50), 0, false), f32(-1.0f));
  EXPECT_EQ(bare.ground_height(pt(3, 4, 50), 0), f32(50));
  EXPECT_EQ(bare.ground_kind(), 0u);
}

// A member's body is listed under 4096 plus its slot, so slot 2 becomes 4098, while the player's
// goes under 0. The volume keeps its own registered mark, and that mark is what makes a repeated
// call harmless in both directions.
TEST(CombatCx, VolumesRegisterOnceUnderTheirIdsAndUpdateInPlace) {
  hit::HitSet hits = set_of({});
  CombatState s = state_of(3, 0);
  CombatCx cx = CombatCx::make(s, view_of(&hits), false);
  battle::HitVolume v;
  v.words = {1, 2, 3, 4, 5};
  v.a = pt(1, 2, 3);
  v.b = pt(4, 5, 6);
  v.ground = 7;

  cx.set_volume(2, v, true);
  // The volume is already marked, so this second call must not list another body.
  cx.set_volume(2, v, true);
  ASSERT_EQ(hits.bodies().size(), 1u);
  const chara::HitEntry& e = hits.bodies()[0];
  EXPECT_EQ(e.position, pt(1, 2, 3));
  EXPECT_EQ(e.push, pt(4, 5, 6));
  // Fourth, fifth, second, first, then the third.
  EXPECT_EQ((std::array{e.radius, e.centre_height, e.mesh_mask, e.body_mask, e.class_bits}),
            (std::array<std::uint32_t, 5>{4, 5, 2, 1, 3}));
  EXPECT_EQ(e.result_attributes, 7u);
  EXPECT_EQ(e.id, 4098);
  EXPECT_EQ(e.registered, 1);
  EXPECT_EQ(e.flag, 0);
  EXPECT_EQ(v.registered, 1);

  battle::HitVolume player = v;
  // The copy brought the mark along with it. It must be cleared, or the player's volume would pass
  // for one that is already registered.
  player.registered = 0;
  cx.set_volume(0, player, true);
  ASSERT_EQ(hits.bodies().size(), 2u);
  EXPECT_EQ(hits.bodies()[1].id, 0);

  v.ground = 99;
  // An update finds its entry by id and overwrites it in place; when no entry has the id, as for
  // slot 1 below, nothing is added.
  cx.update_volume(2, v);
  EXPECT_EQ(hits.bodies()[0].result_attributes, 99u);
  cx.update_volume(1, v);  // nobody listed under 4097
  EXPECT_EQ(hits.bodies().size(), 2u);

  // Removing a volume that was not registered leaves the list alone, and so does removing one
  // twice. Taking slot 2 out also clears its mark, so that it could be registered again.
  battle::HitVolume unregistered;
  cx.set_volume(1, unregistered, false);
  EXPECT_EQ(hits.bodies().size(), 2u);
  cx.set_volume(2, v, false);
  cx.set_volume(2, v, false);
  ASSERT_EQ(hits.bodies().size(), 1u);
  EXPECT_EQ(hits.bodies()[0].id, 0);
  EXPECT_EQ(v.registered, 0);
}

// Two radii of 20 meet when the centres are less than 40 apart: 110 is 10 away from 100 and
// touches, 300 is 200 away and does not. The moved volume must not collide with its own listed
// entry, which is why the query runs under its id.
TEST(CombatCx, AMovedVolumeMeetsTheOtherBodiesUnderItsOwnIdAsTheMeshesSetWould) {
  // Member 1's volume (radius 20, pushed by class 0x10) moved to `to`; member 2's body
  // (class 0x10, radius 20) stands at (100, 100).
  struct Case {
    const char* name;
    ps2f::Vec4 to;
    std::uint32_t result;
  } kCases[] = {
      {"overlapping the other body", pt(110, 100, 0), 1},
      {"clear of it", pt(300, 100, 0), 0},
  };
  const auto volume_of = [](std::uint32_t class_bits, ps2f::Vec4 at) {
    battle::HitVolume v;
    // The words are the body mask, the mesh mask, the class bits, the radius and the centre
    // height. Both volumes look for bodies of class 0x10, which the other one has and the mover
    // itself does not.
    v.words = {0x10, 0, class_bits, f32(20), 0};
    v.a = at;
    return v;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hit::HitSet hits = set_of({});
    CombatState s = state_of(3, 0);
    CombatCx cx = CombatCx::make(s, view_of(&hits), false);
    battle::HitVolume other = volume_of(0x10, pt(100, 100, 0));
    battle::HitVolume mover = volume_of(0x20, pt(500, 500, 0));
    // Registered first so that the mover becomes entry 1, the index used further down.
    cx.set_volume(2, other, true);
    cx.set_volume(1, mover, true);
    // The copy is taken before the move, so the peer answers from the same starting state that the
    // context will see.
    hit::HitSet peer = hits;
    chara::HitEntry probe = hits.bodies()[1];
    probe.position = c.to;
    const std::uint32_t expected = peer.ground_at(probe);
    // Pins the expected answer itself, so that the peer and the context cannot agree on a wrong
    // result without notice.
    ASSERT_EQ(expected, c.result);

    mover.a = c.to;
    EXPECT_EQ(cx.move_volume(1, mover), c.result);
    // The push and the attributes found by the query are written back into the caller's volume.
    EXPECT_EQ(mover.b, probe.push);
    EXPECT_EQ(mover.ground, probe.result_attributes);
    // The wall word holds the class bits of the body that was met, 0x10 for the other member, and
    // goes to zero when nothing was met.
    EXPECT_EQ(cx.wall_word(), peer.body_class_bits());
    EXPECT_EQ(cx.wall_word(), c.result == 1 ? 0x10u : 0u);
    EXPECT_EQ(hits.bodies()[1].id, 4097);
    EXPECT_EQ(hits.bodies()[1].position, c.to) << "the listed entry follows the volume";
  }
  CombatState s = state_of(2, 0);
  CombatCx bare = CombatCx::make(s, view_of(), false);
  battle::HitVolume v = volume_of(0x20, pt(1, 2, 3));
  const battle::HitVolume before = v;
  EXPECT_EQ(bare.move_volume(1, v), 0u);
  EXPECT_EQ(v, before) << "without meshes nothing moves";
  EXPECT_EQ(bare.wall_word(), 0u);
}

// The two lookups differ outside the list. A point takes a 16-bit index and treats bit 15 as no
// route, while a node takes a signed index and checks it against the list. With no waypoints at
// all both answer the origin.
TEST(CombatCx, RoutePointsAndNodesAnswerTheirDefaultsOutsideTheList) {
  CombatState s = state_of(1, 0);
  CombatCx none = CombatCx::make(s, view_of(), false);
  EXPECT_EQ(none.route_point(0), kOrigin);
  EXPECT_EQ(none.route_node(0), kOrigin);
  s.grid.nodes.waypoints = {{pt(1, 1, 1)}, {pt(2, 2, 2)}};
  // The list has to be this long for index 0x8000 to exist. The node lookup finds it there and the
  // point lookup still refuses it, so the bit decides and not the length.
  s.grid.nodes.waypoints.resize(0x8001, {pt(3, 3, 3)});
  const CombatCx cx = CombatCx::make(s, view_of(), false);
  struct Case {
    std::int32_t index;
    ps2f::Vec4 point, node;
  } const kCases[] = {
      {0, pt(1, 1, 1), pt(1, 1, 1)},
      {1, pt(2, 2, 2), pt(2, 2, 2)},
      {0x8000, kOrigin, pt(3, 3, 3)},  // bit 15 set: the default even within the list
      {0x8001, kOrigin, ps2f::Vec4{}},
      {-1, kOrigin, ps2f::Vec4{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    // The cast turns -1 into 0xFFFF, which has bit 15 set and so falls under the same rule.
    EXPECT_EQ(cx.route_point(static_cast<std::uint16_t>(c.index)), c.point);
    EXPECT_EQ(cx.route_node(c.index), c.node);
  }
}

// A camera at the origin looking along +y.
battle::Camera looking_north() {
  battle::Camera camera;
  camera.presets[0].eye = pt(0, 0, 0);
  camera.presets[0].target = pt(0, 100, 0);
  return camera;
}

// The view of a camera over the wide field.
WorldView wide_view(const battle::Camera& camera) {
  WorldView wide = view_of(nullptr, &camera);
  // Half of this box is 24000, so the points in the camera tests, up to 9000 away, keep their
  // straight offsets. In the small box a point 500 ahead would wrap to 300 behind.
  wide.bounds = {f32(-24000), f32(-24000), f32(24000), f32(24000)};
  return wide;
}

// Being on screen asks for more than being in the arc: the point must also be nearer than 2000,
// and 2000 itself is already too far. The side point is more than 88 degrees off the line of sight
// and fails both.
TEST(CombatCx, TheCameraSeesWhatLiesInItsArcAndNearItsEye) {
  const battle::Camera camera = looking_north();
  CombatState s = state_of(1, 0, pt(0, 0, 0));
  const WorldView wide = wide_view(camera);
  CombatCx cx = CombatCx::make(s, wide, false);
  struct Case {
    const char* name;
    ps2f::Vec4 point;
    bool arc, screen;
  } const kCases[] = {
      {"ahead and near", pt(0, 500, 0), true, true},
      {"ahead, just inside 2000", pt(0, 1999, 0), true, true},
      {"ahead, at 2000", pt(0, 2000, 0), true, false},
      {"behind", pt(0, -500, 0), false, false},
      {"far to the side", pt(500, 10, 0), false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cx.in_camera_arc(c.point, 0x3000), c.arc);
    EXPECT_EQ(cx.on_screen(c.point), c.screen);
  }
  // With no camera in the view nothing is seen and no approach is under way, so each question gets
  // its negative answer.
  CombatCx blind = CombatCx::make(s, view_of(), false);
  EXPECT_FALSE(blind.in_camera_arc(pt(0, 500, 0), 0x3000));
  EXPECT_FALSE(blind.on_screen(pt(0, 500, 0)));
  EXPECT_EQ(blind.camera_approach(pt(0, 500, 0), 1, 2, 3, 4), 0u);
}

}  // namespace cx_test
}  // namespace tovel::world

namespace tovel::world {
namespace cx_test {

// An answer of zero alone would not prove that a kind does nothing, so the events and the bodies
// are checked as well.
TEST(CombatCxStage, KindsThatDoNothingAnswerZeroAndRaysAnswerTheirDistance) {
  hit::HitSet hits = set_of(floor_square(64, 10, 0x101010));
  CombatState s = state_of(2, 0);
  CombatCx cx = CombatCx::make(s, view_of(&hits), false);
  battle::StageCommand c;
  for (const std::uint16_t kind : {2, 3, 9, 12, 14, 17, 22, 40}) {
    SCOPED_TRACE(kind);
    c.kind = kind;
    c.slot = 1;
    EXPECT_EQ(cx.act(c, battle::FrameInfo::defaults()), 0u);
  }
  EXPECT_TRUE(s.events.empty());
  EXPECT_TRUE(hits.bodies().empty());

  c.kind = 16;
  c.from = pt(300, 4, 50);
  c.to = pt(300, 4, -50);
  // A ray command carries its mask in word and its two ends in from and to. The first ray passes
  // beside the floor and the second goes through it.
  c.word = 0x20000000u;
  EXPECT_EQ(cx.act(c, battle::FrameInfo::defaults()), f32(-1.0f));
  c.from = pt(3, 4, 50);
  c.to = pt(3, 4, -50);
  EXPECT_NE(cx.act(c, battle::FrameInfo::defaults()), f32(-1.0f));
}

// Slot 2 comes twice and is listed once. Slots 0 and 1 have no follow record beforehand, so the
// command has to insert one in order to have a volume to register.
TEST(CombatCxStage, KindTwentyOneRegistersTheSlotsVolumeOnce) {
  hit::HitSet hits = set_of({});
  CombatState s = state_of(3, 0);
  s.party_ai.follow_ais[2].volume.ground = 5;
  CombatCx cx = CombatCx::make(s, view_of(&hits), false);
  battle::StageCommand c;
  c.kind = 21;
  for (const battle::Slot slot : {2, 2, 0, 1}) {
    c.slot = slot;
    EXPECT_EQ(cx.act(c, battle::FrameInfo::defaults()), 0u);
  }
  ASSERT_EQ(hits.bodies().size(), 3u);
  EXPECT_EQ(hits.bodies()[0].id, 4098);
  EXPECT_EQ(hits.bodies()[0].result_attributes, 5u);
  EXPECT_EQ(hits.bodies()[1].id, 0);  // the player, its record inserted with its defaults
  EXPECT_EQ(hits.bodies()[2].id, 4097);
  EXPECT_EQ(s.party_ai.follow_ais.at(1).volume.registered, 1);
}

// The pair comes from the command's first two words, a tag and a slot, and a tag of zero means no
// pair. The last number is 1 just for kind 24 with an actor and a target inside the scene and the
// target in one of its lists; if any of these fails the request is still queued with a 0 there.
TEST(CombatCxStage, PostedActionRequestsJoinThePairListAndTheRestBecomeEvents) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    battle::Slot actor;
    std::uint64_t tag, target;
    ActionRequest expected;
  } const kCases[] = {
      {"24 with a target in the scene", 24, 1, 1, 2, {std::pair{1u, battle::Slot{2}}, 1, 77, 1, 1}},
      {"24 with a target past the scene", 24, 1, 1, 9, {std::pair{1u, battle::Slot{9}}, 1, 77, 1, 0}},
      {"24 from an actor past the scene", 24, 7, 1, 2, {std::pair{1u, battle::Slot{2}}, 7, 77, 1, 0}},
      {"24 with an unlisted target", 24, 1, 1, 3, {std::pair{1u, battle::Slot{3}}, 1, 77, 1, 0}},
      {"24 without a target", 24, 1, 0, 2, {std::nullopt, 1, 77, 1, 0}},
      {"25 never hits", 25, 1, 1, 2, {std::pair{1u, battle::Slot{2}}, 1, 77, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s = state_of(3, 0);
    // This slot exists in the scene, so it can show that existing is not enough for a target: it
    // must be listed too.
    s.scene.push(battle::Chara::new_member(battle::Param{}), 3);  // slot 3, in no list
    CombatCx cx = CombatCx::make(s, view_of(), true);
    battle::PostedCommand command;
    command.head.kind = c.kind;
    command.head.word = 77;
    command.head.words = {c.tag, c.target, 0, 0};
    cx.post_command(c.actor, command, battle::FrameInfo::defaults());
    ASSERT_EQ(cx.spare.size(), 1u);
    EXPECT_EQ(cx.spare[0], c.expected);
    EXPECT_TRUE(s.events.empty());
  }
  CombatState s = state_of(3, 0);
  CombatCx cx = CombatCx::make(s, view_of(), true);
  battle::PostedCommand other;
  other.head.kind = 33;
  cx.post_command(2, other, battle::FrameInfo::defaults());
  EXPECT_TRUE(cx.spare.empty());
  // A kind that has no handling of its own is passed on whole, under tag 4 and with the slot that
  // posted it.
  EXPECT_EQ(s.events, (std::vector<CombatEvent>{{.tag = 4, .slot = 2, .command = other}}));
}

// The bridges differ in the context they build. The entry bridge copies the caller's bytes and so
// reads 5, while the battle bridge leaves them zero for the same view. The near point of the
// player's own position is an offset of zero with the height kept.
TEST(CombatCxBridges, EachBridgeHandsItsRoutineAFreshContextAndItsAnswer) {
  CombatState s = state_of(2, 1, pt(7, 8, 9));
  CombatContext context;
  context.caller[3] = 5;
  WorldView v = view_of();
  v.context = &context;
  EXPECT_EQ(with_battle_cx(s, v, [](CombatCx& cx) { return cx.near_point(pt(7, 8, 9)); }), pt(0, 0, 9));
  EXPECT_EQ(with_entry_cx(s, v, [](battle::EntryCx&, CombatCx& cx) { return cx.entry_info[3]; }), 5);
  EXPECT_EQ(with_battle_cx(s, v, [](CombatCx& cx) { return cx.entry_info[3]; }), 0);
  // The draw is made on a copy, so the state's generator does not advance and the bridge must
  // produce the same first number.
  const std::uint32_t first = Lcg64(s.world_random).next();
  EXPECT_EQ(with_ai_cx(s, v, [](battle::AiWorld&, Rand& rand, auto) { return rand.next_u32(); }), first);
}

// Held to the end of the test. Starting an action, directly or by a posted command, needs the
// running actions for itself, so both calls must stop instead of changing them under the holder.
TEST(CombatCxDeathTest, ANestedBorrowOfTheRunningActionsStops) {
  CombatState s = state_of(2, 0);
  CombatCx cx = CombatCx::make(s, view_of(), false);
  battle::StageCommand c;
  c.kind = 0;
  auto held = s.flow.borrow_mut();
  EXPECT_DEATH(cx.act(c, battle::FrameInfo::defaults()), "already borrowed");
  battle::PostedCommand posted;
  posted.head.kind = 10;
  EXPECT_DEATH(cx.post_command(0, posted, battle::FrameInfo::defaults()), "already borrowed");
}

TEST(CombatCxDeathTest, APlayerSlotPastTheSceneStops) {
  CombatState s = state_of(2, std::nullopt);
  // Set by hand after the state is built, because state_of would itself look up the player's slot
  // in the scene.
  s.player_slot = 5;
  // The dot in the pattern matches any one character.
  EXPECT_DEATH(CombatCx::make(s, view_of(), false), "scene slot 5 past the scene.s 2 slots");
}

}  // namespace cx_test
}  // namespace tovel::world

namespace tovel::world {
namespace cx_test {

using battle::Who;
namespace note = battle::note;

// A note that names no usable slot where one is required gives the empty event. Numbers share
// words to fit: the damage note puts 30 in the low 32 bits and -2 above them as 16 bits, 0xFFFE,
// so the value stays 48 bits wide. The messages use code 1 when they name a receiver and 0 when
// they do not.
TEST(CombatCxChat, NotesOfTheMembersFightBecomeChatEvents) {
  struct Case {
    const char* name;
    battle::BattleNote note;
    battle::ChatEvent event;
  } const kCases[] = {
      {"a critical on a slot", note::ChatAttributeCritical{Who::chara(3)}, {37, {0, 99, 0, 3}}},
      {"a critical on nobody", note::ChatAttributeCritical{Who::nobody()}, {}},
      {"an attack by a slot on a slot", note::ChatAttack{50, 7, Who::chara(1), Who::chara(4)}, {38, {1, 1, 7ull << 32 | 50, 4}}},
      {"an attack by nobody", note::ChatAttack{50, 7, Who::nobody(), Who::chara(4)}, {38, {0, 0, 7ull << 32 | 50, 4}}},
      {"an attack on the target tag", note::ChatAttack{50, 7, Who::chara(1), Who::target()}, {}},
      {"damage packs its values", note::ChatDamage{-2, 30, Who::chara(2)}, {40, {0xFFFE0000001Eull, 99, 0, 2}}},
      {"a plea to be raised", note::ChatResurrectPlz{Who::chara(5)}, {41, {0, 99, 0, 5}}},
      {"messages of a slot on a slot", note::AffectMessages{12, 8, 1, Who::chara(2), Who::chara(6)},
       {1, {2, 1ull << 32 | 8, 12, 6}}},
      {"messages about nobody", note::AffectMessages{12, 8, 1, Who::nobody(), Who::chara(6)}, {0, {0, 1ull << 32 | 8, 12, 6}}},
      {"a greeting", note::Greeting{0, Who::chara(2), Who::chara(3)}, {-1, {1, 3, 2, 0}}},
      {"a greeting of nobody", note::Greeting{0, Who::me(), Who::chara(3)}, {}},
      {"any other kind", note::Dying{Who::chara(1)}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The second argument turns up in the second word of the critical, damage and plea events,
    // which have nothing of their own to put there.
    EXPECT_EQ(note_chat_event(c.note, 99), c.event);
  }
}

// Keeping a note and passing it on are separate decisions: some notes join the context's list, but
// each one still becomes an event. Kind 23 also takes a body out of the meshes, and it picks the
// body by the slot in the note, not by the slot that posted it.
TEST(CombatCxStage, PostedNotesAreKeptForTheChatAndTheHostAndAlwaysGoOnAsEvents) {
  hit::HitSet hits = set_of({});
  struct Case {
    const char* name;
    battle::BattleNote note;
    bool kept;
    std::size_t bodies_left;
  } const kCases[] = {
      {"a chat note", note::ChatResurrectPlz{Who::chara(1)}, true, 2},
      {"kind 31 naming nobody", note::SysMsgUp{4, Who::nobody()}, true, 2},
      {"kind 30 naming a slot", note::SysMsgDown{4, Who::chara(1)}, true, 2},
      {"kind 30 naming nobody", note::SysMsgDown{4, Who::nobody()}, false, 2},
      {"kind 23 takes the slot's body out", note::HitDisable{Who::chara(2)}, true, 1},
      {"kind 23 of the player", note::HitDisable{Who::chara(0)}, true, 1},
      {"kind 23 naming nobody", note::HitDisable{Who::me()}, false, 2},
      {"any other note", note::Dying{Who::chara(1)}, false, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hit::HitSet set = set_of({});
    CombatState s = state_of(3, 0);
    CombatCx cx = CombatCx::make(s, view_of(&set), true);
    battle::HitVolume a, b;
    // Two bodies are listed up front, a member's and the player's, so the count left over shows
    // whether a note removed one.
    cx.set_volume(2, a, true);
    cx.set_volume(0, b, true);
    battle::PostedCommand command;
    command.head.kind = 0;
    command.note = c.note;
    // Posted by slot 1, which has no body, so a removal that went by the poster would leave both
    // in place.
    cx.post_command(1, command, battle::FrameInfo::defaults());
    EXPECT_EQ(cx.notes.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(set.bodies().size(), c.bodies_left);
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].tag, 4);
    EXPECT_EQ(s.events[0].command, command);
  }
}

// The player's notes take one of several ways: a retarget that names a slot goes to the rethink
// list and raises no event, a chat note is kept and also raised, and kinds 49, 50, 51 and 53 are
// handled on the spot. Kind 50 leaves just its mark in the context.
TEST(CombatCxStage, ThePlayersNotesRethinkKeepOrRaiseEvents) {
  struct Case {
    const char* name;
    PlayerNote note;
    std::vector<battle::Slot> rethink;
    std::size_t kept;
    std::vector<std::uint32_t> event_kinds;
    std::uint8_t acted;
  } const kCases[] = {
      {"33 naming a foe only rethinks", PlayerNote::of(note::EnemyRetarget{Who::chara(2)}), {2}, 0, {}, 0},
      {"33 naming nobody goes on", PlayerNote::of(note::EnemyRetarget{Who::nobody()}), {}, 0, {33}, 0},
      {"a chat note is kept", PlayerNote::of(note::ChatResurrectPlz{Who::chara(1)}), {}, 1, {26}, 0},
      {"a plain note goes on", PlayerNote::of(note::Dying{Who::chara(1)}), {}, 0, {3}, 0},
      {"49 raises nothing", {49, std::nullopt, {1, 2}}, {}, 0, {}, 0},
      {"50 marks the player", {50, std::nullopt, {}}, {}, 0, {}, 1},
      {"51 raises nothing", {51, std::nullopt, {}}, {}, 0, {}, 0},
      {"53 raises nothing", {53, std::nullopt, {}}, {}, 0, {}, 0},
      {"36 goes on", {36, std::nullopt, {}}, {}, 0, {36}, 0},
      {"52 goes on", {52, std::nullopt, {5, 6}}, {}, 0, {52}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s = state_of(3, 1);
    CombatCx cx = CombatCx::make(s, view_of(), false);
    cx.player_command(c.note);
    EXPECT_EQ(cx.rethink_slots, c.rethink);
    EXPECT_EQ(cx.notes.size(), c.kept);
    EXPECT_EQ(cx.reserved_byte, c.acted);
    ASSERT_EQ(s.events.size(), c.event_kinds.size());
    for (std::size_t i = 0; i < s.events.size(); ++i) {
      EXPECT_EQ(s.events[i].tag, 1);
      EXPECT_EQ(s.events[i].slot, 1u);
      // An event from the player carries the note's kind as its value, so 26, 33 and 3 here are
      // the kinds of the notes above.
      EXPECT_EQ(s.events[i].value, c.event_kinds[i]);
    }
  }
}

// Kind 49 shifts the meshes, 51 writes a position and a rotation into the player's record, and 53
// sets the override pair there. None of them leaves an event behind.
TEST(CombatCxStage, ThePlayersOwnKindsShiftTheMeshesAndPlaceAndOverrideItsRecord) {
  hit::HitSet hits = set_of(floor_square(64, 10, 0x101010));
  hit::HitSet peer = set_of(floor_square(64, 10, 0x101010));
  // Both sets get the same box before the shift, so that a scroll past an edge is treated alike in
  // each.
  hits.set_wrap(f32(0), f32(0), f32(1000), f32(800));
  peer.set_wrap(f32(0), f32(0), f32(1000), f32(800));
  CombatState s = state_of(3, 1);
  s.holder_value = 0x40000000u;
  s.members[1].flag = 1;
  CombatCx cx = CombatCx::make(s, view_of(&hits), false);

  cx.player_command({49, std::nullopt, {f32(900), f32(-30)}});
  // The peer is shifted directly by the same amounts, which gives the scroll to expect without
  // working out the wrapping here.
  peer.shift(f32(900), f32(-30));
  EXPECT_EQ(hits.scroll_x(), peer.scroll_x());
  EXPECT_EQ(hits.scroll_y(), peer.scroll_y());

  cx.player_command({51, std::nullopt, {}, {pt(5, 6, 7), pt(0, 0, 2)}});
  EXPECT_EQ(s.members.at(1).position, pt(5, 6, 7));
  EXPECT_EQ(s.members.at(1).rotation, pt(0, 0, 2));

  cx.player_command({53, std::nullopt, {}});
  // The second half of the pair depends on the record's flag: with the flag set it is the state's
  // holder value, and with the flag clear it is zero. The first half is 1 in both cases.
  EXPECT_EQ(s.members.at(1).override_pair, (MemberOverride{1, 0x40000000u}));
  s.members.at(1).flag = 0;
  cx.player_command({53, std::nullopt, {}});
  EXPECT_EQ(s.members.at(1).override_pair, (MemberOverride{1, 0}));
  EXPECT_TRUE(s.events.empty());

  // Another member's record is not the player's; without a player there is none.
  s.members[2].flag = 1;
  // Slot 0 has a record with its flag set, so a context that took slot 0 for the player when there
  // is none would change it and fail below.
  CombatState alone = state_of(3, std::nullopt);
  alone.members[0].flag = 1;
  CombatCx nobody = CombatCx::make(alone, view_of(), false);
  nobody.player_command({51, std::nullopt, {}, {pt(5, 6, 7), pt(0, 0, 2)}});
  nobody.player_command({53, std::nullopt, {}});
  nobody.player_command({49, std::nullopt, {1, 2}});
  EXPECT_EQ(alone.members.at(0).position, ps2f::Vec4{});
  EXPECT_EQ(alone.members.at(0).override_pair, MemberOverride{});
  EXPECT_EQ(s.members.at(2).position, ps2f::Vec4{});
}

// The first number of an entry says whom it means: 0 is the actor, 1 is the action's target, 2 is
// the slot given in the entry itself, here 5, and 9 stands for nobody. An entry for the target is
// skipped when the lowest flag bit is clear, so flag 2 leaves slots 3 and 5. An action that lands
// at once adds a last event with tag 19 for the actor.
TEST(CombatCxStage, AnActionsStartQueuesItsTargets) {
  battle::SkillStart start;
  start.entries = {{0, 0x0A, 0x0B}, {1, 0x11, 0x12}, {2, 5, 0x22}, {9, 0, 0}};
  struct Case {
    const char* name;
    std::uint32_t flag;
    std::uint8_t now;
    std::vector<battle::Slot> slots;
    std::vector<std::uint8_t> tags;
  } const kCases[] = {
      {"the target flag set", 1, 0, {3, 4, 5}, {8, 8, 8}},
      {"the target flag clear", 2, 0, {3, 5}, {8, 8}},
      {"landing at once", 1, 1, {3, 4, 5, 3}, {8, 8, 8, 19}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<CombatEvent> events;
    start.hits_now = c.now;
    queue_action_targets(events, 3, c.flag, 4, 77, &start);
    ASSERT_EQ(events.size(), c.slots.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].tag, c.tags[i]);
      EXPECT_EQ(events[i].slot, c.slots[i]);
      EXPECT_EQ(events[i].value, 77u);
    }
    // The two values of an entry are stored four bytes apart, the first at byte 0 and the second
    // at byte 4.
    EXPECT_EQ(events[0].bytes[0], 0x0A);
    EXPECT_EQ(events[0].bytes[4], 0x0B);
  }
  std::vector<CombatEvent> none;
  // Without a start there are no entries to walk, and nothing is queued.
  queue_action_targets(none, 3, 1, 4, 77, nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(CombatCxStage, PointsQueueForTheAreaModeAndFacingsTurnTowardTheAngle) {
  CombatState s = state_of(3, 0);
  CombatCx cx = CombatCx::make(s, view_of(), false);
  battle::StageCommand c;
  c.kind = 1;
  c.vector = pt(1, 2, 3);
  c.word64 = 44;
  EXPECT_EQ(cx.act(c, battle::FrameInfo::defaults()), 0u);
  ASSERT_EQ(s.area_mode_points.size(), 1u);
  EXPECT_EQ(s.area_mode_points[0], (std::pair{pt(1, 2, 3), std::uint64_t{44}}));

  c.kind = 11;
  c.slot = 2;
  c.value = 0x4000;  // a quarter turn
  cx.act(c, battle::FrameInfo::defaults());
  const std::uint32_t heading = s.party_ai.follow_ais.at(2).rot.z;
  // The turn starts from 0 since the record for slot 2 did not exist and was inserted by the
  // command. The heading approaches the wanted angle by the same step as a direct call of
  // turn_toward.
  EXPECT_EQ(heading, battle::turn_toward(0, battle::angle_to_radians(0x4000), 64));
  // Keeps the comparison above from passing when neither side turned at all.
  EXPECT_NE(heading, 0u);

  for (const std::uint16_t kind : {19, 20}) {
    c.kind = kind;
    EXPECT_EQ(cx.act(c, battle::FrameInfo::defaults()), 0u);
  }
}

// The event copies the preset's eye, target and distance at the moment of the call. With no camera
// there is nothing to copy, so no event is queued and the count stays at one.
TEST(CombatCxStage, TheCameraEventCarriesTheCurrentPreset) {
  battle::Camera camera;
  camera.presets[0].eye = pt(1, 2, 3);
  camera.presets[0].target = pt(4, 5, 6);
  camera.presets[0].distance = 99;
  CombatState s = state_of(1, 0);
  CombatCx cx = CombatCx::make(s, view_of(nullptr, &camera), false);
  cx.queue_camera_event();
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].tag, 0);
  EXPECT_EQ(s.events[0].points[0], pt(1, 2, 3));
  EXPECT_EQ(s.events[0].points[1], pt(4, 5, 6));
  EXPECT_EQ(s.events[0].value, 99u);
  CombatCx blind = CombatCx::make(s, view_of(), false);
  blind.queue_camera_event();
  EXPECT_EQ(s.events.size(), 1u);
}

}  // namespace cx_test
}  // namespace tovel::world

namespace tovel::world {
namespace cx_test {

// The stage borrows the cell for the length of one call and then gives it back. Two calls in a row
// already prove this, as the second would stop if the first still held the cell.
TEST(CombatCxStage, TheBorrowedStageActsThroughTheContextAndLeavesItFree) {
  CombatState s = state_of(2, 0, pt(100, 100, 0));
  battle::CheckedCell<CombatCx> cell(CombatCx::make(s, view_of(), false));
  BorrowedStage stage(cell);
  EXPECT_EQ(stage.near_point(pt(900, 100, 5)), pt(-200, 0, 5));
  battle::StageCommand c;
  c.kind = 1;
  c.word64 = 3;
  EXPECT_EQ(stage.act(c, battle::FrameInfo::defaults()), 0u);
  EXPECT_EQ(stage.act_in_frame(c, battle::FrameInfo::defaults()), 0u);
  // Both ways of acting reach the same context, so the same command has left its point twice.
  EXPECT_EQ(s.area_mode_points.size(), 2u);
  EXPECT_EQ(stage.member_value(0), 0u);
  EXPECT_FALSE(cell.borrowed());
}

TEST(CombatCxDeathTest, ANestedBorrowOfTheContextStops) {
  CombatState s = state_of(2, 0);
  battle::CheckedCell<CombatCx> cell(CombatCx::make(s, view_of(), false));
  BorrowedStage stage(cell);
  battle::StageCommand c;
  c.kind = 2;
  // From here on the cell is taken, and each entry of the stage must stop instead of handing out a
  // second changeable context.
  auto held = cell.borrow_mut();
  EXPECT_DEATH(stage.act(c, battle::FrameInfo::defaults()), "already borrowed");
  EXPECT_DEATH(stage.near_point(pt(1, 2, 3)), "already borrowed");
  EXPECT_DEATH(stage.act_in_frame(c, battle::FrameInfo::defaults()), "already borrowed");
}

}  // namespace cx_test
}  // namespace tovel::world

namespace tovel::world {
namespace cx_test {

// Kind 16 fills the first aim and 17 the second; the other aim has to stay as it was. The second
// also copies the member's scene position into its record, here (5, 6, 7), so that it stands where
// the aim begins.
TEST(CombatCxStage, PostedAimsGoToTheMembersRecord) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    bool has_record;
    std::size_t aim;
  } const kCases[] = {
      {"the first aim", 16, true, 0},
      {"the second aim places the member", 17, true, 1},
      {"no record, no aim", 16, false, 0},
      {"no record, no second aim", 17, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s = state_of(3, 0);
    s.scene.at(2).pos = pt(5, 6, 7);
    // Looking up a missing key inserts a default record, which is all this case needs.
    if (c.has_record) s.members[2];
    CombatCx cx = CombatCx::make(s, view_of(), true);
    battle::PostedCommand command;
    command.head.kind = c.kind;
    command.vectors = {pt(1, 0, 0), pt(2, 0, 0), pt(3, 0, 0), pt(4, 0, 0)};
    command.last = 9;
    cx.post_command(2, command, battle::FrameInfo::defaults());
    EXPECT_TRUE(s.events.empty());
    // A command for a member without a record must not create one by accident, as a lookup with
    // brackets would.
    EXPECT_EQ(s.members.contains(2), c.has_record);
    if (!c.has_record) continue;
    const MemberRecord& m = s.members.at(2);
    EXPECT_EQ(m.aims[c.aim], (MemberAim{1, command.vectors, 9}));
    EXPECT_EQ(m.aims[1 - c.aim], MemberAim{});
    EXPECT_EQ(m.position, c.kind == 17 ? pt(5, 6, 7) : ps2f::Vec4{});
    EXPECT_EQ(m.update, 1);
  }
}

// Slot 6 has no record either, and the call still stops. The scene position is therefore looked up
// before the missing record can end the matter.
TEST(CombatCxDeathTest, ASecondAimPastTheSceneStops) {
  CombatState s = state_of(2, 0);
  CombatCx cx = CombatCx::make(s, view_of(), true);
  battle::PostedCommand command;
  command.head.kind = 17;
  EXPECT_DEATH(cx.post_command(6, command, battle::FrameInfo::defaults()), "scene slot 6 past the scene.s 2 slots");
}

}  // namespace cx_test
}  // namespace tovel::world

namespace tovel::world {
namespace cx_test {

// The reference point for wrapping moves in every case, whether or not the member has a record.
// With a record, the position, the draw factors and the update mark are stored as well, and the
// answer tells whether the camera's approach is moving.
TEST(CombatCxStage, ThePlayersPointMovesTheReferenceAndTheMemberWithTheCamerasApproach) {
  const battle::Camera camera = looking_north();
  CombatState s = state_of(3, 0, pt(0, 0, 0));
  const WorldView wide = wide_view(camera);
  struct Case {
    const char* name;
    bool has_record;
    ps2f::Vec4 point;
  } const kCases[] = {
      {"a member near the camera", true, pt(0, 300, 0)},
      {"a member far off", true, pt(0, 9000, 0)},
      {"no record", false, pt(0, 300, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The state is shared by the cases, so the record of the previous one has to go before the
    // case without a record can mean anything.
    s.members.clear();
    if (c.has_record) s.members[1].approach = {f32(0.5f), f32(1.0f)};
    CombatCx cx = CombatCx::make(s, wide, false);
    // A starting value that would show up if it were overwritten: without a record the factor must
    // be left as the caller had it.
    std::uint32_t factor = 77;
    const std::uint8_t answer = cx.move_player_point(1, c.point, ps2f::kOne, factor);
    EXPECT_EQ(cx.wrap_origin, c.point);
    if (!c.has_record) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(factor, 77u);
      continue;
    }
    // The approach is worked out directly from the same camera, box and record values, so the test
    // checks what is passed in and stored and leaves the formula to its own routine.
    const CameraAnswer peer = camera_approach(CameraContext{camera, wide.bounds, 0}, c.point, f32(0.5f), f32(1.0f),
                                              ps2f::kOne, false);
    const MemberRecord& m = s.members.at(1);
    EXPECT_EQ(m.position, c.point);
    EXPECT_EQ(m.draw_factors, (std::array{peer.factor, peer.value}));
    EXPECT_EQ(m.update, peer.moving);
    EXPECT_EQ(answer, peer.moving);
    EXPECT_EQ(factor, peer.factor);
  }
}

}  // namespace cx_test
}  // namespace tovel::world
