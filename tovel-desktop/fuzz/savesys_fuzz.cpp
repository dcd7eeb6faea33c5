// Directory and slot bytes from a card in memory through the save machine's readers: the
// directory's validation, every record's parse and a load of the chosen slot with its
// record's checksum. No crash, no sanitizer report, and a slot that fails leaves the
// image as it was.
//
// Input: byte 0 the volume index (low two bits) and the slot (the rest, clamped), bytes
// 1-2 the directory's length (little-endian, at most the bytes that follow); then the
// directory's bytes and, after them, the slot file's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tovel/desktop/savesys.h"

namespace {

using namespace tovel;
using namespace tovel::desktop;
using Bytes = std::vector<std::uint8_t>;

// One port with one volume's directory and one slot; every write succeeds.
class MemoryCard final : public CardAccess {
 public:
  Bytes directory, slot;
  std::uint32_t number = 1, slot_index = 0;

  std::uint8_t card_state(std::uint32_t port) override { return port == 0 ? kReady : kNoCard; }
  std::optional<Bytes> read_directory(std::uint32_t port, std::uint32_t n) override {
    if (port != 0 || n != number) return std::nullopt;
    return directory;
  }
  bool write_directory(std::uint32_t, std::span<const std::uint8_t>) override { return true; }
  bool write_slot(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override { return true; }
  bool check_card(std::uint32_t) override { return true; }
  bool create_save_folder(std::uint32_t) override { return true; }
  std::optional<Bytes> read_slot(std::uint32_t port, std::uint32_t i, std::uint32_t n, std::size_t min) override {
    if (port != 0 || n != number || i != slot_index || slot.size() < min) return std::nullopt;
    return slot;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t volume = data[0] & 3;
  const std::int32_t slot = (data[0] >> 2) - 2;  // -2 .. 61: the clamp is exercised too
  std::size_t dir_length = std::size_t(data[1]) | std::size_t(data[2]) << 8;
  const std::uint8_t* rest = data + 3;
  const std::size_t left = size - 3;
  if (dir_length > left) dir_length = left;

  MemoryCard card;
  card.number = volume + 1u;
  card.slot_index = static_cast<std::uint32_t>(slot < 0 ? 0 : slot > 11 ? 11 : slot);
  card.directory.assign(rest, rest + dir_length);
  card.slot.assign(rest + dir_length, rest + left);

  SaveSys sys;
  sys.volume = volume;
  sys.mode = SaveSys::kModeLoad;
  sys.start(0);
  SaveData save = SaveData::zeroed();
  sys.update(card, save);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const SlotInfo e = sys.entry(i);
    if (e.used > 1) std::abort();  // only a validated directory is ever kept
  }
  if (dir_length >= kRecordBytes) (void)SlotInfo::parse({rest, dir_length});

  sys.slot = slot;
  const Bytes before(save.bytes().begin(), save.bytes().end());
  sys.load_slot(card, save, volume, sys.entry(sys.clamped_slot()).checksum);
  if (sys.step != 0x2017 && sys.step != 0x1017 && !std::equal(before.begin(), before.end(), save.bytes().begin()))
    std::abort();
  return 0;
}
