#pragma once
// The posed model objects of the ambient systems (kind 4) and the water surfaces laid on
// their parts: an object of a model file whose three clip slots run from its descriptor,
// evaluated for the eye each frame, asking for its parts to be drawn, and its time word
// running from 0 to 1 and round again. Console floats throughout.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The next time word of a posed object, kept within 0 to 1: kind 0 counts up and drops to
// 0 past 1.0, kind 1 drops at 1.0 already, kind 3 counts down and holds at 1.0 once below
// 0, kind 4 counts down and wraps, every other kind counts up and wraps.
std::uint32_t posed_time_step(std::uint32_t kind, std::uint32_t time, std::uint32_t step);

// What a posed object's descriptor names.
struct PosedObjectDesc {
  // The object's own file in the area's archive; none: the area's shared model file.
  std::optional<std::string> file;
  std::string object;
  std::string part_name;
  std::int32_t part_number = 0;
  ps2f::Vec4 position;
  // The parts drawn each frame (each below 3), and each part's clip step (1/256 frames).
  std::vector<std::uint32_t> parts;
  std::array<std::uint32_t, 3> part_steps{256, 256, 256};
  // A last draw request of kind 7 after the parts'.
  bool extra = false;
  std::uint32_t time_kind = 0;
  std::uint32_t step = 0;
  std::int16_t water_value = 0;
};

// The part a descriptor's part name and number resolve to: its value.
struct PosedPart {
  std::uint32_t value = 0;
  friend bool operator==(const PosedPart&, const PosedPart&) = default;
};

// A node-table entry of a posed model: the node and the two bases its texture scroll
// counts from.
struct PosedNodeEntry {
  std::int32_t node = 0;
  std::int32_t first_base = 0, second_base = 0;
};

// The draw record of a posed model's part, boxed for the water's part 0.
struct PartDrawRecord {
  std::vector<std::uint64_t> words;
};

struct PosedSystemObject;

// The model services a posed object is built and evaluated with: the area's archive, the
// part lookup, the posed-model evaluation, the model's node table and a part's default
// draw record.
class PosedModels {
 public:
  virtual ~PosedModels() = default;
  virtual Built<std::shared_ptr<const desktop::QrsFile>> load(std::string_view file) = 0;
  // The area's shared model file.
  virtual std::shared_ptr<const desktop::QrsFile> shared_model() = 0;
  virtual Built<PosedPart> find_part(const desktop::QrsFile& file, std::string_view name, std::int32_t number) = 0;
  // The nodes for the eye and placement; none keeps the object's previous ones.
  virtual std::optional<std::vector<chara::PosedNode>> evaluate(const PosedSystemObject& object,
                                                                const ps2f::Vec4& eye,
                                                                const ps2f::Mat4& placement) = 0;
  virtual std::vector<PosedNodeEntry> node_table(const PosedSystemObject& object) = 0;
  virtual std::unique_ptr<PartDrawRecord> default_draw_record(const PosedSystemObject& object) = 0;
};

struct PosedSystemObject {
  std::vector<chara::PosedNode> nodes;
  // The object's clip and the three slots' times on it.
  std::uint64_t clip = 0;
  std::array<std::uint32_t, 3> times{};
  PosedPart part;
  const PosedObjectDesc* desc = nullptr;
  std::shared_ptr<const desktop::QrsFile> file;
  std::uint32_t time = 0;
  std::int16_t frame = 0;
};

// The object of a descriptor: the file's load error, "no object {name}", or the part
// lookup's error.
Built<PosedSystemObject> system_posed_object(const PosedObjectDesc& desc, PosedModels& models);

// One frame on a step pass: the frame number from the time word, the evaluation for the
// active preset's eye, each listed part's clip advanced and its draw request, and the
// next time word. Other passes do nothing.
void posed_object_update(PosedSystemObject& object, const UpdateMessage& pass, const battle::Camera& camera,
                         PosedModels& models, std::vector<DrawCommand>& draws);

// Which part of a posed object a water surface lies on; only kind 6 makes one.
struct PosedReference {
  std::uint32_t kind = 0;
  std::uint32_t part = 0;
};

struct WaterObject {
  std::uint8_t marker = 1;
  std::int16_t water = 0;
  std::shared_ptr<const desktop::QrsFile> model;
  std::uint32_t part = 0;
  ps2f::Mat4 placement = ps2f::Mat4::identity();
  // Parts 1 and 2: node id to the texture scroll (the low byte for part 1, the high one
  // for part 2).
  std::optional<std::unordered_map<std::int32_t, std::uint16_t>> scroll;
  // Part 0.
  std::unique_ptr<PartDrawRecord> draw_record;
  std::uint32_t part_value = 0;
};

std::optional<WaterObject> water_object(const PosedSystemObject& object, const PosedReference& reference,
                                        PosedModels& models);

}  // namespace tovel::systems
