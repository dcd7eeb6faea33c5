#pragma once
// The story map's disc object: the file "se4_9" with its hit meshes, three groups of
// drawn parts each standing at its own point, and the pose of its turning clip.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/hit.h"

namespace tovel::area {

struct DiscGroup {
  std::string_view object;
  ps2f::Vec4 point;
  std::vector<std::uint32_t> parts;  // the object's drawn parts, ascending
};

struct DiscObject {
  desktop::QrsFileRef file;
  std::vector<hit::HitMesh> hits;
  std::array<DiscGroup, 3> groups;
  chara::Pose pose;
};

// The disc object, or the first failing step's text: the loader's, the hit file
// reader's, "se4_9: {object}" for a missing group object, "ANM_se4_7_1a" for the clip.
std::expected<DiscObject, std::string> load_disc_object(const Archive& assets, std::uint8_t hit_flag);

}  // namespace tovel::area
