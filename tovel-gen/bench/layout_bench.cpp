// Reading and encoding a 10,000-row table of a 40-byte console struct from an in-memory
// program: the build reads about eight hundred tables and must not wait on this.
#include <benchmark/benchmark.h>

#include "bench_rows.h"

namespace {

using namespace tovel;
using bench::kBase;
using bench::kRows;
using bench::kRowSize;

ProgramHandle program() { return bench::rows_program(); }
Layout row() { return bench::bench_row(); }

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
