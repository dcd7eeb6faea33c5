#pragma once
// What a field UI frame hands the area host, and the work a menu leaves for the next
// frame. The events carry the kinds this state's own entry points push; the menus' own
// payloads join them with the menus.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tovel::battle::item {
struct ItemStep;
}

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;

// Kinds the state itself pushes.
namespace event_kind {
inline constexpr std::uint64_t kSound = 2, kWorldNoise = 4, kPause = 5, kResume = 6, kHold = 8, kConfirm = 9,
                                kVoice = 10, kMenuOpen = 11, kNoPartner = 12, kPartner = 13, kItemUse = 15,
                                kChatText = 19, kTurn = 21, kFade = 23, kDim = 52, kUnknownMenu = 53,
                                kCommand = 54, kRecord = 58, kKeyItemUse = 59;
}

// Whether an event of that kind is an item use the drain takes while the queue waits.
inline bool is_item_use(std::uint64_t kind) { return kind == event_kind::kItemUse || kind == event_kind::kKeyItemUse;
}

struct FieldUiEvent {
  std::uint64_t kind = 0;
  std::int32_t a = 0;  // the kind's first number or byte
  std::int32_t b = 0;
  std::int32_t c = 0, d = 0;  // kinds 4, 47, 59 and 66: the further numbers
  // Kind 58's 16-byte record is a to d, each word's bytes from the lowest.
  float level = 0;            // kind 52: the dim level, 0 to 1
  std::optional<Bytes> text;  // kind 19: the chat line; kind 1: the cover stream's palette, when it has one
  // Kind 54: a step of an item's use for the running world, passed on unread. Shared, so
  // an event stays a plain value; the step goes with the last copy of its event.
  std::shared_ptr<const battle::item::ItemStep> step;
  bool operator==(const FieldUiEvent&) const = default;
};

// The kind-54 event that hands the step to the host.
FieldUiEvent item_step_event(battle::item::ItemStep step);

// A menu's leftover work: the payload (byte 0 the tag: 9 to 25 are step kinds 0 to 16,
// 0 to 8 a record of step kind 9), the completion flag and the reset byte. A record of
// tag 0 is a menu's close: byte 1 the paused flag, then the closing menu's own 56 bytes,
// whose bytes 6 and 7 (payload bytes 8 and 9) are its action and argument bytes and
// whose talk and trade records start at payload bytes 12 and 16.
struct MenuStep {
  static constexpr std::uint8_t kFirstTag = 9;
  static constexpr std::uint8_t kFade = 10;  // the fade's continuation
  static constexpr std::size_t kCloseBytes = 56;
  static constexpr std::size_t kPayloadBytes = 2 + kCloseBytes;

  std::array<std::uint8_t, kPayloadBytes> payload{};
  std::uint8_t complete = 0;
  std::uint8_t reset = 0;

  // A step of that kind with the 64-bit word at bytes 4 to 11.
  static MenuStep make(std::uint8_t kind, std::uint64_t word = 0, std::uint8_t b1 = 0);
  std::uint8_t kind() const { return payload[0] >= kFirstTag ? std::uint8_t(payload[0] - kFirstTag) : 9; }
  std::uint8_t b1() const { return payload[1]; }
  std::uint64_t word() const;
  // A close (tag 0) with the paused flag and the closing menu's bytes.
  static MenuStep close(bool paused, std::span<const std::uint8_t, kCloseBytes> bytes);
  bool operator==(const MenuStep&) const = default;
};

}  // namespace tovel::fieldui
