#pragma once
// A memory card held in memory: what the title runs on when the session gives it no
// card folder, and what the tests script. Port 0 holds the card, port 1 is empty. It keeps
// one card image, so every volume number reads the same directory and slots.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/desktop/card_access.h"

namespace tovel::demo {

class RamCard final : public desktop::CardAccess {
 public:
  static constexpr std::size_t kSlots = 12, kDefaultSlotSize = 34096;

  // Twelve zero-filled slots of the size, a zero directory, not formatted.
  explicit RamCard(std::size_t slot_size = kDefaultSlotSize);

  std::uint8_t card_state(std::uint32_t port) override;
  std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t port, std::uint32_t volume_number) override;
  bool write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) override;
  bool write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) override;
  bool check_card(std::uint32_t port) override { return port == 0; }
  bool create_save_folder(std::uint32_t port) override;
  std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t port, std::uint32_t slot,
                                                     std::uint32_t volume_number, std::size_t length) override;

  std::array<std::vector<std::uint8_t>, kSlots> slots;
  std::array<std::uint8_t, kDirectoryBytes> header{};
  std::uint64_t slot_size = kDefaultSlotSize;
  std::uint8_t formatted = 0;
};

}  // namespace tovel::demo
