// The party chat and record book groups: the chat entries located by the padded sizes
// of those before them, the line tables their functions' unnamed calls build, the
// books' counts by volume, their messages and item rows as written, the cover's stream
// from qrThBook's code, and each volume's files read back by their records.
#include <gtest/gtest.h>

#include <thread>

#include "console_dwarf.h"
#include "group_files.h"
#include "late_disc.h"
#include "manifest_disc.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/party_book.h"

namespace tovel {
namespace {

using test::Out;
// The encoder under a name of its own: the code scanners' tovel::mips is another.
namespace enc = test::mips;

using test::with_console_types;

using test::field_in;

// Tests the party chat and book groups by running their field layouts over small memory images
// made for each case. Most tests fetch a group while the console types are in place, pick a field
// by name, and read or encode it through a program handle that carries the volume. The row counter
// here reads a zeroed image, so the count it returns comes from the layout and the volume and not
// from data; a failed read is recorded and counts as 0. The last test goes the whole way, from the
// groups to each volume's files and back into PartyChat and Book records.
std::uint32_t rows_read(const Layout& layout, std::uint8_t volume) {
  test::MemoryImage m(0x00650000, 0x8000);
  auto v = layout::read(layout, m.handle(volume), 0x00651000);
  EXPECT_TRUE(v) << v.error();
  return v ? static_cast<std::uint32_t>(v->as_list().size()) : 0;
}

TEST(PartyChatGroup, EntriesLieByThePaddedSizesBeforeThem) {
  struct Case {
    std::uint8_t volume;
    // Expected offsets in bytes. The fourth entry's 560 is 0x230, the distance from 0x00651ae0 to
    // 0x00651d10; the missing one is the sum over the whole table. Both grow on volume index 3,
    // where a block has more lines.
    std::uint32_t fourth, missing;
  } cases[] = {{0, 560, 8320}, {1, 560, 8320}, {2, 560, 8320}, {3, 640, 9744}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.volume});
    EXPECT_EQ(manifest::chat_offset(0x00651d10, c.volume), c.fourth);
    // An address not in the table: one block, past every entry.
    EXPECT_EQ(manifest::chat_blocks(0x00651d14), 1u);
    EXPECT_EQ(manifest::chat_offset(0x00651d14, c.volume), c.missing);
  }
  // On Saltwhirl the sums give back the table's own addresses.
  for (const manifest::ChatEntry& e : manifest::kChatEntries)
    EXPECT_EQ(0x00651ae0 + manifest::chat_offset(e.address, 0), e.address);
}

TEST(PartyChatGroup, BlockRowsFollowTheVolumeAndTheRemarksDoNot) {
  with_console_types([] {
    const Group g = manifest::party_chat_group();
    ASSERT_EQ(g.fields.size(), 86u);
    struct Case {
      const char* field;
      std::uint32_t rows[4];
    } cases[] = {{"walking_talk", {57, 57, 57, 66}},
                 {"better_weapon", {3, 3, 3, 3}},
                 {"fellow_is_high_level", {3, 3, 3, 3}},
                 {"attribute_str", {8, 8, 8, 8}}};
    for (const Case& c : cases)
      for (std::uint8_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(fmt::format("{} on volume {}", c.field, v + 1));
        if (std::string_view(c.field) == "attribute_str") continue;  // NULLs are no texts there
        EXPECT_EQ(rows_read(field_in(g, c.field).layout, v), c.rows[v]);
      }
    // Walking talk is written as its count, then a byte per absent line.
    test::MemoryImage m(0x00650000, 0x8000);
    // Nothing was put into this image, so the 66 line pointers are zero and each line takes its
    // one absent byte after the 4-byte count.
    auto bytes = test::encoded(field_in(g, "walking_talk"), m.handle(3), 0x00651000);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), 4u + 66);
    // The chat entries' rows: an entry of three blocks has 57 lines, 66 on Brackmoore.
    const Layout& accept = *field_in(g, "accept").layout.as<form::Custom>()->result;
    // accept is a Custom form, so the layout of its result is taken out and read at the counter's
    // own address. Three blocks of 19 lines make 57, and three of 22 make 66.
    EXPECT_EQ(rows_read(accept, 0), 57u);
    EXPECT_EQ(rows_read(accept, 3), 66u);
    // The six later lines are an empty list on Saltwhirl, written as a count of 0.
    for (const char* name : {"physical_tolerance", "magic_tolerance", "use_item", "use_last_item", "only_buff", "only_debuff"}) {
      // The value comes from the field's fixed values and not from program memory, so no image is
      // needed to encode it.
      const GroupField& f = field_in(g, name);
      ASSERT_EQ(f.fixed_values.size(), 1u) << name;
      test::Bytes out;
      ASSERT_TRUE(layout::encode(f.layout, f.fixed_values[0].second, out));
      EXPECT_EQ(out, Out().u32(0).b) << name;
    }
  });
}

TEST(PartyChatGroup, LaterLinesAreTheTablesTheUnnamedCallsBuild) {
  with_console_types([] {
    const Group g = manifest::party_chat_group();
    constexpr std::uint32_t kUseItem = 0x00589410, kBase = 0x00589000;
    struct Case {
      const char* name;
      // The function has to make three such calls. use_item then takes the table of the third
      // callee and use_last_item that of the second, which is why their first lines are table 2
      // and table 1.
      std::uint32_t calls;     // unnamed callees the function calls
      bool builds;             // whether the callees build their tables
      std::string error;       // empty when it reads
      const char* first_line;  // the table's first line
    } cases[] = {
        {"use_item", 3, true, "", "table 2"},
        {"use_last_item", 3, true, "", "table 1"},
        {"use_item", 2, true, fmt::format("0x{:08x} makes 2 unnamed calls", kUseItem), ""},
        {"use_last_item", 3, false, fmt::format("0x{:08x} builds no table", kUseItem + 0x40 + 0x10), ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{}, {} calls", c.name, c.calls));
      test::MemoryImage m(kBase, 0x4000);
      std::vector<std::uint32_t> code;
      // A named callee first, which does not count.
      code.insert(code.end(), {enc::jal(kUseItem + 0x200), enc::nop()});
      // Each jal is followed by a nop for its delay slot.
      for (std::uint32_t k = 0; k < c.calls; ++k) code.insert(code.end(), {enc::jal(kUseItem + 0x40 + 0x10 * k), enc::nop()});
      code.push_back(enc::jr(enc::kRa));
      for (std::size_t i = 0; i < code.size(); ++i) m.put32(kUseItem + 4 * static_cast<std::uint32_t>(i), code[i]);
      // With three calls the function is 9 words, 0x24 bytes, and so ends before the first unnamed
      // callee at + 0x40.
      m.symbol("UseItem__4qrAIFv", kUseItem, 4 * static_cast<std::uint32_t>(code.size()), true);
      // This symbol is what makes the first callee a named one; the callees placed below get none.
      m.symbol("named", kUseItem + 0x200, 8, true);
      // All three callees are placed even when the function calls two, so that case fails on the
      // number of calls and not on absent code.
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t table = 0x0058a000 + 0x100 * k, callee = kUseItem + 0x40 + 0x10 * k;
        m.put32(table, m.text(fmt::format("table {}", k)));
        // addiu sign-extends its half, so the upper half has to allow for it: table 1 at
        // 0x0058a100 is 0x0059 in the lui and -0x5f00 in the addiu. A nop in place of the lui
        // leaves the addiu without an upper half, and no table address is built.
        const std::uint32_t body[] = {c.builds ? enc::lui(enc::kV1, enc::hi(table)) : enc::nop(),
                                      enc::addiu(enc::kV1, enc::kV1, enc::lo(table)), enc::jr(enc::kRa), 0};
        for (std::uint32_t i = 0; i < 4; ++i) m.put32(callee + 4 * i, body[i]);
      }
      // The address given is 0 because these fields find their lines through the function's code.
      auto v = layout::read(field_in(g, c.name).layout, m.handle(), 0);
      if (!c.error.empty()) {
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error(), "SAL: party_chat." + std::string(c.name) + ": " + c.error);
        continue;
      }
      ASSERT_TRUE(v) << v.error();
      // One pointer per table was written, so the other 18 rows come from zeroed words; the row
      // count does not depend on how many lines are present.
      ASSERT_EQ(v->as_list().size(), 19u);
      EXPECT_EQ(v->as_list()[0], Value::text(c.first_line));
    }
  });
}

TEST(BookGroup, CountsFollowTheVolume) {
  // A handle without a program is enough here, because the count depends on the volume index
  // alone.
  const ProgramHandle fer{nullptr, std::nullopt, 2};
  struct Case {
    std::uint32_t n, fernhold;
  } limits[] = {{3, 4}, {6, 8}, {9, 12}};
  for (const Case& c : limits) {
    // On volume index 2 the count grows by a third: 3 becomes 4, 6 becomes 8 and 9 becomes 12.
    // Index 1 keeps the number as given.
    EXPECT_EQ(manifest::book_limit_count(c.n)(fer), c.fernhold) << c.n;
    EXPECT_EQ(manifest::book_limit_count(c.n)(ProgramHandle{nullptr, std::nullopt, 1}), c.n) << c.n;
  }
  with_console_types([] {
    const Group g = manifest::book_group();
    ASSERT_EQ(g.fields.size(), 158u);
    const Layout& stop = field_in(g, "count_stop").layout;
    const std::uint32_t want[] = {3, 3, 4, 4};
    for (std::uint8_t v = 0; v < 4; ++v) EXPECT_EQ(rows_read(stop, v), want[v]) << int{v};
    EXPECT_EQ(rows_read(field_in(g, "limits_2").layout, 0), 9u);
    EXPECT_EQ(rows_read(field_in(g, "limits_2").layout, 3), 12u);
  });
}

TEST(BookGroup, MessagesItemRowsAndTheUnknownTextAreWrittenAsTheStoreReadsThem) {
  with_console_types([] {
    const Group g = manifest::book_group();
    constexpr std::uint32_t kAt = 0x005d2000;
    test::MemoryImage m(0x005d0000, 0x8000);
    // A message: mode 7, a name, a NULL line, two lines.
    m.put32(kAt, 7);
    // The name pointer is at + 8 and the lines follow from + 12. The word at + 12 stays zero and
    // is the NULL line; the word at + 4 does not appear in the output.
    m.put32(kAt + 8, m.text("name"));
    m.put32(kAt + 16, m.text("b"));
    m.put32(kAt + 20, m.text("c"));
    auto msg = test::encoded(field_in(g, "help10"), m.handle(), kAt);
    ASSERT_TRUE(msg) << msg.error();
    // A 1 goes before each text that is present, and a 0 stands alone for one that is not.
    EXPECT_EQ(*msg, Out().u32(7).u8(1).text("name").u8(0).u8(1).text("b").u8(1).text("c").b);
    // Item rows up to the -1 row, which is not written.
    const std::int32_t rows[] = {5, 6, 7, 0, 0, 0, -1, 9, 9};
    // Three words make a row, so this is {5, 6, 7}, {0, 0, 0} and the end row. A row of zeroes
    // does not end the list: the count is 2, and the 9s behind the -1 are not written.
    for (std::uint32_t i = 0; i < std::size(rows); ++i) m.put32(kAt + 0x100 + 4 * i, static_cast<std::uint32_t>(rows[i]));
    auto items = test::encoded(field_in(g, "items_10"), m.handle(), kAt + 0x100);
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(*items, Out().u32(2).u32(5).u32(6).u32(7).u32(0).u32(0).u32(0).b);
    // Saltwhirl's unknown text: an empty text, no option byte.
    const GroupField& unknown = field_in(g, "unknown");
    ASSERT_EQ(unknown.fixed_values.size(), 1u);
    test::Bytes out;
    ASSERT_TRUE(layout::encode(unknown.layout, unknown.fixed_values[0].second, out));
    EXPECT_EQ(out, Out().u32(0).b);
  });
}

TEST(BookGroup, TheCoverStreamIsWhatQrThBookAddsToItsArgument) {
  constexpr std::uint32_t kAt = manifest::kBookThread;
  struct Case {
    const char* name;
    // The argument arrives in $a0. In the first case 5 is added to $a1 and is passed over for 112;
    // in the second, 118 is taken and the later addition of 3 into $a2 is not. An addition placed
    // behind jr ra does not count.
    std::vector<std::uint32_t> code;
    bool symbol;
    // Either the stream or the error text; comparing the whole expected value checks both kinds of
    // case with one line.
    std::expected<Value, std::string> want;
  } cases[] = {
      {"Saltwhirl's", {enc::addiu(enc::kV1, enc::kA1, 5), enc::addiu(enc::kA1, enc::kA0, 112), enc::jr(enc::kRa)},
       true, Value::integer(112)},
      {"Gleamrot's", {enc::addiu(enc::kA1, enc::kA0, 118), enc::addiu(enc::kA2, enc::kA0, 3), enc::jr(enc::kRa)},
       true, Value::integer(118)},
      {"after its return", {enc::jr(enc::kRa), enc::addiu(enc::kA1, enc::kA0, 118)}, true,
       std::unexpected(std::string("qrThBook adds nothing to its argument"))},
      {"without a symbol", {enc::addiu(enc::kA1, enc::kA0, 118)}, false,
       std::unexpected(fmt::format("no function starts at 0x{:08x}", kAt))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryImage m(0x0041a000, 0x2000);
    for (std::size_t i = 0; i < c.code.size(); ++i) m.put32(kAt + 4 * static_cast<std::uint32_t>(i), c.code[i]);
    // The reader needs a function symbol starting at this address; the last case leaves it out to
    // get the error.
    if (c.symbol) m.symbol("_Main__8qrThBookFPv", kAt, 0x40, true);
    EXPECT_EQ(manifest::read_cover_stream()(m.handle()), c.want);
  }
}

TEST(PartyBookGroups, EachVolumesFilesReadBack) {
  const test::ManifestFinders finders;
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        // The same two volumes that are passed to with_groups at the end of the call.
        for (std::uint8_t index : {0, 1}) {
          SCOPED_TRACE(int(index));
          const Volume v = Volume::from_index(index);
          const PartyChat& chat = files.record<PartyChat>("party_chat", v);
          EXPECT_EQ(chat.standby_accept.size(), 19u);
          EXPECT_EQ(chat.accept.size(), 57u);
          ASSERT_TRUE(chat.accept[1]);
          EXPECT_EQ(*chat.accept[1], fmt::format("chat 1 1 v{}", index + 1));
          EXPECT_FALSE(chat.accept[4]);
          EXPECT_EQ(chat.a_lot_of_enemy[0], fmt::format("chat 73 0 v{}", index + 1));
          EXPECT_EQ(chat.walking_talk.size(), 57u);
          EXPECT_EQ(chat.better_weapon.size(), 3u);
          EXPECT_EQ(chat.attribute_str2.size(), 8u);
          // The later lines are fixed as empty lists on the first volume and are read from code on
          // the second.
          if (index == 0) {
            EXPECT_TRUE(chat.use_item.empty());
            EXPECT_TRUE(chat.only_debuff.empty());
          } else {
            ASSERT_EQ(chat.use_item.size(), 19u);
            // Here the numbers are the function's address in hex, the position of the unnamed
            // callee and the line. use_item and use_last_item share a function and differ in the
            // callee, 2 against 1.
            EXPECT_EQ(chat.use_item[0], fmt::format("line 589410 2 0 v{}", index + 1));
            EXPECT_EQ(chat.use_last_item[0], fmt::format("line 589410 1 0 v{}", index + 1));
            EXPECT_EQ(chat.physical_tolerance[1], fmt::format("line 590790 1 1 v{}", index + 1));
            EXPECT_FALSE(chat.only_buff[3]);
          }
          const Book& book = files.record<Book>("book", v);
          EXPECT_EQ(book.ofs.size(), 24u);
          EXPECT_EQ(book.item_list.size(), 189u);
          EXPECT_EQ(book.count_stop.size(), 3u);
          EXPECT_EQ(book.cover_stream, test::cover_stream(v));
          // The unknown text is fixed as empty on the first volume and has to hold something on
          // the second.
          EXPECT_EQ(book.unknown.empty(), index == 0);
          EXPECT_EQ(book.items_10.size(), 3u);
          EXPECT_EQ(book.items_32.size(), 1u);  // two rows before items_31: one and its end
          EXPECT_EQ(book.items_80.size(), 1u);
          EXPECT_EQ(book.limits_2.size(), 9u);
        }
      },
      {0, 1});
}

}  // namespace
}  // namespace tovel
