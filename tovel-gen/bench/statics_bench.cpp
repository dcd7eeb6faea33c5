// The statics table inflates every member of DATA/DATA.BIN once per volume to read its
// QRS names: on an archive of 200 MiB in 2,000 members it must take at most 1.2 times what
// gzip -dc needs to inflate the same members, measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "archive_builder.h"
#include "iso_builder.h"
#include "qrs_builder.h"
#include "run_once.h"
#include "tovel/data/archive.h"
#include "tovel/gen/placement/statics.h"

namespace {

using namespace tovel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMembers = 2000;
// 200 MiB in all; 16 MiB when the tests run the benchmark once, to see it run cleanly.
std::size_t member_bytes() { return (bench::run_once() ? 16u : 200u) * 1024 * 1024 / kMembers; }

double statics_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The archive, and the same gzip members one after another for the peer.
struct StaticsCorpus {
  std::vector<std::uint8_t> archive, members;
};

const StaticsCorpus& statics_corpus() {
  static const StaticsCorpus kCorpus = [] {
    StaticsCorpus c;
    test::ArchiveBuilder archive;
    for (std::size_t i = 0; i < kMembers; ++i) {
      test::QrsBuilder q(fmt::format("member{:04}", i));
      for (int o = 0; o < 8; ++o) q.object(fmt::format("OBJ_{}_{}", i % 50, o));
      // Model data that compresses the way a scene's does, a few to one.
      q.raw(test::pattern_bytes(member_bytes(), static_cast<std::uint32_t>(i), true));
      const auto bytes = q.build();
      const std::string name = fmt::format("member{:04}.qrs", i);
      archive.add(name, bytes);
      const auto gz = test::gzip_member(name, bytes);
      c.members.insert(c.members.end(), gz.begin(), gz.end());
    }
    c.archive = archive.build();
    return c;
  }();
  return kCorpus;
}

void BM_MemberNamesVsGzip(benchmark::State& state) {
  const StaticsCorpus& c = statics_corpus();
  const fs::path dir = test::scratch_dir_in(fs::temp_directory_path(), "statics_bench");
  test::write_file(dir / "members.gz", c.members);
  const std::string cmd = fmt::format("gzip -dc '{}' > /dev/null", (dir / "members.gz").string());
  double ours = 0, peer = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = c.archive;
    auto t0 = Clock::now();
    auto archive = Archive::open(std::move(bytes));
    if (!archive) state.SkipWithError("the archive does not open");
    auto names = statics::member_names(**archive);
    benchmark::DoNotOptimize(names);
    ours += statics_since(t0);
    if (names.size() != kMembers || !names.back().qrs) state.SkipWithError("a member was not read");
    t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("gzip failed or is missing");
    peer += statics_since(t0);
  }
  const double n = double(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["gzip_s"] = peer / n;
  state.counters["ours_vs_gzip"] = ours / peer;  // at most 1.2 is the target
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMembers * member_bytes()));
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_MemberNamesVsGzip)->Unit(benchmark::kSecond)->Iterations(tovel::bench::iterations(3));

}  // namespace
