// The carrying's pieces on small programs built in code, and the developer file.
#include "tovel/gen/carry.h"

#include "carry_steps.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMain = 0x00100000, kData = 0x00200000;

// The zero fill ends the text and leaves empty texts behind it: "short" in 16 bytes reads as an
// empty text at offset 8. A text longer than size would be cut to it and have no end.
Bytes text_bytes(std::string_view text, std::size_t size) {
  Bytes out(text.begin(), text.end());
  out.resize(size, 0);
  return out;
}

// A main executable whose data section holds `data` at kData, with these symbols on it.
struct Sym {
  std::string name;
  std::uint32_t value, size;
  std::uint8_t type = elf::kSttObject;
  // The section the symbol is filed under, whatever its address: by default data_program attaches
  // a symbol at kData to "main", which makes the index count it as the main executable's own.
  bool on_main = true;
};
Program data_program(const Bytes& data, const std::vector<Sym>& symbols) {
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kMain, test::words({0x03e00008, 0}));
  const auto d = elf.add_section(".data", kData, data, elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main, d});
  elf.set_entry(kMain);
  for (const Sym& s : symbols) elf.add_symbol(s.name, s.value, s.size, s.on_main ? main : d, s.type);
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

// A name is usable when its records agree on one address and its size is not zero. twice sits at
// kData and kData + 16 and is dropped altogether, kept has two records at kData + 8 and survives,
// empty has size 0, and elsewhere is filed under .data, not under the section asked about.
TEST(Carry, IndexesAModulesUsableSymbolsOnce) {
  const Program p = data_program(Bytes(64, 1), {
                                                   {"twice", kData, 4},
                                                   {"kept", kData + 8, 4},
                                                   {"twice", kData + 16, 4},
                                                   {"empty", kData + 20, 0},
                                                   {"fn", kData + 24, 8, elf::kSttFunc},
                                                   {"kept", kData + 8, 8},
                                                   {"elsewhere", kData + 32, 4, elf::kSttObject, false},
                                               });
  // The main executable's symbols are those on its "main" section.
  const carry::SymbolIndex index = carry::symbol_index(p, std::nullopt);
  EXPECT_EQ(index.names, (std::vector<std::string>{"kept", "fn"}));
  ASSERT_TRUE(index.find("kept"));
  EXPECT_EQ(index.find("kept")->size, 8u);  // the last record at one address
  EXPECT_FALSE(index.find("twice"));
  EXPECT_FALSE(index.find("empty"));
}

TEST(Carry, ReadsTextsUpToTheirEndOrTheImagesEnd) {
  Bytes data = text_bytes("short", 16);
  const std::string long_text(80, 'x');
  data.insert(data.end(), long_text.begin(), long_text.end());
  data.push_back(0);
  data.resize(data.size() + (4 - data.size() % 4) % 4, 0);
  // Six bytes without a zero end the image at offset 106, so a text here stops because the image
  // does: end - 4 is offset 102 and gives "d!en". At end - 16, offset 90, six of the x's remain
  // before their zero.
  data.insert(data.end(), {'e', 'n', 'd', '!', 'e', 'n'});
  const Program p = data_program(data, {});
  const std::uint32_t end = kData + static_cast<std::uint32_t>(data.size());
  struct Case {
    const char* name;
    std::uint32_t at;
    std::optional<std::string> want;
  } cases[] = {
      {"a short text", kData, "short"},
      {"an empty text", kData + 8, ""},
      {"64 bytes at most", kData + 16, std::string(64, 'x')},
      {"16 bytes near the end", end - 16, "xxxxxx"},
      {"4 bytes at the very end", end - 4, "d!en"},
      {"nothing past it", end, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::read_text(p, c.at), c.want);
  }
}

TEST(Carry, ProfilesTablesAndScoresThemElementByElement) {
  // Volume 1's table: a word, a pointer to "alpha", a pointer to "", a word; the relocation
  // index marks words 1 and 2 by their volume-1 addresses.
  Bytes data(256, 0);
  auto put = [&](std::uint32_t off, std::uint32_t w) {
    for (int b = 0; b < 4; ++b) data[off + b] = static_cast<std::uint8_t>(w >> (8 * b));
  };
  // Writes no ending zero; the zero-filled data supplies it, and the untouched bytes at 0xA0 serve
  // as the empty text.
  auto text = [&](std::uint32_t off, std::string_view t) { std::copy(t.begin(), t.end(), data.begin() + off); };
  text(0x80, "alpha");
  text(0x90, "beta");
  put(0x00, 7), put(0x04, kData + 0x80), put(0x08, kData + 0xA0), put(0x0C, 9);   // the reference
  put(0x20, 7), put(0x24, kData + 0x80), put(0x28, kData + 0xA0), put(0x2C, 9);   // all agree but the empty text
  put(0x40, 8), put(0x44, kData + 0x90), put(0x48, 0x7FFFFFF0), put(0x4C, 9);     // other word, text, unreadable
  const Program p = data_program(data, {});
  // The keys stay volume-1 addresses even when a table elsewhere is read, so table_profile and
  // profile_score take kData beside the place to read: the second word at kData + 0x40 is treated
  // as a pointer because kData + 4 is listed.
  const carry::RelocIndex relocs = {{kData + 4, 1}, {kData + 8, 1}};
  auto reference = carry::table_profile(16, relocs, kData, p, kData);
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->size(), 4u);
  EXPECT_EQ(std::get<std::uint32_t>((*reference)[0]), 7u);
  EXPECT_EQ(std::get<std::optional<std::string>>((*reference)[1]), "alpha");
  struct Case {
    const char* name;
    std::uint32_t count, at;
    // Whether the table could be read, then how many elements agree. At 0x20 the 7, "alpha" and
    // the 9 give 3, the empty text adding nothing; at 0x40 just the 9 agrees. A count of 13 still
    // covers four words, or the 9 would be lost and the score would be 2. At 0xF8 only 8 bytes
    // remain for a 16-byte table.
    carry::ProfileScore want;
  } cases[] = {
      {"the same words and texts; two empty texts do not count", 16, kData + 0x20, {true, 3}},
      {"another word, another text, an unreadable text", 16, kData + 0x40, {true, 1}},
      {"a count not a multiple of four reads the whole last word", 13, kData + 0x20, {true, 3}},
      {"a table past the image does not read", 16, kData + 0xF8, {false, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::profile_score(c.count, relocs, kData, *reference, p, c.at), c.want);
  }
  // Two unreadable texts agree.
  auto odd = carry::table_profile(16, relocs, kData, p, kData + 0x40);
  ASSERT_TRUE(odd);
  // The pointer 0x7FFFFFF0 is unreadable in the reference too, and that match counts, giving 4,
  // unlike a match of two empty texts.
  EXPECT_EQ(carry::profile_score(16, relocs, kData, *odd, p, kData + 0x40), (carry::ProfileScore{true, 4}));
}

// The first occurrence and whether there is another, by a plain scan.
std::optional<carry::ContentIndex::Found> plain_find(const Bytes& image, const Bytes& needle) {
  std::optional<carry::ContentIndex::Found> out;
  if (needle.empty() || needle.size() > image.size()) return out;
  // p moves by one byte, so overlapping occurrences count: two equal bytes searched in a run of
  // three are found at 0 and again at 1.
  for (std::size_t p = 0; p + needle.size() <= image.size(); ++p) {
    if (!std::equal(needle.begin(), needle.end(), image.begin() + static_cast<std::ptrdiff_t>(p))) continue;
    if (out) {
      out->again = true;
      return out;
    }
    out = carry::ContentIndex::Found{p, false};
  }
  return out;
}

TEST(Carry, FindsContentAsAPlainSearchDoes) {
  std::mt19937 rng(34);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Small alphabets and runs of zeros, so that windows repeat and needles occur twice.
    Bytes image(64 + rng() % 4000);
    const unsigned alphabet = 1 + rng() % 4;
    for (auto& b : image) b = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng() % alphabet);
    const carry::ContentIndex index(image);
    for (int n = 0; n < 20; ++n) {
      const std::size_t size = 1 + rng() % 40;
      Bytes needle(size);
      if (rng() % 2 && size <= image.size()) {
        // The + 1 admits the last place, where the needle ends with the image. A needle cut out
        // here must be found; the random ones below may be absent.
        const std::size_t from = rng() % (image.size() - size + 1);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), size, needle.begin());
      } else {
        for (auto& b : needle) b = static_cast<std::uint8_t>(rng() % alphabet);
      }
      auto got = index.find(needle);
      auto want = plain_find(image, needle);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (got) {
        EXPECT_EQ(got->first, want->first);
        EXPECT_EQ(got->again, want->again);
      }
    }
  }
}

// The four numbers are module, start, length and target. Numbers are accepted up to 64 bits and
// then cut to 32, so 2^32 + 1 becomes 1, but 2^64 is refused rather than wrapped. The order is
// neither refused nor mended: module 2 may stand before module 0.
TEST(CarryFile, ParsesTheDevelopersArrays) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<AddressMap> want;  // none: an error
  } cases[] = {
      {"two entries", "[[0, 16, 8, 32], [1, 64, 4, 128]]", AddressMap{{0, 16, 8, 32}, {1, 64, 4, 128}}},
      {"an empty array", "[]", AddressMap{}},
      {"space, tabs and line ends", " \t[ [0,1,2,3]\r\n]\n", AddressMap{{0, 1, 2, 3}}},
      {"the low 32 bits of 2^32 + 1", "[[4294967297, 0, 0, 0]]", AddressMap{{1, 0, 0, 0}}},
      {"the largest 64-bit number", "[[18446744073709551615, 0, 0, 0]]", AddressMap{{0xFFFFFFFF, 0, 0, 0}}},
      {"out of order, as it stands", "[[2, 0, 4, 8], [0, 4, 4, 4]]", AddressMap{{2, 0, 4, 8}, {0, 4, 4, 4}}},
      {"three numbers", "[[0, 1, 2]]", std::nullopt},
      {"a negative number", "[[0, -1, 2, 3]]", std::nullopt},
      {"a fraction", "[[0, 1.5, 2, 3]]", std::nullopt},
      {"an exponent", "[[0, 1e3, 2, 3]]", std::nullopt},
      {"beyond 64 bits", "[[0, 18446744073709551616, 2, 3]]", std::nullopt},
      {"text after the array", "[[0, 1, 2, 3]] x", std::nullopt},
      {"no array", "{\"a\": 1}", std::nullopt},
      {"an entry of another kind", "[\"0, 1, 2, 3\"]", std::nullopt},
      {"a syntax error", "[[0, 1, 2, 3]", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = carry::parse_analysis(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? "" : got.error());
    if (got) EXPECT_EQ(*got, *c.want);
    else EXPECT_FALSE(got.error().empty());
  }
  auto syntax = carry::parse_analysis("[[0, 1,\n 2 3]]");
  ASSERT_FALSE(syntax);
  EXPECT_NE(syntax.error().find("line 2"), std::string::npos) << syntax.error();
}

TEST(CarryFile, WritesOneLineThatPythonReadsBack) {
  const AddressMap map = {{0, 16, 8, 32}, {1, 0x00401000, 4, 4294967295u}};
  // 0x00401000 is written in decimal as 4198400, since JSON has no hexadecimal, and the largest
  // 32-bit value must not come out as -1. The spacing is that of Python's print of a list, which
  // lets the last check compare with the same string.
  EXPECT_EQ(carry::analysis_text(map), "[[0, 16, 8, 32], [1, 4198400, 4, 4294967295]]");
  EXPECT_EQ(carry::analysis_text({}), "[]");
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) {
    // Without python3 the test is normally skipped, but it fails where CI is "true", so that the
    // read-back cannot drop out there unnoticed.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "needs python3";
    GTEST_SKIP() << "needs python3 for json";
  }
  const fs::path dir = fs::path(TOVEL_TEST_TMP) / fmt::format("carry_file.{}", ::getpid());
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before python3 opens it.
  std::ofstream(dir / "map.json") << carry::analysis_text(map);
  const std::string command = fmt::format(
      "python3 -c 'import json,sys; print(json.load(open(sys.argv[1])))' {} > {}", (dir / "map.json").string(),
      (dir / "out.txt").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "out.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "[[0, 16, 8, 32], [1, 4198400, 4, 4294967295]]");
}

// The developer producer's stand-in for the carrying: a fixed map, and a count of runs.
AddressMap fake_map = {{0, 16, 8, 32}};
int fake_runs = 0;
std::expected<AddressMap, std::string> fake_labels(std::uint8_t) {
  ++fake_runs;
  return fake_map;
}
std::expected<AddressMap, std::string> failing_labels(std::uint8_t) { return std::unexpected("FER: no disc"); }

// A file that cannot be opened reads as an empty string, without an error of its own.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// read_analysis runs its producer when the file is missing and otherwise goes by the file. The
// steps share one root and build on each other: the first call creates the file that the later
// ones overwrite.
TEST(CarryFile, AMissingFileIsCarriedWrittenReportedAndReadBack) {
  const fs::path root = fs::path(TOVEL_TEST_TMP) / fmt::format("carry_root.{}", ::getpid());
  fs::remove_all(root);
  const fs::path path = carry::analysis_path(root, 1);
  EXPECT_EQ(path, root / "work/analysis/carry/gle_.json");
  EXPECT_EQ(carry::analysis_path(root, 0).filename(), "sal.json");
  EXPECT_EQ(carry::analysis_path(root, 2).filename(), "fer.json");
  EXPECT_EQ(carry::analysis_path(root, 3).filename(), "bra.json");
  fake_runs = 0;
  testing::internal::CaptureStderr();
  auto first = carry::read_analysis(root, 1, fake_labels);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), fmt::format("GLE -> {}\n", path.string()));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, fake_map);
  EXPECT_EQ(slurp(path), "[[0, 16, 8, 32]]");
  EXPECT_FALSE(fs::exists(fs::path(path.string() + ".part")));
  // An existing file is used as it stands, even one edited by hand.
  std::ofstream(path) << "[[3, 1, 1, 1]]";
  auto second = carry::read_analysis(root, 1, fake_labels);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, (AddressMap{{3, 1, 1, 1}}));
  EXPECT_EQ(fake_runs, 1);
  // A broken file gives its path and the reason, and is read again on the next request.
  std::ofstream(path) << "[[3, 1, 1]]";
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto broken = carry::read_analysis(root, 1, fake_labels);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with(path.string() + ": ")) << broken.error();
  }
  // An empty array is a valid map of no ranges, not a missing file, so the one range of
  // fake_labels must not appear in the answer.
  std::ofstream(path) << "[]";
  auto mended = carry::read_analysis(root, 1, fake_labels);
  ASSERT_TRUE(mended);
  EXPECT_TRUE(mended->empty());
  // The carrying's own failure keeps its text, and nothing is written.
  auto failed = carry::read_analysis(root, 2, failing_labels);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "FER: no disc");
  EXPECT_FALSE(fs::exists(carry::analysis_path(root, 2)));
}

// A map long enough that writing it takes a while.
std::expected<AddressMap, std::string> long_labels(std::uint8_t) {
  AddressMap map;
  // Modules go 0, 1, 2, 3, 4, 0 and so on, so the ranges are not sorted by module. The largest
  // start, 399999 * 16 = 6399984, fits easily in 32 bits.
  for (std::uint32_t k = 0; k < 400000; ++k) map.push_back({k % 5, k * 16, 16, 0x00500000 + k * 16});
  return map;
}

TEST(CarryFile, AWriterKilledMidWriteLeavesTheOldFileOrNone) {
  const fs::path root = fs::path(TOVEL_TEST_TMP) / fmt::format("carry_kill.{}", ::getpid());
  const fs::path path = carry::analysis_path(root, 3);
  // Even rounds begin without a file, odd rounds with an old one, and the delay before the kill
  // grows from 20 to 120 ms, so that it may land at different points of the work. The checks hold
  // for any such point, even before the write begins or after it is done.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(root);
    const bool old = round % 2 == 1;
    if (old) {
      fs::create_directories(path.parent_path());
      std::ofstream(path) << "[[0, 1, 2, 3]]";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit so that it neither goes on with the remaining tests nor runs the
    // exit handlers inherited from the parent.
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      (void)carry::write_analysis(root, 3, long_labels);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(20000 * (round + 1)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // No file is right when there was none before; an old one must not vanish, even for the moment
    // of its replacement.
    if (!fs::exists(path)) {
      EXPECT_FALSE(old);
      continue;
    }
    // A file cut short would lack its closing bracket and fail to parse; what does parse must be
    // the old single range or all 400000 new ones.
    auto read = carry::parse_analysis(slurp(path));
    ASSERT_TRUE(read) << read.error();
    if (read->size() == 1) EXPECT_EQ(*read, (AddressMap{{0, 1, 2, 3}}));
    else EXPECT_EQ(read->size(), 400000u);
  }
}

TEST(Carry, KeepsANamedPlaceOnlyWhenItHoldsMoreOfTheTable) {
  // Volume 1: a 2048-byte table of counting words at kData. The volume: the table's first
  // 1024 bytes at the built place b; at the named place t the whole table but its first
  // word, which would win if all of it were compared. Then an 8-byte table's words.
  Bytes v1(0x900, 0), v2(0x2000, 0);
  auto put = [](Bytes& d, std::uint32_t off, std::uint32_t w) {
    for (int k = 0; k < 4; ++k) d[off + k] = static_cast<std::uint8_t>(w >> (8 * k));
  };
  for (std::uint32_t k = 0; k < 512; ++k) put(v1, 4 * k, 0x1000 + k);
  put(v1, 0x800, 0xAB), put(v1, 0x804, 0xCD);
  const std::uint32_t b = 0x000, t = 0x1000;
  for (std::uint32_t k = 0; k < 256; ++k) put(v2, b + 4 * k, 0x1000 + k);
  // Over the first 1024 bytes b agrees in 256 words and t in 255, so the built place wins; over
  // all 2048 bytes it would be 256 against 511 and the name would win.
  for (std::uint32_t k = 0; k < 512; ++k) put(v2, t + 4 * k, k == 0 ? 0 : 0x1000 + k);
  put(v2, 0x1800, 0xAB), put(v2, 0x1804, 0xCD), put(v2, 0x1900, 0xAB), put(v2, 0x1904, 0xCD);
  put(v2, 0x1A00, 0xAB);
  const Program source = data_program(v1, {});
  const Program target = data_program(v2, {});
  const carry::RelocIndex none;
  struct Case {
    const char* name;
    std::uint32_t n, l, t, b;
    // True when the named place t keeps the name, which takes strictly more agreeing words than b
    // has: 2 against 2 goes to the code, 2 against 1 to the name. A t that cannot be read loses to
    // b.
    bool stays;
  } cases[] = {
      {"a 2048-byte table is told by its first 1024 bytes", 2048, kData, kData + t, kData + b, false},
      {"the named place holding more keeps the name", 2048, kData, kData + b, kData + t, true},
      {"equal words at both places: the code wins", 8, kData + 0x800, kData + 0x1800, kData + 0x1900, false},
      {"more at the named place of an 8-byte table", 8, kData + 0x800, kData + 0x1800, kData + 0x1A00, true},
      {"a named place that does not read", 8, kData + 0x800, 0x7FFFFFF0, kData + 0x1A00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::detail::named_place_holds_more(c.n, none, c.l, source, target, c.t, c.b), c.stays);
  }
  // A built start outside the volume's program is never taken; its two ends neither.
  const MainSegment main = target.main_segment();
  EXPECT_TRUE(carry::detail::inside_program(target, main.vaddr + 4));
  // The segment's first address is refused although it belongs to the segment, while four bytes
  // further on is accepted.
  EXPECT_FALSE(carry::detail::inside_program(target, main.vaddr));
  EXPECT_FALSE(carry::detail::inside_program(target, main.vaddr + main.memory_size));
  EXPECT_FALSE(carry::detail::inside_program(target, 0x7FFFFFF0));
}

}  // namespace
}  // namespace tovel
