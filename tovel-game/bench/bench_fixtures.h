#pragma once
// What the game's benchmarks share: a 5,000-item frame of the size an area draws, and a
// synthetic volume-2 disc with the desktop kit's files and the story tables in the store.
#include <filesystem>
#include <memory>

#include "desktop_kit.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "story_tables.h"
#include "tovel/data/gcmn.h"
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

// The disc and the store's tables, made once a process.
struct Volume2Disc {
  Volume2Disc() {
    const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
    row = test::manifest_disc_row(volume);
    set_known_gcmn_for_tests({&row, 1});
    path = test::scratch_dir_in(std::filesystem::temp_directory_path(), "tovel_desktop_bench") / "desk.iso";
    written = test::manifest_series_disc(volume).write(path).has_value();
  }
  desktop::testing::StoreFiles store{test::desktop_groups_with_story()};
  GcmnRow row{};
  std::filesystem::path path;
  bool written = false;
};

inline Volume2Disc& disc() {
  static Volume2Disc d;
  return d;
}

}  // namespace tovel::bench_fixtures
