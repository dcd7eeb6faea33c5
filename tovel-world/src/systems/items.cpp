/*
 * Turns the draw commands that the systems pushed during their updates into entries the renderer
 * can draw. Each command names a system kind, a code and an index; the kind picks the system's
 * state, and a helper for that state reads the code and index to build the item. Commands that
 * match nothing give no entry rather than an error. The codes and indices here must agree with
 * those the updates push.
 */
#include "tovel/world/systems/items.h"

#include "tovel/world/systems/bird.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/field_water.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/lake_sky.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/area.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/views.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/room_water.h"
#include "tovel/world/systems/snow.h"
#include "tovel/world/systems/tobj.h"

#include <array>
#include <string_view>

#include "tovel/world/story_map/disc.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kOne = 0x3F800000u;
constexpr std::uint16_t kLength = 20;

// The lens flare's six elements, outermost first.
constexpr std::array<std::string_view, 6> kFlareElements = {"EFF_sflenz_2", "EFF_sflenz_3", "EFF_sflenz_4",
                                                             "EFF_sflenz_5", "EFF_sflenz_6", "EFF_sflenz_1"};

ps2f::Vec4 point_of(const DrawCommand& c) { return {c.payload[0], c.payload[1], c.payload[2], c.payload[3]}; }

// Scale 1 on each axis and a fixed length; the caller supplies the names and the place.
EffectDraw effect(std::string_view group, std::string_view name, const ps2f::Vec4& at) {
  EffectDraw e;
  e.group = group;
  e.name = name;
  e.position = at;
  e.scale_x = e.scale_y = e.scale_z = kOne;
  e.length = kLength;
  return e;
}

// Codes 1 to 3 each draw one record's object, moved to its position without any turn. Code 3
// brings its layer in the command's argument, while 1 and 2 look it up by the record's type, and a
// type past the layer table draws nothing.
std::optional<DrawEntry> statics_item(const DrawCommand& c, const StaticsObjects& s, const FrameContext& frame) {
  if (c.code < 1 || c.code > 3 || c.index >= s.records.size()) return std::nullopt;
  const StaticsRecord& r = s.records[static_cast<std::size_t>(c.index)];
  ModelItem item;
  if (c.code == 3) {
    item.layer = static_cast<std::int16_t>(c.argument);
  } else {
    if (r.type >= s.layers.size()) return std::nullopt;
    item.layer = s.layers[r.type];
  }
  // Code 2 is never lit here, nor are statics marked unlit. Without a view there is no light to
  // take, and the item keeps its default.
  if (c.code != 2 && !s.unlit && frame.view) {
    item.light = {1, frame.view->light.values, frame.view->light.word};
  }
  item.file = s.file;
  item.objects = r.object;
  item.matrix = ps2f::Mat4::from_translation(r.position);
  item.scrolls = frame.scroll_offsets;
  return item;
}

// A sky model's objects at its matrix: in the view's own layer where the entry asks, lit
// where it is lit, carrying the camera's eye.
std::optional<DrawEntry> sky_item(const DrawCommand& c, const SkyState& s, const FrameContext& frame) {
  // The index serves both the models and the parameter entries, so it is checked against both
  // lists before either is read.
  if (c.code != 5 || !s.params || c.index >= s.models.size() || c.index >= s.params->entries.size())
    return std::nullopt;
  const SkyModel& model = s.models[static_cast<std::size_t>(c.index)];
  if (!model.objects) return std::nullopt;
  const SkyEntry& e = s.params->entries[static_cast<std::size_t>(c.index)];
  ModelItem item;
  const bool view_flag = frame.view && frame.view->frame_data[0] != 0;
  // An entry that asks for the view's layer gets 5 when the first word of the frame data is not
  // zero, and 20 otherwise, also when there is no view. The rest keep their own layer.
  item.layer = e.layer_from_view != 0 ? (view_flag ? 5 : 20) : e.layer;
  item.file = s.file;
  item.objects = std::span<const std::uint32_t>(*model.objects);
  item.matrix = model.matrix;
  item.scrolls = frame.scroll_offsets;
  if (e.lit == 1 && frame.view) item.light = {1, frame.view->light.values, frame.view->light.word};
  if (frame.area && frame.view) {
    const ps2f::Vec4 eye = ambient_view(frame.area->base(), *frame.view).camera;
    item.view = {eye.x, eye.y, eye.z, eye.w};
  }
  return item;
}

// The field object's instance posed at its first clip, its cloth materials showing the
// frames its move chose.
std::optional<DrawEntry> tobj_item(const DrawCommand& c, const FieldObjectState& s) {
  // Asks the field object for its draw of code 6 at this index. The item gets its model, matrix
  // and layer even when the pose below is left out.
  if (c.code != 6) return std::nullopt;
  std::optional<TobjDraw> d = field_object_query(s, 6, c.index);
  if (!d) return std::nullopt;
  PosedModelItem item;
  item.layer = 10;
  item.file = d->model;
  item.matrix = d->matrix;
  chara::Pose pose;
  pose.clip = d->part.clip;
  pose.time = d->part.time;
  pose.shown = d->part.shown;
  // A clip the model lacks would have no animation to read, so the item then goes without pose and
  // node table.
  if (pose.clip < d->model->anims.size()) {
    chara::TextureOffsets offsets = pose.node_table(*d->model);
    // The overrides go in after the clip's own offsets and replace those of the same material; the
    // other materials keep what the clip gave them.
    for (const auto& [material, frame] : d->overrides) offsets.insert_or_assign(static_cast<std::uint32_t>(material), frame);
    item.node_table = std::move(offsets);
    // The pose is moved out last, since the node table above is still worked out from it.
    item.pose = std::move(pose);
  }
  return item;
}

// Shared by the kinds that fill a list of finished effects in their update: code 9 with an index
// picks one. An index past the list gives nothing.
std::optional<DrawEntry> request_copy(const DrawCommand& c, const std::vector<EffectDraw>& requests) {
  if (c.code != 9 || c.index >= requests.size()) return std::nullopt;
  return EffectItem{requests[static_cast<std::size_t>(c.index)]};
}

}  // namespace

// Gives the entry for one command, or none for a separator, a kind with no system, or a code,
// index or state the kind does not draw. The state is tested with get_if, so an entry holding
// another type than its kind suggests falls through to none.
std::optional<DrawEntry> make_draw_item(const DrawCommand& c, const Systems& systems, const FrameContext& frame) {
  if (c.code == DrawCommand::kSeparator) return std::nullopt;
  const SystemEntry* entry = nullptr;
  // The first entry of the kind answers. A second system of the same kind would not be reached, as
  // a command carries the kind but not which entry pushed it.
  for (const SystemEntry& e : systems.entries) {
    if (e.kind == c.kind) {
      entry = &e;
      break;
    }
  }
  if (!entry) return std::nullopt;
  const SystemState& s = entry->state;
  switch (entry->kind) {
    case 0:
      if (const auto* statics = std::get_if<StaticsObjects>(&s)) return statics_item(c, *statics, frame);
      return std::nullopt;
    case 3:
      if (const auto* sky = std::get_if<std::shared_ptr<SkyState>>(&s); sky && *sky) return sky_item(c, **sky, frame);
      return std::nullopt;
    case 6:
      // The index is both the point's number in the flare's update and the element's place in the
      // table, so the two orders must stay in step. The payload is the point itself.
      if (const auto* flare = std::get_if<LensFlare>(&s); flare && c.code == 8 && c.index < kFlareElements.size()) {
        return EffectItem{effect(flare->effect_file, kFlareElements[static_cast<std::size_t>(c.index)], point_of(c))};
      }
      return std::nullopt;
    case 10:
    case 11:
      // Kinds 10 and 11 may hold their requests in one of three states: snow, a plain request
      // list, or an area's fireflies. They are tried in turn, and a null pointer inside one counts
      // as no match.
      if (const auto* snow = std::get_if<std::shared_ptr<SnowState>>(&s); snow && *snow) {
        return request_copy(c, (*snow)->requests);
      }
      if (const auto* r = std::get_if<EffectRequests>(&s)) return request_copy(c, r->requests);
      if (const auto* a = std::get_if<std::shared_ptr<AreaFireflies>>(&s); a && *a && (*a)->elements) {
        if (const auto* requests = (*a)->elements->requests()) return request_copy(c, *requests);
      }
      return std::nullopt;
    case 12:
      // The smoke's maker also receives the address of the entry's state, which lies inside the
      // systems and lasts no longer than the entry does.
      if (const auto* f = std::get_if<std::shared_ptr<FieldSmoke>>(&s); f && *f) return field_smoke_item(c, **f, &s);
      return std::nullopt;
    case 16:
      if (const auto* r = std::get_if<RainState>(&s)) return request_copy(c, r->requests);
      return std::nullopt;
    case 15:
      if (const auto* w = std::get_if<std::shared_ptr<FieldWater>>(&s); w && *w) return field_water_item(c, **w);
      return std::nullopt;
    case 19:
      if (const auto* o = std::get_if<std::shared_ptr<FieldObjectState>>(&s); o && *o) return tobj_item(c, **o);
      return std::nullopt;
    case 20:
      if (const auto* f = std::get_if<std::shared_ptr<Flock>>(&s); f && *f) return flock_item(c, **f);
      return std::nullopt;
    case 21:
      if (const auto* w = std::get_if<RoomWater>(&s); w && c.code == 6) return room_water_query(*w, c.index);
      return std::nullopt;
    case 22:
      if (const auto* sp = std::get_if<Sparks>(&s)) return sparks_item(c, *sp);
      return std::nullopt;
    case 23:
      if (const auto* rl = std::get_if<RoomLights>(&s)) return room_lights_item(c, *rl);
      return std::nullopt;
    case 24:
      if (const auto* p = std::get_if<Pieces>(&s)) return pieces_item(c, *p);
      return std::nullopt;
    case 17:
      if (const auto* t = std::get_if<std::shared_ptr<Thunder>>(&s); t && *t && c.code == 9) {
        // The command's index is not read: the thunder gives at most one bolt, and none when its
        // effect is empty.
        if (auto bolt = thunder_effect(**t)) return EffectItem{std::move(*bolt)};
      }
      return std::nullopt;
    case 25:
      if (const auto* l = std::get_if<std::shared_ptr<LakeSky>>(&s); l && *l) return lake_sky_item(c, **l);
      return std::nullopt;
    case 26:
      if (const auto* l = std::get_if<std::shared_ptr<DungeonLeaves>>(&s); l && *l && (c.code == 6 || c.code == 9)) {
        DrawEntry item = leaves_draw_entry(**l, c.code, {});
        // A list end here means that the leaves had nothing to draw. It is turned into no entry,
        // so that it does not land among the items.
        if (std::holds_alternative<ListEnd>(item)) return std::nullopt;
        return item;
      }
      return std::nullopt;
    case 14:
      if (const auto* a = std::get_if<std::shared_ptr<AirLayer>>(&s); a && *a && c.code == 3) return air_layer_item(**a);
      return std::nullopt;
    case 37:
      if (const auto* swarm = std::get_if<DiscSwarm>(&s)) return disc_swarm_item(c, *swarm);
      return std::nullopt;
    case 38:
      if (const auto* ref = std::get_if<DiscStageRef>(&s); ref && ref->stage) return disc_stage_item(c, *ref->stage);
      return std::nullopt;
    default:
      // The skies, posed models, the smoke and the kinds with their own item makers draw
      // once their modules arrive; the rest have nothing to draw.
      return std::nullopt;
  }
}

// Rebuilds the list from nothing on each call, in the order of the commands. Commands without an
// item leave no gap, so an entry's place in the list is not its command's place.
void collect_draw_items(std::span<const DrawCommand> commands, const Systems& systems, const FrameContext& frame,
                        std::vector<DrawEntry>& items) {
  items.clear();
  for (const DrawCommand& c : commands) {
    if (auto item = make_draw_item(c, systems, frame)) items.push_back(std::move(*item));
  }
}

}  // namespace tovel::systems
