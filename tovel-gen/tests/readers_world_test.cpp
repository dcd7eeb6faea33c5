// The world group's readers on small images: the navigation's own counts, the walking
// PCs' tables the scan's answer names, and the icon tables sized by their symbols.
#include <gtest/gtest.h>

#include <thread>

#include "console_dwarf.h"
#include "memory_image.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/seams.h"

namespace tovel {
namespace {

// The image covers 0x00619000 up to, but not including, 0x0061d000. The address 0x00100000 used
// below is outside it.
constexpr std::uint32_t kReadersWorldBase = 0x00619000, kSize = 0x4000;
constexpr std::uint32_t kMarks = 0x00619408, kTowns = 0x00619420, kLines = 0x00619440;

using test::with_console_types;

TEST(ReadersWorld, LandmarksOnePastEachTownsLast) {
  with_console_types([] {
    test::MemoryImage m(kReadersWorldBase, kSize);
    // Each is the number of a town's last landmark, so 2 means three rows. A negative one, even
    // -32768, still gives one row.
    const std::int16_t marks[5] = {2, 0, -1, 3, -32768};
    for (std::uint32_t t = 0; t < 5; ++t) {
      m.put16(kMarks + 2 * t, static_cast<std::uint16_t>(marks[t]));
      // The towns' rows are 0x100 bytes apart. The longest has four rows of 48 bytes, 192 in all,
      // so none runs into the next.
      m.put32(kTowns + 4 * t, 0x00619800 + 0x100 * t);
    }
    // Town 0's second landmark: its word at 16, 48 bytes after the first.
    m.put32(0x00619800 + 48 + 16, 0xabcd);
    auto v = manifest::read_navi_landmarks()(m.handle());
    ASSERT_TRUE(v) << v.error();
    const std::size_t want[5] = {3, 1, 1, 4, 1};
    ASSERT_EQ(v->as_list().size(), 5u);
    for (std::size_t t = 0; t < 5; ++t) EXPECT_EQ(v->as_list()[t].as_list().size(), want[t]) << t;
    // Item 4 of the row is the word at byte 16, which shows that the second row starts 48 bytes
    // after the first.
    EXPECT_EQ(v->as_list()[0].as_list()[1].as_list()[4], Value::integer(0xabcd));

    // This is town 2, whose mark is -1. A row is read for it all the same, so the bad pointer
    // fails the whole table.
    m.put32(kTowns + 8, 0x00100000);  // a town's landmarks outside the program
    auto unread = manifest::read_navi_landmarks()(m.handle());
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error(), "0x00100000 is not mapped");
  });
}

TEST(ReadersWorld, MainLinesHoldTheirLengths) {
  test::MemoryImage m(kReadersWorldBase, kSize);
  const std::uint32_t lines[5] = {0x00619800, 0x00619840, 0x00619880, 0x006198c0, 0x00619940};
  // The number of pointers per town is not stored in the image. Town 3 has 18, which take 72
  // bytes, so the next town's start 0x80 further on where the others are 0x40 apart.
  const std::uint32_t counts[5] = {8, 10, 10, 18, 14};
  for (std::uint32_t t = 0; t < 5; ++t) m.put32(kLines + 4 * t, lines[t]);
  struct Case {
    // `a` is the byte at 2 and counts pairs of bytes from byte 3 on; `b` comes right after them
    // and counts single bytes. The length is 4 + 2a + b, so {2, 5} has `b` at byte 7 and is 13
    // bytes long.
    std::uint8_t a, b;
    std::size_t bytes;
  } cases[] = {{0, 0, 4}, {1, 0, 6}, {0, 3, 7}, {2, 5, 13}};
  std::uint32_t at = 0x00619a00;
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    m.put(at + 2, {cases[i].a});
    m.put(at + 2 * cases[i].a + 3, {cases[i].b});
    // Slot 0 is left NULL, so line i stands in slot i + 1.
    m.put32(lines[3] + 4 * (i + 1), at);
    at += 0x20;
  }
  auto v = manifest::read_navi_lines()(m.handle());
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->as_list().size(), 5u);
  for (std::uint32_t t = 0; t < 5; ++t) EXPECT_EQ(v->as_list()[t].as_list().size(), counts[t]);
  const Value::List& town = v->as_list()[3].as_list();
  EXPECT_TRUE(town[0].is_none());  // a NULL line
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(town[i + 1].is_none());
    EXPECT_EQ(town[i + 1].as_list().size(), cases[i].bytes);
    EXPECT_EQ(town[i + 1].as_list()[2], Value::integer(cases[i].a));
  }
}

// The scan's answer, as words, for every volume.
void answer(std::vector<std::uint32_t> words) {
  // The lambda keeps its own copy of the words and gives it for whatever volume is asked. Each
  // call replaces the answer before it.
  seam::install(std::string(manifest::kWalkingPcSeam),
                [words](std::uint8_t) -> std::expected<seam::Answer, std::string> { return words; });
}

TEST(ReadersWorld, WalkingPcTablesWhereTheScanFindsThem) {
  test::MemoryImage m(kReadersWorldBase, kSize);
  const std::uint32_t tvpc = 0x00619100, sign = 0x00619200, marks = 0x00619300, dummies = 0x00619400,
                      extra = 0x00619500;
  // Three names with zero words behind them, and below two dummies likewise; the readers must
  // return just that many.
  for (std::uint32_t k = 0; k < 3; ++k) m.put32(tvpc + 4 * k, m.text("tvpc"));
  for (std::uint32_t k = 0; k < 2; ++k) m.put32(dummies + 4 * k, m.text("dummy"));
  m.put32(sign, m.text("sign"));
  // Lists of 2 and 3 entries, the last as long as the one before it.
  const std::uint32_t lists[] = {0x00619600, 0x00619608, 0x00619614};
  // The table is out of order, repeats a list and has a NULL. The lists' lengths therefore cannot
  // come from the order of the rows, but from the distance between neighbouring addresses: 8 bytes
  // are two entries, 12 are three.
  const std::uint32_t pointers[] = {lists[1], 0, lists[0], lists[2], lists[1]};
  for (std::uint32_t k = 0; k < 5; ++k) m.put32(marks + 4 * k, pointers[k]);
  // The values are 0, -1 and -2. The zero comes first and must be kept, because the count in the
  // answer sets the length.
  for (std::uint32_t k = 0; k < 3; ++k) m.put32(extra + 4 * k, static_cast<std::uint32_t>(-static_cast<std::int32_t>(k)));
  const ProgramHandle h = m.handle(1);

  // The seven words go by position: TV PCs' names, sign PCs' names, the SEARCH marks and their row
  // count, the dummies, and the extra rows with their count.
  answer({tvpc, sign, marks, 5, dummies, extra, 3});
  auto names = manifest::read_tvpc_weapon_names()(h);
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(names->as_list().size(), 3u);
  auto d = manifest::read_search_dummies()(h);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->as_list().size(), 2u);
  auto e = manifest::read_walk_extra_rows()(h);
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, Value::list({Value::integer(0), Value::integer(-1), Value::integer(-2)}));
  auto s = manifest::read_search_marks()(h);
  ASSERT_TRUE(s) << s.error();
  const std::size_t entries[] = {3, 0, 2, 3, 3};
  ASSERT_EQ(s->as_list().size(), 5u);
  EXPECT_TRUE(s->as_list()[1].is_none());
  // Row 1 is left out because it is none and has no list to count.
  for (std::size_t k : {0u, 2u, 3u, 4u}) EXPECT_EQ(s->as_list()[k].as_list().size(), entries[k]) << k;

  // Each case spoils one word of the good answer and asks the reader that uses it. With two SEARCH
  // rows only one list address is left, as the other is NULL, and its length cannot be measured.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    CustomReader reader;
    std::string stop;
  } cases[] = {
      {"no TV PCs' weapons", {0, sign, marks, 5, dummies, extra, 3}, manifest::read_tvpc_weapon_names(),
       "qrRtownPC builds no TV PCs' weapons"},
      {"no sign PCs' weapons", {tvpc, 0, marks, 5, dummies, extra, 3}, manifest::read_sign_weapon_names(),
       "no sign PCs' weapons"},
      {"no SEARCH marks", {tvpc, sign, 0, 5, dummies, extra, 3}, manifest::read_search_marks(), "no SEARCH marks"},
      {"one distinct SEARCH list", {tvpc, sign, marks, 2, dummies, extra, 3}, manifest::read_search_marks(),
       "too few SEARCH rows"},
      {"no SEARCH dummies", {tvpc, sign, marks, 5, 0, extra, 3}, manifest::read_search_dummies(), "no SEARCH dummies"},
      {"no extra rows' table", {tvpc, sign, marks, 5, dummies, 0, 3}, manifest::read_walk_extra_rows(),
       "qrRegisterRandomNpc builds no table"},
      {"no extra rows", {tvpc, sign, marks, 5, dummies, extra, 0}, manifest::read_walk_extra_rows(),
       "no rows past the fifty"},
      {"an answer of another size", {tvpc, sign}, manifest::read_tvpc_weapon_names(),
       "GLE: the walking-PC code scan gave 2 words, not 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.words);
    auto v = c.reader(h);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), c.stop);
  }

  // Without an answer all five readers must stop with the same message. This also leaves the seam
  // empty for later tests.
  seam::install(std::string(manifest::kWalkingPcSeam), {});
  for (const CustomReader& r : {manifest::read_tvpc_weapon_names(), manifest::read_sign_weapon_names(),
                                manifest::read_search_marks(), manifest::read_search_dummies(),
                                manifest::read_walk_extra_rows()}) {
    auto v = r(h);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "GLE: the walking-PC code scan is not ported yet");
  }
}

TEST(ReadersWorld, IconRowsAsManyAsTheirSymbolHolds) {
  with_console_types([] {
    constexpr std::uint32_t kTable = 0x00619680;
    test::MemoryImage m(kReadersWorldBase, kSize);
    // A row is 24 bytes and the symbol's size sets the count: 72 bytes give three rows, and the 30
    // of FP_KEY_B give one.
    m.symbol("FP_KEY_A", 0x00619800, 3 * 24);
    m.symbol("FP_KEY_B", 0x00619900, 30);  // a partial row is not read
    // Those not listed are zero, so types 4 to 10 are NULL like type 0.
    const std::uint32_t pointers[11] = {0, 0x00619800, 0x00619900, 0x00619808};
    for (std::uint32_t t = 0; t < 11; ++t) m.put32(kTable + 4 * t, pointers[t]);
    m.put32(0x00619800 + 24, 77);
    auto v = manifest::read_icon_table(kTable)(m.handle());
    ASSERT_TRUE(v) << v.error();
    const Value::List& types = v->as_list();
    ASSERT_EQ(types.size(), 11u);
    EXPECT_TRUE(types[0].is_none());
    ASSERT_EQ(types[1].as_list().size(), 3u);
    // The word written 24 bytes in is the first item of the second row.
    EXPECT_EQ(types[1].as_list()[1].as_list()[0], Value::integer(77));
    EXPECT_EQ(types[2].as_list().size(), 1u);
    EXPECT_TRUE(types[3].as_list().empty());  // inside FP_KEY_A: no symbol starts there
    // NULL gives none, while a pointer without a symbol of its own gives an empty list; the two
    // must stay distinct.
    EXPECT_TRUE(types[4].is_none());
  });
}

}  // namespace
}  // namespace tovel
