// The canonical line of every keyword, repeated to a file's worth of lines, read through
// the line steps and the field readers and written back, against the peer in the same
// iteration: the same lines only split into their keyword and key=value words. The
// "ratio" counter is the whole read and write over that split; "ratio_to_pairs" is over a
// second peer that also splits each word at its first "=" into a key and a value. The
// script file's reader goes through these steps for every line of a volume's scripts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "script_records.h"

namespace {

constexpr std::size_t kLines = 100000;

std::vector<std::string> file_lines() {
  const auto canonical = tovel::event::test::canonical_lines(0);
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (std::size_t i = 0; i < kLines; ++i) lines.push_back(canonical[i % canonical.size()].text);
  return lines;
}

// The second peer's pairs: each word after the keyword split at its first "=".
std::size_t split_pairs(std::span<const std::string_view> words, std::vector<tovel::event::FieldPair>& pairs) {
  pairs.clear();
  for (const auto word : words.subspan(words.empty() ? 0 : 1)) {
    const std::size_t eq = word.find('=');
    if (eq != std::string_view::npos) pairs.push_back({word.substr(0, eq), word.substr(eq + 1)});
  }
  return pairs.size();
}

double elapsed_ns(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::nano>(to - from).count();
}

void BM_ReadAndWriteLines(benchmark::State& state) {
  using namespace tovel::event;
  static const std::vector<std::string> lines = file_lines();
  std::vector<std::string_view> words;
  words.reserve(16);
  std::vector<FieldPair> pairs;
  pairs.reserve(16);
  std::string out;
  out.reserve(128);
  double words_ns = 0, pairs_ns = 0, full_ns = 0;
  std::size_t done = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t count = 0;
    for (const auto& line : lines) {
      test::split_words(line, words);
      count += words.size();
    }
    benchmark::DoNotOptimize(count);
    const auto t1 = std::chrono::steady_clock::now();
    for (const auto& line : lines) {
      test::split_words(line, words);
      count += split_pairs(words, pairs);
    }
    benchmark::DoNotOptimize(count);
    const auto t2 = std::chrono::steady_clock::now();
    for (const auto& line : lines) {
      test::split_words(line, words);
      test::visit_line(words, [&]<typename Read>(const Read& read) {
        if constexpr (std::is_same_v<Read, std::string>) {
          state.SkipWithError(read.c_str());
        } else {
          out.clear();
          test::write_line(read, out);
          count += out.size();
        }
      });
    }
    benchmark::DoNotOptimize(count);
    const auto t3 = std::chrono::steady_clock::now();
    state.SetIterationTime(elapsed_ns(t2, t3) * 1e-9);
    words_ns += elapsed_ns(t0, t1);
    pairs_ns += elapsed_ns(t1, t2);
    full_ns += elapsed_ns(t2, t3);
    done += lines.size();
  }
  const double n = static_cast<double>(done);
  state.counters["words_ns_per_line"] = words_ns / n;
  state.counters["pairs_ns_per_line"] = pairs_ns / n;
  state.counters["read_write_ns_per_line"] = full_ns / n;
  state.counters["file_ms"] = full_ns / n * kLines * 1e-6;
  state.counters["ratio"] = full_ns / words_ns;
  state.counters["ratio_to_pairs"] = full_ns / pairs_ns;
}
BENCHMARK(BM_ReadAndWriteLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
