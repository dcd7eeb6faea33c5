// The drawing half of the world's frame: the frame's 3-D view, the weapon trails, the
// boss fight's fill, models, objects, flash, pictures and waves, the special character,
// every battle character with its own light set, the cast and the effect layer. The
// bodies themselves are drawn by the characters; the world decides what, where and in
// which order.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include "frame_detail.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/noise.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/view_shadow.h"
#include "tovel/world/chara/screen.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kDrawLog{"tovel_world::draw"};

constexpr std::int16_t kTrailLayer = 30;
constexpr std::int16_t kFillLayer = 200;
constexpr std::int16_t kFlashLayer = 1;
constexpr std::int16_t kPictureLayer = 241;
constexpr std::int16_t kModelLayer = 20;
constexpr std::int16_t kBodyLayer = 10;
constexpr std::uint32_t kScreenX = 0x44E00000u;  // 1792.0
constexpr std::uint32_t kScreenY = 0x44E40000u;  // 1824.0
constexpr std::uint32_t kHundred = 0x42C80000u;
constexpr std::uint32_t kAlphaScale = 0x40233333u;  // 2.55
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;
constexpr std::int32_t kGsOriginX = 28672, kGsOriginY = 29184;

float f32(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The volume's blend table for the characters' shadows. A volume whose Kanji group cannot
// be read counts them by zero values, said once; the failure is kept, so no later frame
// reads the disc again for it.
std::span<const std::uint64_t> shadow_blends(std::uint8_t volume) {
  static std::array<std::atomic<bool>, 256> failed{};
  if (failed[volume].load(std::memory_order_relaxed)) return {};
  auto table = desktop::shadow_blend_table(Volume::from_index(volume));
  if (table) return *table;
  if (!failed[volume].exchange(true)) kDrawLog.warn("the shadows' blend table: {}; shadows are counted without it", table.error());
  return {};
}

std::array<std::uint8_t, 4> rgba(std::uint32_t colour) {
  return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
}

// The batch the trail and slash state words select: the fourth word's bits 8 to 11 the
// primitive (2 a strip, 1 a list), alpha blending over what lies beneath, no depth write.
gs::GsBatch world_batch(std::uint32_t shape) {
  gs::GsBatch batch;
  batch.prim = static_cast<std::uint8_t>((shape >> 8) & 0xFu);
  batch.blend = gs::Blend{0, 1, 0, 1, 0};
  batch.z_write = 0;
  batch.z_test = gs::ztst::kGequal;
  return batch;
}

gs::GsVertex screen_vertex(const chara::GsPoint& p, std::uint32_t colour) {
  gs::GsVertex v;
  v.x = static_cast<float>(p.x - kGsOriginX) * 0.0625f;
  v.y = static_cast<float>(p.y - kGsOriginY) * 0.0625f;
  v.z = static_cast<std::uint32_t>(p.z);
  v.rgba = rgba(colour);
  return v;
}

}  // namespace

namespace frame_detail {

// (100 - percent) x 2.55 as a console float, truncated and kept to 0 to 255.
std::uint8_t transparency_alpha(std::uint32_t percent) {
  const std::int32_t a = ps2f::to_i32(ps2f::mul(ps2f::sub(kHundred, percent), kAlphaScale));
  return static_cast<std::uint8_t>(std::clamp(a, 0, 255));
}

// A boss model's colour override: none without a colour or with a transparency of zero.
std::optional<std::uint32_t> colour_override(std::uint32_t colour, std::uint32_t percent) {
  if (colour == kNoColour || ps2f::detail::exponent(percent) == 0) return std::nullopt;
  return (colour << 8) | transparency_alpha(percent);
}

// The view projection with the screen origin taken out of every row.
ps2f::Mat4 screen_matrix(const ps2f::Mat4& view_projection) {
  ps2f::Mat4 screen = view_projection;
  for (auto& row : screen.rows) {
    row.x = ps2f::sub(row.x, ps2f::mul(kScreenX, row.w));
    row.y = ps2f::sub(row.y, ps2f::mul(kScreenY, row.w));
  }
  return screen;
}

FxDraw effect_draw(const WorldState& world, desktop::Layers& layers) {
  return {.player_slot = world.combat.player_slot,
          .scene = &world.combat.scene,
          .party = &world.combat.entry_chains,
          .members = &world.combat.members,
          .camera = &world.camera.camera,
          .wrap = world.wrap_bounds(),
          .layers = &layers};
}

// The triangles of a screen polygon through the camera, one untextured list.
gs::GsItem polygon_gs_item(const PolygonItem& item) {
  gs::GsBatch batch = world_batch(0x101);
  for (const PolygonPoint& p : item.vertices) {
    batch.vertices.push_back(screen_vertex(chara::gs_transform_point(item.view_projection, p.position), p.colour));
  }
  return batch;
}

}  // namespace frame_detail

using frame_detail::colour_override;
using frame_detail::effect_draw;
using frame_detail::polygon_gs_item;
using frame_detail::screen_matrix;
using frame_detail::transparency_alpha;

void WorldState::draw_frame(desktop::Layers& layers) { draw_frame(layers, screen_matrix(camera.view_projection)); }

void WorldState::draw_frame(desktop::Layers& layers, const ps2f::Mat4& screen) {
  const AreaCommon* common = area ? &area->base() : nullptr;
  const ps2f::Mat4& vp = camera.view_projection;
  // D1. Frame view, with the shadows cast from the area's first sun.
  std::array<float, 4> shadow{0, 0, -1, 0};
  if (common) {
    const auto sun = std::ranges::find(common->lights, std::uint32_t{light::Directional}, &light::Light::kind);
    if (sun != common->lights.end()) {
      shadow = {f32(sun->direction.x), f32(sun->direction.y), f32(sun->direction.z), 0};
    }
  }
  desktop::WorldViewData view{vp, fixed_projection(), {1792, 1824, 2304, 2272}, 1792, 1824, 8.0f, 1048576.0f};
  desktop::WorldViewPart part = desktop::Layers::world_view(shadow, view);
  const auto blends = shadow_blends(volume);
  part.shadows.alpha_blend.assign(blends.begin(), blends.end());
  layers.set_view_part(std::move(part));
  // D2. Fog.
  if (common) fx->set_fog(common->fog);

  // D3. Weapon trail quads, all in one push.
  desktop::Batch quads;
  for (const auto& group : combat.trails) {
    for (const TrailQuad& quad : group) {
      std::array<chara::GsPoint, 4> p;
      for (std::size_t i = 0; i < 4; ++i) p[i] = chara::gs_transform_point(vp, quad[i].position);
      if (!chara::segment_on_screen(p[2], p[3], true)) continue;
      gs::GsBatch batch = world_batch(0x201);
      for (std::size_t i = 0; i < 4; ++i) batch.vertices.push_back(screen_vertex(p[i], quad[i].colour));
      quads.push_back(std::move(batch));
    }
  }
  layers.push(kTrailLayer, std::move(quads));
  // D4. Slash lines and ribbons, in a second push.
  desktop::Batch lines;
  for (const SlashGroup& group : combat.slashes) {
    if (group.segments.size() >= 2) {
      gs::GsBatch batch = world_batch(0x101);
      for (const SlashSection& s : group.segments) {
        const chara::GsPoint a = chara::gs_transform_point(vp, s.points[0]);
        const chara::GsPoint b = chara::gs_transform_point(vp, s.points[1]);
        if (!chara::segment_on_screen(a, b, s.visible != 0)) continue;
        const gs::GsVertex v0 = screen_vertex(a, s.colours[0]);
        const gs::GsVertex v1 = screen_vertex(b, s.colours[1]);
        const float dx = v1.x - v0.x, dy = v1.y - v0.y;
        // A segment of no length still gets a normal, never a division by zero.
        const float length = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
        const float nx = -dy / length * 0.5f, ny = dx / length * 0.5f;
        const auto moved = [](gs::GsVertex v, float x, float y) {
          v.x += x;
          v.y += y;
          return v;
        };
        for (const gs::GsVertex& v : {moved(v0, nx, ny), moved(v0, -nx, -ny), moved(v1, nx, ny),
                                      moved(v0, -nx, -ny), moved(v1, -nx, -ny), moved(v1, nx, ny)}) {
          batch.vertices.push_back(v);
        }
      }
      if (!batch.vertices.empty()) lines.push_back(std::move(batch));
    }
    if (group.ribbon.size() >= 2) {
      std::vector<std::pair<gs::GsVertex, std::uint8_t>> strip;
      for (const SlashSection& s : group.ribbon) {
        for (std::size_t i = 0; i < 2; ++i) {
          strip.emplace_back(screen_vertex(chara::gs_transform_point(vp, s.points[i]), s.colours[i]), s.visible);
        }
      }
      gs::GsBatch batch = world_batch(0x101);
      for (std::size_t j = 2; j < strip.size(); ++j) {
        if (strip[j].second != 0) continue;
        for (std::size_t k = j - 2; k <= j; ++k) batch.vertices.push_back(strip[k].first);
      }
      if (!batch.vertices.empty()) lines.push_back(std::move(batch));
    }
  }
  layers.push(kTrailLayer, std::move(lines));

  const bool fog_on = common && (common->fog.flag & 1u);
  const auto fog_override = [&]() -> std::optional<FogOverride> {
    if (!fog_on) return std::nullopt;
    const FogBlock& fog = common->fog;
    FogOverride o;
    o.colour = fog.colour;
    // The block's distances and percents are console floats, as a model's transparency is.
    o.near_alpha = ps2f::from_i32(transparency_alpha(fog.near_percent));
    o.far_alpha = ps2f::from_i32(transparency_alpha(fog.far_percent));
    o.slope = ps2f::div(ps2f::sub(o.far_alpha, o.near_alpha), ps2f::sub(fog.far, fog.near));
    o.offset = ps2f::sub(o.near_alpha, ps2f::mul(fog.near, o.slope));
    return o;
  };

  if (combat.boss) {
    const BossFight& boss = *combat.boss;
    const BossData empty_data;
    const BossData& data = boss.data ? *boss.data : empty_data;
    // D5. Boss fill.
    if (boss.fill.flag == 1) {
      desktop::NoiseTile tile;
      tile.scale = f32(boss.fill.size);
      tile.angle = f32(boss.fill.angle);
      tile.colour = boss.fill.colour;
      tile.reduced = 0;
      tile.previous = 1;
      desktop::Batch fill;
      fill.push_back(desktop::Noise::tile_item(tile, desktop::Noise::default_viewport()));
      layers.push(kFillLayer, std::move(fill));
    }
    // D6. Boss model instances.
    if (boss.model_hide == 0) {
      for (const BossInstance& inst : boss.instances) {
        BodyDraw d;
        d.layer = kModelLayer;
        d.matrix = ps2f::Mat4::from_srt_zyx(inst.translation, inst.rotation, inst.scale);
        d.scale = inst.scale.x;
        d.colour = colour_override(inst.colour, inst.transparency);
        d.object = inst.object;
        if (inst.kind == 0) {
          if (data.files.empty() || !data.files[0]) continue;
          if (inst.object >= data.files[0]->index.objects.size()) {
            // Bad boss data from the disc: skip the draw, and say so only once.
            static bool warned = false;
            if (!std::exchange(warned, true)) {
              kDrawLog.warn("boss model object {} past the file's {} objects", inst.object,
                            data.files[0]->index.objects.size());
            }
            continue;
          }
          d.what = BodyDraw::Body;
          if (data.node_lists) {
            if (auto it = data.node_lists->find(inst.object); it != data.node_lists->end()) d.nodes = it->second;
          }
        } else if (inst.kind == 1) {
          if (inst.file >= data.files.size()) continue;
          d.what = BodyDraw::Body;
          d.file = inst.file;
        } else if (inst.kind == 2) {
          d.what = BodyDraw::PosedModel;
          if (!d.colour) d.fog = fog_override();
        } else {
          continue;
        }
        chara->draw(*this, d, layers);
      }
    }
    // D7. Boss scene objects.
    for (const BossObject& obj : boss.objects) {
      BodyDraw d;
      d.object = obj.object;
      d.matrix = obj.matrix;
      d.value = obj.value;
      switch (obj.kind) {
        case 0: {
          const std::uint32_t file = obj.flag ? 1 : 0;
          if (file >= data.files.size() || !data.node_lists || !data.node_lists->contains(obj.object)) continue;
          d.what = BodyDraw::ModelNodes;
          d.layer = kBodyLayer;
          d.file = file;
          d.nodes = data.node_lists->at(obj.object);
          if (obj.colour_flag) d.colour = obj.colour;
          break;
        }
        case 1:
          d.what = BodyDraw::PosedModel;
          d.layer = static_cast<std::int16_t>(obj.layer);
          d.file = obj.flag ? 1 : 0;
          d.scale = obj.scale;
          if (obj.colour_flag) {
            d.colour = obj.colour;
          } else {
            d.fog = fog_override();
          }
          break;
        case 2: {
          const auto member = combat.members.find(obj.slot);
          if (member == combat.members.end() || member->second.has_body != 1) continue;
          d.what = BodyDraw::Body;
          d.layer = 0;
          d.slot = obj.slot;
          d.matrix = member->second.body_matrix;
          break;
        }
        case 3:
          if (obj.object >= data.object_lists.size()) continue;
          d.what = BodyDraw::ModelNodes;
          d.layer = 0;
          d.nodes = data.object_lists[obj.object];
          break;
        default: continue;
      }
      chara->draw(*this, d, layers);
    }
    // D8. White flash.
    if (boss.flash) {
      gs::GsBatch flash;
      flash.prim = 0;
      flash.vertices.resize(2);
      flash.vertices[1].x = 512;
      flash.vertices[1].y = 384;
      for (gs::GsVertex& v : flash.vertices) v.rgba = rgba(0x80FFFFFFu);
      desktop::Batch batch;
      batch.push_back(std::move(flash));
      layers.push(kFlashLayer, std::move(batch));
    }
    // D9. Boss 2-D animation.
    if (boss.anim_show && (*boss.anim_show & 1u)) {
      chara->draw(*this, BodyDraw{.what = BodyDraw::AnimDrawIn, .layer = boss.anim_layer}, layers);
    }
    // D10. Boss picture.
    chara->draw(*this, BodyDraw{.what = BodyDraw::BossPicture, .layer = kPictureLayer}, layers);
    // D11. Boss polygon.
    if (std::optional<PolygonItem> item = polygon_item(boss.polygon.points)) {
      layers.push_depth(kModelLayer, polygon_gs_item(*item), boss.polygon.depth);
    }
    // D12. Waves.
    const bool waves = data.files.size() > 1 && data.files[1] && data.files[1]->object_index("ANM_xx11wave");
    for (const WaveObject& wave : boss.waves) {
      if (!waves) break;
      chara->draw(*this,
                  BodyDraw{.what = BodyDraw::Wave, .layer = 0, .file = 1,
                           .value = static_cast<std::int32_t>(wave.draw_value)},
                  layers);
    }
  }

  // D13. The frame's light set, from the frame's snapshot. The members' and the cast's
  // queries read world combat's light maps afresh.
  if (!effect_snapshot) effect_snapshot = world::effect_snapshot(*this);
  const AreaLights area_lights = common ? area_light_data(*common) : AreaLights{};
  const std::optional<chara::LightSet> frame_lights = lights_for(*effect_snapshot, area_lights);
  const WorldLights& sources = combat.lights;
  // D14. Special character.
  if (combat.special) {
    for (const SpecialBody& body : combat.special->bodies) {
      if (body.visible != 1) continue;
      chara->draw(*this, BodyDraw{.what = BodyDraw::SpcBody, .layer = kBodyLayer, .lit = true,
                                  .lights = frame_lights, .matrix = screen},
                  layers);
    }
  }
  // D15. Battle characters: kinds 0 and 1 first, the rest in slot order.
  std::vector<std::pair<std::uint64_t, const MemberRecord*>> order;
  order.reserve(combat.members.size());
  for (const auto& [slot, record] : combat.members) order.emplace_back(slot, &record);
  std::ranges::stable_partition(order, [](const auto& e) { return e.second->kind <= 1; });
  for (const auto& [slot, m] : order) {
    BodyDraw d;
    d.slot = slot;
    d.matrix = screen;
    d.node_hide = (m->draw_flags & MemberRecord::kNodeHide) != 0;
    // Each member's light set is chosen before its draw is.
    d.lit = true;
    switch (m->kind) {
      case 0:
      case 1: d.lights = frame_lights; break;
      case 2: d.lights = lights_kind2(sources, slot, area_lights); break;
      case 3:
      case 4:
      case 5: d.lights = lights_kind3to5(sources, slot, area_lights); break;
      case 6:
        d.lights = lights_for(member_light_snapshot(sources, static_cast<std::uint64_t>(m->extra)), area_lights);
        break;
      default: break;
    }
    switch (m->kind) {
      case 0:
        if (m->draw_value == 0) continue;
        d.what = BodyDraw::Kind0Body;
        break;
      case 1:
      case 5:
        d.what = BodyDraw::Kind1Body;
        break;
      case 2:
        if (!m->model_flag) continue;
        d.what = BodyDraw::PosedChara;
        d.layer = kBodyLayer;
        d.fog = fog_override();
        chara->draw(*this, d, layers);
        if (m->held_item == 2) continue;
        d.what = BodyDraw::HeldItem;
        d.value = m->shade_byte;
        break;
      case 3:
        if (fx->suppresses_mount_draw() || !combat.has_creature) continue;
        d.what = BodyDraw::Creature;
        d.layer = kModelLayer;
        d.fog = fog_override();
        break;
      case 4:
        if (!m->model_flag) continue;
        d.what = m->sub_id == 20 ? BodyDraw::Body : BodyDraw::Kind4Body;
        d.layer = m->sub_id == 20 ? kTrailLayer : 0;
        break;
      case 6:
        if (!m->model_flag) continue;
        d.what = BodyDraw::Body;
        d.layer = kBodyLayer;
        d.matrix = m->body_matrix;
        d.value = m->extra;
        if (m->colour != kNoColour) d.colour = m->colour;
        break;
      default: continue;
    }
    chara->draw(*this, d, layers);
  }
  // D16. Member attachments, only while the world simulates.
  if (flags.skip_entry_step == 0) {
    for (const auto& [slot, m] : combat.members) {
      const bool drawn = m.kind == 1 || (m.kind == 0 && combat.ride_start == 0);
      if (!drawn) continue;
      for (const MemberAttachment& a : m.attachments) {
        if (std::optional<PolygonItem> item = polygon_item(a.points)) {
          layers.push_depth(kModelLayer, polygon_gs_item(*item), a.depth);
        }
      }
    }
  }
  // D17. Cast, taken out of the world while it draws with it.
  {
    const std::optional<chara::LightSet> cast_set = cast_lights(sources, area_lights);
    CastGuard guard(cast);
    CastDraw cast_draw{this, &screen, cast_set ? &*cast_set : nullptr, &layers};
    guard.cast().draw(cast_draw);
  }
  // D18. Effect layer.
  fx->draw_effect_layer(effect_draw(*this, layers));
  // D19. The letterbox over everything; an idle one draws nothing.
  layers.push(Letterbox::kLayer, letterbox_draw(letterbox_frame, letterbox.picture));
}

}  // namespace tovel::world
