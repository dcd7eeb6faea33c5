#pragma once
// Animations of posed cubes built in code, for the posed-model tests and benchmarks: each
// object a cube model of its own, placed and faded by the animation's one key, and the
// file's model entries open to a test's changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "qrs_builder.h"
#include "tovel/data/archive.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::demo::testing {

inline constexpr std::int16_t kCubeHalf = 40;  // model units

struct PosedCube {
  float x = 0, y = 0, z = -600;
  float alpha = 1.0f;
  std::uint8_t grey = 0x80;  // the vertices' colour
};

struct PosedScene {
  std::shared_ptr<desktop::QrsFile> file;     // its models may be changed before binding
  std::vector<std::int32_t> models;   // model id of each cube, in order
  ArchiveRef archive;                 // the file as a member "xcubes", for the renderer

  // A player bound to the file's animation, stepped onto its key.
  desktop::AnimPlayer player() const;
};

// A cube model's one part: the faces toward -z and +z, vertices of one grey.
test::QrsModelPart cube_part(std::uint8_t grey);

PosedScene posed_scene(const std::vector<PosedCube>& cubes);

}  // namespace tovel::demo::testing
