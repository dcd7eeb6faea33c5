/*
 * Turns the area table's event rows into an index keyed by 16-bit code, so that a special area can
 * be looked up without scanning the table. Building it resolves each row's three words to keyword
 * ids and packs its key items into four id and count pairs. A found entry can then be converted to
 * the form the event code takes.
 */
#include "tovel/game/special_areas.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "tovel/data/area.h"
#include "tovel/event/state.h"

namespace tovel {
namespace {

// Only the low 16 bits of the id are kept, so 65537 would become 1; a count of -1 would become
// 4294967295.
SpecialAreaEntry::KeyItem pair_of(std::int32_t id, std::int32_t count) {
  return {static_cast<std::uint16_t>(static_cast<std::uint32_t>(id) & 0xFFFFu), static_cast<std::uint32_t>(count)};
}

// The first keyword of that position whose name is the same bytes.
std::optional<std::int32_t> word_id(const AreaTable& table, const std::optional<std::string_view>& name,
                                    std::uint32_t position) {
  // A row without a word and a word with no matching keyword both give an empty id.
  if (!name) return std::nullopt;
  for (const Keyword& k : table.keywords) {
    if (k.position == position && k.word == *name) return k.id;
  }
  return std::nullopt;
}

}  // namespace

// The pairs are not evenly spaced: value_10 lies between the first two and belongs to neither.
std::array<SpecialAreaEntry::KeyItem, 4> key_items_of(const EventArea& row) {
  return {pair_of(row.value_8, row.value_9), pair_of(row.value_11, row.value_12), pair_of(row.value_13, row.value_14),
          pair_of(row.value_15, row.value_16)};
}

std::size_t special_area_limit(const AreaTable& table) { return table.code_areas.empty() ? 126 : 127; }

SpecialAreaIndex SpecialAreaIndex::build(const AreaTable& table) {
  SpecialAreaIndex index;
  const std::size_t limit = std::min(special_area_limit(table), table.event_areas.size());
  for (std::size_t i = 0; i < limit; ++i) {
    const EventArea& row = table.event_areas[i];
    // The console kept the code as a signed word and keyed its areas by 16 bits.
    const auto wide = static_cast<std::int32_t>(row.code);
    // A code outside -32768 to 32767 is skipped, not cut down: 40000 would otherwise land on
    // -25536 and could take another area's key.
    if (wide < std::numeric_limits<std::int16_t>::min() || wide > std::numeric_limits<std::int16_t>::max()) continue;
    const auto code = static_cast<std::int16_t>(wide);
    // With duplicate codes the earliest row wins.
    if (index.entries_.contains(code)) continue;
    SpecialAreaEntry entry;
    entry.code = code;
    // w is both the slot in the entry and the keyword position searched.
    for (std::uint32_t w = 0; w < 3; ++w) entry.words[w] = word_id(table, row.words[w], w);
    entry.value = row.server;
    entry.key_items = key_items_of(row);
    index.entries_.emplace(code, entry);
  }
  return index;
}

// Returns null for an unknown code; otherwise the pointer leads into this index and must not
// outlive it.
const SpecialAreaEntry* SpecialAreaIndex::find(std::int16_t code) const {
  const auto it = entries_.find(code);
  return it == entries_.end() ? nullptr : &it->second;
}

event::StoryAreaEntry story_area_entry(const SpecialAreaEntry& row) {
  event::StoryAreaEntry entry;
  entry.words = row.words;
  entry.server = row.value;
  for (std::size_t i = 0; i < 4; ++i) entry.key_items[i] = {row.key_items[i].id, row.key_items[i].count};
  return entry;
}

}  // namespace tovel
