// The table store's two speeds: decoding a large group file of mixed rows, against a
// plain copy of the same bytes; and an accessor after the first load, against a pointer
// guarded by std::call_once. Each pair is timed in the same iteration and the "ratio"
// counter is the store's time over the peer's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "placement_builder.h"
#include "scoped_state.h"
#include "tovel/data/area.h"
#include "tovel/data/store.h"

namespace {

using tovel::store::TableReader;
using Clock = std::chrono::steady_clock;

struct Row {
  std::uint32_t id;
  std::string_view name;
  std::optional<std::uint32_t> value;
  std::vector<std::uint16_t> values;
  std::optional<std::string_view> note;
  std::vector<std::vector<std::uint8_t>> nested;
  std::uint32_t scale;  // a float's bit pattern

  static Row read(TableReader& r) {
    Row row;
    row.id = r.u32();
    row.name = r.text();
    row.value = r.option([](TableReader& r) { return r.u32(); });
    row.values = r.vec([](TableReader& r) { return r.u16(); });
    row.note = r.option_text();
    row.nested = r.vec([](TableReader& r) { return r.vec([](TableReader& r) { return r.u8(); }); });
    row.scale = r.f32();
    return row;
  }
};

struct Group {
  std::vector<Row> rows;
  static Group read(TableReader& r) { return {r.vec(&Row::read)}; }
};

struct MixedFile {
  std::vector<std::uint8_t> bytes;
  std::size_t lists = 0;  // non-empty ones: each needs its own storage
};

// About 16 MiB of rows: texts of game-like lengths, one in eight with a two-byte
// character, options present and absent, lists of lists.
MixedFile mixed_file() {
  MixedFile f;
  tovel::test::TableBytes b;
  std::vector<tovel::test::TableBytes> rows;
  std::uint32_t n = 0;
  tovel::test::TableBytes body;
  for (; body.size() < (16u << 20); ++n) {
    body.u32(n);
    std::string name = "Keyword row " + std::to_string(n * 7919u % 100000u);
    if (n % 8 == 0) name += "\xc3\xa9";
    body.text(name);
    if (n % 3) body.u8(1).u32(n * 3);
    else body.u8(0);
    const std::uint32_t count = n % 6;
    body.u32(count);
    for (std::uint32_t i = 0; i < count; ++i) body.u16(static_cast<std::uint16_t>(i * n));
    if (count) ++f.lists;
    body.option_text(n % 2 ? std::optional<std::string>("a note on the row's use in the field") : std::nullopt);
    const std::uint32_t outer = n % 3;
    body.u32(outer);
    if (outer) ++f.lists;
    for (std::uint32_t i = 0; i < outer; ++i) {
      body.u32(i + 1);
      for (std::uint32_t k = 0; k <= i; ++k) body.u8(static_cast<std::uint8_t>(k));
      ++f.lists;
    }
    body.u32(0x3F800000u);
  }
  b.u32(n);
  ++f.lists;
  f.bytes = b.bytes();
  f.bytes.insert(f.bytes.end(), body.bytes().begin(), body.bytes().end());
  return f;
}

void BM_DecodeMixedGroup(benchmark::State& state) {
  const MixedFile file = mixed_file();
  const std::string context = ".murk//Saltwhirl's battle";
  double store_ns = 0, copy_ns = 0;
  std::size_t allocs = 0;
  std::vector<std::uint8_t> copy(file.bytes.size());
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = file.bytes;
    // One allocation per non-empty list is the aim.
    const std::int64_t before = tovel::bench::allocations();
    const auto t0 = Clock::now();
    auto loaded = tovel::store::decode_group<Group>(std::move(bytes), context, &Group::read);
    const auto t1 = Clock::now();
    allocs = static_cast<std::size_t>(tovel::bench::allocations() - before);
    std::memcpy(copy.data(), file.bytes.data(), file.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    const auto t2 = Clock::now();
    if (!loaded) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
    const double s = std::chrono::duration<double, std::nano>(t1 - t0).count();
    store_ns += s;
    copy_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(s * 1e-9);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
  state.counters["ratio"] = store_ns / copy_ns;
  // The record's own block and the reader's context text are the two that are no list.
  state.counters["allocs_per_list"] = static_cast<double>(allocs - 2) / static_cast<double>(file.lists);
}

struct Small {
  std::uint32_t value;
  static Small read(TableReader& r) { return {r.u32()}; }
};

constexpr int kCalls = 4096;

// Times `get` (one accessor call, giving a number of the record) against a pointer to
// `peer_value` guarded by its own std::call_once, over the same number of calls.
template <class Get, class T, class Field>
void against_call_once(benchmark::State& state, Get get, const T& peer_value, Field field) {
  std::once_flag once;
  const T* peer = nullptr;
  double store_ns = 0, peer_ns = 0;
  for (auto _ : state) {
    std::int64_t sum = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      sum += get();
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      std::call_once(once, [&] { peer = &peer_value; });
      sum += peer->*field;
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(sum);
    const double s = std::chrono::duration<double, std::nano>(t1 - t0).count();
    store_ns += s;
    peer_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(s * 1e-9);
  }
  state.counters["ns_per_call"] = store_ns / (static_cast<double>(state.iterations()) * kCalls);
  state.counters["ratio"] = store_ns / peer_ns;
}

void BM_AccessorAfterLoad(benchmark::State& state) {
  tovel::store::Store store("/nonexistent");
  store.set_byte_source([](tovel::Volume, tovel::store::Group) { return std::vector<std::uint8_t>{7, 0, 0, 0}; });
  const auto v = tovel::Volume::from_index(1);
  (void)store.group<Small>(v, tovel::store::Group::Kanji, &Small::read);
  against_call_once(
      state, [&] { return store.group<Small>(v, tovel::store::Group::Kanji, &Small::read).value; }, Small{7},
      &Small::value);
}

// The process-wide accessor as the game calls it, through the store's one instance.
void BM_AreaAccessorAfterLoad(benchmark::State& state) {
  const auto bytes = tovel::test::AreaBlob{}.bytes();
  const tovel::test::ByteSourceScope tables([&](tovel::Volume, tovel::store::Group) { return bytes; });
  const auto v = tovel::Volume::from_index(0);
  (void)tovel::store::area(v);
  against_call_once(
      state, [&] { return tovel::store::area(v).volume_num; }, tovel::AreaTable{}, &tovel::AreaTable::volume_num);
}

}  // namespace

BENCHMARK(BM_DecodeMixedGroup)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessorAfterLoad)->UseManualTime();
BENCHMARK(BM_AreaAccessorAfterLoad)->UseManualTime();
