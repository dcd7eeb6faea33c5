#pragma once
// The rows of the desktop's audio screen: the Desktop group's movies with their texts
// already in Shift-JIS, which is what the game font draws.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/desktop_tables.h"

namespace tovel::desktop {

struct AudioListEntry {
  std::vector<std::uint8_t> name;  // empty for a row without one
  std::vector<std::uint8_t> first_text, second_text;
  std::int32_t value = 0;
  bool operator==(const AudioListEntry&) const = default;
};

// One entry per row in table order; texts after a row's second are not shown.
std::vector<AudioListEntry> audio_list_entries(std::span<const StreamRow> rows);

}  // namespace tovel::desktop
