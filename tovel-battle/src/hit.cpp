// The one routine every blow goes through, and the questions asked of it without
// landing a blow: the estimate, a foe's immunities and its lowered stats.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "damage_detail.h"
#include "tovel/battle/damage.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/events/journal.h"

namespace tovel::battle {
namespace {

// The parameter attribute k is tested against: physical and magic defence, then the
// six element values.
constexpr std::array<std::size_t, 8> kAttributeParam = {1, 5, 8, 9, 10, 11, 12, 13};
constexpr std::uint32_t kAnySide = kPartyBits | kFoeBits;
constexpr std::uint32_t kOrdinaryFoe = 0x60;
constexpr std::uint32_t kBoss = 0x80;
constexpr std::int32_t kCap = 9999;
constexpr std::int16_t kBreakFrames = 300;

// An immunity holds while the foe's current value is not below its row's.
bool immunity_holds(const FoeRow& row, const ParamBlock& current, std::size_t k) {
  const std::size_t p = kAttributeParam[k];
  return current[p] >= row.base[p];
}

// The attributes whose immunity flag is set in the row and in `mask`, and hold.
std::uint32_t active_immunities(const FoeRow& row, const ParamBlock& current, std::uint32_t mask, std::size_t first,
                                std::size_t last) {
  std::uint32_t out = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const std::uint32_t bit = 1u << k;
    if ((row.immunity & bit) && (mask & bit) && immunity_holds(row, current, k)) out |= bit;
  }
  return out;
}

std::int32_t clamp_i32(std::int64_t x) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(x, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A draw's remainder by n, the draw read as a signed number.
std::int32_t percent(Rand& rand, std::int32_t n) {
  return signed_remainder(static_cast<std::int32_t>(rand.next_u32()), n);
}

// The attack, accuracy and element strengths a hit uses of its attacker.
struct AttackValues {
  std::int32_t attack = 0;
  std::int32_t accuracy = 999;
  std::array<std::int32_t, 6> elements{};
};

// A row's protect defence against a kind: physical first, then magic, as two i16 after
// the gauge maximum.
std::int32_t protect_defence(const FoeRow& row, bool magic) {
  const std::size_t at = magic ? 2 : 0;
  return static_cast<std::int16_t>(row.spare[at] | (row.spare[at + 1] << 8));
}

// A defender's rank in its race group: its row id less the group's first row; a row past
// every group is its own rank.
std::int32_t race_rank(const Tables& tables, std::int32_t row_id) {
  std::int64_t start = 0;
  for (const std::int32_t size : tables.race_sizes) {
    const std::int64_t end = start + size;
    if (end > row_id) return static_cast<std::int32_t>(row_id - start);
    start = end;
  }
  return row_id;
}

// Draws an estimate must never make: one would be a broken invariant of the estimate.
class NoDraws final : public Rand {
 public:
  std::uint32_t next_u32() override { tovel::fatal("an estimate drew a random value"); }
};

// The hit counts of weapon kinds 0 to 4 for the multi-hit bits of a physical skill.
struct HitCount {
  std::uint32_t bit = 0;
  std::int32_t times = 0;
};
constexpr std::array<std::array<HitCount, 3>, 5> kWeaponHits = {{
    {{{0x400, 4}, {0x800, 6}, {0x1000, 16}}},
    {{{0x400, 2}, {0x1000, 4}, {}}},
    {{{0x800, 3}, {0x1000, 3}, {}}},
    {{{0x800, 2}, {}, {}}},
    {{{0x400, 3}, {0x800, 4}, {0x1000, 2}}},
}};

std::int32_t weapon_hits(const Chara& attacker, std::uint32_t flags) {
  const Param* member = attacker.member();
  const std::uint32_t kind = member ? member->weapon_class : 0;
  if (kind >= kWeaponHits.size()) return 1;
  for (const HitCount& h : kWeaponHits[kind]) {
    if (h.bit != 0 && (flags & h.bit)) return h.times;
  }
  return 1;
}

// The skill's element by its highest element bit, -1 for none.
}  // namespace

namespace detail {

HitOutcome resolve(const Tables& tables, const Chara& attacker, const ParamBlock* attacker_params,
                   const Chara& defender, Chara* writable, const SkillRow& skill, std::uint32_t multiplier,
                   HitType type, std::int32_t given_roll, bool active, bool self_hit, Rand& rand,
                   const HitOptions& options, Notes& notes) {
  // 1. Only an active call between a fighting attacker and an active defender.
  HitOutcome out;
  if (!active || attacker.state > 1 || defender.state != 0) return out;
  // 2. The roll; only a counted roll goes on to the gauge and the abilities.
  std::int32_t roll = 0;
  bool rolled = false;
  switch (type) {
    case HitType::Rolled:
      roll = percent(rand, 101);
      out.rolled = 1;
      out.roll = roll;
      rolled = true;
      break;
    case HitType::Sure: roll = 100; break;
    case HitType::Given:
      roll = given_roll;
      rolled = true;
      break;
    case HitType::GivenUnrolled: roll = given_roll; break;
    default: tovel::fatal("a hit type past 3");
  }
  // 3. An attacker of no side (a gimmick, an object) has no battle values and never misses.
  const std::uint32_t a_flags = attacker.flags();
  const bool valued = (a_flags & kAnySide) != 0;
  const ParamBlock* a_block = nullptr;
  if (valued) {
    a_block = attacker_params ? attacker_params : &attacker.params();
  } else {
    roll = 100;
    rolled = false;
  }
  // 4. The defender's values; an unlent part stops here.
  const ParamBlock& d_block = defender.params();
  // 5. The immunity mask.
  const std::uint32_t d_flags = defender.flags();
  const FoeRecord* d_foe = defender.foe();
  std::uint32_t immune = 0;
  if (d_flags & kPartyBits) {
    immune = 0;
  } else if (d_foe && (d_flags & kFoeBits)) {
    const std::uint32_t active_set = active_immunities(d_foe->row, d_block, skill.flags, 0, 7);
    if (tables.volume == 0) {
      // The first volume masked with the row's whole flag word once anything held.
      immune = active_set ? d_foe->row.immunity : 0;
    } else {
      immune = (d_foe->row.immunity & 0x100) ? 0 : active_set;
    }
  } else {
    return out;
  }
  // 6. The kind of the skill chooses the values the hit compares.
  const bool physical = (skill.flags & 1) != 0;
  if (!physical && !(skill.flags & 2)) return out;
  const std::uint32_t kind_mask = physical ? 253 : 254;
  AttackValues av;
  if (a_block) {
    av.attack = (*a_block)[physical ? 0 : 4];
    av.accuracy = (*a_block)[physical ? 2 : 6];
    for (std::size_t e = 0; e < 6; ++e) av.elements[e] = (*a_block)[8 + e];
  }
  const std::int32_t defence = d_block[physical ? 1 : 5];
  const std::int32_t evasion = d_block[physical ? 3 : 7];
  // 7. The hit test.
  out.tested = 1;
  if (roll < 5) {
    out.hit = roll;
    return out;
  }
  if (roll > 94) {
    out.hit = 100;
  } else {
    const std::int32_t t = -(2 * evasion) / 3;
    const std::int32_t value = roll + (av.accuracy + skill.tail_value(1) + t) / 10;
    if (value < 50) {
      out.hit = std::max(value, 0);
      return out;
    }
    out.hit = std::min(value, 100);
  }
  // 8. An immunity that acts takes the whole blow; only an element immunity says so.
  if (kind_mask & immune) {
    if (rolled && (immune & ~0xFCu) == 0) notes.push_back(note::AttributeGuard{Who::target(), Who::me()});
    out.damage = 0;
    return out;
  }
  // 9. The damage: the kind's part, the six element parts, the rate and the multiplier.
  const std::int64_t a = std::max<std::int64_t>(std::int64_t{av.attack} + skill.tail_value(0), 1);
  const std::int64_t d = defence < 2 ? 1 : defence;
  const std::int64_t base =
      std::max<std::int64_t>(a * a / static_cast<std::uint16_t>(2 * d) * out.hit / 100, 1);
  std::int64_t parts = 0;
  for (std::size_t e = 0; e < 6; ++e) {
    if (!(skill.flags & (4u << e))) continue;
    const std::int32_t power = skill.six_value(e);
    std::uint32_t part = 0;
    if (power != 0) {
      const std::int32_t strength = (av.elements[e] + power) / 10;
      const std::uint32_t s = strength < 2 ? 1u : static_cast<std::uint32_t>(strength);
      const std::int32_t resist = d_block[8 + e] / 10;
      const std::uint32_t r = resist < 2 ? 1u : static_cast<std::uint32_t>(resist);
      part = s * s / static_cast<std::uint16_t>(2 * r);
    }
    parts += part;
    if (d_block[8 + e] >= 999) out.absorb += static_cast<std::int32_t>(std::max<std::uint32_t>(1, part / 10));
  }
  const std::int32_t rate = skill.tail_value(2);
  const std::int32_t total = clamp_i32((base + parts) * rate / 100);
  out.damage = std::min(scale_to_int(total, multiplier), kCap);
  // 10. A roll the caller fixed ends here: no gauge, no abilities, no absorb note.
  if (!rolled) return out;
  // 11. The protect gauge.
  const bool ordinary = (d_flags & kOrdinaryFoe) != 0;
  const bool boss = (d_flags & kBoss) && !ordinary;
  const bool gauged = (ordinary && race_rank(tables, defender.head().char_id) != 0) || boss;
  if (options.gauge && gauged && d_foe) {
    if (writable == nullptr) tovel::fatal("a protect gauge filled on a slot that is only read");
    FoeStats& stats = writable->foe()->shared.write();
    const FoeRow& row = writable->foe()->row;
    const bool quiet_member = (a_flags & kPartyBits) && attacker.no_loss;
    if (stats.protect_break == 0 && stats.protect >= 0 && row.protect_max >= 0 && !quiet_member &&
        options.no_gauge == 0) {
      std::int32_t amount = 0;
      if (immune == 0) {
        const std::int32_t pd_raw = protect_defence(row, !physical);
        const std::int64_t pd = pd_raw < 2 ? 1 : pd_raw;
        const std::int64_t k = boss ? 80 : 100;
        const std::int64_t g = std::max<std::int64_t>(a * a / static_cast<std::uint16_t>(2 * pd) * out.hit / k, 1);
        const std::int32_t raw = clamp_i32((parts + g) * rate / 100);
        amount = boss && physical ? scale_to_int(std::min(raw, kCap), multiplier)
                                  : std::min(scale_to_int(raw, multiplier), kCap);
      }
      stats.protect = static_cast<std::int16_t>(static_cast<std::uint32_t>(stats.protect) + static_cast<std::uint32_t>(amount));
      out.gauge_filled = 1;
      out.gauge_amount = amount;
      if (stats.protect >= row.protect_max) {
        bool breaks = boss;
        if (ordinary) {
          // A blow that kills leaves the gauge full; the next one that is survived breaks it.
          stats.protect = row.protect_max;
          breaks = std::int64_t{writable->hp} - out.damage > 0;
        }
        if (breaks) {
          stats.protect = 0;
          stats.protect_break = kBreakFrames;
          const std::int32_t by = attacker.head().char_id == 0 ? 1 : 2;
          notes.push_back(note::Protect{0, ordinary ? -1 : by, Who::target()});
          notes.push_back(note::SetProtect{0, Who::target()});
          const auto [kind, id] = foe_identity(*writable);
          if (kind != 2) {
            events::emit_event(events::ProtectBroken{
                {kind == 1 ? events::Foe::Kind::Boss : events::Foe::Kind::Enemy, static_cast<std::uint16_t>(id)}});
          }
        }
      }
    }
  }
  // 12. The hit abilities of a plain physical blow, one draw each only while its chance
  // can act.
  if (physical && skill.sp_cost == 0) {
    const auto& chance = attacker.guard;  // life drain, skill drain, critical, death, no damage
    std::int64_t damage = out.damage;
    if (chance[2] != 0 && percent(rand, 100) <= chance[2]) {
      notes.push_back(note::Critical{Who::target()});
      damage *= 2;
    }
    if (chance[3] != 0 && !(d_flags & kBoss) && defender.lifetime != 0 && percent(rand, 100) <= chance[3]) {
      const std::int64_t three_quarters = 3 * std::int64_t{defender.hp} / 4;
      if (damage < three_quarters) {
        notes.push_back(note::Dying{Who::target()});
        damage = three_quarters;
      }
    }
    std::int64_t hp_bound = defender.hp;
    if (chance[0] != 0 && percent(rand, 100) <= chance[0]) {
      const std::int64_t l = (std::min<std::int64_t>(damage, defender.hp) + 1) / 2;
      notes.push_back(note::Affect{9, {static_cast<std::int16_t>(l), 0, 0}, Who::me(), Who::target()});
      notes.push_back(note::DrainCtrl{0, 5, 5, Who::me(), Who::target()});
      const bool heals = !(d_foe && defender.motion == 13) && defender.drain_heal_enable != 0 &&
                         !defender.drain_heal_blocked();
      if (self_hit && heals) hp_bound = std::min<std::int64_t>(defender.hp + l, defender.max_hp);
    }
    if (chance[1] != 0 && percent(rand, 100) <= chance[1]) {
      const std::int64_t s =
          std::min<std::int64_t>((std::min(hp_bound, damage) + 1) / 2, defender.sp);
      const auto s16 = static_cast<std::int16_t>(s);
      notes.push_back(note::Affect{10, {s16, 0, 0}, Who::me(), Who::target()});
      notes.push_back(note::Affect{4, {s16, 0, 0}, Who::target(), Who::me()});
      notes.push_back(note::DrainCtrl{1, 5, 5, Who::me(), Who::target()});
    }
    if (defender.guard[4] != 0 && percent(rand, 100) <= chance[4]) {
      notes.push_back(note::NoDamage{Who::target()});
      damage = 0;
    }
    out.damage = clamp_i32(damage);
  }
  // 13. What the defender's element resistance turned back.
  if (out.absorb >= 1) notes.push_back(note::RecoveryReq{out.absorb, Who::target()});
  return out;
}

}  // namespace detail

HitOutcome resolve_hit(const Tables& tables, const Chara& attacker, Chara& defender, const SkillRow& skill,
                       std::uint32_t multiplier, HitType type, std::int32_t given_roll, bool active, bool self_hit,
                       Rand& rand, const HitOptions& options, Notes& notes) {
  return detail::resolve(tables, attacker, nullptr, defender, &defender, skill, multiplier, type, given_roll, active,
                         self_hit, rand, options, notes);
}

std::uint64_t skill_hit(const Tables& tables, const Chara& attacker, const Chara& defender, std::int32_t skill,
                        bool attacker_listed, bool defender_listed, const HitOptions& options) {
  // 1. Nothing to predict.
  if (!defender_listed || defender.state != 0 || skill < 0 ||
      static_cast<std::size_t>(skill) >= tables.skills.size()) {
    return 0;
  }
  const SkillRow& row = tables.skills[static_cast<std::size_t>(skill)];
  // 2. A party attacker's element against a foe.
  std::uint64_t bits = 0;
  std::uint32_t multiplier = ps2f::kOne;
  if ((attacker.flags() & 0x05) && (defender.flags() & kFoeBits)) {
    const std::int32_t element = highest_element(row.flags);
    if (element >= 0 && element == dominant_element(defender, true)) {
      multiplier = kDouble;
      bits |= kWeakElement;
    } else if (element >= 0 && element == dominant_element(defender, false)) {
      bits |= kOwnElement;
    }
  }
  // 3. A sure hit never reaches the gauge, so resolving on the slots as they stand, with
  // no write allowed, gives what a copy would and copies nothing (a boss slot carries
  // its whole body).
  NoDraws never;
  Notes dropped;
  const HitOutcome out = detail::resolve(tables, attacker, nullptr, defender, nullptr, row, multiplier, HitType::Sure,
                                         0, attacker_listed, false, never, options, dropped);
  // 4. The hits of one use.
  std::int64_t times = 1;
  if (row.flags & 1) times = weapon_hits(attacker, row.flags);
  else if (row.flags & 2) times = magic_hit_count(skill);
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::int64_t{out.damage} * times));
  return bits | low;
}

std::uint32_t foe_immunities(const Tables& tables, const Scene& scene, Slot slot, std::uint32_t skill) {
  // 1. A listed foe.
  const Chara& c = scene.at(slot);
  const FoeRecord* foe = c.foe();
  if (!scene.contains(slot) || !foe || !(c.flags() & kFoeBits)) return 0;
  // 2. Its current values, one redirection away.
  const FoeStats* stats = scene.shared_param(slot);
  if (!stats) return 0;
  const FoeRow& row = foe->row;
  // 3. Every immunity that holds.
  if (skill == 0xFFFFFFFFu) return active_immunities(row, stats->current, 0xFF, 0, 7);
  // 4. Those the skill meets.
  if (skill >= tables.skills.size()) return 0;
  const std::uint32_t flags = tables.skills[skill].flags;
  if (flags & 0x70000) return 0;
  std::uint32_t out = active_immunities(row, stats->current, flags, 0, 1);
  if (skill > 1 && (flags & 0xFC)) out |= active_immunities(row, stats->current, flags, 2, 7);
  return out;
}

std::uint8_t lowered_stats_mask(const Scene& scene, Slot slot) {
  const FoeRecord* foe = scene.at(slot).foe();
  if (!foe) return 0;
  const FoeStats* stats = scene.shared_param(slot);
  if (!stats) return 0;
  std::uint8_t out = 0;
  for (std::size_t k = 0; k < kAttributeParam.size(); ++k) {
    const std::size_t p = kAttributeParam[k];
    if (foe->row.base[p] > stats->current[p]) out = static_cast<std::uint8_t>(out | (1u << k));
  }
  return out;
}

std::int32_t float_to_int(std::uint32_t x) { return ps2f::to_i32(x); }

std::int32_t scale_to_int(std::int32_t value, std::uint32_t multiplier) {
  return float_to_int(ps2f::mul(ps2f::from_i32(value), multiplier));
}

std::int32_t magic_hit_count(std::int32_t skill) {
  // Groups of three strike 2, 3 and 4 times; groups of four strike 9 times.
  constexpr std::array<std::int32_t, 8> kRising = {194, 202, 218, 226, 250, 258, 274, 282};
  constexpr std::array<std::int32_t, 5> kNine = {197, 209, 229, 241, 261};
  for (const std::int32_t first : kRising) {
    if (skill >= first && skill < first + 3) return 2 + (skill - first);
  }
  for (const std::int32_t first : kNine) {
    if (skill >= first && skill < first + 4) return 9;
  }
  return 1;
}

}  // namespace tovel::battle
