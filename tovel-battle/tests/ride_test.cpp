/*
 * Checks the tables behind the ride and the timer of the party call. The table tests build
 * RideTables from a Combat group or the test kit and then ask the lookups for names, slots, points
 * and ranges, both inside and outside their lists. The party call tests step one PartyCall frame
 * by frame over a save image and a party of two, where the countdown, mode, last type and
 * transition carry over from call to call.
 */
#include "tovel/battle/ride.h"

#include <gtest/gtest.h>

#include <bit>

#include "battle_kit.h"
#include "ride_kit.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/data/libm.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {

Combat ride_group(std::size_t angles) {
  Combat c;
  c.ride_anims = {"RIDE_A", "RIDE_B"};
  c.ride_anims_pg = {"PG_A"};
  c.ride_files = {"moggle0", "moggle1", "moggle2"};
  // Each angle is 100 times its place in the list, so a wrong index would show in the value.
  for (std::size_t i = 0; i < angles; ++i) c.ride_angles.push_back(static_cast<std::int16_t>(100 * (i + 1)));
  c.ride_seek_types = {0, 1, 2};
  c.ride_seek_ranges = {300.0f, 900.0f, 1200.0f};
  c.ride_seek_found = {"found"};
  c.ride_seek_none = {"none"};
  c.ride_seek_cancel = {"cancel"};
  c.ride_seek_near = {"near", "nearer"};
  return c;
}

TEST(RideTables, TheSearchComesFromTheSecondVolumeOn) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::size_t angles;
    bool seek;
  } kCases[] = {{"Saltwhirl", 0, 5, false}, {"Gleamrot", 1, 5, true}, {"the last volume", 3, 5, true},
                {"six angles keep five", 1, 6, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Combat group = ride_group(c.angles);
    const RideTables t = RideTables::from(group, c.volume);
    EXPECT_EQ(t.volume, c.volume);
    // The six-angle case also has 600 at the end, which is dropped.
    EXPECT_EQ(t.angles, (std::array<std::int16_t, 5>{100, 200, 300, 400, 500}));
    EXPECT_EQ(t.anims, group.ride_anims);
    EXPECT_EQ(t.anims_pg, group.ride_anims_pg);
    EXPECT_EQ(t.files, group.ride_files);
    // This has to be an ASSERT, because the lines below read through the optional.
    ASSERT_EQ(t.seek.has_value(), c.seek);
    if (c.seek) {
      EXPECT_EQ(t.seek->types, group.ride_seek_types);
      EXPECT_EQ(t.seek->ranges, group.ride_seek_ranges);
      EXPECT_EQ(t.seek->near, group.ride_seek_near);
      EXPECT_EQ(t.seek->cancel, group.ride_seek_cancel);
    }
  }
}

TEST(RideTables, FewerThanFiveAnglesStopTheProgram) {
  const Combat group = ride_group(4);
  // The death test runs the call in a child process, so the stop does not end the test program;
  // the text is matched against what the child writes to standard error.
  EXPECT_DEATH((void)RideTables::from(group, 1), "ride angles: index 5 past the list's length 4");
}

TEST(RideTables, ThePartySetUpSlotsComeFromTheSaveImage) {
  SaveData save = SaveData::zeroed();
  for (std::size_t set = 1; set <= 4; ++set)
    for (std::size_t position = 0; position < 3; ++position) save.set_u16(8610 + 24 * set + 2 * position, 1);
  // Set 3, position 1 is cleared, so its case expects -1. The cases that find a slot fit 2 x (set
  // - 1) + position: set 2, position 1 gives 3, and set 4, position 2 gives 8.
  save.set_u16(8610 + 24 * 3 + 2 * 1, 0);
  // A negative set is a large unsigned one (-146); a negative position reads nothing (-1).
  struct Case {
    std::int32_t set, position, slot;
  } kCases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {2, 1, 3}, {2, 2, 4},   {3, 1, -1},   {3, 2, 6},
                {4, 2, 8}, {0, 1, -1}, {0, 0, -1}, {5, 0, -146}, {5, 2, -146}, {4, 3, -1}, {-1, 0, -146},
                {2, -1, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.set << "/" << c.position);
    EXPECT_EQ(save_party_slot(save, static_cast<std::uint32_t>(c.set), c.position), c.slot);
  }
}

TEST(RideTables, LookupsAnswerEmptyOutsideTheirLists) {
  const RideTables t = testkit::ride_tables(2);
  struct Case {
    std::int32_t index;
    std::string_view anim, model;
  } kCases[] = {{0, "RIDE_st0", "moggle0"}, {2, "RIDE_st1", "moggle2"}, {3, "RIDE_id1", ""},
                {-1, "", ""},               {7, "", ""},                {0x7FFFFFFF, "", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    // The animation index is narrowed to 16 bits, so 0x7FFFFFFF arrives here as -1, while the
    // model lookup gets the full value.
    EXPECT_EQ(ride::anim_name(t, static_cast<std::int16_t>(c.index)), c.anim);
    EXPECT_EQ(ride::model_name(t, c.index), c.model);
  }
  EXPECT_EQ(ride::anim_name(RideTables{}, 0), "");
}

TEST(RideTables, TheDigitClipTakesTheMoggleNumber) {
  RideTables t = testkit::ride_tables(2);
  t.anims_pg.push_back("SHORT07");
  // The character at index 7 is replaced. Number 0 keeps the digit 0; the others fit '0' + number
  // + 1, so 8 gives 9, 9 gives the colon after it, and 200 gives byte 249, which is not ASCII and
  // comes out as the UTF-8 replacement character. SHORT07 has only seven characters, so it is
  // returned unchanged. State 0x8002 is outside the list and is not taken as 2.
  struct Case {
    std::uint16_t state;
    std::int32_t number;
    std::string expected;
  } kCases[] = {{2, 0, "ANM_mgr0st1"},  {2, 1, "ANM_mgr2st1"},  {2, 2, "ANM_mgr3st1"},
                {6, 8, "ANM_mgr9walk"}, {6, 9, "ANM_mgr:walk"}, {0, 200, "ANM_mgr\xef\xbf\xbd" "st0"},
                {0, -1, "ANM_mgr0st0"}, {7, 4, "SHORT07"},      {8, 1, ""},
                {0x8002, 1, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.state << "/" << c.number);
    EXPECT_EQ(ride::layer_name(t, c.state, c.number), c.expected);
  }
}

TEST(RideTables, SidePointsStandAroundTheHeading) {
  constexpr auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const std::array<std::int16_t, 5> offsets{0, 0x4000, -0x4000, 0x2000, 0x7000};
  const ps2f::Vec4 centre{f(100.0f), f(200.0f), f(30.0f), f(1.0f)};
  // Indexes 5 and 99 are past the five offsets and add no turn.
  struct Case {
    std::uint32_t index;
    std::int16_t turn;
  } kCases[] = {{0, 0}, {1, 0x4000}, {2, -0x4000}, {4, 0x7000}, {5, 0}, {99, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    const std::uint32_t heading = f(0.5f);
    const ps2f::Vec4 p = ride::side_point(centre, offsets, heading, c.index);
    // The sum is cut back to 16 bits, so a heading and offset that pass 0x7FFF together wrap round
    // to a negative angle.
    const auto angle = static_cast<std::int16_t>(radians_to_angle(heading) + c.turn);
    const std::uint32_t r = angle_to_radians(angle);
    EXPECT_EQ(p.x, ps2f::add(centre.x, ps2f::mul(f(150.0f), libm::sinf(r))));
    EXPECT_EQ(p.y, ps2f::add(centre.y, ps2f::neg(ps2f::mul(f(150.0f), libm::cosf(r)))));
    EXPECT_EQ(p.z, centre.z);
    EXPECT_EQ(p.w, centre.w);
  }
  // Heading 0, no offset: straight south of the centre by 150.
  EXPECT_EQ(ride::side_point({}, offsets, 0, 0), (ps2f::Vec4{0, f(-150.0f), 0, 0}));
}

TEST(RideTables, ChargeRangesFollowTheSearchMap) {
  RideTables t = testkit::ride_tables(2);
  // Two different fallbacks are tested. A number outside this map, 4 or -1, gets the range of type
  // 0, which is 150; a type outside the ranges, 5 or -1, gets 0.
  t.seek->types = {0, 1, 5, -1};
  struct Case {
    std::int32_t number;
    float range;
  } kCases[] = {{0, 150.0f}, {1, 400.0f}, {2, 0.0f}, {3, 0.0f}, {4, 150.0f}, {-1, 150.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ride::charge_range(t, c.number), std::bit_cast<std::uint32_t>(c.range));
  }
  EXPECT_EQ(ride::charge_range(testkit::ride_tables(0), 0), 0u);
  t.seek->ranges.clear();
  EXPECT_EQ(ride::charge_range(t, 9), 0u);
}

// Characters 0 and 2 fill the two taken places, which leaves character 1 in reserve for the last
// test.
class PartyCallTest : public ::testing::Test {
 protected:
  Tables tables = testkit::tables();
  SaveData save = SaveData::zeroed();
  Party party{{Slot{0}, Slot{1}, std::nullopt}, {0, 2, Party::kNoId}, 2};
  PartyCall call;
};

TEST_F(PartyCallTest, FiresOnceOnTheFortyFirstTypeOneFrame) {
  save.set_u8(26483, 9);
  ASSERT_FALSE(party_call_step(call, tables, save, party, 1, 0, 0).fired);
  EXPECT_EQ(call.countdown, 60);
  EXPECT_EQ(call.mode, 2u);
  std::vector<int> fired;
  for (int frame = 1; frame <= 200; ++frame) {
    const PartyCallAnswer a = party_call_step(call, tables, save, party, 1, 1, 0);
    EXPECT_EQ(a.mode_byte, 9);
    if (a.fired) fired.push_back(frame);
  }
  // The countdown starts at 60 and loses one a frame, so frame 41 is the first to leave it below
  // 20, at 19. It then runs down to 0 and stays there without firing again.
  EXPECT_EQ(fired, std::vector<int>{41});
  EXPECT_EQ(call.countdown, 0);
  EXPECT_EQ(call.transition, 1);
  EXPECT_EQ(call.last_type, 0);
}

TEST_F(PartyCallTest, HoldsResetsAndTransitions) {
  // A held frame does not count; a lone member, or an inactive tracker, resets the count.
  (void)party_call_step(call, tables, save, party, 1, 2, 0);
  // The last argument holds every second frame, so 15 of the 30 count and 60 falls to 45.
  for (int i = 0; i < 30; ++i) (void)party_call_step(call, tables, save, party, 1, 1, i % 2);
  EXPECT_EQ(call.countdown, 45);
  Party alone = party;
  alone.count = 1;
  (void)party_call_step(call, tables, save, alone, 1, 1, 0);
  EXPECT_EQ(call.countdown, 60);
  // The transition is preset to 9, a value no listed change gives, so the row with type 7 shows
  // that an unknown type leaves it alone, though last_type still takes the 7.
  struct Case {
    std::uint16_t last;
    std::int32_t type;
    std::uint16_t transition;
  } kCases[] = {{2, 0, 5}, {1, 0, 0}, {0, 1, 1}, {2, 1, 2}, {1, 2, 3}, {0, 2, 4}, {1, 7, 9}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.last << " -> " << c.type);
    call.last_type = c.last;
    call.transition = 9;
    (void)party_call_step(call, tables, save, party, 0, c.type, 0);
    EXPECT_EQ(call.transition, c.transition);
    EXPECT_EQ(call.last_type, static_cast<std::uint16_t>(c.type));
  }
  // Bytes 8 to 10 become modes 1 to 3; the neighbours 7 and 11 must give 0.
  for (std::uint8_t m : {0, 7, 8, 10, 11}) {
    save.set_u8(26483, m);
    (void)party_call_step(call, tables, save, party, 0, 0, 0);
    EXPECT_EQ(call.mode, m >= 8 && m <= 10 ? m - 7u : 0u);
  }
}

TEST_F(PartyCallTest, AnActiveTrackerCatchesTheReserveUpFirst) {
  testkit::PlayEventLog log;
  save.set_u32(kJoinedBits, 0b111);
  save.set_u32(kPresentBits, 0b111);
  for (std::uint32_t pc = 0; pc < 3; ++pc) {
    Param p = testkit::sample_param(pc);
    // All three characters get the same experience, so only their place in the party can make a
    // difference. The reserve's level costs 1000 and leaves 500, while fighter 2 keeps 1500.
    p.head.exp = 1500;
    p.store(save, pc);
  }
  const std::int16_t before = Param::load(save, 1).head.level;
  (void)party_call_step(call, tables, save, party, 0, 0, 0);
  EXPECT_EQ(Param::load(save, 1).head.level, before);
  (void)party_call_step(call, tables, save, party, 1, 0, 0);
  // Characters 0 and 2 fight; 1 waits in reserve and gains its level.
  EXPECT_EQ(Param::load(save, 1).head.level, before + 1);
  EXPECT_EQ(Param::load(save, 1).head.exp, 500);
  EXPECT_EQ(Param::load(save, 2).head.exp, 1500);
  EXPECT_EQ(log.take().size(), 1u);
}

}  // namespace
}  // namespace tovel::battle
