// Dependent chains of each console float operation against the host's own float
// operation, timed in the same iteration; the "ratio" counter is console time over host
// time. The console operations must stay within a few host operations' time because the
// game and the emulator call them for every float operation.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace {

constexpr int kChain = 4096;

float as_float(std::uint32_t u) { return std::bit_cast<float>(u); }
std::uint32_t as_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Operands in [1, 2), arranged in pairs that undo each other so the chains stay near 1.0
// for their whole length (a chain that drifts into the clamps or to zero would measure
// the early-out paths instead): (v, -v) for sums, (v, 1/v) for products, (v, v) for the
// quotient recurrence x = v / x.
enum class Pairs { Negated, Reciprocal, Repeated };

struct Operands {
  std::array<std::uint32_t, kChain> bits{};
  std::array<float, kChain> host{};
  explicit Operands(Pairs pairs) {
    std::mt19937 rng(99);
    for (int i = 0; i < kChain; i += 2) {
      const std::uint32_t v = 0x3F800000u | (rng() & 0x7FFFFFu);
      std::uint32_t w = v;
      if (pairs == Pairs::Negated) w = v | 0x80000000u;
      if (pairs == Pairs::Reciprocal) w = as_bits(1.0f / as_float(v));
      bits[i] = v;
      bits[i + 1] = w;
      host[i] = as_float(v);
      host[i + 1] = as_float(w);
    }
  }
};

template <typename Console, typename Host>
void chain(benchmark::State& state, Pairs pairs, Console console, Host host_op) {
  static const Operands negated(Pairs::Negated), reciprocal(Pairs::Reciprocal),
      repeated(Pairs::Repeated);
  const Operands& ops = pairs == Pairs::Negated      ? negated
                        : pairs == Pairs::Reciprocal ? reciprocal
                                                     : repeated;
  double console_ns = 0, host_ns = 0;
  std::uint64_t ops_done = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::uint32_t x = 0x3FC00000;
    for (int i = 0; i < kChain; ++i) x = console(x, ops.bits[i]);
    benchmark::DoNotOptimize(x);
    auto t1 = std::chrono::steady_clock::now();
    float y = 1.5f;
    for (int i = 0; i < kChain; ++i) y = host_op(y, ops.host[i]);
    benchmark::DoNotOptimize(y);
    auto t2 = std::chrono::steady_clock::now();
    const double c = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double h = std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(c * 1e-9);
    console_ns += c;
    host_ns += h;
    ops_done += kChain;
  }
  state.counters["console_ns_per_op"] = console_ns / static_cast<double>(ops_done);
  state.counters["host_ns_per_op"] = host_ns / static_cast<double>(ops_done);
  state.counters["ratio"] = console_ns / host_ns;
}

// The host chains go through an empty asm barrier so that they stay one SSE operation
// per step and are not folded or vectorised.
float keep(float f) {
  asm volatile("" : "+x"(f));
  return f;
}

void BM_Add(benchmark::State& s) {
  chain(s, Pairs::Negated, [](std::uint32_t a, std::uint32_t b) { return tovel::ps2f::add(a, b); },
        [](float a, float b) { return keep(a + b); });
}
void BM_Sub(benchmark::State& s) {
  chain(s, Pairs::Negated, [](std::uint32_t a, std::uint32_t b) { return tovel::ps2f::sub(a, b); },
        [](float a, float b) { return keep(a - b); });
}
void BM_Mul(benchmark::State& s) {
  chain(s, Pairs::Reciprocal, [](std::uint32_t a, std::uint32_t b) { return tovel::ps2f::mul(a, b); },
        [](float a, float b) { return keep(a * b); });
}
void BM_Div(benchmark::State& s) {
  chain(s, Pairs::Repeated, [](std::uint32_t a, std::uint32_t b) { return tovel::ps2f::div(b, a); },
        [](float a, float b) { return keep(b / a); });
}
void BM_Sqrt(benchmark::State& s) {
  // sqrt(x) + operand keeps the chain dependent and away from a fixed point of 1.0; the
  // host side does the same two steps.
  chain(s, Pairs::Repeated,
        [](std::uint32_t a, std::uint32_t b) { return tovel::ps2f::sqrt(a) ^ (b & 0x7u); },
        [](float a, float b) {
          std::uint32_t u, v;
          const float r = keep(std::sqrt(a));
          std::memcpy(&u, &r, 4);
          std::memcpy(&v, &b, 4);
          u ^= v & 0x7u;
          float out;
          std::memcpy(&out, &u, 4);
          return out;
        });
}
void BM_Sinf(benchmark::State& s) {
  // The argument is the operand with a few low bits taken from the previous result, so the
  // chain stays dependent without shrinking into the tiny-argument shortcut.
  chain(s, Pairs::Repeated,
        [](std::uint32_t a, std::uint32_t b) { return tovel::libm::sinf(b ^ (a & 0xFu)); },
        [](float a, float b) {
          std::uint32_t u, v;
          std::memcpy(&u, &a, 4);
          std::memcpy(&v, &b, 4);
          v ^= u & 0xFu;
          float in;
          std::memcpy(&in, &v, 4);
          return keep(std::sin(in));
        });
}

BENCHMARK(BM_Add)->UseManualTime();
BENCHMARK(BM_Sub)->UseManualTime();
BENCHMARK(BM_Mul)->UseManualTime();
BENCHMARK(BM_Div)->UseManualTime();
BENCHMARK(BM_Sqrt)->UseManualTime();
BENCHMARK(BM_Sinf)->UseManualTime();

}  // namespace
