// A QRS stream file through the loader's indexes, the scene build, its queries and 100
// advances of its clock, with and without a seek table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/stream/load.h"
#include "tovel/stream/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto qrs = tovel::desktop::QrsFile::parse("str1070", {data, data + size});
  if (!qrs) return 0;
  std::vector<tovel::stream::StreamFile> files;
  files.push_back(tovel::stream::StreamFile::make("str1070", *qrs));
  files.push_back(tovel::stream::StreamFile::make("str1070", *qrs));
  (void)files[0].replace_object("a", "b");
  for (const bool seek : {false, true}) {
    auto scene = tovel::stream::StreamScene::build(files, 1, 0);
    scene.track_audio = seek;
    if (seek) scene.reset_seek_table(files);
    for (int i = 0; i < 100; ++i) {
      scene.advance(files);
      if (scene.pcm_blocks.size() > size) std::abort();
      scene.pcm_blocks.clear();
      scene.cues.clear();
    }
    for (std::size_t o = 0; o < scene.objects.size(); ++o) {
      (void)scene.world_matrix(o);
      (void)scene.visibility(o);
      scene.turn_object(o, 0x3F000000);
    }
  }
  return 0;
}
