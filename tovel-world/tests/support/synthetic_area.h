#pragma once
// The headless harness of the world's frame: a synthetic town stepped for N frames with a
// hash of the world per frame. The hash covers a fixed-order serialisation of the save
// image, the town state, the step's phase and count, the event queue and host requests,
// the camera matrices and talk state, both generators and the frame's layers item by
// item, and nothing that depends on an address, a container's order or a clock, so two
// runs in two processes print the same lines. A change of world behaviour shows as a
// change of the kept lines.
#include <cstdint>
#include <memory>
#include <vector>

#include "frame_fakes.h"
#include "tovel/desktop/layers.h"

namespace tovel::world::testing {

// A town with bounds of its own, two lights (the first a sun), area events on fixed
// frames of its update (tags 0, 1 and 3, and a town change of tag 2) and an answer to
// the area request that the world raises.
class SyntheticArea : public RecordingFrameArea {
 public:
  explicit SyntheticArea(CallLog& log);
};

// A cast offering talk candidates; three for the harness.
class SyntheticCast : public RecordingFrameCast {
 public:
  explicit SyntheticCast(CallLog& log, int candidates = 3) : RecordingFrameCast(log, candidates) {}
};

// The harness's world: the synthetic town and cast, recording neighbours, a party of
// three with their model files, a weapon trail and an area request raised.
struct SyntheticWorld {
  CallLog log;
  WorldState world;
  SyntheticWorld();
};

// FNV-1a over the world's serialisation and the frame's layers.
std::uint64_t world_hash(const WorldState& world, const desktop::Layers& layers);

// Steps a fresh synthetic world `frames` times; one hash a frame.
std::vector<std::uint64_t> step_synthetic(std::uint32_t frames);

}  // namespace tovel::world::testing
