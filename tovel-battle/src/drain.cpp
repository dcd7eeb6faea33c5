#include "tovel/battle/drain.h"

#include <algorithm>

#include "tovel/battle/chara.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/events/journal.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kNoResult = 0xFFFFFFFFu;
constexpr std::uint32_t kRaceBits = 0x60;
constexpr std::uint32_t kBossBit = 0x80;
constexpr std::size_t kAreaResults = 16;

std::uint32_t taint_factor(std::int32_t kind) {
  switch (kind) {
    case 2: return ps2f::kOne;
    case 3:
    case 4: return 0x3FC00000u;  // 1.5
    case 5: return 0x40400000u;  // 3.0
    default: return 0;
  }
}

struct Words {
  std::uint32_t a = 0, b = 0, c = 0;
};

Words words_of(const Chara& c) {
  if (const FoeRecord* f = c.foe()) return {f->row.drain_a, f->row.drain_b, f->row.drain_c};
  return {};
}

void report(const Chara& target, const DrainResult& out) {
  if (!target.is_foe() || !events::is_collecting()) return;
  const auto [kind, id] = foe_identity(target);
  if (kind != 1 && id < 0) return;
  events::Drained drained{{kind == 1 ? events::Foe::Kind::Boss : events::Foe::Kind::Enemy,
                           static_cast<std::uint16_t>(id)},
                          {}};
  for (std::uint64_t i = 0; i < out.count; ++i) {
    if (const auto item = events::Item::from_code(static_cast<std::int32_t>(out.results[i]))) {
      drained.got.push_back(*item);
    }
  }
  events::emit_event(std::move(drained));
}

// The erosion's conditions: the timer each sets, for how long, the current parameter that
// resists it and the look it shows.
struct ErosionCondition {
  std::int16_t Chara::*timer;
  std::int16_t duration;
  std::size_t resist;
  std::int32_t look;
};

constexpr std::array<ErosionCondition, 7> kErosionConditions = {{
    {&Chara::poison_timer, 5400, 15, 0},
    {&Chara::cond_d_timer, 450, 15, 1},
    {&Chara::speed_timer, 900, 15, 2},
    {&Chara::cond_c_timer, 300, 14, 3},
    {&Chara::cond_b_timer, 300, 14, 4},
    {&Chara::cond_a_timer, 450, 14, 5},
    {&Chara::sp_drain_timer, 5400, 14, 6},
}};

// The parameters the six weakening effects lower, by 20 for 900 frames.
constexpr std::array<std::size_t, 6> kWeakened = {0, 1, 2, 4, 5, 6};
constexpr std::int16_t kWeakening = -20, kWeakFrames = 900;

// The player's item list in the save image: 40 entries of id (i16), category and count.
constexpr std::size_t kPlayerItems = 48, kItemEntries = 40, kItemBytes = 4;
constexpr std::int8_t kKeyItems = 15;

// The erosion table's effect in band `band`, column `column`: a little-endian i32.
std::int32_t erosion_effect(const Tables& tables, std::size_t band, std::size_t column) {
  const std::array<std::uint8_t, 64>& row = tables.drain_erosion[band];
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{row[4 * column + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The listed slots of the party, in its order.
std::vector<Slot> party_slots(const Scene& scene, const Party& party) {
  std::vector<Slot> out;
  for (const std::optional<Slot>& m : party.members) {
    if (m && scene.contains(*m)) out.push_back(*m);
  }
  return out;
}

void push(SideEffect& out, ErosionKind kind, Slot slot, std::int32_t value = 0) {
  out.entries.push_back({kind, value, slot});
}

// The player loses one item: the first one from entry `from`, else the first of the list,
// never a key item; answers its code or -1.
std::int32_t lose_item(SaveData& save, std::size_t from) {
  const auto takeable = [&save](std::size_t i) {
    const std::size_t at = kPlayerItems + kItemBytes * i;
    const std::int8_t category = save.i8_at(at + 2);
    return save.i16_at(at) >= 0 && category >= 0 && category != kKeyItems;
  };
  std::optional<std::size_t> found;
  for (std::size_t i = from; i < kItemEntries && !found; ++i) {
    if (takeable(i)) found = i;
  }
  for (std::size_t i = 0; i < kItemEntries && !found; ++i) {
    if (takeable(i)) found = i;
  }
  if (!found) return -1;
  const std::size_t at = kPlayerItems + kItemBytes * *found;
  const std::int32_t code = save.i16_at(at) + save.i8_at(at + 2) * 65536;
  save.set_u16(at, 0xFFFF);
  save.set_u8(at + 2, 255);
  save.set_u8(at + 3, 0);
  return code;
}

// A member's experience falls by `loss`; below zero a level goes instead (or, at level 1,
// the experience is only emptied).
void lose_experience(Chara& u, Slot user, std::int32_t loss, SideEffect& out) {
  Param* p = u.member();
  if (p == nullptr) return;
  CharaHead& head = p->head;
  out.exp.amount = loss;
  if (head.exp >= loss) {
    head.exp = static_cast<std::uint16_t>(head.exp - loss);
  } else if (head.level > 1) {
    head.exp = static_cast<std::uint16_t>(head.exp + 1000 - loss);
    out.exp.level_lost = 1;
  } else {
    head.exp = 0;
  }
  push(out, ErosionKind::ExpChanged, user, -loss);
  push(out, ErosionKind::ExpClosed, user);
}

}  // namespace

namespace drain {

void apply_condition_row(Scene& scene, Slot slot, std::size_t row, std::int32_t roll,
                         std::vector<ErosionEntry>& entries) {
  if (row >= kErosionConditions.size()) fatal("an erosion condition past row 6");
  const ErosionCondition& cond = kErosionConditions[row];
  Chara& c = scene.at(slot);
  if (roll < c.params()[cond.resist]) {
    entries.push_back({ErosionKind::Resisted, 0, slot});
  } else {
    c.*(cond.timer) = cond.duration;
    if (cond.timer == &Chara::speed_timer) c.speed = kSlow;
    c.look = cond.look;
  }
  entries.push_back({ErosionKind::Affected, 0, slot});
}

SideEffect side_effect(const Tables& tables, Scene& scene, const Party& party, Slot user, SaveData& save,
                       Rand& rand) {
  SideEffect out;
  // 1. The column from the first draw, taken unsigned so that a negative draw stays in
  // the row; the band from the taint, read signed.
  const std::size_t column = rand.next_u32() % 16;
  const std::int32_t roll = signed_remainder(static_cast<std::int32_t>(rand.next_u32()), 1001);
  const std::int32_t taint = save.i16_at(kTaintCounter);
  const auto band = static_cast<std::size_t>(std::clamp(taint / 25, 0, 4));
  const std::int32_t e = erosion_effect(tables, band, column);
  out.effect = e;
  // 2. Who the party effects reach.
  const std::vector<Slot> party_list = party_slots(scene, party);
  Chara& u = scene.at(user);
  // 3. The effect.
  if (e == 0) {
    for (const Slot s : party_list) {
      Chara& c = scene.at(s);
      c.hp = c.max_hp;
      c.sp = c.max_sp;
      push(out, ErosionKind::Restored, s);
    }
  } else if (e >= 1 && e <= 6) {
    if (u.state == 0) {
      if (const std::optional<Chara::Mods> m = u.mods_for_write()) {
        const std::size_t p = kWeakened[static_cast<std::size_t>(e - 1)];
        (*m->mods)[p] = kWeakening;
        (*m->timers)[p] = kWeakFrames;
      }
      u.look = e + 6;
      push(out, ErosionKind::Affected, user);
    }
  } else if (e >= 7 && e <= 13) {
    if (u.state == 0) apply_condition_row(scene, user, static_cast<std::size_t>(e - 7), roll, out.entries);
  } else if (e >= 14 && e <= 20) {
    for (const Slot s : party_list) apply_condition_row(scene, s, static_cast<std::size_t>(e - 14), roll, out.entries);
  } else if (e == 21 || e == 22) {
    for (const Slot s : party_list) {
      Chara& c = scene.at(s);
      std::int16_t& v = e == 21 ? c.hp : c.sp;
      v = static_cast<std::int16_t>((std::int32_t{v} + 1) / 2);
      push(out, ErosionKind::Affected, s);
    }
  } else if (e >= 23 && e <= 27) {
    lose_experience(u, user, 200 * (e - 22), out);
  } else if (e == 28) {
    for (const Slot s : party_list) {
      Chara& c = scene.at(s);
      c.hp = 1;
      c.sp = 1;
    }
  } else if (e == 29) {
    // The start entry from a third draw, unsigned as the column's.
    out.lost_item = lose_item(save, rand.next_u32() % 20);
  }
  return out;
}

DrainResult hit(const Tables& tables, const Scene& scene, SaveData& save, Slot user, Slot target, std::int32_t kind,
                Rand& rand) {
  const Chara& u = scene.at(user);
  const Chara& t = scene.at(target);
  DrainResult out;
  // 1. The taint grows by the level gap, scaled by the kind.
  const std::int32_t gap = std::clamp<std::int32_t>(t.head().level - u.head().level, -5, 10);
  const std::uint32_t grown = ps2f::mul(ps2f::from_i32(tables.erosion[static_cast<std::size_t>(gap + 5)]),
                                        taint_factor(kind));
  const std::int64_t taint = std::int64_t{static_cast<std::int16_t>(save.u16_at(kTaintCounter))} + float_to_int(grown);
  out.taint = static_cast<std::uint16_t>(taint >= 100 ? 100 : taint);
  save.set_u16(kTaintCounter, out.taint);
  const std::int32_t half_taint = static_cast<std::int16_t>(out.taint) / 2;
  // 2. No results yet.
  out.results.fill(kNoResult);
  // 3. The target.
  const Words w = words_of(t);
  const std::uint32_t flags = t.flags();
  if ((flags & kRaceBits) != 0) {
    const auto r = static_cast<std::int32_t>(rand.next_u32());
    const std::int32_t roll = r % 100 + (kind > 3 ? 60 : half_taint);
    out.results[0] = roll < 50 ? w.a : roll <= 95 ? w.b : w.c;
    out.count = 1;
  } else if ((flags & kBossBit) != 0) {
    out.results[0] = w.a;
    out.count = 1;
  }
  // 4. The foes around it.
  if (kind == 3 || kind == 5) {
    const SkillRow* row = tables.skill(kind);
    const std::uint32_t radius = row ? row->range() : 0;
    std::size_t passed = 0;
    for (const Slot s : scene.foes) {
      if (s == target) continue;
      const Chara& c = scene.at(s);
      if ((c.flags() & kFoeBits) != 0) {
        const FoeStats* stats = c.is_foe() && c.foe()->shared.state == SharedState::Here ? &c.foe()->shared.read()
                                                                                          : nullptr;
        if (stats == nullptr || stats->protect_break == 0) continue;
      }
      if (c.state != 0) continue;
      const std::uint32_t reach = ps2f::add(radius, c.head().body_radius);
      if (!ps2f::le(distance_2d(tables.volume, t.center, c.center), reach)) continue;
      ++passed;
      const Words cw = words_of(c);
      if ((c.flags() & kRaceBits) != 0) {
        const auto r = static_cast<std::int32_t>(rand.next_u32());
        const std::int32_t roll = r % 100 + half_taint;
        out.results[passed] = roll < 50 ? cw.c : roll <= 95 ? cw.b : cw.a;
        ++out.count;
      } else if ((c.flags() & kBossBit) != 0) {
        out.results[passed] = cw.a;
        ++out.count;
      }
      if (passed == kAreaResults) break;
    }
  }
  // 5. Bosses stay listed.
  out.not_boss = (flags & kBossBit) == 0;
  // 6. The journal.
  report(t, out);
  return out;
}

std::optional<DrainStage> count_drain(SaveData& save, std::int32_t volume) {
  const std::int32_t n = save.u16_at(kDrainCount);
  const std::int32_t count = std::min(n + 1, 10000);
  save.set_u16(kDrainCount, static_cast<std::uint16_t>(count));
  const std::int16_t stage = save.i16_at(kDrainStage);
  std::optional<std::int16_t> next;
  if (stage >= 0 && stage <= 6 && n >= 9 + 10 * stage && n <= 32766) next = static_cast<std::int16_t>(stage + 1);
  else if (stage == 7 && count >= 80) next = 8;
  else if (stage == 8 && count >= 80 && volume > 1) next = 9;
  else if (stage == 9 && count >= 160 && volume > 2) next = 10;
  else if (stage == 10 && count >= 240 && volume == 4) next = 11;
  if (!next) return std::nullopt;
  if (*next <= 8) {
    if (save.u8_at(kDrainRewardsOff) != 0) return std::nullopt;
    save.set_u16(kDrainStage, static_cast<std::uint16_t>(*next));
    return DrainStage{*next, 983312 + *next};
  }
  save.set_u16(kDrainStage, static_cast<std::uint16_t>(*next));
  return DrainStage{*next, std::nullopt};
}

}  // namespace drain
}  // namespace tovel::battle
