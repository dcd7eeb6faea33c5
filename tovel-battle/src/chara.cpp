/*
 * Builds the records behind battle slots and moves characters between levels. A Chara's source
 * holds a Param, a FoeRecord or an InlineRecord, and the accessors pick their data by whichever is
 * there. Experience works in two steps: award_experience only adds points, in the scene for party
 * members and in the save image for absent characters, and gain_levels turns points into levels
 * when level_up or level_up_absent calls it. A slot carries hp, sp and maxima beside the Param's
 * own maxima, so a change to the Param's must be copied back for the two to agree.
 */
#include "tovel/battle/chara.h"

#include <fmt/core.h>

#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/events/journal.h"

namespace tovel::battle {
namespace {

constexpr LevelUpRow kNoRow{};

// A character without a row gets the empty one, so it can still change level while its values stay
// put.
const LevelUpRow& row_of(const Tables& tables, std::int16_t char_id) {
  const LevelUpRow* row = tables.level_up_row(char_id);
  return row ? *row : kNoRow;
}

// Adds the row for sign 1 and takes it off for -1. The clamp makes this irreversible at the edges:
// 995 plus 10 is held at 999, and taking 10 off again gives 989.
void add_row_to_base(Param& p, const LevelUpRow& row, int sign) {
  for (std::size_t i = 0; i < 16; ++i) p.base[i] = clamp16(std::int32_t{p.base[i]} + sign * row[i], 0, 999);
}

// Levels gained while exp reaches 1000; the maxima grow by the row's last two values,
// held in 16 bits by saturation where nothing clamps them later.
int gain_levels(const Tables& tables, Param& p, std::int16_t* hp, std::int16_t* sp, bool clamp_maxima) {
  int gained = 0;
  while (p.head.exp >= 1000) {
    const LevelUpRow& row = row_of(tables, p.head.char_id);
    add_row_to_base(p, row, 1);
    p.max_hp = clamp16(std::int32_t{p.max_hp} + row[16], INT16_MIN, INT16_MAX);
    p.max_sp = clamp16(std::int32_t{p.max_sp} + row[17], INT16_MIN, INT16_MAX);
    // The current counts rise by the same row values as the maxima; null means the caller has only
    // a record and no live counts.
    if (hp) *hp = clamp16(std::int32_t{*hp} + row[16], INT16_MIN, 9999);
    if (sp) *sp = clamp16(std::int32_t{*sp} + row[17], INT16_MIN, 999);
    if (clamp_maxima) {
      p.max_hp = clamp16(p.max_hp, 1, 9999);
      p.max_sp = clamp16(p.max_sp, 1, 999);
    }
    p.head.level = clamp16(std::int32_t{p.head.level} + 1, INT16_MIN, INT16_MAX);
    ++gained;
    // Reaching 99 drops the leftover points: level 98 with 3000 exp gains one level and ends with
    // 0, while level 10 with 2500 gains two and keeps 500.
    if (p.head.level >= 99) {
      p.head.exp = 0;
      break;
    }
    p.head.exp = static_cast<std::uint16_t>(p.head.exp - 1000);
  }
  return gained;
}

// The event carries both numbers as single bytes, so an id or level outside 0 to 255 is left
// unreported rather than cut short.
void report_level(const CharaHead& head) {
  if (head.char_id >= 0 && head.char_id <= 255 && head.level >= 0 && head.level <= 255) {
    events::emit_event(
        events::LevelUp{static_cast<std::uint8_t>(head.char_id), static_cast<std::uint8_t>(head.level)});
  }
}

std::int32_t gain_for(const Tables& tables, std::int32_t foe_level, std::int32_t level) {
  // The clamp keeps the index within 0 to 20, so the table needs 21 entries: foe level 12 against
  // 9 reads entry 13, and 50 against 9 reads entry 20.
  const std::int32_t d = std::clamp(foe_level - level, -10, 10);
  return tables.exp_calc[static_cast<std::size_t>(10 + d)];
}

// The party's characters whose records the save image holds: at most its 22 records.
std::size_t record_count(const Tables& tables) { return std::min(tables.chars.size(), Param::kLastPc + 1); }

const PartyPlace* place_of(const PartyPlaces& party, std::size_t pc) {
  for (const PartyPlace& p : party) {
    if (p.pc >= 0 && static_cast<std::size_t>(p.pc) == pc) return &p;
  }
  return nullptr;
}

// The shift needs pc below 32; the callers here stay under record_count.
bool both_bits(const SaveData& save, std::size_t pc) {
  const std::uint32_t bit = 1u << pc;
  return (save.u32_at(kJoinedBits) & bit) && (save.u32_at(kPresentBits) & bit);
}

// A fresh foe over the record's row: full counts, the row's values lent from nobody, no
// boss body.
Chara foe_of(FoeRecord record) {
  Chara c;
  c.hp = c.max_hp = record.row.max_hp;
  c.sp = c.max_sp = record.row.max_sp;
  record.shared = SharedParam{};
  // The row must be read before the record is moved into the source below.
  record.shared.data.current = record.row.base;
  record.boss.reset();
  c.source = std::move(record);
  return c;
}

}  // namespace

Chara::Chara() noexcept = default;
Chara::Chara(const Chara&) = default;
Chara::Chara(Chara&&) noexcept = default;
Chara& Chara::operator=(const Chara&) = default;
Chara& Chara::operator=(Chara&&) noexcept = default;
Chara::~Chara() = default;
bool Chara::operator==(const Chara&) const = default;

Chara Chara::new_member(Param param) {
  Chara c;
  c.hp = c.max_hp = param.max_hp;
  c.sp = c.max_sp = param.max_sp;
  c.source = std::move(param);
  return c;
}

Chara Chara::new_foe(FoeRow row) {
  FoeRecord record;
  record.row = std::move(row);
  return foe_of(std::move(record));
}

void Chara::renew_foe(const FoeRow& row) {
  // Moving the old record out lets its storage be reused, but it also empties the slot's own row,
  // so the argument must not refer to that row.
  FoeRecord record = is_foe() ? std::move(*foe()) : FoeRecord{};
  record.row = row;  // into the room of the names the record held
  *this = foe_of(std::move(record));
}

Chara Chara::new_inline(CharaHead head, ParamBlock block) {
  Chara c;
  c.source = InlineRecord{std::move(head), block};
  return c;
}

const CharaHead& Chara::head() const {
  if (const Param* p = member()) return p->head;
  if (const FoeRecord* f = foe()) return f->row.head;
  return std::get<InlineRecord>(source).head;
}

CharaHead& Chara::head() { return const_cast<CharaHead&>(std::as_const(*this).head()); }

const ParamBlock& Chara::params() const {
  if (const Param* p = member()) return p->current;
  if (const FoeRecord* f = foe()) return f->shared.read().current;
  return std::get<InlineRecord>(source).block;
}

// An inline record has no mods to change, so callers must handle an empty result.
std::optional<Chara::Mods> Chara::mods_for_write() {
  if (Param* p = member()) return Mods{&p->mods, &p->mod_timers};
  if (FoeRecord* f = foe()) {
    FoeStats& s = f->shared.write();
    return Mods{&s.mods, &s.mod_timers};
  }
  return std::nullopt;
}

int Chara::level_up(const Tables& tables) {
  Param* p = member();
  if (!p) return 0;
  const int gained = gain_levels(tables, *p, &hp, &sp, true);
  // The slot's copies of the maxima are refreshed even when no level was gained.
  max_hp = p->max_hp;
  max_sp = p->max_sp;
  if (gained >= 1) report_level(p->head);
  return gained;
}

// Takes off one row, leaves exp alone and cuts hp and sp down to the lowered maxima. At level 1 or
// below nothing but the level is touched.
void Chara::level_down(const Tables& tables) {
  Param* p = member();
  if (!p) return;
  if (p->head.level <= 1) {
    p->head.level = 1;
    return;
  }
  --p->head.level;
  const LevelUpRow& row = row_of(tables, p->head.char_id);
  add_row_to_base(*p, row, -1);
  p->max_hp = clamp16(std::int32_t{p->max_hp} - row[16], 1, 9999);
  p->max_sp = clamp16(std::int32_t{p->max_sp} - row[17], 1, 999);
  max_hp = p->max_hp;
  max_sp = p->max_sp;
  hp = std::min(hp, max_hp);
  sp = std::min(sp, max_sp);
}

// Applies the row once per level crossed, so 5 to 8 adds it three times, and the way down stops
// taking rows off at level 1. Only the Param changes; a slot holding it keeps its own counts.
void Param::set_level(const Tables& tables, std::int16_t level) {
  const LevelUpRow& row = row_of(tables, head.char_id);
  std::int32_t counted = head.level;
  if (level > counted) {
    for (; counted < level; ++counted) {
      add_row_to_base(*this, row, 1);
      max_hp = clamp16(std::int32_t{max_hp} + row[16], INT16_MIN, INT16_MAX);
      max_sp = clamp16(std::int32_t{max_sp} + row[17], INT16_MIN, INT16_MAX);
    }
  } else {
    for (; counted > level && counted > 1; --counted) {
      add_row_to_base(*this, row, -1);
      max_hp = clamp16(std::int32_t{max_hp} - row[16], INT16_MIN, INT16_MAX);
      max_sp = clamp16(std::int32_t{max_sp} - row[17], INT16_MIN, INT16_MAX);
    }
  }
  max_hp = clamp16(max_hp, 1, 9999);
  max_sp = clamp16(max_sp, 1, 999);
  head.level = level;
}

// The highest set bit wins here and the lowest in element_of_flags: 0x24 gives 5 here and 2 there.
// With none of bits 2 to 7 set, this gives -1 and the other 0.
std::int32_t highest_element(std::uint32_t flags) {
  for (std::int32_t e = 7; e >= 2; --e) {
    if (flags & (1u << e)) return e;
  }
  return -1;
}

std::int32_t dominant_element(const Chara& slot, bool opposite) {
  const ParamBlock* base = nullptr;
  if (const Param* p = slot.member(); p && (p->head.flags & 0x04)) base = &p->base;
  if (const FoeRecord* f = slot.foe(); f && (f->row.head.flags & kFoeBits) && !(f->row.head.flags & 0x04)) {
    base = &f->row.base;
  }
  if (!base) return -1;
  std::int32_t best = -1;
  bool tie = false;
  for (std::int32_t e = 2; e <= 7; ++e) {
    const std::int16_t v = (*base)[static_cast<std::size_t>(e + 6)];
    // The test for best below 0 must come first, since there is no earlier element to compare
    // with. A larger value also clears a tie: 30, 30, 50 leaves the third as sole best, while 30,
    // 50, 50 ends tied and gives -1.
    if (best < 0 || v > (*base)[static_cast<std::size_t>(best + 6)]) {
      best = e;
      tie = false;
    } else if (v == (*base)[static_cast<std::size_t>(best + 6)]) {
      tie = true;
    }
  }
  if (tie) return -1;
  if (!opposite) return best;
  // Indexed by element, pairing 2 with 5, 3 with 4 and 6 with 7; entries 0 and 1 only fill the
  // places below the first element.
  constexpr std::int32_t kOpposite[8] = {0, 0, 5, 4, 3, 2, 7, 6};
  return kOpposite[best];
}

std::int32_t element_of_flags(std::uint32_t flags) {
  for (std::int32_t e = 2; e <= 7; ++e) {
    if (flags & (1u << e)) return e;
  }
  return 0;
}

std::pair<std::int32_t, std::int32_t> foe_identity(const Chara& slot) {
  const FoeRecord* f = slot.foe();
  if (!f) return {2, slot.head().char_id};
  const CharaHead& head = f->row.head;
  if (head.char_id < 0) return {2, head.char_id};
  return {(head.flags & 0x80) ? 1 : 0, head.char_id};
}

std::vector<Award> award_experience(const Tables& tables, Scene& scene, const PartyPlaces& party, SaveData& save,
                                    std::int32_t foe_level, std::uint32_t draw) {
  // 1. The taint counter falls by two to four, never below 0.
  const std::int32_t taint = save.u16_at(kTaintCounter);
  // The sum is signed so that it can pass below zero before the floor applies: a counter of 3 with
  // a draw of 5 gives 3 - 2 - 2 = -1, stored as 0.
  save.set_u16(kTaintCounter, static_cast<std::uint16_t>(std::max<std::int32_t>(0, taint - 2 - std::int32_t(draw % 3))));
  // 2. Standing members in the party gain in full; absent joined characters three fifths.
  std::vector<Award> awards;
  for (std::size_t pc = 0; pc < record_count(tables); ++pc) {
    if (const PartyPlace* place = place_of(party, pc)) {
      // A party member without a usable slot gets nothing, not even the absent share.
      if (!place->slot || *place->slot >= scene.slot_count()) continue;
      Chara& c = scene.at(*place->slot);
      Param* p = c.member();
      if (c.state != 0 || !p || p->head.level > 98) continue;
      const std::int32_t gain = gain_for(tables, foe_level, p->head.level);
      p->head.exp = static_cast<std::uint16_t>(p->head.exp + gain);
      awards.push_back({pc, gain, true});
      continue;
    }
    if (!both_bits(save, pc)) continue;
    const std::size_t at = Param::save_offset(pc);
    const std::int16_t level = save.i16_at(at + 14);
    if (level > 98) continue;
    // Multiplying before dividing keeps the fraction until the end: 33 becomes 99 / 5 = 19.
    const std::int32_t gain = gain_for(tables, foe_level, level) * 3 / 5;
    save.set_u16(at + 16, static_cast<std::uint16_t>(save.u16_at(at + 16) + gain));
    awards.push_back({pc, gain, false});
  }
  return awards;
}

void level_up_absent(const Tables& tables, SaveData& save, const PartyPlaces& party, bool enabled) {
  if (!enabled || tables.chars.size() < 2) return;
  for (std::size_t pc = 1; pc < record_count(tables); ++pc) {
    // Party members are passed over, and the loop starts at 1, so character 0 is never levelled
    // here.
    if (!both_bits(save, pc) || place_of(party, pc)) continue;
    Param p = Param::load(save, pc);
    const int gained = gain_levels(tables, p, nullptr, nullptr, false);
    p.store(save, pc);
    if (gained >= 1) report_level(p.head);
  }
}

WaveAnimRequest wave_anim_request(const AnimLookup& lookup, const ps2f::Vec4& place) {
  // An empty lookup or an unknown name gives id 0, and the request is still returned.
  const std::optional<std::uint32_t> id = lookup ? lookup("ANM_xx11wave") : std::nullopt;
  return {id.value_or(0), place, 512};
}

}  // namespace tovel::battle
