#pragma once
// The area's model services for the posed objects of its ambient systems: files from the
// area's archive beside its shared model file, a part found by compound name and member
// number, the object's clip evaluated at its placement, the texture bases of its nodes
// and its part's default draw record. Fields, dungeons and story maps hand one to their
// systems' build and keep it as long as the systems.
#include <memory>

#include "tovel/data/archive.h"
#include "tovel/world/systems/water.h"

namespace tovel::systems {

class AreaPosedModels final : public PosedModels {
 public:
  // Either may be missing: a missing archive answers every load with an error, a missing
  // shared file makes every object of the shared file a missing object.
  static std::unique_ptr<AreaPosedModels> make(ArchiveRef archive, std::shared_ptr<const desktop::QrsFile> shared);

  Built<std::shared_ptr<const desktop::QrsFile>> load(std::string_view file) override;
  std::shared_ptr<const desktop::QrsFile> shared_model() override { return shared_; }
  // The compound of that name in the file's name table and its member at that number;
  // "{file}: {name}" when the file names no such compound, "{file}: {name} has no part
  // {number}" past its members.
  Built<PosedPart> find_part(const desktop::QrsFile& file, std::string_view name, std::int32_t number) override;
  // The object's clip at its first slot's time, placed at the placement. The eye does not
  // change a clip's nodes; the clip past the file's stops the program.
  std::optional<std::vector<chara::PosedNode>> evaluate(const PosedSystemObject& object, const ps2f::Vec4& eye,
                                                        const ps2f::Mat4& placement) override;
  // Each posed node with its object's texture bases (u first, v second); a node whose
  // object has no material counts from 0.
  std::vector<PosedNodeEntry> node_table(const PosedSystemObject& object) override;
  // The part's value, the clip and the first slot's time, which the water's part 0 is
  // drawn from.
  std::unique_ptr<PartDrawRecord> default_draw_record(const PosedSystemObject& object) override;

 private:
  AreaPosedModels(ArchiveRef archive, std::shared_ptr<const desktop::QrsFile> shared)
      : archive_(std::move(archive)), shared_(std::move(shared)) {}
  ArchiveRef archive_;
  std::shared_ptr<const desktop::QrsFile> shared_;
};

}  // namespace tovel::systems
