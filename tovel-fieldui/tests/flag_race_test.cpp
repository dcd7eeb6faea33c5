// The Flag Race's conversation a phase at a time over small texts and talks: the fee by
// the money held, the pause list and Quit's second question, the time, the result talks,
// the prizes by the win counters, the wallpapers and the Grand Slam, the resume values and
// the Moggle list's stars.
#include <gtest/gtest.h>

#include "race_rig.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/race_tables.h"
#include "tovel/fieldui/menus/breeder.h"

namespace tovel::fieldui {
namespace flag_race_test {

using namespace tovel::fieldui::testing;

// Money above the cap is cut after the fee: 10000099 - 100 is exactly 9999999, and 0xFFFFFFF0 ends
// there too. The last case also needs an unsigned comparison, since as a signed number it would be
// -16 and be refused.
TEST(FlagRace, TheFeeTakesAHundredFromEnoughMoney) {
  struct Case {
    const char* name;
    std::uint32_t money, after;
    std::int16_t step, argument;
  } kCases[] = {{"150", 150, 50, 4, 7},
                {"exactly 100", 100, 0, 4, 7},
                {"99", 99, 99, 5, 1},
                {"10000099", 10000099, 9999999, 4, 7},
                {"far above", 0xFFFFFFF0u, 9999999, 4, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r(2);
    r.save().set_u32(kRaceMoney, c.money);
    // Phase 2 takes some steps before the question is up; seven are enough to reach phase 3.
    for (int i = 0; i < 7; ++i) r.step();
    EXPECT_EQ(r.ctrl().step, 3);
    EXPECT_EQ(r.line(0), "fee?");
    EXPECT_EQ(r.list().display, 11);
    r.step(r.confirm());
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
    EXPECT_EQ(r.save().u32_at(kRaceMoney), c.after);
    EXPECT_EQ(r.ctrl().step, c.step);
    // The sub counter carries the next phase's argument: 7 after paying and 1 after being refused
    // for lack of money.
    EXPECT_EQ(r.ctrl().sub_counter, c.argument);
    EXPECT_EQ(r.ctrl().window_state, 3);
  }
}

// Saying no and being too poor share phases 5 and 6, and differ in the lines spoken. Neither may
// touch the money.
TEST(FlagRace, ARefusalTalksByItsKindAndGoesBackToTheBreeder) {
  struct Case {
    const char* name;
    std::uint32_t money;
    bool yes;
    const char *first, *second;
  } kCases[] = {{"no", 500, false, "again", ""}, {"poor", 99, true, "poor", "sorry"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r(3);
    r.save().set_u32(kRaceMoney, c.money);
    r.list().cursor_row = c.yes ? 0 : 1;
    r.step(r.confirm());
    EXPECT_EQ(r.ctrl().step, 5);
    r.step();
    EXPECT_EQ(r.ctrl().step, 5);  // the window is still closing
    r.closed();
    r.step();
    EXPECT_EQ(r.ctrl().step, 6);
    EXPECT_EQ(r.line(0), "Breeder");  // the talk partner speaks
    EXPECT_EQ(r.line(1), c.first);
    EXPECT_EQ(r.line(2), c.second);
    EXPECT_EQ(r.save().u32_at(kRaceMoney), c.money);
    ASSERT_TRUE(r.answer());
    EXPECT_EQ(r.ctrl().requested, 27);
    EXPECT_EQ(r.ctrl().step, 0);
  }
}

// The start event carries the Moggle's character number less 145, so the second of town 2, 151,
// gives 6. A town without a list still moves on to phase 21 but sends no start.
TEST(FlagRace, TheChosenMoggleStartsTheRaceByItsRow) {
  struct Case {
    const char* name;
    std::int32_t town;
    std::int16_t row;
    std::int64_t start;  // -1: no start
  } kCases[] = {{"town 2, second", 2, 1, 151 - 145}, {"town 1, first", 1, 0, 0}, {"town 3 unlisted", 3, 0, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r(10);
    r.input.town_index = c.town;
    r.list().cursor_row = 7;
    r.step();
    EXPECT_EQ(r.list().cursor_row, 2);  // clamped into the three
    r.list().cursor_row = c.row;
    r.step();
    EXPECT_EQ(r.line(0), "Moggle");
    EXPECT_EQ(r.line(1), "pick");
    r.step(r.confirm());
    EXPECT_EQ(r.ctrl().step, 12);
    r.closed();
    r.step();
    // The row picked is kept in cursor_column because the yes or no question that follows uses
    // cursor_row for its own answer.
    EXPECT_EQ(r.list().cursor_column, c.row);
    EXPECT_EQ(r.line(0), "go?");
    r.step(r.confirm());  // yes: row 0
    EXPECT_EQ(r.ctrl().step, 20);
    // This event goes out with the answer itself, one step before the start event.
    const FieldUiEvent* partner = r.first_of(21);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->a, 0x05000003);
    r.step();
    EXPECT_EQ(r.ctrl().step, 21);
    const FieldUiEvent* start = r.first_of(31);
    EXPECT_EQ(start != nullptr, c.start >= 0);
    if (start) {
      EXPECT_EQ(start->a, c.start);
    }
  }
}

// Modes 1 and 3 have bit zero set, so cancel pauses the race. With 0 or 2 the same press is
// ignored and no pause event is sent.
TEST(FlagRace, ThePauseListOpensOnlyWithBitZeroOfTheRaceMode) {
  struct Case {
    std::uint8_t mode;
    std::int16_t step;
  } kCases[] = {{1, 22}, {3, 22}, {0, 21}, {2, 21}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.mode));
    RaceRig r(21);
    r.input.race_mode = c.mode;
    r.step(r.cancel());
    EXPECT_EQ(r.ctrl().step, c.step);
    EXPECT_EQ(r.count_kind(event_kind::kPause), c.step == 22 ? 1u : 0u);
  }
  // Without any press, race phase 3 moves the conversation on to the time at phase 30.
  RaceRig r(21);
  r.input.race_mode = 0, r.input.race_phase = 3;
  r.step();
  EXPECT_EQ(r.ctrl().step, 30);
}

TEST(FlagRace, ContinueOrCancelGoesBackToTheRaceAndQuitAsksAgain) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    RaceRig r(22);
    r.ctrl().hold = 1;
    r.step();
    EXPECT_EQ(r.line(0), "paused");
    EXPECT_EQ(r.list().width, 8);
    const std::optional<MenuStep> s = r.step(cancel ? r.cancel() : r.confirm());
    ASSERT_TRUE(s.has_value());
    // Payload 8 selects the continuation and payload 9 is the value handed to it: 0 goes on with
    // the race, 1 quits it and 2 follows a wallpaper's announcement.
    EXPECT_EQ(s->payload[8], 7);  // the breeder's continuation
    EXPECT_EQ(s->payload[9], 0);
    EXPECT_EQ(r.count_kind(event_kind::kResume), 1u);
    EXPECT_EQ(r.ctrl().cover_state, 3);
    r.next();
    // The test stands in for the caller that would run the continuation, passing on the value from
    // the payload. Phase 24 then waits for the window to close before the race phase returns.
    breeder_resume(*r.state, s->payload[9], r.frame);
    EXPECT_EQ(r.ctrl().step, 24);
    EXPECT_EQ(r.ctrl().requested, 88);
    r.closed();
    r.step();
    EXPECT_EQ(r.ctrl().step, 21);
  }
  RaceRig r(22);
  r.step();
  r.list().cursor_row = 1;
  r.step(r.confirm());
  EXPECT_EQ(r.ctrl().step, 25);
  r.closed();
  r.step();
  EXPECT_EQ(r.line(0), "quit?");
  // The question opens on no, so a second confirm pressed too soon does not give up the race.
  EXPECT_EQ(r.list().cursor_row, 1);  // on the second answer
  r.step(r.confirm());                // no
  EXPECT_EQ(r.ctrl().step, 27);
  r.closed();
  r.step();
  EXPECT_EQ(r.ctrl().step, 22);
  EXPECT_EQ(r.list().cursor_row, 1);  // back on Quit
  r.step();
  r.step(r.confirm());
  r.closed();
  r.step();
  r.list().cursor_row = 0;
  r.input.race_mode = 0;
  const std::optional<MenuStep> s = r.step(r.confirm());  // yes
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->payload[9], 1);
  r.next();
  race_resume(*r.state, 1, r.frame);
  EXPECT_EQ(r.ctrl().step, 28);
  EXPECT_EQ(r.count_kind(32), 1u);
  r.input.race_phase = 2;
  // After quitting, a finished race goes straight to the result talk at phase 40, passing over the
  // time and the rankings.
  r.step();
  EXPECT_EQ(r.ctrl().step, 40);
}

// Time counts 30 to the second and 1800 to the minute. 3765 is 2 minutes with 165 left, then 5
// seconds with 15 left, and 15 * 100 / 30 gives 50 hundredths. In mode 2 the given 4000 is ignored
// and zeros are shown.
TEST(FlagRace, TheTimeReadsMinutesSecondsAndHundredths) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t time;
    const char* line;
  } kCases[] = {{"a race", 0, 1800 * 2 + 30 * 5 + 15, "02m05s50"}, {"mode 2", 2, 4000, "00m00s00"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r(30);
    r.input.race_mode = c.mode, r.input.race_time = c.time;
    r.step();
    EXPECT_EQ(r.line(0), "Moggle");  // the race partner speaks
    EXPECT_EQ(r.line(1), "time");
    EXPECT_EQ(r.line(2), c.line);
  }
}

// Places 1 to 3 show the rankings at phase 32 first. Fourth place and mode 2 go directly to the
// talk, even when mode 2 comes with place 1.
TEST(FlagRace, APlaceOnTheRankingsShowsThemBeforeTheResultTalk) {
  struct Case {
    std::uint8_t mode, place;
    std::int16_t step;
  } kCases[] = {{0, 1, 32}, {0, 3, 32}, {0, 4, 40}, {2, 1, 40}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.place));
    RaceRig r(30);
    r.input.race_mode = c.mode, r.input.race_placing = c.place;
    r.step();
    ASSERT_TRUE(r.answer());
    EXPECT_EQ(r.ctrl().step, c.step);
    if (c.step == 32) {
      EXPECT_EQ(r.ctrl().levels.menu_shown, 2);
      EXPECT_EQ(r.ctrl().window_state, 1);
      r.step(r.cancel());
      EXPECT_EQ(r.ctrl().step, 40);
      EXPECT_EQ(r.ctrl().window_state, 3);
    }
  }
}

// The talk is the place's own number, except that a first win in the town uses 8, and mode 2 or a
// place outside the table uses 0. Afterwards a first win leads to the wallpaper at 50, a counter
// already at 3 to talk 5 at 43, and the rest to the prize at 44.
TEST(FlagRace, TheResultTalkGoesByThePlaceAndTheTownsFirstWins) {
  struct Case {
    const char* name;
    std::uint8_t mode, place, first_wins, place_wins;
    std::uint32_t talk;  // result talk at phase 40
    std::int16_t after;  // the phase after 42
    std::uint32_t second_talk;
  } kCases[] = {
      {"first ever first place", 0, 1, 0, 0, 8, 50, 0},
      {"first place again", 0, 1, 1, 1, 1, 44, 0},
      {"fourth first place", 0, 1, 3, 3, 1, 43, 5},
      {"second place", 0, 2, 0, 1, 2, 44, 0},
      {"third place gone", 0, 3, 0, 3, 3, 43, 5},
      {"fourth", 0, 4, 0, 0, 4, 44, 0},
      {"no race", 2, 1, 0, 0, 0, 44, 0},
      {"place 9", 0, 9, 0, 0, 0, 44, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r(40);
    r.input.race_mode = c.mode, r.input.race_placing = c.place;
    r.wins(2, 1, c.first_wins);
    // For first place the counter is already set by the line above, so place_wins is written for
    // second and third place alone.
    if (c.place >= 1 && c.place <= 3 && c.place != 1) r.wins(2, c.place, c.place_wins);
    r.step();
    EXPECT_EQ(r.talk_address(), result_record(c.talk));
    ASSERT_TRUE(r.answer(400));
    EXPECT_EQ(r.ctrl().step, 42);
    // Phase 42 holds for seven steps and leaves on the eighth; the waits at 44, 52, 55 and 57
    // below are also eight steps long.
    for (int i = 0; i < 7; ++i) r.step();
    EXPECT_EQ(r.ctrl().step, 42);
    r.step();
    EXPECT_EQ(r.ctrl().step, c.after);
    if (c.second_talk) {
      EXPECT_EQ(r.talk_address(), result_record(c.second_talk));
    }
  }
}

// A reference is the kind in the high half and the id in the low half, so 1 << 16 | 11 is id 11 of
// kind 1. The counter stops at 3, and from then on the place gives a different prize. Place 0,
// place 4 and town 0 still find a prize but have no counter to raise.
TEST(FlagRace, ThePrizeComesFromTheWinCounters) {
  struct Case {
    const char* name;
    std::int32_t town, place;
    bool counted;
    std::uint8_t before, after;  // the place's counter
    std::int32_t reference;  // -2: no prize
  } kCases[] = {
      {"first first place", 2, 1, true, 0, 1, 1 << 16 | 11},
      {"third first place", 2, 1, true, 2, 3, 1 << 16 | 11},
      {"fourth first place", 2, 1, true, 3, 3, 5 << 16 | 51},
      {"result 0", 3, 0, true, 0, 0, 1 << 16 | 2},
      {"town 1", 1, 2, true, 0, 1, 2 << 16 | 20},
      {"town 0 reads town 1's row", 0, 3, true, 0, 0, 3 << 16 | 30},
      {"no race counts nothing", 4, 1, false, 2, 2, 1 << 16 | 13},
      {"place 4", 2, 4, true, 0, 0, 4 << 16 | 40},
      {"place 5", 2, 5, true, 0, 0, -2},
      {"town 5", 5, 1, true, 0, 0, -2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRig r;
    if (c.place >= 1 && c.place <= 3 && c.town >= 1 && c.town <= 4) r.wins(c.town, c.place, c.before);
    const std::optional<RacePrizeItem> prize = race_prize(*r.state, r.save(), c.town, c.place, c.counted);
    // No prize is mapped to -2 because -1 is itself a reference, the one an empty entry gives.
    EXPECT_EQ(prize ? prize->reference() : -2, c.reference);
    if (c.place >= 1 && c.place <= 3 && c.town >= 1 && c.town <= 4) {
      EXPECT_EQ(r.wins(c.town, c.place), c.after);
    }
  }
  EXPECT_EQ(item(-1, 5).reference(), -1);
}

TEST(FlagRace, ThePrizeGoesToTheGetItemMenuAfterTheCleanUp) {
  struct Case {
    std::uint8_t place;
    std::int32_t reference;
  } kCases[] = {{2, 2 << 16 | 21}, {5, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.place));
    RaceRig r(44);
    r.input.race_mode = 0, r.input.race_placing = c.place;
    for (int i = 0; i < 7; ++i) r.step();
    // The clean-up event must not come early: seven steps leave it unsent and the eighth sends it
    // along with the request for menu 29.
    EXPECT_EQ(r.count_kind(33), 0u);
    r.step();
    EXPECT_EQ(r.count_kind(33), 1u);
    EXPECT_EQ(r.ctrl().race_hold, 1);
    EXPECT_EQ(r.ctrl().cover_state, 1);
    // Place 5 has no prize, yet it takes the same route, with -1 as the item code.
    EXPECT_EQ(r.ctrl().item_words.item_code, c.reference);
    EXPECT_EQ(r.ctrl().requested, 29);
    // List 88 as the parent brings the get-item menu back to the race's conversation.
    EXPECT_EQ(r.ctrl().lists[29].parent, 88);
  }
}

// Wallpaper n sets bit (n - 1) % 32 of the word at 8760 + 4 * ((n - 1) / 32). For 120 that is bit
// 23 of the word at 8772, while 32 and 33 lie on either side of a word's edge.
TEST(FlagRace, AWallpaperIsAnnouncedWithItsNumberAndKept) {
  struct Case {
    std::int32_t wallpaper;
    const char* line;
    std::size_t word;
    std::uint32_t bit;
  } kCases[] = {{1, "wall 1", 8760, 1u}, {32, "wall 32", 8760, 1u << 31}, {33, "wall 33", 8764, 1u}, {120, "wall 120", 8772, 1u << 23}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.wallpaper);
    RaceRig r;
    r.next();
    give_wallpaper(*r.state, r.frame, c.wallpaper);
    EXPECT_EQ(r.line(0), c.line);
    EXPECT_EQ(r.line(1), "got");
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{74});
    EXPECT_EQ(r.save().u32_at(c.word), c.bit);
  }
}

TEST(FlagRace, AFirstFirstPlaceGivesTheTownsWallpaperThenTheGrandSlam) {
  RaceRig r(50);
  r.input.race_mode = 0, r.input.race_placing = 1;
  // Town 2 is being won now and its counter is left at 0, because the prize phase that raises it
  // comes later. Wins in the other three towns complete the Grand Slam.
  r.wins(1, 1, 2), r.wins(3, 1, 1), r.wins(4, 1, 1);
  r.step();
  EXPECT_EQ(r.line(0), "wall 42");
  EXPECT_EQ(r.save().u32_at(8764), 1u << 9);  // wallpaper 42
  EXPECT_EQ(r.ctrl().step, 51);
  std::optional<MenuStep> s;
  // Presses confirm every other step until the announcement hands back its continuation.
  for (int i = 0; i < 200 && !s; ++i) s = r.step(i % 2 == 0 ? r.confirm() : 0);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->payload[9], 2);
  r.next();
  race_resume(*r.state, 2, r.frame);
  EXPECT_EQ(r.ctrl().step, 52);
  EXPECT_EQ(r.ctrl().sub_counter, 0);
  for (int i = 0; i < 8; ++i) r.step();
  EXPECT_EQ(r.ctrl().step, 53);
  r.step();
  EXPECT_EQ(r.ctrl().step, 54);
  EXPECT_EQ(r.talk_address(), result_record(7));
  ASSERT_TRUE(r.answer(400));
  EXPECT_EQ(r.ctrl().step, 55);
  for (int i = 0; i < 8; ++i) r.step();
  EXPECT_EQ(r.ctrl().step, 56);
  // Wallpaper 40 is the Grand Slam's own, given after talk 7 and on top of the town's 42.
  EXPECT_EQ(r.line(0), "wall 40");
  s.reset();
  for (int i = 0; i < 200 && !s; ++i) s = r.step(i % 2 == 0 ? r.confirm() : 0);
  ASSERT_TRUE(s.has_value());
  r.next();
  race_resume(*r.state, 2, r.frame);
  EXPECT_EQ(r.ctrl().step, 57);
  for (int i = 0; i < 8; ++i) r.step();
  EXPECT_EQ(r.ctrl().step, 60);
  r.step();
  EXPECT_EQ(r.talk_address(), result_record(6));
  EXPECT_EQ(r.ctrl().step, 43);
}

// Towns 1 and 3 with the present win make three, and town 4 is still missing, so phase 53 skips
// the Grand Slam's talk and wallpaper.
TEST(FlagRace, TwoTownsWonBeforeGoStraightToThePrizeTalk) {
  RaceRig r(53);
  r.wins(1, 1, 1), r.wins(3, 1, 1);
  r.step();
  EXPECT_EQ(r.ctrl().step, 60);
}

// Nine stars are drawn, three ratings for each of three Moggles, with columns 76 apart and rows 20
// apart. Star 7 is the third row's middle rating: its x is c + 396 + 76 + 28 and its y is 178 + 2
// * 20 = 218. The cell is the rating itself, and it also shifts x.
TEST(FlagRace, TheMoggleListDrawsEachRatingAtItsOffset) {
  RaceRig r(10);
  r.step();
  r.list().cursor_row = 1;
  flag_race_draw(*r.state, r.frame);
  const float c = -7.0f * (24 + 2);
  const Bytes& labels = r.ctrl().layers.texts[6];
  // The size has to be checked first, since the next line builds an iterator 48 bytes in.
  ASSERT_GE(labels.size(), 48u);
  EXPECT_EQ(Bytes(labels.begin() + 48, labels.end()), text_bytes("heads"));
  const std::vector<SprRecord>& stars = r.ctrl().layers.plain[5].records;
  ASSERT_EQ(stars.size(), 9u);
  // Town 2: ratings 3 3 3, 1 1 1, 0 2 0.
  struct Want {
    std::size_t at;
    float x, y;
    std::uint8_t cell;
  } kWants[] = {{0, 396 + 21, 178, 3}, {2, 396 + 152 + 21, 178, 3}, {3, 396 + 28, 198, 1},
                {6, 396 + 24, 218, 0}, {7, 396 + 76 + 28, 218, 2}};
  for (const Want& w : kWants) {
    SCOPED_TRACE(w.at);
    EXPECT_FLOAT_EQ(stars[w.at].x, c + w.x);
    EXPECT_FLOAT_EQ(stars[w.at].y, w.y);
    EXPECT_EQ(stars[w.at].cell, w.cell);
  }
  const std::vector<SprRecord>& names = r.ctrl().layers.plain[6].records;
  ASSERT_EQ(names.size(), 6u);
  EXPECT_FLOAT_EQ(names[2].x, c + 284);
  EXPECT_FLOAT_EQ(names[2].y, 220);
  EXPECT_FLOAT_EQ(names[5].x, c + 556);
  // An unlisted town draws no stars.
  r.input.town_index = 7;
  r.next();
  // Emptied by hand so that any star found afterwards must come from the second draw.
  r.ctrl().layers.plain[5].records.clear();
  flag_race_draw(*r.state, r.frame);
  EXPECT_TRUE(r.ctrl().layers.plain[5].records.empty());
}

// The counter byte is read as signed, so 0xFE gives -2. Towns outside 1 to 4 and places outside 1
// to 3 read as 0 instead of reaching into other bytes of the save.
TEST(FlagRace, TheWinCountersReadSignedAndOnlyForTheirTownsAndPlaces) {
  RaceRig r;
  r.wins(4, 3, 0xFE);
  EXPECT_EQ(race_win_count(r.save(), 4, 3), -2);
  // Town 4's first place has its counter at this byte, which the write for third place must leave
  // alone.
  EXPECT_EQ(r.save().u8_at(33899), 0);
  r.wins(4, 1, 5);
  EXPECT_EQ(r.save().u8_at(33899), 5);
  for (const auto& [t, p] : {std::pair{0, 1}, {5, 1}, {-3, 2}, {2, 0}, {2, 4}, {1000, 1}}) EXPECT_EQ(race_win_count(r.save(), t, p), 0);
}

TEST(FlagRaceTexts, TheSetUpKeepsThePiecesTheMogglesThePrizesAndTheBook) {
  FieldUi f;
  f.race_str.cost = {"fee", "second"};
  f.race_str.stars = {"*"};
  f.race_pause = "Continue";
  f.race_moggles = {{RaceMoggle{145, 1, 2, 3}, RaceMoggle{146, 0, 0, 0}, RaceMoggle{147, 3, 3, 3}}};
  tovel::Race race;
  race.greet_va = 0x1234, race.results_va = 0x5678;
  RacePrizeRow row{};
  // A pair in the table is the id and then the kind, so {7, 2} must come out as 2 << 16 | 7, and a
  // pair of -1 as the empty reference -1.
  row[1] = {7, 2};
  row[4] = {-1, -1};
  race.prizes = {row};
  race.wallpapers = {40, 41};
  // Only the first two words of the book are kept, so "music" is dropped, and a word that is
  // absent becomes an empty text.
  struct Case {
    const char* name;
    std::vector<std::string_view> book;
    Bytes item, wallpaper;
  } kCases[] = {{"both words", {"got", "wall", "music"}, text_bytes("got"), text_bytes("wall")},
                {"one word", {"got"}, text_bytes("got"), {}},
                {"none", {}, {}, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FlagRaceTexts t = flag_race_texts(f, race, c.book);
    EXPECT_EQ(t.cost, (std::vector<Bytes>{text_bytes("fee"), text_bytes("second")}));
    // No retry pieces were given, and the set-up has to leave such a list empty without disturbing
    // the others.
    EXPECT_TRUE(t.retry.empty());
    EXPECT_EQ(t.stars, std::vector<Bytes>{text_bytes("*")});
    EXPECT_EQ(t.pause_rows, text_bytes("Continue"));
    ASSERT_EQ(t.moggles.size(), 1u);
    EXPECT_EQ(t.moggles[0][0], (RaceMoggleRow{145, {1, 2, 3}}));
    EXPECT_EQ(t.moggles[0][2], (RaceMoggleRow{147, {3, 3, 3}}));
    EXPECT_EQ(t.greet, 0x1234u);
    EXPECT_EQ(t.results, 0x5678u);
    ASSERT_EQ(t.prizes.size(), 1u);
    EXPECT_EQ(t.prizes[0][1].reference(), 2 << 16 | 7);
    EXPECT_EQ(t.prizes[0][4].reference(), -1);
    EXPECT_TRUE(t.prizes_gone.empty());
    EXPECT_EQ(t.wallpapers, (std::vector<std::int16_t>{40, 41}));
    EXPECT_EQ(t.book[0], c.item);
    EXPECT_EQ(t.book[1], c.wallpaper);
  }
}

}  // namespace flag_race_test
}  // namespace tovel::fieldui
