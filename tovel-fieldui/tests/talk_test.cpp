// Talk texts by address over small pages built in code: records, raw console text through
// the pointer words, the default record, the talk window's pages and voices, and the
// n-th text of a block.
#include <gtest/gtest.h>

#include <random>

#include "fieldui_fixture.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/talk_tables.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/talk.h"

namespace tovel::fieldui {
namespace talk_test {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

// With no lines given, str stays unset, which is how a record says that its text must be read
// through its pointer. The lines are views, so the characters must outlive the record.
qrEvMsgData rec(std::uint32_t value, std::vector<std::string_view> lines) {
  qrEvMsgData r;
  r.value = value;
  if (!lines.empty()) r.str = std::move(lines);
  return r;
}

// Records at 0x1000 (three: two with lines, one without whose text pointer is 0x3002),
// at 0x2000 (one); words at 0x3000 ("xxHELLO\0WORLD\0...") and at 0x4000 (600 bytes of 'A').
struct Pages {
  Talk talk;
  FieldUi fieldui;
  TalkPages pages;
  Pages() {
    tovel::MsgRecords first;
    first.va = 0x1000;
    // Records lie 12 bytes apart, so these three are found at 0x1000, 0x100C and 0x1018.
    first.records = {rec(0x100, {"one", "two"}), rec(0x102, {"three"}), rec(0x200, {})};
    // The second number is the record's text pointer. 0x3002 is in the middle of a word, just past
    // the two filler letters, so the raw text begins at "HELLO".
    first.addresses = {{0, 0}, {0, 0}, {0, 0x3002}};
    tovel::MsgRecords second;
    second.va = 0x2000;
    second.records = {rec(0x202, {"a", "b", "c", "d"})};
    second.addresses = {{0, 0}};
    talk.records = {first, second};
    tovel::MsgPointers text;
    text.va = 0x3000;
    const std::string bytes = std::string("xxHELLO") + '\0' + "WORLD" + '\0' + "END" + '\0';
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      std::uint32_t w = 0;
      // Packs four characters into a word with the first in the lowest byte, so "xxHE" becomes
      // 0x45487878.
      for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k) w |= std::uint32_t(std::uint8_t(bytes[i + k])) << (8 * k);
      text.words.push_back(w);
    }
    tovel::MsgPointers long_text;
    long_text.va = 0x4000;
    // 600 bytes without a NUL, longer than the 512 bytes that one line may hold, so the reader has
    // to stop by its own limit.
    long_text.words.assign(150, 0x41414141u);
    // A pointer word after the last record of the second page: 0x200C + 8.
    tovel::MsgPointers after;
    after.va = 0x2014;
    after.words = {0x4000};
    talk.pointers = {after, text, long_text};  // by address
    fieldui.error_data = rec(0x300, {"default"});
    fieldui.error_data_va = 0x9000;
    // The pages are made last, once all records, pointers and the default are filled in.
    pages = TalkPages::of(talk, fieldui);
  }
};

// Takes only the lines that count covers; the array has a fixed size and its other slots are not
// part of the text.
std::vector<Bytes> lines_of(const TalkText& t) {
  return std::vector<Bytes>(t.lines.begin(), t.lines.begin() + t.count);
}

TEST(TalkText, AddressesFindRecordsRawTextOrTheDefault) {
  Pages p;
  struct Case {
    const char* name;
    std::uint32_t address;
    std::vector<Bytes> lines;
    std::int32_t value;
    bool exists;
  } kCases[] = {
      {"address 0", 0, {b("default")}, 0x300, false},
      {"the end address", 0x9000, {b("default")}, 0x300, false},
      {"a record", 0x1000, {b("one"), b("two")}, 0x100, true},
      {"the next record", 0x100C, {b("three")}, 0x102, true},
      // Off a record's start the word 8 on is the next record's value: a pointer to nothing.
      {"off a record's start", 0x1004, {}, 0, true},
      {"a record without lines reads its raw text", 0x1018, {b("HELLO"), b("WORLD"), b("END")}, 0x200, true},
      {"four lines keep three", 0x2000, {b("a"), b("b"), b("c")}, 0x202, true},
      {"12 past the page's last record, with a word at + 8", 0x200C, {Bytes(512, 'A')}, 0, true},
      {"12 past that", 0x2018, {b("default")}, 0x300, false},
      {"before every page", 0x10, {b("default")}, 0x300, false},
      {"near the top of u32", 0xFFFFFFFCu, {b("default")}, 0x300, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TalkText t = talk_text(p.pages, c.address);
    // For 0xFFFFFFFC the word 8 bytes on would wrap around to address 4, and the answer must still
    // be the default.
    EXPECT_EQ(lines_of(t), c.lines);
    // A record read through its text pointer keeps its own value, 0x200, while text found off any
    // record has value 0.
    EXPECT_EQ(t.value, c.value);
    // Existing does not mean having lines: 0x1004 exists with none, while every address that falls
    // back to the default does not exist.
    EXPECT_EQ(talk_exists(p.pages, c.address), c.exists);
  }
  EXPECT_EQ(talk_word(p.pages, 0x3000), 0x45487878u);  // "xxHE"
  EXPECT_EQ(talk_word(p.pages, 0x3002), 0u);          // off a word's start
  EXPECT_EQ(talk_word(p.pages, 0x1008), 0u);          // records are not word pages
  EXPECT_EQ(talk_word(p.pages, 0x2014), 0x4000u);
}

TEST(TalkText, NthTextSkipsControlPairs) {
  // 0x01 is a control byte and takes the 0x02 after it as its pair, so both stay inside the second
  // text. The last text has no NUL and ends with the block.
  const Bytes block{'A', 'B', 0, 'C', 0x01, 0x02, 'D', 0, 'E'};
  struct Case {
    std::size_t n;
    Bytes want;
  } kCases[] = {{0, {'A', 'B'}}, {1, {'C', 0x01, 0x02, 'D'}}, {2, {'E'}}, {3, {}}, {5, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    const std::span<const std::uint8_t> got = nth_text(block, c.n);
    EXPECT_EQ(Bytes(got.begin(), got.end()), c.want);
  }
  // A control byte takes the NUL after it: the text runs on to the next NUL.
  const Bytes pair{'A', 0x05, 0, 'B', 0, 'C'};
  const std::span<const std::uint8_t> got = nth_text(pair, 1);
  EXPECT_EQ(Bytes(got.begin(), got.end()), (Bytes{'C'}));
  // The control byte is the last of the block and has no partner, so skipping a pair must not run
  // past the end.
  EXPECT_TRUE(nth_text(Bytes{0x05}, 1).empty());
}

struct TalkRig {
  Pages p;
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  FieldUiFrame frame = FieldUiFrame::build(testing::town_input());
  TalkRig() {
    state->talk_pages = p.pages;
    // answer_page later changes the rig's pad without calling this again, so the frame has to go
    // on reading that same pad.
    state->fill_context(frame, pad, context, 0);
    // This is the confirm mask kept in the save; it must match the bit that answer_page presses.
    context.save->set_u16(33806, 0x0020);
  }
  std::vector<FieldUiEvent> voices() const {
    std::vector<FieldUiEvent> v;
    for (const FieldUiEvent& e : state->events)
      if (e.kind == event_kind::kVoice) v.push_back(e);
    return v;
  }
  // Steps until the page is answered, confirming twice (show all, then answer).
  void answer_page() {
    // The button goes down on steps 11, 23 and 35, with steps between for the text to run and the
    // button to be released. Forty steps bound the loop, so a page that never ends fails the test
    // instead of hanging it.
    for (int i = 0; i < 40; ++i) {
      pad.pressed = i % 12 == 11 ? 0x0020 : 0;
      const std::uint32_t a = talk_step(*state, frame);
      // Either 1 or a value with the top bit set counts as answered.
      if (a == 1 || std::int32_t(a) < 0) return;
    }
    FAIL() << "the page was never answered";
  }
};

TEST(TalkWindow, PagesWalkTwelveBytesWithTheVoice) {
  TalkRig rig;
  open_talk(*rig.state, rig.frame, 0x1000, b("Mia"), 3, 5);
  ASSERT_TRUE(rig.state->ctrl.talk);
  EXPECT_EQ(rig.state->ctrl.talk->address, 0x1000u);
  EXPECT_EQ(rig.state->ctrl.talk->text, b("Mia"));
  EXPECT_EQ(rig.state->ctrl.box.lines[1], b("one"));
  EXPECT_EQ(rig.voices(), (std::vector<FieldUiEvent>{{.kind = 10, .a = 3, .b = 5}}));
  rig.answer_page();
  EXPECT_EQ(rig.state->ctrl.talk->address, 0x100Cu);
  EXPECT_EQ(rig.state->ctrl.box.lines[1], b("three"));
  EXPECT_EQ(rig.voices().back(), (FieldUiEvent{.kind = 10, .a = 3, .b = 6}));
  rig.answer_page();  // on to the raw record
  rig.answer_page();  // 0x1024 is nothing: the end address
  EXPECT_EQ(rig.state->ctrl.talk->address, 0x9000u);
  EXPECT_EQ(rig.state->ctrl.box.lines[1], b("default"));
  // Telling fixed lines replaces the talk by address, so the open talk must be gone afterwards.
  talk_tell(*rig.state, rig.frame, 0, b("bye"), {b("x"), std::nullopt, std::nullopt});
  EXPECT_FALSE(rig.state->ctrl.talk);
}

TEST(TalkWindow, NoVoiceGroupSendsNoVoiceAndAMissingTalkStartsAtTheEnd) {
  TalkRig rig;
  // No page holds 0x5000, so the talk starts on the default's own address, and answering it stays
  // there instead of walking 12 bytes on.
  open_talk(*rig.state, rig.frame, 0x5000, b("Mia"), -1, 5);
  EXPECT_EQ(rig.state->ctrl.talk->address, 0x9000u);
  EXPECT_EQ(rig.state->ctrl.box.lines[1], b("default"));
  rig.answer_page();
  EXPECT_TRUE(rig.voices().empty());
  EXPECT_EQ(rig.state->ctrl.talk->address, 0x9000u);
}

TEST(TalkText, RandomPagesAndAddressesStayInside) {
  // The seed is fixed, so a failing round comes back on every run.
  std::mt19937 rng(99);  // 32-bit draws
  for (int round = 0; round < 200; ++round) {
    Talk talk;
    std::vector<std::string> keep;  // the lines the records view
    const int pages = int(rng() % 4);
    for (int i = 0; i < pages; ++i) {
      tovel::MsgRecords r;
      // Any 32-bit address is allowed, so pages may overlap or lie so near the top that adding an
      // offset wraps.
      r.va = rng();
      const int n = int(rng() % 5);
      for (int k = 0; k < n; ++k) r.records.push_back(rec(rng(), rng() % 2 ? std::vector<std::string_view>{"x"}
                                                                           : std::vector<std::string_view>{}));
      const int kept = int(rng() % 6);
      for (int k = 0; k < kept; ++k) r.addresses.push_back({std::uint32_t(rng()), r.va + 12 * std::uint32_t(rng() % 6)});
      talk.records.push_back(r);
      tovel::MsgPointers w;
      // Half of the word pages begin right where the records end, so a read 8 bytes past a
      // record's start can land in them.
      w.va = rng() % 2 ? rng() : r.va + 12 * std::uint32_t(n);
      const int words = int(rng() % 300);
      // About a third of the words point to the word after them, which gives pointers that lead
      // back into the page's own text.
      for (int k = 0; k < words; ++k) w.words.push_back(rng() % 3 ? rng() : w.va + 4 * std::uint32_t(k + 1));
      talk.pointers.push_back(w);
    }
    FieldUi fieldui;
    fieldui.error_data_va = rng();
    const TalkPages p = TalkPages::of(talk, fieldui);
    for (int a = 0; a < 50; ++a) {
      // Odd rounds aim at multiples of 12 from the first page's start, up to 72, which covers its
      // records and the places just past them; purely random addresses would hardly ever hit a
      // page.
      const std::uint32_t address = a % 2 && !talk.records.empty() ? talk.records[0].va + 12 * std::uint32_t(a % 7)
                                                                    : std::uint32_t(rng());
      const TalkText t = talk_text(p, address);
      // Whatever the pages hold, a text keeps at most three lines of at most 512 bytes each.
      EXPECT_LE(t.count, 3);
      for (const Bytes& line : t.lines) EXPECT_LE(line.size(), 512u);
      (void)talk_exists(p, address);
      (void)talk_word(p, address);
    }
  }
}

}  // namespace talk_test
}  // namespace tovel::fieldui
