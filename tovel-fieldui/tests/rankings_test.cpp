// The rankings page: default rows for empty slots, the player's own records, the time's
// three parts, the page's two ways back; and the help messages the lessons open.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/event/script.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/menus/help.h"

namespace tovel::fieldui {
namespace rankings_test {

using testing::MenuRig;
using testing::text_bytes;

// The row texts of the page: racer and Moggle, 16 cells each, three rows.
std::vector<Bytes> row_texts(const Bytes& text) {
  std::vector<Bytes> out;
  // A tail shorter than 16 bytes is left out. A cell of nothing but spaces becomes empty, which is
  // how a missing name is compared.
  for (std::size_t at = 0; at + 16 <= text.size(); at += 16) {
    Bytes cell(text.begin() + long(at), text.begin() + long(at) + 16);
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
    out.push_back(cell);
  }
  return out;
}

// Menu 89 is the rankings page and 27 the menu it returns to. The constructor dereferences the
// race texts, so the rig needs a volume that has them.
struct RankingsRig : MenuRig {
  RankingsRig() : MenuRig(89) {
    ctrl().lists[89].parent = 27;
    input.town_index = 2;
    auto& race = *state->personal.menu_texts.breeder.race;
    // Each town has three default rows of name, time and Moggle number. Town 2 reads entries 3 to
    // 5, so A, B and C must not show up in a result.
    race.ranks = {{"A", 1, 0}, {"B", 2, 0}, {"C", 3, 0}, {"Ann", 100, 1}, {"Bo", 200, 2}, {"Cy", 300, 9}};
    // The Moggle number is an index into these names: 1 gives Pip and 2 gives Dot. Cy's 9 is past
    // the end and gives an empty cell.
    state->personal.person_names = {text_bytes("m0"), text_bytes("Pip"), text_bytes("Dot")};
  }
  // A new frame is started before each draw, so the texts read back belong to this draw.
  std::vector<Bytes> rows() {
    next();
    rankings_draw(*state, frame);
    return row_texts(ctrl().layers.texts[5]);
  }
  // The digit texts drawn on a row, left to right.
  std::vector<Bytes> times(float y) const {
    // The limit at x 291 keeps the names out. The texts stay in the order they were drawn, so the
    // two colons follow the three numbers in the expected lists.
    std::vector<Bytes> out;
    for (const SprRecord& r : state->ctrl.layers.plain[1].records)
      if (r.text && r.y == y && r.x >= 291) out.push_back(*r.text);
    return out;
  }
};

TEST(Rankings, EmptySlotsShowTheTownsDefaultsInOrder) {
  RankingsRig r;
  EXPECT_EQ(r.rows(), (std::vector<Bytes>{text_bytes("Ann"), text_bytes("Pip"), text_bytes("Bo"), text_bytes("Dot"),
                                          text_bytes("Cy"), Bytes{}}));
  // 100 thirtieths: 0 minutes, 3 seconds and 33 hundredths.
  EXPECT_EQ(r.times(176), (std::vector<Bytes>{text_bytes("00"), text_bytes("03"), text_bytes("33"), text_bytes(":"),
                                              text_bytes(":")}));
}

TEST(Rankings, ANewBestInTheFirstSlotPushesTheDefaultsDown) {
  RankingsRig r;
  // As the race files a time: u16 time, then the Moggle's row.
  r.save().set_u16(kRaceRecords + 12, 90);
  r.save().set_u16(kRaceRecords + 12 + 2, 2);
  const auto name = r.save().character_name();
  // The player's row takes the first place, Ann and Bo move down one, and Cy drops off the
  // three-row page. The slot gives a time and a Moggle, while the racer's name is the save's
  // character name.
  EXPECT_EQ(r.rows(), (std::vector<Bytes>{Bytes(name.begin(), name.end()), text_bytes("Dot"), text_bytes("Ann"),
                                          text_bytes("Pip"), text_bytes("Bo"), text_bytes("Dot")}));
}

TEST(Rankings, TimesSplitIntoMinutesSecondsAndHundredths) {
  // Times count thirtieths of a second, 1800 to the minute, and hundredths are rounded down. 1799
  // is 59 seconds and 29 thirtieths, 2900 / 30 = 96. 65535 leaves 735 after 36 minutes, which is
  // 24 seconds and 15 thirtieths, or 50 hundredths.
  struct Case {
    std::int32_t time;
    std::array<std::int32_t, 3> parts;
    const char* minutes;
  } kCases[] = {{1799, {0, 59, 96}, "00"}, {3600, {2, 0, 0}, "02"}, {65535, {36, 24, 50}, "36"}, {0, {0, 0, 0}, "00"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(race_time_parts(c.time), c.parts);
    RankingsRig r;
    // A filled slot comes before the defaults without a comparison of times: 3600 shows 02 minutes
    // in the first row although Ann's 100 is faster. A time of 0 leaves the slot empty, and the 00
    // then comes from Ann's row.
    r.save().set_u16(kRaceRecords + 12, std::uint16_t(c.time));
    r.rows();
    ASSERT_FALSE(r.times(176).empty());
    EXPECT_EQ(r.times(176)[0], text_bytes(c.minutes));
  }
  // Past 99 minutes only two digits show.
  RankingsRig r;
  r.state->personal.menu_texts.breeder.race->ranks[3].time = std::int16_t(-1);
  r.rows();
  EXPECT_EQ(r.times(176)[0].size(), 2u);
}

TEST(Rankings, ConfirmAndCancelReturnToTheBreederWithTwoSounds) {
  struct Case {
    bool confirm;
    std::vector<std::int32_t> sounds;
  } kCases[] = {{true, {18, 19}}, {false, {19, 19}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.confirm);
    RankingsRig r;
    r.step(&rankings_update);
    EXPECT_EQ(r.ctrl().menu_words.sub_mode, 1);
    EXPECT_EQ(r.count_kind(event_kind::kNoPartner), 1u);
    r.step(&rankings_update, c.confirm ? r.confirm() : r.cancel());
    // Confirm and cancel differ in the first sound alone, 18 against 19. Both then play 19 and ask
    // for the parent menu.
    EXPECT_EQ(r.sounds(), c.sounds);
    EXPECT_EQ(r.ctrl().requested, 27);
    EXPECT_EQ(r.ctrl().window_state, 3);
    EXPECT_EQ(r.ctrl().step, 0);
  }
}

TEST(Rankings, TheFirstVolumeDrawsNoPage) {
  // The plain rig is used because the first volume has no race texts for RankingsRig to fill in.
  MenuRig r(89, 0);
  r.next();
  rankings_draw(*r.state, r.frame);
  EXPECT_TRUE(r.ctrl().layers.plain[1].records.empty());
}

// The maps differ in length for group 2, two messages against one, so looking up number 1 tells
// which map was read.
struct HelpRig : MenuRig {
  HelpRig() : MenuRig(75) {
    state->personal.help_1[2] = {event::make_message(7, std::string("Guide"), std::vector<std::string>{"one"}),
                                 event::make_message(8, std::nullopt, std::vector<std::string>{"two", "lines"})};
    state->personal.help_2[2] = {event::make_message(9, std::nullopt, std::vector<std::string>{"twin"})};
  }
};

TEST(HelpMessages, TheSavesByteChoosesTheMapAtEachLookup) {
  HelpRig r;
  r.next();
  ASSERT_TRUE(help_text_lookup(r.frame, 2, 1).has_value());
  EXPECT_EQ(help_text_lookup(r.frame, 2, 1)->lines, (std::vector<std::string>{"two", "lines"}));
  EXPECT_EQ(help_text_lookup(r.frame, 2, 0)->name, std::optional<std::string>("Guide"));
  EXPECT_EQ(help_text_lookup(r.frame, 2, 0)->word, 7u);
  // The lookup reads this byte again on each call. With 1 it takes help_2, where number 1 does not
  // exist, and setting it back to 0 brings the longer list back at once.
  r.save().set_u8(kHelpMapByte, 1);
  EXPECT_EQ(help_text_lookup(r.frame, 2, 0)->lines, (std::vector<std::string>{"twin"}));
  EXPECT_FALSE(help_text_lookup(r.frame, 2, 1).has_value());
  r.save().set_u8(kHelpMapByte, 0);
  EXPECT_TRUE(help_text_lookup(r.frame, 2, 1).has_value());
}

TEST(HelpMessages, AMissingRecordOpensAnEmptyMessageAndStillTellsTheNumbers) {
  struct Case {
    const char* name;
    std::uint16_t group;
    std::int32_t number;
  } kCases[] = {{"missing group", 5, 0}, {"past the end", 2, 2}, {"negative", 2, -1}, {"present", 2, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HelpRig r;
    r.next();
    open_help_text(*r.state, r.frame, c.group, c.number);
    const FieldUiEvent* told = r.first_of(event_kind::kVoice);
    ASSERT_NE(told, nullptr);
    // The event carries the group and number exactly as asked for, even -1 or a number past the
    // end, so whoever receives it cannot take it as proof that a message was found.
    EXPECT_EQ(told->a, c.group);
    EXPECT_EQ(told->b, c.number);
    // A second rig keeps the events of the two functions apart, so the count of one belongs to the
    // keeping variant.
    HelpRig k;
    k.next();
    open_help_text_keep(*k.state, k.frame, c.group, c.number);
    EXPECT_EQ(k.count_kind(event_kind::kVoice), 1u);
  }
}

TEST(HelpMessages, HoldEventsArePushedOnlyWhileTheFieldRuns) {
  HelpRig r;
  r.next();
  push_hold_events(*r.state, r.frame);
  // The first call sets hold to 1 and the second then adds nothing, so each event appears once, in
  // the order pause, hold, fade.
  push_hold_events(*r.state, r.frame);
  EXPECT_EQ(r.kinds(), (std::vector<std::uint64_t>{event_kind::kPause, event_kind::kHold, event_kind::kFade}));
  EXPECT_EQ(r.ctrl().hold, 1);
}

}  // namespace rankings_test
}  // namespace tovel::fieldui
