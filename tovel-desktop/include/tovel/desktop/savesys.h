#pragma once
// The console game's memory-card step machine: it reads a volume's slot directory, checks
// a slot before saving, saves one, loads one back into the running save image, checks the
// card and makes the volume's save folder. It never touches files: every card access goes
// through the CardAccess its owner hands in, and every result is a step code the owner
// shows and answers through SaveSys::answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/data/savedata.h"
#include "tovel/desktop/card_access.h"

namespace tovel::desktop {

// A slot file holds the image's first kSlotBytesVolume1 bytes in volume 1, all of it later.
inline constexpr std::size_t kSlotBytesVolume1 = 34096;
inline constexpr std::size_t kSlotBytesLater = 36228;
inline constexpr std::size_t kSlots = 12;
inline constexpr std::size_t kRecordBytes = 28;
inline constexpr std::size_t kDirectoryBytes = kSlots * kRecordBytes;
static_assert(kDirectoryBytes == CardAccess::kDirectoryBytes);

// The longest play time a record may hold: 999:59:59 in frames.
inline constexpr std::uint32_t kMaxPlayTime = 215999940;

// Offsets of the image the directory records show.
inline constexpr std::size_t kLevelByte = 29846;
inline constexpr std::size_t kVolumeCounterByte = 33834;
inline constexpr std::size_t kParodyByte = 33835;
// The record's name field: at most 17 bytes and their NUL, so it never reaches the checksum.
inline constexpr std::size_t kNameField = 18;
inline constexpr std::size_t kNameBytesMax = kNameField - 1;

using Directory = std::array<std::uint8_t, kDirectoryBytes>;

// The slot size of volume index `volume` (0 = volume 1).
constexpr std::size_t slot_bytes(std::uint32_t volume) { return volume == 0 ? kSlotBytesVolume1 : kSlotBytesLater; }
// The 16-bit byte sum a directory record keeps of its slot file.
std::uint16_t slot_checksum(std::span<const std::uint8_t> bytes);
// Whether all twelve records of the 336 bytes hold either no save or a plausible one.
bool directory_valid(std::span<const std::uint8_t, kDirectoryBytes> directory);
// The character name as a record keeps it: the image's bytes up to their first NUL
// (searched within the volume-1 block), at most kNameBytesMax of them.
std::span<const std::uint8_t> record_name(const SaveData& save);

// One directory record, parsed.
struct SlotInfo {
  std::uint32_t play_time = 0;
  std::array<std::uint8_t, 16> name{};
  std::array<std::uint8_t, 2> name_end{};
  std::uint16_t checksum = 0;
  std::uint8_t used = 0;
  std::uint8_t level = 0;
  std::uint8_t volume_counter = 0;
  std::uint8_t parody = 0;

  // `bytes` starts at a record and holds at least its 28 bytes (fewer is a caller's fault).
  static SlotInfo parse(std::span<const std::uint8_t> bytes);
  bool operator==(const SlotInfo&) const = default;
};

struct SaveSys {
  // Modes: who is working. Any other value saves (the data screen uses 3, the save screen 12).
  static constexpr std::uint32_t kModeLoad = 1, kModePrevious = 2;
  // Bits of a step code above its message number.
  static constexpr std::uint32_t kNotice = 0x1000, kFailure = 0x2000, kQuestion = 0x8000, kWorking = 0x10000;

  Directory directory{};
  Directory previous_directory{};
  std::uint32_t port = 0;
  std::int32_t slot = 0;
  std::uint32_t step = 0;
  std::uint32_t request = 1;
  std::uint32_t mode = 0;
  std::uint8_t volume = 0;
  std::uint8_t active = 0;
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;

  void start(std::uint32_t port);
  void start_previous(std::uint32_t port);
  bool poll(CardAccess& host);
  void process(CardAccess& host, SaveData& save);
  void update(CardAccess& host, SaveData& save);
  void update_title(CardAccess& host, SaveData& save);
  // The player closed the shown notice or answered the shown question (nonzero = yes, the
  // first choice): moves `step` and `request` on and gives the request written (1 where
  // only the step changed). Named apart from the field `step` it moves.
  std::uint32_t answer(std::uint32_t yes);

  std::optional<Directory> read_directory(CardAccess& host, std::uint32_t volume);
  void load_slot(CardAccess& host, SaveData& save, std::uint32_t volume, std::uint16_t checksum);

  SlotInfo entry(std::size_t i) const;
  SlotInfo previous_entry(std::size_t i) const;
  // `slot` within 0..11.
  std::uint32_t clamped_slot() const;

 private:
  void check_before_save(const SaveData& save);
  void save_slot(CardAccess& host, const SaveData& save);
  void create_folder(CardAccess& host);
  void clear_directories();
};

}  // namespace tovel::desktop
