// The start functions of the effect worlds: thin calls into the kind modules with the
// world lent as one context, and the few small starts the worlds do themselves.
#include <bit>

#include "tovel/data/fatal.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/view.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

// Floats travel here as their bit patterns in 32-bit words, because ps2f::mul and ps2f::div take
// and return such words. A plain integer 10 in this place would stand for quite another number.
constexpr std::uint32_t kTenTimes = 0x41200000u;  // 10.0
constexpr std::uint32_t kHalfOf = 0x40000000u;    // the divisor 2.0
// The bit pattern of 0.5, with which start_particles_4 halves a height.
constexpr std::uint32_t kStartHalf = 0x3F000000u;
constexpr std::uint32_t kCasterHeight = 0x43480000u;  // 200.0
constexpr std::uint32_t kChargeWatch = 480;           // the host code that keeps a charge's sparks going
constexpr std::uint16_t kStarterWatch = 228;
// A threshold for sweeping, not a cap on the list: release_owner drops released casts once more
// than this many entries exist, and casts still live are kept whatever the count.
constexpr std::size_t kReleasedCastsKept = 64;

std::vector<std::uint32_t> copy(PassedArgs args) { return {args.begin(), args.end()}; }

std::vector<std::uint32_t> vec_words(const ps2f::Vec4& v) { return {v.x, v.y, v.z, v.w}; }

std::uint32_t id_word(int negative) { return negative_id(negative); }

// The start functions' answer when the pool has no room: the pool's length.
StartResult pool_full(const Elements& pool) { return {false, pool.slots.size()}; }

// The class of a skill start from the spell's element flags.
std::int32_t skill_class(std::uint32_t flags) {
  // Bit 0 is tested before bit 1, and the first match wins. Flags 0x0401 have bit 0 and a bit of
  // 0x1C00, so they give 0; 0x0001 gives -1. Flags 0x50002 carry both 0x10000 and 0x40000 and give
  // 3, since 0x40000 is asked first. With neither low bit set, as for a zero word, the answer is
  // -1.
  if (flags & 1u) return (flags & 0x1C00u) ? 0 : -1;
  if (!(flags & 2u)) return -1;
  if (flags & 0x40000u) return 3;
  if (flags & 0x10000u) return 2;
  if (flags & 0x20000u) return -2;
  return 1;
}

// Class 0 alone picks the lower row of a pair; the negative classes count as nonzero, so b 0 with
// c -1 gives 164. A nonzero b moves either row up by 14, from 157 to 171 or from 164 to 178.
std::uint32_t skill_row(std::uint32_t b, std::int32_t c) {
  if (b != 0) return c != 0 ? 178 : 171;
  return c != 0 ? 164 : 157;
}

// A negative spell or one past the table reads as 0, which skill_class then turns into -1, so
// callers need no range check of their own.
std::uint32_t element_word(const SpellTables& t, std::int32_t spell) {
  return spell >= 0 && std::size_t(spell) < t.elements.size() ? t.elements[std::size_t(spell)] : 0;
}

// A rate generator of a fixed row at `position`, as the charge and aura starts make them.
particle::Generator row_generator(Effects& w, std::size_t row, const ps2f::Vec4& position) {
  // The row must be checked before &rows[row] is formed, as the vector's index does no checking. A
  // bad row is fatal here, whereas start_starter quietly returns on one.
  const auto& rows = w.files.particle_tables.generators;
  if (row >= rows.size()) fatal("a generator row lies past the generator table");
  particle::Generator g = particle::Generator::from_row(&rows[row], {}, w.files.particle_tables.force_fields,
                                                        w.particles.next_generator_id);
  g.position = position;
  return g;
}

// Works on the generator in place, so callers run it between row_generator and add_generator; the
// generator then enters the world with its condition already set.
void watch_host(particle::Generator& g, std::uint32_t value) {
  g.condition.kind = 0;
  g.condition.code = std::int16_t(kChargeWatch);
  g.condition.index = value;
}

}  // namespace

// Takes a random the caller has already drawn, which keeps each battle draw visible at its call
// site, where its order matters.
ps2f::Mat4 dust_rotation(std::uint32_t r) { return ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), battle_angle(r)); }

// --- The element starts the worlds make themselves.

StartResult StreamEffects::start_strfx(EffectHost& host, PassedArgs args) {
  // The pattern of nearly every start below: borrow the world as a context, then name the target
  // by string. The call record holds the name, the words fixed here, the words copied from the
  // host, and whether the element pool goes along. That flag must agree with the pool pointer:
  // true with &elements, false or left out with nullptr.
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"strfx::start", {}, copy(args), true});
}

// Takes the slot before anything is changed, so a full pool leaves the world as it was. The slot
// in that answer equals the pool's length and is no valid index: test started before using it.
StartResult StreamEffects::start_strfx_2(EffectHost& host, const ps2f::Vec4& position, std::uint32_t height,
                                         std::uint16_t priority_flag, std::uint16_t priority) {
  const auto slot = elements.free_slot();
  if (!slot) return pool_full(elements);
  EffectCx cx = context(host);
  elements.reset_slot(cx, *slot, negative_id(2));
  Element& e = elements.at(*slot);
  // All flag bits are merged into what reset_slot left, but the priority is stored just when bit 0
  // is set. With flag 2 the bit is recorded and the element keeps the priority it had after the
  // reset.
  e.own_priority_flag |= priority_flag;
  if (priority_flag & 1u) e.own_priority = priority;
  e.life = 50;
  e.position = position;
  e.offset.z = height;  // the spawner keeps its height here
  return {true, *slot};
}

// A size of -1 asks for the size from the character's size class: class 1 gives 2, class 3 gives
// 1, class 4 gives 0, and other classes start nothing. The size then picks element id 12, 13 or
// 14, so a class 4 character gets id 12.
StartResult Effects::start_drain_2(EffectHost& host, std::uint32_t chara, std::int32_t size) {
  if (size == -1) {
    switch (host.chara_size_class(chara)) {
      case 1: size = 2; break;
      case 4: size = 0; break;
      case 3: size = 1; break;
      default: return {};
    }
  }
  // Guards the id sum below against explicit sizes outside 0 to 2; without it a size of 3 would
  // start id 15.
  if (size < 0 || size > 2) return {};
  const auto slot = elements.free_slot();
  if (!slot) return pool_full(elements);
  EffectCx cx = context(host);
  elements.reset_slot(cx, *slot, EffectId(12 + size));
  Element& e = elements.at(*slot);
  const ps2f::Vec4 p = host.chara_position(chara);
  e.position = p;
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = p;
  return {true, *slot};
}

// Sets the anchor but not the position, which stays as reset_slot left it; start_drain_2 sets both
// from one reading of the character's position.
StartResult Effects::start_pg(EffectHost& host, std::uint32_t chara) {
  const auto slot = elements.free_slot();
  if (!slot) return pool_full(elements);
  EffectCx cx = context(host);
  elements.reset_slot(cx, *slot, negative_id(7));
  Element& e = elements.at(*slot);
  e.life = 120;
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = host.chara_position(chara);
  return {true, *slot};
}

// --- Passing through to the kind modules.

#define TOVEL_PASS(NAME, OWNER, POOL)                                 \
  StartResult Effects::NAME(EffectHost& host, PassedArgs args) {      \
    EffectCx cx = context(host);                                      \
    return call_owner(cx, POOL ? &elements : nullptr, {OWNER, {}, copy(args), POOL}); \
  }

// The POOL argument supplies both the pool pointer and the flag, so the two cannot disagree. The
// numbers in the method names do not follow those of the targets: start_heal_4 calls
// heal::start_3, and start_arrival calls arrival::start_2 while start_arrival_2 calls
// arrival::start. Go by the string.
TOVEL_PASS(start_drain, "drain::start", true)
TOVEL_PASS(start_heal_2, "heal::start", true)
TOVEL_PASS(start_heal_4, "heal::start_3", true)
TOVEL_PASS(start_hit_4, "hit::start", true)
TOVEL_PASS(start_hit_6, "hit::start_2", true)
TOVEL_PASS(start_dust_4, "dust::start_ring", false)
TOVEL_PASS(start_dust_5, "dust::start_on_ground", false)
TOVEL_PASS(start_dust_6, "dust::start_around", false)
TOVEL_PASS(start_debris, "debris::start_group", true)
TOVEL_PASS(start_particles_6, "particle::start_2", false)
TOVEL_PASS(start_particles_7, "particle::start_3", true)
TOVEL_PASS(start_particles_8, "particle::start", false)
TOVEL_PASS(start_gimmick, "gimmick::start", true)
TOVEL_PASS(start_gimmick_2, "gimmick::start_2", true)
TOVEL_PASS(start_arrival, "arrival::start_2", true)
TOVEL_PASS(start_arrival_2, "arrival::start", true)
TOVEL_PASS(start_levelup, "levelup::start", true)
TOVEL_PASS(start_shield, "shield::start", false)
TOVEL_PASS(start_shield_2, "shield::start_on", false)
#undef TOVEL_PASS

StartResult Effects::start_heal(EffectHost& host, std::uint32_t chara, std::uint32_t b) {
  // Reaches the same target as start_heal_4, with the second word counted from 149: b 150 sends 1.
  // The subtraction is unsigned, so b 148 sends 0xFFFFFFFF.
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"heal::start_3", {chara, b - 149u}, {}, true});
}

// This start, start_heal_5 and start_heal_6 share heal::start_2 and differ in the negative id they
// send: 2, 3 and 1 in that order.
StartResult Effects::start_heal_3(EffectHost& host, std::uint32_t chara) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"heal::start_2", {chara, id_word(2)}, {}, true});
}

StartResult Effects::start_heal_5(EffectHost& host, std::uint32_t chara) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"heal::start_2", {chara, id_word(3)}, {}, true});
}

StartResult Effects::start_heal_6(EffectHost& host, std::uint32_t chara) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"heal::start_2", {chara, id_word(1)}, {}, true});
}

StartResult Effects::start_hit(EffectHost& host, std::uint32_t a, std::uint32_t b, PassedArgs args) {
  // Both characters must have their flag, and the attacker must not be marked already; that last
  // test keeps one attacker from starting a second hit while its mark stands.
  if (!host.chara_flag(a) || !host.chara_flag(b) || marks.find(std::int32_t(a)).found) return {};
  EffectCx cx = context(host);
  const StartResult r = call_owner(cx, &elements, {"hit::start_4", {a, b}, copy(args), true});
  // The mark is set after a successful start, since marking first would let a failed start block
  // the attacker's next hit. A failure is answered with an empty result, so the slot from
  // call_owner does not reach the caller.
  if (!r.started) return {};
  marks.insert(std::int32_t(a));  // a full table leaves the attacker unmarked
  return r;
}

StartResult Effects::start_hit_2(EffectHost& host, std::uint32_t chara, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"hit::start_5", {chara, chara}, copy(args), true});
}

// start_hit_3, start_hit_5 and start_hit_7 share hit::start_3 and differ in their fixed words.
// Where the fourth word is 1, two more follow it; where it is 0, the fixed list ends there.
StartResult Effects::start_hit_3(EffectHost& host, std::uint32_t chara, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"hit::start_3", {chara, 150, 60, 1, 206, 0}, copy(args), true});
}

StartResult Effects::start_hit_5(EffectHost& host, std::uint32_t chara, PassedArgs args) {
  EffectCx cx = context(host);
  const StartResult r = call_owner(cx, &elements, {"hit::start_3", {chara, 151, 59, 0}, copy(args), true});
  const ps2f::Vec4 at = host.chara_position(chara);
  // near_view is called as a question, and its started field is the yes or no. The hit's own
  // result r is returned unchanged whichever way the answer goes.
  if (call_owner(cx, nullptr, {"hit::near_view", vec_words(at), {}}).started)
    requests.push_back(HostRequest{{tag::kScreen, 0, 2, 2, 0}});  // listed only: the host already shook
  return r;
}

StartResult Effects::start_hit_7(EffectHost& host, std::uint32_t chara, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"hit::start_3", {chara, 152, 207, 1, 208, 1}, copy(args), true});
}

// Each burst draws one battle random for its own turn about z, so a count of zero or less draws
// none and starts nothing. Changing the number or order of draws would shift the values that later
// battle draws receive.
void Effects::start_dust(EffectHost& host, const ps2f::Vec4& point, std::int32_t count, std::uint32_t a,
                         std::uint32_t b, std::uint32_t c) {
  EffectCx cx = context(host);
  for (std::int32_t i = 0; i < count; ++i) {
    const ps2f::Mat4 turn = dust_rotation(host.battle_random());
    std::vector<std::uint32_t> fixed = vec_words(point);
    for (const ps2f::Vec4& row : turn.rows) fixed.insert(fixed.end(), {row.x, row.y, row.z, row.w});
    // Completes the 25 words of dust::start_at: 4 for the point, 16 for the rotation rows, then
    // these 5. With a at 4.0 the first three are 40.0, 2.0 and 4.0, the same values
    // start_starter_3 writes out as constants for its dust.
    fixed.insert(fixed.end(), {ps2f::mul(kTenTimes, a), ps2f::div(a, kHalfOf), a, b, c});
    call_owner(cx, nullptr, {"dust::start_at", std::move(fixed), {}});
  }
}

// Shares dust::start with start_dust_3; the leading word, 1 here and 0 there, is the whole
// difference.
StartResult Effects::start_dust_2(EffectHost& host, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, nullptr, {"dust::start", {1}, copy(args)});
}

StartResult Effects::start_dust_3(EffectHost& host, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, nullptr, {"dust::start", {0}, copy(args)});
}

StartResult Effects::start_skill(EffectHost& host, std::uint32_t chara, std::int32_t index, std::uint32_t flag,
                                 std::uint32_t b) {
  // A negative index gives class -1 and index 1 gives class 0 whatever its flags; other indexes
  // are classed by the table. Index 5 with flags 0x10002 and b 0 gives class 2 and row 164. The
  // class travels as an unsigned word, so -1 is sent as 0xFFFFFFFF, and flag is sent inverted.
  const std::uint32_t flags = element_word(tasks.tables, index);
  const std::int32_t c = index < 0 ? -1 : index == 1 ? 0 : skill_class(flags);
  EffectCx cx = context(host);
  return call_owner(cx, &elements,
                    {"skillstart::start_2", {chara, skill_row(b, c), flags, std::uint32_t(c), flag == 0, b}, {}, true});
}

// Like start_skill, but the caller brings the flags instead of a table index. A nonzero flag
// forces class 0, and flag2 is the one sent inverted.
StartResult Effects::start_skill_2(EffectHost& host, std::uint32_t chara, std::uint32_t flags, std::uint32_t flag,
                                   std::uint32_t flag2, std::uint32_t b) {
  const std::int32_t c = flag != 0 ? 0 : skill_class(flags);
  EffectCx cx = context(host);
  return call_owner(cx, &elements,
                    {"skillstart::start_2", {chara, skill_row(b, c), flags, std::uint32_t(c), flag2 == 0, b}, {}, true});
}

// The class is fixed at 1, so the row is what skill_row would give for a nonzero class: 178 or
// 164.
StartResult Effects::start_skill_3(EffectHost& host, std::uint32_t chara, std::uint32_t flags, std::uint32_t b) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"skillstart::start_2", {chara, b != 0 ? 178u : 164u, flags, 1, 1, b}, {}, true});
}

StartResult Effects::start_skill_4(EffectHost& host, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"skillstart::start", {83, 30, 0xFFFFFFFFu, 83}, copy(args), true});
}

StartResult Effects::start_skill_5(EffectHost& host, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"skillstart::start", {84, 30, 0xFFFFFFFFu, 84}, copy(args), true});
}

StartResult Effects::start_pfx(EffectHost& host, PassedArgs args) {
  EffectCx cx = context(host);
  return call_owner(cx, &elements, {"pfx::start", {0xFFFFFFFFu}, copy(args), true});
}

// The target writes its answer through the pointer to handle, which therefore has to live until
// the call returns. If nothing is written the caller gets an empty vector.
std::vector<std::uint32_t> Effects::set_condition(EffectHost& host, std::uint32_t chara, std::uint32_t type) {
  EffectCx cx = context(host);
  std::vector<std::uint32_t> handle;
  call_owner(cx, &elements, {"particle_condition_start", {chara, type}, {}, true, draws_into::kElements, &handle});
  return handle;
}

void Effects::set_condition_2(EffectHost& host, std::vector<std::uint32_t> condition) {
  // back() on an empty vector is undefined, hence the test; an empty list is still passed on. The
  // vector comes by value, so a caller's own copy keeps its last word. set_condition_3 differs
  // just in writing 0xFFFFFFFF instead of 0.
  if (!condition.empty()) condition.back() = 0;
  EffectCx cx = context(host);
  call_owner(cx, &elements, {"particle_condition", std::move(condition), {}, true});
}

void Effects::set_condition_3(EffectHost& host, std::vector<std::uint32_t> condition) {
  if (!condition.empty()) condition.back() = 0xFFFFFFFFu;
  EffectCx cx = context(host);
  call_owner(cx, &elements, {"particle_condition", std::move(condition), {}, true});
}

// --- Particles.

std::int32_t Effects::start_particles(EffectHost&, const ps2f::Vec4& position, std::uint32_t value) {
  particle::Generator g = row_generator(*this, 125, position);
  watch_host(g, value);
  return particles.add_generator(g);
}

std::int32_t Effects::start_particles_2(EffectHost&, const ps2f::Vec4& position, std::uint32_t value,
                                        std::uint32_t index) {
  // Indexes 1 to 3 pick textures 102 to 104, so index 2 gives 103. Index 0 and anything past the
  // table give -1.
  constexpr std::array<std::int16_t, 4> kTextures{-1, 102, 103, 104};
  particle::Generator g = row_generator(*this, 238, position);
  watch_host(g, value);
  g.texture_override = index < kTextures.size() ? kTextures[index] : std::int16_t(-1);
  return particles.add_generator(g);
}

std::int32_t Effects::start_particles_3(EffectHost&, const ps2f::Vec4& position, std::uint32_t value) {
  particle::Generator g = row_generator(*this, 122, position);
  watch_host(g, value);
  return particles.add_generator(g);
}

std::int32_t Effects::start_particles_4(EffectHost&, const ps2f::Vec4& point, std::uint32_t height) {
  return particles.add_generator(
      row_generator(*this, 129, {point.x, point.y, ps2f::mul(kStartHalf, height), point.w}));
}

std::int32_t Effects::start_particles_5(EffectHost&, const ps2f::Vec4& position) {
  return particles.add_generator(row_generator(*this, 94, position));
}

void Effects::start_starter(EffectHost& host, std::uint32_t chara, std::uint32_t a, std::uint32_t b,
                            std::int32_t row) {
  // The sign is tested first because the cast to size_t would turn a negative row into a huge one.
  // A row outside the table starts nothing and reports nothing.
  if (row < 0 || std::size_t(row) >= files.particle_tables.effects.size()) return;
  // The mask keeps the point code to four values 16 apart, 352 to 400. An a of 5 becomes 1 and
  // gives 368.
  const EffectLink first{link::kPoint, std::uint16_t(352 + 16 * (a & 3u)), std::int32_t(chara), 0};
  const EffectLink second{link::kPoint, std::uint16_t(352 + 16 * (b & 3u)), std::int32_t(chara), 0};
  particle::GeneratorCondition condition;
  condition.kind = 0;
  condition.code = std::int16_t(kStarterWatch);
  condition.index = chara;
  EffectCx cx = context(host);
  starters::start_generators(elements, cx, first, second, std::size_t(row), condition);
}

StartResult Effects::start_starter_2(EffectHost& host, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                                     std::uint32_t size, std::uint32_t kind) {
  EffectCx cx = context(host);
  return particle_starter_at(cx, position, velocity, size, kind);
}

void Effects::start_starter_3(EffectHost& host, std::uint32_t a, std::uint32_t b, std::uint32_t command_host,
                              const EffectCommand& command) {
  // Two contexts over the same world, differing in the list that takes the draws: extra is given
  // extra_draws. Calls made through extra must also say draws_into::kExtra, so the context and the
  // tag have to be changed together.
  EffectCx cx = context(host);
  EffectCx extra{host, files, particles, marks, tasks, requests, extra_draws};
  const auto& rec = command.record;
  // Puts a case's own words ahead of the command's record. The head comes by value, so each call
  // owns a fresh vector it can move away; with({}) sends the record alone.
  const auto with = [&](std::vector<std::uint32_t> head) {
    head.insert(head.end(), rec.begin(), rec.end());
    return head;
  };
  switch (command.variant) {
    case 0: call_owner(cx, nullptr, {"fall::start_boss_burst", with({command.count, command.flag}), {}}); break;
    case 1:
      // Codes 16 and 17 start no piece in this variant.
      if (command.code != 16 && command.code != 17)
        call_owner(cx, nullptr, {"zenthra::start_piece", with({command.code}), {}});
      break;
    case 2: {
      std::vector<std::uint32_t> fixed = vec_words(command.point);
      fixed.push_back(command.code);
      call_owner(cx, nullptr, {"zenthra::start_piece_at", std::move(fixed), {}});
      break;
    }
    case 3:
      switch (command.inner) {
        case 0:
        case 1: {
          // The order is type, flag, the whole record, then the four words of the point, so the
          // point's offset depends on the record's length.
          std::vector<std::uint32_t> fixed = with({command.type, command.flag});
          const auto p = vec_words(command.point);
          fixed.insert(fixed.end(), p.begin(), p.end());
          call_owner(cx, nullptr, {"start_keyed_generator", std::move(fixed), {}, false, draws_into::kElements, nullptr, this});
          break;
        }
        case 2: call_owner(cx, nullptr, {"control_keyed_generator", {command.key, command.action}, {}, false, draws_into::kElements, nullptr, this}); break;
        case 3:
          call_owner(extra, nullptr, {"push_explosion_sprites", with({}), {}, false, draws_into::kExtra});
          break;
        case 4: starters::start_sparks(elements, cx, command.point, command.angle); break;
        case 5:
          // Thirty bursts of 40-unit dust, each turned by its own battle random.
          for (int i = 0; i < 30; ++i) {
            const ps2f::Mat4 turn = dust_rotation(host.battle_random());
            std::vector<std::uint32_t> fixed = vec_words(command.point);
            for (const ps2f::Vec4& r : turn.rows) fixed.insert(fixed.end(), {r.x, r.y, r.z, r.w});
            // The first three words are the floats 40.0, 2.0 and 4.0 as bit patterns; 30 and 109
            // are plain integers, like b and c in start_dust.
            fixed.insert(fixed.end(), {0x42200000u, 0x40000000u, 0x40800000u, 30, 109});
            call_owner(cx, nullptr, {"dust::start_at", std::move(fixed), {}});
          }
          break;
        default: break;
      }
      break;
    case 4: starters::start_mixed(elements, cx, command.request); break;
    case 5:
      call_owner(extra, &elements, {"starters::start_burst_pieces", with({}), {}, true, draws_into::kExtra});
      break;
    case 6: call_owner(extra, &elements, {"boss_commands_a", with({a}), {}, true, draws_into::kExtra, nullptr, this}); break;
    case 7:
      call_owner(extra, &elements, {"boss_commands_b", with({b, command_host}), {}, true, draws_into::kExtra, nullptr, this});
      break;
    default: break;
  }
}

// --- Bosses.

StartResult Effects::start_boss(EffectHost& host) {
  // Begins a boss with no extra draws left from before. start_boss_2 and start_starter_3 use the
  // same list without clearing it, so this start has to come ahead of them.
  extra_draws.clear();
  EffectCx cx{host, files, particles, marks, tasks, requests, extra_draws};
  return call_owner(cx, &elements, {"boss::start", {}, {}, true, draws_into::kExtra, nullptr, this});
}

StartResult Effects::start_boss_2(EffectHost& host, PassedArgs record) {
  EffectCx cx{host, files, particles, marks, tasks, requests, extra_draws};
  return call_owner(cx, &elements, {"boss::start_2", {}, copy(record), true, draws_into::kExtra, nullptr, this});
}

StartResult Effects::start_zenthra(EffectHost& host, PassedArgs record) {
  // The console never drew what the final boss's start pushes here.
  std::vector<DrawItem> dropped;
  // The list is declared before the context that is given it and so outlives it; whatever was
  // pushed there goes away when the function returns.
  EffectCx cx{host, files, particles, marks, tasks, requests, dropped};
  return call_owner(cx, nullptr, {"zenthra::start", {}, copy(record), false, draws_into::kFresh, nullptr, this});
}

// --- Spell casts.

bool Effects::start_spell(EffectHost& host, std::uint32_t cast) {
  // The cast must already have been entered by start_spell_2; an unknown id returns false with
  // nothing stepped.
  const SpellCast* c = tasks.find_cast(cast);
  if (c == nullptr) return false;
  // The step receives the cast's place in the list, not its id. The index is taken from the
  // pointer now, before any call that is lent the world.
  const std::size_t index = std::size_t(c - tasks.spells.data());
  EffectCx cx = context(host);
  const StartResult system = call_owner(cx, nullptr, {"spell::system_of", {std::uint32_t(c->spell)}, {}});
  // Here slot carries the number of the spell's system rather than a pool slot, and 255 means
  // there is none.
  if (!system.started || system.slot == 255) return false;
  static constexpr std::array<std::string_view, 5> kSteps{"fall::step_task", "spell::step", "convergence::step_cast",
                                                           "upheaval::step_cast", "summons::step_cast"};
  // Systems 1 to 4 pick their own step, and any other number falls back to the first: 2 gives
  // convergence::step_cast, while 0 and 7 both give fall::step_task. The range test also keeps the
  // index inside the array.
  const std::string_view step = system.slot >= 1 && system.slot <= 4 ? kSteps[system.slot] : kSteps[0];
  call_owner(cx, &elements, {step, {std::uint32_t(index)}, {}, true});
  return true;
}

// Records a cast without stepping it; start_spell later finds it by id.
void Effects::start_spell_2(EffectHost& host, std::uint32_t cast, std::int32_t spell, std::uint32_t release_mode,
                            std::uint32_t caster_flag, std::uint32_t caster, std::uint32_t target_flag,
                            std::uint32_t target) {
  SpellCast c;
  // These defaults hold when there is no caster: the origin with w at 1.0, and a height of 200.0.
  // A caster flag of 1 replaces all of them from the host.
  c.height = kCasterHeight;
  c.caster_position = {0, 0, 0, ps2f::kOne};  // the second vector stays zero
  if (caster_flag == 1) {
    c.caster_position = host.chara_position(caster);
    c.second = host.object_position(caster);
    c.height = host.chara_height(caster);
  }
  c.aim = {0, 0, 0, ps2f::kOne};
  // A target needs its flag at 1 and the host's confirmation; otherwise the aim stays at the
  // origin. The aim is copied to fixed_aim just when files.volume is nonzero.
  if (target_flag == 1 && host.chara_flag(target)) {
    c.aim = host.chara_position(target);
    if (files.volume != 0) c.fixed_aim = c.aim;
    c.target_flags = host.chara_flags(target);
  }
  c.element = element_word(tasks.tables, spell);
  c.caster_flag = caster_flag;
  c.caster = caster;
  c.target_flag = target_flag;
  c.target = target;
  c.id = cast;
  c.spell = spell;
  c.release_mode = release_mode;
  // An earlier entry with the same id is removed before the new one is added, so a repeated cast
  // replaces its record and a lookup by id cannot land on the stale one.
  if (const SpellCast* old = tasks.find_cast(cast)) tasks.spells.erase(tasks.spells.begin() + (old - tasks.spells.data()));
  tasks.spells.push_back(c);
}

// Returns a copy, because a pointer into the list would dangle once a later cast or release moves
// its entries.
std::optional<SpellCast> Effects::find_owner_entry(std::uint32_t cast) {
  const SpellCast* c = tasks.find_cast(cast);
  return c ? std::optional<SpellCast>(*c) : std::nullopt;
}

void Effects::release_owner(std::uint32_t cast) {
  // Clearing live comes before the sweep, so this cast can leave in the same pass. With 64 entries
  // nothing is removed; with 65, of which 10 are released, 55 remain. An unknown id changes no
  // entry but can still set off the sweep.
  if (SpellCast* c = tasks.find_cast(cast)) c->live = 0;
  if (tasks.spells.size() > kReleasedCastsKept)
    std::erase_if(tasks.spells, [](const SpellCast& s) { return s.live != 1; });
}

void Effects::request_7(EffectHost& host, std::uint32_t value) {
  EffectCx cx = context(host);
  push_request_7(cx, value);
}

// --- Fly texts.

namespace {

// The host's argument k, or 0 when it passed fewer.
std::int32_t arg(PassedArgs args, std::size_t k) { return k < args.size() ? std::int32_t(args[k]) : 0; }

}  // namespace

void Effects::fly_text(EffectHost&, PassedArgs args) {
  FlyTexts::push(fly_texts, fly_strings.ff_miss, 0, 3, arg(args, 0), arg(args, 1), ps2f::kOne, ps2f::kOne, fly_style);
}

// Takes its third word from the host where fly_text passes 0; a host that sends just two arguments
// gets that same 0 through arg.
void Effects::fly_text_2(EffectHost&, PassedArgs args) {
  FlyTexts::push(fly_texts, fly_strings.ff_level_down, arg(args, 2), 3, arg(args, 0), arg(args, 1), ps2f::kOne,
                 ps2f::kOne, fly_style);
}

void Effects::fly_number(EffectHost&, PassedArgs args) {
  FlyTexts::push_number(fly_texts, fly_strings, arg(args, 0), arg(args, 1), arg(args, 2), arg(args, 3), fly_style);
}

void Effects::fly_number_suffix(EffectHost&, PassedArgs args) {
  FlyTexts::push_number_suffix(fly_texts, fly_strings, arg(args, 0), arg(args, 1), arg(args, 2), arg(args, 3),
                               fly_style);
}

// Supplies the current colour table and hands over to the overload below, which does the work and
// can also be given colours directly.
void Effects::update_fly_texts(EffectHost& host, bool freeze, bool no_draw) {
  update_fly_texts(host, store::kanji_current().sprite_color_table, freeze, no_draw);
}

void Effects::update_fly_texts(EffectHost& host, std::span<const FlyColour> colours, bool freeze, bool no_draw) {
  const EffectView& view = host.view();
  const desktop::Viewport viewport = desktop::full_screen_scaled();
  // The slots are stepped and drawn on every call and are told of the freeze themselves; no_draw
  // does not reach them.
  FlySlots::step_draw(fly_slots, freeze, fly_style, view, colours, viewport);
  // A freeze stops the texts from being drawn as well as from moving. With no_draw alone they
  // still advance, and in the normal case the update comes first so that the draw shows this
  // frame's state.
  if (freeze) return;
  FlyTexts::update(fly_texts, host, view);
  if (no_draw) return;
  for (const FlyText& t : fly_texts) t.draw(fly_style, colours, viewport);
}

}  // namespace tovel::effect
