#pragma once
// What the area's passes over the world's notices leave with the field UI beyond its
// menu words: the window word, the marks over characters, the notice card, the lines and
// messages posted to it, and the frame's markers. The field UI keeps each as it is
// given; of them its own draws show only the lines (as chat balloons).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {

// A mark over a character: frames left (0: free), the mark's value and the character's
// code (top byte its kind, low 24 bits its id).
struct MarkTimer {
  std::int32_t frames = 0;
  std::int32_t value = 0;
  std::uint32_t code = 0;
  bool operator==(const MarkTimer&) const = default;
};
inline constexpr std::size_t kMarkTimers = 12;
// A new mark shows for two seconds.
inline constexpr std::int32_t kMarkFrames = 60;

struct NoticeWords {
  std::int32_t window_word = 0;
  std::array<MarkTimer, kMarkTimers> marks{};
  // The card a notice asked for, refilled by the area every frame while it is asked for.
  std::optional<CharaView> card_slot;
  // Messages posted for a character, by its code, in order.
  std::vector<std::uint32_t> messages;
  // How often the slot words were cleared.
  std::uint32_t slot_word_clears = 0;
  // The frame's markers: number texts over characters.
  std::vector<SprRecord> markers;
};

}  // namespace tovel::fieldui
