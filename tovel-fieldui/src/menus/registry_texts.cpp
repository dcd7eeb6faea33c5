// The Item List's fixed layout, its categories and its texts. The layout is the program's
// own table: the same four groups on every volume but the first, which has no list.
#include <array>

#include "tovel/data/fieldui.h"
#include "tovel/data/savedata.h"
#include "tovel/data/sjis.h"
#include "tovel/data/world_tables.h"
#include "tovel/fieldui/menus/registry.h"

namespace tovel::fieldui {

namespace registry_table {

// Each entry reads group, number walked, then the first and last index left out, both inclusive. A
// range of 0 to -1 leaves nothing out. A flag group holds 128 bits, so walked must stay within
// that.
constexpr std::array<RegistryCategory, 15> kCategories{{
    {0, 83, 60, 82},
    {1, 77, 60, 76},
    {2, 97, 80, 96},
    {3, 76, 62, 75},
    {4, 74, 60, 73},
    {5, 77, 60, 76},
    {6, 69, 60, 68},
    {7, 68, 60, 67},
    {8, 67, 60, 66},
    {9, 68, 60, 67},
    {11, 72, 0, -1},
    {14, 22, 10, 21},
    {-2, 27, 22, 22},
    {-3, 16, 0, -1},
    {-4, 12, 0, -1},
}};

// The outer index is the tab group and the inner one the page. A number with no entry in
// kCategories gives a null category, and the page then shows no title or rows.
const std::vector<std::vector<std::int32_t>> kLayout = {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}, {-2, 11, 14}, {-3, -4}};
constexpr std::array<std::uint32_t, 4> kDoneTalk = {0, 0x669D90, 0x668780, 0x55FB00};

std::vector<Bytes> encoded(const std::vector<std::string_view>& pieces) {
  std::vector<Bytes> out;
  out.reserve(pieces.size());
  for (const std::string_view p : pieces) out.push_back(sjis::encode(p));
  return out;
}

}  // namespace registry_table

std::int32_t RegistryCategory::entries() const {
  // For group 0 this is 82 - 60 + 1 = 23 left out, so 83 - 23 = 60 entries. A reversed range
  // counts as zero and cannot add entries.
  const std::int32_t skipped = skip_last >= skip_first ? skip_last - skip_first + 1 : 0;
  return walked - skipped;
}

std::span<const RegistryCategory> registry_categories() { return registry_table::kCategories; }

const RegistryCategory* registry_category(std::int32_t group) {
  using namespace registry_table;
  for (const RegistryCategory& c : kCategories)
    if (c.group == group) return &c;
  return nullptr;
}

std::span<const std::vector<std::int32_t>> registry_layout(std::int32_t volume) {
  using namespace registry_table;
  // Callers get an empty span here, not an error, and must check the size before indexing.
  if (volume <= 0 || volume > 3) return {};
  return kLayout;
}

std::uint32_t registry_done_talk(std::int32_t volume) {
  using namespace registry_table;
  return volume >= 0 && std::size_t(volume) < kDoneTalk.size() ? kDoneTalk[std::size_t(volume)] : 0;
}

void set_save_bit(SaveData& save, std::size_t offset, std::int32_t bit) {
  if (bit < 0) return;
  // Bits lie in 32-bit words: bit 37 is bit 5 of the word at offset + 4. A negative bit or a word
  // past the save's end is dropped silently.
  const std::size_t at = offset + 4 * std::size_t(bit / 32);
  if (at + 4 > SaveData::kSize) return;
  save.set_u32(at, save.u32_at(at) | (1u << (bit % 32)));
}

RegistryTexts registry_texts(const FieldUi& f, const World* world) {
  using namespace registry_table;
  RegistryTexts t;
  t.none = encoded(f.item_list_str.none);
  t.bag = encoded(f.item_list_str.bag);
  t.haven = encoded(f.item_list_str.haven);
  t.count = encoded(f.item_list_str.count);
  for (const auto& group : f.item_list_tags) t.tags.push_back(encoded(group));
  t.rows = sjis::encode(f.item_list_rows);
  if (world) t.book = encoded(world->book);
  return t;
}

}  // namespace tovel::fieldui
