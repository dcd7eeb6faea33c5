#pragma once
// The desktop's way to the player's memory cards, the access it holds until the game's
// desktop scene installs the real one (every answer "no card"), and each volume's save
// folder name as the card import looks for it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovel::desktop {

// The seven operations in the desktop's slot order. A port is 0 or 1; a volume number is
// the volume index + 1, as the console game counts its save folders.
class CardAccess {
 public:
  static constexpr std::uint8_t kReady = 0, kNoCard = 1, kNoFolder = 5;
  static constexpr std::size_t kDirectoryBytes = 336;

  virtual ~CardAccess() = default;
  // 0: kReady, kNoCard, kNoFolder or a further state 2 to 4.
  virtual std::uint8_t card_state(std::uint32_t port) = 0;
  // 1: the directory file of that volume (a host may give any length).
  virtual std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t port, std::uint32_t volume_number) = 0;
  // 2: the running volume's 336 directory bytes.
  virtual bool write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) = 0;
  // 3: a slot file (0 to 11) of the running volume.
  virtual bool write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) = 0;
  // 4.
  virtual bool check_card(std::uint32_t port) = 0;
  // 5: the running volume's save folder with its twelve empty slot files and a zeroed
  // directory file.
  virtual bool create_save_folder(std::uint32_t port) = 0;
  // 6: a slot file of that volume when it holds at least `min_length` bytes.
  virtual std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t port, std::uint32_t slot,
                                                             std::uint32_t volume_number, std::size_t min_length) = 0;
};

// The access of a desktop that was never given a card: no state, nothing to release.
class NoCard final : public CardAccess {
 public:
  std::uint8_t card_state(std::uint32_t) override { return kNoCard; }
  std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  bool write_directory(std::uint32_t, std::span<const std::uint8_t>) override { return false; }
  bool write_slot(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override { return false; }
  bool check_card(std::uint32_t) override { return false; }
  bool create_save_folder(std::uint32_t) override { return false; }
  std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t, std::uint32_t, std::uint32_t,
                                                     std::size_t) override {
    return std::nullopt;
  }
};

// For each volume number (0 = volume 1) its save folder from that volume's own Title
// group, without its leading "/"; empty for a number past the table or the series.
std::vector<std::string_view> card_dir_names(std::span<const std::uint8_t> volumes);

}  // namespace tovel::desktop
