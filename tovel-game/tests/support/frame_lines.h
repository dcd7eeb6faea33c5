#pragma once
// A frame as lines of text, one per draw item and picture, with every field the renderer
// reads: two frames that draw the same give the same lines, and a failure shows where.
#include <string>
#include <vector>

#include "tovel/gs/frame.h"

namespace tovel::test {

std::vector<std::string> frame_lines(const gs::GsFrame& frame);

}  // namespace tovel::test
