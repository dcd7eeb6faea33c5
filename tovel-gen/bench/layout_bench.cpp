// Reading and encoding a 10,000-row table of a 40-byte console struct from an in-memory
// program: the build reads about eight hundred tables and must not wait on this.
#include <benchmark/benchmark.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;
constexpr std::uint32_t kBase = 0x00100000;
constexpr std::uint32_t kRows = 10000;
constexpr std::uint32_t kRowSize = 40;

ProgramHandle program() {
  std::vector<std::uint8_t> mem(kRows * kRowSize);
  for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7);
  test::ElfBuilder elf;
  auto sec = elf.add_section("main", kBase, mem);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::nullopt, 0};
}

Layout row() {
  std::vector<RowMember> m;
  m.push_back({"id", 0, Layout::int_of(IntKind::U16)});
  m.push_back({"kind", 2, Layout::int_of(IntKind::I16)});
  m.push_back({"flags", 4, form::BitField{3, 5, IntKind::U32}});
  for (std::uint32_t i = 0; i < 4; ++i) m.push_back({"f" + std::to_string(i), 8 + 4 * i, form::Float{}});
  m.push_back({"counts", 24, Layout::array(4, Layout::int_of(IntKind::U16))});
  m.push_back({"a", 32, Layout::int_of(IntKind::U32)});
  m.push_back({"b", 36, Layout::int_of(IntKind::I32)});
  return form::RowStruct::make("BenchRow", kRowSize, std::move(m), "Bench rows.");
}

void BM_ReadRows(benchmark::State& state) {
  auto h = program();
  Layout rows = Layout::rows_fixed(row(), kRows);
  for (auto _ : state) {
    auto v = layout::read(rows, h, kBase);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kRowSize);
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

void BM_ReadAndEncodeRows(benchmark::State& state) {
  auto h = program();
  Layout rows = Layout::rows_fixed(row(), kRows);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    auto v = layout::read(rows, h, kBase);
    auto r = layout::encode(rows, *v, out);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kRowSize);
}
BENCHMARK(BM_ReadAndEncodeRows)->Unit(benchmark::kMillisecond);

// The peer: copying the same bytes out of the program in one read.
void BM_CopyRows(benchmark::State& state) {
  auto h = program();
  std::vector<std::uint8_t> out(kRows * kRowSize);
  for (auto _ : state) {
    auto r = h->read_into(kBase, out);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kRowSize);
}
BENCHMARK(BM_CopyRows)->Unit(benchmark::kMillisecond);

}  // namespace
