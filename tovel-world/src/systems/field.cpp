/*
 * Chooses which map records are drawn from where the camera's eye stands, and keeps an air text
 * model ahead of the view. For the zones, operation 2 stores flags worked out from the eye and
 * operation 3 reads them back to filter, swap and push draws, so a draw pairs the flags of the
 * last operation 2 with the eye's position at that moment. For the air layer, each step places the
 * built model and pushes a draw, and the item hands over the last step's matrix. Thin adapters to
 * a hit set and to the wrapping of the field sit between the two.
 */
#include "tovel/world/systems/field.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "tovel/data/anim.h"
#include "tovel/data/archive.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/systems/points.h"
#include "tovel/world/systems/views.h"

namespace tovel::systems {
namespace {

float zone_float(std::uint32_t v) { return std::bit_cast<float>(v); }

bool zone_one_of(std::int64_t id, std::initializer_list<std::int64_t> ids) { return std::ranges::find(ids, id) != ids.end(); }

std::int32_t zone_word(const ZoneSwitch& s, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, s.bytes.data() + at * 4, 4);
  return v;
}

// The word order a, b, north has to match the indexes that zones_of reads back.
void store_zones(ZoneSwitch& s, const Zones& z) {
  std::memcpy(s.bytes.data(), &z.a, 4);
  std::memcpy(s.bytes.data() + 4, &z.b, 4);
  std::memcpy(s.bytes.data() + 8, &z.north, 4);
}

// True means the id is not drawn. Flag a is tested before b, and the position rules apply only
// when neither is set; a category outside 1 to 3 is skipped whole.
bool zone_skipped(const Zones& z, std::uint8_t category, std::int64_t id, float x, float y) {
  const bool a = z.a != 0, b = z.b != 0;
  switch (category) {
    case 1:
      if (a) return zone_one_of(id, {0, 2, 3, 5});
      // Within b only id 1 and the ids from 4 up stay, so 0, 2 and 3 go.
      if (b) return !(id == 1 || id > 3);
      return id == 5 && y > 1600.0f;
    case 2:
      if (a) return id <= 30 && zone_one_of(id, {7, 9, 10, 12, 14, 15, 29, 30});
      if (b) return zone_one_of(id, {7, 9, 10, 16, 17, 29, 30}) || (id == 12 && z.north != 0);
      if (y > 1600.0f) return zone_one_of(id, {23, 29, 30});
      return zone_one_of(id, {29, 30});
    case 3: {
      if (a) return zone_one_of(id, {18, 20, 21, 23, 25, 26});
      if (b) return zone_one_of(id, {18, 20, 21, 27, 28});
      const bool corner = x < -3000.0f && y < -3200.0f;
      return (y > 2600.0f && zone_one_of(id, {12, 25, 26})) || (corner && zone_one_of(id, {21, 25, 28}));
    }
    default: return true;
  }
}

}  // namespace

Zones zones_of(const ZoneSwitch& state) { return {zone_word(state, 0), zone_word(state, 1), zone_word(state, 2)}; }

// The y ranges of a and b don't meet, so the two are never both set, and a point exactly on a
// bound is outside. An eye at (100, 5000) gives {1, 0, 1}; one at (0, -5000) gives {0, 2, 0}.
Zones find_zones(std::uint32_t xb, std::uint32_t yb) {
  const float x = zone_float(xb), y = zone_float(yb);
  const bool a = std::fabs(x) < 600.0f && 4900.0f < y && y < 6900.0f;
  const bool b = std::fabs(x) < 1200.0f && -6300.0f < y && y < -4600.0f;
  const std::int32_t north = y > 1600.0f ? 1 : 0;
  if (a) return {1, 0, north};
  return {0, b ? 2 : 0, north};
}

std::optional<std::int64_t> zone_item(const Zones& z, std::uint8_t category, std::int64_t id, std::uint32_t xb,
                                      std::uint32_t yb) {
  const float x = zone_float(xb), y = zone_float(yb);
  // The skip test sees the id before any swap. In category 2 every branch skips 29 and 30, so
  // those two are drawn only in place of 11 and 8 below.
  if (zone_skipped(z, category, id, x, y)) return std::nullopt;
  if (category != 2) return id;
  const bool neither = z.a == 0 && z.b == 0;
  // Outside both zones at y = 2000, id 11 turns into 29 but id 8 stays, since 2000 is past 1600
  // and short of 2400.
  const bool far1 = y > 0 && std::fabs(y) > (neither ? 2400.0f : 2200.0f);
  const bool far2 = y > 0 && std::fabs(y) > (neither ? 1600.0f : 2000.0f);
  if (id == 8 && far1) return 30;
  if (id == 11 && far2) return 29;
  return id;
}

void zone_filter_update(ZoneSwitch& state, const UpdateMessage& m, FrameContext& frame, OtherSystems others) {
  if (!frame.view || !frame.view->camera) return;
  const ps2f::Vec4& point = current_camera(*frame.view->camera).eye;
  if (m.operation() == 2) {
    store_zones(state, find_zones(point.x, point.y));
    return;
  }
  if (m.operation() != 3) return;
  const Zones z = zones_of(state);
  const std::uint8_t category = m.bytes[1];
  if (const SystemEntry* statics = others.first_of(0)) {
    if (const auto* s = std::get_if<StaticsObjects>(&statics->state)) {
      // A record's place in the list is its id, so reordering the records changes which ones are
      // skipped or swapped.
      for (std::size_t i = 0; i < s->records.size(); ++i) {
        if (s->records[i].type != category) continue;
        const auto id = zone_item(z, category, static_cast<std::int64_t>(i), point.x, point.y);
        if (id) push_draw(frame, 0, 1, 0, static_cast<std::uint64_t>(*id));
      }
    }
  }
  // These are the corner bounds category 3 uses in zone_skipped; inside them the animated group is
  // not activated at all.
  const bool corner = zone_float(point.x) < -3000.0f && zone_float(point.y) < -3200.0f;
  if (category != 3 || corner) return;
  SystemEntry* groups = others.first_of(1);
  auto* objects = groups ? std::get_if<AnimatedObjects>(&groups->state) : nullptr;
  if (!objects) return;
  const std::uint8_t sqrt_sel = frame.area ? frame.area->base().volume : 0;
  for (const std::uint64_t v : activate_action_group(*objects, 3, point.x, point.y, sqrt_sel))
    push_draw(frame, 1, 0, 0, v);
}

std::uint32_t HitSetBreath::hit_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) {
  const chara::SweepHit hit = hits_.sweep(from, to, mask, true);
  // A miss returns the bits of -1.0, which keeps it apart from a hit at distance 0.
  return hit.hit ? hit.distance : std::bit_cast<std::uint32_t>(-1.0f);
}

std::uint32_t HitSetBreath::ground_height(const ps2f::Vec4& point, std::uint32_t mask) {
  return hits_.move_point(point, mask);
}

ps2f::Vec4 HitSetBreath::wrap_offset(const ps2f::Vec4& point) const {
  return battle::wrap_offset(bounds_, reference_, point).offset;
}

ps2f::Vec4 HitSetBreath::wrap_into(const ps2f::Vec4& offset) const {
  return battle::wrap_into(bounds_, reference_, offset).offset;
}

// A missing asset, file or clip returns early with the distance set but no object, and without an
// object the update and the item do nothing.
AirLayer air_layer_build(const AirLayerParams& params, const BuildContext& c) {
  AirLayer s;
  s.distance = params.distance;
  if (!c.assets) return s;
  auto file = desktop::QrsFile::load(*c.assets, "sfzair1");
  if (!file) return s;
  const auto clip = (*file)->find("ANM_sfzair1a");
  if (!clip) return s;
  s.file = std::move(*file);
  s.clip = *clip;
  s.object = area::named_model_instance(*s.file, "OBJ_sfzair00xp_text");
  s.object_id = s.file->object_index("OBJ_sfzair00xp_text").value_or(0);
  return s;
}

ps2f::Mat4 air_layer_matrix(std::uint32_t distance, const ps2f::Vec4& view, const ps2f::Vec4& angles,
                            const battle::FieldBounds& bounds) {
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), angles);
  // The offset lies along +y before the turn, so with zero angles and a distance of 500 the text
  // starts 500 past the view in y, before wrapping.
  const ps2f::Vec4 ahead = ps2f::Vec4::add(ps2f::Mat4::apply(turn, {0, distance, 0, ps2f::kOne}), view);
  const ps2f::Vec4 at = map::wrap_place_offset(map::wrap_into_box(ahead, view, bounds), view, bounds);
  // The text is stretched across the view.
  return ps2f::Mat4::from_srt_xyz(at, angles, {0x3FA66666u, ps2f::kOne, ps2f::kOne, ps2f::kOne});  // 1.3
}

void air_layer_update(AirLayer& s, std::uint8_t operation, FrameContext& frame) {
  if (operation != UpdateMessage::kStep || !s.object || !frame.area || !frame.view) return;
  const AmbientView view = ambient_view(frame.area->base(), *frame.view);
  const world::Bounds& b = view.bounds;
  s.matrix = air_layer_matrix(s.distance, view.view_position, view.angles, {b.x0, b.y0, b.x1, b.y1});
  if (s.clip < s.file->anims.size()) {
    const anim::AdvanceResult r = s.file->anims[s.clip].advance(s.time, 256);
    if (r.moved) s.time = r.time;
  }
  push_draw(frame, 14, 3, 30, 0);
}

std::optional<DrawEntry> air_layer_item(const AirLayer& s) {
  if (!s.object) return std::nullopt;
  ModelItem item;
  item.layer = 30;
  item.file = s.file;
  item.objects = static_cast<std::uint32_t>(s.object_id);
  item.matrix = s.matrix;
  item.alpha = 0x3F333333u;  // 0.7
  return item;
}

}  // namespace tovel::systems
