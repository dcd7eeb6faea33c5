#include "tovel/battle/drain.h"

#include <algorithm>

#include "tovel/battle/chara.h"
#include "tovel/battle/damage.h"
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

}  // namespace

namespace drain {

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
