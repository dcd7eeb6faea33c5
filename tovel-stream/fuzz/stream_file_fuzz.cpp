// A QRS stream file through the loader's indexes, the scene build, its queries and 100
// advances of its clock, with and without a seek table; then one resident scene of it
// played 200 frames by the stream player under a pad drawn from the input, its name
// choosing one of a few scene specials.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tovel/stream/load.h"
#include "tovel/stream/player.h"
#include "tovel/stream/scene.h"

namespace {

void play_resident(const std::uint8_t* data, std::size_t size) {
  constexpr std::array<std::string_view, 6> names{"str1070", "str0150", "str0120", "str0580", "str0110", "str0932"};
  const std::string_view name = names[size == 0 ? 0 : data[size - 1] % names.size()];
  auto qrs = tovel::desktop::QrsFile::parse(name, {data, data + size});
  if (!qrs) return;
  tovel::stream::StreamPlayer player;
  player.files.push_back(tovel::stream::StreamFile::make(name, *qrs));
  tovel::stream::StreamTableEntry entry;
  entry.name.assign(name.begin(), name.end());
  entry.tag = tovel::stream::kResidentTag;
  player.scenes = {entry};
  player.members = {{entry, std::string(name)}};
  player.music_changes = {tovel::StreamBgmRow{1, 2, 3, 4, 5, 0}, tovel::StreamBgmRow{-1, 0, 0, 0, 0, 5}};
  player.options.skip_buttons = 0x0020;
  player.rng = size;
  if (!player.next_scene()) return;
  tovel::stream::NoSceneHook hook;
  std::uint64_t pad_state = size * 0x9E3779B97F4A7C15ull + 1;
  for (int i = 0; i < 200; ++i) {
    pad_state = pad_state * 6364136223846793005ull + 1;
    tovel::PadFrame pad;
    pad.pressed = (pad_state >> 40) % 16 == 0 ? std::uint32_t(pad_state >> 32) & 0x0860u : 0;
    (void)player.update(pad, hook);
    player.requests.clear();
  }
}

}  // namespace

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
  play_resident(data, size);
  return 0;
}
