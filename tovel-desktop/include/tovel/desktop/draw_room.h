#pragma once
// The room of the frames a thread has drawn, kept for its next frames: once a frame is
// drawn, its model draws and its item list go back to the thread (keep_frame_room), and
// the next frame's model draws, batches and layers are built in what was kept, their lists
// keeping their room. A steady frame then asks the heap for nothing once its shape has
// settled. A thread keeps at most a bounded number of each.
#include <memory>
#include <vector>

#include "tovel/desktop/posed_draw.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// A model draw as a new one reads, its lists empty: one the thread kept when it has one.
std::unique_ptr<gs::ModelDraw> reused_model_draw();
// Gives a model draw that went undrawn back to the thread.
void keep_model_draw(std::unique_ptr<gs::ModelDraw> draw);
// An empty batch, one the thread kept when it has one.
std::vector<gs::GsItem> reused_batch();
// Keeps the drawn frame's model draws and the room of its item list for the thread's next
// frames; the frame is left with no items.
void keep_frame_room(gs::GsFrame& frame);

// Sets every member of the draw but its parts as model_draw_item sets them for the context.
void set_model_draw(gs::ModelDraw& draw, const PosedDrawContext& context);

}  // namespace tovel::desktop
