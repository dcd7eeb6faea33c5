// The whole build of one synthetic disc against `zstd -T8 -15` on the same bytes in the
// same run: compression dominates a build, so chunking, hashing and writing must overlap
// with it (the target is at most 1.3 times zstd's wall time).
//
// TOVEL_BENCH_DRIVER_MIB sets the corpus size (default 256, 4 when the tests run it once;
// half compressible).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "iso_builder.h"
#include "quiet_progress.h"
#include "run_once.h"
#include "scoped_state.h"
#include "tovel/build/chunk_writer.h"
#include "tovel/build/driver.h"
#include "tovel/build/port_data.h"
#include "tovel/data/gcmn.h"

namespace tovel::build {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t corpus_mib() {
  const char* v = std::getenv("TOVEL_BENCH_DRIVER_MIB");
  return v ? std::strtoul(v, nullptr, 10) : bench::run_once() ? 4 : 256;
}

// Half random bytes, half text-like words.
test::Bytes corpus() {
  const std::size_t n = corpus_mib() << 20;
  test::Bytes out(n);
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  static constexpr std::string_view kWords[] = {"field ", "dungeon ", "gate ", "party ", "quest ", "town ",
                                                "0x3f ", "vertex ", "\n"};
  std::size_t i = 0;
  for (; i + 8 <= n / 2; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(out.data() + i, &x, 8);
  }
  while (i < n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    for (char c : kWords[x % 9])
      if (i < n) out[i++] = static_cast<std::uint8_t>(c);
  }
  return out;
}

// The port data's one version file and nothing converted: what is timed against zstd is
// the container's chunking, compression and hashing of the disc's bytes.
class VersionOnly final : public port::PortData {
 public:
  std::expected<void, std::string> need_volume_one(Volume) const override { return {}; }
  std::expected<std::vector<port::PortEntry>, std::string> make_port_data(const DiscSource&) const override {
    return std::vector<port::PortEntry>{{"TOVEL/VERSION", test::text_bytes(fmt::format("{}\n", port::kPortDataVersion))}};
  }
};

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void BM_BuildVsZstd(benchmark::State& state) {
  const fs::path dir = test::scratch_dir_in(fs::temp_directory_path(), "driver_bench");
  const Volume v = Volume::from_index(0);
  const test::Bytes gcmn = test::synthetic_gcmn(v);
  const GcmnRow row = test::gcmn_row_for(v, gcmn);
  const test::KnownGcmnScope known({&row, 1});
  const test::Bytes bytes = corpus();
  test::write_file(dir / "corpus.bin", bytes);
  test::IsoTree tree = test::series_disc(v.serial(), gcmn);
  tree.file("CORPUS.BIN", bytes);
  if (!tree.write(dir / "disc.iso")) {
    state.SkipWithError("xorriso failed or is missing");
    return;
  }
  const VersionOnly port;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    fs::remove_all(dir / "game");
    BuildOptions o;
    o.discs = {dir / "disc.iso"};
    o.folder = dir / "game";
    o.port = &port;
    QuietProgress quiet;
    auto t0 = Clock::now();
    if (auto built = build_in_folder(o, quiet); !built) {
      const auto* failed = std::get_if<Failed>(&built.error());
      state.SkipWithError(fmt::format("the build failed: {}", failed ? failed->text : "cancelled").c_str());
    }
    ours += since(t0);
    t0 = Clock::now();
    const std::string cmd = fmt::format("zstd -q -f -T8 -{} '{}' -o '{}'", ChunkWriter::kZstdLevel,
                                        (dir / "corpus.bin").string(), (dir / "corpus.zst").string());
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("zstd failed or is missing");
    peer += since(t0);
  }
  const double n = double(state.iterations());
  state.counters["build_s"] = ours / n;
  state.counters["zstd_s"] = peer / n;
  state.counters["build_vs_zstd"] = ours / peer;  // at most 1.3 is the target
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_BuildVsZstd)->Unit(benchmark::kSecond)->Iterations(bench::iterations(2));

}  // namespace
}  // namespace tovel::build
