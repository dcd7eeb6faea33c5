// Veyla's kind-7 objects: the eye beams fly along their span until riv everi's collision
// query meets something on the way; the storm's remains stay where the storm fell. Neither
// pushes effect commands yet.
#include "boss/boss_detail.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/veyla.h"

namespace tovel::battle::veyla {

namespace {
constexpr std::uint32_t kNoHit = 0xBF800000u;  // -1.0
constexpr std::uint32_t kBeamTag = 0;
}  // namespace

bool VeylaObject::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const VeylaObject*>(&other);
  return o != nullptr && static_cast<const VeylaObjectWords&>(*o) == static_cast<const VeylaObjectWords&>(*this);
}

void VeylaObject::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(tag);
  for (const ps2f::Vec4* v : {&span.start, &span.origin, &span.end, &span.turned, &point}) {
    out.insert(out.end(), {v->x, v->y, v->z, v->w});
  }
  out.push_back(scale);
  out.push_back(word);
}

bool step_object(PoolState& state, PoolObject& /*object*/, BattleCtx& ctx) {
  auto* o = dynamic_cast<VeylaObject*>(&state);
  if (o == nullptr || o->tag != kBeamTag) return true;
  const ps2f::Vec4 from = o->point;
  o->point = boss_detail::add_xyz(from, o->span.turned);
  if (ctx.world == nullptr) return true;
  return ctx.world->ray_distance(from, o->point, 0, false) == kNoHit;
}

}  // namespace tovel::battle::veyla
