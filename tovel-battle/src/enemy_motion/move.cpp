// A foe's move through the world, its clips and the events its clips carry.
#include <algorithm>
#include <array>
#include <limits>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/enemy_motion/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "motion_detail.h"

namespace tovel::battle::enemy_motion {
namespace {

using detail::bits;
using detail::body_height;
using detail::kNoRace;
using detail::kPi;

constexpr std::uint32_t kGroundMask = 0x20000002u, kRayMask = 0x40000002u;
// The party's side bits, the player's own among them.
constexpr std::uint32_t kPartyMask = 0x07u;
constexpr std::uint32_t kMaxProbe = 0x44160000u;  // 600.0
constexpr std::uint32_t kShrunkProbe = 0x43480000u;  // 200.0
constexpr std::uint32_t kMinusOne = 0xBF800000u;
constexpr int kPasses = 6;

// The races that draw a trail at their clip's cues.
constexpr std::int32_t kRaceE = 8;
bool trails_at_cues(std::int32_t race) {
  switch (race) {
    case 0: case 4: case 5: case 7: case 9: case 10: case 12: case 13: case 14: case 18: case 21: return true;
    default: return false;
  }
}


ps2f::Vec4 plus(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), a.w};
}

// The probe as the world's hit volume takes it: radius and half height, the target, and
// the push-out the world writes back.
HitVolume volume_of(const FoeProbe& p) {
  HitVolume v;
  v.words[0] = p.radius;
  v.words[1] = p.half_height;
  v.a = p.target;
  v.b = p.push;
  return v;
}

std::uint32_t size_class_divisor(const FoeMotionCx& cx, const EnemyState& s, std::int32_t divisor, bool wide) {
  const std::int32_t size = s.size_ref ? entry_pace(cx, *s.size_ref).size_class : 0;
  std::int32_t d = wide ? 16 * divisor : 4 * divisor;
  if (size == 3) d = wide ? 2 * divisor : divisor / 2;
  if (size == 4) d = wide ? divisor : divisor / 4;
  return static_cast<std::uint32_t>(d);
}

// The clip's name on `layer`; the second layer's has an "x" for its eighth byte.
std::string clip_name(const FoeMotionCx& cx, const EnemyState& s) {
  if (cx.clips == nullptr || s.clip_set == 0 || s.clip_no >= 32768) return {};
  if (s.clip_set > cx.clips->names.size()) return {};
  const std::vector<std::string>& list = cx.clips->names[s.clip_set - 1];
  if (s.clip_no >= list.size()) return {};
  return list[s.clip_no];
}

std::span<const std::uint8_t> name_bytes(const std::string& name) {
  return {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()};
}

std::uint32_t saturated_speed(std::uint32_t value) {
  const std::uint32_t speed = float_to_uint(value) & 0xFFFFu;
  return std::max<std::uint32_t>(speed, 64);
}

// 10.2 The clip's speed, 256 for normal.
std::uint32_t clip_speed(FoeMotionCx& cx, Slot slot) {
  const EnemyState& s = enemy_state(cx, slot);
  const FoePace pace = entry_pace(cx, s.row);
  if (pace.clip_speed == ps2f::kOne) return 256;
  const std::uint32_t k256 = bits(256.0f);
  switch (s.clip_speed_mode) {
    case 1: return saturated_speed(ps2f::mul(pace.clip_speed, ps2f::mul(k256, ps2f::div(s.speed, s.top_speed))));
    case 2: {
      const std::uint32_t v = cx.ai != nullptr ? cx.ai->reacquire(cx, slot) : 0;
      flush_events(cx, slot);
      std::uint32_t q = ps2f::div(v, bits(400.0f));
      if (ps2f::lt(q, 0)) q = 0;
      if (ps2f::lt(ps2f::kOne, q)) q = ps2f::kOne;
      return saturated_speed(ps2f::add(k256, ps2f::mul(bits(512.0f), ps2f::sub(ps2f::kOne, q))));
    }
    default:
      if (cx.scene->at(slot).state == 0 && s.state != 6) {
        return saturated_speed(ps2f::mul(k256, ps2f::add(ps2f::kOne, s.approach)));
      }
      return 256;
  }
}

FoeEvent with_words(std::uint16_t kind, std::array<std::int32_t, 6> words) {
  FoeEvent e{.kind = kind};
  e.words = words;
  return e;
}

// 10 The events of one clip event, and what the race adds after it.
void clip_event(FoeMotionCx& cx, Slot slot, std::int32_t race, std::uint32_t kind, std::uint32_t value) {
  const auto v = static_cast<std::int32_t>(value);
  const bool cue = kind == 1 || kind == 2;
  if (cue) {
    const std::int32_t set = enemy_state(cx, slot).cue_set;
    std::int32_t id = 0;
    if (cx.clips != nullptr && set >= 0 && static_cast<std::size_t>(set) < cx.clips->cues.size()) {
      id = cx.clips->cues[static_cast<std::size_t>(set)];
    }
    push(cx, with_words(11, {v, id, 0, 0, 0, 0}));
  } else if (kind == 0x8002) {
    if (cx.world != nullptr && cx.world->on_screen(cx.scene->at(slot).pos) && value < 3) {
      push(cx, with_words(12, {v, 0, 0, 0, 0, 0}));
    }
  } else if (kind == 0x8003) {
    const FoeLaunch launch = cx.ai != nullptr ? cx.ai->take_action(cx, slot) : FoeLaunch{};
    flush_events(cx, slot);
    if (launch.tag < 2) {
      push(cx, with_words(10, {static_cast<std::int32_t>(launch.tag), static_cast<std::int32_t>(launch.a),
                               static_cast<std::int32_t>(launch.b), 0, 0, 0}));
    }
  } else if (kind == 0x8005) {
    const FoeStrike answer = cx.ai != nullptr ? cx.ai->check_action(cx, slot) : FoeStrike{};
    flush_events(cx, slot);
    if (answer.tag != 2) strike(cx, slot, answer);
  }
  flush_events(cx, slot);
  if (race == kNoRace) return;
  const EnemyState& s = enemy_state(cx, slot);
  if (s.element_fx != 0) {
    push(cx, with_words(13, {static_cast<std::int32_t>(kind), v, action_element(cx, slot), s.state, s.ai_phase,
                             s.fx_on}));
  }
  if (trails_at_cues(race) && s.trail && cue) {
    FoeEvent trail{.kind = 15};
    trail.name = s.trail->block;
    trail.vectors = {s.trail->tint, cx.scene->at(slot).pos, s.body_angles, {}, {}};
    trail.words = {s.trail->count, s.fx_value, s.clip_no, s.clip_frame, s.fx_on, 1};
    push(cx, std::move(trail));
  }
  if (race == kRaceE && s.action_kind_copy == 3 && s.clip_no == 7 && cue) {
    const bool early = s.clip_frame < 46;
    for (std::int32_t i = 0; i < 2; ++i) {
      FoeEvent dust{.kind = 21};
      dust.name = "eet1DustInfo";
      dust.words = {(early ? 8 : 10) + i, (early ? 0 : 2) + i, s.fx_value, 0, 0, 0};
      push(cx, std::move(dust));
    }
  }
  flush_events(cx, slot);
}

// The attack the hit frame names: a skill row, one of the entry's own attacks, or an empty
// attack of range 0. The rows are the fight's tables', which stand for the whole fight, so
// they are read in place.
const SkillRow& attack_of(const FoeMotionCx& cx, const EnemyState& s, std::uint64_t attack) {
  static const SkillRow kNone{};
  const Tables& tables = *cx.tables;
  if ((attack & 1u) != 0) {
    const std::uint64_t row = attack >> 32;
    if (row < tables.skills.size()) return tables.skills[row];
    return kNone;
  }
  static constexpr std::int32_t kOwnSlots[] = {0, 1, -1, -1, 2, 3};
  const std::uint64_t entry = (attack >> 8) & 0xFFu;
  if (entry >= 6 || kOwnSlots[entry] < 0) return kNone;
  if (s.row < 0 || static_cast<std::size_t>(s.row) >= tables.enemies.size()) return kNone;
  return tables.enemies[static_cast<std::size_t>(s.row)].skills[static_cast<std::size_t>(kOwnSlots[entry])];
}

// The sine and cosine of a foe's course, kept from its last move: a foe that walks
// straight asks for the same course frame after frame. The answer depends on the bits
// asked alone, so a kept one is the same bits whichever foe left it.
struct KeptCourseTurn {
  std::uint32_t course;
  bool kept;
  libm::SineCosine turn;
};

libm::SineCosine course_turn(Slot slot, std::uint32_t course) {
  thread_local constinit std::array<KeptCourseTurn, 64> kept{};
  KeptCourseTurn& k = kept[slot % kept.size()];
  if (!k.kept || k.course != course) k = {course, true, libm::sincosf(course)};
  return k.turn;
}

}  // namespace

std::uint32_t angle_step(std::uint32_t from, std::uint32_t target, std::int32_t divisor) {
  const auto d = static_cast<std::uint32_t>(divisor);
  // Outside 1 to 65535 the whole of 16 times the difference is taken.
  return turn_toward(from, target, d >= 1 && d <= 0xFFFFu ? d : 0);
}

void move(FoeMotionCx& cx, Slot slot) {
  EnemyState& s = enemy_state_writable(cx, slot);
  Chara& c = cx.scene->at(slot);
  EntryWorld* world = cx.world;
  const std::uint32_t height = body_height(c);
  const std::uint32_t radius = c.head().body_radius;
  // 1. A fast foe probes further ahead and turns harder.
  std::int32_t divisor = 128;
  const std::uint32_t d = ps2f::div(s.speed, bits(30.0f));
  if (ps2f::lt(ps2f::kOne, d)) {
    s.probe.radius = ps2f::mul(s.probe.radius, ps2f::add(bits(0.6f), d));
    if (ps2f::lt(kMaxProbe, s.probe.radius)) s.probe.radius = kMaxProbe;
    divisor = 32;
  }
  // 2. and 3. Up to six probes, each bent off what the last one hit.
  std::uint32_t h = s.course, speed = s.speed;
  const bool small = ps2f::lt(height, bits(300.0f));
  const ps2f::Vec4 pos = c.pos;
  ps2f::Vec4 target = pos;
  int hits = 0;
  std::uint32_t last_contacts = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const libm::SineCosine turn = pass == 0 ? course_turn(slot, h) : libm::sincosf(h);
    ps2f::Vec4 v{ps2f::mul(speed, turn.sin), ps2f::neg(ps2f::mul(speed, turn.cos)), 0, 0};
    const ps2f::Vec4 framed = world ? world->near_point(pos) : pos;
    target = world ? world->wrap_point(plus(framed, v)) : plus(framed, v);
    ps2f::Vec4 query = target;
    query.z = ps2f::sub(target.z, s.hover);
    target.z = ps2f::add(world ? world->ground_height(query, kGroundMask) : query.z, s.hover);
    s.probe.target = target;
    HitVolume volume = volume_of(s.probe);
    const std::uint32_t contacts = world ? world->move_volume(slot, volume) : 0;
    s.probe.push = volume.b;
    last_contacts = contacts;
    if (contacts == 0) break;
    ++hits;
    v = plus(v, s.probe.push);
    target = plus(pos, v);
    h = angle_step(h, heading(pos, target), divisor);
    speed = ps2f::mul(speed, ps2f::sub(ps2f::kOne, ps2f::mul(bits(0.0005f), radius)));
    if (pass == 4 && ps2f::lt(kShrunkProbe, s.probe.radius)) {
      s.probe.radius = kShrunkProbe;
      h = angle_step(h, s.course, divisor / 2);
      speed = ps2f::mul(speed, bits(2.0f));
      divisor /= 4;
    } else {
      s.probe.radius = ps2f::mul(s.probe.radius, bits(0.9f));
    }
    if (!small) s.probe.half_height = ps2f::mul(s.probe.half_height, bits(0.9f));
  }
  // 4. The last target is reached only along a free ray.
  const std::uint32_t half = ps2f::mul(height, bits(0.5f));
  ps2f::Vec4 from = pos, to = target;
  from.z = ps2f::add(from.z, half);
  to.z = ps2f::add(to.z, half);
  const std::uint32_t ray = world ? world->ray_distance(from, to, kRayMask, true) : kMinusOne;
  ps2f::Vec4 delta{};
  if (ps2f::lt(ray, 0)) delta = {ps2f::sub(target.x, pos.x), ps2f::sub(target.y, pos.y), ps2f::sub(target.z, pos.z), 0};
  // 5. and 6. Deflected: slow down when wedged and turn off the obstacle, the more the
  // longer it has been blocked.
  if (hits > 0) {
    if (last_contacts > 1) {
      ease(s, 0, bits(0.1f));
      delta = {ps2f::mul(delta.x, bits(0.5f)), ps2f::mul(delta.y, bits(0.5f)), ps2f::mul(delta.z, bits(0.5f)), 0};
    }
    const std::uint32_t toward = normalize_angle(ps2f::sub(heading(pos, target), h));
    std::uint32_t offset = ps2f::mul(ps2f::div(kPi, bits(24.0f)), ps2f::from_i32(hits));
    if (ps2f::lt(toward, 0)) offset = ps2f::neg(offset);
    std::uint32_t share = ps2f::div(s.speed, s.top_speed);
    if (ps2f::lt(ps2f::kOne, share)) share = ps2f::kOne;
    offset = ps2f::mul(ps2f::mul(offset, share),
                       ps2f::add(ps2f::kOne, ps2f::mul(bits(0.05f), ps2f::from_i32(s.blocked_frames))));
    if ((s.speed & 0x7FFFFFFFu) != 0) {
      const std::uint32_t old = s.course;
      s.course = angle_step(s.course, h, static_cast<std::int32_t>(size_class_divisor(cx, s, divisor, false)));
      s.course = angle_step(s.course, normalize_angle(ps2f::add(old, offset)),
                            static_cast<std::int32_t>(size_class_divisor(cx, s, divisor, true)));
    }
    if (s.blocked_frames < std::numeric_limits<std::int32_t>::max()) ++s.blocked_frames;
  } else {
    s.blocked_frames = 0;
    s.coin_b = static_cast<std::uint8_t>(cx.rand->next_u32() & 1u);
  }
  // 7. Blocked foes slow their walk; free ones win it back.
  if (hits > 0) {
    for (int i = 0; i < hits; ++i) detail::ease_value(s.speed_scale, bits(0.8f), bits(0.06f));
  } else {
    detail::ease_value(s.speed_scale, ps2f::kOne, bits(0.06f));
  }
  // 8. The probe is reset about the body at its new place.
  s.probe.radius = radius;
  s.probe.half_height = half;
  c.pos = plus(pos, delta);
  c.center = world ? world->near_point(c.pos) : c.pos;
  s.probe.target = c.pos;
}

void play_clips(FoeMotionCx& cx, Slot slot, std::int32_t race) {
  EntryWorld* world = cx.world;
  // 10.1 A changed clip is set on its layers.
  {
    const EnemyState& s = enemy_state(cx, slot);
    if (s.clip_no != s.clip_shown && world != nullptr) {
      std::string name = clip_name(cx, s);
      world->set_member_object(slot, false, name_bytes(name));
      if (s.dual_clip != 0) {
        if (name.size() >= 8) name[7] = 'x';
        world->set_member_object(slot, true, name_bytes(name));
      }
    }
  }
  // 10.2 and 10.3 Its speed, its frame, its advance and its events.
  const std::uint32_t speed = clip_speed(cx, slot);
  std::vector<BodyEvent> events = take_spare(cx.spare_body_events);
  {
    EnemyState& s = enemy_state_writable(cx, slot);
    if (world != nullptr) {
      s.clip_frame = world->body_state(slot, false);
      s.clip_ended = world->advance_member_pose(slot, false, speed);
      world->body_list(slot, false, events);
    }
  }
  for (const BodyEvent& e : events) {
    const std::uint32_t kind = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
                               static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[3]) << 24;
    const std::uint32_t value = static_cast<std::uint32_t>(e[4]) | static_cast<std::uint32_t>(e[5]) << 8 |
                                static_cast<std::uint32_t>(e[6]) << 16 | static_cast<std::uint32_t>(e[7]) << 24;
    clip_event(cx, slot, race, kind, value);
  }
  keep_spare(cx.spare_body_events, std::move(events));
  // 11. The clip shown, and the second layer kept in step.
  EnemyState& s = enemy_state_writable(cx, slot);
  s.clip_shown = s.clip_no;
  if (s.dual_clip != 0 && world != nullptr) world->advance_member_pose(slot, true, speed);
}

void strike(FoeMotionCx& cx, Slot slot, const FoeStrike& answer) {
  Scene& scene = *cx.scene;
  const Tables& tables = *cx.tables;
  const Slot target = answer.target;
  if (scene.at(slot).state >= 2 || !scene.contains(slot) || !scene.contains(target)) return;
  if (tables.volume == 0 && scene.at(target).state != 0) return;
  const SkillRow& attack = attack_of(cx, enemy_state(cx, slot), answer.attack);
  if (!ps2f::lt(0, attack.range())) {
    if (scene.at(target).state == 0) resolve_hit(cx, slot, target, attack, ps2f::kOne);
    return;
  }
  const std::uint32_t flags = scene.at(target).flags();
  const std::uint8_t mask = widened_mask(tables, static_cast<std::uint8_t>(flags));
  const SlotList* side = (flags & kPartyMask) != 0 ? &scene.party : (flags & kFoeBits) != 0 ? &scene.foes : nullptr;
  if (side == nullptr) return;
  const ps2f::Vec4 centre = (attack.flags & 0x2000u) != 0 ? scene.at(slot).center : scene.at(target).center;
  const bool halved = (attack.flags & 0x8000u) != 0;
  // The list is walked as it stood: a hit may take a slot out of it.
  std::vector<Slot> listed = take_spare(cx.spare_slots);
  listed.assign(side->items().begin(), side->items().end());
  for (Slot m : listed) {
    const Chara& c = scene.at(m);
    if ((c.flags() & mask) == 0 || c.state != 0) continue;
    if (!ps2f::le(edge_distance(tables.volume, c, centre.x, centre.y), attack.range())) continue;
    resolve_hit(cx, slot, m, attack, halved && m != target ? bits(0.5f) : ps2f::kOne);
  }
  keep_spare(cx.spare_slots, std::move(listed));
}

void resolve_hit(FoeMotionCx& cx, Slot slot, Slot target, const SkillRow& attack, std::uint32_t factor) {
  Notes notes = take_spare(cx.spare_notes);
  const HitOutcome out =
      hit_one(*cx.tables, *cx.scene, slot, target, attack, factor, HitType::Rolled, 0, *cx.rand, HitOptions{}, notes);
  for (const BattleNote& n : notes) dispatch_note(cx, slot, n);
  keep_spare(cx.spare_notes, std::move(notes));
  const auto amount = static_cast<std::int16_t>(std::clamp<std::int32_t>(out.damage, INT16_MIN, INT16_MAX));
  inflict(cx, slot, target, true, slot, kHpLoss, amount);
}

}  // namespace tovel::battle::enemy_motion
