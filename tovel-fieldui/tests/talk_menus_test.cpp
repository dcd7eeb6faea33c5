// The talk menus over a partner whose card the test writes and talk pages built in code:
// the greeting and its counter, the list's rows and leaving, the Talk action's line by
// the partner's kind, and the trading town characters' offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "support/town_rig.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/menus/town_texts.h"
#include "tovel/fieldui/state.h"
#include "../src/menus/town_menu.h"

namespace tovel::fieldui {
namespace talk_menus_test {

using testing::TownRig;

constexpr std::uint32_t kMember = 0x4, kTrader = 0x8, kServerPc = 0x100;

// Gives the first event of the kind, or null if there is none. The pointer goes into the vector,
// so it must be used before the next step changes the events.
const FieldUiEvent* find(const std::vector<FieldUiEvent>& events, std::uint64_t kind) {
  for (const FieldUiEvent& e : events)
    if (e.kind == kind) return &e;
  return nullptr;
}

TEST(TalkMenu, WithoutAPartnerItClosesAtOnceWithCodeZeroAfterKind11) {
  TownRig t(21);
  t.no_partner();
  const auto step = t.rig.step(talk_menu_update);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->payload[0], 0);
  EXPECT_EQ(town_menu::close_code(*step), 0u);
  // This has to be an ASSERT, since front() on an empty vector is undefined.
  ASSERT_FALSE(t.rig.state->events.empty());
  EXPECT_EQ(t.rig.state->events.front().kind, event_kind::kMenuOpen);
  EXPECT_EQ(t.c().requested, kNoMenu);
}

TEST(TalkMenu, TheGreetingOpensTheMembersStoryRecordWithItsVoiceAndCountsTheTalk) {
  TownRig t(21);
  t.partner(kMember, 2, TownRig::kWords);
  t.rig.save().set_u8(8716 + 2, 3);  // the story byte picks word 3
  // 0xFF is -1 as a signed byte, the state in which a member's counter still takes a talk; the
  // check below finds it raised to 0.
  t.rig.save().set_u8(26729 + 2, 0xFF);
  // host_open tells a menu opened by the host from one entered back from another menu. The next
  // test clears it and gets neither turn, voice nor count.
  t.c().host_open = 1;
  t.c().talk_words.index = 0;
  EXPECT_FALSE(t.rig.step(talk_menu_update));
  EXPECT_EQ(t.talk_address(), TownRig::record(3));
  const FieldUiEvent* voice = find(t.rig.state->events, event_kind::kVoice);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->a, -31);
  EXPECT_EQ(voice->b, 4);
  const FieldUiEvent* turn = find(t.rig.state->events, event_kind::kTurn);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->a, TownRig::kPartner);
  EXPECT_EQ(turn->b, 14);
  EXPECT_EQ(t.rig.save().u8_at(26731), 0);
  // The index goes from 0 to 1 here and from 2 to 1 in the next test, so entering sets it to 1
  // whatever it held.
  EXPECT_EQ(t.c().talk_words.index, 1);
  EXPECT_EQ(t.c().step, 1);
}

TEST(TalkMenu, EnteredBackFromTheTalkActionItNeitherGreetsNorCounts) {
  TownRig t(21);
  t.partner(kMember, 2, TownRig::kWords);
  t.rig.save().set_u8(26729 + 2, 0xFF);
  t.c().host_open = 0;
  t.c().talk_words.index = 2;
  t.rig.step(talk_menu_update);
  EXPECT_EQ(find(t.rig.state->events, event_kind::kTurn), nullptr);
  EXPECT_EQ(find(t.rig.state->events, event_kind::kVoice), nullptr);
  // The counter is still negative and would have been raised by a greeting, so an unchanged 0xFF
  // shows that the count was skipped, not that it was already spent.
  EXPECT_EQ(t.rig.save().u8_at(26731), 0xFF);
  EXPECT_EQ(t.c().talk_words.index, 1);
}

// An own byte moves toward zero and stops there: 0xFE becomes 0xFF, 0xFF becomes 0, and 0 or 99
// stay. The shared byte 26730 goes up from any value below 99, as 5 to 6, and stops at 99.
TEST(TalkCounter, OwnBytesCountOnlyWhileNegativeAndTheFirstVolumesSharedByteAlways) {
  // First volume member 1 has its own byte at 26729 + 1 = 26730, the very address of the shared
  // byte. That it stays at 0 shows that the kind of character picks the rule, not the address.
  struct Case {
    const char* name;
    // 0 is the first volume; the later-volume cases use 1.
    std::uint8_t volume;
    std::uint32_t flags;
    std::int16_t character;
    std::size_t offset;
    std::uint8_t before, after;
  } kCases[] = {
      {"member at -1", 1, kMember, 2, 26731, 0xFF, 0},
      {"member at 0 stays", 1, kMember, 2, 26731, 0, 0},
      {"member at 99 stays", 1, kMember, 2, 26731, 99, 99},
      {"later member above 17", 1, kMember, 19, 35942 + 19, 0xFE, 0xFF},
      {"trader 40", 1, kTrader, 40, 26717 + 40, 0xFF, 0},
      {"trader 121", 1, kTrader, 121, 35967, 0xFF, 0},
      {"trader 183", 1, kTrader, 183, 35966, 0xFF, 0},
      {"first volume shared byte 5", 0, 0, 0, 26730, 5, 6},
      {"first volume shared byte 99", 0, 0, 0, 26730, 99, 99},
      {"first volume trader past 79", 0, kTrader, 90, 26730, 0, 1},
      {"first volume member 1 at 0 stays", 0, kMember, 1, 26730, 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a zeroed save, so no counter raised by an earlier case can leak into
    // this one.
    SaveData save = SaveData::zeroed();
    save.set_u8(k.offset, k.before);
    raise_talk_counter(save, k.volume, k.flags, k.character);
    EXPECT_EQ(save.u8_at(k.offset), k.after);
  }
  // A later volume's character without a counter counts nothing.
  SaveData save = SaveData::zeroed();
  // The whole save is compared with this copy, so a stray count at any offset is caught, not just
  // one at the known counters.
  const SaveData before = save;
  raise_talk_counter(save, 1, 0, 0);
  // The same trader 90 raises the shared byte in the first volume; in a later one it has no byte
  // to raise.
  raise_talk_counter(save, 1, kTrader, 90);
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
}

TEST(TalkMenu, RowZeroKeepsThePartnerAndRowTwoMakesItThePrevious) {
  for (const std::int16_t row : {0, 2}) {
    SCOPED_TRACE(row);
    TownRig t(21);
    t.partner(0, 150, 0);
    // The items are the menu ids that the rows lead to, so confirming row 0 requests 47 and row 2
    // requests 48.
    t.rig.list().items = {47, 50, 48};
    t.rig.list().rows_shown = 3;
    t.rig.step(talk_menu_update);
    // The cursor is placed after the entering step and before the confirming one, so the confirm
    // is read against this row.
    t.rig.list().cursor_row = row;
    EXPECT_FALSE(t.rig.step(talk_menu_update, t.rig.confirm()));
    EXPECT_EQ(t.c().requested, t.rig.list().items[std::size_t(row)]);
    // Only row 0 leaves the frame's subject in place; after row 2 the frame has none.
    EXPECT_EQ(t.rig.frame.subject.has_value(), row == 0);
    EXPECT_NE(find(t.rig.state->events, event_kind::kConfirm), nullptr);
  }
}

TEST(TalkMenu, CancelWithConfirmActsAsCancelAndBreakOffEndsTheTalk) {
  TownRig t(21);
  t.partner(0, 150, 0);
  t.rig.step(talk_menu_update);
  auto step = t.rig.step(talk_menu_update, t.rig.confirm() | t.rig.cancel());
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 1u);
  // Exactly one sound is allowed, so the confirm held in the same step must not add its own.
  EXPECT_EQ(t.rig.sounds(), std::vector<std::int32_t>{19});
  const FieldUiEvent* turn = find(t.rig.state->events, event_kind::kTurn);
  ASSERT_NE(turn, nullptr);
  // The turn on leaving carries 0, where the greeting's turn carries 14.
  EXPECT_EQ(turn->b, 0);

  TownRig b(21);
  b.partner(0, 150, 0);
  b.rig.step(talk_menu_update);
  // No button is pressed in this step: break_off alone must close the menu with the same code 1 as
  // cancel, and the partner still gets its turn event.
  b.rig.input.break_off = true;
  step = b.rig.step(talk_menu_update);
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 1u);
  EXPECT_NE(find(b.rig.state->events, event_kind::kTurn), nullptr);
}

TEST(TalkPlain, ATalkOpensAndClosesWhenAnsweredAndWithoutALineTheMenusClose) {
  TownRig t(23);
  t.partner(0, 150, TownRig::record(5));
  t.rig.step(talk_plain_update);
  EXPECT_EQ(t.talk_address(), TownRig::record(5));
  EXPECT_EQ(find(t.rig.state->events, event_kind::kTurn)->b, 15);
  TownRig none(23);
  // The partner is there but its talk address is 0, so there is no line to say. That closes with
  // code 3 and number -1, unlike the partner who goes away below.
  none.partner(0, 150, 0);
  const auto step = none.rig.step(talk_plain_update);
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 3u);
  EXPECT_EQ(town_menu::close_number(*step), -1);
  TownRig gone(23);
  gone.partner(0, 150, TownRig::record(5));
  gone.rig.step(talk_plain_update);
  // The talk is already open when the partner disappears, and the next step must notice it and
  // close with code 1 instead of waiting for an answer.
  gone.no_partner();
  const auto left = gone.rig.step(talk_plain_update);
  ASSERT_TRUE(left);
  EXPECT_EQ(town_menu::close_code(*left), 1u);
}

// The address is a base record plus 12 bytes for each talk index. For the member, story byte 1
// picks record 1 and index 2 adds 24.
TEST(TalkAction, EachKindOfPartnerSaysItsOwnRecord) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int16_t character;
    std::int16_t index;
    std::uint32_t address;
    std::int32_t voice_group, voice_line;  // voice_group 0: no voice
  } kCases[] = {
      // Story byte 1 of the member: word 1 is record 1, then 12 bytes a talk index.
      {"member", kMember, 2, 2, TownRig::record(1) + 24, -31, 5},
      // Server 3: word 3, then the index.
      {"server", kServerPc, 150, 1, TownRig::record(3) + 12, 0, 0},
      {"voiced 141", 0, 141, 1, TownRig::record(0) + 12, 7, 1},
      {"unvoiced 160", 0, 160, 0, TownRig::record(0), 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    TownRig t(47);
    // Members and servers carry the address of a table of words, each pointing to a record, and
    // one word is picked first. The other partners carry the address of their first record
    // directly.
    const bool pointer_words = (k.flags & (kMember | kServerPc)) != 0;
    t.partner(k.flags, k.character, pointer_words ? TownRig::kWords : TownRig::record(0));
    t.rig.save().set_u8(8716 + 2, 1);
    // Only the server case depends on this: it picks word 3, as the story byte picks the member's
    // word.
    t.rig.input.server = 3;
    t.c().talk_words.index = k.index;
    t.rig.step(talk_update);
    EXPECT_EQ(t.talk_address(), k.address);
    const FieldUiEvent* voice = find(t.rig.state->events, event_kind::kVoice);
    if (k.voice_group == 0) {
      EXPECT_EQ(voice, nullptr);
    } else {
      ASSERT_NE(voice, nullptr);
      EXPECT_EQ(voice->a, k.voice_group);
      EXPECT_EQ(voice->b, k.voice_line);
    }
  }
}

TEST(TalkAction, TheVoiceListCoversCharacters141OnInsideTheList) {
  TownRig t(47);
  // Seventeen entries reach from character 141 to 157. Character 160 would need entry 160 - 141 =
  // 19, which is past the end, so it stays silent.
  t.rig.state->personal.menu_texts.talk.voice_groups.assign(17, 0);
  t.rig.state->personal.menu_texts.talk.voice_groups[0] = 42;
  for (const auto& [character, voiced] : {std::pair{141, true}, std::pair{157, true}, std::pair{160, false}}) {
    SCOPED_TRACE(character);
    t.partner(0, std::int16_t(character), TownRig::record(0));
    // Setting the step back to 0 makes the next update enter the menu anew, so one rig can serve
    // all three characters.
    t.c().step = 0;
    t.rig.step(talk_update);
    // Character 157's entry is 0 and still sends a voice, so group 0 is a real group here and not
    // a mark for silence.
    EXPECT_EQ(find(t.rig.state->events, event_kind::kVoice) != nullptr, voiced);
  }
}

TEST(TalkAction, AWalkingTraderCyclesThreeRecordsThenKeepsTheFourByte) {
  TownRig t(47);
  t.partner(kTrader, 100, TownRig::kWords);
  t.c().talk_words.index = 0;
  t.c().talk_words.count = 0;
  // Words 3, 4 and 5 are said once each, and the fourth talk falls to word 1.
  const std::uint32_t expected[] = {TownRig::record(3), TownRig::record(4), TownRig::record(5), TownRig::record(1)};
  for (std::uint32_t address : expected) {
    t.c().step = 0;
    t.rig.step(talk_update);
    EXPECT_EQ(t.talk_address(), address);
  }
  // Four talks were held but the count stands at 3, so the talk that says record 1 is not counted.
  EXPECT_EQ(t.c().talk_words.count, 3);
  EXPECT_EQ(t.c().talk_words.index, 0);
}

TEST(TalkAction, TheAnsweredTalkGoesBackToTheParentAndAMissingLineGoesBackAtOnce) {
  TownRig t(47);
  t.rig.list().parent = 21;
  // With a partner present but no address, the menu stays open for this step and asks for its
  // parent, here 21.
  t.partner(0, 150, 0);
  t.rig.step(talk_update);
  EXPECT_EQ(t.c().requested, 21);
  EXPECT_EQ(t.c().step, 1);
  TownRig none(47);
  // Without any partner the menu returns a closing step with code 3 at once, instead of requesting
  // the parent.
  none.no_partner();
  const auto step = none.rig.step(talk_update);
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 3u);
}

// The search begins one past the start, wraps around, and looks at the start itself last. From 2
// with {0, 0, 4} it tries lists 0, 1 and then 2, which wins because any nonzero byte counts as
// offered. From -1 it begins at list 0, and with nothing offered the result is -1.
TEST(TradingTownOffer, TheRotationTriesTheListsAfterTheTalkIndex) {
  struct Case {
    std::int16_t start;
    std::array<std::uint8_t, 3> offered;
    std::int16_t index;
  } kCases[] = {
      {1, {1, 0, 1}, 2}, {0, {1, 1, 0}, 1}, {0, {1, 0, 1}, 2}, {2, {1, 1, 1}, 0},
      {-1, {0, 1, 1}, 1}, {1, {0, 0, 0}, -1}, {2, {0, 0, 4}, 2},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(::testing::PrintToString(k.offered) + " from " + std::to_string(k.start));
    SaveData save = SaveData::zeroed();
    // Each character has three bytes in a row, one for each list: character 70 has 7606 + 210 =
    // 7816 to 7818.
    for (std::size_t i = 0; i < 3; ++i) save.set_u8(7606 + 3 * 70 + i, k.offered[i]);
    EXPECT_EQ(next_offer(save, 70, k.start), k.index);
  }
}

TEST(TradingTownOffer, NoOfferSaysTheThreeLinesAndKeepsTheIndexAtMinusOne) {
  TownRig t(47);
  t.partner(kTrader, 70, TownRig::kWords);
  // Starting from 1 shows that the index is really set to -1 and not just left there.
  t.c().talk_words.index = 1;
  t.rig.step(talk_update);
  EXPECT_EQ(t.c().talk_words.index, -1);
  EXPECT_EQ(t.box_line(0), "Vendor");
  EXPECT_EQ(t.box_line(1), "none0");
  EXPECT_EQ(t.box_line(3), "none2");
  // These lines are written straight into the box, so no talk by address may be left open behind
  // them.
  EXPECT_FALSE(t.c().talk.has_value());
}

TEST(TradingTownOffer, TheOfferLinesJoinTheEntriesByHowManyHoldAnItem) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 4> list;
    std::string line2, line3;
  } kCases[] = {
      {"entries 1 to 3 empty", {0x02000A00u | 0x0A0000u, 0x00800000u, 0x00800000u, 0x00800000u}, "0 #G#W, ", ""},
      {"one", {0x010A0000u, 0x020A0001u, 0x00800000u, 0x00800000u}, "2 #Gc10i1#W.", ""},
      {"two", {0x010A0000u, 0x020A0001u, 0x030A0002u, 0x00800000u}, "2 #Gc10i1#W, 3 #Gc10i2#W.", ""},
      {"three", {0x010A0000u, 0x020A0001u, 0x030A0002u, 0x040A0009u}, "2 #Gc10i1#W, 3 #Gc10i2#W,",
       "4 #G#W."},  // id 9 is past the table: only its count
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    TownRig t(47);
    for (std::int32_t id = 0; id < 3; ++id) t.item(10, id, 10);
    t.rig.state->personal.menu_texts.trade.town_offers.assign(5, {});
    // Character 70 reads its offers from row 4, and the second index is the list that the rotation
    // chose.
    t.rig.state->personal.menu_texts.trade.town_offers[4][0] = k.list;
    t.partner(kTrader, 70, TownRig::kWords);
    t.rig.save().set_u8(7606 + 3 * 70, 1);
    // From -1 the rotation looks at list 0 first, the only one marked as offered above.
    t.c().talk_words.index = -1;
    t.rig.step(talk_update);
    EXPECT_EQ(t.c().talk_words.index, 0);
    EXPECT_EQ(t.box_line(1).substr(0, 8), "I offer ");
    EXPECT_EQ(t.box_line(2), k.line2);
    EXPECT_EQ(t.box_line(3), k.line3);
  }
}

TEST(TradingTownOffer, AMissingRowShowsThreeZeroEntries) {
  TownRig t(47);
  t.rig.state->personal.menu_texts.trade.town_offers.clear();
  t.partner(kTrader, 79, TownRig::kWords);
  // Only the third list is offered, so the rotation ends at index 2 wherever it began.
  t.rig.save().set_u8(7606 + 3 * 79 + 2, 1);
  t.rig.step(talk_update);
  EXPECT_EQ(t.c().talk_words.index, 2);
  // Zero words are count 0 of item (0, 0), whose record the small tables may not hold.
  EXPECT_EQ(t.box_line(2).substr(0, 4), "0 #G");
  EXPECT_FALSE(t.box_line(3).empty());
}

TEST(TradingTownOffer, AKeptOfferIsShownWithoutRotating) {
  TownRig t(47);
  t.partner(kTrader, 70, TownRig::kWords);
  t.rig.save().set_u8(7606 + 3 * 70 + 0, 1);
  t.rig.save().set_u8(7606 + 3 * 70 + 1, 1);
  // Lists 0 and 1 are both offered, so a rotation from 1 would try 2 and settle on 0. An index
  // still at 1 proves that none took place.
  t.c().talk_words.index = 1;
  t.c().talk_words.keep_offer = true;
  t.rig.step(talk_update);
  EXPECT_EQ(t.c().talk_words.index, 1);
  // The flag holds for one showing only; the next entry rotates again unless it is set anew.
  EXPECT_FALSE(t.c().talk_words.keep_offer);
}

TEST(TalkTexts, PiecesLinesJoinersAndVoicesAreConvertedOnceMissingOnesEmpty) {
  FieldUi f;
  f.tpc_talk = {"I offer "};
  // The no-offer lines are the seventh row, after six others. It has two texts here, so the third
  // line converts to empty.
  f.trade_help = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"no", "offer"}};
  f.voice_groups = {3, -1};
  const TalkTexts t = talk_texts(f, 0x5000);
  EXPECT_EQ(t.offer_pieces[0], testing::text_bytes("I offer "));
  EXPECT_TRUE(t.offer_pieces[1].empty());
  EXPECT_EQ(t.no_offer[1], testing::text_bytes("offer"));
  EXPECT_TRUE(t.no_offer[2].empty());
  EXPECT_EQ(t.count_mark, testing::text_bytes(" #G"));
  EXPECT_EQ(t.first_joiner, testing::text_bytes("#W, "));
  EXPECT_EQ(t.line_end_joiner, testing::text_bytes("#W,"));
  EXPECT_EQ(t.last_joiner, testing::text_bytes("#W."));
  EXPECT_EQ(t.voice_groups, (std::vector<std::int32_t>{3, -1}));
  EXPECT_EQ(t.race_talk, 0x5000u);
  // Cutting the table to six rows removes the no-offer row altogether, which must give empty lines
  // and not a read past the end.
  f.trade_help.resize(6);
  EXPECT_TRUE(talk_texts(f, 0).no_offer[0].empty());
}

TEST(TalkAction, TheBreederSaysItsRaceLineOnceTheRaceIsOffered) {
  // Both values must be 3. With either one at 2 the partner falls back to the ordinary record
  // picked by talk index 0.
  for (const auto& [step, byte, race_line] : {std::tuple{3, 3, true}, std::tuple{2, 3, false}, std::tuple{3, 2, false}}) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(step, byte)));
    TownRig t(47);
    t.rig.state->personal.menu_texts.talk.race_talk = TownRig::record(9);
    t.partner(0x08000000, 150, TownRig::kWords);
    t.c().talk_words.race_step = std::int16_t(step);
    t.rig.save().set_u8(9128, std::uint8_t(byte));
    t.c().talk_words.index = 0;
    t.rig.step(talk_update);
    EXPECT_EQ(t.talk_address(), race_line ? TownRig::record(9) : TownRig::record(0));
  }
}

}  // namespace talk_menus_test
}  // namespace tovel::fieldui
