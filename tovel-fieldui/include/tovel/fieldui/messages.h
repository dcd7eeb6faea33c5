#pragma once
// What the event host and the area host put into the field UI's two message windows (the
// own box and, while an event runs, the slot), and the texts they show.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;

// The event host's message request: up to three pieces, an optional first text with its
// word, the mode byte and the two numbers its kind-10 event carries.
struct MessageRequest {
  std::array<std::optional<Bytes>, 3> pieces;
  std::optional<Bytes> text;
  std::uint32_t word = 0;
  std::uint8_t mode = 0;
  std::uint16_t event_a = 0;
  std::int16_t event_b = 0;
};

// The slot's mode word for a request's mode byte: one byte of 0x20100 per mode, so 0x20100,
// 0x201, 0x2 or 0; its low byte is the slot's message kind.
constexpr std::uint32_t slot_mode_word(std::uint8_t mode) { return 0x20100u >> (8 * (mode & 3u)); }

// What the talk module's special-item step answers: its answer and up to two grants of
// an inventory row and column with a count word.
struct SpecialItemGrant {
  std::int32_t row = 0, column = 0, count = 0;
};
struct SpecialItemAnswer {
  std::int32_t answer = 0;
  std::vector<SpecialItemGrant> grants;
};

}  // namespace tovel::fieldui
