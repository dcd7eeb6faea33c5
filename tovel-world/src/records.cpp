/*
 * Packs a character reference into one 32-bit event word and unpacks it again, with the kind in
 * the top byte and the value in the low 24 bits, and compares two references by the part their
 * kind uses. The two conversions mirror each other, so a kind added to one switch has to be added
 * to the other.
 */
#include "tovel/world/records.h"

namespace tovel::world {

std::optional<CharRef> CharRef::from_event_code(std::uint32_t code) {
  const std::uint32_t value = code & 0xFFFFFFu;
  switch (code >> 24) {
    case 1: return member(static_cast<std::int32_t>(value & 0xFFFFu));
    case 2: return scene(value);
    case 3: return ride();
    // The low half is read as signed, so 0x0400FFFF gives object -1.
    case 4: return object(static_cast<std::int16_t>(value & 0xFFFFu));
    case 5: return npc(static_cast<std::int32_t>(value));
    default: return std::nullopt;
  }
}

std::optional<std::uint32_t> CharRef::event_code() const {
  auto code = [](std::uint32_t kind, std::uint64_t value, std::uint32_t mask) {
    return (kind << 24) | (static_cast<std::uint32_t>(value) & mask);
  };
  switch (tag_) {
    case CharTag::Member: return code(1, payload_, 0xFFFFu);
    case CharTag::Scene: return code(2, payload_, 0xFFFFFFu);
    case CharTag::Ride: return code(3, 0, 0);
    case CharTag::Object: return code(4, payload_, 0xFFFFu);
    case CharTag::Npc: return code(5, payload_, 0xFFFFFFu);
    case CharTag::None: break;
  }
  return std::nullopt;
}

bool CharRef::same_target(const CharRef& a, const CharRef& b) {
  if (a.tag_ != b.tag_) return false;
  switch (a.tag_) {
    case CharTag::Member:
    case CharTag::Npc: return a.id() == b.id();
    case CharTag::Scene: return a.slot() == b.slot();
    case CharTag::Object: return a.number() == b.number();
    case CharTag::Ride: return true;
    // Two empty references do not match, so an unset target is not the same as another unset one.
    case CharTag::None: return false;
  }
  return false;
}

}  // namespace tovel::world
