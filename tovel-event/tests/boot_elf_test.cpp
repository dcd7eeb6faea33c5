// The boot executable read at console addresses: the header's checks, and reads inside,
// past and across the loadable segments.
#include "tovel/event/official/elf.h"

#include <gtest/gtest.h>

#include <numeric>

#include "elf_builder.h"
#include "tovel/data/bytes.h"

namespace tovel::event::official {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Values rise by one and wrap after 255, so a byte shows the offset it came from: `counting(18,
// 1)` holds 17 at offset 16. The read checks depend on this.
Bytes counting(std::size_t n, std::uint8_t from) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), from);
  return b;
}

// Code of 18 bytes at 0x1000 (a tail of two), data of 8 bytes right after it with 6 bytes
// of bss, and a string segment far away.
Bytes sample_file() {
  // The first two segments cover 0x1000 to 0x101F without a gap: code to 0x1011, data to 0x1019,
  // bss to 0x101F. The 24 string bytes end at 0x8017. The read cases sit on these edges, so a
  // changed size here moves their results.
  tovel::test::ElfBuilder elf;
  const auto text = elf.add_section(".text", 0x1000, counting(18, 1));
  const auto data = elf.add_section(".data", 0x1012, counting(8, 0x40), elf::kShfAlloc | elf::kShfWrite);
  const auto bss = elf.add_bss(".bss", 0x101A, 6);
  Bytes strings = {'a', 'b', 'c', 'd', 0, 'x', 'y', 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
  const auto rodata = elf.add_section(".rodata", 0x8000, strings, elf::kShfAlloc);
  elf.add_segment({text});
  elf.add_segment({data, bss});
  elf.add_segment({rodata});
  elf.strip();
  return elf.build();
}

std::uint32_t phoff(const Bytes& f) { return le::u32(&f[28]); }
std::uint16_t phnum(const Bytes& f) { return le::u16(&f[44]); }

TEST(BootElf, HeaderChecksGiveTheirTexts) {
  const Bytes good = sample_file();
  struct Case {
    const char* name;
    Bytes file;
    std::string error;  // empty: it parses
  };
  std::vector<Case> cases;
  cases.push_back({"the whole file", good, ""});
  cases.push_back({"five bytes", Bytes{0x7F, 'E', 'L', 'F', 1}, "not a 32-bit little-endian ELF"});
  cases.push_back({"three bytes", Bytes{0x7F, 'E', 'L'}, "not a 32-bit little-endian ELF"});
  cases.push_back({"no magic", Bytes(64, 0), "not a 32-bit little-endian ELF"});
  Bytes wide = good;
  wide[4] = 2;
  cases.push_back({"64-bit", wide, "not a 32-bit little-endian ELF"});
  Bytes big = good;
  big[5] = 2;
  cases.push_back({"big-endian", big, "not a 32-bit little-endian ELF"});
  // The entry count takes bytes 44 and 45, so 45 bytes cut it in half. With 46 it can be read, but
  // three entries of 32 bytes cannot fit.
  cases.push_back({"45 bytes", Bytes(good.begin(), good.begin() + 45), "truncated ELF header"});
  Bytes header_only(good.begin(), good.begin() + 46);
  cases.push_back({"46 bytes", header_only, "truncated ELF header"});
  Bytes none = good;
  le::store16(&none[44], 0);
  cases.push_back({"no program headers", none, "no loadable segment"});
  Bytes other = good;
  for (std::uint16_t i = 0; i < phnum(good); ++i) le::store32(&other[phoff(good) + 32 * i], 4);
  cases.push_back({"no loadable type", other, "no loadable segment"});

  // The first entry copied to the end of the file, and a second entry after it that only
  // its type's first bytes would need.
  Bytes tail = good;
  const std::uint32_t end = static_cast<std::uint32_t>(tail.size());
  tail.insert(tail.end(), good.begin() + phoff(good), good.begin() + phoff(good) + 32);
  le::store32(&tail[28], end);
  // The count says two while one entry was appended, so the second would start exactly at the end
  // of the file, where its type cannot be read.
  le::store16(&tail[44], 2);
  cases.push_back({"last entry past the end", tail, "truncated ELF header"});
  Bytes short_note = tail;
  // Four bytes are enough to read type 4, which is not loadable, so the rest of the entry is not
  // needed. Type 1 below needs the whole entry and fails with eight bytes.
  short_note.insert(short_note.end(), {4, 0, 0, 0});
  cases.push_back({"short entry of another type", short_note, ""});
  Bytes short_load = tail;
  short_load.insert(short_load.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  cases.push_back({"short loadable entry", short_load, "truncated ELF header"});

  // The string segment, the last in the file, grown to the file's end and one byte past.
  Bytes to_end = good;
  const std::uint32_t last = phoff(good) + 32 * 2;
  le::store32(&to_end[last + 16], static_cast<std::uint32_t>(to_end.size()) - le::u32(&to_end[last + 4]));
  cases.push_back({"segment to the end of the file", to_end, ""});
  Bytes past = to_end;
  le::store32(&past[last + 16], le::u32(&past[last + 16]) + 1);
  cases.push_back({"segment one byte past the end", past, "segment runs past the end of the file"});
  Bytes huge = good;
  // The segment's 24 bytes from 0xFFFFFFF0 would end at 8 if added in 32 bits, which looks like a
  // place inside the file.
  le::store32(&huge[last + 4], 0xFFFFFFF0);
  cases.push_back({"offset that wraps", huge, "segment runs past the end of the file"});
  Bytes far_table = good;
  le::store32(&far_table[28], 0xFFFFFFFF);
  cases.push_back({"table past every address", far_table, "truncated ELF header"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto elf = BootElf::parse(c.file);
    if (c.error.empty()) {
      EXPECT_TRUE(elf) << elf.error();
    } else {
      // A file that parses by mistake ends the test here, since there is no error to read from a
      // parsed value.
      ASSERT_FALSE(elf);
      EXPECT_EQ(elf.error(), c.error);
    }
  }
}

TEST(BootElf, ReadsFollowConsoleAddresses) {
  const auto elf = BootElf::parse(sample_file());
  ASSERT_TRUE(elf) << elf.error();
  ASSERT_EQ(elf->segments().size(), 3u);
  EXPECT_TRUE(elf->segments()[0].executable);
  EXPECT_FALSE(elf->segments()[1].executable);
  EXPECT_EQ(elf->segments()[1].memory_size, 14u);
  EXPECT_EQ(elf->segments()[1].file_size, 8u);

  // A read gives all n bytes or nothing: two bytes from 0x101F fail although the first is there.
  // Zero bytes succeed at an address no segment holds. From 0x1018 the data's last two bytes come
  // first, then zeros for the bss.
  struct Case {
    const char* name;
    std::uint32_t address, n;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"inside the code", 0x1002, 3, Bytes{3, 4, 5}},
      {"nothing", 0x1002, 0, Bytes{}},
      {"nothing outside", 0x5000, 0, Bytes{}},
      {"across two segments", 0x1010, 4, Bytes{17, 18, 0x40, 0x41}},
      {"past the file part", 0x1018, 4, Bytes{0x46, 0x47, 0, 0}},
      {"the last byte of memory", 0x101F, 1, Bytes{0}},
      {"one byte past memory", 0x101F, 2, std::nullopt},
      {"below every segment", 0x0FFF, 2, std::nullopt},
      {"at the top of the address space", 0xFFFFFFFF, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(elf->read(c.address, c.n), c.bytes);
  }
  EXPECT_EQ(elf->read_u32(0x1010), 0x41401211u);
  EXPECT_EQ(elf->read_u32(0x101C), 0u);
  EXPECT_EQ(elf->read_u32(0x101D), std::nullopt);

  // The text ends at the first zero or after n bytes, so n = 3 gives "abc". Unreadable memory
  // matters only if it comes before either: 0x101E finds a zero two bytes before the segment ends,
  // but 0x7FFF fails on its first byte.
  struct Text {
    std::uint32_t address, n;
    std::optional<std::string> text;
  } texts[] = {
      {0x8000, 16, "abcd"}, {0x8000, 4, "abcd"}, {0x8000, 3, "abc"}, {0x8005, 8, "xy"},
      {0x8004, 8, ""},      {0x8000, 0, ""},     {0x101E, 8, ""},    {0x7FFF, 4, std::nullopt},
      {0x8014, 8, "\x07"}, {0x8018, 8, std::nullopt},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.address);
    EXPECT_EQ(elf->read_cstr(t.address, t.n), t.text);
  }

  using Entries = std::vector<std::pair<std::uint16_t, std::uint32_t>>;
  // Words at 0x8008: 0, 9, 0, 7, then past the segment.
  EXPECT_EQ(elf->read_table(0x8008, 0, 6), (Entries{{1, 9}, {3, 7}}));
  // Indexes are counted from the base address, not from the first one asked for: starting at 2,
  // the word 7 still has index 3.
  EXPECT_EQ(elf->read_table(0x8008, 2, 4), (Entries{{3, 7}}));
  EXPECT_EQ(elf->read_table(0x8008, 4, 2), Entries{});
  // Unlike `read_table`, this keeps zero words and fills in zeros for words that no segment holds,
  // so the result has a fixed length.
  EXPECT_EQ(elf->read_words(0x8008, 0, 6), (std::vector<std::uint32_t>{0, 9, 0, 7, 0, 0}));
  EXPECT_EQ(elf->read_words(0xFFFFFFF8, 0, 4), (std::vector<std::uint32_t>{0, 0, 0, 0}));

  const auto code = elf->code_words();
  ASSERT_EQ(code.size(), 4u);
  for (std::size_t k = 0; k < code.size(); ++k) {
    EXPECT_EQ(code[k].address, 0x1000 + 4 * k);
    // Words are little-endian: the first is the bytes 1, 2, 3, 4, or 0x04030201. The code's last
    // two bytes make no whole word and are left out, as are the segments that are not executable.
    EXPECT_EQ(code[k].word, le::u32(counting(4, static_cast<std::uint8_t>(1 + 4 * k)).data()));
  }
}

TEST(BootElf, CodeWordsStopAtTheConsolesMemory) {
  // One 8 KiB code segment listed 65535 times over, as entries of size 0 allow.
  tovel::test::ElfBuilder builder;
  builder.add_section(".text", 0x00100000, Bytes(8192, 0x11));
  Bytes file = builder.build();
  // With an entry size of 0 each index leads back to the first entry, so the count alone decides
  // how many segments there are.
  le::store16(&file[42], 0);
  le::store16(&file[44], 0xFFFF);
  const auto elf = BootElf::parse(file);
  ASSERT_TRUE(elf) << elf.error();
  EXPECT_EQ(elf->segments().size(), 0xFFFFu);
  const auto code = elf->code_words();
  // The limit is 32 MiB of code, 8388608 words. One copy gives 2048 words, so it is reached after
  // exactly 4096 copies and the last word is a segment's last.
  EXPECT_EQ(code.size(), (32u << 20) / 4);
  EXPECT_EQ(code.back().address, 0x00100000u + 8192 - 4);
}

}  // namespace
}  // namespace tovel::event::official
