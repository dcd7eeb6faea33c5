// Reading every layout form out of a small synthetic program, and each of the read
// errors, from a table of cases over one image.
#include <gtest/gtest.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/volume.h"
#include "value_builders.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The image is 0x400 bytes long, so the first address past it is 0x00100400, the one that the
// unmapped errors below name.
constexpr std::uint32_t kLayoutReadBase = 0x00100000;

using test::I, test::T, test::L;

// One data section at kLayoutReadBase; helpers place values at offsets.
struct Image {
  // Zero filled, so untouched places read as 0, as a null pointer or as the end of a text; several
  // cases depend on that. The helpers do not check offsets, so a write must fit in the 0x400
  // bytes.
  Bytes data = Bytes(0x400, 0);
  void u32(std::uint32_t off, std::uint32_t v) { le::store32(&data[off], v); }
  void u16(std::uint32_t off, std::uint16_t v) { le::store16(&data[off], v); }
  // Writes the NUL too, so a text takes its length plus one byte.
  void str(std::uint32_t off, std::string_view s) {
    std::copy(s.begin(), s.end(), data.begin() + off);
    data[off + s.size()] = 0;
  }
};

// Wraps the image in an ELF file and loads it, so the tests read through the same Program and
// symbol lookup as real input. The volume marks the handle and does not change the bytes.
ProgramHandle handle_for(const Image& img, std::uint8_t volume = 0) {
  test::ElfBuilder elf;
  auto sec = elf.add_section("main", kLayoutReadBase, img.data);
  // Covers 0x300 to 0x307, so a pointer to 0x304 lands inside a named function without starting
  // it.
  elf.add_symbol("qrEntryBoss__FPv", kLayoutReadBase + 0x300, 8, sec, elf::kSttFunc);
  // Starts a function but has an empty name, which FuncName must refuse as well.
  elf.add_symbol("", kLayoutReadBase + 0x308, 8, sec, elf::kSttFunc);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::nullopt, volume};
}

// One image serves both the good reads and the errors, and cases refer to it by offset. Moving or
// resizing an item here changes what the cases below read.
Image sample() {
  Image m;
  // 0x000: integers
  m.u32(0x000, 0xFFFFFF9C);  // -100 as i32
  // Bits 12 to 15 are 0xF and bits 4 to 11 are zero, so the two bit field cases tell a wrong shift
  // from a wrong mask. As an i16 it is 0xF00F - 0x10000 = -4081.
  m.u16(0x004, 0xF00F);
  m.u32(0x008, 0x3F800000);
  // 0x010: texts
  m.str(0x010, "Hello");
  m.str(0x018, "ab  cd   ");  // chunks of 3: "ab", " cd", ""
  m.str(0x030, "one");
  // "one" and its NUL fill 0x030 to 0x033, so this text follows without a gap, as packed and
  // counted texts need.
  m.str(0x034, "two");
  m.str(0x040, "s0");
  // Eight bytes after the first, matching the slot width that the text slots case uses.
  m.str(0x048, "s1");
  m.data[0x050] = 'x';
  m.data[0x051] = 0x01;  // a control byte: not text
  // 0x060: pointers
  m.u32(0x060, kLayoutReadBase + 0x010);
  // Serves as the null for the optional forms, and ends the pointer list that starts at 0x060.
  m.u32(0x064, 0);
  m.u32(0x068, kLayoutReadBase + 0x300);
  m.u32(0x06c, kLayoutReadBase + 0x308);
  m.u32(0x070, kLayoutReadBase + 0x304);
  // 0x080: counted texts: pointer, count
  m.u32(0x080, kLayoutReadBase + 0x030);
  m.u32(0x084, 2);
  // The count is read as signed. Reading with the count offset 8 finds this one, and a negative
  // count gives an empty list.
  m.u32(0x088, 0xFFFFFFFF);  // count -1
  // 0x090: half list, count 5 clamped to 3
  m.u16(0x090, 5);
  m.u16(0x092, 1);
  // Reads back as -1, so the half list is seen to be signed.
  m.u16(0x094, 0xFFFF);
  m.u16(0x096, 3);
  // 0x0a0: rows of two u16 ending at 0xFFFF
  m.u16(0x0a0, 1);
  m.u16(0x0a4, 2);
  // Read as an i16 this is -1, which the terminator test looks for. The second halfword of each
  // row stays zero from the fill.
  m.u16(0x0a8, 0xFFFF);
  // 0x0b0: counted rows: count at -4
  m.u32(0x0ac, 2);
  // The count sits four bytes before the pointer, so the layout gives its offset as -4, relative
  // to the pointer.
  m.u32(0x0b0, kLayoutReadBase + 0x0a0);
  // 0x0c0: bytes with a zeroed range
  for (int i = 0; i < 6; ++i) m.data[0x0c0 + i] = static_cast<std::uint8_t>(i + 1);
  // 0x100: text without a NUL up to the end of the image
  std::fill(m.data.begin() + 0x3f0, m.data.end(), 'z');
  return m;
}

// The omitted pad still counts toward the row size, so rows lie 4 bytes apart while each one
// decodes to a list of a single value.
Layout row2() {
  return form::RowStruct::make("Pair", 4,
                               {RowMember{"a", 0, Layout::int_of(IntKind::I16)}, RowMember{"pad", 2, form::Omit{}}},
                               "Pairs.");
}

// The test sees the decoded row, not its bytes. It matches because the first member is an I16; as
// a U16 the same halfword would be 65535 and the table would not end there.
RowEnd minus_one_row() {
  return RowEnd([](const Value& row) { return row.as_list().at(0) == I(-1); });
}

// A count that cannot be computed; its message must reach the caller of the read unchanged.
CountFn fails() {
  return CountFn([](const ProgramHandle&) -> std::expected<std::uint32_t, std::string> {
    return std::unexpected(std::string("no count here"));
  });
}

// In the zeroed bytes case the range {1, 3} leaves out its end: bytes 1 and 2 are cleared and byte
// 3 keeps its 4. A fixed text may fill its width without a NUL, unlike a slot. Rows-until drops
// the terminator row and rows-through keeps it.
TEST(LayoutRead, ReadsEveryForm) {
  auto h = handle_for(sample());
  struct Case {
    const char* name;
    Layout layout;
    // Added to the base. The custom case points far outside the image, so it would fail if the
    // address were read at all.
    std::uint32_t offset;
    Value expected;
  } cases[] = {
      {"i32 sign-extended", Layout::int_of(IntKind::I32), 0x000, I(-100)},
      {"u32 zero-extended", Layout::int_of(IntKind::U32), 0x000, I(0xFFFFFF9C)},
      {"u16", Layout::int_of(IntKind::U16), 0x004, I(0xF00F)},
      {"i16", Layout::int_of(IntKind::I16), 0x004, I(-4081)},
      {"bit field", form::BitField{4, 8, IntKind::U16}, 0x004, I(0x00)},
      {"high bits", form::BitField{12, 4, IntKind::U16}, 0x004, I(0xF)},
      {"float", form::Float{}, 0x008, I(0x3F800000)},
      {"address", form::Address{}, 0x123, I(kLayoutReadBase + 0x123)},
      {"text", Layout::text(), 0x010, T("Hello")},
      {"fixed text cut at NUL", form::FixedText{8}, 0x010, T("Hello")},
      {"fixed text without NUL", form::FixedText{3}, 0x010, T("Hel")},
      {"text slots", form::TextSlots{2, 8}, 0x040, L({T("s0"), T("s1")})},
      {"packed texts", form::PackedTexts{2}, 0x030, L({T("one"), T("two")})},
      {"text chunks", form::TextChunks{3}, 0x018, L({T("ab"), T(" cd"), T("")})},
      {"bytes zeroed", form::Bytes{{{1, 3}}, form::Fixed{6}}, 0x0c0, Value::bytes({1, 0, 0, 4, 5, 6})},
      {"bytes by volume", form::Bytes{{}, form::Computed{count_by_volume(2, 9)}}, 0x0c0, Value::bytes({1, 2})},
      {"half list clamped", form::HalfList{3}, 0x090, L({I(1), I(-1), I(3)})},
      {"ptr", Layout::ptr(Layout::text()), 0x060, T("Hello")},
      {"opt ptr", Layout::opt_ptr(Layout::text()), 0x060, T("Hello")},
      {"opt ptr null", Layout::opt_ptr(Layout::text()), 0x064, Value::none()},
      {"func name", form::FuncName{"Entry"}, 0x068, T("qrEntryBoss__FPv")},
      {"func name null", form::FuncName{"Entry"}, 0x064, Value::none()},
      {"counted texts", form::CountedTexts{4}, 0x080, L({T("one"), T("two")})},
      {"counted texts negative count", form::CountedTexts{8}, 0x080, L({})},
      {"counted rows", form::CountedRows{row2(), -4}, 0x0b0, L({L({I(1)}), L({I(2)})})},
      {"counted rows null", form::CountedRows{row2(), 4}, 0x064, Value::none()},
      {"array", Layout::array(3, Layout::int_of(IntKind::U16)), 0x0a0, L({I(1), I(0), I(2)})},
      {"array trimmed", form::Array{Layout::int_of(IntKind::U8), 8, I(0)}, 0x0c0, L({I(1), I(2), I(3), I(4), I(5), I(6)})},
      {"rows fixed", Layout::rows_fixed(row2(), 2), 0x0a0, L({L({I(1)}), L({I(2)})})},
      {"rows with stride", Layout::rows_fixed(Layout::int_of(IntKind::U16), 2, 8), 0x0a0, L({I(1), I(0xFFFF)})},
      {"rows until", Layout::rows_until(row2(), minus_one_row()), 0x0a0, L({L({I(1)}), L({I(2)})})},
      {"rows through", Layout::rows_through(row2(), minus_one_row()), 0x0a0, L({L({I(1)}), L({I(2)}), L({I(-1)})})},
      {"texts to null", Layout::texts_to_null(), 0x060, L({T("Hello")})},
      {"keyed", form::Keyed{{"a", "b"}, "Town", Layout::int_of(IntKind::U16)}, 0x0a0, L({I(1), I(0)})},
      {"row struct", row2(), 0x0a8, L({I(-1)})},
      {"custom ignores the address",
       form::Custom{CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
                      // Zero here, from the default volume of handle_for, which also selects 2
                      // rather than 9 in the bytes by volume case.
                      return I(h.volume);
                    }),
                    Layout::int_of(IntKind::U8)},
       0x999999, I(0)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = layout::read(c.layout, h, kLayoutReadBase + c.offset);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(*v, c.expected);
  }
}

// Errors name the address where reading failed, not where it began: the text at 0x3f0 runs through
// sixteen 'z' bytes and reports 0x00100400. The terminator case allows 2 rows, and the end row is
// the third, so it gives up just before it.
TEST(LayoutRead, GivesEachReadError) {
  auto h = handle_for(sample());
  // Text rows have no size, so there is no distance from one row to the next. The form is built
  // directly, with no stride given.
  Layout unsized_rows = form::Rows{Layout::text(), {}, form::Fixed{2}};
  struct Case {
    const char* name;
    Layout layout;
    // A full address rather than an offset, since some cases lie outside the image.
    std::uint32_t address;
    std::string error;
  } cases[] = {
      {"control byte", Layout::text(), kLayoutReadBase + 0x050, "0x00100050 is not text: x\x01"},
      {"no NUL before the end of memory", Layout::text(), kLayoutReadBase + 0x3f0, "0x00100400 is not mapped"},
      {"no NUL within a slot", form::TextSlots{1, 4}, kLayoutReadBase + 0x010, "no NUL within 0x4 of 0x00100010"},
      {"unsized rows", unsized_rows, kLayoutReadBase, "an array of unsized rows"},
      {"no terminator", form::Rows{row2(), {}, form::Fixed{0}, minus_one_row(), 2, false}, kLayoutReadBase + 0x0a0,
       "0x001000a0: no terminator row within 2"},
      {"fixed array of unsized", Layout::array(2, Layout::text()), kLayoutReadBase, "a fixed array of unsized rows"},
      {"keyed unsized", form::Keyed{{"a"}, "K", Layout::text()}, kLayoutReadBase, "keyed rows of no size"},
      {"null ptr", Layout::ptr(Layout::text()), kLayoutReadBase + 0x064, "0x00100064: a NULL pointer where there must be one"},
      {"unnamed function", form::FuncName{"E"}, kLayoutReadBase + 0x06c, "0x0010006c: 0x00100308 starts no named function"},
      {"inside a function", form::FuncName{"E"}, kLayoutReadBase + 0x070, "0x00100070: 0x00100304 starts no named function"},
      {"count function error", form::Rows{row2(), {}, form::Computed{fails()}}, kLayoutReadBase, "no count here"},
      {"custom error",
       form::Custom{CustomReader([](const ProgramHandle&) -> std::expected<Value, std::string> {
                      return std::unexpected(std::string("reader says no"));
                    }),
                    Layout::text()},
       0, "reader says no"},
      {"unmapped", Layout::int_of(IntKind::U32), 0x00500000, "0x00500000 is not mapped"},
      {"pointer into nothing", Layout::ptr(Layout::int_of(IntKind::U8)), kLayoutReadBase + 0x000, "0xffffff9c is not mapped"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = layout::read(c.layout, h, c.address);
    ASSERT_FALSE(v) << v->debug();
    EXPECT_EQ(v.error(), c.error);
  }
}

TEST(LayoutRead, NamesTheGimmickFlagEntryOnLaterVolumes) {
  Image m = sample();
  // This address is far past the image, so no symbol in it can supply the name. What differs
  // between the two handles is the volume alone.
  m.u32(0x100, 0x005fcb40);
  auto gle = handle_for(m, 1);
  auto v = layout::read(form::FuncName{"E"}, gle, kLayoutReadBase + 0x100);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(*v, T("qrEntryGimPgFlag"));
  // Volume 0 has no such special name, so the same word is an error there.
  auto sal = handle_for(m, 0);
  EXPECT_FALSE(layout::read(form::FuncName{"E"}, sal, kLayoutReadBase + 0x100));
}

TEST(LayoutRead, ReadsATextEndingRightBeforeUnmappedMemory) {
  Image m = sample();
  // The NUL takes the last mapped byte, leaving 15 characters from 0x3f0 to 0x3fe.
  m.data[0x3ff] = 0;
  auto h = handle_for(m);
  // The limit reaches far past the image. The reader must stop at the NUL and not demand that the
  // whole range be mapped.
  auto v = read_cstr_within(h, kLayoutReadBase + 0x3f0, 0x10000);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->size(), 15u);
}

TEST(LayoutRead, FallsBackToSingleRowsWhenABulkReadFails) {
  // Three rows of four bytes, of which the last lies past the image: the first two read
  // and the error names the third row's address.
  auto h = handle_for(sample());
  auto v = layout::read(Layout::rows_fixed(Layout::int_of(IntKind::U32), 3), h, kLayoutReadBase + 0x3f8);
  ASSERT_FALSE(v);
  // The three rows begin at 0x3f8, 0x3fc and 0x400, so an error naming the start of the table
  // would be wrong.
  EXPECT_EQ(v.error(), "0x00100400 is not mapped");
}

// A row of every member kind that tables decode straight from the row's bytes, next to
// members that are read one by one (a pointer, an omitted pad), and a member past the
// declared row size.
Layout mixed_row() {
  std::vector<RowMember> m;
  m.push_back({"id", 0, Layout::int_of(IntKind::U8)});
  m.push_back({"kind", 1, Layout::int_of(IntKind::I8)});
  m.push_back({"pad", 2, form::Omit{}});
  // Shares offset 2 with the omitted pad. Members are placed by their offsets, so an omitted one
  // neither moves nor hides another.
  m.push_back({"half", 2, Layout::int_of(IntKind::I16)});
  m.push_back({"flags", 4, form::BitField{3, 5, IntKind::U32}});
  m.push_back({"speed", 8, form::Float{}});
  m.push_back({"name", 12, Layout::opt_ptr(Layout::text())});
  m.push_back({"wide", 16, Layout::int_of(IntKind::U64)});
  // Trailing zeros are dropped, so this member's list has from 0 to 4 items while its bytes stay
  // 8.
  m.push_back({"counts", 24, form::Array{Layout::int_of(IntKind::I16), 4, Value::integer(0)}});
  m.push_back({"bits", 32, Layout::array(2, form::BitField{4, 4, IntKind::U8})});
  // Starts at an offset that is not a multiple of four, so the bytes cannot be read as an aligned
  // word.
  m.push_back({"signed", 34, Layout::int_of(IntKind::I32)});
  // Starts where the row ends. In a table these are the first two bytes of the next row, so
  // holding just the row's own 40 bytes is not enough to decode it.
  m.push_back({"after", 40, Layout::int_of(IntKind::U16)});
  return form::RowStruct::make("Mixed", 40, std::move(m), "Mixed rows.");
}

// Reads the same five rows as a table and one at a time, and requires equal values. This guards a
// quicker path for whole tables against drifting from the plain one.
TEST(LayoutRead, ReadsTableRowsAsEachRowReadAlone) {
  Image m = sample();
  // Neighbouring bytes differ, so a member decoded from a wrong offset gives a different value.
  for (std::uint32_t i = 0x100; i < 0x3f8; ++i) m.data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::uint32_t row = 0; row < 5; ++row) {
    std::uint32_t at = 0x100 + row * 40;
    // The fill would leave wild pointers here, so each row gets a null or a real text: even rows
    // null, odd rows "Hello".
    m.u32(at + 12, row % 2 == 0 ? 0 : kLayoutReadBase + 0x010);
    // Trailing zero counts are trimmed: none, some or all of them.
    for (std::uint32_t j = 4 - row % 5; j < 4; ++j) m.u16(at + 24 + 2 * j, 0);
  }
  auto h = handle_for(m);
  const Layout row = mixed_row();
  auto table = layout::read(Layout::rows_fixed(row, 5), h, kLayoutReadBase + 0x100);
  ASSERT_TRUE(table) << table.error();
  // The rows are indexed below, so a wrong count must end the test.
  ASSERT_EQ(table->as_list().size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    auto alone = layout::read(row, h, kLayoutReadBase + 0x100 + i * 40);
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ(table->as_list()[i], *alone) << "row " << i << ": " << table->as_list()[i].debug();
  }
  // Item 5 is the name: the omitted pad does not count among the items. Comparing with a known
  // value guards against both ways of reading being wrong alike.
  EXPECT_EQ(table->as_list()[1].as_list()[5], T("Hello"));
  // Row 4 had its four counts cleared, so trimming leaves an empty list and not a missing one.
  EXPECT_EQ(table->as_list()[4].as_list()[7], L({}));

  struct Case {
    const char* name;
    Layout layout;
    std::uint32_t offset;
    std::string error;
  };
  // A table whose last row (or only the member past its size) lies past the image, and
  // one whose pointer member leads nowhere: the same errors as rows read one by one.
  std::vector<Case> cases = {
      {"last row unmapped", Layout::rows_fixed(row, 3), 0x400 - 2 * 40 - 8, "0x00100400 is not mapped"},
      {"member past the row unmapped", Layout::rows_fixed(row, 2), 0x400 - 2 * 40, "0x00100400 is not mapped"},
      {"pointer into nothing", Layout::rows_fixed(row, 2), 0x300, "0x00000001 is not mapped"},
  };
  Image bad;
  // The name pointer of the second row at 0x300: one row of 40 bytes, then 12 into the next. The
  // rest of the image is zero, so other names are null, and the cases near the end of the image
  // fail for their addresses alone.
  bad.u32(0x300 + 40 + 12, 0x00000001);
  auto hb = handle_for(bad);
  for (const Case& c : cases) {
    auto v = layout::read(c.layout, hb, kLayoutReadBase + c.offset);
    ASSERT_FALSE(v) << c.name;
    EXPECT_EQ(v.error(), c.error) << c.name;
  }
}

// The inner table is read between the first and last members, so an outer row overwritten by it
// would show in the last value.
TEST(LayoutRead, ReadsLargeRowsWithTablesInside) {
  // Rows larger than a small stack buffer, each pointing at a table of its own: the
  // inner tables are read while the outer table's bytes are still in use.
  Image m;
  for (std::uint32_t row = 0; row < 2; ++row) {
    std::uint32_t at = 0x100 + row * 300;
    m.u32(at, 0xA0 + row);
    m.u32(at + 4, 2 + row);
    // The inner tables overlap: row 0 takes two halfwords from 0x3c0, {10, 11}, and row 1 takes
    // three from 0x3c2, {11, 12, 13}.
    m.u32(at + 8, kLayoutReadBase + 0x3c0 + 2 * row);
    m.u32(at + 296, 0xB0 + row);
  }
  for (std::uint16_t i = 0; i < 4; ++i) m.u16(0x3c0 + 2 * i, static_cast<std::uint16_t>(10 + i));
  auto h = handle_for(m);
  const Layout big = form::RowStruct::make(
      "Big", 300,
      {RowMember{"first", 0, Layout::int_of(IntKind::U32)},
       RowMember{"table", 8, form::CountedRows{Layout::int_of(IntKind::U16), -4}},
       RowMember{"last", 296, Layout::int_of(IntKind::U32)}},
      "Big rows.");
  const Value want = L({L({I(0xA0), L({I(10), I(11)}), I(0xB0)}), L({I(0xA1), L({I(11), I(12), I(13)}), I(0xB1)})});
  // The second pass uses the same handle and must give the same value, so nothing left over from
  // the first may affect it.
  for (int pass = 0; pass < 2; ++pass) {
    auto table = layout::read(Layout::rows_fixed(big, 2), h, kLayoutReadBase + 0x100);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(*table, want) << table->debug();
  }
  // Row 1 begins 300 bytes in and must match its entry in the table.
  auto alone = layout::read(big, h, kLayoutReadBase + 0x100 + 300);
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_EQ(*alone, want.as_list()[1]);
  // The end test fits row 1, which is kept, so the result equals the fixed table of two rows.
  auto through = layout::read(Layout::rows_through(big, RowEnd([](const Value& row) {
                                                     return row.as_list()[0] == I(0xA1);
                                                   })),
                              h, kLayoutReadBase + 0x100);
  ASSERT_TRUE(through) << through.error();
  EXPECT_EQ(*through, want);
}

// These are mistakes in a layout, not in the program being read, so they end the process instead
// of returning an error. The addresses are mapped, which leaves the layout as the cause.
TEST(LayoutReadDeathTest, StopsOnInternalErrors) {
  auto h = handle_for(sample());
  EXPECT_DEATH((void)layout::read(form::Omit{}, h, kLayoutReadBase), "an omitted member is not read");
  // This form and the next describe how a value is written. They have no direct reading and get
  // their values from a Custom's reader.
  EXPECT_DEATH((void)layout::read(form::OptTextLists{}, h, kLayoutReadBase), "read through a Custom");
  EXPECT_DEATH((void)layout::read(form::OptHalfPairs{}, h, kLayoutReadBase), "read through a Custom");
  // Chunks of no width would make no progress through the text.
  EXPECT_DEATH((void)layout::read(form::TextChunks{0}, h, kLayoutReadBase + 0x10), "chunk size must be non-zero");
  EXPECT_DEATH((void)layout::read(form::HalfList{-1}, h, kLayoutReadBase), "maximum");
  // The range ends at 9 but the block has 4 bytes. Zeroed ranges must fit in the length read.
  EXPECT_DEATH((void)layout::read(form::Bytes{{{2, 9}}, form::Fixed{4}}, h, kLayoutReadBase), "past 4 bytes");
}

}  // namespace
}  // namespace tovel
