/*
 * Keeps one water surface for a dungeon room. Entering a room finds the water node and builds the
 * surface, an update advances its layers and texture scroll and queues the draws, and a query
 * turns a layer index into the item to render. The surface pointer links the stages: while it is
 * null, updates and queries yield nothing.
 */
#include "tovel/world/systems/room_water.h"

#include <string_view>

#include "float_words.h"
#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/data/light.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/town/mod.h"

namespace tovel::systems {
namespace {

const desktop::QrsFile* water_model(const RoomWater& s) { return s.dungeon ? s.dungeon->rooms.get() : nullptr; }

}  // namespace

void room_water_enter(RoomWater& s, std::uint8_t mode, const RoomEventContext& room) {
  // Mode 0 just clears the surface, mode 2 clears and rebuilds it, and other modes leave the
  // present one alone.
  if (mode != 0 && mode != 2) return;
  // Cleared before the checks below, so a failed rebuild leaves no water rather than the last
  // room's.
  s.surface.reset();
  if (mode == 0) return;
  const auto* params = s.params ? std::get_if<const RoomWaterParams*>(s.params) : nullptr;
  const desktop::QrsFile* model = water_model(s);
  if (!room.object || !room.point || !model || !params || !*params) return;
  const auto& names = model->index.objects;
  const area::ObjectNode* water = nullptr;
  for (const area::ObjectNode& n : room.object->nodes) {
    if (n.object_id < names.size() && std::string_view(names[n.object_id].name).starts_with("OBJ_0paf0_")) {
      water = &n;
      break;
    }
  }
  if (!water) return;
  const auto clip = model->find((*params)->clip);
  if (!clip) return;
  const anim::AdvanceResult first = model->anims[*clip].advance(0, 256);
  auto surface = std::make_shared<WaterSurface>();
  for (WaterLayer& layer : surface->layers) layer = {*clip, first.time, first.clamped, 256};
  surface->clip = (*params)->clip;
  if (auto lit = town::load_part_lights(*model, *clip)) surface->lights = std::make_shared<light::LightSet>(std::move(*lit));
  surface->placement = water->world;
  const ps2f::Vec4& at = water->local[3];
  // The room's point shifts x and y; z and w stay the node's own.
  surface->position = {ps2f::add(at.x, room.point->x), ps2f::add(at.y, room.point->y), at.z, at.w};
  s.surface = std::move(surface);
}

void room_water_update(RoomWater& s, std::uint8_t operation, FrameContext& frame) {
  if (operation != UpdateMessage::kStep && operation != UpdateMessage::kDrawOnly) return;
  if (!s.surface) return;
  WaterSurface& w = *s.surface;
  if (operation == UpdateMessage::kStep) {
    if (const desktop::QrsFile* model = water_model(s)) {
      for (WaterLayer& layer : w.layers) {
        // A layer whose clip is not in the present model keeps its time.
        if (layer.clip >= model->anims.size()) continue;
        const anim::AdvanceResult r = model->anims[layer.clip].advance(layer.time, layer.step);
        layer.time = r.time;
        layer.shown = r.clamped;
      }
    }
    // Taken before the scroll moves on; a scroll of 0.5 gives 2048. Wrapping below 1 keeps the
    // offset under 4096, within 16 bits.
    w.offset = static_cast<std::int16_t>(ps2f::to_i32(ps2f::mul(w.scroll, f32(4096.0f))));
    w.scroll = ps2f::add(w.scroll, f32(0.005f));
    // Wrapping drops the remainder, so a cycle takes about 200 steps.
    if (!ps2f::lt(w.scroll, ps2f::kOne)) w.scroll = 0;
  }
  for (const std::uint64_t layer : {1, 2, 0}) push_draw(frame, 21, 6, 0, layer);
}

std::optional<DrawEntry> room_water_query(const RoomWater& s, std::uint64_t index) {
  if (!s.surface || index > 2 || !s.dungeon) return std::nullopt;
  const WaterLayer& layer = s.surface->layers[static_cast<std::size_t>(index)];
  WaterItem item;
  // The first layer is drawn over the others.
  item.layer = index == 0 ? 30 : 0;
  item.file = s.dungeon->rooms;
  chara::Pose pose;
  pose.clip = layer.clip;
  pose.time = layer.time;
  pose.shown = layer.shown;
  pose.speed = layer.step;
  item.pose = std::move(pose);
  item.matrix = s.surface->placement;
  // Layer 0 goes without lights and texture offset.
  if (index != 0) {
    item.lights = s.surface->lights;
    item.texture_offset = s.surface->offset;
  }
  return item;
}

}  // namespace tovel::systems
