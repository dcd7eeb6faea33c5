/*
 * Exercises MessageBox without a slot around it. An opener loads the lines and re-arms the box,
 * step takes the pad and leads to an answer while appending codes, update advances the opening,
 * reveal and closing and gives the items to draw, and draw turns those items into layer batches.
 * Steps and updates are separate clocks, so many tests first run ten steps to get past the time in
 * which the pad is ignored, and run updates only where levels, reveal or items matter.
 */
#include "tovel/desktop/message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kanji_fixture.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
namespace {

using testing::kNames;
using testing::text;

// The button the message box takes as confirm; the menus' own fixture names another.
constexpr std::uint32_t kBoxConfirm = 0x40;

// The same edges go in at every step, as if the button were pressed anew each time. The answers
// are dropped, so a test that needs one calls step itself.
std::vector<MenuCode> step_n(MessageBox& box, int n, std::uint32_t edges = 0, std::uint32_t repeat = 0) {
  std::vector<MenuCode> codes;
  for (int i = 0; i < n; ++i) box.step(edges, repeat, kBoxConfirm, codes);
  return codes;
}

const std::vector<std::uint8_t> kHello = text("Hello"), kYes = text("Yes"), kNo = text("No");

using Opener = std::function<void(MessageBox&)>;
struct OpenerCase {
  const char* name;
  Opener open;
};
// Two tests run over this table, the pad delay and the comparison of fresh and reused items, so a
// row added here is covered by both.
const OpenerCase kOpeners[] = {
    {"ask", [](MessageBox& b) { TextBytes c[] = {kHello, kYes, kNo}; b.ask(3, std::nullopt, c, kNames); }},
    {"ask_keep", [](MessageBox& b) { TextBytes c[] = {kYes}; b.ask_keep(3, kHello, c, kNames); }},
    {"ask_wait", [](MessageBox& b) { TextBytes c[] = {kYes}; b.ask_wait(3, kHello, c, kNames); }},
    {"tell", [](MessageBox& b) { b.tell(0, kHello, {}, kNames); }},
    {"tell_keep", [](MessageBox& b) { b.tell_keep(2, kHello, {}, kNames); }},
    {"tell_wait", [](MessageBox& b) { b.tell_wait(1, kHello, {}, kNames); }},
    {"say", [](MessageBox& b) { b.say({kHello}, kNames); }},
    {"say_again", [](MessageBox& b) { b.say_again({kHello}, kNames); }},
    {"say_hold", [](MessageBox& b) { b.say_hold({kHello}, kNames); }},
};

// Confirm is fed in on all nine early steps and leaves no code; the tenth is the first to record
// one. The delay counts steps, since no update runs here.
TEST(MessageBox, IgnoresThePadForNineStepsAfterAnyOpener) {
  for (const auto& c : kOpeners) {
    SCOPED_TRACE(c.name);
    MessageBox box;
    c.open(box);
    EXPECT_TRUE(step_n(box, 9, kBoxConfirm).empty());
    EXPECT_EQ(step_n(box, 1, kBoxConfirm), (std::vector<MenuCode>{{.code = kCodeConfirm}}));
  }
}

TEST(MessageBox, AConfirmWhileRevealingShowsEveryLineAndTheNextAnswers) {
  MessageBox box;
  box.tell(0, kHello, {kYes, std::nullopt, std::nullopt}, kNames);
  // Ten steps end the pad delay without moving the reveal. The single update then shows one
  // character of "Yes", so the confirm below falls in the middle of the reveal.
  step_n(box, 10);
  box.update(1, testing::test_colours());
  ASSERT_EQ(box.reveal[1], 1);
  std::vector<MenuCode> codes;
  EXPECT_EQ(box.step(kBoxConfirm, 0, kBoxConfirm, codes), 0u);
  EXPECT_EQ(box.reveal, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(box.answer_state, 2);
  EXPECT_EQ(box.step(kBoxConfirm, 0, kBoxConfirm, codes), 0u);
  // The second confirm only starts the answer: this step still gives 0 and the one after it gives
  // 1 with the sound.
  EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), 0u);
  EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), 1u);
  EXPECT_EQ(codes, (std::vector<MenuCode>{
                       {.code = kCodeConfirm}, {.code = kCodeConfirm}, {.code = kCodeSound, .a = kSoundAnswer}}));
  EXPECT_EQ(box.text_state, 4);
  EXPECT_EQ(box.window_state, 4);

  // Answered: every step answers again, with its sound, until an opener re-arms it.
  for (int i = 0; i < 3; ++i) {
    codes.clear();
    EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), 1u);
    EXPECT_EQ(codes, (std::vector<MenuCode>{{.code = kCodeSound, .a = kSoundAnswer}}));
  }
  box.tell(0, kHello, {}, kNames);
  codes.clear();
  EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), 0u);
  EXPECT_TRUE(codes.empty());
}

// Kinds 0 and 3 close the window on answering, while 1 and 2 leave it open. Kind 1 answers 0
// although it adds the sound code, so its return value alone does not tell a caller that the
// message was confirmed.
TEST(MessageBox, EachKindAnswersAsItSays) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t answer;
    bool closes;
    bool sound;
  } cases[] = {{0, 1, true, true}, {1, 0, false, true}, {2, 1, false, true}, {3, 1, true, true}, {5, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MessageBox box;
    box.tell(c.kind | MessageBox::kShowAll, kHello, {kYes, kNo, std::nullopt}, kNames);
    // Opening from -24 takes seven updates, so eight leave the window fully open. Only then does
    // state 4 or 2 after the answer show whether the kind closes it.
    for (int i = 0; i < 8; ++i) box.update(1, {});
    ASSERT_EQ(box.window_state, 2);
    step_n(box, 10);
    std::vector<MenuCode> codes;
    box.step(kBoxConfirm, 0, kBoxConfirm, codes);
    box.step(0, 0, kBoxConfirm, codes);
    // Drops the confirm code, so that the size below counts only what the answering step adds.
    codes.clear();
    EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), c.answer);
    EXPECT_EQ(box.window_state, c.closes ? 4 : 2);
    EXPECT_EQ(codes.size(), c.sound ? 1u : 0u);
    if (c.kind == 5) {
      EXPECT_EQ(box.answer_state, 0);  // a kind above 3 never becomes answerable
    }
  }
}

// A question has two answers, so the cursor is 0 or 1 and up and down both flip it. With both bits
// set both moves are made: 0 goes to 1 and back to 0, which leaves the cursor where it was but
// adds two sounds.
TEST(MessageBox, AQuestionsCursorWrapsWithUpAndDown) {
  struct Case {
    std::int16_t from;
    std::uint32_t bits;
    std::int16_t to;
    std::size_t sounds;
  } cases[] = {{0, kPadUp, 1, 1},   {1, kPadUp, 0, 1},          {1, kPadDown, 0, 1},
               {0, kPadDown, 1, 1}, {0, kPadUp | kPadDown, 0, 2}, {1, kPadUp | kPadDown, 1, 2},
               {1, 0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.bits));
    MessageBox box;
    TextBytes choices[] = {kHello, kYes, kNo};
    box.ask(3 | MessageBox::kShowAll, std::nullopt, choices, kNames);
    step_n(box, 10);
    box.cursor = c.from;
    const auto codes = step_n(box, 1, 0, c.bits);
    EXPECT_EQ(box.cursor, c.to);
    // A question waits for its answer in state 4, where a told message waits in 2; moving the
    // cursor does not leave that state.
    EXPECT_EQ(box.answer_state, 4);
    EXPECT_EQ(codes, std::vector<MenuCode>(c.sounds, {.code = kCodeSound, .a = kSoundCursor}));
  }
}

// Down moves the cursor from 0 to 1, so the answer is 1 + 1 = 2. Answering also puts the cursor
// back to 0, so a caller has to use the returned value and not read the cursor afterwards.
TEST(MessageBox, TheAnswerOfAQuestionIsTheCursorPlusOne) {
  MessageBox box;
  TextBytes choices[] = {kHello, kYes, kNo};
  box.ask(3 | MessageBox::kShowAll, std::nullopt, choices, kNames);
  step_n(box, 10);
  step_n(box, 1, 0, kPadDown);
  std::vector<MenuCode> codes;
  box.step(kBoxConfirm, 0, kBoxConfirm, codes);
  box.step(0, 0, kBoxConfirm, codes);
  EXPECT_EQ(box.step(0, 0, kBoxConfirm, codes), 2u);
  EXPECT_EQ(box.cursor, 0);
}

// Reissuing the opener on every frame does not restart the window, or it would not reach 128. Once
// the calls stop, the first update starts the closing (state 4) and the fifth ends it (state 0),
// with no step or confirm involved.
TEST(MessageBox, AWaitOpenerHoldsTheBoxOnlyWhileReissued) {
  MessageBox box;
  for (int frame = 0; frame < 20; ++frame) {
    box.tell_wait(0, kHello, {}, kNames);
    box.update(1, {});
  }
  EXPECT_EQ(box.window_state, 2);
  EXPECT_EQ(box.window_level, 128);
  for (int i = 1; i <= 5; ++i) {
    box.update(1, {});
    EXPECT_EQ(box.window_state, i < 5 ? 4 : 0) << i;
  }
}

// A repeated say keeps the level of a window still opening and restarts only its text, while
// tell_keep restarts both. The levels rise by 24 an update, so two updates take the top window
// from -24 through 0 to 24.
TEST(MessageBox, KeepOpenersKeepOrRestartTheOpening) {
  MessageBox top;
  top.say({kHello}, kNames);  // opens from -24
  top.update(1, {});
  top.update(1, {});
  top.say({kYes}, kNames);
  EXPECT_EQ(top.window_state, 1);
  EXPECT_EQ(top.window_level, 24);  // the top window keeps one still opening
  EXPECT_EQ(top.text_level, -24);

  MessageBox bottom;
  bottom.tell(0, kHello, {}, kNames);
  bottom.update(1, {});
  bottom.tell_keep(0, kYes, {}, kNames);
  EXPECT_EQ(bottom.window_state, 1);
  EXPECT_EQ(bottom.window_level, -24);
  EXPECT_EQ(bottom.text_level, -24);
  // Six updates from -24 reach 120; the seventh passes the full level of 128 and moves the state
  // from 1 to 2.
  for (int i = 0; i < 7; ++i) bottom.update(1, {});
  EXPECT_EQ(bottom.window_state, 2);  // seven updates from -24
}

// A name is expanded once only. With nested, #0 gives the text "#0ab", whose own #0 is then an
// escape without width, which leaves a and b, 2 columns; expanding it again would never end. Bytes
// are no measure of columns either: of the two double-byte cases one counts 1 and the other 2.
TEST(MessageBox, CountsColumnsWithNamesOneLevelDeep) {
  const PlayerNames nested{text("#0ab"), text("")};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const PlayerNames& names;
    std::uint32_t columns;
  } cases[] = {
      {"percent percent", text("%%"), kNames, 1},
      {"percent hash", text("%#"), kNames, 1},
      {"percent d", text("%d"), kNames, 0},
      {"symbol 0x81A2", text("\x81\xA2"), kNames, 1},
      {"other double byte", text("\x88\x9F"), kNames, 2},
      {"character name", text("#0!"), kNames, 6},
      {"user name", text("#1"), kNames, 6},
      {"other escape", text("#Rab"), kNames, 2},
      {"hash last", text("a#"), kNames, 1},
      {"stops at a NUL", std::vector<std::uint8_t>{'a', 0, 'b'}, kNames, 1},
      {"a name holding #0", text("#0"), nested, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_len_with_names(c.bytes, c.names), c.columns);
  }
}

// The bottom window takes at most 72 columns. A longer line is dropped and not cut: it becomes
// absent with length 0, and the line after it keeps its own index.
TEST(MessageBox, DropsALineOfSeventyThreeColumns) {
  const auto fits = std::vector<std::uint8_t>(72, 'a'), long_line = std::vector<std::uint8_t>(73, 'a');
  MessageBox box;
  box.tell(0, fits, {long_line, fits, std::nullopt}, kNames);
  EXPECT_TRUE(box.lines[0]);
  EXPECT_EQ(box.lengths[0], 72);
  EXPECT_FALSE(box.lines[1]);
  EXPECT_EQ(box.lengths[1], 0);
  EXPECT_TRUE(box.lines[2]);
  box.tell(0, long_line, {}, kNames);
  EXPECT_FALSE(box.lines[0]);
  EXPECT_EQ(box.reveal[0], -1);
  box.say({long_line}, kNames);  // the top window keeps any length
  EXPECT_EQ(box.lengths[0], 73);
}

// Each added line raises the first one by 20 while the lower right corner stays at (473, 236), so
// a change to the height may move the top edge only.
TEST(MessageBox, TheTopWindowGrowsUpwardAndEndsAtTheSameRow) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    std::array<OptText, 4> texts;
    for (int k = 0; k < n; ++k) texts[std::size_t(k)] = kHello;
    MessageBox box;
    box.say(texts, kNames);
    box.update(1, {});  // from -24 the text is still invisible after one update
    const auto items = box.update(1, testing::test_colours());
    // The pointers gathered here point into items, which therefore has to be a named vector that
    // outlives them.
    const MessageCell* corner = nullptr;
    std::vector<const MessageText*> lines;
    for (const auto& item : items) {
      if (auto* c = std::get_if<MessageCell>(&item); c && c->cell == 5) corner = c;
      if (auto* t = std::get_if<MessageText>(&item)) lines.push_back(t);
    }
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->y + corner->height, 236.0f);
    EXPECT_EQ(corner->x + corner->width, 473.0f);
    ASSERT_EQ(lines.size(), std::size_t(n));
    EXPECT_EQ(lines[0]->y, 220.0f - 20.0f * float(n));  // 140 with four lines, 200 with one
    EXPECT_EQ(lines[0]->centred, 1);
    EXPECT_EQ(lines[0]->red, testing::test_colours()[7][0]);
  }
}

// A window updated over the items it drew last draws what a fresh update draws, while its
// lines change length and number from frame to frame.
TEST(MessageBox, AnUpdateOverTheLastItemsDrawsWhatAFreshOneDraws) {
  const std::vector<std::uint8_t> kLong = text("A much longer line than hello");
  for (const OpenerCase& c : kOpeners) {
    SCOPED_TRACE(c.name);
    MessageBox fresh;
    c.open(fresh);
    // Copied after the opening, so both boxes start in the same state and differ only in how they
    // are updated.
    MessageBox reused = fresh;
    std::vector<MessageItem> items;
    for (int frame = 0; frame < 16; ++frame) {
      SCOPED_TRACE(frame);
      // Frame 6 brings more and longer lines and frame 11 a single short one, so the kept items
      // have to grow as well as shrink.
      if (frame == 6) {
        for (MessageBox* b : {&fresh, &reused}) b->tell_keep(1, kLong, {kYes, kLong, std::nullopt}, kNames);
      } else if (frame == 11) {
        for (MessageBox* b : {&fresh, &reused}) b->say({kNo}, kNames);
      }
      const std::vector<MessageItem> want = fresh.update(1, testing::test_colours());
      // items still holds the last frame here, so a field not rewritten or an item not removed
      // would show up against want.
      reused.update(items, 1, testing::test_colours());
      EXPECT_EQ(items, want);
    }
  }
}

// Six updates give six limits, which also shows that this window's text is drawn from the first
// update on.
TEST(MessageBox, TheBottomWindowRevealsOneCharacterAnUpdate) {
  MessageBox box;
  box.tell(0, kHello, {kYes, std::nullopt, std::nullopt}, kNames);
  std::vector<std::uint32_t> limits;
  for (int i = 0; i < 6; ++i) {
    const auto items = box.update(1, {});
    for (const auto& item : items)
      if (auto* t = std::get_if<MessageText>(&item); t && t->line == 1) limits.push_back(t->limit);
  }
  // Line 0 is shown at once; "Yes" grows a character an update, and each absent line
  // after it costs one.
  EXPECT_EQ(limits, (std::vector<std::uint32_t>{1, 2, 3, 3, 3, 3}));
  // One past the last line, index 3: the reveal has run through all four lines.
  EXPECT_EQ(box.reveal_line, 4);
}

TEST(MessageBox, TheChosenAnswerTakesColourTwentyTwo) {
  MessageBox box;
  TextBytes choices[] = {kHello, kYes, kNo};
  box.ask(3 | MessageBox::kShowAll, std::nullopt, choices, kNames);
  step_n(box, 11);
  ASSERT_EQ(box.answer_state, 4);
  const auto colours = testing::test_colours();
  for (std::int16_t cursor : {0, 1}) {
    box.cursor = cursor;
    for (const auto& item : box.update(1, colours)) {
      const auto* t = std::get_if<MessageText>(&item);
      if (!t) continue;
      const bool chosen = t->line == std::uint64_t(cursor + 2);
      EXPECT_EQ(t->green, colours[chosen ? 22 : 7][1]) << t->line;
      EXPECT_EQ(t->x, 39.0f + 28.0f);
      EXPECT_EQ(t->y, 328.0f + 14.0f + 21.0f * float(t->line));
    }
  }
}

// The first update in the waiting state leaves the level at 0 and the rise starts with the second.
// With divisor 1, sixteen rises of 8 reach 128 and the next update falls to 124; with divisor 2,
// eight rises of 16 reach it and the next falls to 120.
TEST(MessageBox, TheMarkerRisesAndFallsWithTheDivisor) {
  struct Case {
    std::int32_t divisor;
    std::int16_t rise, fall;
  } cases[] = {{1, 8, 4}, {2, 16, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.divisor);
    MessageBox box;
    box.tell(0 | MessageBox::kShowAll, kHello, {}, kNames);
    // Puts the box straight into the state that waits for a confirm, without the ten steps.
    box.answer_state = 2;
    box.update(c.divisor, {});
    EXPECT_EQ(box.blink_level, 0);
    box.update(c.divisor, {});
    EXPECT_EQ(box.blink_level, c.rise);
    while (box.blink_level < 128) box.update(c.divisor, {});
    const auto items = box.update(c.divisor, {});
    EXPECT_EQ(box.blink_level, 128 - c.fall);
    const MessageCell* marker = nullptr;
    for (const auto& item : items)
      if (auto* m = std::get_if<MessageCell>(&item); m && m->cell == 24) marker = m;
    ASSERT_NE(marker, nullptr);
    // The item carries the level after this update's change, not the one before it.
    EXPECT_EQ(marker->alpha, 128 - c.fall);
    EXPECT_EQ(marker->height, 20.0f);
  }
}

TEST(MessageBox, TheBottomWindowWithATitleHasTwelveCells) {
  MessageBox box;
  box.tell(0, kHello, {}, kNames);
  const auto items = box.update(1, {});
  std::vector<MessageCell> cells;
  for (const auto& item : items)
    if (auto* c = std::get_if<MessageCell>(&item)) cells.push_back(*c);
  ASSERT_EQ(cells.size(), 12u);
  // The body spans x 53 to 53 + 406 = 459, where header cell 6 begins, and that cell ends at 473
  // like the top window. The last field is the level after one update, 24. Cells are picked by
  // index, so their order matters here.
  EXPECT_EQ(cells[1], (MessageCell{53, 348, 406, 76, kFrameGrid, 1, 24}));
  EXPECT_EQ(cells[11], (MessageCell{459, 344, 14, 16, kHeaderGrid, 6, 24}));
  EXPECT_TRUE(std::holds_alternative<MessageFlush>(items.back()));

  MessageBox plain;
  plain.tell(0, std::nullopt, {kYes, std::nullopt, std::nullopt}, kNames);
  std::size_t n = 0;
  for (const auto& item : plain.update(1, {})) n += std::holds_alternative<MessageCell>(item);
  EXPECT_EQ(n, 9u);
}

// All the cells share one batch, so the picture adds exactly one to whatever the texts give.
TEST(MessageBox, DrawsCellsOnlyWithAPicture) {
  const KanjiFont font = testing::blank_font();
  MessageBox box;
  box.tell(0 | MessageBox::kShowAll, kHello, {kYes, std::nullopt, std::nullopt}, kNames);
  const auto items = box.update(1, font.colours);
  const ClutTexture picture{"xwindow", 1, 2, 256};
  Layers with, without;
  MessageBox::draw(items, with, font, kNames, &picture);
  MessageBox::draw(items, without, font, kNames, nullptr);
  ASSERT_TRUE(with.layers.count(kMessageLayer));
  const auto& cells = with.layers[kMessageLayer].batches;
  // A blank font may give no text batch and so no layer. The count is asked first because
  // operator[] would add an empty layer and upset the size check below.
  const std::size_t texts = without.layers.count(kMessageLayer) ? without.layers[kMessageLayer].batches.size() : 0;
  EXPECT_EQ(cells.size(), texts + 1);
  EXPECT_EQ(without.layers.size(), texts ? 1u : 0u);
}

}  // namespace
}  // namespace tovel::desktop
