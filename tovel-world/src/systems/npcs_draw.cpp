// Drawing the NPC cast: Moggles from their own draw lists, every other character with
// its body and shadow at its pose, when its view fade shows it, at the fade's alpha.
#include <optional>
#include <variant>

#include "tovel/world/chara/body.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/systems/npcs.h"

namespace tovel::world {

namespace {

// Where and how a character other than a Moggle is drawn this frame; none when its view
// fade hides it or its model has no clip to pose it with.
struct NpcDrawnAt {
  chara::Pose pose;
  ps2f::Mat4 root;
  std::uint32_t alpha = ps2f::kOne;
};

chara::Pose npc_clip_pose(std::int32_t index, std::uint32_t time, std::uint32_t speed) {
  chara::Pose pose;
  pose.clip = static_cast<std::uint64_t>(index);
  pose.time = pose.shown = time;
  pose.speed = speed;
  return pose;
}

ps2f::Mat4 npc_heading_root(const ps2f::Vec4& position, std::uint32_t heading) {
  return ps2f::Mat4::from_rotation_translation(position, {0, 0, heading, ps2f::kOne});
}

std::optional<NpcDrawnAt> npc_drawn_at(const NpcKindRecord& record) {
  if (const auto* w = std::get_if<NpcWalker>(&record)) {
    if (w->hidden || w->fade.drawn != 1 || w->clip.index < 0) return std::nullopt;
    return NpcDrawnAt{npc_clip_pose(w->clip.index, w->clip.time, w->clip.speed),
                      npc_heading_root(w->position, w->heading), w->fade.shown_alpha};
  }
  if (const auto* pc = std::get_if<TownNpc>(&record)) {
    if (pc->fade.drawn != 1) return std::nullopt;
    return NpcDrawnAt{pc->pose, ps2f::Mat4::from_rotation_translation(pc->position, pc->rotation),
                      pc->fade.shown_alpha};
  }
  if (const auto* dog = std::get_if<chara::MoggleWalker>(&record)) {
    // A dog's range step fades it in and out; at 0 it is not drawn.
    if (!ps2f::lt(0, dog->range.fade) || dog->clip.index < 0) return std::nullopt;
    return NpcDrawnAt{npc_clip_pose(dog->clip.index, dog->clip.time, dog->clip.speed),
                      npc_heading_root(dog->position, dog->heading), dog->range.fade};
  }
  return std::nullopt;
}

}  // namespace

void draw_npcs(const NpcCast& cast, chara::BodyTarget& target, chara::PartLighting& lighting,
               const moggle::MoggleView& view) {
  const chara::LightSet no_lights;
  for (const NpcEntry& e : cast.entries) {
    const NpcBody* b = e.body.get();
    if (b == nullptr) continue;
    if (const auto* m = std::get_if<moggle::Moggle>(&b->record)) {
      m->draw(target, lighting, view);
      continue;
    }
    if (!b->prop || !b->prop->file) continue;
    const std::optional<NpcDrawnAt> at = npc_drawn_at(b->record);
    if (!at) continue;
    chara::BodyInputs in;
    in.prop = b->prop.get();
    in.view = view.view;
    in.pose = &at->pose;
    in.root = at->root;
    in.alpha = in.attachment_alpha = at->alpha;
    in.lights = view.lights ? view.lights : &no_lights;
    in.lit = view.lit;
    chara::Tint tint;
    chara::draw_body_with_shadow(target, lighting, view.shadow_strength, view.shadow_value, in, tint);
  }
}

void NpcCast::draw(CastDraw& draw) {
  if (draw.layers == nullptr || draw.view == nullptr) return;
  chara::LayersTarget target(*draw.layers);
  chara::AreaLighting lighting;
  moggle::MoggleView view;
  view.view = *draw.view;
  view.lights = draw.lights;
  draw_npcs(*this, target, lighting, view);
}

}  // namespace tovel::world
