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

}  // namespace tovel::test
