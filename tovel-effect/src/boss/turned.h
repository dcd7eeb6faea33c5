#pragma once
// The boss models' placement: scale, a quarter turn back about x, then the given turns
// about x, y and z, then the point.
#include "tovel/data/ps2f_vec.h"

namespace tovel::effect::boss {

ps2f::Mat4 turned_model(const ps2f::Vec4& scale, const ps2f::Vec4& angles, const ps2f::Vec4& point);

}  // namespace tovel::effect::boss
