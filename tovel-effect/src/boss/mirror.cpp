// Mirroring the battle's boss objects into the boss effect pool.
#include "tovel/effect/boss/mirror.h"

#include <algorithm>

#include "tovel/effect/element.h"

namespace tovel::effect::boss {
namespace {

// The object of a kind and id the snapshot lists, the first such.
const BossObject* listed(std::span<const std::pair<std::uint32_t, BossObject>> objects, std::uint8_t kind,
                         std::uint32_t id) {
  for (const auto& [oid, o] : objects)
    if (oid == id && object_kind(o) == kind && !std::holds_alternative<PendingObject>(o)) return &o;
  return nullptr;
}

bool in(std::span<const std::uint8_t> kinds, std::uint8_t k) { return std::ranges::find(kinds, k) != kinds.end(); }

}  // namespace

std::optional<std::uint8_t> mirrored_object_kind(std::uint8_t entry_kind) {
  if (entry_kind >= fx_kind::kVolley && entry_kind <= fx_kind::kHell) return std::uint8_t(entry_kind - 8);
  return std::nullopt;
}

std::uint8_t object_kind(const BossObject& o) {
  if (const auto* p = std::get_if<PendingObject>(&o)) return p->kind;
  return std::uint8_t(o.index());  // the final boss's four are kinds 1 to 4
}

void reap_mirrors(BossFxPool& pool, Elements& elements, std::span<const std::pair<std::uint32_t, BossObject>> objects,
                  std::span<const std::uint8_t> kinds) {
  for (BossFx& e : pool.entries) {
    const std::uint8_t k = e.kind();
    if (!in(kinds, k) || e.own()) continue;
    const auto object = mirrored_object_kind(k);
    if (object && listed(objects, *object, *e.object_id())) continue;
    // A volley's shots take their keys with them.
    if (const auto* v = std::get_if<zenthra::VolleyFx>(&*e.payload))
      for (std::size_t i = 0; i < v->trails.size(); ++i) elements.anchors.erase(std::int32_t(v->shot_key(i)));
    e.payload.reset();
  }
}

void step_mirrors(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
                  std::span<const std::pair<std::uint32_t, BossObject>> objects, std::span<const std::uint8_t> kinds) {
  reap_mirrors(pool, elements, objects, kinds);
  for (BossFx& e : pool.entries) {
    const std::uint8_t k = e.kind();
    if (!in(kinds, k) || e.own()) continue;
    const auto object = mirrored_object_kind(k);
    const BossObject* o = object ? listed(objects, *object, *e.object_id()) : nullptr;
    if (!o) continue;
    // Each entry is drawn by its own kind's draw, whatever order another list gave them.
    std::visit(
        [&](auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, zenthra::VolleyFx>)
            zenthra::draw_volley(p, elements, cx, tables, std::get<battle::zenthra::Volley>(*o));
          else if constexpr (std::is_same_v<T, zenthra::ThunderFx>)
            zenthra::draw_thunder(p, cx, tables, std::get<battle::zenthra::Thunder>(*o));
          else if constexpr (std::is_same_v<T, zenthra::BallFx>)
            zenthra::draw_ball(p, elements, cx, std::get<battle::zenthra::MagicBall>(*o));
          else if constexpr (std::is_same_v<T, zenthra::HellFx>)
            zenthra::draw_hell(p, elements, cx, std::get<battle::zenthra::HellPillar>(*o));
        },
        *e.payload);
  }
}

void start_2(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
             const BossSnapshot& snapshot) {
  // The anchors, in order: of two with one key the later stands.
  for (const BossAnchor& a : snapshot.anchors)
    if (const auto key = zenthra::anchor_key(a.variant, a.index, a.value))
      elements.anchors[std::int32_t(*key)] = a.position;
  static constexpr std::uint8_t kFinalBoss[] = {fx_kind::kVolley, fx_kind::kThunder, fx_kind::kBall, fx_kind::kHell};
  step_mirrors(pool, elements, cx, tables, snapshot.objects, kFinalBoss);
}

}  // namespace tovel::effect::boss
