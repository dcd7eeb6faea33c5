#pragma once
// What a new game copies from the disc: the characters' parameter rows, the default
// trade lists and where the two name lists lie.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/battle_rows.h"
#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// A `charTbl` row (the console's `qrSpcParamData`), its 22 fields by number: the row
// writers put fields 3 to 10, 13 and 14 to 19 back at the console's offsets (+8 to +32,
// +40, +200 to +210) and the new game fields 11, 12 and 20 to 22 (+36, +38, +212 to
// +218); the two texts are not part of the record.
#define TOVEL_CHARACTER_ROW_MEMBERS(X)          \
  X(std::optional<std::string_view>, field1)    \
  X(std::optional<std::string_view>, field2)    \
  X(std::int32_t, field3)                       \
  X(std::int16_t, field4)                       \
  X(std::int16_t, field5)                       \
  X(std::int16_t, field6)                       \
  X(std::int32_t, field7)                       \
  X(float, field8)                              \
  X(float, field9)                              \
  X(std::int32_t, field10)                      \
  X(std::int16_t, field11)                      \
  X(std::int16_t, field12)                      \
  X(qrCharParamElement, field13)                \
  X(std::int16_t, field14)                      \
  X(std::int16_t, field15)                      \
  X(std::int16_t, field16)                      \
  X(std::int16_t, field17)                      \
  X(std::int16_t, field18)                      \
  X(std::int16_t, field19)                      \
  X(float, field20)                             \
  X(std::int16_t, field21)                      \
  X(std::int16_t, field22)
TOVEL_STORE_RECORD_WITH(CharacterRow, TOVEL_CHARACTER_ROW_MEMBERS,
                        // Fields 3 to 10 into the 220-byte record (36 bytes needed).
                        void write_fields(std::span<std::uint8_t> record) const;
                        // Field 13 at record + 40 (32 bytes needed).
                        void write_block40(std::span<std::uint8_t> dest) const;
                        // Fields 14 to 19 at record + 200 (12 bytes needed).
                        void write_block200(std::span<std::uint8_t> dest) const;);

// A trade slot: the item entry and a 32-bit value.
#define TOVEL_TRADE_ENTRY_MEMBERS(X) X(ItemEntry, item) X(std::int32_t, value)
TOVEL_STORE_RECORD(TradeEntry, TOVEL_TRADE_ENTRY_MEMBERS);

// A town player character's three lists of four items.
using TownTrades = std::array<std::array<ItemEntry, 4>, 3>;

// The characters (18, 21 from Gleamrot on), each special character's and non-player
// character's trades without the trailing empty slots, the town player characters'
// items, and the volume's addresses of `spcNameList` and `qrsNameList`.
#define TOVEL_NEWGAME_MEMBERS(X)                       \
  X(std::vector<CharacterRow>, chars)                  \
  X(std::vector<std::vector<TradeEntry>>, spc_trade)   \
  X(std::vector<std::vector<TradeEntry>>, npc_trade)   \
  X(std::vector<TownTrades>, tpc_trade)                \
  X(std::uint32_t, spc_name_list)                      \
  X(std::uint32_t, qrs_name_list)
TOVEL_STORE_RECORD(NewGame, TOVEL_NEWGAME_MEMBERS);

namespace store {

const NewGame& newgame(Volume volume);
// The same, the store's text when the volume's tables cannot give the group.
std::expected<const NewGame*, std::string> newgame_checked(Volume volume);

}  // namespace store
}  // namespace tovel
