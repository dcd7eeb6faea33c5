// The console bytecode decoder: hand-built word arrays for each decoding verdict, the
// opcode map per volume code, and synthetic executables for the tables around the code.
#include "tovel/event/official/bytecode.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "event_lists.h"
#include "interpreter_fixture.h"
#include "manifest_disc.h"
#include "script_image.h"
#include "tovel/event/text.h"
#include "tovel/event/vocab.h"

namespace tovel::event::official {
namespace {

using Words = std::vector<std::uint16_t>;

// n empty blocks after empty start conditions, then `after` (if any).
Words blocks(std::size_t n, std::optional<std::uint16_t> after) {
  // The result has 1 + 2n words before `after`. For n = 62 that is 125, so `after` has index 125
  // and an event that ends there has length 126.
  Words w{0};
  for (std::size_t i = 0; i < n; ++i) w.insert(w.end(), {0, 0});
  if (after) w.push_back(*after);
  return w;
}

// An index names the place where the failing item begins, not always where the words stop. The
// opcode camz_move at index 2 needs eight words from index 3; with seven the error is at 3,
// although the array ends at 10. A setting that fails on its head is reported at its 0xFFFE.
TEST(Bytecode, DecodesOrReportsEachEdgeAtItsWord) {
  struct Case {
    const char* name;
    std::uint8_t code;
    Words words;
    const char* error;  // nullptr: decodes
    std::size_t index;  // the error's word, or the event's length
    std::size_t blocks;
  } const kCases[] = {
      {"no conditions, no blocks", 0, {0, 0xFFFF}, nullptr, 2, 0},
      {"words after the end are not read", 0, {0, 0xFFFF, 41, 0xFFFE}, nullptr, 2, 0},
      {"one empty block", 0, {0, 0, 0, 0xFFFF}, nullptr, 4, 1},
      {"a lone zero", 0, {0}, "runs past the end", 1, 0},
      {"no words at all", 0, {}, "runs past the end", 0, 0},
      {"setting head 12", 0, {0, 0xFFFE, 12, 0, 0, 0xFFFF}, "setting 12 is not decoded", 1, 0},
      {"setting head 1", 0, {0, 0xFFFE, 1, 0, 0, 0xFFFF}, "setting 1 is not decoded", 1, 0},
      {"a cut setting head", 0, {0, 0xFFFE}, "runs past the end", 1, 0},
      {"setting without its words", 0, {0, 0xFFFE, 2}, "runs past the end", 3, 0},
      {"settings up to the end", 0, {0, 0xFFFE, 11, 1, 1, 1}, "runs past the end", 6, 0},
      {"condition code 41", 0, {0, 41, 0, 0, 0xFFFF}, "condition 41 has no case", 1, 0},
      {"start condition 41", 0, {41}, "condition 41 has no case", 0, 0},
      {"condition short of its words", 0, {2}, "runs past the end", 1, 0},
      {"camz_move with seven words", 0, {0, 0, 41, 1, 2, 3, 4, 5, 6, 7}, "runs past the end", 3, 0},
      {"camz_move with eight", 0, {0, 0, 41, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0xFFFF}, nullptr, 13, 1},
      {"a block without its end", 0, {0, 0, 0}, "runs past the end", 3, 0},
      {"opcode 134", 3, {0, 0, 134, 0, 0xFFFF}, "instruction 134 has no case", 2, 0},
      {"opcode 170", 3, {0, 0, 170, 0, 0xFFFF}, "instruction 170 has no case", 2, 0},
      {"62 blocks then the end", 0, blocks(62, 0xFFFF), nullptr, 126, 62},
      {"62 blocks then another word", 0, blocks(62, 0), "no -1 after 62 blocks", 125, 0},
      {"62 blocks then nothing", 0, blocks(62, std::nullopt), "runs past the end", 125, 0},
      {"61 blocks then the end", 0, blocks(61, 0xFFFF), nullptr, 124, 61},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto got = decode_event(c.code, c.words);
    if (!c.error) {
      ASSERT_TRUE(got) << got.error().text();
      // In a case that decodes, `index` is the number of words used, with the 0xFFFF counted. Two
      // of four words are used when more follow the end.
      EXPECT_EQ(got->length, c.index);
      EXPECT_EQ(got->blocks.size(), c.blocks);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), (DecodeError{c.error, c.index}));
  }
}

TEST(Bytecode, ErrorTextsGiveTheIndexAndTheByteOffset) {
  struct Case {
    DecodeError error;
    const char* text;
  } const kCases[] = {
      {{"runs past the end", 1}, "at short 1 (+0x2): runs past the end"},
      {{"runs past the end", 0}, "at short 0 (+0x0): runs past the end"},
      {{"no -1 after 62 blocks", 300}, "at short 300 (+0x258): no -1 after 62 blocks"},
  };
  // The offset is the index times two, in hexadecimal: short 300 is byte 600, or 0x258.
  for (const Case& c : kCases) EXPECT_EQ(c.error.text(), c.text);
}

// The rows hold both sides of each shift between opcode and type. Opcode 98 gives 97 and 100 gives
// 100, so one type is passed over: 99 under code 0, 98 under the others. Opcode 134 is a hole,
// after which 135 gives 134. Opcode 168 starts with code 1 and 169 with code 2.
TEST(Bytecode, OpcodeMapFollowsTheVolumeCode) {
  constexpr std::optional<std::uint16_t> kNone;
  struct Case {
    std::uint16_t opcode;
    std::optional<std::uint16_t> types[4];
  } const kCases[] = {
      {0, {kNone, kNone, kNone, kNone}},
      {1, {0, 0, 0, 0}},
      {98, {97, 97, 97, 97}},
      {99, {98, 99, 99, 99}},
      {100, {100, 100, 100, 100}},
      {133, {133, 133, 133, 133}},
      {134, {kNone, kNone, kNone, kNone}},
      {135, {134, 134, 134, 134}},
      {167, {166, 166, 166, 166}},
      {168, {kNone, 167, 167, 167}},
      {169, {kNone, kNone, 168, 168}},
      {170, {kNone, kNone, kNone, kNone}},
      {0xFFFF, {kNone, kNone, kNone, kNone}},
  };
  for (const Case& c : kCases) {
    for (std::uint8_t code = 0; code < 4; ++code) {
      SCOPED_TRACE(::testing::Message() << "opcode " << c.opcode << " volume code " << int(code));
      EXPECT_EQ(opcode_type(code, c.opcode), c.types[code]);
      Words words{0, 0, c.opcode};
      // The instruction gets exactly as many words as its type takes, each 7. One too few or too
      // many would shift the 0 that has to end the block. An opcode without a type gets none, as
      // decoding stops at the opcode itself.
      if (c.types[code]) words.resize(words.size() + *instruction_word_count(*c.types[code]), 7);
      words.insert(words.end(), {0, 0xFFFF});
      const auto got = decode_event(code, words);
      // In the opcode's place a 0 ends the block's instructions instead of naming one, so the
      // checks below do not fit it. For these two values only the map is tested.
      if (c.opcode == 0 || c.opcode == 0xFFFF) continue;
      if (c.types[code]) {
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_EQ(got->blocks.at(0).instructions.at(0).type, *c.types[code]);
      } else {
        ASSERT_FALSE(got);
        // The opcode has index 2, after the two zeros that end the start conditions and the
        // block's conditions.
        EXPECT_EQ(got.error(), (DecodeError{fmt::format("instruction {} has no case", c.opcode), 2}));
      }
    }
  }
  EXPECT_EQ(instruction_keyword(*opcode_type(0, 99)), "noise3");
  EXPECT_EQ(instruction_keyword(*opcode_type(1, 99)), "noise");
  EXPECT_EQ(instruction_keyword(*opcode_type(1, 168)), "moggle_mail");
  EXPECT_EQ(instruction_keyword(*opcode_type(2, 169)), "ending_kanji");
}

TEST(Bytecode, EncodedRecordsDecodeToTheSameRecords) {
  for (std::uint8_t code = 0; code < 4; ++code) {
    SCOPED_TRACE(int(code));
    // One code serves all three steps. Opcode 99 means type 98 under code 0 and type 99 under the
    // others, so records made for one code would not come back the same under another.
    for (const ScriptEvent& e : tovel::test::as_console_holds(code, event::test::generated_events(11))) {
      const auto words = tovel::test::encode_event(code, e);
      const auto got = decode_event(code, words);
      ASSERT_TRUE(got) << got.error().text();
      // The words carry only conditions and blocks, so the number, label and messages are not
      // compared here. The tables' tests cover those.
      EXPECT_EQ(got->conditions, e.conditions);
      EXPECT_EQ(got->blocks, e.blocks);
      // The whole array must be used, which shows that the encoder adds nothing after the end
      // word.
      EXPECT_EQ(got->length, words.size());
    }
  }
}

// Event by event, with the text of each for a readable difference.
void expect_events(std::span<const ScriptEvent> got, std::span<const ScriptEvent> want) {
  // A different count leaves this helper before `want[i]` could be read out of range. It ends only
  // the helper, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].number);
    EXPECT_EQ(text::print_event(got[i]), text::print_event(want[i]));
    EXPECT_TRUE(got[i] == want[i]);
  }
}

// An executable holding only the tables and the image, read at addresses given.
std::expected<std::vector<ScriptEvent>, std::string> decode_image(std::span<const tovel::test::ImageEvent> events,
                                                                   std::uint8_t code = 0) {
  // The image is built for 0x00500000 and its tables are looked up at 0x00200000, the addresses
  // used throughout these tests. A file that does not parse and a script that does not decode both
  // come back as a plain text error.
  const auto image = tovel::test::script_image(0x00500000, events);
  auto elf = BootElf::parse(tovel::test::script_elf(image));
  if (!elf) return std::unexpected(elf.error());
  return decode_scripts(*elf, tovel::test::image_tables(0x00200000, code));
}

TEST(BytecodeTables, ReadsEveryEventOfTheTablesWithItsMessages) {
  for (std::uint8_t code = 0; code < 4; ++code) {
    SCOPED_TRACE(int(code));
    const auto events = tovel::test::as_console_holds(code, event::test::generated_events(40));
    std::vector<tovel::test::ImageEvent> image;
    // The code used to encode the words must be the one given to `decode_image`, or the opcodes
    // would be read by another numbering.
    for (const auto& e : events) image.push_back(tovel::test::image_event(code, e));
    const auto got = decode_image(image, code);
    ASSERT_TRUE(got) << got.error();
    expect_events(*got, events);
  }
}

TEST(BytecodeTables, GapsCutsAndShortListsFollowTheTables) {
  // The second line has bytes above 0x7F, which must come back as they are. The all-zero record
  // shows below where a list is trimmed and where it is not.
  const ScriptMessage hello = make_message(1, "Ann", std::vector<std::string>{"Hi", "\x82\xa0!", "x"});
  const ScriptMessage zero{};
  std::vector<tovel::test::ImageEvent> events = {
      {.number = 0, .words = {0, 0xFFFF}, .label = "first", .messages = {hello, zero, zero}},
      // number 1 missing: a gap; 2 runs into 5, which follows it in memory
      {.number = 2, .words = {0, 0, 1}, .label = "", .messages = {zero, hello}, .parody = {hello}},
      {.number = 5, .words = {0, 0xFFFF, 0, 0, 0}},
      {.number = 120, .words = {0, 0, 0, 0xFFFF}, .label = "p2"},
  };
  const auto image = tovel::test::script_image(0x00500000, events);
  const auto elf = BootElf::parse(tovel::test::script_elf(image));
  ASSERT_TRUE(elf);

  // Event 2's code (three words, no end) is cut where event 5 begins: it runs past the end.
  const auto decoded = decode_scripts(*elf, tovel::test::image_tables());
  ASSERT_FALSE(decoded);
  // The addresses are in the order of the list above, not by event number: event 2 is the second
  // item, so its code is at index 1.
  EXPECT_EQ(decoded.error(),
            fmt::format("event 2 at 0x{:08x}: at short 3 (+0x6): runs past the end", image.code_addresses[1]));

  // Reading the table does not decode the words, so it gives all four events although event 2 has
  // no end. The missing number 1 leaves no entry.
  const auto table = read_event_table(*elf, 0x00200000);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].number, 0);
  EXPECT_EQ(table[0].label, "first");
  EXPECT_EQ(table[1].number, 2);
  EXPECT_EQ(table[1].words, (Words{0, 0, 1}));  // up to event 5, trailing zeros gone
  EXPECT_EQ(table[2].number, 5);
  EXPECT_EQ(table[3].number, 120);
  EXPECT_EQ(table[3].label, "p2");
  // Event 5 was given three more zeros after its end word. They are trimmed like the zeros of
  // event 2.
  EXPECT_EQ(table[2].words, (Words{0, 0xFFFF}));
  // The last event has no bound above it: its code is cut at 0x10000 bytes.
  EXPECT_LE(table[3].words.size(), 0x8000u);
  // More words come back than the event's own four, since nothing marks its end in the table.
  // Decoding stops at the first 0xFFFF and so still gives length 4.
  EXPECT_GT(table[3].words.size(), 4u);
  EXPECT_EQ(decode_event(0, table[3].words)->length, 4u);
  EXPECT_EQ(table[3].code_address, image.code_addresses[3]);

  // The starts are gathered from the message table at +40 and the parody table at +80, and the
  // same sorted bounds serve the reads of both kinds below.
  const auto bounds = collect_message_bounds(*elf, 0x00200000 + 40, 0x00200000 + 80);
  EXPECT_TRUE(std::is_sorted(bounds.begin(), bounds.end()));
  // The two zero records at the end of the list are dropped.
  EXPECT_EQ(read_message_list(*elf, bounds, 0, 0x00200000 + 40), (std::vector<ScriptMessage>{hello}));
  // A zero record before a real one stays, so that the later message keeps its index of 1.
  EXPECT_EQ(read_message_list(*elf, bounds, 2, 0x00200000 + 40), (std::vector<ScriptMessage>{zero, hello}));
  EXPECT_EQ(read_message_list(*elf, bounds, 2, 0x00200000 + 80), (std::vector<ScriptMessage>{hello}));
  EXPECT_TRUE(read_message_list(*elf, bounds, 5, 0x00200000 + 40).empty());    // list address 0
  EXPECT_TRUE(read_message_list(*elf, bounds, 499, 0x00200000 + 40).empty());  // page address 0
  EXPECT_TRUE(read_message_list(*elf, bounds, 0, 0x00100000).empty());         // no table there
}

// A longer list is no error: of 300 records the last 44 are left out and the event still decodes.
// The second event checks that its own list is found all the same.
TEST(BytecodeTables, AListStopsAtTwoHundredAndFiftySixRecords) {
  const ScriptMessage hello = make_message(1, "Ann", std::vector<std::string>{"Hi"});
  struct Case {
    std::size_t records, read;
  } const kCases[] = {{255, 255}, {256, 256}, {300, 256}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.records);
    std::vector<tovel::test::ImageEvent> events = {
        {.number = 0, .words = {0, 0xFFFF}, .messages = std::vector<ScriptMessage>(c.records, hello)},
        {.number = 1, .words = {0, 0xFFFF}, .messages = {hello}}};
    const auto got = decode_image(events);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->at(0).messages.size(), c.read);
    EXPECT_EQ(got->at(1).messages, std::vector<ScriptMessage>{hello});
  }
}

TEST(BytecodeTables, TheFirstEventThatDoesNotDecodeFailsTheExecutable) {
  // The four zeros are trimmed away before decoding, so nothing is left and the error is at short
  // 0, not at short 4.
  struct Case {
    const char* name;
    Words words;
    const char* error;
  } const kCases[] = {
      {"all zero", {0, 0, 0, 0}, "at short 0 (+0x0): runs past the end"},
      {"a bad opcode", {0, 0, 134, 0, 0xFFFF}, "at short 2 (+0x4): instruction 134 has no case"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<tovel::test::ImageEvent> events = {{.number = 7, .words = {0, 0xFFFF}}, {.number = 61, .words = c.words}};
    // This image is made only to learn the address. `decode_image` builds its own from the same
    // events, so both must lay them out alike.
    const auto image = tovel::test::script_image(0x00500000, events);
    const auto got = decode_image(events);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), fmt::format("event 61 at 0x{:08x}: {}", image.code_addresses[1], c.error));
  }
}

TEST(BytecodeTables, EndsNearTheTopOfMemoryDoNotWrap) {
  // An event whose code lies in the last 64 KiB of memory with no bound above: its end
  // would be past 32-bit memory, so it is dropped, as an unreadable one.
  const std::uint32_t top = 0xFFFFF000;
  // The code fills the last 4 KiB, up to the very end of the address space. Its 64 KiB limit from
  // 0xFFFFF000 would wrap to 0xF000 in 32 bits. The 120 bytes of tables are three of 40 bytes
  // each: events, messages and parody.
  std::vector<std::uint8_t> page(400, 0), tables(120, 0), code(0x1000, 0);
  auto put = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  put(tables, 0, 0x00300000);       // event page
  put(tables, 40, 0x00300000 + 400);  // message page
  put(page, 0, top);                // event 0's code
  // The code reads 0, 0xFFFF, an event that would decode. So if it is missing from the table, that
  // is due to its address and not to its words.
  code[2] = 0xFF;
  code[3] = 0xFF;
  code[0xA00] = 1;  // a record that would be read were the list's end wrapped
  std::vector<std::uint8_t> msg_page(200, 0);
  put(msg_page, 0, top + 0xA00);  // event 0's message list, near the top
  // The message page must directly follow the 400 bytes of the event page, because the message
  // table points to 0x00300000 + 400.
  std::vector<std::uint8_t> lower(page);
  lower.insert(lower.end(), msg_page.begin(), msg_page.end());
  tovel::test::ElfBuilder b;
  b.add_segment({b.add_section(".tables", 0x00200000, tables, tovel::elf::kShfAlloc)});
  b.add_segment({b.add_section(".pages", 0x00300000, lower, tovel::elf::kShfAlloc)});
  b.add_segment({b.add_section(".top", top, code, tovel::elf::kShfAlloc)});
  const auto elf = BootElf::parse(b.build());
  ASSERT_TRUE(elf) << elf.error();
  EXPECT_TRUE(read_event_table(*elf, 0x00200000).empty());
  const auto bounds = collect_message_bounds(*elf, 0x00200000 + 40, 0x00200000 + 80);
  EXPECT_TRUE(read_message_list(*elf, bounds, 0, 0x00200000 + 40).empty());
}

TEST(BytecodeTables, CodeStopsAt64KiBBeforeAFarBound) {
  // The event table lies far above the code, which runs on with words that are not zero.
  std::vector<std::uint8_t> tables(400 + 40, 0), code(0x30000, 0x11);
  auto put = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  put(tables, 0, 0x00800000 + 40);  // page 0, right after the table
  // Here offset 40 is the first entry of page 0, which begins where the event table ends. In the
  // test above the same offset held the message table.
  put(tables, 40, 0x00300000);      // event 0's code
  tovel::test::ElfBuilder b;
  b.add_segment({b.add_section(".code", 0x00300000, code, tovel::elf::kShfAlloc)});
  b.add_segment({b.add_section(".tables", 0x00800000, tables, tovel::elf::kShfAlloc)});
  const auto elf = BootElf::parse(b.build());
  ASSERT_TRUE(elf) << elf.error();
  const auto table = read_event_table(*elf, 0x00800000);
  ASSERT_EQ(table.size(), 1u);
  // The code has 0x30000 bytes and no zero word to trim, so only the limit can end it: 0x10000
  // bytes are 0x8000 words.
  EXPECT_EQ(table[0].words.size(), 0x8000u);
}

TEST(BytecodeOfficial, LocatesTheTablesThenDecodes) {
  // The number of cases tells codes 0 and 1 apart from the rest. Codes 2 and 3 both have 170, and
  // what case 169 does decides between them.
  struct Case {
    std::uint32_t cases;
    bool returns;
    std::uint8_t code;
  } const kCases[] = {{168, false, 0}, {169, false, 1}, {170, true, 2}, {170, false, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cases);
    const auto events = tovel::test::as_console_holds(c.code, event::test::generated_events(12));
    std::vector<tovel::test::ImageEvent> image_events;
    for (const auto& e : events) image_events.push_back(tovel::test::image_event(c.code, e));
    const auto image = tovel::test::script_image(0x00500000, image_events);
    const auto fixture = tovel::test::interpreter_fixture(
        tovel::test::in_fixture({.cases = c.cases, .case_169_returns = c.returns}, image));
    const auto elf = BootElf::parse(fixture.elf);
    ASSERT_TRUE(elf) << elf.error();
    // No volume code or table address is passed in. Both have to be found in the executable, and a
    // wrong code would show as different events.
    const auto got = decode_official_scripts(*elf);
    ASSERT_TRUE(got) << got.error();
    expect_events(*got, events);
  }
  // The locator's own error, unchanged.
  const auto lost = tovel::test::interpreter_fixture({.message_tables = 0});
  const auto elf = BootElf::parse(lost.elf);
  ASSERT_TRUE(elf);
  EXPECT_EQ(decode_official_scripts(*elf).error(), locate_event_tables(*elf).error());
}

// Every synthetic disc's boot executable carries an interpreter numbered for its volume
// and events that use what that numbering holds: opcode 99 everywhere (the silent noise on
// volume 1, the noise with its level after), the moggle's mail from volume 2 on.
TEST(BytecodeOfficial, EachSyntheticDiscsExecutableDecodesItsEvents) {
  for (const Volume v : Volume::all()) {
    SCOPED_TRACE(v.index());
    const auto elf = BootElf::parse(tovel::test::manifest_programs(v).executable);
    ASSERT_TRUE(elf) << elf.error();
    const auto tables = locate_event_tables(*elf);
    ASSERT_TRUE(tables) << tables.error();
    // The variant counts from 0, as `index()` does, so volume 1 has variant 0. The labels and
    // texts below count from 1.
    EXPECT_EQ(tables->variant, v.index());
    const auto got = decode_official_scripts(*elf);
    ASSERT_TRUE(got) << got.error();
    std::vector<std::uint16_t> numbers;
    for (const ScriptEvent& e : *got) numbers.push_back(e.number);
    // Events come in order of number. The last one depends on the volume, 241 on the first and one
    // more on each next, so a mixed-up executable is noticed.
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0, 7, 51, static_cast<std::uint16_t>(241 + v.index())}));
    std::size_t noise = 0, mail = 0;
    for (const ScriptEvent& e : *got)
      for (const ScriptBlock& b : e.blocks)
        for (const ScriptInstruction& i : b.instructions) {
          // A comparison adds 1 when it holds. Opcode 99 gives type 98 on the first volume and 99
          // later, and the other of the two types must not turn up at all.
          noise += i.type == (v.index() == 0 ? 98 : 99);
          mail += i.type == 167;
          EXPECT_NE(i.type, v.index() == 0 ? 99 : 98);
        }
    EXPECT_EQ(noise, 5u);
    // Type 167 is opcode 168, which volume code 0 does not have, so the first volume has to give
    // none.
    EXPECT_EQ(mail, v.index() == 0 ? 0u : 2u);
    const ScriptEvent& opening = got->front();
    EXPECT_EQ(opening.label, fmt::format("opening v{}", v.index() + 1));
    // The count is checked with an assertion because the lines below index into the blocks. The
    // messages are treated the same way.
    ASSERT_EQ(opening.blocks.size(), 2u);
    EXPECT_EQ(opening.blocks[0].settings.size(), 2u);
    EXPECT_EQ(opening.blocks[0].conditions.size(), 1u);
    EXPECT_EQ(opening.conditions.size(), 1u);
    ASSERT_EQ(opening.messages.size(), 3u);
    EXPECT_EQ(opening.messages[0].name, "Moggle");
    EXPECT_EQ(opening.messages[0].lines,
              (std::vector<std::string>{fmt::format("Welcome to volume {}.", v.index() + 1), "The second line."}));
    EXPECT_EQ(opening.messages[1].name, std::nullopt);
    // Lines are held as the disc's Shift-JIS bytes.
    EXPECT_EQ(opening.messages[2].lines, (std::vector<std::string>{"Hm\x81\x40hm", "", "third"}));
    EXPECT_EQ(opening.parody.size(), 1u);
    EXPECT_EQ(got->at(1).blocks.size(), 3u);
    EXPECT_TRUE(got->at(1).messages.empty());
    EXPECT_TRUE(got->at(2).label.empty());
    // This event has a parody list but no messages, so an empty list of one kind must not keep the
    // other from being read.
    EXPECT_EQ(got->at(3).parody.size(), 1u);
    EXPECT_TRUE(got->at(3).messages.empty());
  }
}

}  // namespace
}  // namespace tovel::event::official
