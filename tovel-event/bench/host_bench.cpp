// The two costs the event machine pays most often through its host and the save image,
// each against its peer in the same run; "ratio" is ours over the peer's.
// - A query the host lacks, once it has been reported: the default's search of the
//   thread's reported names, against a host that answers the same query itself.
// - Adding an item to a full inventory, which rebuilds the whole list in the kind order,
//   against a plain copy of the list's bytes out of the image and back.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// Times `calls` runs of ours and of the peer in each iteration and sets the per-call
// counters and their ratio.
template <class Ours, class Peer>
void paired(benchmark::State& state, int calls, const char* ours_name, Ours&& ours, const char* peer_name, Peer&& peer) {
  double ours_ns = 0, peer_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    ours_ns += time_ns(ours);
    peer_ns += time_ns(peer);
    done += calls;
    state.SetIterationTime((ours_ns + peer_ns) * 1e-9 / static_cast<double>(done / calls));
  }
  state.counters[ours_name] = ours_ns / static_cast<double>(done);
  state.counters[peer_name] = peer_ns / static_cast<double>(done);
  state.counters["ratio"] = ours_ns / peer_ns;
}

void BM_ReportedDefaultAgainstOverride(benchmark::State& state) {
  BareHost bare;
  PartyHost own;
  (void)bare.party();  // the one report; every later call only finds the name
  std::int32_t sum = 0;
  paired(
      state, kCalls, "default_ns", [&] { sum += party_calls(bare); }, "override_ns", [&] { sum += party_calls(own); });
  benchmark::DoNotOptimize(sum);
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
  SaveData save = full_inventory(at);
  SaveData copy = save;
  constexpr int kAdds = 256;
  // The first add sorts the list; every later one rebuilds a sorted full list, which moves
  // each slot all the same.
  paired(
      state, kAdds, "add_ns",
      [&] {
        for (int i = 0; i < kAdds; ++i) tovel::event::state::add_item(save, 3, 10, 5, 1);
      },
      "copy_ns",
      [&] {
        for (int i = 0; i < kAdds; ++i) {
          std::array<std::uint8_t, 160> bytes;
          const auto view = copy.bytes_at(at, bytes.size());
          std::copy(view.begin(), view.end(), bytes.begin());
          benchmark::DoNotOptimize(bytes.data());
          copy.set_bytes(at, bytes);
        }
      });
}
BENCHMARK(BM_AddToAFullInventoryAgainstACopy)->UseManualTime();

}  // namespace
