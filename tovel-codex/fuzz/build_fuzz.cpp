// The codex built over arbitrary group files read through the checked store (seeds: a
// small volume's seven files in corpus/build_fuzz). The input is seven u32 lengths and the
// files one after another (Battle, FieldUi, NewGame, LoadDisp, World, Area, Dungeon; the last takes
// the rest). A build either gives records or fails with the store's text for the first group
// that does not decode.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tovel/codex/codex.h"
#include "tovel/data/dungeon.h"

namespace {

using tovel::store::Group;

constexpr std::array<Group, 7> kGroups = {Group::Battle, Group::FieldUi, Group::NewGame, Group::LoadDisp,
                                          Group::World, Group::Area,
                                          Group::Dungeon};

tovel::store::ByteSource files_source(const std::array<std::vector<std::uint8_t>, 7>& files) {
  return [&files](tovel::Volume, Group group) -> tovel::store::GroupBytes {
    for (std::size_t g = 0; g < kGroups.size(); ++g)
      if (kGroups[g] == group) return files[g];
    return std::unexpected(std::string("no such group file"));
  };
}

template <class T>
std::optional<std::string> group_failure(const std::array<std::vector<std::uint8_t>, 7>& files, Group g) {
  tovel::store::Store peer("/nonexistent");
  peer.set_byte_source(files_source(files));
  auto record = peer.group_checked<T>(tovel::Volume::from_index(0), g, &tovel::store::read_group_record<T>);
  if (record) return std::nullopt;
  return record.error();
}

template <class T>
std::optional<std::string> group_of(const std::array<std::vector<std::uint8_t>, 7>& files, Group g,
                                    tovel::store::GroupReader<T> read) {
  tovel::store::Store peer("/nonexistent");
  peer.set_byte_source(files_source(files));
  auto record = peer.group_checked<T>(tovel::Volume::from_index(0), g, read);
  if (record) return std::nullopt;
  return record.error();
}

// The build's failure is the store's own text for the first group that does not decode.
void expect_store_text(const std::array<std::vector<std::uint8_t>, 7>& files, const std::string& message) {
  std::optional<std::string> first = group_failure<tovel::Battle>(files, Group::Battle);
  if (!first) first = group_failure<tovel::FieldUi>(files, Group::FieldUi);
  if (!first) first = group_failure<tovel::NewGame>(files, Group::NewGame);
  if (!first) first = group_failure<tovel::LoadDisp>(files, Group::LoadDisp);
  if (!first) first = group_failure<tovel::World>(files, Group::World);
  if (!first) first = group_of<tovel::AreaTable>(files, Group::Area, &tovel::AreaTable::read);
  if (!first) first = group_of<tovel::DungeonTable>(files, Group::Dungeon, &tovel::DungeonTable::read);
  if (first && *first == message) return;
  std::fprintf(stderr, "not the store's text: %s\n", message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::vector<std::uint8_t>, 7> files;
  std::size_t at = 28;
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
  store.set_byte_source(files_source(files));
  auto codex = tovel::codex::Codex::build(store, tovel::Volume::from_index(0));
  if (!codex) {
    expect_store_text(files, codex.error());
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
