// The built-address scan over a million words of code shaped like compiled functions,
// beside the least any one pass must do (reading each word's opcode and registers).
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>

#include "mips_encoder.h"
#include "tovel/gen/xfer.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::size_t kXferWords = 1 << 20;

// About one word in five builds an address (lui pairs, gp loads), the rest arithmetic,
// branches, calls and stack traffic, as a compiler's output mixes them.
const std::vector<std::uint32_t>& xfer_code() {
  static const std::vector<std::uint32_t> words = [] {
    std::mt19937 rng(5);
    std::vector<std::uint32_t> out;
    out.reserve(kXferWords);
    while (out.size() < kXferWords) {
      const std::uint32_t r = rng() % 10, reg = 2 + rng() % 24, base = 2 + rng() % 24;
      const auto lo16 = static_cast<std::int32_t>(static_cast<std::int16_t>(rng()));
      switch (r) {
        case 0: out.push_back(lui(reg, 0x0030 + rng() % 32)); break;
        case 1: out.push_back(addiu(reg, base, lo16)); break;
        case 2: out.push_back(lw(reg, lo16, base)); break;
        case 3: out.push_back(sw(reg, lo16 & ~3, kSp)); break;
        case 4: out.push_back(lw(reg, lo16, kGp)); break;
        case 5: out.push_back(addu(reg, base, reg)); break;
        case 6: out.push_back(bne(reg, base, lo16 % 32)); break;
        case 7: out.push_back(jal(0x00100000 + (rng() % 0x100000) * 4)); break;
        case 8: out.push_back(ori(reg, base, rng() & 0xFFFF)); break;
        default: out.push_back(nop()); break;
      }
    }
    return out;
  }();
  return words;
}

void BuiltAddresses(benchmark::State& state) {
  const auto& words = xfer_code();
  for (auto _ : state) benchmark::DoNotOptimize(xfer::built_addresses(words, 0x00500000u));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BuiltAddresses)->Unit(benchmark::kMillisecond);

// The peer: one pass that splits every word into its fields and keeps a running sum.
void DecodeFields(benchmark::State& state) {
  const auto& words = xfer_code();
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint32_t w : words) sum += (w >> 26) + ((w >> 21) & 31) + ((w >> 16) & 31) + (w & 0xFFFF);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(DecodeFields)->Unit(benchmark::kMillisecond);

// The same scan with hash maps for the register table and the result, as a direct
// reading of the scan's description would build it.
void BuiltAddressesHashed(benchmark::State& state) {
  const auto& words = xfer_code();
  for (auto _ : state) {
    std::unordered_map<std::uint32_t, std::uint32_t> upper;
    std::unordered_map<std::size_t, std::uint32_t> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::uint32_t w = words[i], op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31;
      if (op == 15) {
        upper[rt] = (w & 0xFFFF) << 16;
      } else if (op == 9 || op == 13 || op == 35 || op == 43) {
        if (rs == 28) out[i] = 0x00500000u + static_cast<std::uint32_t>(static_cast<std::int16_t>(w));
        else if (auto it = upper.find(rs); it != upper.end())
          out[i] = op == 13 ? it->second | (w & 0xFFFF) : it->second + static_cast<std::uint32_t>(static_cast<std::int16_t>(w));
        if (op == 35 || rt != rs) upper.erase(rt);
      } else if (op == 0 && (w & 0x3E) != 8) {
        upper.erase((w >> 11) & 31);
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BuiltAddressesHashed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
