// Making a dungeon: the type, the model file, the fog and light rows, the shared models,
// the floors and the first room.
#include "tovel/world/dungeon/build.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/dungeon.h"
#include "tovel/data/dungeon/random.h"
#include "tovel/data/error.h"
#include "tovel/data/fatal.h"
#include "tovel/data/light.h"
#include "tovel/data/qrs.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/floors.h"
#include "tovel/world/hit.h"

namespace tovel::dungeon {
namespace {

constexpr std::uint16_t kDummyColourChunk = 0x0E00;
constexpr std::string_view kFloorModel = "OBJ_f_8s40_";

// Section -1 becomes 0 and section 5 becomes 2; build_dungeon picks the layout seed with the
// result.
std::int32_t clamp_slot(std::int32_t section) { return std::clamp(section, 0, 2); }

// Types 8 and 9 go by the area value, types 0 to 3 by the first table value. An empty result means
// no recoloured objects, and colour_variants then returns no pairs.
std::string_view variant_suffix(std::uint8_t type, std::uint8_t a, std::uint32_t area_value) {
  if (type == 8 || type == 9) {
    switch (area_value) {
      case 1: return "c1";
      case 2: return "c2";
      case 3: return "c3";
      default: return {};
    }
  }
  if (type <= 3) {
    if (a == 3) return "c1";
    if (a == 4) return "c2";
  }
  return {};
}

// The one directional light every dungeon is lit by, as the console turned it.
light::Light dungeon_light() {
  const ps2f::Vec4 angles{float_bits(-0.8f), float_bits(0.0f), float_bits(-0.6f), 0};
  const std::uint32_t grey = float_bits(0.7f);
  return light::Light::directional(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), angles),
                                   {grey, grey, grey, grey}, float_bits(1.0f));
}

// The fog block as the dungeon works with it: the first three values the distances and
// the density, the next two and the sixth carried, the last three the colour.
FogWork fog_work(const FogBlock& block) {
  FogWork fog;
  fog.near = block[0];
  fog.far = block[1];
  fog.density = block[2];
  fog.more = {block[3], block[4]};
  fog.colour = fog_colour(block);
  return fog;
}

}  // namespace

// This amounts to: a dungeon above 0, and either a section above 0 or a field type with the exit
// flag. Dungeon 5 in section 1 qualifies at once; in section 0 it needs the flag.
bool wants_fixed_entry(const BuildInput& input) {
  return input.dungeon > 0 && !(input.section <= 0 && !field_exit_flag(input.field_type));
}

std::expected<DungeonChoice, std::string> choose_dungeon(const DungeonTable& table, const BuildInput& input) {
  const std::int32_t d = std::max(input.dungeon, 0);
  const DungeonTypePair pair = table.types.dungeon_type(input.field_type, d, input.type_selector, input.type_flag);
  DungeonChoice choice;
  choice.type = input.section <= 0 ? pair.first_floor : pair.other_floors;
  // Types past 9 are refused here, before the type indexes the model name tables below.
  if (choice.type > 9) return std::unexpected(fmt::format("dungeon type {}", choice.type));
  // For dungeon 120, or a row of 5 and up, both table values keep their defaults. Negative rows
  // count as row 0, and field types above 11 share column 11.
  if (input.dungeon != 120 && input.row < 5) {
    const std::size_t row = static_cast<std::size_t>(std::max(input.row, 0));
    const TexClutPair p = table.tex_clut[row][std::min<std::uint32_t>(input.field_type, 11)];
    choice.a = p.first;
    choice.b = p.second;
  }
  choice.model_file = (choice.b == 1 ? table.dungeon_names_2 : table.dungeon_names)[choice.type];
  return choice;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> colour_variants(const DungeonTable& table,
                                                                    const desktop::QrsFile& model,
                                                                    std::uint8_t type, std::uint8_t a,
                                                                    std::uint32_t area_value) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  const std::string_view suffix = variant_suffix(type, a, area_value);
  if (suffix.empty()) return out;
  // The fifth list serves types 8 and 9, since types 4 to 7 have no suffix and have already
  // returned.
  for (const std::string_view base : table.clut_lists[std::min<std::size_t>(type, 4)]) {
    const std::optional<std::int32_t> b = model.object_index(base);
    // A missing base object ends the whole walk, while a missing variant skips just that base. For
    // suffix "c1" the variant's name is the base name with "c1" appended.
    if (!b) break;
    if (const std::optional<std::int32_t> v = model.object_index(fmt::format("{}{}", base, suffix)))
      out.emplace_back(static_cast<std::uint32_t>(*b), static_cast<std::uint32_t>(*v));
  }
  return out;
}

// Builds a table from a chunk's list of 16-bit values to its four colour bytes. Chunks that are
// too short for what they declare are passed over rather than failing the build.
std::map<std::vector<std::uint16_t>, std::array<std::uint8_t, 4>> dummy_colours(const desktop::QrsFile& model) {
  std::map<std::vector<std::uint16_t>, std::array<std::uint8_t, 4>> out;
  const ByteView bytes = model.index.bytes;
  for (const qrs::QrsChunk& c : qrs::scan_chunks(model.index).chunks) {
    // Requiring 44 bytes makes the fixed offsets up to 23 readable and keeps the unsigned
    // subtraction two lines down from wrapping.
    if (c.type() != kDummyColourChunk || c.end > bytes.size() || c.end < c.offset + 44) continue;
    const std::uint64_t n = bytes[c.offset + 22] | std::uint64_t{bytes[c.offset + 23]} << 8;
    // With n = 2 the chunk must span at least 60 bytes; the loop then reads bytes 48, 49, 56 and
    // 57, all inside it.
    if (c.end - c.offset - 44 < 8 * n) continue;
    std::vector<std::uint16_t> key(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t at = c.offset + 48 + 8 * i;
      key[i] = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    // When two chunks have the same key, the later one's colour replaces the earlier one's.
    out[std::move(key)] = {bytes[c.offset + 8], bytes[c.offset + 9], bytes[c.offset + 10], bytes[c.offset + 11]};
  }
  return out;
}

// Builds the area in order of need: type and model file, shared models, systems, lights and fog,
// then the layout, and last the first room. Expected failures come back as text, and no half-built
// area reaches the caller.
std::expected<DungeonArea, std::string> build_dungeon(const DungeonTable& table, const Archive& assets,
                                                      const BuildInput& input, SystemsMaker* maker) {
  const std::int32_t d = std::max(input.dungeon, 0);
  const std::int32_t slot = clamp_slot(input.section);
  // A dungeon that wants a fixed entry but has none in the table carries on and gets a generated
  // layout.
  if (wants_fixed_entry(input) && table.find_entry(d, slot) != nullptr)
    return std::unexpected(fmt::format("fixed dungeon {} is not ported yet", d));
  auto choice = choose_dungeon(table, input);
  if (!choice) return std::unexpected(std::move(choice.error()));

  if (choice->model_file.empty())
    return std::unexpected(fmt::format("dungeon type {}: the dungeon group names no model file", choice->type));
  auto file = desktop::QrsFile::load(assets, choice->model_file);
  if (!file) return std::unexpected(file.error().display());
  const FogBlock* fog = table.fog_block(choice->type, choice->a, choice->b, input.area_value);
  if (fog == nullptr) return std::unexpected(fmt::format("dungeon type {}: no fog row", choice->type));
  const FogSetChoice light_set = table.fog_set(choice->type, choice->a, choice->b, input.area_value);

  auto models = std::make_shared<AreaModels>();
  models->variant_pairs = colour_variants(table, **file, choice->type, choice->a, input.area_value);
  auto main = area_models(*file, input.volume_index);
  if (!main) return std::unexpected(std::move(main.error()));
  models->model = std::move(*main);
  models->model_name = std::string(choice->model_file);
  // The floor model is set only if the name resolves and the file also holds a model under that
  // index.
  if (const auto floor = models->model.file->object_index(kFloorModel);
      floor && models->model.file->objects.models.contains(*floor))
    models->floor_model = *floor;
  models->dummy_colours = dummy_colours(*models->model.file);
  models->type_a = choice->a;
  models->type_b = choice->b;
  if (input.field_type > 10) return std::unexpected(fmt::format("field type {}", input.field_type));

  DungeonArea area;
  area.models = models;
  // Without a maker the area gets no systems here; tell_systems returns early when the pointer is
  // null.
  if (maker != nullptr) {
    auto systems = maker->make(models, choice->type, input);
    if (!systems) return std::unexpected(std::move(systems.error()));
    area.systems = *systems;
  }
  area.dungeon_type = choice->type;
  // Types above 9 were refused earlier, so this means types 8 and 9.
  area.single_floor = choice->type >= 8;
  area.type_a = choice->a;
  area.type_b = choice->b;
  area.light_set = light_set.set;
  area.light_block = light_set.block;
  area.table_volume = table.volume_num;
  area.sqrt_sel = input.volume_index;
  area.hit_set = hit::HitSet::make(area.sqrt_sel, {});
  area.used_doors = input.used_doors;
  area.exit_value = static_cast<std::uint32_t>(d);
  area.field_type = input.field_type;
  // The slot keeps the section as given, while the seed and params.slot use the clamped one:
  // section 4 is stored as 4 but takes seed 2.
  area.slot = input.section;
  area.fog_row = fog_work(*fog);
  // The row is the copy to restore from and area.fog is the working one, which enter_floor
  // overwrites for stage rooms. base_lights and lights are paired in the same way below.
  area.fog = area.fog_row;
  area.base_lights.lights = {dungeon_light()};
  const auto colour = fog_colour(*fog);
  area.base_lights.values.fog_colour = pack_rgb24(colour[0], colour[1], colour[2]);
  area.lights = area.base_lights;
  area.special_room = {0, 0};

  auto markers = count_gimmicks(models->model.file->index, table.gimmicks);
  if (!markers) return std::unexpected(markers.error().display());
  LayoutParams params;
  params.seed = input.seeds[static_cast<std::size_t>(slot)];
  params.floor_count = input.floor_count;
  params.room_base = input.room_base;
  params.table_row = static_cast<std::uint32_t>(std::max(input.row, 0));
  params.volume = input.volume_index + 1u;
  params.special_code = input.special_code;
  params.field_type = input.field_type;
  params.slot = static_cast<std::uint32_t>(slot);
  params.dungeon_type = choice->type;
  auto layout = generate_layout(params, table, *markers);
  if (!layout) return std::unexpected(layout.error().fmt());
  // The generator has to be in place before enter_floor, because tell_systems hands a copy to the
  // systems and falls back to a fixed seed without it.
  area.rng = layout->rng;
  area.floors = layout_to_floors(area, layout->floors);
  // floors[0] is read just below, so an empty layout stops the program instead of returning an
  // error.
  if (area.floors.empty()) tovel::fatal("a dungeon was built without floors");

  area.moved = 1;
  // Entering reads the models, systems, lights, fog and floors, so all of them must be set by now.
  // The entry point is assigned afterwards, so it stands whatever entering did.
  enter_floor(area, 0, 0, true);
  area.entry_point = area.floors[0].start_entry;
  return area;
}

}  // namespace tovel::dungeon
