// New, loaded and converted games: the character records with their console pointers,
// the trade lists, the volume's flag words and the carried-over items of a new game.
#include "tovel/demo/newgame.h"

#include <array>
#include <span>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/sjis.h"

namespace tovel::demo {
namespace {

constexpr std::size_t kRecordSize = 220;
constexpr std::size_t kInventoryEntries = 40;
constexpr std::size_t kTradeEntries = 16;
constexpr std::size_t kBlockSize = 40;
constexpr std::size_t kPlayerName = 20;
constexpr std::size_t kStock = 3324;
constexpr std::size_t kTownFlags = 7804;
constexpr std::size_t kKeepMask = 8736;
constexpr std::size_t kStates = 10340;
constexpr std::size_t kConverted = 26480;
constexpr std::size_t kParody = 33835;
constexpr std::uint8_t kStockCap = 99;

constexpr ItemEntry kEmptyEntry{-1, 0xFF, 0};

struct FlagWord {
  std::size_t offset;
  std::uint32_t bits;
};
// The event flags each volume starts with set: the story so far of the earlier volumes.
constexpr std::array<std::array<FlagWord, 8>, 4> kVolumeFlags = {{
    {{{21064, 0xFFF00000}, {21068, 0x001DFFFB}}},
    {{{21064, 0xFFF00000}, {21068, 0x003DFFFB}, {21072, 0x9FFF1FFE}, {21076, 0x000000FF}}},
    {{{21064, 0xFFF00000}, {21068, 0x003DFFFB}, {21072, 0xDFFF1FFE}, {21076, 0xEFFFE0FF}, {21080, 0x000FF1FF}}},
    {{{21056, 0x00010000}, {21064, 0xFFF00000}, {21068, 0x003DFFFB}, {21072, 0xDFFF1FFE}, {21076, 0xEFFFE0FF},
      {21080, 0xFC0FF1FF}, {21084, 0xFE3FFCFF}, {21088, 0x000000FF}}},
}};
// The hero's level-like value a Parody Mode game starts each volume with.
constexpr std::array<std::uint16_t, 4> kParodyValue = {20, 50, 70, 90};

// Every region the writers reach must lie inside the image: a table that would write past
// it is a build of the tables this program never makes.
void check_region(std::size_t offset, std::size_t size, std::string_view what) {
  if (offset + size > SaveData::kSize)
    fatal(fmt::format("new game: {} at {} runs past the {}-byte save image", what, offset, SaveData::kSize));
}

void write_entry(SaveData& save, std::size_t offset, const ItemEntry& entry) {
  std::array<std::uint8_t, 4> bytes{};
  entry.write(bytes);
  save.set_bytes(offset, bytes);
}

// The row's own values into character i's record: its fields, the word at 36, its block,
// the six values at 200, the float at 212 and the word at 216. The pointers are the
// caller's.
void write_record(SaveData& save, std::size_t i, const CharacterRow& row) {
  const std::size_t at = character_record(i);
  check_region(at, kRecordSize, fmt::format("character record {}", i));
  const ByteView old = save.bytes_at(at, kRecordSize);
  std::vector<std::uint8_t> record(old.begin(), old.end());
  const std::span<std::uint8_t> r(record);
  row.write_fields(r);
  row.write_block40(r.subspan(40, 160));
  row.write_block200(r.subspan(200, 12));
  save.set_bytes(at, record);
  save.set_u16(at + 36, std::uint16_t(row.field11));
  save.set_u16(at + 38, std::uint16_t(row.field12));
  save.set_u32(at + 212, std::bit_cast<std::uint32_t>(row.field20));
  save.set_u16(at + 216, std::uint16_t(row.field21));
  save.set_u16(at + 218, std::uint16_t(row.field22));
}

void write_pointers(SaveData& save, std::size_t i, const NewGame& table, std::uint32_t block_address) {
  const std::size_t at = character_record(i);
  check_region(at, kRecordSize, fmt::format("character record {}", i));
  const std::uint32_t name = i == 0 ? block_address : table.spc_name_list + 24u * std::uint32_t(i - 1);
  save.set_u32(at, name);
  save.set_u32(at + 4, table.qrs_name_list + 32u * std::uint32_t(i));
}

void set_volume_flags(SaveData& save, Volume volume) {
  for (const FlagWord& w : kVolumeFlags[volume.index()]) {
    if (w.bits == 0) continue;
    check_region(w.offset, 4, "a flag word");
    save.set_u32(w.offset, save.u32_at(w.offset) | w.bits);
  }
}

void gain_stock(SaveData& save, std::size_t id, int n) {
  check_region(kStock + id, 1, "a stock count");
  const int sum = int(save.i8_at(kStock + id)) + n;
  save.set_u8(kStock + id, sum >= 100 ? kStockCap : std::uint8_t(sum));
}
void gain_stock(SaveData& save, std::size_t first, std::size_t last, int n) {
  for (std::size_t id = first; id <= last; ++id) gain_stock(save, id, n);
}

// What a new game of a later volume gives for the earlier volumes' play.
void new_game_bonus(SaveData& save, Volume volume) {
  const unsigned v = volume.index();
  if (v >= 1) gain_stock(save, 5, 1);
  if (v >= 2) {
    gain_stock(save, 70, 1);
    gain_stock(save, 0, 5, 2);
    gain_stock(save, 26, 41, 5);
  }
  if (v == 3) {
    gain_stock(save, 285, 1);
    for (std::size_t id : {19, 20, 21, 22}) save.set_u8(kStates + id, 3);
    for (std::size_t id : {57, 56, 58, 59, 60, 62, 63}) save.set_u8(SaveData::kMailStates + id, 0);
    gain_stock(save, 0, 8, 2);
    gain_stock(save, 26, 41, 5);
  }
}

void write_trades(SaveData& save, std::size_t at, const std::vector<TradeEntry>& trades) {
  check_region(at, 4 * kTradeEntries, "a trade list");
  for (std::size_t k = 0; k < kTradeEntries; ++k)
    write_entry(save, at + 4 * k, k < trades.size() ? trades[k].item : kEmptyEntry);
}

}  // namespace

std::size_t character_record(std::size_t i) { return i < 18 ? 29832 + kRecordSize * i : 31340 + kRecordSize * i; }
std::size_t character_inventory(std::size_t i) { return i < 18 ? 48 + 160 * i : 31216 + 160 * i; }
std::size_t character_block(std::size_t i) { return i < 18 ? 7876 + kBlockSize * i : 34432 + kBlockSize * i; }

std::vector<std::uint8_t> encode_name_field(std::optional<std::string_view> text, std::size_t length) {
  if (!text) return {0};
  std::vector<std::uint8_t> out = sjis::encode(*text);
  if (out.size() >= length) out.resize(length);
  else out.push_back(0);
  return out;
}

void new_game(SaveData& save, bool prepare, const NewGame& table, Volume volume, std::uint32_t block_address) {
  // 1. The characters: the player's record and name, then every other record.
  for (std::size_t i = 0; i < table.chars.size(); ++i) {
    const CharacterRow& row = table.chars[i];
    write_record(save, i, row);
    write_pointers(save, i, table, block_address);
    if (i != 0) continue;
    save.set_bytes(SaveData::kCharacterName, encode_name_field(row.field1, kPlayerName));
    // Parody Mode starts the hero higher in each later volume; the prepared form leaves
    // the row's value for the start to set.
    if (!prepare && save.u8_at(kParody) != 0)
      save.set_u16(character_record(0) + 14, kParodyValue[volume.index()]);
  }
  // 2. A new game has not been played yet.
  save.set_u32(SaveData::kPlayTime, 0);
  // 3. The earlier volumes' story.
  set_volume_flags(save, volume);
  // 4. The trades.
  write_trade_lists(save, table);
  // 5. What the player would have carried over.
  if (!prepare) new_game_bonus(save, volume);
}

void write_trade_lists(SaveData& save, const NewGame& table) {
  for (std::size_t i = 0; i < table.spc_trade.size(); ++i)
    write_trades(save, i < 17 ? 3644 + 64 * i : 33488 + 64 * i, table.spc_trade[i]);
  for (std::size_t i = 0; i < table.npc_trade.size(); ++i)
    write_trades(save, i < 48 ? 4732 + 64 * i : 31696 + 64 * i, table.npc_trade[i]);
  for (std::size_t k = 0; k < table.tpc_trade.size(); ++k) {
    const std::size_t at = kTownFlags + 3 * k;
    check_region(at, 3, "a town character's flags");
    const std::uint8_t on = table.tpc_trade[k][0][0].e1 < 0x80 ? 1 : 0;
    for (std::size_t j = 0; j < 3; ++j) save.set_u8(at + j, on);
  }
}

void refresh_loaded_game(SaveData& save, const NewGame& table, Volume volume, std::uint32_t block_address) {
  for (std::size_t i = 0; i < table.chars.size(); ++i) {
    write_pointers(save, i, table, block_address);
    save.set_u32(character_record(i) + 212, std::bit_cast<std::uint32_t>(table.chars[i].field20));
  }
  set_volume_flags(save, volume);
}

void convert_game(SaveData& save, const NewGame& table, Volume volume, std::uint32_t block_address) {
  // 1. The characters the player kept through the card.
  const std::uint32_t keep = save.u32_at(kKeepMask);
  // 2. Every other companion starts this volume afresh: record, empty bag, cleared block.
  for (std::size_t i = 1; i < table.chars.size(); ++i) {
    if (keep >> (i % 32) & 1u) continue;
    write_record(save, i, table.chars[i]);
    const std::size_t bag = character_inventory(i);
    check_region(bag, 4 * kInventoryEntries, fmt::format("character {}'s items", i));
    for (std::size_t k = 0; k < kInventoryEntries; ++k) write_entry(save, bag + 4 * k, kEmptyEntry);
    const std::size_t block = character_block(i);
    check_region(block, kBlockSize, fmt::format("character {}'s block", i));
    save.set_bytes(block, std::vector<std::uint8_t>(kBlockSize, 0xFF));
  }
  // 3. The pointers, floats and flags of this volume; 4. its trades; 5. the mark.
  refresh_loaded_game(save, table, volume, block_address);
  write_trade_lists(save, table);
  save.set_u8(kConverted, 2);
}

}  // namespace tovel::demo
