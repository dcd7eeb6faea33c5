// The gift weigher's scan tests every word index of the main code section: over 4 MiB of
// code shaped like compiled functions, with the one weigher in the middle, it must take
// at most 50 ms on one core and at most 4 times a plain pass over the same words that
// only tests each for the pattern's first instruction (`lui $fp`), measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "fieldui_disc.h"
#include "mips_encoder.h"
#include "tovel/gen/fieldui.h"

namespace tovel {
namespace {

using namespace test::mips;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kWords = 4u * 1024 * 1024 / 4;
constexpr std::uint32_t kFp = 30;

// About one word in ten a lui (some on $fp, as frame setups and other walks load it),
// the rest loads, stores, arithmetic, branches and calls; the weigher in the middle.
const std::vector<std::uint32_t>& code() {
  static const std::vector<std::uint32_t> words = [] {
    std::mt19937 rng(23);
    std::vector<std::uint32_t> out;
    out.reserve(kWords);
    const test::Words weigher = test::gift_weigher_code(0x0035f850, 0x0035fd50, 0x0035f620);
    while (out.size() < kWords) {
      if (out.size() == kWords / 2) out.insert(out.end(), weigher.begin(), weigher.end());
      const std::uint32_t r = rng() % 10, reg = 2 + rng() % 24, base = 2 + rng() % 24;
      const auto lo16 = static_cast<std::int32_t>(static_cast<std::int16_t>(rng()));
      switch (r) {
        case 0: out.push_back(lui(rng() % 8 == 0 ? kFp : reg, 0x0030 + rng() % 32)); break;
        case 1: out.push_back(addiu(reg, base, lo16)); break;
        case 2: out.push_back(lw(reg, lo16, base)); break;
        case 3: out.push_back(sw(reg, lo16 & ~3, kSp)); break;
        case 4: out.push_back(addu(reg, base, reg)); break;
        case 5: out.push_back(bne(reg, base, lo16 % 32)); break;
        case 6: out.push_back(jal(0x00100000 + (rng() % 0x100000) * 4)); break;
        case 7: out.push_back(ori(reg, base, rng() & 0xFFFF)); break;
        default: out.push_back(nop()); break;
      }
    }
    out.resize(kWords);
    return out;
  }();
  return words;
}

double gift_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void GiftWeigherVsLuiPass(benchmark::State& state) {
  const auto& words = code();
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto found = manifest::find_gift_weigher(words);
    benchmark::DoNotOptimize(found);
    ours += gift_since(t0);
    if (!found) state.SkipWithError(found.error().c_str());
    t0 = Clock::now();
    std::size_t luis = 0;
    for (std::uint32_t w : words) luis += (w >> 26) == 15 && ((w >> 16) & 31) == kFp;
    benchmark::DoNotOptimize(luis);
    peer += gift_since(t0);
  }
  const double n = double(state.iterations());
  state.counters["weigher_ms"] = 1000 * ours / n;   // at most 50
  state.counters["lui_pass_ms"] = 1000 * peer / n;
  state.counters["weigher_vs_pass"] = ours / peer;  // at most 4
}
BENCHMARK(GiftWeigherVsLuiPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
