#pragma once
// The volume's special areas by code, as the event hosts' story-area instructions and the
// gate's announcements know them: the keyword ids of the three words, the server value
// and the key items a protected area takes when it is opened.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace tovel {

struct AreaTable;
struct EventArea;

namespace event {
struct StoryAreaEntry;
}

struct SpecialAreaEntry {
  struct KeyItem {
    std::uint16_t id = 0;
    std::uint32_t count = 0;  // 0 marks an unused pair
    bool operator==(const KeyItem&) const = default;
  };
  std::int16_t code = 0;
  // The word id of each keyword, when its name is a keyword of that word position.
  std::array<std::optional<std::int32_t>, 3> words{};
  std::int32_t value = 0;  // the server the area lies on
  std::array<KeyItem, 4> key_items{};
  bool operator==(const SpecialAreaEntry&) const = default;
};

// The key-item pairs of an event-area row: the four pairs of row words the area lookups
// leave unread (value_8 and value_9, then value_11 to value_16), an id in the low half of
// the first word and the count in the second.
std::array<SpecialAreaEntry::KeyItem, 4> key_items_of(const EventArea& row);

// How many rows of the second special-area list the console searched: one fewer when the
// first list is empty.
std::size_t special_area_limit(const AreaTable& table);

class SpecialAreaIndex {
 public:
  // The table's second special-area list, up to the console's search limit; the first
  // row of a code wins and codes outside 16 bits are left out.
  static SpecialAreaIndex build(const AreaTable& table);

  const SpecialAreaEntry* find(std::int16_t code) const;
  std::size_t size() const { return entries_.size(); }
  const std::unordered_map<std::int16_t, SpecialAreaEntry>& entries() const { return entries_; }

 private:
  std::unordered_map<std::int16_t, SpecialAreaEntry> entries_;
};

// The row as the event scripts' story-area instructions see it.
event::StoryAreaEntry story_area_entry(const SpecialAreaEntry& row);

}  // namespace tovel
