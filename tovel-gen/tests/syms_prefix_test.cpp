// The prefix pass on code built here: functions of 24 words and more whose openings are
// each one of a kind, some with branches that reach back to or before their start.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "elf_builder.h"
#include "volume_programs.h"
#include "mips_encoder.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kSymsPrefixMain = 0x00100000, kSymsPrefixOverlay = 0x00400000, kTwinShift = 0x40;
constexpr std::uint32_t kStartWords = 10, kFunctionWords = 24;

// The function k's address for code laid out from `base`.
constexpr std::uint32_t fn(std::uint32_t base, int k) { return base + 4 * (kStartWords + kFunctionWords * k); }

// A caller of the four functions, then the four: 22 words of their own, a return. The
// third branches back to its own start, the fourth to the word before it.
std::vector<std::uint32_t> code(std::uint32_t base) {
  std::vector<std::uint32_t> w;
  for (int k = 0; k < 4; ++k) w.push_back(jal(fn(base, k))), w.push_back(nop());
  w.push_back(jr(kRa)), w.push_back(nop());
  for (int k = 0; k < 4; ++k) {
    for (std::uint32_t i = 0; i < kFunctionWords - 2; ++i) {
      if (k == 2 && i == 5) {
        w.push_back(beq(kA0, kZero, -static_cast<std::int32_t>(i + 1)));
      } else if (k == 3 && i == 5) {
        w.push_back(beq(kA0, kZero, -static_cast<std::int32_t>(i + 2)));
      } else {
        w.push_back(addiu(kT0 + static_cast<std::uint32_t>(k), kT0, static_cast<std::int32_t>(i + 1)));
      }
    }
    w.push_back(jr(kRa)), w.push_back(nop());
  }
  return w;
}

void insert_volume(std::uint8_t volume, std::uint32_t g_size) {
  const std::uint32_t base = volume == 0 ? kSymsPrefixMain : kSymsPrefixMain + kTwinShift;
  std::vector<std::uint32_t> words(volume == 0 ? 0 : kTwinShift / 4, 0);
  for (std::uint32_t w : code(base)) words.push_back(w);
  std::vector<test::CodeFunction> functions = {{"start", kSymsPrefixMain, 4 * kStartWords}};
  const char* names[] = {"Plain", "SizedByItsSymbol", "LoopsToItsStart", "BranchesBefore"};
  for (int k = 0; k < 4; ++k) functions.push_back({names[k], fn(base, k), k == 1 ? g_size : 4 * kFunctionWords});
  test::insert_code_volume(volume, kSymsPrefixMain, words, base, functions, kSymsPrefixOverlay);
}

TEST(SymsPrefix, NamesFunctionsOfAtLeast96BytesWithoutABranchBeforeTheirStart) {
  struct Case {
    const char* name;
    std::uint32_t second_size;
    std::vector<std::string> named;
  } cases[] = {
      {"96 bytes qualify, a loop to the start stays, a branch before it drops", 96,
       {"Plain", "SizedByItsSymbol", "LoopsToItsStart"}},
      {"95 bytes do not", 95, {"Plain", "LoopsToItsStart"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      insert_volume(0, c.second_size);
      insert_volume(1, c.second_size);
      std::vector<std::string> named;
      for (const syms::CarriedSymbol& m : syms::prefix_pass(1, {})) {
        named.push_back(m.name);
        EXPECT_EQ(m.how, "prefix");
      }
      EXPECT_EQ(named, c.named);
    }).join();
  }
}

}  // namespace
}  // namespace tovel
