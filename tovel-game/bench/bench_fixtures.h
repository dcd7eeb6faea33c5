#pragma once
// What the game's benchmarks share: a 5,000-item frame of the size an area draws, a
// synthetic volume-2 disc with the desktop kit's files and the story tables in the store,
// and the area tests' fourth-volume disc.
#include <filesystem>
#include <memory>

#include "area_fixture.h"
#include "desktop_kit.h"
#include "iso_builder.h"
#include "scoped_state.h"
#include "manifest_disc.h"
#include "story_tables.h"
#include "tovel/data/store.h"
#include "tovel/gs/frame.h"

namespace tovel::bench_fixtures {

// Mostly flat batches, with a model and a shadow in every hundred items.
inline gs::GsFrame big_frame() {
  gs::GsFrame f;
  for (int i = 0; i < 5000; ++i) {
    if (i % 100 == 7) {
      auto m = std::make_unique<gs::ModelDraw>();
      m->file = "xmodel";
      m->nodes.assign(12, gs::Mat4{});
      m->parts.resize(6);
      f.items.emplace_back(std::move(m));
    } else if (i % 100 == 8) {
      auto s = std::make_unique<gs::GsShadow>();
      s->points.assign(16, {1.0f, 2.0f});
      s->shadows.resize(1);
      s->shadows[0].triangles.resize(8);
      f.items.emplace_back(std::move(s));
    } else {
      gs::GsBatch b;
      b.vertices.assign(6, gs::GsVertex{float(i % 512), float(i % 448)});
      f.items.emplace_back(std::move(b));
    }
  }
  return f;
}

// The disc image, written once a process.
struct Volume2Image {
  Volume2Image() {
    const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
    row = test::manifest_disc_row(volume);
    path = test::scratch_dir_in(std::filesystem::temp_directory_path(), "tovel_desktop_bench") / "desk.iso";
    written = test::manifest_series_disc(volume).write(path).has_value();
  }
  GcmnRow row{};
  std::filesystem::path path;
  bool written = false;
};

inline const Volume2Image& volume2_image() {
  static const Volume2Image image;
  return image;
}

// What a benchmark on that disc sets for its own run, the disc's known row and the
// store's tables, put back when it ends: the benchmarks after it meet what they expect.
struct Volume2Disc {
  const Volume2Image& image = volume2_image();
  test::KnownGcmnScope known{{&image.row, 1}};
  desktop::testing::StoreFiles store{test::desktop_groups_with_story()};
  const std::filesystem::path& path = image.path;
  bool written = image.written;
};

// The area disc (made once a process) for one benchmark: its known row and the store's
// registration of it, both put back when the benchmark ends.
struct AreaDisc {
  test::KnownGcmnScope known;
  std::filesystem::path path =
      testing::area_disc_at([] { return test::scratch_dir_in(std::filesystem::temp_directory_path(), "area_bench"); });
  ~AreaDisc() { store::set_disc(testing::kAreaVolume, std::nullopt); }
};

}  // namespace tovel::bench_fixtures
