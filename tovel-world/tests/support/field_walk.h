#pragma once
// A headless walk across the synthetic random field, loaded as the world loads a field
// (`WorldState::load` through neighbours whose field is the real one): the party starts
// at the field's start and walks west, 160 units a frame, across the field's edge and on; every fourth
// frame the world only draws. The field has a water surface, which follows the party. Each frame the field's map is drawn around the party too, and
// the frame leaves one line of what the field and its map drew.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "load_fakes.h"
#include "tovel/data/archive.h"
#include "tovel/data/store.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::systems {
struct FieldWaterPlace;
}

namespace tovel::field::testing {

struct FieldWalkFrame {
  std::uint32_t x = 0, y = 0;  // the focus, as console floats
  std::uint8_t step = 0;
  std::size_t draws = 0, models = 0, items = 0, meshes = 0;
  std::uint32_t list = 0, fades = 0;  // hashes of the draw list and of the objects' fades
  std::size_t map_items = 0;          // what the map put into the frame
  std::uint32_t map = 0;              // a hash of the map's quads: where, what part, how bright
  std::uint32_t water = 0;            // a hash of the water surface: its phases, centre and clip time
  std::string line(std::uint32_t n) const;
};

// The load's neighbours with the real field: `field` builds the synthetic field of the
// fixture's table from `archive`, `restore_field` restores its record; every other
// neighbour is a fake. Unless the walk asks for the map, the load itself is given no
// archive, so the field's map (which needs the volume's tables and the arrow picture of a
// disc) is left out with a warning.
class FieldNeighbours : public world::testing::FakeNeighbours {
 public:
  ArchiveRef archive;
  // The field's water, handed to the field's build; none builds it without.
  const systems::FieldWaterPlace* water = nullptr;
  world::Built<std::unique_ptr<world::Area>> field(const ArchiveRef& assets, std::uint8_t volume,
                                            const world::AreaRecord& record) override;
  void restore_field(world::Area& field, std::span<const std::int32_t> values,
                     const world::FieldSave& state) override;
};

// The volume's tables the field's map reads for the fixture's field (its picture, its
// markers, captions and colours), the store's own for any other group or volume.
store::GroupBytes field_map_tables(Volume volume, store::Group group);

// The world loaded into the fixture's field of type 1, as a fresh entry on volume 2; with
// `with_map` the load is handed the archive and builds the field's map from it (the
// volume's tables then have to be served, as `walk_field` does).
std::expected<world::WorldState, world::LoadFailure> load_field_world(FieldNeighbours& neighbours,
                                                                    const ArchiveRef& archive, bool with_map = false);

// A frame's collector handed out to be drawn, with the archive its files come from.
using KeepFrame = std::function<void(std::uint32_t n, desktop::Layers& layers, const ArchiveRef& archive)>;

// The walk's frames; an empty list when the field does not build (with the reason on
// standard error). With `keep`, every frame is seen by a camera behind and above the
// party, and frames 1 and the last go to `keep`.
std::vector<FieldWalkFrame> walk_field(std::uint32_t frames, const KeepFrame& keep = {});

}  // namespace tovel::field::testing
