/*
 * Answers questions about the party and prepares its text: whether the whole party is down, where
 * a character stands in it, which slots are linked into one entry chain, what a character is
 * called and how a chat line reads with its codes filled in. It also backs the entry ground's cell
 * and height lookups. The functions keep no state of their own; they read the scene, tables and
 * save data handed to them.
 */
#include "tovel/battle/party.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

// Chat lines fit the console's 80-byte buffer with its terminator.
constexpr std::size_t kChatLimit = 79;

void copy_text(Bytes& out, ByteView text) {
  for (const std::uint8_t b : text) {
    if (b == 0) break;
    out.push_back(b);
  }
}

// The states that do not count as down.
constexpr std::uint16_t kActiveState = 0;
constexpr std::uint16_t kRevivingState = 5;

}  // namespace

// Empty places are skipped, so `count` must equal the occupied places for this to come true. With
// no members and a count of 0 the answer is true.
bool Party::all_down(const Scene& scene) const {
  std::uint32_t down = 0;
  for (const std::optional<Slot>& m : members) {
    if (!m) continue;
    const std::uint16_t state = scene.at(*m).state;
    if (state != kActiveState && state != kRevivingState) ++down;
  }
  return down == count;
}

std::int32_t Party::position_of(std::uint16_t char_id) const {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == std::uint32_t{char_id}) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Cells lie row by row, kSide to a row. The index is worked out in 64 bits so that a huge row
// cannot wrap round into range before the check.
std::uint8_t EntryGround::cell_attr(std::uint32_t row, std::uint32_t column) const {
  const std::span<const std::uint8_t> cells = occupancy(field_);
  const std::uint64_t index = std::uint64_t{row} * kSide + column;
  if (index >= cells.size()) {
    tovel::fatal(fmt::format("attribute cell {} past the field's {} cells", index, cells.size()));
  }
  return cells[static_cast<std::size_t>(index)];
}

std::optional<std::uint32_t> EntryGround::height_at(std::uint32_t x, std::uint32_t y) const {
  return FieldMap::height_at(field_, x, y);
}

// With three nodes, of which 0 and 1 link to each other, the answer is 0, 1, 0, 1: the stop test
// lets one slot through past the node count.
std::vector<Slot> party_chain(const EntryChains& chains, std::size_t chain) {
  std::vector<Slot> out;
  if (chain >= chains.chains.size()) return out;
  std::optional<Slot> at = chains.chains[chain].head;
  const std::size_t nodes = chains.nodes.size();
  // Room for the slots the chain counts, at most one past the nodes, in one allocation.
  const std::int32_t count = chains.chains[chain].count;
  if (at && count > 0) out.reserve(std::min(static_cast<std::size_t>(count), nodes + 1));
  while (at) {
    const Slot slot = *at;
    // A link that loops (or points past the nodes) cannot hold the frame.
    const bool stop = slot >= nodes || out.size() >= nodes;
    out.push_back(slot);
    if (stop) break;
    at = chains.nodes[slot].next;
  }
  return out;
}

Bytes chara_name(const Tables& tables, const SaveData& save, const Scene& scene, Slot slot) {
  if (slot >= scene.slots.size()) return {};
  const Param* member = scene.slots[slot].member();
  if (member == nullptr) return {};
  const auto index = static_cast<std::uint16_t>(member->head.char_id);
  if (index == 0) {
    const auto name = save.character_name();
    return Bytes(name.begin(), name.end());
  }
  if (index <= 32767 && index < tables.chars.size()) return tables.chars[index].first;
  return {};
}

Bytes chat_expand(ByteView line, ByteView text0, std::optional<ByteView> text1, std::optional<ByteView> text_a,
                  std::optional<ByteView> text_b, ByteView filler) {
  Bytes out;
  for (std::size_t i = 0; i < line.size() && line[i] != 0; ++i) {
    if (line[i] != '#') {
      out.push_back(line[i]);
    } else {
      // A '#' takes the next byte as its code; a '#' at the very end, or an unknown code, ends the
      // line there. With text0 "Abe", "#0 hits" becomes "Abe hits".
      if (i + 1 >= line.size()) break;
      const std::uint8_t code = line[++i];
      if (code == '0') copy_text(out, text0);
      else if (code == '1') copy_text(out, text1.value_or(text0));
      else if (code == 'a') copy_text(out, text_a.value_or(filler));
      else if (code == 'b') copy_text(out, text_b.value_or(filler));
      else break;
    }
    if (out.size() >= kChatLimit) break;
  }
  return out;
}

}  // namespace tovel::battle
