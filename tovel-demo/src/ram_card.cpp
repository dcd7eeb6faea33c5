// The in-memory card: port 0 holds it, an unformatted card answers "no save folder" and
// refuses every slot and directory access until it is formatted.
#include "tovel/demo/ram_card.h"

#include <algorithm>

namespace tovel::demo {

// The slots get their full size at once, but the port functions refuse them until
// create_save_folder sets `formatted`.
RamCard::RamCard(std::size_t size) : slot_size(size) {
  for (auto& s : slots) s.assign(size, 0);
}

std::uint8_t RamCard::card_state(std::uint32_t port) {
  if (port != 0) return kNoCard;
  return formatted ? kReady : kNoFolder;
}

std::optional<std::vector<std::uint8_t>> RamCard::read_directory(std::uint32_t port, std::uint32_t) {
  if (port != 0 || !formatted) return std::nullopt;
  return std::vector<std::uint8_t>(header.begin(), header.end());
}

// A directory shorter than the header is refused whole; from a longer one just the header's length
// is kept.
bool RamCard::write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) {
  if (port != 0 || !formatted || directory.size() < header.size()) return false;
  std::copy_n(directory.begin(), header.size(), header.begin());
  return true;
}

bool RamCard::write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) {
  if (port != 0 || !formatted || slot >= kSlots) return false;
  // The slot takes the length of the bytes given, not slot_size, and later reads are measured
  // against that length.
  slots[slot].assign(bytes.begin(), bytes.end());
  return true;
}

// Formatting again wipes the card: the header and every slot go back to zeros, at slot_size bytes
// each.
bool RamCard::create_save_folder(std::uint32_t port) {
  if (port != 0) return false;
  formatted = 1;
  header.fill(0);
  for (auto& s : slots) s.assign(std::size_t(slot_size), 0);
  return true;
}

std::optional<std::vector<std::uint8_t>> RamCard::read_slot(std::uint32_t port, std::uint32_t slot, std::uint32_t,
                                                            std::size_t length) {
  // A read longer than the slot's contents fails instead of coming back short. The slot number is
  // tested before it is used as an index.
  if (port != 0 || !formatted || slot >= kSlots || slots[slot].size() < length) return std::nullopt;
  return std::vector<std::uint8_t>(slots[slot].begin(), slots[slot].begin() + std::ptrdiff_t(length));
}

}  // namespace tovel::demo
