#pragma once
// The statics objects (kind 0) and the statics animated objects (kind 1), built from an
// entry of the volume's statics table over the area's model file, and the statics' draw
// passes: each pass asks for the records of one type, a range of indexes or every record
// to be drawn, the records set apart only while the view is within their radius.
#include <cstdint>

#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct AmbientContext;

// The records of the entry of the table's first list named by the descriptor: each
// object's model name (the story stage's pattern replaced by the model file's name) found
// in the model file, at its placement, with its radius and type. A name the table lacks
// is the error; a model name the file lacks is "{file}: {name}".
Built<StaticsObjects> statics_build(const StaticsParams& params, const ParamRecord* record, const BuildContext& c);
// The first `limit` objects of the entry of the table's second list that have a clip,
// each placed and turned at its placement, with the lights of its clip at its time 0. A
// name the table lacks is the error; a clip the file lacks is "{file}: {clip}"; a clip's
// lights that cannot be read are their own error.
Built<AnimatedObjects> animated_objects_build(const RideParams& params, const ParamRecord* record,
                                              const BuildContext& c);

// Operations 3 to 6; the others ask for nothing.
void statics_step(const StaticsObjects& s, const UpdateMessage& m, FrameContext& frame, const AmbientContext& view);

}  // namespace tovel::systems
