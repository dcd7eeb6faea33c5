// The movie demultiplexer against a plain copy of the same bytes, timed in the same
// iteration (the "ratio" counter is parse time over copy time; a movie is read once when
// it opens, and at 1 GB/s a 64 MiB movie opens in well under a frame's worth of loading
// screen), and the ADPCM decoder per block (the sound processor decodes up to about
// 330,000 blocks a second across its voices).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "adpcm_encoder.h"
#include "pss_builder.h"
#include "run_once.h"
#include "tovel/data/adpcm.h"
#include "tovel/data/pss.h"

namespace {

using namespace tovel;

// Large buffers come back from the heap instead of fresh mappings, so that both sides
// measure their copying and not the first touch of new pages, which on a virtual machine
// can cost more than the copy itself.
const bool kReuseHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

const std::vector<std::uint8_t>& movie() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> video(60u << 20), pcm(4u << 20);
    std::uint32_t x = 1;
    for (auto& b : video) b = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    for (auto& b : pcm) b = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    return test::write_pss(video, test::pss_audio_stream({0, 48000, 2, 512, 0, 0}, pcm), 2016);
  }();
  return bytes;
}

void BM_PssParse(benchmark::State& state) {
  const auto& bytes = movie();
  double parse_ns = 0, copy_ns = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto pss = Pss::parse(bytes);
    const auto t1 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const auto t2 = std::chrono::steady_clock::now();
    if (!pss) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(pss->video.data());
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(kReuseHeap);
    parse_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    copy_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
  state.counters["copy_GBps"] = double(bytes.size()) * double(state.iterations()) / copy_ns;
  state.counters["ratio"] = parse_ns / copy_ns;
}
BENCHMARK(BM_PssParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(tovel::bench::min_time(2.0));

void BM_AdpcmDecodeBlock(benchmark::State& state) {
  // A sixteenth of the mebibyte when the tests run the benchmark once: encoding the blocks
  // was nearly all of that run.
  const std::size_t bytes = bench::run_once() ? 64u << 10 : 1u << 20;
  std::vector<std::int16_t> samples(bytes / adpcm::kBlockBytes * adpcm::kBlockSamples);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = std::int16_t(12000 * std::sin(double(i) * 0.05) + 3000 * std::sin(double(i) * 0.71));
  }
  const auto blocks = test::encode_adpcm(samples);
  const std::size_t count = blocks.size() / adpcm::kBlockBytes;
  std::array<std::int16_t, adpcm::kBlockSamples> out{};
  for (auto _ : state) {
    adpcm::History history{};
    for (std::size_t b = 0; b < count; ++b) {
      adpcm::decode_block(std::span(blocks).subspan(b * adpcm::kBlockBytes).first<adpcm::kBlockBytes>(), history, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
  state.counters["ns_per_block"] = benchmark::Counter(double(state.iterations()) * double(count),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdpcmDecodeBlock)->Unit(benchmark::kMillisecond);

}  // namespace
