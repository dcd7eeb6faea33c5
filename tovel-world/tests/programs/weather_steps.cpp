// Steps three synthetic fields headless, a storm, a snowy one and a night, and
// prints one line a frame: for each field the area generator's draw count, the draw
// commands its ambient systems made by kind and a hash of those commands (code, index,
// payload, kind and what each draws), so a change to any weather kind's draws or
// requests shows.
// Usage: tovel-world-weather-steps --frames N [--check FILE]
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "field_area_fixture.h"
#include "field_fixture.h"
#include "step_lines.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/items.h"

namespace {

using namespace tovel;

struct WeatherField {
  const char* name;
  std::uint32_t type;
  std::int32_t sky, hills;
};
// Type 7's selector 6 is a storm, type 5's 0 light snow, type 0's 2 a night. Which types
// keep their swarms dark at night only a disc tells, so the night makes none yet.
constexpr std::array<WeatherField, 3> kFields{{{"storm", 7, 6, 0}, {"snow", 5, 0, 0}, {"night", 0, 2, 0}}};

std::uint32_t fold(std::uint32_t h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ static_cast<std::uint32_t>((v >> (8 * i)) & 0xFF)) * 16777619u;
  return h;
}

struct Running {
  std::unique_ptr<world::Area> area;
  field::FieldState* state = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const auto args = test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-weather-steps --frames N [--check FILE]\n");
    return 2;
  }
  const ArchiveRef archive = field::testing::field_archive();
  // The fixture's table gives each type the background of weather 0 only; here every
  // weather index a field asks for has that one.
  static FieldTable table = test::render_field_table();
  for (auto& rows : table.back.bgtbl) rows.resize(8, rows.front());
  std::vector<world::AreaRecord> records;
  for (const WeatherField& f : kFields) {
    world::AreaRecord r = field::testing::field_record(f.type);
    r.sky = f.sky;
    r.hills = f.hills;
    records.push_back(r);
  }
  std::vector<Running> fields;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    auto made = field::build_field_area(table, field::testing::field_build(archive, records[i]));
    if (!made) {
      fmt::print(stderr, "the {} field does not build: {}\n", kFields[i].name, made.error());
      return 1;
    }
    Running r{std::move(*made), nullptr};
    r.state = field::field_of(*r.area);
    r.area->note_entry_xy(r.state->start.x, r.state->start.y);
    fields.push_back(std::move(r));
  }
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < args->frames; ++n) {
    std::string line = fmt::format("frame {}", n + 1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      Running& r = fields[i];
      world::AreaFrame frame{camera, save, r.state->start, random};
      // Every fourth frame only draws, as the world's own frames do.
      frame.step = n % 4 != 3;
      r.area->update(frame);
      std::map<std::uint64_t, std::size_t> by_kind;
      std::uint32_t hash = 2166136261u;
      for (const auto& c : r.state->commands) {
        ++by_kind[c.kind];
        hash = fold(hash, (std::uint64_t{c.code} << 16) | c.argument);
        hash = fold(hash, c.index);
        for (std::uint32_t w : c.payload) hash = fold(hash, w);
        hash = fold(hash, c.kind);
        // What the command draws: an effect's name, place, scale and frame.
        const auto item = systems::make_draw_item(c, r.state->systems, systems::FrameContext{});
        if (const auto* e = item ? std::get_if<systems::EffectItem>(&*item) : nullptr) {
          for (char ch : e->effect.name) hash = fold(hash, static_cast<std::uint8_t>(ch));
          for (std::uint32_t w : {e->effect.position.x, e->effect.position.y, e->effect.position.z, e->effect.scale_x,
                                  e->effect.scale_z, std::uint32_t{e->effect.frame}})
            hash = fold(hash, w);
        }
      }
      std::string kinds;
      for (const auto& [kind, count] : by_kind) kinds += fmt::format("{}{}:{}", kinds.empty() ? "" : ",", kind, count);
      const std::uint32_t draws = r.state->common.rng ? r.state->common.rng->count : 0;
      line += fmt::format(" {}=draws {} commands [{}] {:08x}", kFields[i].name, draws, kinds, hash);
    }
    lines.push_back(std::move(line));
  }
  return test::finish_step_lines(lines, args->check);
}
