#include "tovel/battle/enemy_ai/target.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::enemy_ai {
namespace {

constexpr std::uint32_t kTenth = 0x3DCCCCCDu;       // 0.1
constexpr std::uint32_t kSmallStep = 0x3EA0D97Cu;   // 0.31415927
constexpr std::uint32_t kMiddleStep = 0x3F490FDBu;  // 0.78539819
constexpr std::uint32_t kLargeStep = 0x3FC90FDBu;   // 1.5707964
constexpr std::size_t kRanked = 6;

constexpr std::uint32_t kQuarterTurn = 0x3FC90FDBu;  // 1.5707964

// The one the foe follows at step 6 of track_target below, or none where an earlier step
// returns first; nothing is changed here.
const Chara* followed(const Scene& scene, Slot slot, const EnemyState& s) {
  if (s.has_target != 1) return nullptr;
  std::optional<Slot> tracked = s.target;
  if (s.state == 6 && s.action_target && *s.action_target != slot) tracked = s.action_target;
  if (!tracked || !scene.contains(*tracked) || *tracked == slot) return nullptr;
  const Chara& t = scene.at(*tracked);
  if (s.action_value != 180 && t.state != 0) return nullptr;
  return &t;
}

// The headings from `from` to `home` and, when there is one, to `target`, as heading
// takes each: both arc tangents go through the lanes together.
std::pair<std::uint32_t, std::uint32_t> headings(const ps2f::Vec4& from, const ps2f::Vec4& home,
                                                 const ps2f::Vec4* target) {
  const std::size_t n = target ? 2 : 1;
  std::array<std::uint32_t, 2> ys{ps2f::sub(home.y, from.y), 0}, xs{ps2f::sub(home.x, from.x), 0}, out{};
  if (target) {
    ys[1] = ps2f::sub(target->y, from.y);
    xs[1] = ps2f::sub(target->x, from.x);
  }
  libm::atan2f_each(std::span(ys.data(), n), std::span(xs.data(), n), std::span(out.data(), n));
  return {normalize_angle(ps2f::add(out[0], kQuarterTurn)), normalize_angle(ps2f::add(out[1], kQuarterTurn))};
}

bool held_target(EnemyCx& cx, Slot slot, EnemyState& s, Slot found) {
  s.has_target = 1;
  s.target = found;
  track_target(cx, slot, s);
  return true;
}

// The drift of a foe that is after itself: wider for the larger size classes, none for
// class 2 and for a flagged or rowless spawn.
std::uint32_t wander_step(const Tables& tables, const EnemyState& s) {
  if (s.spawn.flags != 0 || s.spawn.row < 0 || static_cast<std::size_t>(s.spawn.row) >= tables.enemies.size()) return 0;
  switch (tables.enemies[static_cast<std::size_t>(s.spawn.row)].ai.size_class) {
    case 1: return kSmallStep;
    case 3: return kMiddleStep;
    case 4: return kLargeStep;
    default: return 0;
  }
}

}  // namespace

void drop_target(EnemyState& s) {
  s.has_target = 0;
  s.heading = s.aim_heading = s.rest_pose.z;
}

bool choose_target(EnemyCx& cx, Slot slot, EnemyState& s, std::int32_t mode) {
  Scene& scene = *cx.scene;
  const Tables& tables = *cx.tables;
  Chara& me = scene.at(slot);
  // 1. and 2. Nobody standing: the foe gives up and faces its rest heading.
  // Read in place: nothing below changes the party list before the choice is made.
  const std::vector<Slot>& party = scene.party.items();
  const auto standing = std::count_if(party.begin(), party.end(), [&](Slot p) { return scene.at(p).state == 0; });
  if (standing == 0 && s.state == 0) {
    drop_target(s);
    clear_action(me, cx.requests);
    if (cx.keep_timer == 0) s.timer = 1;
    return false;
  }
  // 3. and 4. A confused foe turns on its fellows, or on anybody.
  const std::uint32_t range = search_range(tables, s);
  const auto take = [&](Slot found) {
    s.target = found;
    s.has_target = 1;
    return true;
  };
  if (turn_count(me) != 0) {
    if (auto found = scene.find_target(cx.player, tables.volume, slot, 0x60, 0, range)) return take(*found);
  }
  if (confuse_count(me) != 0) {
    if (auto found = scene.find_target(cx.player, tables.volume, slot, 0x63, 0, range)) return take(*found);
  }
  // 5. The first six members ranked; a member that cannot be seen counts only when it is
  // the only one looked at.
  const std::size_t looked = std::min(party.size(), kRanked);
  std::optional<Slot> picked;
  std::uint32_t best_distance = range;
  std::int16_t best_value = 32767;
  for (std::size_t i = 0; i < looked; ++i) {
    const Chara& m = scene.at(party[i]);
    std::uint32_t d = distance_2d(tables.volume, me.pos, m.pos);
    if (m.state != 0 || !ps2f::lt(d, range) || (m.no_loss != 0 && looked > 1)) d = 0;
    if (is_zero(d)) continue;
    if (mode == 0) {
      if (ps2f::lt(d, best_distance)) picked = party[i], best_distance = d;
    } else if (mode == 1 || mode == 2) {
      const std::int16_t v = mode == 1 ? m.hp : m.head().level;
      if (v < best_value) picked = party[i], best_value = v;
    } else if (!picked) {
      picked = party[i];
    }
  }
  // 6. and 7. The pick, else the nearest of the player and the party, else the old target.
  if (picked) return held_target(cx, slot, s, *picked);
  if (auto found = scene.find_target(cx.player, tables.volume, slot, 3, 0, range)) return held_target(cx, slot, s, *found);
  if (s.has_target != 0) {
    track_target(cx, slot, s);
    return true;
  }
  return false;
}

bool retarget(EnemyCx& cx, Slot slot, EnemyState& s) {
  return choose_target(cx, slot, s, foe_ai(*cx.tables, s.row).target_mode);
}

void track_target(EnemyCx& cx, Slot slot, EnemyState& s) {
  Scene& scene = *cx.scene;
  const Tables& tables = *cx.tables;
  Chara& me = scene.at(slot);
  // 1. Both positions kept consistent with the wrap.
  me.center = cx.field->wrap_offset(me.pos);
  me.pos = cx.field->wrap_into(me.center);
  // 2. Home.
  const ps2f::Vec4 home = cx.field->wrap_offset(s.home);
  const Chara* const aimed = followed(scene, slot, s);
  const auto [home_heading, aim_heading] = headings(me.center, home, aimed ? &aimed->center : nullptr);
  s.home_heading = home_heading;
  s.home_gap = ps2f::sub(distance_2d(tables.volume, home, me.center), me.head().body_radius);
  // 3. Whom to follow: the action's target while attacking somebody else.
  if (s.has_target != 1) return;
  std::optional<Slot> tracked = s.target;
  if (s.state == 6 && s.action_target && *s.action_target != slot) tracked = s.action_target;
  if (!tracked) return drop_target(s);
  // 7. A slot that left every list is no target.
  if (!scene.contains(*tracked)) return drop_target(s);
  // 4. A target that went down is dropped, unless the action is the one that seeks the downed.
  const Chara& t = scene.at(*tracked);
  if (s.action_value != 180 && t.state != 0) return drop_target(s);
  if (*tracked == slot) {
    // 5. A foe after itself drifts every few frames.
    if ((s.timer & 4u) == 0) {
      if (const std::uint32_t step = wander_step(tables, s); step != 0) {
        s.aim_heading = normalize_angle(ps2f::add(s.aim_heading, random_signed(*cx.rand, step)));
      }
    }
    s.gap = 0;
    s.approach = kHalf;
    return;
  }
  // 6. Heading and gap to the target.
  if (&t != aimed) tovel::fatal("a foe's target changed while it was tracked");
  s.aim_heading = aim_heading;
  s.gap = ps2f::sub(distance_2d(tables.volume, me.center, t.center),
                    ps2f::add(me.head().body_radius, t.head().body_radius));
  approach_factor(cx.hold != 0, tables, s);
}

void approach_factor(bool hold, const Tables& tables, EnemyState& s) {
  const std::uint32_t keep = foe_ai(tables, s.row).keep_range;
  if (is_zero(keep)) return;
  if (hold) {
    s.approach = 0;
    return;
  }
  std::uint32_t c = ps2f::div(s.gap, keep);
  if (ps2f::lt(c, 0)) c = 0;
  if (ps2f::lt(ps2f::kOne, c)) c = ps2f::kOne;
  const std::uint32_t a = ps2f::sub(ps2f::kOne, c);
  s.approach = ps2f::le(a, kTenth) ? kTenth : a;
}

bool update(EnemyCx& cx, Slot slot) {
  return with_state(cx, slot, [&](EnemyState& s) { return retarget(cx, slot, s); });
}

void track(EnemyCx& cx, Slot slot) {
  with_state(cx, slot, [&](EnemyState& s) { track_target(cx, slot, s); });
}

}  // namespace tovel::battle::enemy_ai
