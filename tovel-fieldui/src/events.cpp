/*
 * Builds two things for the field UI: a command event that shares ownership of an item step, and
 * menu steps packed into a byte payload whose first byte is the tag.
 */
#include "tovel/fieldui/events.h"

#include <algorithm>

#include "tovel/battle/item.h"

namespace tovel::fieldui {

FieldUiEvent item_step_event(battle::item::ItemStep step) {
  FieldUiEvent e{.kind = event_kind::kCommand};
  e.step = std::make_shared<const battle::item::ItemStep>(std::move(step));
  return e;
}

MenuStep MenuStep::make(std::uint8_t kind, std::uint64_t word, std::uint8_t b1) {
  MenuStep s;
  s.payload[0] = static_cast<std::uint8_t>(kFirstTag + kind);
  s.payload[1] = b1;
  // The word goes low byte first into bytes 4 to 11, so 0x0102 stores 2, then 1; word() reads back
  // the same layout.
  for (int i = 0; i < 8; ++i) s.payload[4 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  return s;
}

MenuStep MenuStep::close(bool paused, std::span<const std::uint8_t, kCloseBytes> bytes) {
  MenuStep s;
  s.payload[0] = 0;
  s.payload[1] = paused ? 1 : 0;
  std::copy(bytes.begin(), bytes.end(), s.payload.begin() + 2);
  return s;
}

std::uint64_t MenuStep::word() const {
  std::uint64_t w = 0;
  for (int i = 0; i < 8; ++i) w |= std::uint64_t{payload[4 + i]} << (8 * i);
  return w;
}

}  // namespace tovel::fieldui
