// The interpreter's speed on an integer loop of MIPS II code, and the same loop of the
// same ELF file under qemu-mipsel for comparison (qemu translates to host code, so it is
// expected to be faster; the ratio shows by how much).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "elf_image.h"
#include "run_once.h"
#include "tovel/eemu/machine.h"

namespace {

using namespace tovel::eemu;
constexpr std::uint32_t kIterations = 12000000;  // as the program's own run_all passes

// Runs the program once through a shell and returns what it printed, without the trailing
// newlines. The time put into `seconds` is wall time for the whole process, its start-up included.
// When popen gives no pipe, the result is an empty string.
std::string run_qemu(const std::string& path, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(TOVEL_QEMU_MIPSEL) + " " + path).c_str(), "r"),
                                             pclose);
  if (pipe) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  }
  // Closing waits for the child to exit, so it has to come before the second clock reading;
  // otherwise the time could end while qemu is still running.
  pipe.reset();
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void BM_IntegerLoop(benchmark::State& state) {
  const std::string path = testing::program_path("loop");
  if (path.empty()) {
    state.SkipWithError("the loop program was not built (no mipsel-linux-gnu-gcc)");
    return;
  }
  auto image = testing::read_elf(path);
  if (!image) {
    state.SkipWithError(image.error().c_str());
    return;
  }
  Machine m;
  image->load_into(m);
  const auto loop = image->symbol("mix_loop");
  if (!loop) {
    state.SkipWithError("no mix_loop");
    return;
  }
  std::uint64_t instructions = 0;
  double seconds = 0;
  std::uint32_t result = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The budget is the largest 64-bit value, so in practice only a return or an error ends the
    // call.
    auto r = m.call(*loop, {kIterations}, ~0ull);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    result = *r;
    // executed() covers the last call only, hence the sum here for the MIPS figure; the
    // "instructions" counter below reports a single call.
    instructions += m.executed();
  }
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(m.executed()));
  state.counters["MIPS"] = benchmark::Counter(static_cast<double>(instructions) / seconds / 1e6);
  if (std::string(TOVEL_QEMU_MIPSEL).empty()) return;
  double qemu_seconds = 0;
  const std::string peer = run_qemu(path, qemu_seconds);
  // The ratio is reported only if both sides computed the same value. The text must match to the
  // digit: a result of 255 has to arrive as "000000ff".
  if (peer != fmt::format("{:08x}", result)) {
    state.SkipWithError(fmt::format("qemu gave {}, the interpreter {:08x}", peer, result).c_str());
    return;
  }
  // qemu ran once, so the interpreter's total is brought down to one call: 6 s over 3 iterations
  // compares as 2 s.
  const double ours = seconds / static_cast<double>(state.iterations());
  state.counters["qemu_s"] = benchmark::Counter(qemu_seconds);
  state.counters["ours_s"] = benchmark::Counter(ours);
  state.counters["ours_over_qemu"] = benchmark::Counter(ours / qemu_seconds);
}
BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(3));

}  // namespace
