// Enemy lists made of the input (their words, following words and addresses) read as an
// encounter group in every volume and searched word by word, and a party-chat line of the
// input expanded with names of the input: no crash or undefined behaviour, every read
// ends inside the lists, and a chat line never grows past its cut by more than a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "input_reader.h"
#include "tovel/battle/party.h"
#include "tovel/data/battle_rules.h"

namespace {

using namespace tovel;

using fuzzing::Reader;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{{data, size}};
  std::vector<battle_rules::EnemyList> lists(1 + r.byte() % 3);
  for (auto& row : lists) {
    for (auto& g : row) {
      g.words.resize(r.byte() % 6);
      for (auto& w : g.words) w = r.word();
      g.following.resize(r.byte() % 4);
      for (auto& w : g.following) w = r.word();
      // Addresses near each other, so searches cross from list to list.
      g.address = static_cast<std::int32_t>(0x1000u + 4u * (r.byte() % 64));
    }
  }
  const auto row = static_cast<std::int32_t>(r.byte() % 5) - 1;
  const auto group = static_cast<std::int32_t>(r.byte() % 9) - 1;
  const auto start = static_cast<std::int32_t>(r.word());
  const auto count = static_cast<std::int32_t>(r.byte() % 40) - 4;
  for (std::uint8_t volume = 0; volume < 4; ++volume) {
    const auto foes = battle_rules::encounter_foes(volume, lists, row, group, start, count);
    if (foes.size() > static_cast<std::size_t>(count < 0 ? 0 : count)) std::abort();
  }
  (void)battle_rules::enemy_list_word(lists, row, group, start);
  (void)battle_rules::enemy_list_group(lists, row, group);

  // The rest: a name, a second name's presence, a filler, then the line.
  const std::span<const std::uint8_t> rest = r.data.subspan(std::min(r.at, size));
  const std::size_t cut = rest.empty() ? 0 : rest[0] % (rest.size() + 1);
  const std::span<const std::uint8_t> name = rest.subspan(0, cut);
  const std::span<const std::uint8_t> line = rest.subspan(cut);
  const std::uint8_t flags = rest.empty() ? 0 : rest.back();
  const auto opt = [&](int bit) { return (flags >> bit) & 1 ? std::optional(name) : std::nullopt; };
  const battle::Bytes out = battle::chat_expand(line, name, opt(0), opt(1), opt(2), name.first(name.size() / 2));
  if (out.size() > 79 + name.size()) std::abort();
  return 0;
}
