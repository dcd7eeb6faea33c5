/*
 * Answers card calls from maps in memory. A call is logged before its outcome is decided, so a
 * refused one shows in the list too. Writes go under volume_number, while reads use the number
 * they are given, so a write is read back only with the matching number. The port is logged and
 * picks a state, but it does not select storage.
 */
#include "recording_card.h"

#include <fmt/format.h>

namespace tovel::desktop::testing {

std::uint8_t RecordingCard::card_state(std::uint32_t port) {
  calls.push_back(fmt::format("card_state {}", port));
  return port < states.size() ? states[port] : kNoCard;
}

std::optional<RecordingCard::Bytes> RecordingCard::read_directory(std::uint32_t port, std::uint32_t number) {
  calls.push_back(fmt::format("read_directory {} {}", port, number));
  auto it = directories.find(number);
  if (fails("read_directory") || it == directories.end()) return std::nullopt;
  return it->second;
}

bool RecordingCard::write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) {
  calls.push_back(fmt::format("write_directory {} {}", port, directory.size()));
  // A refused write leaves the stored directory as it was.
  if (fails("write_directory")) return false;
  directories[volume_number].assign(directory.begin(), directory.end());
  return true;
}

bool RecordingCard::write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) {
  calls.push_back(fmt::format("write_slot {} {} {}", port, slot, bytes.size()));
  if (fails("write_slot")) return false;
  slots[{volume_number, slot}].assign(bytes.begin(), bytes.end());
  return true;
}

bool RecordingCard::check_card(std::uint32_t port) {
  calls.push_back(fmt::format("check_card {}", port));
  return card_checks && !fails("check_card");
}

bool RecordingCard::create_save_folder(std::uint32_t port) {
  calls.push_back(fmt::format("create_save_folder {}", port));
  if (fails("create_save_folder")) return false;
  directories[volume_number] = Bytes(kDirectoryBytes, 0);
  // The slot size depends on the volume, 34096 bytes for number 1 and 36228 for the others; slots
  // 0 to 11 lose what they held.
  const std::size_t size = volume_number == 1 ? 34096 : 36228;
  for (std::uint32_t i = 0; i < 12; ++i) slots[{volume_number, i}] = Bytes(size, 0);
  return true;
}

std::optional<RecordingCard::Bytes> RecordingCard::read_slot(std::uint32_t port, std::uint32_t slot,
                                                             std::uint32_t number, std::size_t min_length) {
  calls.push_back(fmt::format("read_slot {} {} {} {}", port, slot, number, min_length));
  auto it = slots.find({number, slot});
  // A slot that is too short reads as absent: 34096 stored bytes do not meet a min_length of
  // 36228.
  if (fails("read_slot") || it == slots.end() || it->second.size() < min_length) return std::nullopt;
  return it->second;
}

}  // namespace tovel::desktop::testing
