// The constructor-list pass on overlays built here, so that each list can take the shape
// a case needs: its length, its words, and where it lies against the code.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSymsCtorBase = 0x00400000;
constexpr std::uint32_t kText = kSymsCtorBase + 64;
constexpr std::uint32_t kTextSize = 0x200, kDataSize = 0x100;
constexpr std::uint32_t kSymsCtorData = kText + kTextSize;
// Volume 1's six initialisers of 0x20 bytes at the text's start; a global in its data.
constexpr std::uint32_t fn(int k) { return kText + 0x20 * static_cast<std::uint32_t>(k); }
constexpr std::uint32_t kGlobal = kSymsCtorData + 0x80;
// The stripped volume has the same functions 0x40 bytes further on.
constexpr std::uint32_t moved(int k) { return fn(k) + 0x40; }

// One side's list: its words and where the header says it lies.
struct List {
  std::vector<std::uint32_t> words;
  std::uint32_t start = kSymsCtorData, end = 0;  // end 0: just past the words
};

// The volume's five programs: a main executable and the four overlays, gcmn with the
// list, the others with empty ones. Volume 1's names come as a carried text.
void insert_volume(std::uint8_t volume, const List& list) {
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", 0x00100000, std::vector<std::uint8_t>(64, 0));
  elf.add_segment({main});
  std::string names = "# section\tva\tsize\ttype\tname\thow\n";
  if (volume == 0) {
    for (int k = 0; k < 6; ++k) names += fmt::format("gcmn\t{:08x}\t32\tFUNC\tInit{}__Fv\texact\n", fn(k), k);
    names += fmt::format("gcmn\t{:08x}\t16\tOBJECT\tgcmnTable\texact\n", kGlobal);
  }
  auto program = Program::load(elf.build(), names);
  ASSERT_TRUE(program) << program.error();
  for (std::string_view module : volume::kModules) {
    std::vector<std::uint8_t> text(kTextSize, 0), data(kDataSize, 0);
    std::uint32_t start = 0, end = 0;
    if (module == "gcmn") {
      start = list.start;
      end = list.end ? list.end : list.start + 4 * static_cast<std::uint32_t>(list.words.size());
      for (std::size_t k = 0; k < list.words.size(); ++k) {
        const std::uint32_t at = list.start + 4 * static_cast<std::uint32_t>(k) - kText;
        auto& bytes = at < kTextSize ? text : data;
        const std::uint32_t offset = at < kTextSize ? at : at - kTextSize;
        for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<std::uint8_t>(list.words[k] >> (8 * b));
      }
    }
    auto overlay = OverlayModule::parse(
        test::overlay_bytes(fmt::format("{}.prg", module), kSymsCtorBase, text, data, 0, start, end));
    ASSERT_TRUE(overlay);
    volume::insert({std::make_shared<const Program>(program->with_overlay(std::string(module), std::move(*overlay))),
                    std::string(module), volume});
  }
}

TEST(SymsCtor, PairsTheListsPositionByPosition) {
  const std::vector<std::uint32_t> six = {fn(0), fn(1), fn(2), fn(3), fn(4), fn(5)};
  const std::vector<std::uint32_t> six_moved = {moved(0), moved(1), moved(2), moved(3), moved(4), moved(5)};
  struct Case {
    const char* name;
    List source, target;
    std::vector<syms::CarriedSymbol> want;
  } cases[] = {
      {"lists of 5 and 6 entries give nothing", {{fn(0), fn(1), fn(2), fn(3), fn(4)}}, {six_moved}, {}},
      {"six and six, the highest sized up to its list", {six}, {six_moved}, {}},
      {"a word into a function's middle or at a global gives no entry there",
       {{fn(0), fn(1) + 4, kGlobal}}, {{moved(0), moved(1), moved(2)}}, {}},
      {"two equal stripped words give neither", {{fn(0), fn(1)}}, {{moved(3), moved(3)}}, {}},
      {"a list below its initialisers sizes all but the highest",
       {{fn(1), fn(2)}}, {{moved(1), moved(2)}, kText}, {}},
      {"an empty list", {{}, kSymsCtorData, kSymsCtorData}, {{}, kSymsCtorData, kSymsCtorData}, {}},
      {"an end below the start is an empty list", {{fn(0)}, kSymsCtorData, kSymsCtorData - 8}, {{moved(0)}, kSymsCtorData, kSymsCtorData - 8}, {}},
      {"the source's end below its start, the target's not", {{fn(0)}, kSymsCtorData, kSymsCtorData - 8}, {{moved(0)}}, {}},
  };
  auto entry = [](int k, std::uint32_t size) {
    return syms::CarriedSymbol{fmt::format("Init{}__Fv", k), "gcmn", "FUNC", "ctor", moved(k), size};
  };
  for (int k = 0; k < 5; ++k) cases[1].want.push_back(entry(k, 0x20));
  cases[1].want.push_back(entry(5, kSymsCtorData - moved(5)));
  cases[2].want = {entry(0, moved(1) - moved(0))};
  cases[4].want = {entry(1, 0x20)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      insert_volume(0, c.source);
      insert_volume(1, c.target);
      std::vector<syms::CarriedSymbol> list = {{"Kept", "main", "OBJECT", "data", 0x00100000, 4}};
      const std::uint32_t count = syms::ctor_pass(1, list);
      EXPECT_EQ(count, c.want.size());
      // Sorted by section: "gcmn" comes before "main".
      std::vector<syms::CarriedSymbol> expected = c.want;
      expected.push_back({"Kept", "main", "OBJECT", "data", 0x00100000, 4});
      EXPECT_EQ(list, expected);
    }).join();
  }
}

TEST(SymsCtor, AModuleWithoutItsOverlayStops) {
  EXPECT_DEATH(std::thread([] {
                 insert_volume(0, {});
                 test::ElfBuilder elf;
                 const auto main = elf.add_section("main", 0x00100000, std::vector<std::uint8_t>(64, 0));
                 elf.add_segment({main});
                 auto program = Program::load(elf.build());
                 for (std::string_view module : volume::kModules)
                   volume::insert({std::make_shared<const Program>(*program), std::string(module), 1});
                 std::vector<syms::CarriedSymbol> list;
                 syms::ctor_pass(1, list);
               }).join(),
               "GLE: gcmn has no overlay");
}

}  // namespace
}  // namespace tovel
