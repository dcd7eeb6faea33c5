// The cinema reader's 16384 emulated calls on a lookup of about 40 instructions, against
// the same calls made straight on one machine (the peer) and calls of a two-instruction
// function, whose time is the cost of a call outside the interpreter: argument set-up
// and the return to the sentinel. Goals: the reader in 0.1 s, that cost under 2 µs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "memory_image.h"
#include "mips_encoder.h"
#include "run_once.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/sinit.h"

namespace {

using namespace tovel;

// The addresses must fit the 0x2000-byte image starting at 0x0046a000, which ends at 0x0046c000.
// The lookup's 45 words end at 0x0046aab4, below kEmpty.
constexpr std::uint32_t kSkill = 0x0046a9b0, kLookup = 0x0046aa00, kEmpty = 0x0046ac00, kGp = 0x0046b000;
constexpr std::uint32_t kNames = 0x0046b800, kCalls = 32 * 512;

test::MemoryImage cinema_fixture() {
  test::MemoryImage m(0x0046a000, 0x2000);
  m.gp(kGp);
  m.symbol("OnCinemaMode__Fi", kSkill, 0x18, true);
  const std::vector<std::uint32_t> next = {test::mips::jal(kLookup), test::mips::nop(), test::mips::jr(test::mips::kRa), test::mips::nop()};
  // The lookup loads a pointer from kGp + 0x10 and then reads 0x24 bytes past it, so a machine
  // that calls it directly needs that word set first.
  std::vector<std::uint32_t> l = {test::mips::lw(test::mips::kV1, 0x10, test::mips::kGp), test::mips::lw(test::mips::kV1, 0x24, test::mips::kV1)};
  // These additions only make the path longer: the andi that follows overwrites their sum in $t0.
  for (int k = 0; k < 34; ++k) l.push_back(test::mips::addu(test::mips::kT0, test::mips::kT0, test::mips::kA0));
  // The branch offset counts from the delay slot, so 4 lands on the second jr, which returns 0.
  // Only an argument whose low nine bits equal 3 falls through and returns kNames, with the low
  // half added in the jr's delay slot.
  l.insert(l.end(), {test::mips::andi(test::mips::kT0, test::mips::kA0, 0x1ff), test::mips::addiu(test::mips::kT1, test::mips::kZero, 3),
                     test::mips::bne(test::mips::kT0, test::mips::kT1, 4), test::mips::nop(), test::mips::lui(test::mips::kV0, test::mips::hi(kNames)),
                     test::mips::jr(test::mips::kRa), test::mips::addiu(test::mips::kV0, test::mips::kV0, test::mips::lo(kNames)), test::mips::jr(test::mips::kRa),
                     test::mips::addu(test::mips::kV0, test::mips::kZero, test::mips::kZero)});
  const auto put = [&](std::uint32_t at, const std::vector<std::uint32_t>& w) {
    for (std::size_t i = 0; i < w.size(); ++i) m.put32(at + 4 * static_cast<std::uint32_t>(i), w[i]);
  };
  // The symbol ends at 0x0046a9b0 + 0x18 = 0x0046a9c8; this function starts at the next 16-byte
  // boundary and holds the call to the lookup.
  put(0x0046a9d0, next);
  put(kLookup, l);
  put(kEmpty, {test::mips::jr(test::mips::kRa), test::mips::nop()});
  // The lookup returns the address of this word, which in turn points to the text.
  m.put32(kNames, m.text("CINEMA.QRS"));
  return m;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CinemaSkillRows(benchmark::State& state) {
  const ProgramHandle h = cinema_fixture().handle();
  // Made once outside the timed loop, so neither call loop pays for its construction.
  auto machine = sinit::machine(*h);
  if (!machine) {
    state.SkipWithError(machine.error().c_str());
    return;
  }
  (void)machine->write_u32(kGp + 0x10, manifest::kCinemaGame);
  double reader = 0, direct = 0, empty = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto v = manifest::read_cinema_skill_rows()(h);
    // Taken before the error check and the row count, to keep both out of the reader's time.
    const double r = seconds_since(start);
    if (!v) {
      state.SkipWithError(v.error().c_str());
      return;
    }
    rows = v->as_list().size();
    // The peer: the same calls on a machine made once, no rows read.
    start = std::chrono::steady_clock::now();
    // The mask passes 0 to 511 in turn, 32 times over; c = 515 passes 3, the matching argument.
    for (std::uint32_t c = 0; c < kCalls; ++c) benchmark::DoNotOptimize(machine->call(kLookup, {c & 511}, 10000));
    direct += seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (std::uint32_t c = 0; c < kCalls; ++c) benchmark::DoNotOptimize(machine->call(kEmpty, {c & 511}, 10000));
    empty += seconds_since(start);
    reader += r;
    state.SetIterationTime(r);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reader_s"] = reader / n;
  state.counters["direct_calls_s"] = direct / n;
  state.counters["ratio"] = direct > 0 ? reader / direct : 0;
  // Seconds per iteration become microseconds per call: 0.016384 s over 16384 calls gives 1.
  state.counters["outside_us_per_call"] = empty / n / kCalls * 1e6;
  state.counters["rows"] = static_cast<double>(rows);
}
// Manual time makes the reported figure the reader's alone, although each iteration also runs both
// call loops.
BENCHMARK(BM_CinemaSkillRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(5));

}  // namespace
