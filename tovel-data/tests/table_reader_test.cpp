/*
 * Pins how TableReader walks a table file's bytes and how the record rules and the group loader
 * build on it. The reading tests feed it built bytes and compare values, stop messages and
 * positions. A stop is sticky: the first failure is kept, and later reads give empty values
 * without moving. Texts are views into the input, so the bytes must stay alive while the results
 * are looked at. The last tests turn to the list of groups and the bounds check on list elements.
 */
#include "tovel/data/table_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <optional>

#include "placement_builder.h"
#include "tovel/data/record.h"
#include "tovel/data/store.h"

namespace tovel::store {
namespace {

using test::TableBytes;

// The name handed to the readers here; it opens their stop messages, so the expected texts below
// repeat it.
constexpr std::string_view kContext = ".murk//Fernhold's battle";

// Where the reader stands after a stop depends on the failure. A text whose bytes run out leaves
// it past the length: 1 + 4 = 5 in "a text one byte over". A text that is not UTF-8 leaves it back
// at the length: 4 + (4 + 2) = 10 in "a lone continuation byte", although its bytes are all there.
// The index inside a UTF-8 message counts from the text's first byte, not the file's.
TEST(TableReader, StopsWithThePositionOfTheFailingRead) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::function<void(TableReader&)> read;
    // None when the reads all succeed; else the whole message, compared word for word.
    std::optional<std::string> stop;
    std::size_t position;
  } cases[] = {
      {"a zero-length file", {}, [](TableReader& r) { r.text(); }, ".murk//Fernhold's battle: ends at 0 of 0 wanting 4 more", 0},
      {"a text ending exactly at the end", TableBytes().u8(7).text("abc").bytes(),
       [](TableReader& r) { r.u8(); EXPECT_EQ(r.text(), "abc"); }, std::nullopt, 8},
      {"a text one byte over", TableBytes().u8(7).u32(4).raw("abc").bytes(),
       [](TableReader& r) { r.u8(); r.text(); }, ".murk//Fernhold's battle: ends at 5 of 8 wanting 4 more", 5},
      {"presence byte 2", TableBytes().u8(2).u32(99).bytes(),
       [](TableReader& r) { EXPECT_EQ(r.option([](TableReader& r) { return r.u32(); }), 99u); }, std::nullopt, 5},
      {"presence byte 0", TableBytes().u8(0).bytes(),
       [](TableReader& r) { EXPECT_EQ(r.option([](TableReader& r) { return r.u32(); }), std::nullopt); },
       std::nullopt, 1},
      {"a count of 2^32-1 in a short file", TableBytes().u32(0xFFFFFFFF).u32(1).u16(2).bytes(),
       [](TableReader& r) {
         // The list keeps the one whole row it could read and stops at 4 + 4 = 8, with 2 of the
         // next row's 4 bytes left. Reserving room for the stated count would ask for about 16
         // GiB, so a count must not be taken at its word.
         auto list = r.vec([](TableReader& r) { return r.u32(); });
         EXPECT_EQ(list, std::vector<std::uint32_t>{1});
       },
       ".murk//Fernhold's battle: ends at 8 of 10 wanting 4 more", 8},
      {"a lone continuation byte", TableBytes().u32(1).text("ok").text("a\x80").bytes(),
       [](TableReader& r) { r.u32(); r.text(); r.text(); },
       ".murk//Fernhold's battle: text not UTF-8: byte 0x80 at 1 cannot begin a character", 10},
      {"a sequence cut short by the text's end", TableBytes().text("\xe3\x81").bytes(), [](TableReader& r) { r.text(); },
       ".murk//Fernhold's battle: text not UTF-8: the sequence at 0 is cut short by the end", 0},
      {"a surrogate", TableBytes().text("ab\xed\xa0\x80").bytes(), [](TableReader& r) { r.text(); },
       ".murk//Fernhold's battle: text not UTF-8: the sequence at 2 is ill-formed", 0},
      {"every width in order", TableBytes().u8(0xF1).u16(0xF2F3).u32(0xF4F5F6F7).u64(0x0102030405060708).bytes(),
       [](TableReader& r) {
         // 0xF1 is 241 unsigned, and 241 - 256 = -15. The four reads take 1 + 2 + 4 + 8 = 15
         // bytes, the position expected below.
         EXPECT_EQ(r.i8(), -15);
         EXPECT_EQ(r.i16(), static_cast<std::int16_t>(0xF2F3));
         // f32 hands back the bit pattern as an integer, not a float, so the comparison is exact
         // for any bits.
         EXPECT_EQ(r.f32(), 0xF4F5F6F7u);
         EXPECT_EQ(r.u64(), 0x0102030405060708u);
       },
       std::nullopt, 15},
      {"an empty text and an empty list", TableBytes().u32(0).u32(0).bytes(),
       [](TableReader& r) {
         // An empty text is also what a failed read returns; only the absent stop tells that this
         // one was really read.
         EXPECT_EQ(r.text(), "");
         EXPECT_TRUE(r.vec([](TableReader& r) { return r.u8(); }).empty());
       },
       std::nullopt, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableReader r(std::string(kContext), c.bytes);
    c.read(r);
    EXPECT_EQ(r.stop(), c.stop);
    EXPECT_EQ(r.position(), c.position);
  }
}

TEST(TableReader, ReadsNothingAfterAStop) {
  // Cut inside the second row of a list of three texts, then more fields follow.
  const auto bytes = TableBytes().u32(3).text("one").u32(10).raw("tw").bytes();
  // The bytes lie as count 0-3, "one" with its length 4-10, the length 10 at 11-14, and "tw" at
  // 15-16. The second text therefore stops at 15 of 17, wanting 10.
  TableReader r(std::string(kContext), bytes);
  auto list = r.vec([](TableReader& r) { return r.text(); });
  EXPECT_EQ(list, std::vector<std::string_view>{"one"});
  // Room follows the count of 3, not the single row that was read.
  EXPECT_EQ(list.capacity(), 3u);
  // These reads meet a reader that has already stopped: each gives its type's empty value, and the
  // two bytes left are not touched. The message and position checked afterwards are still the
  // first failure's.
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.text(), "");
  EXPECT_TRUE(r.vec([](TableReader& r) { return r.u8(); }).empty());
  EXPECT_EQ(r.stop(), ".murk//Fernhold's battle: ends at 15 of 17 wanting 10 more");
  EXPECT_EQ(r.position(), 15u);
}

TEST(TableReader, TextsViewTheBytesAndListsHoldExactlyTheirRows) {
  const auto bytes = TableBytes().u32(2).text("Hidden").text("Forbidden").bytes();
  TableReader r(std::string(kContext), bytes);
  auto list = r.vec([](TableReader& r) { return r.text(); });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.capacity(), 2u);
  // The second text starts after the count, the first length, "Hidden" and the second length: 4 +
  // 4 + 6 + 4 = 18. Equal pointers show that the text was not copied.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(list[1].data()), bytes.data() + 18);
  // The bytes here are a temporary that dies with this statement. That is fine for numbers held by
  // value; an array of texts would be left dangling.
  auto fixed = TableReader(std::string(kContext), TableBytes().u16(1).u16(2).u16(3).bytes())
                   .array<3>([](TableReader& r) { return r.u16(); });
  EXPECT_EQ(fixed, (std::array<std::uint16_t, 3>{1, 2, 3}));
}

// The record rules copy rows of numbers at once and build rows in place; each must give
// what the reader's own row-by-row reading gives: the values, the stop and the position.
template <class T, class RowByRow>
void expect_as_row_by_row(const std::vector<std::uint8_t>& bytes, RowByRow row_by_row) {
  // Two readers over the same bytes, so neither one's progress or stop can affect the other.
  TableReader fast(std::string(kContext), bytes), slow(std::string(kContext), bytes);
  const T got = read_member<T>(fast);
  const T want = row_by_row(slow);
  // Compared on failing input too: the rows kept before a stop are part of what must agree.
  EXPECT_EQ(got, want);
  EXPECT_EQ(fast.stop(), slow.stop());
  EXPECT_EQ(fast.position(), slow.position());
}

TEST(TableReader, RecordRulesReadAsRowByRow) {
  using Halves = std::vector<std::int16_t>;
  using Triples = std::vector<std::array<std::int16_t, 3>>;
  using Floats = std::array<float, 3>;
  using Packed = std::vector<std::optional<std::vector<std::string_view>>>;
  const auto halves = [](TableReader& r) { return r.vec([](TableReader& r) { return r.i16(); }); };
  const auto triples = [](TableReader& r) {
    return r.vec([](TableReader& r) { return r.array<3>([](TableReader& r) { return r.i16(); }); });
  };
  // The record rule yields floats while the reader's f32 yields bits, so the slow side converts
  // them before the comparison.
  const auto floats = [](TableReader& r) { return r.array<3>([](TableReader& r) { return std::bit_cast<float>(r.f32()); }); };
  // Rows of an optional list of texts: this nests the three variable-sized forms, so a stop in the
  // innermost text has to come out through the option and both lists.
  const auto packed = [](TableReader& r) {
    return r.vec([](TableReader& r) {
      return r.option([](TableReader& r) { return r.vec([](TableReader& r) { return r.text(); }); });
    });
  };
  struct Case {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"numbers that all fit", [&] { expect_as_row_by_row<Halves>(TableBytes().u32(3).u16(1).u16(0xFFFF).u16(3).bytes(), halves); }},
      {"numbers one byte short", [&] { expect_as_row_by_row<Halves>(TableBytes().u32(3).u16(1).u16(2).u8(3).bytes(), halves); }},
      {"a count of 2^32-1", [&] { expect_as_row_by_row<Halves>(TableBytes().u32(0xFFFFFFFF).u16(7).bytes(), halves); }},
      {"no numbers", [&] { expect_as_row_by_row<Halves>(TableBytes().u32(0).bytes(), halves); }},
      {"fixed rows cut in the second", [&] {
         // Two rows need 12 bytes after the count and 10 follow, so the second row has its 4 and 5
         // but lacks the last number.
         expect_as_row_by_row<Triples>(TableBytes().u32(2).u16(1).u16(2).u16(3).u16(4).u16(5).bytes(), triples);
       }},
      {"floats cut in the third", [&] { expect_as_row_by_row<Floats>(TableBytes().u32(0x3F800000).u32(2).u16(0).bytes(), floats); }},
      {"texts cut in the third row", [&] {
         // The first row holds two texts, the second is absent, and the third claims a text of 9
         // bytes where 2 remain.
         expect_as_row_by_row<Packed>(
             TableBytes().u32(3).u8(1).u32(2).text("ab").text("cd").u8(0).u8(1).u32(1).u32(9).raw("xy").bytes(), packed);
       }},
      {"a row after a bad text", [&] {
         // The absent second row is well formed, but it lies behind a text that has already
         // stopped the reader.
         expect_as_row_by_row<Packed>(TableBytes().u32(2).u8(1).u32(1).text("\xff").u8(0).bytes(), packed);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// A group record with options, read as the group loaders read theirs.
#define TOVEL_PRESENCE_MEMBERS(X) X(std::optional<std::uint32_t>, number) X(std::optional<std::string_view>, name)
// The order of the member list is the order in the file: `number` first, then `name`, as the test
// below writes them.
TOVEL_STORE_RECORD(PresenceRecord, TOVEL_PRESENCE_MEMBERS);

// Any nonzero presence byte says the value follows, in a record's member as in a row.
TEST(TableReader, ARecordsPresenceByteIsPresentWhenNotZero) {
  struct Case {
    const char* name;
    std::uint8_t number_byte, name_byte;
    std::optional<std::uint32_t> number;
    std::optional<std::string_view> text;
  } cases[] = {
      {"both present with 1", 1, 1, 77u, "kept"},
      {"both present with 2", 2, 2, 77u, "kept"},
      {"present with 0xFF, absent with 0", 0xFF, 0, 77u, std::nullopt},
      {"absent, then present with 2", 0, 2, std::nullopt, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableBytes bytes;
    bytes.u8(c.number_byte);
    // An absent value takes no bytes beyond its presence byte: 0xFF then 0 makes a file of 1 + 4 +
    // 1 = 6 bytes, 0 then 2 one of 1 + 1 + 4 + 4 = 10.
    if (c.number_byte) bytes.u32(77);
    bytes.u8(c.name_byte);
    if (c.name_byte) bytes.text("kept");
    const std::vector<std::uint8_t> file = bytes.bytes();
    TableReader r(std::string(kContext), file);
    const PresenceRecord record = PresenceRecord::read(r);
    EXPECT_EQ(r.stop(), std::nullopt);
    // Ending exactly at the file's size shows that present values were read whole and absent ones
    // skipped nothing.
    EXPECT_EQ(r.position(), file.size());
    EXPECT_EQ(record.number, c.number);
    EXPECT_EQ(record.name, c.text);
  }
}

// The lengths lie on both sides of eight bytes, where a check working on whole words could go
// wrong: 3, 7, 8, 10, 11 and 12. The 0xFF bytes placed right after a text would be bad UTF-8
// inside it, so a check that looked past the end would refuse a good text.
TEST(TableReader, TextsAreCheckedToTheirLastByteOnly) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string_view text;
    std::optional<std::string> stop;
  } cases[] = {
      {"a short text at the very end", TableBytes().text("abc").bytes(), "abc", std::nullopt},
      {"a short bad text at the very end", TableBytes().text("ab\x80").bytes(), "",
       ".murk//Fernhold's battle: text not UTF-8: byte 0x80 at 2 cannot begin a character"},
      {"a short text before high bytes", TableBytes().text("abcdefg").u32(0xFFFFFFFF).bytes(), "abcdefg", std::nullopt},
      {"eight bytes before high bytes", TableBytes().text("abcdefgh").u32(0xFFFFFFFF).bytes(), "abcdefgh", std::nullopt},
      {"a character in the last word", TableBytes().text("abcdefgh\xc3\xa9").bytes(), "abcdefgh\xc3\xa9", std::nullopt},
      {"a bad byte in the last word", TableBytes().text("abcdefghij\xff").bytes(), "",
       ".murk//Fernhold's battle: text not UTF-8: byte 0xff at 10 cannot begin a character"},
      {"a bad byte in the first word", TableBytes().text("a\xff" "cdefghijkl").bytes(), "",
       ".murk//Fernhold's battle: text not UTF-8: byte 0xff at 1 cannot begin a character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableReader r(std::string(kContext), c.bytes);
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(r.stop(), c.stop);
    // A refused text leaves the reader at its length, here 0. A good one moves past length and
    // bytes: 4 + 7 = 11 for "abcdefg", with the four high bytes after it unread.
    EXPECT_EQ(r.position(), c.stop ? 0u : 4 + c.text.size());
  }
}

struct Two {
  std::uint32_t a;
  std::string_view b;
  // The braces matter: a braced list is evaluated left to right, so the number is read before the
  // text. Function arguments carry no such guarantee.
  static Two read(TableReader& r) { return {r.u32(), r.text()}; }
};

// The number and "xy" take 4 + 4 + 2 = 10 bytes, and whatever follows is an error even though the
// record itself read well. When the reader has stopped, its own message is reported instead of a
// count of leftovers.
TEST(TableReader, LoaderRequiresEveryByteConsumed) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> error;
  } cases[] = {
      {"ending at the last byte", TableBytes().u32(5).text("xy").bytes(), std::nullopt},
      {"one byte more", TableBytes().u32(5).text("xy").u8(0).bytes(), ".murk//Fernhold's battle: 1 bytes left over"},
      {"three bytes more", TableBytes().u32(5).text("xy").raw("abc").bytes(),
       ".murk//Fernhold's battle: 3 bytes left over"},
      {"a reader's stop comes first", TableBytes().u32(5).bytes(),
       ".murk//Fernhold's battle: ends at 4 of 4 wanting 4 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = decode_group<Two>(c.bytes, std::string(kContext), &Two::read);
    if (c.error) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error(), *c.error);
    } else {
      ASSERT_TRUE(loaded) << loaded.error();
      // The record comes back without its type, so this cast is right only for the type it was
      // decoded as. The tag checked below is what identifies that type.
      const auto& two = *static_cast<const Two*>(loaded->record);
      EXPECT_EQ(two.a, 5u);
      EXPECT_EQ(two.b, "xy");
      EXPECT_EQ(loaded->tag, type_tag<Two>());
      EXPECT_NE(loaded->tag, type_tag<std::uint32_t>());
    }
  }
}

TEST(Tables, ListsEveryGroupOnceWithItsName) {
  EXPECT_EQ(all_groups().size(), 30u);
  std::size_t current = 0;
  for (Group g : all_groups()) {
    SCOPED_TRACE(group_name(g));
    // The round trip also catches two groups sharing a name, since the lookup can return only one
    // of them.
    EXPECT_EQ(group_by_name(group_name(g)), g);
    if (has_current(g)) ++current;
  }
  EXPECT_EQ(current, 10u);
  EXPECT_EQ(group_name(Group::PartyChat), "party_chat");
  EXPECT_TRUE(has_current(Group::Fonts));
  EXPECT_FALSE(has_current(Group::Area));
  EXPECT_EQ(group_by_name("stfroll"), Group::StfRoll);
  // One letter short finds nothing: a name must match whole, not by its beginning.
  EXPECT_EQ(group_by_name("stfrol"), std::nullopt);
}

TEST(TablesDeathTest, IndexPastTheEndStops) {
  const std::vector<int> list = {1, 2, 3};
  // 2 is the last valid index of three, and 3 the first that must end the process. EXPECT_DEATH
  // runs its statement in a child process, so the test itself goes on.
  EXPECT_EQ(element(std::span<const int>(list), 2), 3);
  EXPECT_DEATH((void)element(std::span<const int>(list), 3), "index 3 out of range for a list of 3");
}

}  // namespace
}  // namespace tovel::store
