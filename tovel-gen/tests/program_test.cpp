// The program model over executables built in code: layout, symbols, reads and their
// three failures, relocations, gp and the overlay space.
#include <gtest/gtest.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"

namespace tovel {
namespace {

using test::ElfBuilder;
using test::words;

// Small MIPS executables are built in memory, loaded as a Program and compared with layouts,
// symbols, bytes and relocation targets worked out by hand. Many cases start from Sample, whose
// builder stays open so that a case can add symbols or relocations before load() is called.
// with_gcmn then derives a second program with one overlay module in place. Cases set the two side
// by side: the plain program knows the names of both overlays but cannot read overlay addresses,
// while the derived one reads its module and finds that module's names along with main's.
constexpr std::uint32_t kProgramMain = 0x00100000;
// Both overlay sections are linked here, so an address in this range does not say by itself which
// module it belongs to.
constexpr std::uint32_t kOverlay = 0x00400000;

// A main section of code and data, a bss behind it in the same segment, and two
// overlay sections over each other at the overlay address.
struct Sample {
  ElfBuilder elf;
  // Section indexes as the builder hands them out, kept because symbols, relocations and
  // expectations refer to sections by index.
  std::uint16_t main = 0, bss = 0, gcmn = 0, demo = 0;
  Sample() {
    // Twelve words fill 0x30 bytes. The ninth, at offset 0x20, is the pointer, and the text starts
    // right behind the last one at 0x30. The symbols and the expected addresses rest on these
    // offsets, so a word added here moves them.
    std::vector<std::uint8_t> code = words({
        0x0C040004,  // jal 0x00100010
        0x3C040010,  // lui a0, 0x0010
        0x24840030,  // addiu a0, a0, 0x0030
        0x8F848010,  // lw a0, -0x7ff0(gp)
        0x03E00008,  // jr ra
        0x00000000,
        0x00000000,
        0x00000000,
        0x00100030,  // a pointer to the text below
        0x00000000,
        0x00000000,
        0x00000000,
    });
    // The explicit length 7 keeps the terminating zero, which a view made from the literal alone
    // would drop. One more byte then brings the section to 0x38.
    for (char c : std::string_view("quodle\0", 7)) code.push_back(static_cast<std::uint8_t>(c));
    code.push_back(0);
    main = elf.add_section("main", kProgramMain, code, elf::kShfAlloc | elf::kShfExecinstr | elf::kShfWrite);
    // Starts at 0x40 although the file's bytes end at 0x38, which leaves eight bytes that exist
    // just in the segment's memory. The read case uses that gap.
    bss = elf.add_bss(".bss", kProgramMain + 0x40, 0x40);
    gcmn = elf.add_section("gcmn.prg", kOverlay, words({1, 2, 3, 4}), elf::kShfAlloc | elf::kShfWrite);
    demo = elf.add_section("demo.prg", kOverlay, words({5, 6}), elf::kShfAlloc | elf::kShfWrite);
    elf.add_segment({main, bss});
    elf.add_segment({gcmn});
    elf.add_segment({demo});
    elf.set_entry(kProgramMain);
    // The numbers at the line ends are symbol indexes, counted from 1 because the null symbol is
    // 0. Relocations in the cases refer to them, so a new symbol belongs after the last.
    elf.add_symbol("start", kProgramMain, 16, main, elf::kSttFunc);             // 1
    elf.add_symbol("leaf", kProgramMain + 0x10, 8, main, elf::kSttFunc);        // 2
    elf.add_symbol("leaf_alias", kProgramMain + 0x10, 8, main, elf::kSttFunc);  // 3
    elf.add_symbol("pointer", kProgramMain + 0x20, 4, main, elf::kSttObject);   // 4
    elf.add_symbol("text", kProgramMain + 0x30, 7, main, elf::kSttObject);      // 5
    elf.add_symbol("marker", kProgramMain + 0x38, 0, main, elf::kSttNotype);    // 6
    elf.add_symbol("scratch", kProgramMain + 0x40, 0x40, bss, elf::kSttObject); // 7
    elf.add_symbol("gcmn_table", kOverlay, 16, gcmn, elf::kSttObject);   // 8
    // Differs by 0x10 from the value the relocation case passes to set_gp, so that case can tell
    // which of the two was used.
    elf.add_symbol("_gp", kProgramMain + 0x8000, 0, main, elf::kSttNotype);     // 9
  }
  // Builds the file anew on each call, so symbols and relocations added to elf beforehand are in
  // the result and one Sample can give several programs.
  Program load() const {
    auto p = Program::load(elf.build());
    if (!p) ADD_FAILURE() << p.error();
    return std::move(*p);
  }
};

// Derives a program holding a gcmn module with two words of text, one of data and 0x10 bytes of
// bss. Its words differ from the 1, 2, 3, 4 of the executable's gcmn.prg section, so a read shows
// which source it came from. The constructor start, 0x48, is the 64-byte header plus 8 bytes of
// text. The program passed in still has no module.
Program with_gcmn(const Program& p) {
  auto module = OverlayModule::parse(test::overlay_bytes("gcmn.prg", kOverlay, words({0xAAAA0001, 0xAAAA0002}),
                                                         words({0xDDDD0001}), 0x10, kOverlay + 0x48, kOverlay + 0x4C));
  EXPECT_TRUE(module.has_value());
  return p.with_overlay("gcmn", std::move(*module));
}

TEST(Program, LaysOutSegmentsSectionsAndLabels) {
  Sample s;
  Program p = s.load();
  // One segment for main together with its bss, and one for each overlay section.
  ASSERT_EQ(p.segments().size(), 3u);
  EXPECT_EQ(p.main_section(), s.main);
  // Modules are asked for without the .prg ending that their sections carry.
  EXPECT_EQ(p.overlay_section("gcmn"), s.gcmn);
  EXPECT_EQ(p.overlay_section("demo"), s.demo);
  EXPECT_FALSE(p.overlay_section("desktop"));
  MainSegment m = p.main_segment();
  EXPECT_EQ(m.vaddr, kProgramMain);
  // Twelve words and eight bytes of text make 0x38 in the file; in memory the segment runs to the
  // end of the bss, 0x40 + 0x40.
  EXPECT_EQ(m.file_size, 0x38u);
  EXPECT_EQ(m.memory_size, 0x80u);
  EXPECT_EQ(p.overlay_space().start, kOverlay);
  EXPECT_EQ(p.overlay_space().end, kOverlay + 16);  // the larger of the two overlays
  // 0, 0xFFF1 and 0xFFF2 are reserved ELF indexes with names of their own. 900 lies past this
  // file's sections, so the number itself becomes the label.
  struct Case {
    std::uint16_t index;
    std::string label;
  } cases[] = {{s.main, "main"}, {s.gcmn, "gcmn.prg"}, {0, "UND"}, {0xFFF1, "ABS"}, {0xFFF2, "COMMON"}, {900, "900"}};
  for (const auto& c : cases) EXPECT_EQ(p.section_label(c.index), c.label);
}

TEST(Program, FindsSymbolsByNameAndAddress) {
  Program p = Sample().load();
  ASSERT_EQ(p.symbols().size(), 10u);  // the null symbol first, as relocations count
  EXPECT_EQ(p.symbols()[0].name, "");
  ASSERT_TRUE(p.symbol("leaf"));
  EXPECT_EQ(p.symbol("leaf")->value, kProgramMain + 0x10);
  EXPECT_FALSE(p.symbol("missing"));

  // slack limits the distance from the symbol's start, not from its end. leaf covers 0x10 to 0x17;
  // address 0x1C is 4 bytes past that end but 0xC past the start, so a slack of 0xC finds it and
  // 0xB does not. A symbol's end is exclusive, and slack does not reach backwards to a symbol
  // above the address.
  struct Case {
    const char* name;
    std::uint32_t address, slack;
    const char* symbol;  // nullptr: nothing found
    std::uint32_t offset;
  } cases[] = {
      {"start of a function", kProgramMain, 0, "start", 0},
      {"inside a function", kProgramMain + 0xC, 0, "start", 0xC},
      {"two at one address: the first in file order", kProgramMain + 0x10, 0, "leaf", 0},
      {"past every symbol's end without slack", kProgramMain + 0x1C, 0, nullptr, 0},
      {"past the end, within slack of the nearest", kProgramMain + 0x1C, 0xC, "leaf", 0xC},
      {"past the end, beyond the slack", kProgramMain + 0x1C, 0xB, nullptr, 0},
      {"a size-0 label at its own address", kProgramMain + 0x38, 0, "marker", 0},
      {"below every symbol", kProgramMain - 4, 0x1000, nullptr, 0},
      {"in bss", kProgramMain + 0x7F, 0, "scratch", 0x3F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = p.symbol_at(c.address, c.slack);
    if (!c.symbol) {
      // The streamed name is evaluated just when the expectation fails, and then hit does hold a
      // symbol to read it from.
      EXPECT_FALSE(hit) << hit->symbol->name;
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->symbol->name, c.symbol);
    EXPECT_EQ(hit->offset, c.offset);
  }
}

TEST(Program, AModulesProgramFindsOnlyItsOwnOverlaySymbols) {
  Sample s;
  // Shares its address with gcmn_table, which comes first in file order. A search that ignored
  // modules would therefore answer gcmn_table, as leaf wins over leaf_alias.
  s.elf.add_symbol("demo_words", kOverlay, 8, s.demo, elf::kSttObject);  // after gcmn_table
  s.elf.add_symbol("demo_late", kOverlay + 0x20, 4, s.demo, elf::kSttObject);
  s.elf.add_symbol("gcmn_late", kOverlay + 0x30, 4, s.gcmn, elf::kSttObject);
  Program p = s.load();
  auto demo = OverlayModule::parse(test::overlay_bytes("demo.prg", kOverlay, words({1}), {}, 0));
  ASSERT_TRUE(demo);
  Program d = p.with_overlay("demo", std::move(*demo));
  EXPECT_EQ(d.symbol_at(kOverlay + 4)->symbol->name, "demo_words");
  EXPECT_EQ(d.symbol("demo_words")->module, "demo");
  EXPECT_FALSE(d.symbol_at(kOverlay + 8));  // inside gcmn_table only
  // The slack has to cover the 12 bytes from the start of demo_words. With 11 nothing is found,
  // although gcmn_table, which another module owns, does contain the address.
  EXPECT_EQ(d.symbol_at(kOverlay + 12, 12)->symbol->name, "demo_words");
  EXPECT_FALSE(d.symbol_at(kOverlay + 12, 11));
  EXPECT_EQ(with_gcmn(p).symbol_at(kOverlay + 4)->symbol->name, "gcmn_table");
  // Main symbols stay visible to every program.
  EXPECT_EQ(d.symbol_at(kProgramMain + 4)->symbol->name, "start");
  // The symbol after an address is the module's own next one.
  const auto after = [](const Program& program, std::uint32_t address) {
    // first_above returns a position in the address-ordered list and not an index into symbols(),
    // so the name has to be fetched through symbol_by_position.
    auto position = program.first_above(address);
    return position ? program.symbol_by_position(*position).name : std::string("none");
  };
  EXPECT_EQ(after(d, kOverlay), "demo_late");
  EXPECT_EQ(after(with_gcmn(p), kOverlay), "gcmn_late");
  // gcmn_late lies higher, at 0x30, but demo's program passes over it.
  EXPECT_EQ(after(d, kOverlay + 0x20), "none");
  EXPECT_EQ(after(p, kOverlay), "demo_late");  // the executable alone sees every module
}

TEST(Program, CarriedNamesKeepTheirModuleWithoutItsSection) {
  // A stripped file with no overlay sections at all: the modules' names lie over each
  // other and only their carried module tells them apart.
  test::ElfBuilder elf;
  auto main = elf.add_section("main", kProgramMain, words({0x03E00008, 0}));
  elf.add_segment({main});
  elf.set_entry(kProgramMain);
  // With the symbol table gone, the names can come just from the carried text given to load.
  elf.strip();
  // The tab-separated fields are section or module, hexadecimal address, decimal size, type, name
  // and how the name was found.
  std::string carried =
      "main\t00100000\t8\tFUNC\tstart\texact\n"
      "gcmn\t00400040\t16\tOBJECT\ts_list\tdata\n"
      "demo\t00400040\t16\tOBJECT\ts_list\tdata\n"
      "demo\t00400050\t4\tOBJECT\tdemo_only\tdata\n";
  auto p = Program::load(elf.build(), carried);
  ASSERT_TRUE(p) << p.error();
  // A carried table has no null symbol in front, so index 0 is the first row, here start, and the
  // modules' rows begin at 1.
  EXPECT_EQ(p->symbols()[1].module, "gcmn");
  EXPECT_EQ(p->symbols()[2].module, "demo");
  // No section of that name exists in this file, so the symbol falls back to the absolute index
  // and its section can no longer tell demo from gcmn.
  EXPECT_EQ(p->symbols()[2].section, elf::kShnAbs);
  EXPECT_EQ(p->symbols()[0].module, "");
  struct Case {
    const char* module;
    std::uint32_t address;
    // Compared by address in p's list, since the two s_list rows share a name. This works because
    // the program made by with_overlay hands out symbols from that same list.
    const Symbol* symbol;  // none when nothing is found
  } cases[] = {
      {"gcmn", kOverlay + 0x44, &p->symbols()[1]},
      {"demo", kOverlay + 0x44, &p->symbols()[2]},
      {"gcmn", kOverlay + 0x50, nullptr},  // demo's alone
      {"demo", kOverlay + 0x50, &p->symbols()[3]},
      {"gcmn", kProgramMain + 4, &p->symbols()[0]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.module << " 0x" << std::hex << c.address);
    // 64 bytes of header, 4 of text and 32 of bss reach offset 0x64, so the image spans the
    // overlay addresses asked for, up to 0x50.
    auto module = OverlayModule::parse(test::overlay_bytes(std::string(c.module) + ".prg", kOverlay, words({1}), {}, 32));
    ASSERT_TRUE(module);
    Program m = p->with_overlay(c.module, std::move(*module));
    auto hit = m.symbol_at(c.address);
    // Stops a wrong answer here; the next check then needs to look just at hits.
    ASSERT_EQ(hit.has_value(), c.symbol != nullptr);
    if (hit) { EXPECT_EQ(hit->symbol, c.symbol); }
    EXPECT_EQ(m.symbol("s_list", c.module), &p->symbols()[std::string_view(c.module) == "gcmn" ? 1 : 2]);
  }
  EXPECT_EQ(p->symbol("start", ""), &p->symbols()[0]);
  // A name asked for with a module has to match that module exactly. There is no fallback to main,
  // unlike symbol_at, which finds main's symbols from any module's program.
  EXPECT_EQ(p->symbol("start", "gcmn"), nullptr);
}

TEST(Program, OrdersSymbolsByAddressAndKeepsOneFunctionPerAddress) {
  Program p = Sample().load();
  std::vector<std::string> ordered;
  for (std::size_t i = 0; i < p.by_address().size(); ++i) ordered.push_back(p.symbol_by_position(i).name);
  // Nine names from ten symbols, as the null symbol is left out. leaf and leaf_alias keep their
  // file order at one address, and _gp at 0x00108000 falls between the bss and the overlays.
  EXPECT_EQ(ordered, (std::vector<std::string>{"start", "leaf", "leaf_alias", "pointer", "text", "marker",
                                               "scratch", "_gp", "gcmn_table"}));
  std::vector<std::string> functions;
  for (auto pos : p.function_symbols()) functions.push_back(p.symbol_by_position(pos).name);
  // leaf_alias is a function too, but its address is already taken by leaf, the earlier one in the
  // file.
  EXPECT_EQ(functions, (std::vector<std::string>{"start", "leaf"}));
  // leaf and leaf_alias hold positions 1 and 2 at offset 0x10. The last of equals is returned, so
  // the answer is 2, and the next symbol above is pointer at position 3.
  EXPECT_EQ(p.last_at_or_below(kProgramMain + 0x14), 2u);
  EXPECT_EQ(p.first_above(kProgramMain + 0x14), 3u);
  // Below the lowest symbol and above the highest there is no position to give, so both results
  // are empty.
  EXPECT_FALSE(p.last_at_or_below(kProgramMain - 1));
  EXPECT_FALSE(p.first_above(0xFFFFFFFF));
}

TEST(Program, ReadsSegmentsBssAndTheLoadedOverlay) {
  Program p = Sample().load();
  EXPECT_EQ(p.read_u32(kProgramMain + 4), 0x3C040010u);
  EXPECT_EQ(p.read_u32(kProgramMain + 0x20), kProgramMain + 0x30);
  // The limit of 32 is an upper bound: the string ends at its zero after six letters, and the zero
  // is not part of the result.
  auto text = p.read_cstr(kProgramMain + 0x30, 32);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()), "quodle");
  // Reaching the limit before a zero is no failure; the first three letters come back.
  auto cut = p.read_cstr(kProgramMain + 0x30, 3);
  EXPECT_EQ(std::string(cut->begin(), cut->end()), "quo");
  // Bytes past the file's end inside the segment's memory read as zero.
  auto tail = p.read(kProgramMain + 0x34, 8);
  ASSERT_TRUE(tail);
  // The read starts four bytes before the file's data ends: two letters, the terminator and the
  // padding byte come from the file, and the last four zeros from the gap before the bss.
  EXPECT_EQ(*tail, (std::vector<std::uint8_t>{'l', 'e', 0, 0, 0, 0, 0, 0}));

  Program g = with_gcmn(p);
  ASSERT_TRUE(g.overlay());
  EXPECT_EQ(*g.module(), "gcmn");
  EXPECT_EQ(g.overlay_range()->start, kOverlay);
  // Header, two words of text, one of data and the bss add up to 0x5C bytes, so the range follows
  // the module and not the 16-byte section in the executable.
  EXPECT_EQ(g.overlay_range()->size, 64u + 8 + 4 + 0x10);
  // The module's header is mapped too, so the first word at the overlay address is its four-letter
  // mark and text begins 64 bytes further on.
  EXPECT_EQ(g.read_u32(kOverlay), le::u32(reinterpret_cast<const std::uint8_t*>("MWo3")));
  EXPECT_EQ(g.read_u32(kOverlay + 64), 0xAAAA0001u);
  EXPECT_EQ(g.read_u32(kOverlay + 72), 0xDDDD0001u);  // data right after text
  EXPECT_EQ(g.read_u32(kOverlay + 76), 0u);           // bss
  EXPECT_EQ(g.overlay()->ctor_start, kOverlay + 0x48);
  // The main segment reads the same through the overlay's program.
  EXPECT_EQ(g.read_u32(kProgramMain + 4), 0x3C040010u);
}

TEST(Program, ReadFailuresNameTheAddress) {
  Program p = Sample().load();
  Program g = with_gcmn(p);
  // A message names the first byte that cannot be read, which need not be the start: four bytes at
  // 0x7E have two inside the segment and fail at 0x00100080. The rows with 0xFFFFFFFE and
  // 0xFFFFFFFF make the end of the range pass 32 bits, where a wrapped sum would look small. An
  // empty error marks a read that must succeed.
  struct Case {
    const Program* program;
    std::uint32_t address, length;
    std::string error;
  } cases[] = {
      {&p, 0, 4, "0x00000000 is not mapped"},
      {&p, kProgramMain + 0x80, 4, "0x00100080 is not in a loaded segment"},  // between main and the overlays
      {&p, 0x00500000, 4, "0x00500000 is not mapped"},
      {&p, kOverlay + 8, 4, "0x00400008, is overlay space; choose one with --overlay"},
      {&p, kProgramMain + 0x7E, 4, "0x00100080 is not in a loaded segment"},  // runs out of the segment
      {&p, 0xFFFFFFFE, 4, "0xfffffffe is not mapped"},
      {&p, kProgramMain, 0xFFFFFFFF, "0x00100080 is not in a loaded segment"},  // fails before allocating 4 GiB
      {&g, kOverlay + 16, 4, ""},  // overlay space past the module's image reads zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto r = c.program->read(c.address, c.length);
    if (c.error.empty()) {
      EXPECT_TRUE(r);
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    // read_u32 reads four bytes, so its message can be compared just for rows of that length.
    if (c.length == 4) {
      auto w = c.program->read_u32(c.address);
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error(), c.error);
    }
    // The whole limit must be readable, even if a zero comes sooner: at 0x7E the first byte is bss
    // and zero, yet the limit of 4 leaves the segment and the call fails.
    EXPECT_FALSE(c.program->read_cstr(c.address, c.length));
  }
}

TEST(Program, ResolvesRelocationTargets) {
  Sample s;
  // The last argument is a symbol index from Sample's numbering: 2 is leaf, 4 pointer and 5 text.
  s.elf.add_relocation(s.main, kProgramMain, elf::kRMips26, 2);
  s.elf.add_relocation(s.main, kProgramMain + 4, elf::kRMipsHi16, 5);
  s.elf.add_relocation(s.main, kProgramMain + 8, elf::kRMipsLo16, 5);
  s.elf.add_relocation(s.main, kProgramMain + 0xC, elf::kRMipsGprel16, 4);
  s.elf.add_relocation(s.main, kProgramMain + 0x20, elf::kRMips32, 5);
  // The odd index has to do no harm: the file still loads and the relocation is still listed.
  s.elf.add_relocation(s.gcmn, kOverlay, elf::kRMips32, 77);  // a symbol index past the table
  s.elf.set_gp(kProgramMain + 0x8010);
  Program p = s.load();
  EXPECT_EQ(p.gp(), kProgramMain + 0x8010);  // .reginfo before _gp

  auto targets = [](const Program& prog) {
    std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint32_t, bool, std::uint32_t>> out;
    for (const auto& r : prog.relocations()) out.emplace_back(r.place, r.type, r.symbol, r.resolved, r.target);
    return out;
  };
  using T = std::tuple<std::uint32_t, std::uint8_t, std::uint32_t, bool, std::uint32_t>;
  // Targets are worked out from the words in place. The jal holds 0x40004, and times four that is
  // 0x00100010. The two halves give 0x00100000 + 0x30. The gp load takes 0x00108010 - 0x7ff0 =
  // 0x00100020; with _gp it would land 0x10 lower. The second column holds the ELF type numbers,
  // such as 4 for R_MIPS_26 and 7 for R_MIPS_GPREL16.
  std::vector<T> main_only = {
      T{kProgramMain, 4, 2, true, kProgramMain + 0x10},
      T{kProgramMain + 4, 5, 5, true, kProgramMain + 0x30},
      T{kProgramMain + 8, 6, 5, true, kProgramMain + 0x30},
      T{kProgramMain + 0xC, 7, 4, true, kProgramMain + 0x20},  // gp - 0x7ff0
      T{kProgramMain + 0x20, 2, 5, true, kProgramMain + 0x30},
  };
  EXPECT_EQ(targets(p), main_only);
  // With gcmn loaded, its section's relocations follow in section order.
  auto with = main_only;
  // The target 1 is the first word of the executable's gcmn.prg section, not the header mark that
  // the loaded module has at this address. The word alone decides it, so symbol 77 does not
  // matter.
  with.push_back(T{kOverlay, 2, 77, true, 1});
  EXPECT_EQ(targets(with_gcmn(p)), with);

  // Asked for by section name, the raw entries are there without a loaded module, while
  // relocations() leaves them out until gcmn is in place.
  EXPECT_EQ(p.section_relocations("gcmn.prg"), (std::vector<SectionRelocation>{{kOverlay, 2, 77}}));
  EXPECT_EQ(p.section_relocations("main").size(), 5u);
  EXPECT_TRUE(p.section_relocations("nothing").empty());
}

TEST(Program, PairsHighHalvesWithTheirLowHalves) {
  ElfBuilder elf;
  auto code = words({
      0x3C020012,  // lui v0, 0x12       } one high half for two low halves,
      0x3C030012,  // lui v1, 0x12       } two high halves for one low half
      0x8C448000,  // lw a0, -0x8000(v0)
      0x8C450010,  // lw a1, 0x10(v0)
      0x3C060099,  // lui a2, 0x99: no low half follows
  });
  auto main = elf.add_section("main", kProgramMain, code);
  elf.add_segment({main});
  auto a = elf.add_symbol("a", 0x00118000, 4, main, elf::kSttObject);
  elf.add_relocation(main, kProgramMain, elf::kRMipsHi16, a);
  elf.add_relocation(main, kProgramMain + 4, elf::kRMipsHi16, a);
  elf.add_relocation(main, kProgramMain + 8, elf::kRMipsLo16, a);
  elf.add_relocation(main, kProgramMain + 12, elf::kRMipsLo16, a);
  elf.add_relocation(main, kProgramMain + 16, elf::kRMipsHi16, a);
  // Neither set_gp nor a _gp symbol supplies a base here, so there is nothing to add the offset
  // to.
  elf.add_relocation(main, kProgramMain + 16, elf::kRMipsGprel16, a);  // no gp: unresolved
  auto p = Program::load(elf.build());
  // Relocations that cannot be resolved do not make the load fail; they are listed with resolved
  // unset.
  ASSERT_TRUE(p) << p.error();
  const auto& r = p->relocations();
  ASSERT_EQ(r.size(), 6u);
  // Low halves are signed, so 0x00120000 - 0x8000 gives 0x00118000. Both high halves pair with the
  // first low half that follows them.
  EXPECT_EQ(r[0].target, 0x00118000u);
  EXPECT_EQ(r[1].target, 0x00118000u);
  EXPECT_EQ(r[2].target, 0x00118000u);
  // The second low half uses the same high half again: 0x00120000 + 0x10. The result differs from
  // the address of symbol a, which shows that the instructions decide the target.
  EXPECT_EQ(r[3].target, 0x00120010u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(r[i].resolved) << i;
  // A high half alone gives just the upper 16 bits, so without a low half no address is claimed.
  EXPECT_FALSE(r[4].resolved);
  EXPECT_FALSE(r[5].resolved);
  EXPECT_FALSE(p->gp());
}

TEST(Program, ReadsCarriedNamesAsTheSymbolTable) {
  Sample s;
  s.elf.strip();
  auto bytes = s.elf.build();
  auto bare = Program::load(bytes);
  ASSERT_TRUE(bare) << bare.error();
  // A stripped file is still a valid program; its symbol list is empty, without even the null
  // symbol, and lookups find nothing.
  EXPECT_TRUE(bare->symbols().empty());
  EXPECT_FALSE(bare->symbol_at(kProgramMain));

  // Comment rows and the blank row are skipped, and the carriage return ending the last row must
  // not spoil it.
  std::string carried =
      "# symbols carried from SLUS_901.01 by tovel-gen syms\n"
      "# section\tva\tsize\ttype\tname\thow\n"
      "\n"
      "main\t00100010\t8\tFUNC\tleaf\texact\n"
      "gcmn\t00400000\t16\tOBJECT\tgcmn_table\tdata\n"
      "toppage\t00400004\t4\tOBJECT\tnowhere\tdata\r\n";
  auto p = Program::load(bytes, carried);
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->symbols().size(), 3u);
  // Compares the whole symbol: the section name main has become the section's index, and the
  // hexadecimal address and decimal size have become numbers.
  EXPECT_EQ(p->symbols()[0], (Symbol{"leaf", kProgramMain + 0x10, 8, s.main, elf::kSttFunc}));
  EXPECT_EQ(p->symbols()[1].section, s.gcmn);
  EXPECT_EQ(p->symbols()[2].section, elf::kShnAbs);  // no toppage.prg section in this file
  EXPECT_EQ(p->symbol_at(kProgramMain + 0x14)->symbol->name, "leaf");
  // The other two rows are objects, which leaves leaf as the one function.
  EXPECT_EQ(p->function_symbols().size(), 1u);

  struct Case {
    std::string text, error;
  } bad[] = {
      {"main\t0010zz10\t8\tFUNC\tx\texact\n", "carried names line 1: va \"0010zz10\" is not hexadecimal"},
      {"#\nmain\t00100010\t-8\tFUNC\tx\texact\n", "carried names line 2: size \"-8\" is not decimal"},
      {"main\t00100010\t8\tNOTYPE\tx\texact\n", "carried names line 1: type \"NOTYPE\" is neither FUNC nor OBJECT"},
      {"main\t00100010\t8\n", "carried names line 1: fewer than five tab-separated fields"},
  };
  for (const auto& c : bad) {
    auto r = Program::load(bytes, c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
