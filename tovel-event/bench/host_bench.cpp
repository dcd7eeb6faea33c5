// The two costs the event machine pays most often through its host and the save image,
// each against its peer in the same run; "ratio" is ours over the peer's.
// - A query the host lacks, once it has been reported: the default's search of the
//   thread's reported names, against a host that answers the same query itself.
// - Adding an item to a full inventory, which rebuilds the whole list in the kind order,
//   against a plain copy of the list's bytes out of the image and back.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "wall_timer.h"

namespace {

using tovel::SaveData;
using tovel::event::EventHost;
using tovel::event::PartyAnswer;
using tovel::bench::time_ns;

constexpr int kCalls = 4096;

struct BareHost : EventHost {};
struct PartyHost : EventHost {
  PartyAnswer party() { return {{0, 3, -1}, 2}; }
};

template <class Host>
[[gnu::noinline]] std::int32_t party_calls(Host& host) {
  std::int32_t sum = 0;
  for (int i = 0; i < kCalls; ++i) {
    benchmark::DoNotOptimize(&host);
    sum += host.party().count;
  }
  return sum;
}

void BM_ReportedDefaultAgainstOverride(benchmark::State& state) {
  BareHost bare;
  PartyHost own;
  (void)bare.party();  // the one report; every later call only finds the name
  double default_ns = 0, override_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    std::int32_t sum = 0;
    default_ns += time_ns([&] { sum += party_calls(bare); });
    override_ns += time_ns([&] { sum += party_calls(own); });
    benchmark::DoNotOptimize(sum);
    done += kCalls;
    state.SetIterationTime((default_ns + override_ns) * 1e-9 / static_cast<double>(done / kCalls));
  }
  state.counters["default_ns"] = default_ns / static_cast<double>(done);
  state.counters["override_ns"] = override_ns / static_cast<double>(done);
  state.counters["ratio"] = default_ns / override_ns;
}
BENCHMARK(BM_ReportedDefaultAgainstOverride)->UseManualTime();

// Forty items of every kind the order keeps, in reverse order: the rebuild moves each.
SaveData full_inventory(std::size_t at) {
  SaveData save = SaveData::zeroed();
  for (std::size_t j = 0; j < 40; ++j) {
    const auto& pair = tovel::items::kKindOrder[14 - j % 15];
    tovel::items::write_slot(save, at + 4 * j,
                             {static_cast<std::int16_t>(pair.limit - 1 - static_cast<std::int16_t>(j / 15)),
                              static_cast<std::int8_t>(pair.kind), 3});
  }
  return save;
}

void BM_AddToAFullInventoryAgainstACopy(benchmark::State& state) {
  const std::size_t at = tovel::items::character_list(3)->offset;
  SaveData fresh = full_inventory(at);
  SaveData save = fresh;
  SaveData copy = fresh;
  double add_ns = 0, copy_ns = 0;
  std::int64_t done = 0;
  constexpr int kAdds = 256;
  for (auto _ : state) {
    save = fresh;
    add_ns += time_ns([&] {
      for (int i = 0; i < kAdds; ++i) tovel::event::state::add_item(save, 3, 10, 5, 1);
    });
    copy_ns += time_ns([&] {
      for (int i = 0; i < kAdds; ++i) {
        std::array<std::uint8_t, 160> bytes;
        const auto view = copy.bytes_at(at, bytes.size());
        std::copy(view.begin(), view.end(), bytes.begin());
        benchmark::DoNotOptimize(bytes.data());
        copy.set_bytes(at, bytes);
      }
    });
    done += kAdds;
    state.SetIterationTime((add_ns + copy_ns) * 1e-9 / static_cast<double>(done / kAdds));
  }
  state.counters["add_ns"] = add_ns / static_cast<double>(done);
  state.counters["copy_ns"] = copy_ns / static_cast<double>(done);
  state.counters["ratio"] = add_ns / copy_ns;
}
BENCHMARK(BM_AddToAFullInventoryAgainstACopy)->UseManualTime();

}  // namespace
