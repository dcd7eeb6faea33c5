// The codex built over arbitrary group files read through the checked store (seeds: a
// small volume's five files in corpus/build_fuzz). The input is five u32 lengths and the
// files one after another (Battle, FieldUi, NewGame, LoadDisp, World; the last takes the
// rest). A build either gives records or fails with one of the store's texts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovel/codex/codex.h"

namespace {

using tovel::store::Group;

constexpr std::array<Group, 5> kGroups = {Group::Battle, Group::FieldUi, Group::NewGame, Group::LoadDisp,
                                          Group::World};

void expect_store_text(const std::string& message) {
  for (const Group g : kGroups) {
    const std::string head = std::string(".murk//Saltwhirl's ") + std::string(tovel::store::group_name(g)) + ": ";
    if (message.starts_with(head)) return;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::vector<std::uint8_t>, 5> files;
  std::size_t at = 20;
  if (size < at) return 0;
  for (std::size_t g = 0; g < files.size(); ++g) {
    std::size_t length = size - at;
    if (g + 1 < files.size()) {
      const std::uint32_t asked = std::uint32_t{data[4 * g]} | std::uint32_t{data[4 * g + 1]} << 8 |
                                  std::uint32_t{data[4 * g + 2]} << 16 | std::uint32_t{data[4 * g + 3]} << 24;
      if (asked < length) length = asked;
    }
    files[g].assign(data + at, data + at + length);
    at += length;
  }
  tovel::store::Store store("/nonexistent");
  store.set_byte_source([&](tovel::Volume, Group group) -> tovel::store::GroupBytes {
    for (std::size_t g = 0; g < kGroups.size(); ++g)
      if (kGroups[g] == group) return files[g];
    return std::unexpected(std::string("no such group file"));
  });
  auto codex = tovel::codex::Codex::build(store, tovel::Volume::from_index(0));
  if (!codex) {
    expect_store_text(codex.error());
    return 0;
  }
  if (!std::is_sorted(codex->items.begin(), codex->items.end(),
                      [](const auto& a, const auto& b) { return a.key < b.key; }))
    std::abort();
  for (const auto& item : codex->items)
    if (codex->item(item.key) == nullptr) std::abort();
  for (std::size_t i = 1; i < codex->traders.size(); ++i)
    if (codex->traders[i - 1].id > codex->traders[i].id) std::abort();
  return 0;
}
