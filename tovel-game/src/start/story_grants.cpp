/*
 * Adjusts the event marks and key items of a save to a point in the story. grant_passed_events
 * replays the fixed effects of earlier events, which both add and take items, while
 * give_needed_key_items raises the items to the counts that event n and the keys from story_keys
 * ask for. The raising belongs after the replay, which could otherwise take items away again. Both
 * write straight into the save and find their item lists through the same index.
 */
#include <algorithm>
#include <array>

#include "tovel/data/savedata.h"
#include "tovel/event/script.h"
#include "tovel/event/state.h"
#include "tovel/game/special_areas.h"
#include "tovel/game/story_start.h"

namespace tovel {
namespace {

namespace state = event::state;

constexpr std::int16_t kKeyKind = 15;
// The save's five words of event marks.
constexpr std::size_t kMarks = 0x65C8, kMarkWords = 5;

// The value is a key item in one table and a mark in the other. Event 18 is in both: it sets mark
// 19 and gives item 13.
struct Grant {
  std::uint32_t event;
  std::int32_t value;
};
constexpr Grant kKeyItemOf[] = {{17, 12}, {18, 13}, {21, 15}, {24, 16}};
constexpr Grant kMarkOf[] = {{18, 19}, {25, 23}, {30, 27}};

std::optional<std::int32_t> granted(std::span<const Grant> table, std::uint32_t event) {
  const auto at = std::ranges::find(table, event, &Grant::event);
  return at == table.end() ? std::nullopt : std::optional(at->value);
}

// An id past the table counts as none held, so the bytes behind the table are not read as a count.
std::uint32_t held(const SaveData& save, std::uint16_t id) {
  if (id >= state::kKeyItemCount) return 0;
  return save.u8_at(state::kKeyItems + id);
}

void set_mark(SaveData& save, std::int32_t mark) {
  const auto at = event::bit_position(mark);
  if (!at) return;
  // The word is read first and the new bit joined to it, so marks already set in it stay.
  const std::uint32_t word = state::u32_in(save, kMarks, kMarkWords, at->word).value_or(0);
  state::write_u32_in(save, kMarks, kMarkWords, at->word, word | at->mask);
}

// Capped before narrowing: 40000 would otherwise turn into -25536.
std::int16_t count16(std::uint32_t n) { return static_cast<std::int16_t>(std::min<std::uint32_t>(n, 32767)); }

}  // namespace

// Gathers the keys a script refers to, from three instruction types and one kind of condition. The
// size tests skip entries too short to hold a key, and a null script gives an empty list.
std::vector<std::uint16_t> story_keys(const event::ScriptEvent* script) {
  std::vector<std::uint16_t> keys;
  if (!script) return keys;
  for (const event::ScriptBlock& block : script->blocks) {
    for (const event::ScriptInstruction& in : block.instructions) {
      const std::span<const std::uint16_t> w = in.fields();
      if ((in.type == 6 || in.type == 7) && w.size() >= 2) keys.push_back(w[1]);
      if (in.type == 4 && w.size() >= 3 && (w[0] == 1 || w[0] == 2)) keys.push_back(w[2]);
    }
    for (const event::ScriptCondition& c : block.conditions) {
      const std::span<const std::uint16_t> w = c.fields();
      if (c.kind == 11 && !w.empty()) keys.push_back(w[0]);
    }
  }
  // unique drops only equal neighbours, so the sort has to come first.
  std::ranges::sort(keys);
  keys.erase(std::ranges::unique(keys).begin(), keys.end());
  return keys;
}

// Handles events in the order given and skips those numbered n or higher: with n at 20, event 18
// counts and 21 does not. An event listed twice gives its item twice.
void grant_passed_events(SaveData& save, std::span<const std::uint32_t> events, std::uint32_t n,
                         const SpecialAreaIndex& key_items) {
  for (const std::uint32_t s : events) {
    if (s >= n) continue;
    if (const auto mark = granted(kMarkOf, s)) {
      set_mark(save, *mark);
      if (const SpecialAreaEntry* row = key_items.find(static_cast<std::int16_t>(*mark)))
        for (const SpecialAreaEntry::KeyItem& k : row->key_items)
          if (k.count != 0) state::take_item(save, 0, kKeyKind, static_cast<std::int16_t>(k.id), count16(k.count));
    }
    if (const auto item = granted(kKeyItemOf, s)) state::add_item(save, 0, kKeyKind, static_cast<std::int16_t>(*item), 1);
  }
}

void give_needed_key_items(SaveData& save, std::uint32_t n, std::span<const std::uint16_t> keys,
                           const SpecialAreaIndex& key_items) {
  std::vector<std::int32_t> order;
  // The mark of event n goes ahead of the script's keys; the done list then skips a key that comes
  // up again.
  if (const auto mark = granted(kMarkOf, n)) order.push_back(*mark);
  order.insert(order.end(), keys.begin(), keys.end());
  std::vector<std::int32_t> done;
  for (const std::int32_t key : order) {
    if (std::ranges::find(done, key) != done.end()) continue;
    done.push_back(key);
    const SpecialAreaEntry* row = key_items.find(static_cast<std::int16_t>(key));
    if (!row) continue;
    for (const SpecialAreaEntry::KeyItem& k : row->key_items) {
      if (k.count == 0) continue;
      const std::uint32_t have = held(save, k.id);
      // Adds only what is missing: 3 needed with 1 held adds 2. The test also keeps the
      // subtraction from going below zero.
      if (k.count > have) state::add_item(save, 0, kKeyKind, static_cast<std::int16_t>(k.id), count16(k.count - have));
    }
  }
}

}  // namespace tovel
