// The content step of the carrying looks up thousands of volume-1 objects in one image.
// On a 4 MiB image with 5,000 candidates, the index of the image's windows (built in the
// timing) must be at least 20 times faster than one plain memmem scan per candidate, the
// first occurrence and whether it occurs again, measured in the same run.
#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>
#include <random>

#include <fmt/format.h>

#include "run_once.h"
#include "tovel/gen/carry.h"

namespace {

using namespace tovel;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A quarter of the image and a fifth of the candidates when the tests run the benchmark
// once: the memmem side scans the whole image for every candidate it lacks.
std::size_t image_bytes() { return bench::run_once() ? 1u << 20 : 4u << 20; }
std::size_t candidate_count() { return bench::run_once() ? 1000 : 5000; }

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Corpus {
  Bytes image;
  std::vector<Bytes> candidates;
};

// Code-like words with runs of zeros and repeated blocks, as an executable's image has;
// the candidates half taken from it (some from the repeats), half of bytes it lacks.
const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    std::mt19937 rng(158);
    const std::size_t size = image_bytes();
    c.image.reserve(size);
    while (c.image.size() < size) {
      const unsigned r = rng() % 10;
      if (r == 0) {
        c.image.resize(c.image.size() + 4 * (1 + rng() % 16), 0);
      } else if (r == 1 && c.image.size() > 4096) {
        const std::size_t from = rng() % (c.image.size() - 256);
        const std::size_t n = 16 + rng() % 200;
        for (std::size_t k = 0; k < n; ++k) c.image.push_back(c.image[from + k]);
      } else {
        const std::uint32_t w = (rng() % 64) << 26 | (rng() & 0x03FFFFFF);
        for (int b = 0; b < 4; ++b) c.image.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
      }
    }
    c.image.resize(size);
    for (std::size_t k = 0; k < candidate_count(); ++k) {
      const std::size_t n = 8 + rng() % 248;
      Bytes b(n);
      if (k % 2 == 0) {
        const std::size_t from = rng() % (c.image.size() - n);
        std::copy_n(c.image.begin() + static_cast<std::ptrdiff_t>(from), n, b.begin());
      } else {
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
      }
      c.candidates.push_back(std::move(b));
    }
    return c;
  }();
  return c;
}

struct Tally {
  std::size_t found = 0, once = 0;
};

Tally by_index(const Corpus& c) {
  Tally t;
  const carry::ContentIndex index(c.image);
  for (const Bytes& b : c.candidates) {
    auto f = index.find(b);
    t.found += f.has_value();
    t.once += f && !f->again;
  }
  return t;
}

Tally by_memmem(const Corpus& c) {
  Tally t;
  for (const Bytes& b : c.candidates) {
    const void* first = memmem(c.image.data(), c.image.size(), b.data(), b.size());
    if (!first) continue;
    ++t.found;
    const auto* p = static_cast<const std::uint8_t*>(first) + 1;
    const std::size_t rest = c.image.size() - static_cast<std::size_t>(p - c.image.data());
    t.once += memmem(p, rest, b.data(), b.size()) == nullptr;
  }
  return t;
}

void BM_ContentIndexVsMemmem(benchmark::State& state) {
  const Corpus& c = corpus();
  double ours = 0, peer = 0;
  Tally a, b;
  for (auto _ : state) {
    auto t = Clock::now();
    a = by_index(c);
    ours += since(t);
    t = Clock::now();
    b = by_memmem(c);
    peer += since(t);
  }
  if (a.found != b.found || a.once != b.once) state.SkipWithError("the index found other occurrences");
  const double n = static_cast<double>(state.iterations());
  state.counters["index_ms"] = ours / n * 1e3;
  state.counters["memmem_ms"] = peer / n * 1e3;
  state.counters["times_faster"] = peer / ours;
  fmt::print(stderr, "content step on {} MiB and {} candidates ({} found, {} once): index {:.1f} ms, memmem {:.1f} ms, "
                     "{:.1f} times faster (target at least 20)\n",
             image_bytes() >> 20, candidate_count(), a.found, a.once, ours / n * 1e3, peer / n * 1e3, peer / ours);
}
BENCHMARK(BM_ContentIndexVsMemmem)->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(3));

}  // namespace
