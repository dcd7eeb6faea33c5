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

// The seven operations in the desktop's slot order.
class CardAccess {
 public:
  static constexpr std::uint8_t kFolderExists = 0, kNoCard = 1, kNoFolder = 5;
  static constexpr std::size_t kCardFileBytes = 336;

  virtual ~CardAccess() = default;
  // 0: kFolderExists, kNoCard or kNoFolder.
  virtual std::uint8_t status(std::uint32_t card) = 0;
  // 1: the card's 336-byte file (at most that many bytes kept).
  virtual std::optional<std::vector<std::uint8_t>> read_file(std::uint32_t card) = 0;
  // 2.
  virtual bool write_file(std::uint32_t card, std::span<const std::uint8_t> bytes) = 0;
  // 3: save slot 0 to 11.
  virtual bool write_slot(std::uint32_t card, std::uint32_t slot, std::span<const std::uint8_t> bytes) = 0;
  // 4: card 0 or 1.
  virtual bool present(std::uint32_t card) = 0;
  // 5: the save folder with its twelve empty slot files and a zeroed 336-byte file.
  virtual bool create_folder(std::uint32_t card) = 0;
  // 6: a slot's bytes when it holds at least `min_length`.
  virtual std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t card, std::uint32_t slot,
                                                             std::size_t min_length) = 0;
};

// The access of a desktop that was never given a card: no state, nothing to release.
class NoCard final : public CardAccess {
 public:
  std::uint8_t status(std::uint32_t) override { return kNoCard; }
  std::optional<std::vector<std::uint8_t>> read_file(std::uint32_t) override { return std::nullopt; }
  bool write_file(std::uint32_t, std::span<const std::uint8_t>) override { return false; }
  bool write_slot(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override { return false; }
  bool present(std::uint32_t) override { return false; }
  bool create_folder(std::uint32_t) override { return false; }
  std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t, std::uint32_t, std::size_t) override {
    return std::nullopt;
  }
};

// For each volume number (0 = volume 1) its save folder from that volume's own Title
// group, without its leading "/"; empty for a number past the table or the series.
std::vector<std::string_view> card_dir_names(std::span<const std::uint8_t> volumes);

}  // namespace tovel::desktop
