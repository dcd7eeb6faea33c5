// The journal's cost in a frame, in a scratch folder: 10,000 frames of
// one event each, with the trims they cause, against the plain append of the same bytes
// with write(2) (open, append, close) measured frame by frame in the same run; one trim
// from 2501 lines to 2000; and a reader's poll of an unchanged file against the one size
// query it costs. The journal must stay within 2 times the plain append and under
// 0.2 ms a frame, and a trim under 10 ms ("ratio" is our time over the peer's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "run_once.h"
#include "iso_builder.h"
#include "tovel/events/journal.h"
#include "wall_timer.h"

namespace tovel::events {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFrames = 10000;

using bench::time_ns;

// A scratch folder under the system's temporary one, removed when the run ends: a
// benchmark leaves nothing in the player's data folder.
fs::path bench_dir() {
  static const fs::path dir = test::scratch_dir_in(fs::temp_directory_path(), "journal_bench");
  return dir;
}

Event event_of(std::uint64_t at) {
  return GotItem{Item{static_cast<std::uint8_t>(at % 16), static_cast<std::uint16_t>(at)}, 1, ItemSource::Chest};
}

// The lines of frames 1 to `count`, as the journal writes them.
std::string journal_lines(std::uint64_t count) {
  std::string out;
  for (std::uint64_t at = 1; at <= count; ++at) out += write_entry(Entry{Volume{}, at, 1718000000, event_of(at)}) + "\n";
  return out;
}

void plain_append(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
  ::close(fd);
}

void BM_TenThousandFramesAgainstPlainAppend(benchmark::State& state) {
  const fs::path path = bench_dir() / "recent.jsonl";
  const fs::path peer_path = bench_dir() / "peer.jsonl";
  const EventContext context{};
  double ours = 0, peer = 0, worst = 0, peer_worst = 0, trimming = 0;
  std::uint64_t frames = 0, trims = 0;
  for (auto _ : state) {
    fs::remove(path);
    fs::remove(peer_path);
    Journal journal = Journal::open(path, Volume::from_index(0));
    double round = 0;
    for (std::uint64_t at = 1; at <= kFrames; ++at) {
      const Event e = event_of(at);
      const std::string bytes = write_entry(Entry{Volume::from_index(0), at, system_seconds(), e}) + "\n";
      const std::uint64_t before = journal.lines();
      const double one = time_ns([&] {
        journal.record(at, e, context);
        journal.write(at);
      });
      if (journal.lines() < before) trimming += one, ++trims;
      round += one;
      worst = std::max(worst, one);
      const double plain = time_ns([&] { plain_append(peer_path, bytes); });
      peer += plain;
      peer_worst = std::max(peer_worst, plain);
    }
    ours += round;
    frames += kFrames;
    state.SetIterationTime(round * 1e-9);
  }
  state.counters["frame_us"] = ours * 1e-3 / static_cast<double>(frames);
  state.counters["peer_us"] = peer * 1e-3 / static_cast<double>(frames);
  state.counters["ratio"] = ours / peer;
  // A busy disk stalls single appends of either for milliseconds.
  state.counters["worst_frame_ms"] = worst * 1e-6;
  state.counters["peer_worst_ms"] = peer_worst * 1e-6;
  state.counters["trim_frame_ms"] = trims ? trimming * 1e-6 / static_cast<double>(trims) : 0;
  state.counters["other_frame_us"] = (ours - trimming) * 1e-3 / static_cast<double>(frames - trims);
  state.SetLabel(bench_dir().string());
}
BENCHMARK(BM_TenThousandFramesAgainstPlainAppend)
    ->UseManualTime()
    ->Iterations(bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

void BM_TrimOf2501LinesTo2000(benchmark::State& state) {
  const fs::path path = bench_dir() / "trim.jsonl";
  const std::string lines = journal_lines(2500);
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << lines;
    Journal journal = Journal::open(path, Volume{});
    journal.record(2501, event_of(2501), {});
    const std::string bytes = journal.pending();
    const double one = time_ns([&] { journal.write(2501); });
    if (journal.lines() != Journal::kKeep) state.SkipWithError("the write did not trim");
    ours += one;
    peer += time_ns([&] { plain_append(bench_dir() / "trim-peer.jsonl", bytes); });
    ++rounds;
    state.SetIterationTime(one * 1e-9);
  }
  state.counters["trim_ms"] = ours * 1e-6 / static_cast<double>(rounds);
  state.counters["peer_append_us"] = peer * 1e-3 / static_cast<double>(rounds);
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_TrimOf2501LinesTo2000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PollOfAnUnchangedFile(benchmark::State& state) {
  const fs::path path = bench_dir() / "poll.jsonl";
  const std::string lines = journal_lines(2000);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << lines;
  JournalReader reader(path);
  read_journal(reader);
  double ours = 0, peer = 0;
  std::int64_t polls = 0;
  for (auto _ : state) {
    const double one = time_ns([&] { benchmark::DoNotOptimize(read_journal(reader)); });
    ours += one;
    peer += time_ns([&] {
      struct stat st{};
      benchmark::DoNotOptimize(::stat(path.c_str(), &st));
    });
    ++polls;
    state.SetIterationTime(one * 1e-9);
  }
  state.counters["poll_us"] = ours * 1e-3 / static_cast<double>(polls);
  state.counters["peer_stat_us"] = peer * 1e-3 / static_cast<double>(polls);
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_PollOfAnUnchangedFile)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::events
