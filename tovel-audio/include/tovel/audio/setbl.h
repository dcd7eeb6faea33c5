#pragma once
// The `setbl` group: the console's sound-effect set tables of the party members, the
// rideable creature and the enemies, as the build writes them. The record and its
// reader live here, on the table store's own cell for the group, so every user of a
// volume's group sees the one record the store keeps.
//
//   const SetblTable& t = store::setbl(Volume::from_index(0));
//   if (auto e = t.entry(*t.first_bases[6], 0)) ...
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/store.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/volume.h"

namespace tovel {

struct SetblTable {
  std::uint32_t lead_value = 0;  // kept; nothing reads it
  // value | first byte << 32 | second byte << 40; a value with bit 31 set is empty.
  std::vector<std::uint64_t> entries;
  std::vector<std::optional<std::uint16_t>> first_bases, second_bases;
  std::uint16_t fixed_base = 0;

  static SetblTable read(store::TableReader& r);

  // Entry `base + i` when it exists and is not empty.
  std::optional<std::uint64_t> entry(std::uint64_t base, std::uint64_t i) const;
};

inline constexpr std::uint64_t kSetblEmpty = 0x80000000u;

namespace store {

// The volume's `setbl` group, loaded once; a read past the end or bytes left over stop
// the process with the store's message.
inline const SetblTable& setbl(Volume volume) {
  return instance().group<SetblTable>(volume, Group::Setbl, &SetblTable::read);
}
// The same, with the stop's text as a failure (nothing cached then).
inline std::expected<const SetblTable*, std::string> setbl_checked(Volume volume) {
  return instance().group_checked<SetblTable>(volume, Group::Setbl, &SetblTable::read);
}

}  // namespace store
}  // namespace tovel
