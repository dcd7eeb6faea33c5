// Script loading runs once per volume, before play: a file of 500 generated events read
// and printed, and the table locator over a 4 MiB executable whose interpreter stands
// near its end. Each is timed beside a plain scan of the same bytes in the same
// iteration (counting the file's line feeds; summing the executable's code words), and
// "ratio" is the work over that scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "event_lists.h"
#include "interpreter_fixture.h"
#include "tovel/event/official/locate.h"
#include "tovel/event/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

const std::vector<tovel::event::ScriptEvent>& events() {
  static const auto list = tovel::event::test::generated_events(500);
  return list;
}

const std::string& file_text() {
  static const std::string text = tovel::event::write_script_text("Volume One", "SLPS-00000", events());
  return text;
}

std::size_t line_feeds(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// Times `work` and, just before it in each iteration, `scan`; the iteration's time is the
// work's.
template <typename Scan, typename Work>
void time_against_scan(benchmark::State& state, std::size_t bytes, Scan scan, Work work) {
  double work_ms = 0, scan_ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scan();
    const auto t1 = Clock::now();
    work();
    const auto t2 = Clock::now();
    scan_ms += ms(t0, t1);
    work_ms += ms(t1, t2);
    state.SetIterationTime(ms(t1, t2) * 1e-3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = work_ms / n;
  state.counters["scan_ms"] = scan_ms / n;
  state.counters["ratio"] = work_ms / scan_ms;
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ParseScriptFile(benchmark::State& state) {
  const std::string& text = file_text();
  time_against_scan(
      state, text.size(), [&] { benchmark::DoNotOptimize(line_feeds(text)); },
      [&] {
        auto read = tovel::event::text::parse(text);
        if (!read) state.SkipWithError(read.error().message.c_str());
        benchmark::DoNotOptimize(read);
      });
}
BENCHMARK(BM_ParseScriptFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintScriptFile(benchmark::State& state) {
  const std::string& text = file_text();
  time_against_scan(
      state, text.size(), [&] { benchmark::DoNotOptimize(line_feeds(text)); },
      [&] {
        std::string printed = tovel::event::write_script_text("Volume One", "SLPS-00000", events());
        benchmark::DoNotOptimize(printed);
      });
}
BENCHMARK(BM_PrintScriptFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LocateTables(benchmark::State& state) {
  using namespace tovel::event::official;
  // About a million words of other code before the interpreter.
  static const auto fixture =
      tovel::test::interpreter_fixture({.data_base = 0x01000000, .filler_words = (4u << 20) / 4 - 512});
  static const auto elf = BootElf::parse(fixture.elf);
  if (!elf) {
    state.SkipWithError(elf.error().c_str());
    return;
  }
  const auto& segment = elf->segments().front();
  const std::span<const std::uint8_t> code(fixture.elf.data() + segment.file_offset, segment.file_size);
  time_against_scan(
      state, code.size(),
      [&] {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k + 4 <= code.size(); k += 4)
          sum += code[k] | code[k + 1] << 8 | code[k + 2] << 16 | static_cast<std::uint32_t>(code[k + 3]) << 24;
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        auto tables = locate_event_tables(*elf);
        if (!tables) state.SkipWithError(tables.error().c_str());
        benchmark::DoNotOptimize(tables);
      });
}
BENCHMARK(BM_LocateTables)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
