// The symbol carrying's two speed targets. The matching blocks are the comparison every
// stage leans on: on pairs of 2,000-token sequences they must be at least 20 times faster
// than python3's difflib on the same pairs, timed by python itself in the same run. And
// the carried list of a compiled pair of about 10,000 functions must come in under 15
// seconds on one core, each stage's and each naming pass's time printed, and the carried
// labels of the same pair under 10 seconds.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "compiled_pair.h"
#include "iso_builder.h"
#include "run_once.h"
#include "tovel/data/volume.h"
#include "tovel/gen/carry.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_compare.h"

namespace {

using namespace tovel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Words = std::vector<std::uint32_t>;

double syms_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Standard error to /dev/null while it lives (the report and the code-wins lines are not
// the benchmark's output); say() still reaches the real one.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  void say(std::string_view text) const { (void)!::write(saved_, text.data(), text.size()); }

 private:
  int saved_;
};

fs::path scratch(std::string_view what) {
  return test::scratch_dir_in(fs::temp_directory_path(), fmt::format("syms_bench_{}", what));
}

// Pairs shaped like two versions of compiled code: a small alphabet, so runs repeat, and
// the second sequence the first with a few percent of its tokens edited, dropped or added.
std::vector<std::pair<Words, Words>> token_pairs() {
  std::mt19937 rng(2000);
  std::vector<std::pair<Words, Words>> pairs;
  for (int p = 0; p < 10; ++p) {
    Words a(2000);
    for (auto& t : a) t = rng() % 40;
    Words b;
    for (std::uint32_t t : a) {
      const unsigned r = rng() % 100;
      if (r < 2) continue;
      if (r < 4) b.push_back(rng() % 40);
      b.push_back(r < 6 ? rng() % 40 : t);
    }
    b.resize(2000, 7);
    pairs.emplace_back(std::move(a), std::move(b));
  }
  return pairs;
}

// The pairs through difflib, `rounds` times, timed inside python so that its start-up is
// not counted; the seconds per round and the blocks found, or none without python3.
std::optional<std::pair<double, std::size_t>> difflib_seconds(const std::vector<std::pair<Words, Words>>& pairs,
                                                              int rounds) {
  const fs::path dir = scratch("difflib");
  {
    std::ofstream in(dir / "pairs.txt");
    for (const auto& [a, b] : pairs) {
      for (const Words* w : {&a, &b}) {
        for (std::uint32_t t : *w) in << t << ' ';
        in << '\n';
      }
    }
    std::ofstream py(dir / "time.py");
    py << "import difflib, sys, time\n"
          "lines = open(sys.argv[1]).read().split('\\n')\n"
          "seqs = [[int(t) for t in l.split()] for l in lines if l.strip()]\n"
          "pairs = list(zip(seqs[0::2], seqs[1::2]))\n"
          "rounds = int(sys.argv[2])\n"
          "blocks = 0\n"
          "t = time.perf_counter()\n"
          "for _ in range(rounds):\n"
          "    for a, b in pairs:\n"
          "        blocks += len(difflib.SequenceMatcher(None, a, b, autojunk=False).get_matching_blocks())\n"
          "print((time.perf_counter() - t) / rounds, blocks // rounds)\n";
  }
  const std::string command =
      fmt::format("python3 {} {} {}", (dir / "time.py").string(), (dir / "pairs.txt").string(), rounds);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  double seconds = 0;
  std::size_t blocks = 0;
  const bool read = std::fscanf(pipe.get(), "%lf %zu", &seconds, &blocks) == 2;
  fs::remove_all(dir);
  if (!read) return std::nullopt;
  return std::pair{seconds, blocks};
}

void BM_MatchingBlocksVsDifflib(benchmark::State& state) {
  const auto pairs = token_pairs();
  std::size_t ours_blocks = 0;
  double ours = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    std::size_t blocks = 0;
    for (const auto& [a, b] : pairs) blocks += xfer::matching_blocks(a, b).size();
    benchmark::DoNotOptimize(blocks);
    ours += syms_since(t);
    ours_blocks = blocks;
  }
  ours /= static_cast<double>(state.iterations());
  auto peer = difflib_seconds(pairs, 3);
  if (!peer) {
    state.SkipWithError("needs python3 for difflib");
    return;
  }
  if (peer->second != ours_blocks) state.SkipWithError("difflib found other blocks");
  const double ratio = peer->first / ours;
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["difflib_ms"] = peer->first * 1e3;
  state.counters["times_faster"] = ratio;
  fmt::print(stderr, "matching_blocks on {} pairs of 2000 tokens: {:.2f} ms, difflib {:.1f} ms, {:.0f} times faster "
                     "(target at least 20)\n", pairs.size(), ours * 1e3, peer->first * 1e3, ratio);
}
BENCHMARK(BM_MatchingBlocksVsDifflib)->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(20));

// The carried list of a pair of about 10,000 functions (the main executable's and a third
// as many per overlay), and then its carried labels, each under its target. When the tests
// run the benchmark once, to see it run cleanly, it takes the small pair every test of the
// generators shares, from the folder where their processes keep it: the cross compiler
// was most of that run.
test::PairOptions pair_options() {
  if (tovel::bench::run_once()) return {};
  return {.seed = 10, .main_functions = 4286};
}

fs::path pair_cache() {
#ifdef TOVEL_PAIR_CACHE
  if (tovel::bench::run_once()) return TOVEL_PAIR_CACHE;
#endif
  return {};
}

void BM_CarriedListOfTenThousandFunctions(benchmark::State& state) {
  if (!test::have_cross_compiler()) {
    state.SkipWithError("needs mipsel-linux-gnu-gcc and mipsel-linux-gnu-strip");
    return;
  }
  const fs::path dir = scratch("pair");
  auto pair = test::compile_pair(dir / "build", pair_options(), pair_cache());
  if (!pair) {
    state.SkipWithError(pair.error().c_str());
    return;
  }
  const fs::path disc1 = dir / "volume1.iso", disc2 = dir / "volume2.iso";
  if (!test::write_volume_disc(disc1, pair->volume1, Volume::from_index(0).serial()) ||
      !test::write_volume_disc(disc2, pair->twin, Volume::from_index(1).serial())) {
    state.SkipWithError("needs xorriso");
    return;
  }
  std::size_t code_bytes = pair->twin.executable.size();
  for (const auto& [name, bytes] : pair->twin.modules) code_bytes += bytes.size();
  source::set_disc(Volume::from_index(0), disc1);
  source::set_disc(Volume::from_index(1), disc2);
  syms::install();

  for (auto _ : state) {
    // Each on a fresh thread, so that no program or code is kept from the one before: the
    // carried list as the program model asks for it, its stages timed by the driver; then
    // the labels once both volumes' programs are there, as the address map asks for them.
    syms::StageTimes stages;
    double whole = 0, labels = 0;
    std::size_t ranges = 0;
    std::thread([&] {
      QuietStderr quiet;
      const auto t = Clock::now();
      auto list = source::carried_names(Volume::from_index(1));
      whole = syms_since(t);
      stages = syms::last_stage_times();
      if (!list || !*list) quiet.say(fmt::format("carried list: {}\n", list ? "none" : list.error()));
    }).join();
    std::thread([&] {
      QuietStderr quiet;
      if (!volume::load(0) || !volume::load(1)) return;
      const auto t = Clock::now();
      auto map = carry::carry_labels(1);
      labels = syms_since(t);
      if (!map) quiet.say(fmt::format("carry_labels: {}\n", map.error()));
      else ranges = map->size();
    }).join();
    state.SetIterationTime(whole);
    state.counters["list_s"] = whole;
    state.counters["labels_s"] = labels;
    fmt::print(stderr, "carried_list on {} KiB of programs: load {:.2f} s, transfer {:.2f} s, passes {:.2f} s, report "
                       "{:.3f} s, whole {:.2f} s (target under 15 s)\n",
               code_bytes / 1024, stages.load, stages.transfer, stages.passes, stages.report, whole);
    fmt::print(stderr, "carry_labels: {} ranges in {:.2f} s (target under 10 s)\n", ranges, labels);
    // Each naming pass beside the transfer it follows; those of issue 35 must stay under
    // 2 s each.
    for (const auto& [name, seconds] : stages.steps)
      fmt::print(stderr, "  pass {:<9} {:.3f} s ({:.1f} % of the transfer's {:.2f} s)\n", name, seconds,
                 stages.transfer > 0 ? 100 * seconds / stages.transfer : 0.0, stages.transfer);
  }
  for (auto v : Volume::all()) source::set_disc(v, {});
  source::set_carried_list(nullptr);
  fs::remove_all(dir);
}
BENCHMARK(BM_CarriedListOfTenThousandFunctions)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
