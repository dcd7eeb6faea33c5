#pragma once
// The view angles world combat answers the battle code with: those the world's camera is
// shown under, read the way the lens flare reads them.
#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

// A free active preset (mode word 1) is seen under the camera's alternate stored angles;
// any other under the camera's own angles (the stored set for selector 1, else the active
// preset's eye-to-target line).
ps2f::Vec4 world_view_angles(const battle::Camera& camera);

}  // namespace tovel::world
