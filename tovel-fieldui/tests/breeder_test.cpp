// The breeder's list driven a step at a time: leaving without a partner, the rows the
// town's pens and the race byte give, the greeting and info talks by their keys, cancel
// over confirm, and the continuation's codes.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/data/talk_tables.h"
#include "tovel/fieldui/menus/breeder.h"

namespace tovel::fieldui {
namespace breeder_test {

using testing::MenuRig;
using testing::text_bytes;

// The two references differ so that the checks on a turn event's first value prove it is the
// breeder who turns and not the previous subject.
constexpr std::int32_t kBreeder = 0x01000020, kMoggle = 0x05000003;

CharaView view(std::int32_t reference, std::string_view name) {
  return CharaView{.name = text_bytes(name), .reference = reference, .shown = 1};
}

// Stands in for the host's card handler and gives each partner the greeting key base 0x40. With
// town_index 2 and four-byte key words the greeting key is 0x40 + 4 * 2 = 0x48.
std::optional<PartnerCard> talking_card(const FieldUiFrame&, const CharaView& v) { return PartnerCard{v.name, 0x40}; }

// Talk records at 0x1000 and the key words at 0x5000: the greeting of town 2 (key 0x48)
// names 0x100C, the info pages from 0x50 name 0x1018 and 0x1024.
struct TalkFixture {
  Talk talk;
  FieldUi fieldui;
  TalkFixture() {
    tovel::MsgRecords records;
    // The expected talk addresses step by 12 bytes per record from here: "hello" is record 1 at
    // 0x100C, "first info" record 2 at 0x1018 and "second info" record 3 at 0x1024.
    records.va = 0x1000;
    for (const char* line : {"zero", "hello", "first info", "second info"}) {
      qrEvMsgData r;
      r.str = std::vector<std::string_view>{line};
      records.records.push_back(r);
      // One entry per record keeps the two lists the same length.
      records.addresses.push_back({});
    }
    tovel::MsgPointers keys;
    keys.va = 0x40;
    // Word i answers key 0x40 + 4 * i, so 0x48 is word 2, 0x50 word 4 and 0x54 word 5. A key of
    // 0x58 or above lies past the last word.
    keys.words = {0, 0, 0x100C, 0, 0x1018, 0x1024};
    talk.records = {records};
    talk.pointers = {keys};
    // The end address lies far from the records, so a talk that finds no record shows up as 0x9000
    // and cannot be taken for one of them.
    fieldui.error_data_va = 0x9000;
  }
};

struct BreederRig : MenuRig {
  // A member rather than a local of the constructor, so the records still exist while a test steps
  // the menu.
  TalkFixture talks;
  explicit BreederRig(std::int32_t volume = testing::kSmallVolume) : MenuRig(27, volume) {
    list().items = {56, 3, 4, 5};
    // Only the first-volume case of the rows test still expects 9 after the entry; the others must
    // come down to 4 or 3.
    list().rows_shown = 9;
    ctrl().lists[56].name = text_bytes("Feed");
    input.subject = view(kBreeder, "Breeder");
    input.previous_subject = view(kMoggle, "Moggle");
    input.town_index = 2;
    state->talk_pages = TalkPages::of(talks.talk, talks.fieldui);
    BreederTexts& t = state->personal.menu_texts.breeder;
    t.second_rows = {text_bytes("race"), text_bytes("ranks")};
    // Both keys are the same, so the info tests expect the same addresses whichever of the two the
    // menu reads.
    t.teach_key = 0x50;
    t.teach2_key = 0x50;
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0) { return MenuRig::step(&breeder_update, pressed); }
};

TEST(Breeder, WithoutAPartnerItLeavesWithItsCode) {
  // Each case starts in a different step and expects its own pair of action and code; only the
  // entry leaves without a pen record.
  struct Case {
    const char* name;
    std::int16_t step;
    std::uint8_t action, code;
    bool pen_record;
  } kCases[] = {{"entry", 0, 0, 0, false}, {"list", 1, 7, 3, true}, {"info talk", 2, 7, 4, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BreederRig r;
    r.input.subject.reset();
    // The step is set by hand, so the menu starts in the middle without running its entry first.
    r.ctrl().step = c.step;
    r.ctrl().hold = 1;
    const std::optional<MenuStep> s = r.step();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->payload[0], 0);
    EXPECT_EQ(s->payload[1], 1);  // the field was paused
    EXPECT_EQ(s->payload[8], c.action);
    EXPECT_EQ(s->payload[9], c.code);
    EXPECT_EQ(r.ctrl().requested, kNoMenu);
    EXPECT_EQ(r.count_kind(event_kind::kResume), 1u);
    const FieldUiEvent* record = r.first_of(event_kind::kRecord);
    EXPECT_EQ(record != nullptr, c.pen_record);
    if (record) {
      EXPECT_EQ(record->a, 0x100);  // type 0, second byte 1
    }
  }
}

TEST(Breeder, TheRowsFollowTheVolumeThePensAndTheRaceByte) {
  // Each closed case fails on one condition alone: volume 0 with enough pens and a high byte, two
  // pens where three are needed, or race byte 2 where 3 is needed.
  struct Case {
    const char* name;
    std::int32_t volume;
    std::int16_t pens;
    std::uint8_t race_byte;
    std::int16_t rows;      // rows shown after the entry
    const char* second;     // the second row's text
    MenuId row1, row2;      // what confirm on rows 1 and 2 requests (27: an info talk)
  } kCases[] = {
      {"first volume", 0, 3, 9, 9, "b0", 27, 27},
      {"two pens", 1, 2, 9, 4, "b0", 27, 27},
      {"race not open", 1, 3, 2, 4, "b0", 27, 27},
      {"race open", 1, 3, 3, 3, "race", 88, 89},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const std::int16_t row : {std::int16_t{1}, std::int16_t{2}}) {
      // A confirm requests a menu and changes the window state, so each row needs a fresh rig.
      BreederRig r(c.volume);
      r.ctrl().occupied_pens = c.pens;
      r.save().set_u8(kRaceOpenByte, c.race_byte);
      // The first step is the entry, which sets the rows and their texts; the confirm must come in
      // a later step.
      r.step();
      EXPECT_EQ(r.list().rows_shown, c.rows);
      const Bytes& text = r.ctrl().layers.texts[5];
      // Each row's text takes 16 bytes, so row 0 starts at 0, row 1 at 16, and two rows need at
      // least 32.
      ASSERT_GE(text.size(), 32u);
      EXPECT_EQ(Bytes(text.begin(), text.begin() + 4), text_bytes("Feed"));
      const std::string_view want = c.second;
      EXPECT_EQ(Bytes(text.begin() + 16, text.begin() + 16 + long(want.size())), text_bytes(want));
      r.list().cursor_row = row;
      EXPECT_FALSE(r.step(r.confirm()).has_value());
      EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
      const MenuId want_id = row == 1 ? c.row1 : c.row2;
      EXPECT_EQ(r.ctrl().requested, want_id);
      EXPECT_EQ(r.ctrl().window_state, 3);
      // 27 is the breeder's own menu: it requests itself, and step 2 makes it go on with the info
      // talk.
      if (want_id == 27) {
        EXPECT_EQ(r.ctrl().step, 2);
      }
    }
  }
}

TEST(Breeder, TheGreetingNeedsATalkNumberAndTheInfoTalksGoByTheirKeys) {
  {
    SCOPED_TRACE("no talk number");
    BreederRig r;
    r.ctrl().host_open = 1;
    r.step();
    EXPECT_EQ(r.count_kind(event_kind::kTurn), 0u);
    EXPECT_FALSE(r.ctrl().talk.has_value());
    EXPECT_EQ(r.list().cursor_row, 0);
    EXPECT_EQ(r.ctrl().menu_words.talk_variant, 1);
  }
  {
    SCOPED_TRACE("greeting of town 2");
    BreederRig r;
    // This handler is what supplies the talk number; the block above leaves it unset and expects
    // neither a turn nor a talk.
    r.state->handlers.partner_card = &talking_card;
    r.ctrl().host_open = 1;
    r.save().set_u8(kKeyItemCounts + kMoggleGift, 1);
    r.step();
    const FieldUiEvent* turn = r.first_of(event_kind::kTurn);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->a, kBreeder);
    // The second value tells the turns apart: 14 for the greeting, 15 for an info talk and 0 on
    // cancel.
    EXPECT_EQ(turn->b, 14);
    ASSERT_TRUE(r.ctrl().talk.has_value());
    EXPECT_EQ(r.ctrl().talk->address, 0x100Cu);
    EXPECT_EQ(r.ctrl().talk->text, text_bytes("Breeder"));
    EXPECT_EQ(r.ctrl().menu_words.talk_variant, 3);
  }
  // The key is 0x50 + 4 * (row - 1): row 1 gives 0x50, row 2 gives 0x54 and row 3 gives 0x58, one
  // past the last key word.
  struct Case {
    std::int16_t row;
    std::uint32_t address;
  } kCases[] = {{1, 0x1018}, {2, 0x1024}, {3, 0x1000}};  // row 3's key names nothing: talk 0
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BreederRig r;
    r.state->talk_pages.fallback = nullptr;
    r.ctrl().step = 2;
    r.list().cursor_row = c.row;
    r.step();
    EXPECT_EQ(r.ctrl().step, 3);
    const FieldUiEvent* turn = r.first_of(event_kind::kTurn);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->b, 15);
    ASSERT_TRUE(r.ctrl().talk.has_value());
    // Key 0 is no record's address: the talk of id 0 runs to the end address at once.
    EXPECT_EQ(r.ctrl().talk->address, c.address == 0x1000 ? 0x9000u : c.address);
  }
}

TEST(Breeder, CancelPressedWithConfirmCountsAsCancel) {
  BreederRig r;
  r.ctrl().step = 1;
  const std::optional<MenuStep> s = r.step(r.confirm() | r.cancel());
  ASSERT_TRUE(s.has_value());
  // Exactly one sound, the cancel's 19; a confirm that was also taken would add 18.
  EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(s->payload[8], 1);
  EXPECT_EQ(s->complete, 1);
  const FieldUiEvent* turn = r.first_of(event_kind::kTurn);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->a, kBreeder);
  EXPECT_EQ(turn->b, 0);
  EXPECT_EQ(r.ctrl().dim_state, 1);
}

TEST(Breeder, ConfirmOnTheFirstRowOpensTheFeedingScreen) {
  BreederRig r;
  r.ctrl().step = 1;
  r.list().cursor_row = 0;
  r.step(r.confirm());
  EXPECT_EQ(r.ctrl().requested, 56);
  EXPECT_EQ(r.ctrl().lists[56].parent, 27);
}

TEST(Breeder, TheContinuationTakesItsCodes) {
  {
    BreederRig r;
    r.ctrl().step = 1;
    // The continuation is called directly and not through step(), so next() has to make its frame,
    // with any pressed buttons, beforehand.
    r.next();
    EXPECT_FALSE(breeder_resume(*r.state, 4, r.frame).has_value());
    EXPECT_EQ(r.ctrl().step, 2);
  }
  {
    BreederRig r;
    r.ctrl().hold = 1;
    r.next();
    breeder_resume(*r.state, 5, r.frame);
    EXPECT_EQ(r.ctrl().hold, 0);
    EXPECT_EQ(r.ctrl().step, 20);
    EXPECT_EQ(r.ctrl().cover_state, 3);
    const FieldUiEvent* hold = r.first_of(event_kind::kHold);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->a, 0);
  }
  {
    BreederRig r;
    r.ctrl().step = 1;
    // Code 3 returns to the list, and the cancel held in that same frame already leaves with
    // action 1, as it does from the list itself.
    r.next(r.cancel());
    const std::optional<MenuStep> s = breeder_resume(*r.state, 3, r.frame);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->payload[8], 1);
  }
  // The race's codes move the Flag Race's phase on, with the hold released.
  struct Case {
    std::uint8_t code;
    std::int16_t step;
    std::size_t quits;
  } kCases[] = {{0, 24, 0}, {1, 25, 1}, {2, 24, 0}, {6, 24, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.code));
    BreederRig r;
    r.ctrl().step = 23;
    // Starts above zero so that a reset can be seen: codes 2 and 6 clear it, while 0 and 1 leave
    // it at 5.
    r.ctrl().sub_counter = 5;
    r.ctrl().hold = 1;
    r.next();
    EXPECT_FALSE(breeder_resume(*r.state, c.code, r.frame).has_value());
    EXPECT_EQ(r.ctrl().step, c.step);
    EXPECT_EQ(r.ctrl().hold, 0);
    EXPECT_EQ(r.count_kind(event_kind::kHold), 1u);
    // Only code 1 raises this event, and it is also the one that goes to step 25 instead of 24.
    EXPECT_EQ(r.count_kind(32), c.quits);
    EXPECT_EQ(r.ctrl().sub_counter, c.code >= 2 ? 0 : 5);
  }
}

}  // namespace breeder_test
}  // namespace tovel::fieldui
