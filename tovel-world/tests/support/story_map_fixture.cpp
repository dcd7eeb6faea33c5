#include "story_map_fixture.h"

#include <bit>
#include <set>
#include <string>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/world/story_map.h"

namespace tovel::world::testing {

ArchiveRef story_archive(bool marker) {
  std::set<std::string> names;
  for (const StoryMapDef& d : story_map_defs()) {
    if (!d.model.empty()) names.emplace(d.model);
  }
  test::ArchiveBuilder b;
  for (const std::string& name : names) {
    test::QrsBuilder q(name);
    q.object("_");
    const std::int32_t id = q.object("DMY_marker01");
    if (name == "se1_2" && marker) {
      auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
      q.chunk(0x1300, test::words({std::uint32_t(id), bits(kMarkerX), bits(kMarkerY), bits(kMarkerZ)}));
    }
    b.add(name + ".qrs", q.build());
  }
  return Archive::open(b.build()).value();
}

StoryMapBuild StoryBuildRig::build(const ArchiveRef& assets, std::int32_t code, std::uint8_t volume,
                                   std::int32_t story_value) {
  return StoryMapBuild{.assets = assets,
                       .save = save,
                       .rng = rng,
                       .head = {0, 0, 0, 77},
                       .story_block = story,
                       .system_values = values,
                       .code = code,
                       .volume = volume,
                       .story_value = story_value};
}

}  // namespace tovel::world::testing
