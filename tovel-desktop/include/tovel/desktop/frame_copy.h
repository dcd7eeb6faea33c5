#pragma once
// Copies of whole frames, for the screens that keep a picture of the last frame behind a
// menu or a fade (a GsFrame cannot be copied as a whole: it owns its models and shadows
// through pointers).
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// The frame's texture records and every draw item, the models and shadows it owns included.
gs::GsFrame copy_frame(const gs::GsFrame& frame);
// The same into a frame kept from before, reusing its items' storage where it can.
void copy_frame_into(gs::GsFrame& into, const gs::GsFrame& frame);

}  // namespace tovel::desktop
