// The program model's hot queries, as the recovery's passes make them by the million:
// symbol_at over an executable-sized symbol table and word reads from the main segment.
#include <benchmark/benchmark.h>

#include "elf_builder.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"

namespace tovel {
namespace {

constexpr std::uint32_t kMain = 0x00100000;
constexpr std::uint32_t kSymbols = 40000;

// 40000 symbols of 48 bytes with 16-byte gaps over a 2.5 MiB main section.
const Program& big_program() {
  static const Program program = [] {
    test::ElfBuilder elf;
    std::vector<std::uint8_t> code(kSymbols * 64, 0x11);
    auto main = elf.add_section("main", kMain, std::move(code));
    elf.add_segment({main});
    for (std::uint32_t i = 0; i < kSymbols; ++i) {
      elf.add_symbol("f" + std::to_string(i), kMain + 64 * i, 48, main, i % 3 ? elf::kSttFunc : elf::kSttObject);
    }
    return *Program::load(elf.build());
  }();
  return program;
}

void SymbolAt(benchmark::State& state) {
  const Program& p = big_program();
  std::uint32_t a = kMain;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.symbol_at(a, static_cast<std::uint32_t>(state.range(0))));
    a = kMain + (a * 2654435761u) % (kSymbols * 64);
  }
}
BENCHMARK(SymbolAt)->Arg(0)->Arg(32);

void ReadU32(benchmark::State& state) {
  const Program& p = big_program();
  std::uint32_t a = kMain;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.read_u32(a));
    a = kMain + ((a + 4) & 0x1FFFFC);
  }
}
BENCHMARK(ReadU32);

void LoadElf(benchmark::State& state) {
  const auto bytes = [] {
    test::ElfBuilder elf;
    auto main = elf.add_section("main", kMain, std::vector<std::uint8_t>(kSymbols * 64, 0));
    elf.add_segment({main});
    for (std::uint32_t i = 0; i < kSymbols; ++i) {
      elf.add_symbol("f" + std::to_string(i), kMain + 64 * i, 48, main, elf::kSttFunc);
    }
    return elf.build();
  }();
  for (auto _ : state) benchmark::DoNotOptimize(Program::load(bytes));
}
BENCHMARK(LoadElf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
