// One save of a 36228-byte slot through the save machine and the card folder (slot and
// directory written aside and synced, the commit rename, the slot and directory renames,
// the folder synced) against the plain write, sync and rename of the same bytes in the
// same run. Target: within 3 times the plain write ("ratio" is our time over the peer's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "iso_builder.h"
#include "run_once.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/savesys.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using namespace tovel::desktop;
namespace fs = std::filesystem;
using tovel::bench::time_ns;

// A scratch folder under the system's temporary one, removed when the run ends: a
// benchmark leaves nothing in the player's data folder.
fs::path bench_dir() {
  static const fs::path dir = test::scratch_dir_in(fs::temp_directory_path(), "savesys_bench");
  return dir;
}

bool plain_write(const fs::path& target, std::span<const std::uint8_t> bytes) {
  fs::path part = target;
  part += ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ::rename(part.c_str(), target.c_str()) == 0 && ok;
}

SaveData save_image() {
  SaveData save = SaveData::zeroed();
  std::vector<std::uint8_t> b(SaveData::kSize);
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(k * 13 + 7);
  b[0] = 'K', b[1] = 0;
  save.set_bytes(0, b);
  save.set_u8(kLevelByte, 50);
  save.set_u8(kVolumeCounterByte, 1);
  save.set_u8(kParodyByte, 0);
  save.set_u32(SaveData::kPlayTime, 3600);
  return save;
}

void BM_SaveOfALaterVolumesSlotAgainstPlainWrite(benchmark::State& state) {
  const std::array<std::string, 4> names{"SAVEONE", "SAVETWO", "SAVETHREE", "SAVEFOUR"};
  const fs::path card_folder = bench_dir() / "card";
  fs::create_directories(card_folder);
  FolderCard card({card_folder, std::nullopt}, 1, names);
  if (!card.create_save_folder(0)) {
    state.SkipWithError("the save folder could not be made");
    return;
  }
  SaveSys sys;
  sys.volume = 1, sys.mode = 3;
  SaveData save = save_image();
  sys.start(0);
  sys.update(card, save);
  const auto slot_bytes = save.bytes();
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const double one = time_ns([&] {
      sys.slot = 3, sys.request = 12, sys.step = 4;
      sys.update(card, save);
    });
    if (sys.step != 0x101c) state.SkipWithError("the save failed");
    ours += one;
    peer += time_ns([&] { plain_write(bench_dir() / "peer-slot", slot_bytes); });
    ++rounds;
    state.SetIterationTime(one * 1e-9);
  }
  state.counters["save_ms"] = ours * 1e-6 / static_cast<double>(rounds);
  state.counters["peer_ms"] = peer * 1e-6 / static_cast<double>(rounds);
  state.counters["ratio"] = ours / peer;
  state.SetLabel(bench_dir().string());
}
BENCHMARK(BM_SaveOfALaterVolumesSlotAgainstPlainWrite)
    ->UseManualTime()
    ->Iterations(tovel::bench::iterations(50))
    ->Unit(benchmark::kMillisecond);

}  // namespace
