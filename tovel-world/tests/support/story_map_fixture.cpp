/*
 * Assembles story map assets in memory and opens them through the ordinary archive reader.
 * story_archive collects the model names from the story map definitions and writes one small file
 * for each, with extra chunks for two of them, then adds the disc stage's file.
 * StoryBuildRig::build pairs such an archive with the rig's own save, generator and story data.
 */
#include "story_map_fixture.h"

#include <bit>
#include <set>
#include <string>

#include "archive_builder.h"
#include "body_fixture.h"
#include "qrs_builder.h"
#include "tovel/world/story_map.h"

namespace tovel::world::testing {

std::vector<std::uint8_t> disc_stage_file() {
  test::QrsBuilder q("se4_9");
  q.object("_");
  const std::int32_t clip = q.object("ANM_se4_7_1a");
  test::AnimBuilder a(clip, 4);
  for (std::string_view name : {"CMP_hit01", "CMP_hit02", "CMP_hit03"}) {
    // Dropping the four characters of "CMP_" leaves "hit01", which gives the part "OBJ_hit01" and
    // its mesh "MSH_hit01".
    const std::string part_name = "OBJ_" + std::string(name.substr(4));
    const std::int32_t part = q.object(part_name);
    test::object_chunk(q, part, 0, test::square_model(q, "MSH_" + std::string(name.substr(4))));
    test::clump_chunk(q, q.object(name), {part});
    // One triangle, flat at z 0, with corners (-50, -50), (50, -50) and (50, 50).
    q.hit(part, 0, {test::QrsHitGroup{.triangles = {{-50, -50, 0, 50, -50, 0, 50, 50, 0}}}});
    test::at(a, part, {0, 0, 0});
  }
  q.anim(a);
  return q.build();
}

std::vector<std::uint8_t> disc_swarm_file(std::string_view name) {
  test::QrsBuilder q{std::string(name)};
  q.object("_");
  for (int k = 1; k <= 6; ++k) {
    const std::int32_t id = q.object("CMP_se1_6ro" + std::to_string(k));
    test::object_chunk(q, id, 0, test::square_model(q, "MSH_ro" + std::to_string(k)));
  }
  return q.build();
}

ArchiveRef story_archive(bool marker) {
  // Maps may name the same model; the set keeps one entry for each name, and its sorted order
  // gives the archive a fixed layout.
  std::set<std::string> names;
  for (const StoryMapDef& d : story_map_defs()) {
    if (!d.model.empty()) names.emplace(d.model);
  }
  test::ArchiveBuilder b;
  for (const std::string& name : names) {
    test::QrsBuilder q(name);
    q.object("_");
    // The marker object is named in each of these files, but the chunk that gives it a place is
    // written for "se1_2" alone. With `marker` false the name is therefore still there, without a
    // position.
    const std::int32_t id = q.object("DMY_marker01");
    if (name == "se1_1") {
      // The stage's effect points: the effect marker with its frame count, and the
      // seven points in a row.
      const std::int32_t effect = q.object("EFF_se1_1ef1");
      q.chunk(0x0E00, test::words({std::uint32_t(effect), 0, 0, 8u << 16}));
      for (std::uint32_t n = 1; n <= 7; ++n) {
        const std::int32_t point = q.object("DMY_effpoint0" + std::to_string(n));
        // The points stand 100 apart along x: the third one is at x 300.
        q.chunk(0x1300, test::words({std::uint32_t(point), std::bit_cast<std::uint32_t>(100.0f * static_cast<float>(n)),
                                     0, 0}));
      }
    }
    if (name == "se1_2" && marker) {
      auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
      q.chunk(0x1300, test::words({std::uint32_t(id), bits(kMarkerX), bits(kMarkerY), bits(kMarkerZ)}));
    }
    b.add(name + ".qrs", q.build());
  }
  b.add("se4_9.qrs", disc_stage_file());
  return Archive::open(b.build()).value();
}

StoryMapBuild StoryBuildRig::build(const ArchiveRef& assets, std::int32_t code, std::uint8_t volume,
                                   std::int32_t story_value) {
  // The initializers must keep the order in which StoryMapBuild declares its fields.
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
