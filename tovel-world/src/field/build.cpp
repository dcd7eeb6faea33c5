// Building a random field, step by step in the order the console took them: the first
// failing step ends the build with its text, and nothing of the half-built field is kept
// (the state is the caller's only once every step has run).
#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "tovel/data/field.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/ground.h"
#include "tovel/world/field/state.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/systems/posed_models.h"
#include "tovel/world/world_parts.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;

constexpr std::string_view kDefaultScene = "field_eff";

Built<desktop::QrsFileRef> load(const Archive& assets, std::string_view name) {
  auto file = desktop::QrsFile::load(assets, name);
  if (!file) return std::unexpected(file.error().display());
  return std::move(*file);
}

// Step 10: the object's ids, its animation and its hit meshes.
Built<FieldObject> place_object(FieldState& state, const Object& o, std::span<const hit::HitMesh> meshes) {
  const desktop::QrsFile& scene = *state.scene;
  FieldObject out;
  out.kind = static_cast<std::int32_t>(o.kind);
  out.position = Vec4{o.pos[0], o.pos[1], o.z, ps2f::kOne};
  out.cell = {static_cast<std::int32_t>(o.x), static_cast<std::int32_t>(o.y)};
  out.level = o.level;
  const std::optional<std::int32_t> model =
      o.info != nullptr ? scene.object_index(o.info->name) : std::optional<std::int32_t>{};
  if (o.info != nullptr && o.info->model) {
    const std::optional<std::size_t> clip = scene.find(*o.info->model);
    if (!clip) return std::unexpected(std::string(*o.info->model));
    const anim::Anim& a = scene.anims[*clip];
    const anim::AdvanceResult first = a.advance(0, 256);
    out.first_anim = first.ended ? first.time : 0;
    out.anim = ObjectAnim{*clip, 0, 256, false};
    for (const auto& [read, resolved] : a.object_ids) {
      (void)resolved;
      out.ids.push_back(read);
    }
  } else if (model) {
    // A clump's members, or the object alone.
    const auto clump = std::ranges::find(scene.objects.clumps, *model, &qrs::Clump::id);
    if (clump != scene.objects.clumps.end()) out.ids = clump->members;
    else out.ids.push_back(*model);
  }
  std::ranges::sort(out.ids);
  const auto [end, last] = std::ranges::unique(out.ids);
  out.ids.erase(end, last);
  for (const hit::HitMesh& mesh : meshes) {
    const bool own = (model && mesh.first_id == *model) || std::ranges::binary_search(out.ids, mesh.first_id);
    if (!own) continue;
    out.hits.push_back(state.hits.size());
    state.hits.push_back(mesh);
  }
  return out;
}

}  // namespace

Params field_params(const world::AreaRecord& record) {
  Params p;
  p.seed = static_cast<std::uint32_t>(record.seed);
  p.field_type = record.field_type;
  p.weather = static_cast<std::uint32_t>(std::max(record.sky, 0));
  p.ground = static_cast<std::uint32_t>(std::max(record.hills, 0));
  p.object = static_cast<std::uint32_t>(std::max(record.scenery, 0));
  p.event = record.code;
  return p;
}

std::expected<std::unique_ptr<FieldState>, std::string> build_field_state(const FieldTable& table,
                                                                          const FieldBuild& build) {
  if (!build.assets) return std::unexpected("no disc archive to build the field from");
  if (build.record == nullptr) return std::unexpected("a field build without its area record");
  const world::AreaRecord& record = *build.record;
  // 1. The type.
  const std::uint32_t t = record.field_type;
  const systems::FieldTypeInfo* info = systems::field_type_info(t);
  if (info == nullptr || info->has_field != 1) return std::unexpected(fmt::format("field type {} has no field", t));
  auto state = std::make_unique<FieldState>();
  state->info = info;
  state->field_type = t;
  state->selector = build.selector;
  state->value = build.value;
  state->volume = build.volume;
  // 2-3. The generated field, shared by everything that reads its heights.
  auto generated = Field::generate(table, field_params(record));
  if (!generated) return std::unexpected(generated.error().display());
  state->field = std::make_shared<const Field>(std::move(*generated));
  state->heights = systems::Heights(state->field);
  const Field& field = *state->field;
  // 4. The scene file: the first list for selector 2, the second otherwise.
  const bool alternate = build.selector != 2;
  const std::string_view listed = alternate ? table.back.backqrs2[t].value_or("") : table.back.backqrs[t];
  const std::string_view scene_name = listed.empty() ? kDefaultScene : listed;
  auto scene = load(*build.assets, scene_name);
  if (!scene) return std::unexpected(std::move(scene.error()));
  state->scene = std::move(*scene);
  // 5. The ground file by the mesh-name rule.
  auto ground = load(*build.assets, field_qrs_name_alt(table.fieldqrs, table.fieldqrs2, alternate, t, 0));
  if (!ground) return std::unexpected(std::move(ground.error()));
  state->ground = std::move(*ground);
  // 6. The extra file is optional.
  if (!table.effqrs[0].empty())
    if (auto extra = desktop::QrsFile::load(*build.assets, table.effqrs[0])) state->extra = std::move(*extra);
  // 7. The ground meshes.
  auto render = build_field_render(field, table, state->ground->index, alternate);
  if (!render) return std::unexpected(std::move(render.error()));
  state->render = std::move(*render);
  state->variant = state->render.variant;
  // 8-9. The scene file's hit meshes; its models were read with it.
  auto meshes = hit::HitFile::read(build.volume, state->scene->index);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  // 10. The objects.
  state->cell_objects.fill(-1);
  for (const Object& o : field.objects) {
    auto placed = place_object(*state, o, *meshes);
    if (!placed) return std::unexpected(std::move(placed.error()));
    const std::size_t index = state->objects.size();
    if (placed->kind >= 3 && placed->kind <= 6)
      state->cell_objects[static_cast<std::size_t>(placed->cell[0]) * kCells +
                          static_cast<std::size_t>(placed->cell[1])] = static_cast<std::int32_t>(index);
    else
      state->plain.push_back(index);
    state->objects.push_back(std::move(*placed));
  }
  state->active.assign(state->hits.size(), 0);
  // 11. The cell pieces and covers, and the light.
  state->pieces.resize(kCells * kCells);
  for (const GroundPatch& p : state->render.patches) {
    const std::size_t at = std::size_t{p.x} * kCells + p.y;
    if (at < state->pieces.size()) state->pieces[at] = {true, Vec4{p.centre[0], p.centre[1], p.centre[2], ps2f::kOne}};
  }
  // The render's covers are the generated field's, one for one.
  for (std::size_t i = 0; i < state->render.covers.size(); ++i) {
    const CoverPatch& c = state->render.covers[i];
    CoverPiece piece;
    piece.position = Vec4{c.pos[0], c.pos[1], 0, ps2f::kOne};
    piece.cell = {static_cast<std::int32_t>(field.covers[i].x), static_cast<std::int32_t>(field.covers[i].y)};
    if (const auto id = state->scene->object_index(c.mesh)) {
      piece.kind = 1;
      piece.model = *id;
    }
    state->covers.push_back(piece);
  }
  if (state->render.cell_piece_name) state->piece_object = state->scene->object_index(*state->render.cell_piece_name);
  // Each cell's piece lies over the ground of its cell, lit as the ground is there.
  if (state->piece_object)
    if (const std::optional<GroundTile> tile = GroundTile::read(*state->scene, *state->piece_object))
      for (FieldPiece& piece : state->pieces)
        if (piece.present)
          piece.ground = ground_overlay(*tile, field, state->render, std::bit_cast<float>(piece.position.x),
                                        std::bit_cast<float>(piece.position.y));
  // 12. The common part and the rest of the state.
  world::AreaCommon& common = state->common;
  common.name = std::string(scene_name);
  common.flags = 1;
  common.bounds = {0, 0, kFieldSide, kFieldSide};
  common.volume = build.volume;
  common.lights = {state->render.light};
  state->start = Vec4{field.start_pos[0], field.start_pos[1], field.start_pos[2], ps2f::kOne};
  state->colour = info->colour;
  state->fog = state->render.fog;
  // 13. The ambient systems: the base list, the variant's, then the common one, which
  // draws from the generator's own state.
  systems::BuildContext context;
  context.scene = state->ground;
  context.field_type = info;
  context.layout = state->field.get();
  context.field = systems::FieldValues{t, field.params.weather, field.params.ground, field.params.object, {}};
  context.alternate = alternate ? 1 : 0;
  context.volume = context.data_volume = build.volume;
  context.assets = build.assets;
  context.effect_file = state->extra;
  context.water = build.water;
  state->posed_models = systems::AreaPosedModels::make(build.assets, state->scene);
  context.posed_models = state->posed_models.get();
  context.rng = Rng{static_cast<std::uint32_t>(record.words[0]), 0};
  auto base = systems::Systems::from_descs(info->list_a, context);
  if (!base) return std::unexpected(std::move(base.error()));
  state->systems = std::move(*base);
  if (auto built = state->systems.build(info->variants[state->variant & 1], context); !built)
    return std::unexpected(std::move(built.error()));
  context.rng = field.rng;
  if (auto built = state->systems.build(info->list_b, context); !built) return std::unexpected(std::move(built.error()));
  state->pending = std::move(context.requests);
  // The rock fire points are the placed objects', which only the field holds.
  for (systems::SystemEntry& e : state->systems.entries)
    if (auto* fire = std::get_if<systems::LayoutObjects>(&e.state); fire && e.kind == 18)
      fire->positions = rock_fire_points(*state);
  // 14. The area's generator is the common list's, after its draws.
  common.rng = context.rng;
  // 15. The first entrance stands at once, in the set the field's characters walk on.
  state->hit_set = hit::HitSet::make(build.volume, {});
  place_first_entrance(*state);
  return state;
}

std::vector<Vec4> rock_fire_points(const FieldState& field) {
  std::vector<Vec4> out;
  if (!field.scene) return out;
  const desktop::QrsFile& scene = *field.scene;
  const auto& names = scene.index.objects;
  for (const std::int32_t at : field.cell_objects) {
    if (at < 0 || static_cast<std::size_t>(at) >= field.objects.size()) continue;
    const FieldObject& o = field.objects[static_cast<std::size_t>(at)];
    if (!o.anim) continue;
    chara::Pose pose;
    pose.clip = o.anim->clip;
    pose.time = pose.shown = o.anim->time;
    for (const chara::PosedNode& node : pose.node_matrices(scene, ps2f::Mat4::identity())) {
      if (node.object <= 0 || static_cast<std::size_t>(node.object) >= names.size()) continue;
      const std::string_view name = names[static_cast<std::size_t>(node.object)].name;
      if (name != "OBJ_roc1fire" && name != "OBJ_roc3fire") continue;
      Vec4 p = Vec4::add(node.matrix.rows[3], o.position);
      p.w = ps2f::kOne;
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace tovel::field
