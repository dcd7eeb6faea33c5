#pragma once
// The dungeon side of a volume-1 gcmn overlay, whole: the floor fixture's MakeFloor,
// MakeRoom and SetAllGim with their globals, and after them SetDungeonTypeFromField, the
// DUNGEON constructor (EditDungeon bound, floor-count stores, fogParam stores and their
// type tests), Generate, SetDoor, SetClutList and GetBG, with the save data, EditDungeon
// rows and runs, door names, CLT_ arrays and fog tables they read. Code and data lie one
// after the other from one address, so the image fits wherever an overlay has room. The
// main executable's SetDungeonTexClut is given as hand-assembled words beside it.
//
//   tovel::test::DungeonVolume d = tovel::test::DungeonVolume::standard();
//   tovel::test::DungeonImage image = d.image(0x00400040);
//   // image.bytes at image.base, image.symbols into the executable's symbol table
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dungeon_fixture.h"
#include "globals_image.h"

namespace tovel::test {

struct DungeonVolume {
  FloorFixture floor;
  // The save flag: the ld at this offset and the lui's immediate that names its bit.
  std::uint32_t flag_offset = 0x48, flag_mask = 0x0100;
  // EditDungeon rows: keys, which room run (into room_runs) and which second run.
  struct EditRow {
    std::uint32_t key1, key2;
    std::size_t rooms, second;
  };
  std::vector<EditRow> edit_rows;
  // Room runs: 19 words per record (word 5 room size, word 9 exit mask); the first is named.
  std::vector<std::vector<std::array<std::uint32_t, 19>>> room_runs;
  // Second runs: 8 words per record.
  std::vector<std::vector<std::array<std::uint32_t, 8>>> second_runs;
  // The constructor's default floor count and its one (code, count) pair.
  std::int16_t floors = 10, floor_code = 125, floor_other = 15;
  std::string door = "OBJ_door*", gate = "OBJ_gate*";
  std::array<std::string, 10> animations{};
  // Five CLT_ arrays, counted in $s1 (after six values in $s2).
  std::array<std::vector<std::string>, 5> cluts;
  // Fog tables: the first is the default; table k's words are 1000·k + i.
  std::vector<std::string> fog_names;  // an empty name leaves the table without a symbol
  struct FogBlock {
    std::uint16_t clut, tex;  // tex 0: the `bne $v1, $zero` form
    std::size_t plain, minus4, getbg;
  };
  std::vector<FogBlock> fog_blocks;
  // Globals that lie elsewhere in the program (the area's eventAreaInfo on a disc that has
  // it): the code builds these addresses and the image leaves them out.
  std::map<std::string, std::uint32_t, std::less<>> external;

  static DungeonVolume standard();
  // Code from `base`, then the data; symbols for every routine and named global.
  struct Image {
    std::uint32_t base = 0;
    Bytes bytes;
    std::vector<ImageSymbol> symbols;
    // Every global of the routines after SetAllGim, named or not ("room run 1", "fog table 2").
    std::map<std::string, std::uint32_t, std::less<>> addresses;
  };
  Image image(std::uint32_t base);
};
using DungeonImage = DungeonVolume::Image;

// SetDungeonTexClut__9WORLD_MANFv for a `game` global at that address: clutType from a
// table of twelve bytes at `table` by the WORLD_MAN word at 0x10, texType = game's word at
// 0x1C plus one; its table's twelve bytes come with it.
struct TexClutRoutine {
  std::vector<std::uint32_t> code;
  Bytes table;
};
TexClutRoutine tex_clut_routine(std::uint32_t game, std::uint32_t table);
// The twelve clutTypes of that table.
std::array<std::uint8_t, 12> tex_clut_table();

// A volume 1 for the dungeon generator: the gcmn overlay file of the image (loaded at
// kDungeonOverlay) and an executable with its gcmn.prg room, the image's symbols, and
// the main executable's parts: the sections given (code and data at their addresses,
// with their symbols), or else the hand-assembled SetDungeonTexClut with `worldman`,
// `game` and its table.
inline constexpr std::uint32_t kDungeonOverlay = 0x00400000;
struct MainSection {
  std::string name;
  std::uint32_t address = 0;
  Bytes bytes;
};
struct DungeonPrograms {
  Bytes executable, overlay;
  DungeonImage image;
};
DungeonPrograms dungeon_programs(DungeonVolume& d, const std::vector<MainSection>& main = {},
                                 const std::vector<ImageSymbol>& main_symbols = {});
// Where the image starts: the overlay's text.
constexpr std::uint32_t dungeon_image_base() { return kDungeonOverlay + 64; }

}  // namespace tovel::test
