// Opening a stream of 40 members, 3 of them resident, from a 20 MB archive on a disc
// image (each member read with one ranged read, checked, joined, the resident files
// loaded), against zlib inflating the same 40 members alone in the same run: "vs_zlib" is
// the open's time over zlib's (goal at most 1.5, and under 100 ms). Building a scene of a
// 500-object file once (budget 5 ms) and one advance of it with 500 object keys (budget
// 300 us of the frame).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "iso_builder.h"
#include "run_once.h"
#include "stream_builders.h"
#include "trace_stream.h"
#include "tovel/stream/load.h"
#include "tovel/stream/scene.h"

namespace {

using namespace tovel;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 40, kResident = 3;

// A tenth of each member's bytes when the tests run the benchmark once: compressing the
// members was nearly all of that run.
std::size_t member_raw_bytes() { return bench::run_once() ? 110 * 1024 : 1100 * 1024; }

// The members keep the same compressed bytes that went into the archive, so the zlib side inflates
// the data the open reads. The source stays empty when the image cannot be opened, and the
// benchmark tests for that before using it.
struct OpenFixture {
  std::filesystem::path dir;
  std::optional<DiscSource> source;
  stream::StreamHeader header;
  stream::StreamFileChoice files;
  std::vector<test::StreamBytes> members;
};

const OpenFixture& open_fixture() {
  // A function-local static, so the archive and image are built on the first call and later calls
  // get the same fixture; none of the set-up falls inside a timed loop.
  static const OpenFixture f = [] {
    OpenFixture o;
    o.dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_bench");
    test::StreamArchiveBuilder archive;
    o.header.number = 20;
    o.header.tag = 1;
    for (int i = 0; i < kMembers; ++i) {
      const std::string name = "str" + std::to_string(2000 + i);
      test::StreamFileBuilder file(name);
      file.object("box");
      file.raw(test::pattern_bytes(member_raw_bytes(), std::uint32_t(i + 1), true));
      // The member is packed under the name with ".tmp" added, while its table entry below carries
      // the bare name, which is the one the benchmark later loads by.
      o.members.push_back(test::stream_member(name + ".tmp", file.build()));
      const std::uint32_t at = archive.add(o.members.back());
      stream::StreamTableEntry e;
      e.name.assign(name.begin(), name.end());
      // Offset and size describe the packed member where the archive placed it, not its inflated
      // length, because the open reads that range from the disc.
      e.offset = std::int32_t(at);
      e.size = std::int32_t(o.members.back().size());
      // Members 0, 1 and 2 get the resident tag; the other 37 get 0.
      e.tag = i < kResident ? stream::kResidentTag : 0;
      o.header.entries.push_back(e);
    }
    archive.pad_to(20u << 20);
    o.files = stream::select_stream_files(o.header, 0);
    test::IsoTree tree;
    tree.file("STREAM/STR1.BIN", archive.bytes());
    // A failed write is only printed here; the open on the next line decides whether there is a
    // source.
    if (auto w = tree.write(o.dir / "disc.iso"); !w) std::fprintf(stderr, "%s\n", w.error().c_str());
    if (auto s = DiscSource::open(o.dir / "disc.iso")) o.source.emplace(std::move(*s));
    return o;
  }();
  return f;
}

std::size_t zlib_inflate_all(const std::vector<test::StreamBytes>& members) {
  // One buffer serves all members in turn. Its 2,097,152 bytes exceed the 1,126,400 pattern bytes
  // of a full-size member, so a member can be inflated in a single call; larger members would need
  // a larger buffer.
  std::vector<std::uint8_t> out(2 << 20);
  std::size_t total = 0;
  for (const auto& m : members) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = const_cast<Bytef*>(m.data());
    z.avail_in = uInt(m.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    total += z.total_out;
    inflateEnd(&z);
  }
  return total;
}

void BM_OpenStreamBesideZlib(benchmark::State& state) {
  const auto& f = open_fixture();
  if (!f.source) {
    state.SkipWithError("no disc image (xorriso is missing)");
    return;
  }
  double open_s = 0, zlib_s = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto members = stream::read_stream_members(*f.source, std::nullopt, f.header, f.files);
    if (!members) {
      state.SkipWithError(members.error().display().c_str());
      return;
    }
    auto archive = stream::build_member_archive(*members);
    if (!archive) {
      state.SkipWithError(archive.error().display().c_str());
      return;
    }
    // Loading the resident files counts towards the open's time.
    for (const auto& entry : f.files.resident) {
      auto file = stream::load_stream_file(**archive, entry.name_text());
      benchmark::DoNotOptimize(file);
    }
    const auto t1 = Clock::now();
    // Inflating starts after t1, so it enters zlib_s but not the iteration time reported below.
    benchmark::DoNotOptimize(zlib_inflate_all(f.members));
    const auto t2 = Clock::now();
    open_s += std::chrono::duration<double>(t1 - t0).count();
    zlib_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = double(state.iterations());
  state.counters["open_ms"] = open_s / n * 1e3;
  state.counters["zlib_ms"] = zlib_s / n * 1e3;
  // A ratio of the summed times: 30 ms of opening against 20 ms of inflating gives 1.5.
  state.counters["vs_zlib"] = zlib_s > 0 ? open_s / zlib_s : 0;
}
BENCHMARK(BM_OpenStreamBesideZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(20));

std::vector<stream::StreamFile> big_scene() {
  std::vector<stream::StreamFile> files;
  // 50 chains of depth 10 make the 500 objects. A failed parse leaves the list empty, which both
  // callers check.
  auto qrs = desktop::QrsFile::parse(
      "str3000", test::trace_scene("str3000", {.frames = 120, .chains = 50, .depth = 10, .seed = 4, .loops = true}));
  if (qrs) files.push_back(stream::StreamFile::make("str3000", *qrs));
  return files;
}

void BM_BuildSceneOf500Objects(benchmark::State& state) {
  const auto files = big_scene();
  if (files.empty()) {
    state.SkipWithError("the scene file did not parse");
    return;
  }
  for (auto _ : state) {
    // The scene is destroyed at the end of each pass, so freeing it is timed too.
    auto scene = stream::StreamScene::build(files, 0, 0);
    benchmark::DoNotOptimize(scene.objects.data());
  }
  state.counters["objects"] = double(stream::StreamScene::build(files, 0, 0).objects.size());
}
BENCHMARK(BM_BuildSceneOf500Objects)->Unit(benchmark::kMillisecond)->MinTime(tovel::bench::min_time(1.0));

void BM_AdvanceSceneOf500Keys(benchmark::State& state) {
  const auto files = big_scene();
  if (files.empty()) {
    state.SkipWithError("the scene file did not parse");
    return;
  }
  auto scene = stream::StreamScene::build(files, 0, 0);
  // The seek table and a first advance come before the loop, keeping their one-time cost out of
  // the timing.
  scene.reset_seek_table(files);
  scene.advance(files);
  for (auto _ : state) {
    scene.advance(files);
    // Emptied on each pass so that cues cannot pile up over the run.
    scene.cues.clear();
    benchmark::DoNotOptimize(scene.objects.data());
  }
  // The inverted rate gives microseconds per advance: 10,000 advances in 2 s make 0.01 / 2 =
  // 0.005, inverted 200.
  state.counters["advance_us"] = benchmark::Counter(double(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceSceneOf500Keys)->Unit(benchmark::kMicrosecond)->MinTime(tovel::bench::min_time(1.0));

}  // namespace
