#pragma once
// Small in-memory model files for the towns' people: named clips of a set length and
// named objects, as the model loader would have parsed them.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "tovel/desktop/qrs_file.h"

namespace tovel::world::testing {

// Named clips, each `frames` frames long and looping, after the file's objects so far.
inline void add_looping_clips(desktop::QrsFile& file, std::initializer_list<std::string_view> clips,
                              std::int32_t frames) {
  for (std::string_view name : clips) {
    anim::Anim a;
    a.frames = frames;
    a.loops = true;
    a.id = static_cast<std::int32_t>(file.index.objects.size());
    file.index.objects.push_back({std::string(name), 0});
    file.anim_by_name.emplace(std::string(name), file.anims.size());
    file.anims.push_back(std::move(a));
  }
}

// Every clip `frames` frames long and looping.
inline std::shared_ptr<const desktop::QrsFile> clip_model(std::initializer_list<std::string_view> clips,
                                                           std::initializer_list<std::string_view> objects = {},
                                                           std::int32_t frames = 200) {
  auto file = std::make_shared<desktop::QrsFile>();
  // Object id 0 links nothing, so the name table starts with an empty entry.
  file->index.objects.push_back({"", 0});
  add_looping_clips(*file, clips, frames);
  for (std::string_view name : objects) file->index.objects.push_back({std::string(name), 0});
  return file;
}

}  // namespace tovel::world::testing
