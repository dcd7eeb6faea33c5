// Speed of the build's chunk pipeline on a generated corpus (half incompressible, half
// text-like): FastCDC alone, BLAKE3 against b3sum on one thread, and reading a file
// back through a container against reading the image plus decompressing its chunks.
//
// TOVEL_BENCH_MIB sets the corpus size (default 128; 4 when the tests run it once).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "run_once.h"
#include "tovel/build/chunk_writer.h"
#include "tovel/build/chunker.h"
#include "tovel/build/hash.h"
#include "tovel/data/chunk_store.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/iso.h"

namespace tovel::build {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The variable wins even when the tests run the benchmark once; the smaller size applies only if
// it is unset.
std::size_t pack_corpus_mib() {
  const char* v = std::getenv("TOVEL_BENCH_MIB");
  return v ? std::strtoul(v, nullptr, 10) : bench::run_once() ? 4 : 128;
}

// The corpus, its image and its pack: a few hundred MiB, removed when the run ends.
struct BenchDir {
  // The process id in the name keeps two runs at the same time out of each other's files.
  std::filesystem::path path = std::filesystem::temp_directory_path() / fmt::format("tovel-pack-bench-{}", ::getpid());
  BenchDir() { std::filesystem::create_directories(path); }
  ~BenchDir() {
    // Taking the error code keeps a failed removal from throwing, which in a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path bench_dir() {
  // Made on the first call and destroyed at normal program exit, so files put here last across all
  // the benchmarks.
  static const BenchDir dir;
  return dir.path;
}

// Built on the first call and then shared. The seed is fixed, so a given size yields the same
// bytes on each run and figures can be compared between runs.
const Bytes& pack_corpus() {
  static const Bytes bytes = [] {
    const std::size_t n = pack_corpus_mib() << 20;
    Bytes out(n);
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    static constexpr std::string_view kWords[] = {"field ", "dungeon ", "gate ", "party ", "quest ", "town ",
                                                  "0x3f ", "vertex ", "\n"};
    std::size_t i = 0;
    // The size is a whole number of MiB, so half of it divides by 8 and the last copy ends exactly
    // at the middle.
    for (; i < n / 2; i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(out.data() + i, &x, 8);
    }
    while (i < n) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      for (char c : kWords[x % 9]) {
        // The last word is cut off where the corpus ends.
        if (i < n) out[i++] = static_cast<std::uint8_t>(c);
      }
    }
    return out;
  }();
  return bytes;
}

std::filesystem::path corpus_file() {
  static const auto path = [] {
    auto p = bench_dir() / "corpus.bin";
    // The stream is a temporary that closes at the end of this statement, so the file is fully
    // written before its path is handed out.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(pack_corpus().data()),
                                             static_cast<std::streamsize>(pack_corpus().size()));
    return p;
  }();
  return path;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_FastCdc(benchmark::State& state) {
  const Bytes& bytes = pack_corpus();
  std::size_t chunks = 0;
  for (auto _ : state) {
    ByteView rest(bytes);
    // Starts again on each pass, so the average chunk size below comes from one pass over the
    // corpus and not from the sum of them all.
    chunks = 0;
    while (!rest.empty()) {
      // cut gives the length of the next chunk, and the loop ends only because each cut takes
      // something off the front.
      rest = rest.subspan(fastcdc::cut(rest));
      ++chunks;
    }
    benchmark::DoNotOptimize(chunks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["avg_chunk"] = double(bytes.size()) / double(chunks);
}
BENCHMARK(BM_FastCdc)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(2.0));

void BM_Blake3VsB3sum(benchmark::State& state) {
  const Bytes& bytes = pack_corpus();
  // Fetched before the loop so that writing the file falls outside the timing.
  const auto file = corpus_file();
  double ours = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(blake3(bytes));
    ours += seconds_since(t0);
  }
  ours /= double(state.iterations());
  // The peer: the b3sum tool on one thread over the same bytes (page cache warm).
  double peer = 1e9;
  // The peer counts with its best of three runs, while ours is the mean over the iterations. Its
  // time also includes starting the shell and the tool.
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    const std::string cmd = fmt::format("b3sum --num-threads 1 --no-names '{}' > /dev/null", file.string());
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("b3sum failed or is missing");
      return;
    }
    peer = std::min(peer, seconds_since(t0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["b3sum_s"] = peer;
  state.counters["ours_s"] = ours;
  // Peer over ours, so higher is better: 0.10 s for b3sum against 0.08 s here gives 1.25.
  state.counters["ours_vs_b3sum"] = peer / ours;  // at least 0.8 is the target
}
BENCHMARK(BM_Blake3VsB3sum)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(2.0));

// An ISO of the corpus converted into chunks.pak and a container, made once.
struct Converted {
  std::filesystem::path iso, container;
  std::vector<ChunkRef> chunks;
};

// Goes from corpus to image to chunks to container on the first call. The pack and the container
// must end up in the same directory, because the reading benchmark looks for chunks.pak beside the
// container. A failed step aborts, as nothing can be measured without these files.
const Converted& converted() {
  static const Converted c = [] {
    Converted out;
    const auto dir = bench_dir();
    // The image is made from a whole directory, so the corpus gets one of its own, away from the
    // other files of the run.
    std::filesystem::create_directories(dir / "stage");
    std::filesystem::copy_file(corpus_file(), dir / "stage" / "CORPUS.BIN",
                               std::filesystem::copy_options::overwrite_existing);
    out.iso = dir / "corpus.iso";
    const std::string cmd = fmt::format("xorriso -as mkisofs -quiet --norock -o '{}' '{}' > /dev/null 2>&1",
                                        out.iso.string(), (dir / "stage").string());
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::filesystem::remove_all(dir / "stage");
    auto source = DiscSource::open(out.iso).value();
    const DiscFile file = source.find("CORPUS.BIN").value();
    // The chunks are written under a .part name, and chunks.pak gets its name only from the commit
    // below.
    auto writer = ChunkWriter::create(dir / "chunks.pak.part").value();
    const auto t0 = Clock::now();
    StoredFile stored = store_stream(FileReader(source, file), writer).value();
    if (!writer.finish()) std::abort();
    fmt::print("converted {} MiB in {:.2f} s ({} chunks, {:.1f} MiB stored)\n", pack_corpus_mib(), seconds_since(t0),
               writer.chunk_count(), double(writer.stored_total()) / 1048576.0);
    // Kept so that the benchmark can find and decompress each chunk in the pack without going
    // through the container.
    out.chunks = chunk_refs(stored, writer);
    if (!writer.commit(dir / "chunks.pak")) std::abort();
    PackEntry e{file.path, file.sector, file.size, false, out.chunks, {}, stored.digest};
    out.container = dir / "bench.disc";
    if (!replace_file(out.container, Pack("BENCH", Volume::from_index(0), {e}).write().value())) std::abort();
    return out;
  }();
  return c;
}

void BM_ReadThroughContainer(benchmark::State& state) {
  const Converted& c = converted();
  auto container = DiscSource::open(c.container).value();
  auto image = iso::Image::open(c.iso).value();
  const iso::Entry file = image.find("CORPUS.BIN").value();
  auto store = ChunkStore::open(c.container.parent_path() / "chunks.pak").value();
  // Each iteration runs both sides, so the library's own time covers the two together. These sums,
  // taken with a separate clock, keep them apart.
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto bytes = container.read("CORPUS.BIN");
    ours += seconds_since(t0);
    if (!bytes || bytes->size() != file.size) state.SkipWithError("container read failed");
    // Dropped between the two measurements, so freeing the buffer counts for neither side.
    bytes = {};

    // The peer: the image file read whole, plus zstd decompression of the framed chunks
    // from memory (no file read counted for them).
    t0 = Clock::now();
    auto raw = image.read_range(file, 0, file.size);
    benchmark::DoNotOptimize(raw->data());
    peer += seconds_since(t0);
    // Loading the pack is in neither figure: the library's clock is paused, and t0 is set anew
    // before the peer goes on.
    state.PauseTiming();
    Bytes pak;
    {
      std::ifstream in(c.container.parent_path() / "chunks.pak", std::ios::binary);
      pak.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    state.ResumeTiming();
    t0 = Clock::now();
    // One buffer and one context serve all the chunks, so the buffer grows only when a chunk is
    // larger than those before it.
    Bytes out;
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    for (const ChunkRef& ref : c.chunks) {
      // A chunk with another codec has nothing for zstd to decompress, so it adds no time to the
      // peer.
      if (ref.codec != ChunkRef::kCodecZstd) continue;
      out.resize(ref.raw);
      ZSTD_decompressDCtx(ctx, out.data(), out.size(), pak.data() + ref.offset, ref.stored);
    }
    ZSTD_freeDCtx(ctx);
    peer += seconds_since(t0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
  state.counters["container_s"] = ours / double(state.iterations());
  state.counters["image_plus_zstd_s"] = peer / double(state.iterations());
  // Ours over peer, the other way round from the BLAKE3 ratio, so lower is better: 0.3 s against
  // 0.2 s gives 1.5.
  state.counters["container_vs_peer"] = ours / peer;  // at most 1.5 is the target
}
BENCHMARK(BM_ReadThroughContainer)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));

}  // namespace
}  // namespace tovel::build
