#pragma once
// The Moggle's model files built in code for headless pictures: each "CMP_trall" is one
// hip node carrying a block of one colour, so a picture tells the small body, the adult
// and the form model apart by colour alone.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/world_tables.h"

namespace tovel::test {

// The block's half side, model units.
inline constexpr std::int16_t kMoggleBlockHalf = 40;

// "{name}.qrs": "CMP_trall" of the hip and its block, and the clips named, in order, each
// `frames` long with the hip at the root.
std::vector<std::uint8_t> moggle_model_file(std::string_view name, std::array<std::uint8_t, 3> colour,
                                            std::initializer_list<std::string_view> clips, std::int32_t frames = 240);

// The town's Moggle files: the small body "cdogbodb" green, slot 1's adult "cdogboda" blue
// and the model of form 0, "cdogbod0", red, each with the clips its stage plays.
ArchiveRef moggle_town_archive();

// People rows 145 to 157 (the table grown to hold them) as the Moggle table reads them:
// form 0's model for the race creatures, the small body for an own creature's first two
// stages and the adult's for the last two; every row clip "ANM_cdganut0", palette
// "TEX_cdog" and sounds 3000 and 4000 past its row number.
void add_moggle_rows(std::vector<qrNpcTable>& rows);

// The world group's Moggle camera and places, each row i of a table from its base:
// component k is base + 10 i + k (eyes 100, looks 200, the mounted creature 300, the
// player 400).
void add_moggle_places(World& world);

}  // namespace tovel::test
