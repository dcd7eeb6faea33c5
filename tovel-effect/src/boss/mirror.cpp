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

void append_anchors(std::vector<BossAnchor>& out, std::span<const battle::BossMarker> markers) {
  for (const battle::BossMarker& m : markers)
    out.push_back({m.kind, static_cast<std::uint8_t>(m.slot & 0xFFu), m.slot, m.point});
}

std::optional<std::uint8_t> mirrored_object_kind(std::uint8_t entry_kind) {
  if (entry_kind >= fx_kind::kPart && entry_kind <= fx_kind::kHell) return std::uint8_t(entry_kind - 8);
  return std::nullopt;
}

std::uint8_t object_kind(const BossObject& o) {
  if (const auto* p = std::get_if<PendingObject>(&o)) return p->kind;
  if (std::holds_alternative<battle::BossSimulation>(o)) return 6;
  if (std::holds_alternative<BossMotion>(o)) return 0;
  return std::uint8_t(o.index());  // the final boss's four are kinds 1 to 4
}

void reap_mirrors(BossFxPool& pool, Elements& elements, std::span<const std::pair<std::uint32_t, BossObject>> objects,
                  std::span<const std::uint8_t> kinds) {
  for (BossFx& e : pool.entries) {
    const std::uint8_t k = e.kind();
    if (!in(kinds, k) || e.own()) continue;
    const auto object = mirrored_object_kind(k);
    if (object && listed(objects, *object, *e.object_id())) continue;
    // A volley's shots and a part's node points take their keys with them.
    if (const auto* v = std::get_if<zenthra::VolleyFx>(&*e.payload))
      for (std::size_t i = 0; i < v->trails.size(); ++i) elements.anchors.erase(std::int32_t(v->shot_key(i)));
    if (const auto* p = std::get_if<fx::Part>(&*e.payload)) {
      elements.anchors.erase(p->body.node);
      elements.anchors.erase(p->body.node + 1);
    }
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

void mirror_simulations(BossFxPool& pool, std::span<const std::pair<std::uint32_t, BossObject>> objects) {
  // 1 and 2. A mirror stays only while a simulation of its id keeps its kind and its
  // element count; one that changed is built again below, in this same frame.
  for (BossFx& e : pool.entries) {
    const auto* m = e.payload ? std::get_if<fx::Simulation>(&*e.payload) : nullptr;
    if (!m || m->own) continue;
    const bool same = std::ranges::any_of(objects, [&](const auto& o) {
      const auto* s = std::get_if<battle::BossSimulation>(&o.second);
      return o.first == m->id && s && s->sub_kind == m->copy.sub_kind &&
             s->elements.size() == m->copy.elements.size();
    });
    if (!same) e.payload.reset();
  }
  // 3. A fresh copy for each simulation; a full pool leaves one without a mirror.
  for (const auto& [id, o] : objects) {
    const auto* s = std::get_if<battle::BossSimulation>(&o);
    if (!s) continue;
    const auto it = std::ranges::find_if(pool.entries, [&](const BossFx& e) {
      const auto* m = e.payload ? std::get_if<fx::Simulation>(&*e.payload) : nullptr;
      return m && !m->own && m->id == id;
    });
    if (it != pool.entries.end())
      std::get<fx::Simulation>(*it->payload).copy = *s;
    else
      (void)pool.insert(1, fx::Simulation{id, false, *s});
  }
}

void step_parts(BossFxPool& pool, Elements& elements, EffectCx& cx,
                std::span<const std::pair<std::uint32_t, BossObject>> objects) {
  for (const auto& [id, o] : objects) {
    const auto* data = std::get_if<BossMotion>(&o);
    if (!data) continue;
    const auto it = std::ranges::find_if(pool.entries, [&](const BossFx& e) {
      const auto* p = e.payload ? std::get_if<fx::Part>(&*e.payload) : nullptr;
      return p && !p->own && p->id == id;
    });
    if (it == pool.entries.end()) continue;
    BossEffectPart& part = std::get<fx::Part>(*it->payload).body;
    if (step_part(part, elements, cx, *data)) start_part(part, elements, cx, data->position);
  }
}

void start_2(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
             const BossSnapshot& snapshot) {
  mirror_simulations(pool, snapshot.objects);
  // A part whose data is no longer listed goes; the others take this frame's command.
  static constexpr std::uint8_t kParts[] = {fx_kind::kPart};
  reap_mirrors(pool, elements, snapshot.objects, kParts);
  step_parts(pool, elements, cx, snapshot.objects);
  // The anchors, in order: of two with one key the later stands.
  for (const BossAnchor& a : snapshot.anchors)
    if (const auto key = zenthra::anchor_key(a.variant, a.index, a.value))
      elements.anchors[std::int32_t(*key)] = a.position;
  static constexpr std::uint8_t kFinalBoss[] = {fx_kind::kVolley, fx_kind::kThunder, fx_kind::kBall, fx_kind::kHell};
  step_mirrors(pool, elements, cx, tables, snapshot.objects, kFinalBoss);
  for (const ExplosionPiece& piece : snapshot.explosions) explosion_sprite_and_clump(cx, piece);
}

}  // namespace tovel::effect::boss
