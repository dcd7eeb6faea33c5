// Positional and looping sound effects: the bytes each request queues for port 0, the
// loop ids they share, and the distance, pan and rear arithmetic.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "plan_text.h"
#include "test_driver.h"
#include "tovel/audio/se_messages.h"

namespace tovel::audio {
namespace {


// 45 rows of program 1 on channel 2 at key 60, velocity 100, range 256; row 5 plays on
// the first volume only.
test::MadeDriver driver_for(unsigned volume = 0) {
  return test::make_driver({}, volume, [](SoundTable& t) {
    t.se.assign(45, test::se_row(1, 2, 60, 100));
    t.se[5] = test::se_row(0x81, 2, 60, 100);
  });
}

std::string queued(SoundDriver& d) {
  std::string s = fmt::format("{:02X}", fmt::join(test::state(d).se_queue, " "));
  test::state(d).se_queue.clear();
  return s;
}

Listener ear_at_origin() { return {.pos = test::point(0, 0), .view = test::point(1, 0), .kind = 0}; }

TEST(SeOps, PositionalEffectsPlayByDistance) {
  struct Case {
    const char* name;
    std::uint64_t row;
    unsigned volume;
    std::optional<std::int8_t> note;
    std::optional<Listener> ear;
    ps2f::Vec4 pos;
    const char* bytes;
  } kCases[] = {
      {"no listener: row velocity, centre", 0, 0, {}, {}, test::point(9000, 0), "C2 01 F9 01 02 3F 00 FD 10 02 3C 00 64 00"},
      {"at the ear: capped by the row", 0, 0, {}, ear_at_origin(), test::point(0, 0), "C2 01 F9 01 02 3F 00 FD 10 02 3C 00 64 00"},
      {"at 5000 of 5500", 0, 0, {}, ear_at_origin(), test::point(5000, 0), "C2 01 F9 01 02 3F 00 FD 10 02 3C 00 32 00"},
      {"beyond 5500", 0, 0, {}, ear_at_origin(), test::point(5501, 0), ""},
      {"its own note", 0, 0, std::int8_t{70}, {}, test::point(0, 0), "C2 01 F9 01 02 3F 00 FD 10 02 46 00 64 00"},
      {"a negative note", 0, 0, std::int8_t{-1}, {}, test::point(0, 0), ""},
      {"first volume only, on it", 5, 0, {}, {}, test::point(0, 0), "C2 01 F9 01 02 3F 00 FD 10 02 3C 00 64 00"},
      {"first volume only, elsewhere", 5, 1, {}, {}, test::point(0, 0), ""},
      {"no such row", 45, 0, {}, {}, test::point(0, 0), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = driver_for(c.volume);
    m.driver->se_3d(c.row, c.pos, c.note, c.ear);
    EXPECT_EQ(queued(*m.driver), c.bytes);
  }
}

TEST(SeOps, ASourceBehindIsBentAndOneAtTheSideIsNot) {
  struct Case {
    const char* name;
    ps2f::Vec4 pos;
    bool rear;
  } kCases[] = {
      {"behind", test::point(-100, 0), true}, {"left", test::point(0, 100), false}, {"right", test::point(0, -100), false},
      {"ahead", test::point(100, 0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pan_and_rear(c.pos, ear_at_origin()).rear, c.rear);
    auto m = driver_for();
    m.driver->se_3d(0, c.pos, {}, ear_at_origin());
    EXPECT_EQ(queued(*m.driver).find("F9 02 02 78 3F") != std::string::npos, c.rear);
  }
  EXPECT_EQ(pan_and_rear(test::point(100, 0), ear_at_origin()).pan, 63);
  // A listener of kind 1 hears a source straight on its axis at the centre.
  Listener one = ear_at_origin();
  one.kind = 1;
  one.view = test::point(0, 1);
  EXPECT_EQ(pan_and_rear(test::point(100, 0), one), (PanRear{63, false}));
}

TEST(SeOps, LoopsShareEightIdsAndStopByTheirHandle) {
  auto m = driver_for();
  SoundDriver& d = *m.driver;
  d.se_loop_on(0, test::point(0, 0), {});
  EXPECT_EQ(d.se_loop, 0u);
  EXPECT_EQ(queued(d), "C2 01 F9 01 02 3F 00 FD 10 02 3C 00 7F 00");
  // Not forgotten, the loop is stopped again by the next request.
  d.se_loop_off(0, false);
  EXPECT_EQ(queued(d), "FD 10 02 3C 00 00 00");
  EXPECT_EQ(test::state(d).driver.tobj_ids[0], 0xFF);
  d.se_loop_off(0, true);
  EXPECT_EQ(queued(d), "FD 10 02 3C 00 00 00");
  EXPECT_EQ(d.se_loop, kNoLoop);
  d.se_loop_off(0, true);
  EXPECT_EQ(queued(d), "");

  test::state(d).driver.tobj_ids = {0, 1, 2, 3, 4, 5, 6, 7};
  d.se_loop_on(0, test::point(0, 0), {});
  EXPECT_EQ(d.se_loop, kNoLoop);
  EXPECT_EQ(queued(d), "");
  d.se_loop_off(0, false);
  EXPECT_EQ(queued(d), "");
}

// A row's negative key: the plain effect plays it as 0, the positional and looping ones
// by its low seven bits, and the loop's key-off names the key it was started on.
TEST(SeOps, ANegativeRowKeyIsClampedOnlyByThePlainEffect) {
  struct Case {
    const char* name;
    std::int8_t key;
    std::function<void(SoundDriver&)> request;
    const char* bytes;
  } kCases[] = {
      {"Se at -2", -2, [](SoundDriver& d) { d.se(0); }, "C2 01 92 00 64"},
      {"Se3d at -2", -2, [](SoundDriver& d) { d.se_3d(0, test::point(0, 0), {}, {}); },
       "C2 01 F9 01 02 3F 00 FD 10 02 7E 00 64 00"},
      {"Se3d at -128", -128, [](SoundDriver& d) { d.se_3d(0, test::point(0, 0), {}, {}); },
       "C2 01 F9 01 02 3F 00 FD 10 02 00 00 64 00"},
      {"SeLoopOn and SeLoopOff at -2", -2,
       [](SoundDriver& d) {
         d.se_loop_on(0, test::point(0, 0), {});
         d.se_loop_off(0, true);
       },
       "C2 01 F9 01 02 3F 00 FD 10 02 7E 00 7F 00 FD 10 02 7E 00 00 00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = test::make_driver({}, 0, [&](SoundTable& t) { t.se.assign(45, test::se_row(1, 2, c.key, 100)); });
    c.request(*m.driver);
    EXPECT_EQ(queued(*m.driver), c.bytes);
  }
}

TEST(SeOps, TheObjectLoopStartsOnceAndFollowsItsSource) {
  auto m = driver_for();
  SoundDriver& d = *m.driver;
  const std::uint32_t one = 0x3F800000;
  d.tobj_se_loop(test::point(0, 0), one, ear_at_origin());
  EXPECT_EQ(queued(d), "");
  d.tobj_se_loop_start();
  EXPECT_EQ(queued(d), "C2 01 FD 10 02 3C 00 7F 00 FD 00 02 3C 00 00 00");
  d.tobj_se_loop_start();
  EXPECT_EQ(queued(d), "");
  d.tobj_se_loop(test::point(0, 0), one, ear_at_origin());
  EXPECT_EQ(queued(d), "FD 01 02 3C 00 3F 00 FD 00 02 3C 00 7F 00");
  // Out of range it goes silent; behind, it is bent, and the console sine of -pi leaves
  // the pan a step short of the centre.
  d.tobj_se_loop(test::point(-20000, 0), one, ear_at_origin());
  EXPECT_EQ(queued(d), "FD 01 02 3C 00 3E 00 FD 02 02 3C 00 78 3F FD 00 02 3C 00 00 00");
}

TEST(SeOps, WithTooFewRowsTheObjectLoopDoesNothing) {
  auto m = test::make_driver({}, 0, [](SoundTable& t) { t.se.assign(44, test::se_row(1, 2, 60, 100)); });
  m.driver->tobj_se_loop_start();
  EXPECT_EQ(queued(*m.driver), "");
  EXPECT_FALSE(test::state(*m.driver).driver.tobj_ready);
}

}  // namespace
}  // namespace tovel::audio
