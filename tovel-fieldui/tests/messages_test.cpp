// The hosts' message windows (the own box, and the slot while an event runs), talk
// questions, announcements and chat lines, over the small personal data.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/talk_tables.h"
#include "tovel/fieldui/messages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace messages_test {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

// An absent line reads as empty here, so the checks below don't tell the two apart.
Bytes line(const desktop::OwnedText& text) { return text ? *text : Bytes{}; }

// The constructor writes 0x0020 as the save's confirm button. The slot has to pick up this value
// as its mask, and the polling test presses the same bit.
struct Rig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  desktop::PlayerNames names = desktop::PlayerNames::make_default();
  Rig() { context.save->set_u16(33806, 0x0020); }
  MessageRequest request(std::uint8_t mode) const {
    MessageRequest r;
    r.pieces = {b("first"), std::nullopt, b("third")};
    r.text = b("lead");
    r.mode = mode;
    r.event_a = 0xBEEF;
    r.event_b = -3;
    return r;
  }
};

// Each mode is opened twice, once in the own box and once in the slot. The slot's kind is the low
// byte of the mode word: 0x20100 gives 0, 0x201 gives 1. Modes 3 and 7 share one result, so a mode
// without a word of its own falls back to the plain bottom message.
TEST(FieldUiMessages, EachModeByteOpensItsWindowAndTellsTheHost) {
  struct Case {
    std::uint8_t mode;
    std::uint32_t word;          // the slot's mode word
    std::uint8_t slot_kind;      // its low byte
    std::int16_t box_mode;       // the own box: top for the plain lines, bottom for a message
    std::int16_t window_state;   // from an open bottom window: kept (0) or reopened (3)
    Bytes box_line0;
    std::uint16_t lockout;       // mode 2 does not wait
  } kCases[] = {
      {0, 0x20100, 0, desktop::MessageBox::kModeBottom, 2, b("lead"), 10},
      {1, 0x201, 1, desktop::MessageBox::kModeTop, 1, b("first"), 10},
      {2, 0x2, 2, desktop::MessageBox::kModeTop, 1, b("first"), 0},
      {3, 0, 0, desktop::MessageBox::kModeBottom, 1, b("lead"), 10},
      {7, 0, 0, desktop::MessageBox::kModeBottom, 1, b("lead"), 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.mode));
    EXPECT_EQ(slot_mode_word(c.mode), c.word);
    {
      Rig r;
      desktop::MessageBox& box = r.state->ctrl.box;
      box.tell(0, desktop::TextBytes(b("old")), {}, r.names);
      // The old message is made to look fully open. Mode 0 then swaps the text and leaves the
      // state at 2, while the other modes start the window again at 1.
      box.window_state = 2;
      r.state->message_open(r.request(c.mode), *r.context.save);
      EXPECT_EQ(box.mode, c.box_mode);
      EXPECT_EQ(box.window_state, c.window_state);
      EXPECT_EQ(line(box.lines[0]), c.box_line0);
      EXPECT_EQ(box.lockout, c.lockout);
      if (c.mode == 2) {
        EXPECT_EQ(box.answer_state, 0);
      }
      // A message for the own box must leave the slot empty; the block below checks the reverse.
      EXPECT_FALSE(r.state->slot.box);
      ASSERT_EQ(r.state->events.size(), 1u);
      EXPECT_EQ(r.state->events[0].kind, event_kind::kVoice);
      EXPECT_EQ(r.state->events[0].a, 0xBEEF);
      EXPECT_EQ(r.state->events[0].b, -3);
    }
    {
      Rig r;
      // The same request now goes to the slot, because the state and not the request decides where
      // a message opens. The host still gets its one voice event.
      r.state->set_slot_mode(true);
      r.state->message_open(r.request(c.mode), *r.context.save);
      ASSERT_TRUE(r.state->slot.box);
      EXPECT_EQ(r.state->slot.kind, c.slot_kind);
      EXPECT_EQ(r.state->slot.names.character_name, r.names.character_name);
      EXPECT_EQ(r.state->slot.confirm_mask, 0x0020u) << "the slot hears the save's confirm button";
      EXPECT_EQ(r.state->ctrl.box.window_state, 0);  // the own box stays shut
      ASSERT_EQ(r.state->events.size(), 1u);
      EXPECT_EQ(r.state->events[0].kind, event_kind::kVoice);
    }
  }
}

// Polls until the window answers; every frame's codes are events by the end of its call.
TEST(FieldUiMessages, ACheckAnswersZeroWhileWaitingAndPushesItsSoundsAtOnce) {
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot);
    Rig r;
    r.state->set_slot_mode(slot);
    r.state->message_open(r.request(3), *r.context.save);
    // Drops the voice event that opening the message pushed.
    r.state->events.clear();
    PadFrame pad;
    pad.pressed = 0x0020;
    std::uint32_t answer = 0;
    int frames = 0;
    bool confirmed_while_waiting = false;
    // The limit makes a window that never answers fail the test instead of hanging it. The counter
    // goes up after the answering frame too, so the check below accepts an answer up to the 39th
    // poll.
    for (; frames < 40 && answer == 0; ++frames) {
      // A position is kept rather than an iterator, because the poll pushes to the vector and may
      // move its storage. Events pile up from poll to poll, so only those from here on belong to
      // this frame.
      const std::size_t before = r.state->events.size();
      answer = r.state->message_check(pad, r.context);
      const bool confirm = std::any_of(r.state->events.begin() + std::ptrdiff_t(before), r.state->events.end(),
                                       [](const FieldUiEvent& e) { return e.kind == event_kind::kConfirm; });
      // The confirm is reported in a frame that still answers 0, before the window has finished. A
      // host that looked at the events only once it had an answer would hear it late.
      if (answer == 0 && confirm) confirmed_while_waiting = true;
      if (answer != 0) {
        ASSERT_GT(r.state->events.size(), before);
        EXPECT_EQ(r.state->events.back().kind, event_kind::kSound);
        EXPECT_EQ(r.state->events.back().a, 18);
      }
    }
    EXPECT_TRUE(confirmed_while_waiting);
    EXPECT_EQ(answer, 1u);
    EXPECT_LT(frames, 40);
    if (!slot) {
      EXPECT_TRUE(r.state->slot.codes.empty());
    }
  }
  // With no event message open the slot answers at once.
  Rig r;
  r.state->set_slot_mode(true);
  // Nothing is there to wait for, so the answer is 1 at the first poll and a polling caller goes
  // on.
  EXPECT_EQ(r.state->message_check(PadFrame{}, r.context), 1u);
}

// The two windows close differently. The own box stays and its window and text both go to state 4,
// the fade; the slot's box is gone as soon as the call returns.
TEST(FieldUiMessages, ClosingFadesTheWindowThatIsOpen) {
  Rig r;
  r.state->message_open(r.request(3), *r.context.save);
  r.state->message_close();
  EXPECT_EQ(r.state->ctrl.box.window_state, 4);
  EXPECT_EQ(r.state->ctrl.box.text_state, 4);
  EXPECT_EQ(r.state->ctrl.box.hold, desktop::MessageBox::kHoldNormal);

  r.state->set_slot_mode(true);
  r.state->message_open(r.request(1), *r.context.save);
  r.state->message_close();
  EXPECT_FALSE(r.state->slot.box);
}

qrEvMsgData record(std::uint32_t value, std::optional<std::string_view> name, std::vector<std::string_view> lines) {
  qrEvMsgData r;
  r.value = value;
  r.name = name;
  // An empty list leaves the field at its default instead of storing a list without entries.
  if (!lines.empty()) r.str = std::move(lines);
  return r;
}

// An id is an address, and a record takes 12 bytes. The page at 0x1000 has two, so 0x1000 and
// 0x100C are hits; 0x1008 lies inside the first record, and 0x1018 is offset 24, index 2, past the
// count. Every miss shows the error record.
TEST(FieldUiMessages, ATalkQuestionShowsItsTextOnlyAtARecordsStart) {
  Talk talk;
  tovel::MsgRecords page;
  page.va = 0x1000;
  page.records = {record(3, "Go on?", {"Yes", "No"}), record(3, std::nullopt, {"Maybe"})};
  page.addresses = {{0, 0}, {0, 0}};
  talk.records = {page};
  FieldUi fieldui;
  fieldui.error_data = record(3, std::nullopt, {"Fallback"});
  fieldui.error_data_va = 0x9000;
  struct Case {
    const char* name;
    std::uint32_t id;
    Bytes question, first_choice;
  } kCases[] = {
      {"a record with a question", 0x1000, b("Go on?"), b("Yes")},
      {"a record without one", 0x100C, {}, b("Maybe")},
      {"off a multiple of 12", 0x1008, {}, b("Fallback")},
      {"past the page's count", 0x1018, {}, b("Fallback")},
      {"below every page", 0x10, {}, b("Fallback")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.state->talk_pages = TalkPages::of(talk, fieldui);
    r.state->talk_ask(c.id, r.context);
    const desktop::MessageBox& box = r.state->ctrl.box;
    EXPECT_EQ(box.kind(), 3);
    EXPECT_EQ(box.mode, desktop::MessageBox::kModeBottom);
    EXPECT_EQ(line(box.lines[0]), c.question);
    EXPECT_EQ(line(box.lines[1]), c.first_choice);
  }
}

TEST(FieldUiMessages, AnAnnouncementFramesAWorldTextUnlessItsIdHasLowBits) {
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot);
    Rig r;
    r.state->personal.announce_prefix = b("PRE");
    r.state->personal.announce_suffix = b("!");
    r.state->set_slot_mode(slot);
    // The box is looked up at each call, so the helper also sees a box that a later announcement
    // has put in the slot. In slot mode it may only be called after an announcement, as it
    // dereferences the slot's box.
    const auto lines = [&r, slot] {
      const desktop::MessageBox& box = slot ? *r.state->slot.box : r.state->ctrl.box;
      return std::array<Bytes, 2>{line(box.lines[0]), line(box.lines[1])};
    };
    r.state->announce_text(0x30000, b("a chest"), *r.context.save);
    // The prefix is a line of its own. The second line is built from "#Y", the text and the
    // suffix: "#Y" + "a chest" + "!".
    EXPECT_EQ(lines(), (std::array<Bytes, 2>{b("PRE"), b("#Ya chest!")}));
    if (slot) {
      EXPECT_EQ(r.state->slot.kind, 1);
      EXPECT_EQ(r.state->slot.confirm_mask, 0x0020u);
    }
    r.state->announce_text(0x30001, b("a chest"), *r.context.save);
    // The second announcement replaces the first, so the old lines must be gone and not just left
    // unframed.
    EXPECT_EQ(lines(), (std::array<Bytes, 2>{}));
  }
  // The host's own pieces, at most the count of them and never more than four.
  Rig r;
  const std::vector<Bytes> pieces{b("one"), b("two"), b("three"), b("four"), b("five")};
  r.state->announce(pieces, 2, r.names);
  EXPECT_EQ(line(r.state->ctrl.box.lines[1]), b("two"));
  EXPECT_EQ(line(r.state->ctrl.box.lines[2]), Bytes{});
  // The count of 9 is above both the five pieces and the four lines; "four" is the last one shown
  // and "five" is dropped.
  r.state->announce(pieces, 9, r.names);
  EXPECT_EQ(line(r.state->ctrl.box.lines[3]), b("four"));
}

// The frame parts are entries 5 and 6 of the first table, so with six entries the closing part is
// missing and with five both are. The text is names[index + 1]: index 1 gives "n2", -1 gives "n0",
// and 2 and -2 fall outside the three names and leave the frame empty.
TEST(FieldUiMessages, TableChatLinesTakeTheFramePartsTheTablesHave) {
  const TextList full_frame{b("0"), b("1"), b("2"), b("3"), b("4"), b("<"), b(">")};
  struct Case {
    const char* name;
    TextList frame;
    std::size_t names;
    std::int32_t index;
    Bytes text;
  } kCases[] = {
      {"both frame parts", full_frame, 3, 1, b("<n2>")},
      {"an index past the line table", full_frame, 3, 2, b("<>")},
      {"a negative index", full_frame, 3, -2, b("<>")},
      {"index -1 takes the first entry", full_frame, 3, -1, b("<n0>")},
      {"six frame entries", TextList(full_frame.begin(), full_frame.begin() + 6), 3, 0, b("<n1")},
      {"five frame entries", TextList(full_frame.begin(), full_frame.begin() + 5), 3, 0, b("n1")},
      {"no tables", {}, 0, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.state->personal.order_actions = c.frame;
    r.state->personal.order_names.clear();
    for (std::size_t i = 0; i < c.names; ++i) r.state->personal.order_names.push_back(b("n" + std::to_string(i)));
    r.state->chat_table_line(7, c.index, r.names);
    // The line is added in every case, even when there are no tables and its text is empty.
    ASSERT_EQ(r.state->chat_speakers(), std::vector<std::int32_t>{7});
    EXPECT_EQ(r.state->ctrl.chat.slots[0].text, c.text);
  }
}

TEST(FieldUiMessages, ASpecialItemWithoutTheTalkModulesStepAnswersZero) {
  Rig r;
  const std::array<std::int32_t, 3> numbers{1, 2, 3};
  const auto before = r.context.save->bytes();
  // The bytes are copied before the call, so the comparison below is against the old contents and
  // not against the save itself.
  const std::vector<std::uint8_t> copy(before.begin(), before.end());
  EXPECT_EQ(r.state->add_spc_item(testing::town_input(), r.context, 42, numbers), 0);
  const auto after = r.context.save->bytes();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), copy.begin(), copy.end()));
  EXPECT_TRUE(r.state->events.empty());
}

}  // namespace messages_test
}  // namespace tovel::fieldui
