#pragma once
// The lights a place's models are drawn with, read from a light record stored with a
// clip of a model file ("LGT_sr6lig1" and the like) and sampled once, at frame 1.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tovel/data/light.h"
#include "tovel/world/chara/light_set.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::town {

// The light record of the clip; a clip past the file's list stops the program.
std::expected<light::LightSet, std::string> load_part_lights(const desktop::QrsFile& file, std::uint64_t clip);

// The named lights of the clip's record in name order, with its ambient colour (zero
// without one) and `mode`; a name the file lacks is "{file}: no light {name}".
std::expected<chara::LightSet, std::string> load_light_set(const desktop::QrsFile& file, std::uint64_t clip,
                                                           std::span<const std::string_view> names, std::uint8_t mode);

}  // namespace tovel::town
