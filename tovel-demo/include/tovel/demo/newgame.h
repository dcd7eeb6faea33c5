#pragma once
// The save image a game starts from: a new game writes the volume's characters, default
// trades, fixed flag bits and (from the second volume on) what a player would have carried
// over; a game loaded from a card has its volume-fixed parts rewritten; a save of the
// previous volume is turned into this volume's. Everything is written at the console's
// own offsets, through SaveData's checked accessors.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/newgame.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"

namespace tovel::demo {

// Where the console held the save block; the records' name pointers count from it.
inline constexpr std::uint32_t kSaveBlockAddress = 0x01810000;

// prepare: the form the title runs when it is built (no Parody Mode value, no items
// carried over); false: the form a new game runs.
void new_game(SaveData& save, bool prepare, const NewGame& table, Volume volume,
              std::uint32_t block_address = kSaveBlockAddress);
void refresh_loaded_game(SaveData& save, const NewGame& table, Volume volume,
                         std::uint32_t block_address = kSaveBlockAddress);
void convert_game(SaveData& save, const NewGame& table, Volume volume,
                  std::uint32_t block_address = kSaveBlockAddress);
// The trade lists and the town player characters' flags.
void write_trade_lists(SaveData& save, const NewGame& table);

// The text in Shift-JIS cut to `length` bytes when it has that many or more, else
// followed by one NUL; no text gives a single NUL.
std::vector<std::uint8_t> encode_name_field(std::optional<std::string_view> text, std::size_t length);

// Offsets of character i's parts of the image.
std::size_t character_record(std::size_t i);
std::size_t character_inventory(std::size_t i);
std::size_t character_block(std::size_t i);

}  // namespace tovel::demo
