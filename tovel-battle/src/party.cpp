#include "tovel/battle/party.h"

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

}  // namespace

std::vector<Slot> party_chain(const EntryChains& chains, std::size_t chain) {
  std::vector<Slot> out;
  if (chain >= chains.chains.size()) return out;
  std::optional<Slot> at = chains.chains[chain].head;
  const std::size_t nodes = chains.nodes.size();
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
