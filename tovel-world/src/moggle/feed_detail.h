#pragma once
// The camera moves that feeding and growth share.
#include "tovel/battle/camera.h"
#include "tovel/world/moggle/mod.h"

namespace tovel::moggle {

// The preset the camera's selector shows.
battle::CameraState& selected_preset(battle::Camera& camera);
// A tenth of the way toward the target, per lane x to z.
void approach_point(ps2f::Vec4& point, const ps2f::Vec4& target);
// The selected preset looks at the record's look point; request 9 tells the owner.
void show_look(Moggle& m, battle::Camera& camera);
// Request 9 with the selected preset's eye and look.
void tell_camera(Moggle& m, battle::Camera& camera);

}  // namespace tovel::moggle
