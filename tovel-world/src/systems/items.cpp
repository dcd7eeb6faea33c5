#include "tovel/world/systems/items.h"

#include "tovel/world/systems/bird.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/room_water.h"
#include "tovel/world/systems/snow.h"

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

EffectDraw effect(std::string_view group, std::string_view name, const ps2f::Vec4& at) {
  EffectDraw e;
  e.group = group;
  e.name = name;
  e.position = at;
  e.scale_x = e.scale_y = e.scale_z = kOne;
  e.length = kLength;
  return e;
}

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
  if (c.code != 2 && !s.unlit && frame.view) {
    item.light = {1, frame.view->light.values, frame.view->light.word};
  }
  item.file = s.file;
  item.objects = r.object;
  item.matrix = ps2f::Mat4::from_translation(r.position);
  return item;
}

std::optional<DrawEntry> request_copy(const DrawCommand& c, const std::vector<EffectDraw>& requests) {
  if (c.code != 9 || c.index >= requests.size()) return std::nullopt;
  return EffectItem{requests[static_cast<std::size_t>(c.index)]};
}

}  // namespace

std::optional<DrawEntry> make_draw_item(const DrawCommand& c, const Systems& systems, const FrameContext& frame) {
  if (c.code == DrawCommand::kSeparator) return std::nullopt;
  const SystemEntry* entry = nullptr;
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
    case 6:
      if (const auto* flare = std::get_if<LensFlare>(&s); flare && c.code == 8 && c.index < kFlareElements.size()) {
        return EffectItem{effect(flare->effect_file, kFlareElements[static_cast<std::size_t>(c.index)], point_of(c))};
      }
      return std::nullopt;
    case 10:
    case 11:
      if (const auto* snow = std::get_if<std::shared_ptr<SnowState>>(&s); snow && *snow) {
        return request_copy(c, (*snow)->requests);
      }
      if (const auto* r = std::get_if<EffectRequests>(&s)) return request_copy(c, r->requests);
      return std::nullopt;
    case 12:
      if (const auto* f = std::get_if<std::shared_ptr<FieldSmoke>>(&s); f && *f) return field_smoke_item(c, **f, &s);
      return std::nullopt;
    case 16:
      if (const auto* r = std::get_if<RainState>(&s)) return request_copy(c, r->requests);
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
        if (auto bolt = thunder_effect(**t)) return EffectItem{std::move(*bolt)};
      }
      return std::nullopt;
    case 26:
      if (const auto* l = std::get_if<std::shared_ptr<DungeonLeaves>>(&s); l && *l && (c.code == 6 || c.code == 9)) {
        DrawEntry item = leaves_draw_entry(**l, c.code, {});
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

void collect_draw_items(std::span<const DrawCommand> commands, const Systems& systems, const FrameContext& frame,
                        std::vector<DrawEntry>& items) {
  items.clear();
  for (const DrawCommand& c : commands) {
    if (auto item = make_draw_item(c, systems, frame)) items.push_back(std::move(*item));
  }
}

}  // namespace tovel::systems
