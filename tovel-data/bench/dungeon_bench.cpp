// Gimmick counting against the chunk walk it starts with, timed in the same iteration
// over the same 4 MiB dungeon model of 10,000 chunks (the "ratio" counter is counting
// time over walking time). The dungeon builder counts once per model file it loads, so
// counting should cost no more than a second walk of the file.
//
// The model is mostly room geometry (object chunks that both sides step over by their
// size): 400 rooms, each with its own animation chunk of 16 placements, every 25th
// chunk, and an alias every 50th. BM_CountGimmicksAllRooms makes every chunk an
// animation chunk of 24 placements, far beyond any model, to show the cost per item.
//
// Entering a random dungeon waits for its layout: BM_GenerateLayout grows 1000 seeds of
// five floors of twelve rooms and reports the median and 99th percentile, the attempts a
// floor takes, and its peer, the bare generator stepping the same number of draws
// ("ratio" is layout time over draw time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "dungeon_blob.h"
#include "qrs_builder.h"
#include "run_once.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/dungeon/random.h"
#include "tovel/data/qrs.h"
#include "tovel/data/store.h"

namespace {

using namespace tovel;
using test::words;

constexpr std::size_t kChunks = 10000;
constexpr std::size_t kFileBytes = 4u << 20;

// A model of kChunks chunks padded to about kFileBytes; one chunk in `room_every` is an
// animation chunk placing `placements` objects.
qrs::QrsIndex model(std::size_t room_every, std::size_t placements) {
  test::QrsBuilder q("dungeon");
  std::vector<std::int32_t> rooms, placed;
  for (int i = 0; i < 400; ++i) rooms.push_back(q.object("room_" + std::to_string(i)));
  const char* stems[] = {"OBJ_0ppi_", "OBJ_0ppm_", "OBJ_0ps0_", "OBJ_0ps3_", "OBJ_wall_", "OBJ_floor_"};
  for (int i = 0; i < 120; ++i) placed.push_back(q.object(stems[i % 6] + std::to_string(i)));
  q.object("OBJ_0ppg");

  const std::size_t rooms_count = (kChunks + room_every - 1) / room_every;
  const std::size_t room_bytes = 8 + 12 + 12 + placements * 16;
  const std::size_t other_bytes = (kFileBytes - rooms_count * room_bytes) / std::max<std::size_t>(1, kChunks - rooms_count);
  std::size_t next = 0;
  for (std::size_t c = 0; c < kChunks; ++c) {
    if (c % room_every == 0) {
      test::AnimBuilder a(rooms[c / room_every % rooms.size()], 0);
      a.frame(0);
      for (std::size_t p = 0; p < placements; ++p)
        a.sub(0x0102, words({std::uint32_t(placed[next++ % placed.size()]), 0}));
      q.anim(a);
    } else if (c % 50 == 1) {
      q.chunk(0x0A00, words({std::uint32_t(placed[c % placed.size()]), 0, std::uint32_t(placed[(c + 7) % placed.size()])}));
    } else {
      q.chunk(0x0100, std::vector<std::uint8_t>(other_bytes - 8, 0x5A));
    }
  }
  auto index = qrs::QrsIndex::read(q.build());
  if (!index) std::abort();
  return std::move(*index);
}

void run(benchmark::State& state, const qrs::QrsIndex& file) {
  double count_ns = 0, scan_ns = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto counts = count_gimmicks(file, test::kGeneratorGimmicks);
    const auto t1 = std::chrono::steady_clock::now();
    auto scan = qrs::scan_chunks(file);
    const auto t2 = std::chrono::steady_clock::now();
    if (!counts || scan.chunks.size() < kChunks) state.SkipWithError("the model did not read back");
    benchmark::DoNotOptimize(counts->by_name.size());
    benchmark::DoNotOptimize(scan.chunks.data());
    count_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    scan_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.bytes.size()));
  state.counters["scan_us"] = scan_ns / 1000.0 / double(state.iterations());
  state.counters["ratio"] = count_ns / scan_ns;
}

void BM_CountGimmicks(benchmark::State& state) {
  static const qrs::QrsIndex file = model(25, 16);
  run(state, file);
}
BENCHMARK(BM_CountGimmicks)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(tovel::bench::min_time(1.0));

void BM_CountGimmicksAllRooms(benchmark::State& state) {
  static const qrs::QrsIndex file = model(1, 24);
  run(state, file);
}
BENCHMARK(BM_CountGimmicksAllRooms)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(tovel::bench::min_time(1.0));

// Every exit mask of every room size has two room models.
const DungeonTable& layout_table() {
  static const auto group = [] {
    test::DungeonBlob b;
    b.pieces.clear();
    for (int row = 0; row < 4; ++row) {
      test::RoomPieceRow piece{.name = "size" + std::to_string(row)};
      for (int mask = 0; mask < 64; ++mask)
        piece.variants.push_back({.exit_mask = std::uint8_t(mask), .names = {"a" + std::to_string(mask), "b"}});
      b.pieces.push_back(piece);
      b.piece_tables[std::size_t(row)].fill(std::uint32_t(row));
    }
    auto g = store::decode_group<DungeonTable>(b.bytes(), "layout bench", &DungeonTable::read);
    if (!g) std::abort();
    return std::move(*g);  // the table's texts view into the group's bytes: moved, never copied
  }();
  return *static_cast<const DungeonTable*>(group.record);
}

void BM_GenerateLayout(benchmark::State& state) {
  const DungeonTable& table = layout_table();
  GimmickCounts markers;
  markers.by_name["a2"] = {2, 1, 0, 0, 3, 0, 0, 1};
  std::vector<double> times;
  double layout_ns = 0, draw_ns = 0, floors = 0, discarded = 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    const LayoutParams p{.seed = i++ % 1000 * 2654435761u + 5, .floor_count = 5, .room_base = 15,
                         .table_row = i % 3, .volume = 1 + i % 4, .dungeon_type = std::uint8_t(i % 8)};
    const auto t0 = std::chrono::steady_clock::now();
    auto layout = generate_layout(p, table, markers);
    const auto t1 = std::chrono::steady_clock::now();
    if (!layout) {
      state.SkipWithError(layout.error().fmt().c_str());
      break;
    }
    Rng peer{p.seed, 0};
    while (peer.count < layout->rng.count) peer.next();
    benchmark::DoNotOptimize(peer.seed);
    const auto t2 = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
    times.push_back(ns);
    layout_ns += ns;
    draw_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    for (const LayoutFloor& f : layout->floors) discarded += double(f.discarded), ++floors;
    state.SetIterationTime(ns / 1e9);
  }
  std::ranges::sort(times);
  if (times.empty()) return;
  state.counters["median_ms"] = times[times.size() / 2] / 1e6;
  state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] / 1e6;
  state.counters["attempts_per_floor"] = 1.0 + discarded / floors;
  state.counters["ratio"] = layout_ns / draw_ns;
}
BENCHMARK(BM_GenerateLayout)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tovel::bench::iterations(1000));

}  // namespace
