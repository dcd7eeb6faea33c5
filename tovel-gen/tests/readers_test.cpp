// The shared readers, end tests and the group writer over a small synthetic program.
#include <gtest/gtest.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/group.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"
#include "value_builders.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kReadersBase = 0x00200000;

using test::I, test::T, test::L;

using test::mips::lui, test::mips::addiu, test::mips::jal;

// Code at kReadersBase: `caller` (0x000) calls a named and then an unnamed function; the
// unnamed one (0x040) builds the table at 0x00208010 (lui 0x21, addiu -0x7ff0); `plain`
// (0x080) returns without building one. Data at 0x8000.
ProgramHandle program(std::uint8_t volume = 0) {
  // Offsets in `mem` are addresses less kReadersBase. Words left at zero are nops to the code
  // scans and plain zeros to the data reads.
  Bytes mem(0x9000, 0);
  auto put = [&](std::uint32_t off, std::uint32_t w) { le::store32(&mem[off], w); };
  put(0x000, jal(kReadersBase + 0x080));
  // No symbol is added below for 0x040, and that is what makes this call an unnamed one.
  put(0x004, jal(kReadersBase + 0x040));
  put(0x008, mips::kJrRa);
  put(0x040, lui(2, 0x0021));
  put(0x044, addiu(2, 2, 0x8010));
  put(0x048, mips::kJrRa);
  put(0x080, mips::kJrRa);
  // 0x0c0: a function building two tables; the last one counts.
  put(0x0c0, lui(4, 0x0020));
  // The low half is signed, so this first pair gives 0x001f8000, which lies below the segment. A
  // reader that took it instead of the last pair would fail to read there.
  put(0x0c4, addiu(4, 4, 0x8000));
  put(0x0c8, lui(5, 0x0021));
  put(0x0cc, addiu(5, 5, 0x8010));
  put(0x0d0, mips::kJrRa);
  put(0x8000, 11);
  put(0x8004, 22);
  put(0x8008, 33);
  put(0x800c, 44);
  put(0x8010, 7);
  // This -1 ends the run of five numbers that starts at 0x8000, and a fixed layout of two words at
  // 0x8010 reads it as plain data.
  put(0x8014, 0xFFFFFFFF);
  // 0x8100: an opcode script: 5 takes two operands.
  std::uint32_t at = 0x8100;
  for (std::uint32_t v : {5u, 0xFFFFFFFFu, 9u, 0xFFFFFFFFu}) {
    put(at, v);
    at += 4;
  }
  // 0x8fe0: a function 8 words before the segment's end that builds the table at 0x8010.
  put(0x8fe0, lui(2, 0x0021));
  // The same address as above, 0x00208010. The scan has only these few words before the end of
  // memory, so it must not ask for a longer stretch than there is.
  put(0x8fe4, addiu(2, 2, 0x8010));
  put(0x8fe8, mips::kJrRa);
  put(0x8ffc, 5);  // an opcode at the end of memory, its operands past it
  test::ElfBuilder elf;
  auto sec = elf.add_section("main", kReadersBase, mem);
  elf.add_symbol("caller", kReadersBase, 0x10, sec, elf::kSttFunc);
  // Being named, `plain` is passed over when the unnamed calls are counted, so `caller` has one
  // unnamed call although it makes two.
  elf.add_symbol("plain", kReadersBase + 0x080, 4, sec, elf::kSttFunc);
  elf.add_symbol("builder", kReadersBase + 0x0c0, 0x14, sec, elf::kSttFunc);
  elf.add_symbol("qrTable", kReadersBase + 0x8000, 16, sec, elf::kSttObject);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::nullopt, volume};
}

Layout words(std::uint32_t n) { return Layout::array(n, Layout::int_of(IntKind::I32)); }

// Unnamed calls are counted from 0: `caller` has one, so index 0 finds the table at 0x8010 and
// index 1 is too many. An address inside `caller`, 4 bytes on, is not the start of a function and
// is refused.
TEST(Readers, ReadWhatTheCodeBuilds) {
  auto h = program();
  struct Case {
    const char* name;
    CustomReader reader;
    std::expected<Value, std::string> expected;
  } cases[] = {
      {"symbol rows", manifest::read_symbol_rows(words(2), "qrTable"), L({I(11), I(22)})},
      {"no symbol", manifest::read_symbol_rows(words(2), "qrNothing"), std::unexpected("no qrNothing")},
      {"volume entry on Saltwhirl", manifest::read_volume_entry(words(1), kReadersBase + 0x8004), L({I(22)})},
      {"built table takes the last pair", manifest::read_built_table(words(1), kReadersBase + 0x0c0), L({I(7)})},
      {"built table at the segment's end", manifest::read_built_table(words(1), kReadersBase + 0x8fe0), L({I(7)})},
      {"built table missing", manifest::read_built_table(words(1), kReadersBase + 0x080),
       std::unexpected("0x00200080 builds no table")},
      {"code lines", manifest::read_code_lines(words(2), 0, kReadersBase), L({I(7), I(-1)})},
      {"too few unnamed calls", manifest::read_code_lines(words(1), 1, kReadersBase),
       std::unexpected("0x00200000 makes 1 unnamed calls")},
      {"no function there", manifest::read_code_lines(words(1), 0, kReadersBase + 4),
       std::unexpected("no function starts at 0x00200004")},
      {"no calls at all", manifest::read_code_lines(words(1), 0, kReadersBase + 0x0c0),
       std::unexpected("0x002000c0 makes 0 unnamed calls")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = c.reader(h);
    // Stops before the comparison below if one side holds a value and the other an error, and
    // prints what the reader really gave.
    ASSERT_EQ(v.has_value(), c.expected.has_value()) << (v ? v->debug() : v.error());
    if (v) EXPECT_EQ(*v, *c.expected);
    else EXPECT_EQ(v.error(), c.expected.error());
  }
}

TEST(Readers, FirstTableStopsAtTheReturn) {
  auto h = program();
  EXPECT_EQ(codescan::first_table(h, kReadersBase + 0x040), kReadersBase + 0x8010);
  EXPECT_EQ(codescan::first_table(h, kReadersBase + 0x8fe0), kReadersBase + 0x8010);  // 8 words before the end
  // One byte past the last mapped one: the scan reports the address, not a missing table.
  EXPECT_EQ(codescan::first_table(h, kReadersBase + 0x9000).error(), "0x00209000 is not mapped");
  // The pairs of `builder` follow 16 words later. Only the return at 0x080 keeps the scan from
  // running on and taking one of them.
  auto none = codescan::first_table(h, kReadersBase + 0x080);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "0x00200080 builds no table");
  // The volume shows as its short name and the address as eight hex digits.
  EXPECT_EQ(codescan::not_found(2, 0x1234), "FER: find (Saltwhirl 0x00001234) not found: give it a finder");
}

TEST(Readers, EndTests) {
  auto h = program();
  // Reads single integers from `at` until `end` says stop.
  auto ints = [&](RowEnd end, std::uint32_t at) {
    return layout::read(Layout::rows_until(Layout::int_of(IntKind::I32), std::move(end)), h, at);
  };
  auto minus = ints(manifest::is_minus_one(), kReadersBase + 0x8000);
  ASSERT_TRUE(minus) << minus.error();
  // The row that ends the run is tested but not kept: six words are looked at and five come back.
  EXPECT_EQ(*minus, L({I(11), I(22), I(33), I(44), I(7)}));

  // The -1 right after opcode 5 is its operand, not the end.
  RowEnd script = manifest::pattern_end({{5, 2}});
  // Opcode 5 owes two operands. The -1 takes the first and 9 the second, so nothing is owed when
  // the last -1 comes, and that one ends the script.
  auto rows = ints(script, kReadersBase + 0x8100);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(*rows, L({I(5), I(-1), I(9)}));
  // A read that fails while operands are owed leaves no count behind: the next read of
  // the same layout ends at its first -1.
  EXPECT_FALSE(ints(script, kReadersBase + 0x8ffc));
  // The address holds -1. With two operands still owed from the failed read it would be taken as
  // one of them, and the rows would not come back empty.
  auto after = ints(script, kReadersBase + 0x8014);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, L({}));

  RowEnd null_wall = manifest::text_item_end("NULL", 1);
  // start() gives the test for one run of rows; the RowEnd itself can be started again.
  auto ends = null_wall.start();
  EXPECT_TRUE(ends(L({I(0), T("NULL")})));
  // The text has to be equal as a whole, and a none in its place does not end the rows either.
  EXPECT_FALSE(ends(L({I(0), T("NUL")})));
  EXPECT_FALSE(ends(L({I(0), Value::none()})));
}

TEST(ReadersDeathTest, TextItemEndNeedsTheItem) {
  // A row too short for the item, or no list at all, is a mistake in the layout and not in the
  // data, so it ends the process instead of giving an error value.
  auto ends = manifest::text_item_end("NULL", 2).start();
  EXPECT_DEATH((void)ends(L({I(0)})), "has no item 2");
  EXPECT_DEATH((void)ends(I(0)), "not a list");
}

TEST(WriteGroup, EncodesEveryFieldBackToBack) {
  // write_group is given just a volume, so the program that it hands to the reader must be
  // registered for that volume first.
  volume::insert(program(0));
  Group g{.name = "stream",
          .fields = {{.layout = Layout::int_of(IntKind::U16), .name = "count"},
                     {.layout = Layout::text(), .name = "name"},
                     {.layout = form::Address{}, .name = "va"}}};
  // One value per field, in the order of the fields.
  auto values = std::make_shared<const std::vector<Value>>(std::vector<Value>{I(3), T("ab"), I(0x00200000)});
  layout::ReadGroup reader = [&](const ProgramHandle& h, const Group& group, std::uint8_t v)
      -> std::expected<layout::GroupValues, std::string> {
    EXPECT_EQ(group.name, "stream");
    EXPECT_EQ(v, 0);
    EXPECT_NE(h.program, nullptr);
    return values;
  };
  auto bytes = layout::write_group(g, Volume::from_index(0), reader);
  ASSERT_TRUE(bytes) << bytes.error();
  // Twelve bytes without padding: 3 as two bytes, the length 2 as four, the two letters, and the
  // address 0x00200000 with its low byte first.
  EXPECT_EQ(*bytes, (Bytes{3, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0x20, 0}));

  // The reader still supplies three values, so it is the omitted layout that stops the writing.
  // The message names group, field and volume.
  Group bad{.name = "stream",
            .fields = {{.layout = Layout::int_of(IntKind::U16), .name = "count"},
                       {.layout = form::Omit{}, .name = "gone"},
                       {.layout = form::Address{}, .name = "va"}}};
  auto failed = layout::write_group(bad, Volume::from_index(0), reader);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "stream.gone (SAL): an omitted member is not written");

  layout::ReadGroup refuses = [](const ProgramHandle&, const Group&, std::uint8_t)
      -> std::expected<layout::GroupValues, std::string> { return std::unexpected(std::string("SAL: stream.count at 0x00000000: no")); };
  auto unread = layout::write_group(g, Volume::from_index(0), refuses);
  ASSERT_FALSE(unread);
  // The reader's own message comes through unchanged, with nothing put before it.
  EXPECT_EQ(unread.error(), "SAL: stream.count at 0x00000000: no");
}

}  // namespace
}  // namespace tovel
