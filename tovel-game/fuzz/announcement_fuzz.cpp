// DEMO.PRG as any bytes, with a small volume's tables: every announcement a script can
// make, with the members' names pointing into the character table, the save block, the
// overlay and past each of them. A name never reads more than a row or past the block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tovel/data/area.h"
#include "tovel/data/overlay.h"
#include "tovel/data/savedata.h"
#include "tovel/event/state.h"
#include "tovel/game/announcement_texts.h"

namespace {

constexpr std::uint32_t kNameTable = 0x00300000, kSaveBlock = 0x01810000;

const tovel::AreaTable& area() {
  static const tovel::AreaTable table = [] {
    tovel::AreaTable t;
    t.keywords = {tovel::Keyword{.word = "Hidden", .position = 0, .id = 7}};
    tovel::EventArea a;
    a.code = 5;
    a.words = {"Hidden", std::nullopt, "Gate"};
    a.server = -1;
    tovel::EventArea b = a;
    b.server = 40;
    t.event_areas = {a, b};
    t.volume_num = 9;
    return t;
  }();
  return table;
}

const std::array<std::string_view, 2> kBook{"arrived.", "Wallpaper "};
const std::array<std::string_view, 8> kItemTexts{"New!", "", "", "", "", "", " joined.", "Words."};
const std::array<std::string_view, 1> kServers{"D"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  tovel::AnnouncementTexts::Tables tables;
  tables.area = &area();
  tables.book = kBook;
  tables.item_texts = kItemTexts;
  tables.server_symbols = kServers;
  tables.characters = {"Nobody", "Vesk", "A name longer than its row of the table"};
  tables.name_table = kNameTable;
  auto overlay = tovel::OverlayModule::parse(bytes);
  auto texts = tovel::AnnouncementTexts::build(std::move(bytes), tables);
  if (!texts) {
    if (overlay) std::abort();  // the overlay alone decides whether the texts build
    return 0;
  }
  const std::uint32_t base = overlay->base, end = overlay->end();
  const std::array<std::uint32_t, 11> addresses{kNameTable,      kNameTable + 23, kNameTable + 30, kNameTable + 48,
                                                kSaveBlock,      kSaveBlock + tovel::SaveData::kBlockSize - 1,
                                                kSaveBlock + tovel::SaveData::kBlockSize, base, base + 64, end - 1,
                                                end};
  tovel::SaveData save = tovel::SaveData::zeroed();
  // The save block's last bytes hold no NUL: a name there stops at the block's end.
  for (std::size_t i = tovel::SaveData::kBlockSize - 8; i < tovel::SaveData::kSize; ++i) save.set_u8(i, 'x');
  for (std::int16_t m = 0; m <= 20; ++m) {
    const auto record = tovel::event::state::record_offset(m);
    save.set_u32(*record, addresses[std::size_t(m) % addresses.size()]);
  }
  for (std::int16_t m = -1; m <= 21; ++m) {
    const auto name = texts->member_name(m, save);
    const std::uint32_t address = m >= 0 && m <= 20 ? addresses[std::size_t(m) % addresses.size()] : 0;
    const bool in_block = address >= kSaveBlock && address - kSaveBlock < tovel::SaveData::kBlockSize;
    if (in_block ? name.size() > tovel::SaveData::kBlockSize - (address - kSaveBlock) : false) std::abort();
    if (address >= kNameTable && address < kNameTable + 48 && name.size() > 24) std::abort();
    (void)texts->lines(tovel::announcement(0, m), save);
  }
  for (std::int16_t code : {std::int16_t{5}, std::int16_t{6}, std::int16_t{-1}}) {
    const auto lines = texts->lines(tovel::announcement(1, code), save);
    if (code == 5 ? lines.size() != 2 : !lines.empty()) std::abort();
  }
  for (std::int16_t kind = -1; kind <= 3; ++kind) {
    if (texts->lines(tovel::announcement(2, kind, 999), save).size() != 1) std::abort();
  }
  return 0;
}
