// Loose stream archives made from the stream builders; each member keeps its file under
// the name plus ".tmp", as the loose archives do.
#include "loose_archive.h"

#include "stream_builders.h"
#include "tovel/stream/scene.h"

namespace tovel::test {

std::vector<std::uint8_t> loose_scene(const std::string& name, std::uint32_t frames,
                                      std::optional<std::uint32_t> cue_at) {
  StreamFileBuilder f{name};
  const auto box = f.object("box");
  f.placed(box, 0, box);
  f.frames(std::int32_t(frames));
  for (std::uint32_t t = 0; t < frames; ++t) {
    f.mark(t);
    f.key(box, pose_words({float(t), 0, 0}, {0, float(t) * 3, 0}));
    if (cue_at && t == *cue_at) f.cue(std::int32_t(t), 4, std::int32_t(t));
  }
  f.mark(stream::kEndMark);
  return f.build();
}

std::vector<std::uint8_t> loose_archive(const std::vector<std::vector<std::string>>& streams, std::uint32_t frames) {
  StreamArchiveBuilder archive;
  for (const auto& members : streams)
    for (const auto& name : members) archive.add(stream_member(name + ".tmp", loose_scene(name, frames)));
  return archive.bytes();
}

}  // namespace tovel::test
