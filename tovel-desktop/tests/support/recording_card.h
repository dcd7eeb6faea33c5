#pragma once
// A card in memory for the save machine's tests: it answers from the directories and
// slots it holds, records every call as a line ("write_slot 0 3 36228") and fails the
// operations named in `failing`.
//
//   testing::RecordingCard card;
//   card.directories[1] = Bytes(336, 0);
//   card.failing = {"write_directory"};
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tovel/desktop/card_access.h"

namespace tovel::desktop::testing {

class RecordingCard final : public CardAccess {
 public:
  using Bytes = std::vector<std::uint8_t>;

  std::array<std::uint8_t, 2> states{kReady, kNoCard};  // card_state's answer per port
  std::uint32_t volume_number = 1;                       // the running volume's, for writes
  std::map<std::uint32_t, Bytes> directories;            // by volume number
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> slots;  // by (volume number, slot)
  bool card_checks = true;
  std::set<std::string> failing;
  std::vector<std::string> calls;

  std::uint8_t card_state(std::uint32_t port) override;
  std::optional<Bytes> read_directory(std::uint32_t port, std::uint32_t volume_number) override;
  bool write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) override;
  bool write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) override;
  bool check_card(std::uint32_t port) override;
  bool create_save_folder(std::uint32_t port) override;
  std::optional<Bytes> read_slot(std::uint32_t port, std::uint32_t slot, std::uint32_t volume_number,
                                 std::size_t min_length) override;

 private:
  bool fails(const std::string& op) const { return failing.contains(op); }
};

}  // namespace tovel::desktop::testing
