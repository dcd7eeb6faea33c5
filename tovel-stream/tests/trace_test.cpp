// Three scenes of a synthetic stream played for 300 frames as the player plays them: each
// frame's clock, end flags, cues and a hash of every world matrix, opacity, light and the
// camera. The lines are the same on every run and equal the kept golden; a change of the
// scene code that moves them updates tests/golden/scene_trace_300.txt in the same commit
// (TOVEL_UPDATE_GOLDEN=1 writes it).
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fnv_hash.h"
#include "trace_stream.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {
namespace {

const std::string kGolden = TOVEL_SOURCE_ROOT "/tovel-stream/tests/golden/scene_trace_300.txt";

std::vector<StreamFile> trace_files() {
  std::vector<StreamFile> files;
  const auto add = [&](std::string_view name, test::StreamBytes bytes) {
    auto qrs = desktop::QrsFile::parse(name, std::move(bytes));
    if (!qrs) ADD_FAILURE() << qrs.error().display();
    else files.push_back(StreamFile::make(name, *qrs));
  };
  add("str0900e", test::trace_resident("str0900e"));
  add("str0901", test::trace_scene("str0901", {.frames = 70, .chains = 2, .depth = 8, .seed = 1}));
  add("str0902", test::trace_scene("str0902", {.frames = 90, .chains = 3, .depth = 8, .seed = 2}));
  add("str0903", test::trace_scene("str0903", {.frames = 60, .chains = 1, .depth = 8, .seed = 3, .loops = true}));
  return files;
}

std::uint64_t scene_hash(const StreamScene& s) {
  test::Fnv h;
  for (std::size_t i = 0; i < s.objects.size(); ++i) {
    h.mat(s.world_matrix(i));
    h.u32(s.opacity(i));
    const auto [seen, alpha] = s.visibility(i);
    h.byte(seen ? 1 : 0);
    h.u32(seen ? alpha : 0);
  }
  for (const auto& a : s.actors) {
    h.mat(a.matrix);
    h.u32(a.opacity);
    h.u16(std::uint16_t(a.effect_frame));
    h.u32(a.roll);
  }
  for (const auto& l : s.lights) {
    h.u32(l.light.kind);
    h.vec(l.light.direction);
    for (const std::uint32_t v : {l.light.axial_start, l.light.axial_range, l.light.unread, l.light.inner,
                                  l.light.outer, l.light.limit, l.light.intensity})
      h.u32(v);
    h.mat(l.light.matrix);
    h.vec(l.light.position);
    h.vec(l.light.colour);
  }
  h.mat(s.camera.view);
  for (const float v : s.camera.position) h.f32(v);
  for (const float v : s.camera.angles) h.f32(v);
  h.f32(s.camera.fov);
  for (const auto v : s.ambient) h.u32(v);
  return h.value();
}

// The player's way: a scene is advanced once when it starts, then once a frame; an ended
// scene gives way to the next, and the last to the first again.
std::vector<std::string> trace_lines(int frames) {
  const auto files = trace_files();
  std::vector<std::string> lines;
  std::uint64_t next = 1;
  auto start = [&] {
    auto s = StreamScene::build(files, next, 0, 900);
    if (files[next].name.back() == '3') s.reset_seek_table(files);
    next = next == 3 ? 1 : next + 1;
    s.advance(files);
    return s;
  };
  StreamScene scene = start();
  for (int f = 0; f < frames; ++f) {
    if (scene.ended()) scene = start();
    else scene.advance(files);
    std::string cues;
    for (const auto& c : scene.cues) cues += fmt::format(" {}:{}:{}", c.frame, c.code, c.value);
    scene.cues.clear();
    lines.push_back(fmt::format("{:3} file {} frame {:3} clock {:02x} end {:02x} hash {:016x}{}", f, scene.file_index,
                                scene.frame, scene.clock_flags, scene.end_flags, scene_hash(scene), cues));
  }
  return lines;
}

TEST(SceneTrace, ThreeScenesFor300FramesMatchTheGolden) {
  const auto first = trace_lines(300), second = trace_lines(300);
  ASSERT_EQ(first, second);
  // The fields move along the run: the hash changes from frame to frame, every scene
  // plays, and the looping third scene restarts and plays its frames again alike.
  std::set<std::string> hashes, files;
  int restarts = 0;
  for (const auto& l : first) {
    hashes.insert(l.substr(l.find("hash"), 21));
    files.insert(l.substr(4, 6));
    restarts += l.find("clock 20") != std::string::npos;
  }
  EXPECT_GT(hashes.size(), 200u);
  EXPECT_EQ(files.size(), 3u);
  EXPECT_GE(restarts, 1);
  std::string text;
  for (const auto& l : first) text += l + "\n";
  if (std::getenv("TOVEL_UPDATE_GOLDEN")) std::ofstream(kGolden) << text;
  std::ifstream in(kGolden);
  ASSERT_TRUE(in) << kGolden << " is missing (TOVEL_UPDATE_GOLDEN=1 writes it)";
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), text);
}

}  // namespace
}  // namespace tovel::stream
