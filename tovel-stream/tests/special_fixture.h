#pragma once
// A small scene for the specials' tests: named objects placed in one group, each keyed
// at its own position, so lookups by name and positions by id have answers; and a text
// dump of a special's frame, one line a batch.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "stream_builders.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/scene.h"

namespace tovel::stream::test_special {

struct Fixture {
  std::vector<StreamFile> files;
  StreamScene scene;
  std::vector<std::int32_t> ids;

  SceneObjectQueries queries() const { return {files, &scene}; }
};

// Objects i at (10 i, 20 i, 30 i), with a frame count of `frames`.
inline Fixture special_scene(std::string_view name, std::span<const std::string_view> objects,
                             std::int32_t frames = 4000) {
  test::StreamFileBuilder f{std::string(name)};
  Fixture fx;
  for (const auto o : objects) fx.ids.push_back(f.object(o));
  for (const auto id : fx.ids) f.placed(id, 0, id);
  f.group(900, fx.ids).frames(frames).mark(0);
  for (std::size_t i = 0; i < fx.ids.size(); ++i) {
    const float v = float(i + 1);
    f.key(fx.ids[i], test::pose_words({10 * v, 20 * v, 30 * v}));
  }
  f.mark(kEndMark);
  auto qrs = desktop::QrsFile::parse(name, f.build());
  if (!qrs) ADD_FAILURE() << qrs.error().display();
  fx.files.push_back(StreamFile::make(name, qrs ? *qrs : desktop::QrsFile::empty()));
  fx.scene = StreamScene::build(fx.files, 0, 0);
  fx.scene.advance(fx.files);
  return fx;
}

inline std::vector<std::uint8_t> name_bytes(std::string_view name) { return {name.begin(), name.end()}; }

// One line a batch: its layer, and of each item its vertex count and first colour.
inline std::string dump_draw(const SpecialDraw& draw) {
  std::string out;
  for (const auto& [layer, batch] : draw) {
    out += fmt::format("{}:", layer);
    for (const auto& item : batch) {
      if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
        const auto c = b->vertices.empty() ? std::array<std::uint8_t, 4>{} : b->vertices.front().rgba;
        out += fmt::format(" {}v {:02x}{:02x}{:02x}{:02x}", b->vertices.size(), c[0], c[1], c[2], c[3]);
      } else {
        out += " other";
      }
    }
    out += "\n";
  }
  return out;
}

inline std::vector<std::int16_t> layers_of(const SpecialDraw& draw) {
  std::vector<std::int16_t> out;
  for (const auto& [layer, batch] : draw) out.push_back(layer);
  return out;
}

}  // namespace tovel::stream::test_special
