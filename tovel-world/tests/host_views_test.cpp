#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "support/world_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

std::uint32_t hv_f(float v) { return std::bit_cast<std::uint32_t>(v); }
ps2f::Vec4 hv_point(float x, float y, float z) { return {hv_f(x), hv_f(y), hv_f(z), hv_f(1.0f)}; }

// A cast whose NPC 29 stands across the seam from the player and whose object 16 is
// small; every other reference it does not know.
class ViewsCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  FoundChara find(const CastFind& query) const override {
    FoundChara found;
    if (query.ref.tag() == CharTag::Npc && query.ref.id() == 29) {
      found.tag = 3;
      found.name = "\x83\x4E\x83\x8B";
      found.position = hv_point(-23000, 1924, 40);
      found.reach = hv_f(150.0f);
      found.angle = 7;
      found.present = 1;
    }
    if (query.ref.tag() == CharTag::Object && query.ref.number() == 16) {
      found.tag = 4;
      found.position = hv_point(1, 2, 3);
      found.reach = hv_f(60.0f);
    }
    return found;
  }
};

// A camera looking level along +y: a pixel is (x - 1792 + z / 2, y - 1824 - z), the depth
// is z. So the picture's origin is the world's (1792, 1824) at the ground, and raising a
// point moves it up and to the right.
ps2f::Mat4 hv_level_camera() {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[2] = {hv_f(0.5f), hv_f(-1.0f), hv_f(1.0f), 0};
  return m;
}

// The player at slot 1 (1792, 1924.25, 10) with its follow record; member 5 at slot 2
// (20.25 to the right, 40 up, height 100, a party side, listed); member 7 at slot 3
// (unlisted, across the seam in both lanes); slot 4 a foe with id 5; member 20 at slot 5;
// member 6 at slot 6 standing below the camera. Quarter units keep every projected pixel
// clear of the truncations' edges.
WorldState hv_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  parts.cast = std::make_unique<ViewsCast>();
  WorldState world = WorldState::make(std::move(parts));
  CombatState& c = world.combat;
  c.scene.slots.resize(7);
  c.slot_status.assign(7, 0);
  c.scene.party = {1, 2, 5, 6};
  c.scene.foes = {4};
  c.pairs = {{0, 1}, {5, 2}, {7, 3}, {20, 5}, {6, 6}, {5, 4}};
  const struct {
    std::int16_t id;
    ps2f::Vec4 at;
    float height;
    // The side bits choose the lists; the others are the talk label's flags.
    std::uint32_t flags;
  } slots[] = {{0, {}, 0, 0},
               {0, hv_point(1792, 1924.25f, 10), 110, 0x11},
               {5, hv_point(1812.25f, 1924.25f, 40), 100, 0x2001},
               {7, hv_point(-22999.75f, -22999.75f, 40), 80, 0x3},
               {5, hv_point(1700, 1924, 40), 90, 0x20},
               {20, hv_point(1792, 1900, 10), 100, 0x2},
               {6, hv_point(1792, 1924, -500), 100, 0x1}};
  for (std::size_t i = 0; i < c.scene.slots.size(); ++i) {
    battle::Chara& chara = c.scene.slots[i];
    chara.head().char_id = slots[i].id;
    chara.pos = slots[i].at;
    chara.head().word24 = static_cast<std::int32_t>(hv_f(slots[i].height));
    chara.head().flags = slots[i].flags;
  }
  // Two katakana, in the console's own bytes.
  c.scene.slots[3].head().name = std::vector<std::uint8_t>{0x83, 0x8D, 0x83, 0x43};
  c.player_slot = 1;
  c.party_ai.follow_ais[1] = {};
  world.camera.view_projection = hv_level_camera();
  world.texts = {"t0", "t1", "t2", "t3", "t4", "\x83\x8A\x83\x93"};
  return world;
}

TEST(HostViews, ViewsStandNextToThePlayerUnlessTheCastGivesThem) {
  WorldState world = hv_world();
  world.ride.ride_record = std::make_unique<MountRecord>();
  world.ride.ride_record->position = hv_point(-23500, 23990, 5);
  struct Case {
    const char* name;
    CharRef ref;
    std::optional<CharView> view;
  } kCases[] = {
      {"a member as it stands", CharRef::member(5), CharView{hv_point(1812.25f, 1924.25f, 40), hv_f(100)}},
      {"a slot across the seam comes next to the player", CharRef::scene(3),
       CharView{hv_point(25000.25f, 25000.25f, 40), hv_f(80)}},
      {"the ride is 120 tall and wrapped too", CharRef::ride(), CharView{hv_point(24500, 23990, 5), hv_f(120)}},
      {"the cast's NPC stays where the cast says", CharRef::npc(29),
       CharView{hv_point(-23000, 1924, 40), hv_f(150)}},
      {"an object the cast knows", CharRef::object(16), CharView{hv_point(1, 2, 3), hv_f(60)}},
      {"an NPC the cast does not know", CharRef::npc(30), std::nullopt},
      {"a member not in the list", CharRef::member(9), std::nullopt},
      {"a slot past the count", CharRef::scene(7), std::nullopt},
      {"no reference", CharRef::none(), std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.view_of(c.ref), c.view);
  }
  world.ride.ride_record.reset();
  EXPECT_EQ(world.view_of(CharRef::ride()), std::nullopt);
}

TEST(HostViews, ScreenPointsProjectNineTenthsOfTheHeightUp) {
  WorldState world = hv_world();
  struct Case {
    const char* name;
    CharRef ref;
    std::optional<ScreenPoint> point;
  } kCases[] = {
      // 40 + 90 up: x 20.25 + 65, y 100.25 - 130 (toward zero).
      {"a listed member", CharRef::member(5), ScreenPoint{true, true, 85, -29}},
      {"the same by its slot", CharRef::scene(2), ScreenPoint{true, true, 85, -29}},
      {"below the camera: not visible", CharRef::member(6), ScreenPoint{true, false, 0, 0}},
      {"not listed, still projected", CharRef::scene(3), ScreenPoint{false, true, 23264, 23064}},
      {"no view", CharRef::member(9), std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.screen_point(c.ref), c.point);
  }
  // Any factor of the height, through either window: half-way up is inside the guard
  // band's window, and the visible picture's too.
  EXPECT_EQ(world.screen_point_at(CharRef::member(5), hv_f(0.5f), 0), (systems::GsProjection{true, 65, 10, 1}));
  EXPECT_EQ(world.screen_point_at(CharRef::member(5), hv_f(0.5f), 1), (systems::GsProjection{true, 65, 10, 1}));
  EXPECT_EQ(world.screen_point_at(CharRef::member(5), hv_f(2.0f), 1), (systems::GsProjection{true, 140, -139, 2}));
  EXPECT_EQ(world.screen_point_at(CharRef::member(9), hv_f(0.5f), 0), systems::GsProjection{});
}

// The 16-bit screen angle of a line on the picture, in doubles.
std::int32_t hv_angle(double dx, double dy) { return static_cast<std::int32_t>(std::atan2(dy, dx) * 32768.0 / M_PI); }

TEST(HostViews, TheTargetMarkerOfASlot) {
  WorldState world = hv_world();
  const auto p = world.hud_placement(2);
  ASSERT_TRUE(p);
  // Half-way up (45): pixel (62, 15); 160 up: (120, -99), above the visible picture;
  // 90 up: the head at (85, -29).
  EXPECT_TRUE(p->on_screen);
  EXPECT_EQ(p->x, 62);
  EXPECT_EQ(p->window_class, 2);
  EXPECT_EQ(p->y, -29);
  // The character lies a quarter turn to the right of a camera looking along the first
  // record's yaw 0: the arrow points right of the centre (the console's sine of its half
  // pi falls just short of 1, so the pixel truncates to -127).
  EXPECT_EQ(p->marker_x, -127);
  EXPECT_EQ(p->marker_y, 256);
  EXPECT_NEAR(static_cast<std::int16_t>(p->head_angle), hv_angle(85 - 62, -29 - 15), 2);
  EXPECT_NEAR(static_cast<std::int16_t>(p->top_angle), hv_angle(120 - 62, -99 - 15), 2);
  EXPECT_EQ(p->marker, 1u);

  // A character across the seam is placed where it stands next to the player: its arrow
  // lies left of and below the centre, not the other way round.
  const auto across = world.hud_placement(3);
  ASSERT_TRUE(across);
  const double a = std::atan2(25000.25 - 1924.25, 25000.25 - 1792.0) + M_PI / 2;
  EXPECT_NEAR(across->marker_x, 256.0 - 384.0 * std::sin(a), 1.0);
  EXPECT_NEAR(across->marker_y, 256.0 - 384.0 * std::cos(a), 1.0);
  EXPECT_LT(across->marker_x, 0);

  EXPECT_EQ(world.hud_placement(7), std::nullopt);
  EXPECT_EQ(world.hud_placement(~0ull), std::nullopt);
}

TEST(HostViews, TheMarkersArrowTurnsWithTheCameraRecordOfTheMode) {
  const float quarter = static_cast<float>(M_PI / 2);
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::array<std::uint32_t, 3> yaws;
    std::int32_t x, y;
  } kCases[] = {
      {"mode 0 looks through the first record", 0, {0, hv_f(quarter), hv_f(-quarter)}, -127, 256},
      {"mode 1 too", 1, {0, hv_f(quarter), hv_f(-quarter)}, -127, 256},
      {"mode 2 the second: straight ahead", 2, {0, hv_f(quarter), hv_f(-quarter)}, 256, -128},
      {"mode 3 the event record: straight behind", 3, {0, hv_f(quarter), hv_f(-quarter)}, 256, 639},
      // A turned-out camera leaves the arrow's sine and cosine beyond any pixel.
      {"a yaw of -max saturates both ways", 0, {0xFFFFFFFFu, 0, 0}, static_cast<std::int32_t>(0x80000000u),
       0x7FFFFFFF},
      {"a yaw of +max saturates upward", 0, {0x7FFFFFFFu, 0, 0}, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world = hv_world();
    world.camera.camera.selector = c.mode;
    for (std::size_t i = 0; i < 3; ++i) world.camera.camera.presets[i].yaw_radians = c.yaws[i];
    const auto p = world.hud_placement(2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->marker_x, c.x);
    EXPECT_EQ(p->marker_y, c.y);
  }
}

TEST(HostViews, PartyMarkersAndPointsOffThePicture) {
  WorldState world = hv_world();
  struct Case {
    const char* name;
    std::uint64_t slot;
    std::optional<std::uint32_t> marker;
  } kCases[] = {
      {"a member's entry", 2, 1u},
      {"a foe has no party marker", 4, std::nullopt},
      {"a member's entry further on", 5, 3u},
      {"the player", 1, 0u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.hud_placement(c.slot)->marker, c.marker);
  }
  world.combat.pairs = {{5, 4}, {5, 6}, {7, 3}};
  world.combat.scene.slots[6].head().char_id = 5;
  // Its own entry wins over an earlier one of its id.
  EXPECT_EQ(world.hud_placement(6)->marker, 1u);
  // Without an entry of its own, the first of its id.
  EXPECT_EQ(world.hud_placement(2)->marker, 0u);

  // Below the camera no point projects: nothing on screen, window class and y 0.
  const auto below = world.hud_placement(6);
  EXPECT_FALSE(below->on_screen);
  EXPECT_EQ(below->x, 0);
  EXPECT_EQ(below->window_class, 0);
  EXPECT_EQ(below->y, 0);
}

TEST(HostViews, LabelsByKindOfReference) {
  WorldState world = hv_world();
  world.ride.ride_record = std::make_unique<MountRecord>();
  struct Case {
    const char* name;
    CharRef ref;
    std::string label;
    std::uint32_t flags;
    std::optional<std::uint32_t> offset;
    std::int32_t value;
    float height;
  } kCases[] = {
      {"a member's text and record of the first table", CharRef::member(5), "\x83\x8A\x83\x93", 0x2001, 29832 + 1100,
       0, 100},
      {"a member past the text list in the second table", CharRef::member(20), "", 0x2, 31340 + 4400, 0, 100},
      {"a slot's own name in Shift-JIS", CharRef::scene(3), "\x83\x8D\x83\x43", 0x3, std::nullopt, 0, 80},
      {"the cast's name and value", CharRef::npc(29), "\x83\x4E\x83\x8B", 0, std::nullopt, 7, 150},
      {"the ride only its height", CharRef::ride(), "", 0, std::nullopt, 0, 120},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto label = world.name_label(c.ref);
    ASSERT_TRUE(label);
    EXPECT_TRUE(CharRef::same_target(label->ref, c.ref));
    EXPECT_EQ(label->name, c.label);
    EXPECT_EQ(label->flags, c.flags);
    EXPECT_EQ(label->save_offset, c.offset);
    EXPECT_EQ(label->value, c.value);
    EXPECT_EQ(label->height, hv_f(c.height));
  }
  EXPECT_FALSE(world.name_label(CharRef::member(9)));
  EXPECT_FALSE(world.name_label(CharRef::npc(30)));
}

TEST(HostViews, ThePendingArrivalForTheHost) {
  WorldState world = hv_world();
  EXPECT_FALSE(world.arrival_info());

  world.set_pending_arrival(CharRef::member(5));
  auto info = world.arrival_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->code, 0x01000005u);
  ASSERT_TRUE(info->label);
  EXPECT_EQ(info->label->name, "\x83\x8A\x83\x93");
  EXPECT_EQ(info->number, 5);

  world.set_pending_arrival(CharRef::scene(3));
  info = world.arrival_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->code, 0x02000003u);
  EXPECT_EQ(info->number, 7);

  // A member who has left the scene keeps its code but has no label or number.
  world.set_pending_arrival(CharRef::member(9));
  info = world.arrival_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->code, 0x01000009u);
  EXPECT_FALSE(info->label);
  EXPECT_FALSE(info->number);
}

TEST(HostViews, ReferencePointsAndThePlayersDistance) {
  WorldState world = hv_world();
  world.party.cast_entries.entries[0].id = 7;
  const ListedObject objects[] = {{8, 12, hv_point(3, 4, 5)}};
  const ObjectSource source = [&](std::int32_t) { return std::span<const ListedObject>(objects); };
  // A registered character stands where the scene has it, unwrapped.
  EXPECT_EQ(world.reference_point(2, 7, source), hv_point(-22999.75f, -22999.75f, 40));
  EXPECT_EQ(world.reference_point(3, 12, source), hv_point(3, 4, 5));
  EXPECT_EQ(world.reference_point(3, 12), std::nullopt);
  EXPECT_EQ(world.reference_point(2, 9, source), std::nullopt);
  EXPECT_EQ(world.reference_point(7, 5, source), std::nullopt);

  struct Case {
    const char* name;
    ps2f::Vec4 point;
    float distance;
  } kCases[] = {
      {"beside the player, height left out", hv_point(1792 + 30, 1924.25f + 40, 900), 50},
      {"across the seam the short way", hv_point(1792 - 48000 + 60, 1924.25f + 80, 0), 100},
      {"the player's own point", hv_point(1792, 1924.25f, 10), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.player_distance(c.point), hv_f(c.distance));
  }
  // Without a follow record the player stands at the world's fallback point.
  world.combat.party_ai.follow_ais.clear();
  world.entry_place.position = hv_point(0, 0, 0);
  EXPECT_EQ(world.player_distance(hv_point(6, 8, 0)), hv_f(10));
}

}  // namespace
}  // namespace tovel::world
