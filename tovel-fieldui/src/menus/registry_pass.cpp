// The Item List's registration: what member 0 carries and wears and what storage holds
// set their registry flags, and the list is counted.
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/registry.h"

namespace tovel::fieldui {

namespace registry_pass {

constexpr std::size_t kRegBagAt = 48, kRegBagEntries = 40, kRegStorageAt = 2928, kRegStorageEntries = 99;
constexpr std::size_t kKeyStock = 3324, kLaterKeyStock = 3350;
// A flag group holds 128 bits; an index past it would spill into the next group's flags.
constexpr std::int32_t kGroupBits = 128;
constexpr std::int32_t kStockGroup = -4, kLaterStockGroup = -3, kMixedGroup = -2;
constexpr std::int32_t kMixedSkipped = 22, kSecondKindFrom = 24;

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Sets the bit when clear; answers whether it was new.
bool register_bit(SaveData& save, std::int32_t group, std::int32_t bit) {
  if (bit < 0 || bit >= kGroupBits || save.flag(group, std::uint32_t(bit))) return false;
  save.set_flag(group, std::uint32_t(bit));
  return true;
}

// The bit an entry of the bag or storage sets in the group, or -1.
std::int32_t entry_bit(const RegistryCategory& cat, std::int32_t kind, std::int32_t index) {
  if (index < 0) return -1;
  if (cat.group == kMixedGroup) {
    if (kind == 10) return index == kMixedSkipped ? -1 : index;
    if (kind == 13) return index + kSecondKindFrom;
    return -1;
  }
  if (kind != cat.group || (index >= cat.skip_first && index <= cat.skip_last)) return -1;
  return index;
}

std::uint32_t register_list(SaveData& save, const RegistryCategory& cat, const Pairs& list) {
  std::uint32_t fresh = 0;
  for (const auto& [kind, index] : list)
    if (register_bit(save, cat.group, entry_bit(cat, kind, index))) ++fresh;
  return fresh;
}

}  // namespace registry_pass

RegistryCount registry_register(SaveData& save) {
  using namespace registry_pass;
  RegistryCount n;
  const Pairs bag = save_item_pairs(save, kRegBagAt, {0, std::int32_t(kRegBagEntries)});
  const Pairs storage = save_item_pairs(save, kRegStorageAt, {0, std::int32_t(kRegStorageEntries)});
  for (const RegistryCategory& cat : registry_categories()) {
    if (cat.group == kStockGroup || cat.group == kLaterStockGroup) {
      const std::size_t stock = cat.group == kStockGroup ? kKeyStock : kLaterKeyStock;
      for (std::int32_t j = 0; j < cat.walked; ++j)
        if (save.u8_at(stock + std::size_t(j)) > 0 && register_bit(save, cat.group, j)) ++n.new_in_bag;
    } else {
      n.new_in_bag += register_list(save, cat, bag);
      n.new_in_storage += register_list(save, cat, storage);
    }
    for (std::int32_t i = 0; i < cat.walked; ++i) {
      if (!cat.registrable(i)) continue;
      ++n.total;
      if (save.flag(cat.group, std::uint32_t(i))) ++n.registered;
    }
  }
  // What member 0 wears: the head, body, arm and leg armour, then the weapon, which the
  // list keeps under the first job.
  const EquipBlock worn = worn_block(save, 0);
  static constexpr std::array<std::int32_t, 5> kWornGroup = {6, 7, 8, 9, 0};
  for (std::size_t slot = 0; slot < worn.size(); ++slot) {
    const RegistryCategory* cat = registry_category(kWornGroup[slot]);
    const std::int32_t index = worn[slot];
    if (!cat || index < 0 || (index >= cat->skip_first && index <= cat->skip_last)) continue;
    if (!register_bit(save, cat->group, index)) continue;
    ++n.new_in_bag;
    // Only an entry the list shows counts, so a stray index cannot fake a complete list.
    if (cat->registrable(index)) ++n.registered;
  }
  return n;
}

}  // namespace tovel::fieldui
