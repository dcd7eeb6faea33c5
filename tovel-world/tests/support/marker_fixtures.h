#pragma once
// A model file holding named dummy objects (markers), as the model loader would have
// parsed it, with named clips beside them for the walkers.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "npc_fixtures.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world::testing {

struct MarkerSpec {
  std::string_view name;
  std::array<float, 3> position{};
  std::uint32_t kind = 0;
  std::array<float, 3> degrees{};
};

inline std::shared_ptr<desktop::QrsFile> marker_file(std::initializer_list<MarkerSpec> markers,
                                                     std::initializer_list<std::string_view> clips = {},
                                                     std::int32_t frames = 60) {
  auto file = std::make_shared<desktop::QrsFile>();
  file->index.objects.push_back({"", 0});
  for (const MarkerSpec& m : markers) {
    const auto id = static_cast<std::int32_t>(file->index.objects.size());
    file->index.objects.push_back({std::string(m.name), 0});
    file->objects.dummies[id] = qrs::DummyPoint{m.kind, m.degrees, m.position};
  }
  add_looping_clips(*file, clips, frames);
  return file;
}

}  // namespace tovel::world::testing
