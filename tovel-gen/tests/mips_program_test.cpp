// The program model over a real MIPS executable from the cross compiler (source in
// tests/programs/sample.c), checked against the compiler's own symbols and the
// relocations readelf lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "elf_builder.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"
#include "tovel/gen/symbols.h"
#include "tovel/gen/xfer.h"
#include "tovel/data/bytes.h"
#include <fmt/format.h>

namespace tovel {
namespace {

// Loads compiled sample executables and holds the program model against independent accounts of
// the same file: its symbols, its relocations and readelf's listing. Each test first asks for a
// sample's path, which skips or fails the test when the file was not built, then reads the bytes
// and parses them into a Program. The stripped sample is additionally loaded with a symbol list
// written from the full one, so that names, sizes and sections can be compared across the two. The
// last test runs the built-address scan over each function's code and looks up every low-half and
// gp relocation in its result.
std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The compiled sample, or a skip (a failure under CI) when the cross compiler was missing.
std::optional<std::string> sample_path(const char* name) {
#ifdef TOVEL_MIPS_PROGRAMS
  std::string path = std::string(TOVEL_MIPS_PROGRAMS) + "/" + name;
  if (std::ifstream(path)) return path;
#endif
  return std::nullopt;
}

// A macro and not a function because FAIL and GTEST_SKIP return from the function they stand in,
// which has to be the test itself. The name must be a string literal, since it is joined to the
// message at compile time. ci lives inside the if block, so one test can ask for two samples.
#define NEED_SAMPLE(var, name)                                                                  \
  auto var = sample_path(name);                                                                 \
  if (!var) {                                                                                   \
    const char* ci = std::getenv("CI");                                                         \
    if (ci && std::string_view(ci) == "true") FAIL() << "mipsel-linux-gnu-gcc built no " name;  \
    GTEST_SKIP() << "needs mipsel-linux-gnu-gcc (gcc-mipsel-linux-gnu) for " name;              \
  }

Program load(const std::string& path) {
  auto p = Program::load(read_all(path));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

std::uint32_t value_of(const Program& p, const char* name) {
  const Symbol* s = p.symbol(name);
  if (!s) ADD_FAILURE() << "no symbol " << name;
  return s ? s->value : 0;
}

TEST(MipsProgram, LoadsTheCompiledLayout) {
  NEED_SAMPLE(path, "sample.elf");
  Program p = load(*path);
  EXPECT_EQ(p.section_label(p.main_section()), "main");
  EXPECT_EQ(p.main_segment().vaddr, p.sections()[p.main_section()].address);
  EXPECT_GT(p.main_segment().memory_size, p.main_segment().file_size);  // bss behind the data
  EXPECT_EQ(p.overlay_space().start, 0x00400000u);
  // The overlays share one address range, so its end follows the largest of them: 0x00400000 + 16,
  // not + 24 for both.
  EXPECT_EQ(p.overlay_space().end, 0x00400010u);  // gcmn's 16 bytes, demo's 8
  EXPECT_EQ(p.gp(), value_of(p, "_gp"));
  std::vector<std::string> functions;
  for (auto pos : p.function_symbols()) functions.push_back(p.symbol_by_position(pos).name);
  EXPECT_EQ(functions, (std::vector<std::string>{"start", "add_values", "pick"}));
  EXPECT_EQ(p.symbol("gcmn_words")->section, p.overlay_section("gcmn"));
  EXPECT_EQ(p.symbol("table_values")->type, elf::kSttObject);

  auto text = p.read_cstr(value_of(p, "greeting"), 64);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(std::string(text->begin(), text->end()), "hello, quodle");
  // 28 bytes in is the eighth 32-bit word, index 28 / 4 = 7.
  EXPECT_EQ(p.read_u32(value_of(p, "table_values") + 28), 8u);
  EXPECT_EQ(p.read_u32(value_of(p, "scratch") + 60), 0u);
  // The symbol resolves, but its address alone does not say which overlay's bytes are meant, so
  // the read is refused until one is chosen.
  EXPECT_EQ(p.read_u32(value_of(p, "gcmn_words")).error(), "0x00400000, is overlay space; choose one with --overlay");
}

TEST(MipsProgram, RelocationsFormTheAddressesOfTheirSymbols) {
  NEED_SAMPLE(path, "sample.elf");
  Program p = load(*path);
  const auto& relocations = p.relocations();
  std::map<std::uint8_t, int> seen;
  for (const auto& r : relocations) {
    ASSERT_LT(r.symbol, p.symbols().size());
    const Symbol& s = p.symbols()[r.symbol];
    SCOPED_TRACE(::testing::Message() << "type " << int(r.type) << " at 0x" << std::hex << r.place << " " << s.name);
    EXPECT_TRUE(r.resolved);
    // Counted before the section branch leaves the loop, so relocations against sections count
    // towards their type as well.
    ++seen[r.type];
    if (s.type == elf::kSttSection) {
      // Against the section (a nameless literal): the word holds an address inside it.
      EXPECT_EQ(r.type, elf::kRMips32);
      EXPECT_GE(r.target, s.value);
      EXPECT_LT(r.target, s.value + p.sections()[s.section].size);
      continue;
    }
    // Holds because the sample's references to named symbols carry no offset: one to a symbol + 4
    // would have a target 4 past the symbol's value.
    EXPECT_EQ(r.target, s.value);
  }
  // Without this the loop above would also pass on a list that lacks a whole type; seen[type]
  // gives 0 for a type that did not occur.
  for (std::uint8_t type : {elf::kRMips32, elf::kRMips26, elf::kRMipsHi16, elf::kRMipsLo16, elf::kRMipsGprel16}) {
    EXPECT_GT(seen[type], 0) << "no relocation of type " << int(type);
  }
  // The pointer table's words point at the texts.
  std::uint32_t messages = value_of(p, "messages");
  std::vector<std::string> texts;
  for (const auto& r : relocations) {
    // Three 4-byte pointers make the 12 bytes, and the place of a relocation tells which of them
    // it fills.
    if (r.type != elf::kRMips32 || r.place < messages || r.place >= messages + 12) continue;
    auto t = p.read_cstr(r.target, 32);
    texts.emplace_back(t->begin(), t->end());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "hello, quodle"}));
}

TEST(MipsProgram, SectionRelocationsMatchReadelf) {
  NEED_SAMPLE(path, "sample.elf");
  Program p = load(*path);
  // The shell starts even when readelf is missing, so popen still succeeds; with its complaint
  // discarded, that case arrives as an empty list and is skipped below.
  std::string command = "mipsel-linux-gnu-readelf -rW " + *path + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::vector<SectionRelocation> listed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    unsigned offset = 0, info = 0;
    // Headings do not parse as two hex numbers followed by a relocation name. The info word holds
    // the type in its low byte and the symbol index above it: 0x00000502 is type 2 against symbol
    // 5.
    if (std::sscanf(line, "%x %x", &offset, &info) == 2 && std::strstr(line, "R_MIPS_")) {
      listed.push_back({offset, static_cast<std::uint8_t>(info & 0xFF), info >> 8});
    }
  }
  pclose(pipe);
  if (listed.empty()) GTEST_SKIP() << "mipsel-linux-gnu-readelf listed nothing";
  // Every row readelf printed is compared, under whatever section it stood, and in order.
  // Relocations for a second section in the sample would break the match.
  EXPECT_EQ(p.section_relocations("main"), listed);
}

TEST(MipsProgram, AStrippedCopyTakesCarriedNames) {
  NEED_SAMPLE(full_path, "sample.elf");
  NEED_SAMPLE(stripped_path, "sample.stripped.elf");
  Program full = load(*full_path);
  Program bare = load(*stripped_path);
  EXPECT_TRUE(bare.symbols().empty());
  EXPECT_TRUE(bare.relocations().empty());
  EXPECT_EQ(bare.gp(), full.gp());  // .reginfo survives the strip
  EXPECT_EQ(bare.read(full.main_segment().vaddr, full.main_segment().file_size),
            full.read(full.main_segment().vaddr, full.main_segment().file_size));

  std::string list = elf_symbol_list(full, Volume::from_index(0));
  EXPECT_TRUE(list.starts_with("# symbols of SLUS_901.01\n# section\tva\tsize\ttype\tname\thow\n")) << list;
  EXPECT_NE(list.find("gcmn\t00400000\t16\tOBJECT\tgcmn_words\telf\n"), std::string::npos) << list;
  // The second argument supplies the symbols that the stripped file itself no longer has.
  auto carried = Program::load(read_all(*stripped_path), list);
  ASSERT_TRUE(carried) << carried.error();
  for (const char* name : {"start", "add_values", "pick", "messages", "counter", "scratch", "gcmn_words"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(carried->symbol(name));
    const Symbol& a = *carried->symbol(name);
    const Symbol& b = *full.symbol(name);
    // Section indices differ between the two files (the strip drops some); labels do not.
    EXPECT_EQ(std::tie(a.value, a.size, a.type), std::tie(b.value, b.size, b.type));
    EXPECT_EQ(carried->section_label(a.section), full.section_label(b.section));
  }
  // An address 8 bytes into the function, not its start, so the lookup depends on the carried size
  // too.
  auto hit = carried->symbol_at(value_of(full, "add_values") + 8);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->symbol->name, "add_values");
}

// The scan of built addresses against the linker: every low half (R_MIPS_LO16) and gp
// offset (R_MIPS_GPREL16) the compiler placed inside a function is an address the scan
// forms there, equal to the relocation's resolved target.
TEST(MipsProgram, BuiltAddressesAgreeWithTheRelocations) {
  NEED_SAMPLE(path, "sample.elf");
  Program p = load(*path);
  std::size_t checked = 0;
  for (std::size_t position : p.function_symbols()) {
    const Symbol& f = p.symbol_by_position(position);
    SCOPED_TRACE(f.name);
    // Rounded down to whole instructions: a size of 0x2e reads 0x2c bytes.
    auto bytes = p.read(f.value, f.size & ~3u);
    ASSERT_TRUE(bytes) << bytes.error();
    std::vector<std::uint32_t> code(bytes->size() / 4);
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = le::u32(bytes->data() + 4 * i);
    const auto built = xfer::built_addresses(code, p.gp());
    for (const Relocation& r : p.relocations()) {
      // High halves are left out because a lui alone does not yet form the full address; that
      // happens at the low half.
      if (r.type != elf::kRMipsLo16 && r.type != elf::kRMipsGprel16) continue;
      if (r.place < f.value || r.place >= f.value + f.size || !r.resolved) continue;
      // The scan's result is indexed by instruction: a relocation 0x14 bytes into the function is
      // looked up at 5.
      EXPECT_EQ(built.at((r.place - f.value) / 4), r.target) << fmt::format("at 0x{:08x}", r.place);
      ++checked;
    }
  }
  // Keeps the test from passing when the filters above let nothing through.
  EXPECT_GE(checked, 3u);
}

}  // namespace
}  // namespace tovel
