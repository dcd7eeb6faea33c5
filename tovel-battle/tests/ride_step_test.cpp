/*
 * Runs the ride code against a fake host that keeps the events raised and counts calls by
 * operation number, so a test can check both what the ride did and what it asked for. Most tests
 * build a ride from one volume's tables, set fields by hand to reach a state, call ride::step for
 * one or many frames, and read back flags, motion and events. Volume 0 serves as the plain ride
 * and volume 2 as the full one. The last test replays a fixed script and compares its transcript
 * with a golden file.
 */
#include "tovel/battle/ride_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "battle_kit.h"
#include "ride_kit.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::FakeRideHost;

constexpr ps2f::Vec4 kStart{f32(200.0f), f32(-300.0f), 0, f32(1.0f)};

// Holds the tables and the host that a step needs beside the ride, so each case can start from an
// untouched set. Events raised by the making are cleared, and a test then sees just what its own
// steps raise. The host's call counts are not cleared here.
struct Ride {
  RideTables kind;
  FakeRideHost host;
  MoggleRide ride;
  explicit Ride(std::uint8_t volume, std::int32_t number = 0) : kind(testkit::ride_tables(volume)) {
    Mt19937 random;
    ride = ride::make(kind, number, kStart, {0, 0, 0, f32(1.0f)}, host, random);
    host.events.clear();
  }
};

// Mode 1 is the rider's mode and mode 0 is outside it; several answers below depend on that.
RiderInput stick(std::int32_t magnitude, std::uint32_t mode = 1) {
  RiderInput in;
  in.stick = magnitude;
  in.settings.mode = mode;
  return in;
}

TEST(RideMake, DrawsOnceRegistersAndSetsTheStandingClips) {
  const RideTables kind = testkit::ride_tables(2);
  FakeRideHost host;
  std::vector<std::string> log;
  host.log = &log;
  testkit::ScriptedRand random({0x12345678u});
  const MoggleRide r = ride::make(kind, 1, kStart, {1, 2, 3, 4}, host, random);
  // The single draw, shifted right by three, becomes the starting frame: 0x12345678 gives
  // 0x2468ACF, and the plain ride's 8 below gives 1.
  EXPECT_EQ(r.frame, 0x12345678u >> 3);
  EXPECT_EQ(r.position, kStart);
  EXPECT_EQ(r.move, (ps2f::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(r.motion, 2);
  EXPECT_EQ(r.previous_motion, 0xFFFF);
  EXPECT_EQ(r.idle, 440);
  EXPECT_EQ(r.base_scale, f32(60.0f));
  EXPECT_EQ(r.charge_countdown, 10);
  EXPECT_EQ(r.charge_range, f32(150.0f));
  EXPECT_EQ(r.contact.line_height, f32(125.0f));
  EXPECT_EQ(r.contact.look_ahead, f32(100.0f));
  EXPECT_EQ(r.anim_speeds, (std::array<std::uint16_t, 2>{256, 256}));
  EXPECT_EQ(r.full_ride, 1);
  ASSERT_EQ(log.size(), 4u);
  // Floats are logged as hexadecimal patterns: 42fa0000 is the line height 125 and 43160000 the
  // charge range 150.
  EXPECT_EQ(log[0], "5 ffffffff 40000001 1000000 42fa0000 1 43160000");
  EXPECT_EQ(log[1], "15 0 'RIDE_st1'");
  EXPECT_EQ(log[2], "15 1 'ANM_mgr2st1'");
  EXPECT_EQ(host.event_kinds(), (std::vector<std::uint8_t>{7}));

  // The plain ride looks lower, has no range and makes no announcement.
  const RideTables plain = testkit::ride_tables(0);
  FakeRideHost quiet;
  testkit::ScriptedRand one({8});
  const MoggleRide p = ride::make(plain, 1, kStart, {}, quiet, one);
  EXPECT_EQ(p.frame, 1u);
  EXPECT_EQ(p.contact.line_height, f32(100.0f));
  EXPECT_EQ(p.charge_range, 0u);
  EXPECT_EQ(p.full_ride, 0);
  EXPECT_TRUE(quiet.events.empty());
}

TEST(RideDrive, TheStickRespondsInSteps) {
  // Below 64 the stick is ignored. From there the cases fit 32 + 1.5 x (m - 64), cut to a whole
  // number: 65 gives 33 and 127 gives 32 + 94 = 126. The ramp meets the stick's own value at 128,
  // and 255 comes back unchanged.
  struct Case {
    std::int32_t magnitude, response;
  } kCases[] = {{-5, 0}, {0, 0}, {63, 0}, {64, 32}, {65, 33}, {127, 126}, {128, 128}, {255, 255}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.magnitude);
    EXPECT_EQ(ride::stick_response(c.magnitude), c.response);
    Ride r(0);
    ride::step(r.ride, r.host, r.kind, stick(c.magnitude));
    EXPECT_EQ((r.ride.flags & kRideMoving) != 0, c.response != 0);
  }
  // A stopped Moggle reads no stick.
  Ride stopped(0);
  RiderInput in = stick(200);
  in.settings.stop = 1;
  ride::step(stopped.ride, stopped.host, stopped.kind, in);
  EXPECT_EQ(stopped.ride.flags & (kRideMoving | kRideStopped), kRideStopped);
}

TEST(RideDrive, WalkingNeverGoesPastTheCapAndRunningUsesTheBaseScale) {
  for (std::int32_t m = 64; m <= 240; m += 4) {
    SCOPED_TRACE(m);
    Ride r(0);
    ride::step(r.ride, r.host, r.kind, stick(m));
    EXPECT_TRUE(ps2f::le(r.ride.speed_factor, f32(1.3f)));
    EXPECT_EQ(r.ride.flags & kRideRunning, 0);
  }
  Ride fast(0);
  ride::step(fast.ride, fast.host, fast.kind, stick(241));
  EXPECT_NE(fast.ride.flags & kRideRunning, 0);
  // About 56.7. The expected value goes through the same ps2f operations because the comparison is
  // on exact bits, and multiplying before dividing could round differently.
  EXPECT_EQ(fast.ride.speed, ps2f::mul(f32(60.0f), ps2f::div(ps2f::from_i32(241), f32(255.0f))));
  // The rider's own limits grow the speed outside the rider's mode of the full ride.
  Ride limited(2);
  RiderInput in = stick(200, 0);
  in.has_limits = true;
  // The first limit times the speed factor is the first frame's speed, and the second limit is the
  // ceiling: five more frames leave the speed at exactly 3.
  in.limits = {f32(2.0f), f32(3.0f), f32(0.5f), 0};
  ride::step(limited.ride, limited.host, limited.kind, in);
  EXPECT_EQ(limited.ride.speed, ps2f::mul(f32(2.0f), limited.ride.speed_factor));
  for (int i = 0; i < 5; ++i) ride::step(limited.ride, limited.host, limited.kind, in);
  EXPECT_EQ(limited.ride.speed, f32(3.0f));
}

TEST(RideAnimate, AnIdleMoggleTurnsToItsVariationAfter451Frames) {
  Ride r(0);
  r.ride.motion = 0;
  r.ride.previous_motion = 0;
  r.ride.idle = 0;
  r.ride.flags = kRideIdle;
  const RiderInput still = stick(0);
  for (int frame = 1; frame <= 450; ++frame) ride::animate(r.ride, r.host, r.kind, still);
  // The count may reach 450 without a change; the call after that switches the motion to 1 and
  // starts the count again from 0.
  EXPECT_EQ(r.ride.motion, 0);
  EXPECT_EQ(r.ride.idle, 450);
  ride::animate(r.ride, r.host, r.kind, still);
  EXPECT_EQ(r.ride.motion, 1);
  EXPECT_EQ(r.ride.idle, 0);
}

TEST(RideAnimate, StartingStoppingAndRunningChangeTheState) {
  // In the rider's mode walking is motion 6 and running is 5. Outside it walking is 5 as well, so
  // a ride already in 5 stays there. With neither the moving nor the idle flag set, 6 goes back to
  // 2.
  struct Case {
    const char* name;
    std::uint16_t motion;
    std::uint8_t flags;
    std::uint32_t mode;
    std::uint16_t after;
  } kCases[] = {
      {"starting to walk", 2, kRideIdle | kRideMoving, 1, 6},
      {"starting outside the rider's mode", 2, kRideIdle | kRideMoving, 0, 5},
      {"stopping", 6, 0, 1, 2},
      {"running", 6, kRideMoving | kRideRunning, 1, 5},
      {"walking again", 5, kRideMoving, 1, 6},
      {"walking outside the rider's mode", 5, kRideMoving, 0, 5},
      {"the variation played out", 3, kRideIdle, 1, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r(2);
    r.ride.motion = c.motion;
    r.ride.flags = c.flags;
    r.ride.end_flags = c.motion == 3 ? 1 : 0;
    ride::animate(r.ride, r.host, r.kind, stick(0, c.mode));
    EXPECT_EQ(r.ride.motion, c.after);
  }
}

TEST(RideDust, TheGroundChoosesTheDust) {
  // Two rows repeat another with the low four bits of each byte changed, 0x71c2e3 for 0x70c0e0 and
  // 0x4c4f4a for 0x404040, and must get the same answer. An empty kind means that no event is
  // raised.
  struct Case {
    std::uint32_t ground;
    std::optional<std::uint32_t> kind;
  } kCases[] = {{0x70c0e0, std::nullopt}, {0x71c2e3, std::nullopt}, {0x404040, 4}, {0x4c4f4a, 4},
                {0xe0e0e0, 4},           {0x123456, 133},         {0x60b0d0, std::nullopt}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ground);
    Ride r(0);
    r.host.ground_override = c.ground;
    // The last argument is a mask of legs: 15 is all four, and the 3 used below is the two front
    // ones.
    ride::dust(r.ride, r.host, 0, 15);
    EXPECT_EQ(r.host.calls[19], 4u) << "one draw a leg, dust or not";
    if (!c.kind) {
      EXPECT_TRUE(r.host.events.empty());
      continue;
    }
    ASSERT_EQ(r.host.events.size(), 1u);
    const RideEvent& e = r.host.events[0];
    EXPECT_EQ(e.kind, 5);
    EXPECT_EQ(e.points.size(), 4u);
    EXPECT_EQ(e.words, (std::vector<std::uint32_t>{f32(3.0f), f32(1.0f), 37, *c.kind, 0}));
  }
  // Two front legs; the lift is 0.1 x 0.075 x 60 x (10 - r mod 5).
  Ride front(0);
  front.host.ground_override = 0x404040;
  // The factors before the bracket make 0.45, so a remainder of 0 lifts a point by 4.5 and a
  // remainder of 4 by 2.7.
  ride::dust(front.ride, front.host, 0, 3);
  ASSERT_EQ(front.host.events.size(), 1u);
  EXPECT_EQ(front.host.events[0].points.size(), 2u);
  EXPECT_EQ(front.host.events[0].words[2], 35u);
}

TEST(RideSay, NamesAreExpandedBeforeTheTextIsCut) {
  const std::string kanji = "\x88\x9f";  // one double-byte character
  // The limit of 79 bytes applies after expansion, and a double-byte character is kept whole or
  // dropped. In the row starting with x, 78 bytes are used and two more would make 80, so the text
  // ends there. With 77 bytes before it the character just fits, and the z is cut.
  struct Case {
    const char* name;
    std::string text, who, expected;
  } kCases[] = {
      {"a short name", "#a found it", "Mog", "Mog found it"},
      {"a lone #", "#b and # and #", "X", "#b and # and #"},
      {"a name at the end", "go #a", "Pip", "go Pip"},
      {"a long name cut at 79", "#a!", std::string(100, 'n'), std::string(79, 'n')},
      {"a double-byte character is not split", "x#a", std::string(77, 'n') + kanji + kanji,
       "x" + std::string(77, 'n')},
      {"a double-byte character that fits", "#a", std::string(77, 'n') + kanji + "z", std::string(77, 'n') + kanji},
      {"a trail byte like 'a' after '#'-free text", kanji + "a", "Q", kanji + "a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = ride::expand_message(c.text, c.who);
    EXPECT_EQ(out, c.expected);
    EXPECT_LE(out.size(), MoggleRide::kMessageBytes);
  }
}

TEST(RideSay, RowsComeFromTheMoggleColumnAndTheHostNamesIt) {
  // The ride's number selects the wording within a row: row 1 reads "Mog1 sees nothing" for number
  // 1 here and "Nothing near" for number 0 in the charge test.
  Ride r(2, 1);
  ride::say(r.kind, r.ride, r.host, 1, std::nullopt);
  EXPECT_EQ(r.ride.message, "Mog1 sees nothing");
  EXPECT_EQ(r.ride.message_byte, 1);
  EXPECT_NE(r.ride.flags & kRideMessage, 0);
  ride::say(r.kind, r.ride, r.host, 0, "food_a");
  EXPECT_EQ(r.ride.message, "Found food_a");
  // Outside the row, and without a search, the text is empty.
  r.ride.message_index = 7;
  ride::say(r.kind, r.ride, r.host, 0, "x");
  EXPECT_EQ(r.ride.message, "");
  Ride plain(0);
  ride::say(plain.kind, plain.ride, plain.host, 0, "x");
  EXPECT_EQ(plain.ride.message, "");
  EXPECT_EQ(plain.host.calls[23], 0u);
}

TEST(RideCharge, ArmsReSeeksAndDisarmsWithItsMessages) {
  Ride r(2);
  RiderInput press = stick(0);
  // The same press arms a ride that is not armed and calls off one that is armed and standing, so
  // it serves both halves of the test.
  press.settings.buttons = 0x10;
  const RiderInput idle = stick(0);
  // Armed at the nearest food (the second): row 0 with its name, mode 40 and countdown 20.
  ride::step(r.ride, r.host, r.kind, press);
  EXPECT_NE(r.ride.flags & kRideArmed, 0);
  EXPECT_EQ(r.ride.charge_mode, 40);
  EXPECT_EQ(r.ride.charge_countdown, 20);
  EXPECT_EQ(r.ride.charge_name, "food_b");
  ASSERT_FALSE(r.host.events.empty());
  EXPECT_EQ(r.host.events.back().kind, 8);
  EXPECT_EQ(r.host.events.back().text, "food_b found it!");
  // It stands out the countdown, then runs at the food until it is within range.
  int frames = 0;
  // The bound of 400 turns a charge that does not arrive into a failed expectation instead of an
  // endless loop.
  while ((r.ride.flags & kRideArmed) && frames < 400) {
    ride::step(r.ride, r.host, r.kind, idle);
    ++frames;
  }
  EXPECT_LT(frames, 400);
  EXPECT_EQ(r.ride.charge_mode, 0);
  EXPECT_EQ(r.host.events.back().text, "At food_b");
  EXPECT_TRUE(ps2f::lt(r.host.distance(r.ride.position, r.host.candidates[1].position), f32(150.0f)));

  // Stick input ends a run but keeps the Moggle armed: it seeks again once the timer is
  // out, and a press while armed calls it off (row 2).
  Ride again(2);
  ride::step(again.ride, again.host, again.kind, press);
  while (again.ride.charge_mode != 1) ride::step(again.ride, again.host, again.kind, idle);
  ride::step(again.ride, again.host, again.kind, stick(200));
  EXPECT_EQ(again.ride.charge_mode, 0);
  EXPECT_EQ(again.ride.charge_timer, 60);
  EXPECT_NE(again.ride.flags & kRideArmed, 0);
  // The interrupted run leaves a timer of 60: after 59 idle frames the mode is still 0, and the
  // sixtieth seeks again and goes straight to mode 1, without the wait that began at 40.
  for (int i = 0; i < 59; ++i) ride::step(again.ride, again.host, again.kind, idle);
  EXPECT_EQ(again.ride.charge_mode, 0);
  ride::step(again.ride, again.host, again.kind, idle);
  EXPECT_EQ(again.ride.charge_mode, 1);
  EXPECT_EQ(again.ride.charge_countdown, 20);
  ride::step(again.ride, again.host, again.kind, idle);
  // The mode is cleared by hand so that the press meets a ride that is armed but not running.
  again.ride.charge_mode = 0;
  ride::step(again.ride, again.host, again.kind, press);
  EXPECT_EQ(again.ride.flags & kRideArmed, 0);
  EXPECT_EQ(again.host.events.back().text, "Never mind");

  // Nothing to charge at: row 1, not armed. The second volume's Moggle never arms.
  Ride empty(2);
  empty.host.candidates.clear();
  ride::step(empty.ride, empty.host, empty.kind, press);
  EXPECT_EQ(empty.ride.flags & kRideArmed, 0);
  EXPECT_EQ(empty.host.events.back().text, "Nothing near");
  Ride second(1);
  ride::step(second.ride, second.host, second.kind, press);
  EXPECT_EQ(second.ride.flags & kRideArmed, 0);
  EXPECT_EQ(second.host.calls[20], 0u);
}

TEST(RideStep, RaisesTheHostEventsInTheirOrder) {
  Ride r(2);
  r.host.zone_answer = 1;
  // This message goes out during the seven frames run first, since they are in the rider's mode,
  // so the frame checked ends with event 6 and not with event 8.
  r.ride.flags |= kRideMessage;
  r.ride.message = "hello";
  // A running Moggle mid-stride: a footstep is due on its first advance.
  RiderInput in = stick(250);
  for (int i = 0; i < 7; ++i) ride::step(r.ride, r.host, r.kind, in);
  r.host.events.clear();
  ride::step(r.ride, r.host, r.kind, in);
  const std::vector<std::uint8_t> kinds = r.host.event_kinds();
  ASSERT_GE(kinds.size(), 7u);
  EXPECT_EQ(std::vector<std::uint8_t>(kinds.begin(), kinds.begin() + 5), (std::vector<std::uint8_t>{1, 0, 2, 2, 3}));
  EXPECT_EQ(r.host.events[2].sub, 0);
  EXPECT_EQ(r.host.events[3].sub, 1);
  EXPECT_EQ(std::ranges::count(kinds, 4), 1);
  EXPECT_EQ(kinds.back(), 6);
  // A message waits for the rider's mode and goes out last.
  Ride m(2);
  m.ride.flags |= kRideMessage;
  m.ride.message = "hello";
  m.ride.message_byte = 3;
  // Outside the rider's mode the flag stays set and the text is kept. The next call, in mode 1,
  // sends it with the message byte as the event's only word.
  ride::step(m.ride, m.host, m.kind, stick(0, 0));
  EXPECT_NE(m.ride.flags & kRideMessage, 0);
  ride::step(m.ride, m.host, m.kind, stick(0, 1));
  EXPECT_EQ(m.ride.flags & kRideMessage, 0);
  EXPECT_EQ(m.host.events.back().kind, 8);
  EXPECT_EQ(m.host.events.back().text, "hello");
  EXPECT_EQ(m.host.events.back().words, (std::vector<std::uint32_t>{3}));
  // The zone byte, or the full ride outside the rider's mode, keeps zones quiet.
  Ride quiet(2);
  quiet.host.zone_answer = 1;
  ride::step(quiet.ride, quiet.host, quiet.kind, stick(0, 0));
  // Operation 2 stays at zero: the host is not even asked about zones, though it is set to answer
  // 1.
  EXPECT_EQ(quiet.host.calls[2], 0u);
}

TEST(RideStep, WallsStopOrSlideTheMoggle) {
  // The full ride stops at the wall at x = 3000; the plain ride slides up to it.
  for (std::uint8_t volume : {0, 2}) {
    SCOPED_TRACE(volume);
    Ride r(volume);
    r.ride.position = {f32(2990.0f), 0, 0, f32(1.0f)};
    r.host.steering = false;
    RiderInput in = stick(250);
    // In numbers, -2.0707963 + 0.5 + pi is pi / 2, where the sine, and so the step in x, is
    // greatest.
    in.stick_angle = f32(-2.0707963f);  // east, after the fake camera's half radian and the half turn
    for (int i = 0; i < 3; ++i) ride::step(r.ride, r.host, r.kind, in);
    EXPECT_TRUE(ps2f::lt(r.ride.position.x, f32(3000.0f)));
  }
  // A Moggle walking into the pillar is pushed round it.
  Ride p(2);
  p.ride.position = {f32(1000.0f), f32(700.0f), 0, f32(1.0f)};
  RiderInput north = stick(200);
  north.stick_angle = f32(-0.5f);
  for (int i = 0; i < 60; ++i) ride::step(p.ride, p.host, p.kind, north);
  EXPECT_GT(p.host.calls[4], 60u);
}

TEST(RideStep, RandomInputNeverTripsTheChecks) {
  Mt19937 seed;
  for (std::uint8_t volume : {0, 1, 2}) {
    // The remainder less one gives numbers from -1 to 3, so a number with no entry in the tables
    // can be ridden too.
    Ride r(volume, static_cast<std::int32_t>(seed.next_u32() % 5) - 1);
    for (int frame = 0; frame < 3000; ++frame) {
      RiderInput in;
      // Raw words are used as they come: the stick may be negative or huge, and the angle and
      // limits can hold patterns that IEEE reads as infinities or NaNs.
      in.stick = static_cast<std::int32_t>(seed.next_u32());
      in.stick_angle = seed.next_u32();
      in.has_limits = seed.next_u32() % 2 == 0;
      in.limits = {seed.next_u32(), seed.next_u32(), seed.next_u32(), seed.next_u32()};
      in.settings = {seed.next_u32() % 3, seed.next_u32(), static_cast<std::uint8_t>(seed.next_u32() % 4 == 0),
                     static_cast<std::uint8_t>(seed.next_u32() % 2), static_cast<std::uint8_t>(seed.next_u32())};
      // On every hundredth frame, the first included, state that the ride otherwise sets itself is
      // overwritten with random values; the frames between let it carry on from there.
      if (frame % 100 == 0) {
        r.ride.motion = static_cast<std::uint16_t>(seed.next_u32());
        r.ride.message_index = static_cast<std::int32_t>(seed.next_u32());
        r.ride.charge_mode = static_cast<std::int32_t>(seed.next_u32() % 50);
      }
      r.host.lock = seed.next_u32() % 3 == 0 ? std::optional<std::uint32_t>(seed.next_u32()) : std::nullopt;
      r.host.steering = seed.next_u32() % 4 == 0;
      ride::step(r.ride, r.host, r.kind, in);
      ASSERT_LE(r.ride.message.size(), MoggleRide::kMessageBytes);
    }
  }
}

TEST(RideScript, TwoThousandFramesMatchTheGoldenTranscript) {
  testkit::RideCoverage seen;
  // Coverage is gathered in the same run as the transcript. Motions are checked from 2 up; the
  // change from 0 to 1 has its own idle test above.
  const std::vector<std::string> lines = testkit::scripted_ride(2000, &seen);
  // The script goes through every state, event and host operation the ride has.
  for (std::size_t m = 2; m < seen.motions.size(); ++m) EXPECT_TRUE(seen.motions[m]) << "motion " << m;
  // Event 7 is the making's, before the first frame.
  for (std::size_t k = 0; k < seen.events.size(); ++k) EXPECT_TRUE(seen.events[k] || k == 7) << "event " << k;
  for (bool mode : seen.charge) EXPECT_TRUE(mode);
  for (std::size_t op = 0; op < seen.calls.size(); ++op) EXPECT_GT(seen.calls[op], 0u) << "operation " << op;
  for (const char* m : {"Found food_b", "Mog1 sees nothing", "Mog1 gives up", "food_b reached"})
    EXPECT_NE(std::ranges::find(seen.messages, m), seen.messages.end()) << m;
  // The second run passes no coverage object, so equality shows that nothing carries over between
  // runs and that gathering coverage does not alter the ride.
  EXPECT_EQ(testkit::scripted_ride(2000), lines) << "a second run gives the same transcript";
  // If the golden file cannot be opened, the list stays empty, the comparison fails and this run's
  // transcript is written out as for any other mismatch.
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/ride_2000.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/ride_2000.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the transcript differs from the golden one; this run's is in " TOVEL_TEST_TMP "/ride_2000.txt";
  }
}

}  // namespace
}  // namespace tovel::battle
