// The one spawning path of foes, circles and objects, and the save words it reads.
#include "tovel/battle/spawn.h"

#include <fmt/core.h>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/races.h"
#include "tovel/battle/scene.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/data/tables.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kRingTurn = 0x40C90FDBu;
constexpr std::uint32_t kHalving = 0x40000000u;  // 2.0
constexpr std::uint32_t kRing = 0x43960000u;      // 300.0
// A quarter turn in whole angle units, which makes a full turn 65536.
constexpr std::int32_t kQuarter = 16384;
// Angles add as the console's registers do, wrapping, so a heading that reads as the
// lowest angle (a broken or infinite one) still turns.
std::int32_t turned(std::int32_t angle, std::int32_t by) {
  // Unsigned addition wraps where signed overflow would be undefined: the lowest angle less a
  // quarter gives 2147467264.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) + static_cast<std::uint32_t>(by));
}
constexpr std::int32_t kTakenKind = 20;
constexpr std::int32_t kSavedKind = 6;
constexpr char kCircleBody[] = "ANM_xmagcir1";

std::uint32_t spawn_draw(EntryCx& cx) { return cx.random_ref().next_u32(); }

// The number is drawn before the table is looked at, so each call takes exactly one from the
// shared generator.
std::int32_t draw_kind(EntryCx& cx) {
  const std::uint32_t d = spawn_draw(cx);
  if (cx.encounter == nullptr) tovel::fatal("an entry context without its encounter table");
  return cx.encounter->draw_kind(d);
}

bool in_range(std::int32_t k, std::int32_t lo, std::int32_t hi) { return k >= lo && k <= hi; }

// The kind's rows or the index stop.
void check_kind(const Tables& tables, std::int32_t kind) {
  // The sign is tested first, since a negative kind cast to an unsigned size would no longer read
  // as negative.
  if (kind < 0 || static_cast<std::size_t>(kind) >= tables.enemies.size()) {
    store::index_out_of_range(static_cast<std::uint32_t>(kind), tables.enemies.size());
  }
}

std::uint32_t angle_radians(std::int32_t angle) { return angle_to_radians(angle); }

}  // namespace

namespace entry {

// An open kind of -1 is settled here, before the group size, which depends on it. precheck then
// finds a real kind and does not draw again. Mode 1 without a gimmick table gives a count of 0.
SpawnResult pick_foe_kind(EntryChains& chains, EntryCx& cx, EntryObject& hooks, EntryPlacement placement) {
  std::int32_t count = 0;
  if (placement.mode == 1) {
    count = cx.gimmicks ? cx.gimmicks->group_size(placement.kind) : 0;
  } else if (placement.mode == 0) {
    if (placement.kind == -1) placement.kind = draw_kind(cx);
    count = foe_group_size(cx.tables_ref(), placement.kind, cx.random_ref());
  }
  return step_member(chains, cx, hooks, placement, count);
}

// True tells step_member to stop, either because the object is not to appear or because a circle
// was already spawned here. The placement is taken by reference, since the kind and group fields
// may change for the members that follow.
bool precheck(EntryChains& chains, EntryCx& cx, EntryObject& /*hooks*/, EntryPlacement& p) {
  if (p.mode == 0) {
    if (p.kind == -1) p.kind = draw_kind(cx);
    return false;
  }
  if (p.mode != 1) return false;
  const std::int32_t area = cx.id_for(1);
  const bool saved = p.group_word == 0 && p.save_bit != -1;
  // Kind 6 appears while its area flag is set and is held back once the flag is clear. Without a
  // saved bit it goes on as usual.
  if (p.kind == kSavedKind) return saved && !area_flag(cx.save_ref(), area, p.save_bit);
  if (p.kind == kCircleKind) {
    spawn_circle(chains, cx, p);
    return true;
  }
  if (p.kind == kTakenKind) {
    // The tag fills the top three bits above the area code: tag 1 with code 5 makes 0x20000005.
    const std::uint32_t word = static_cast<std::uint32_t>(cx.tag_word) << 29 | static_cast<std::uint32_t>(cx.area_code);
    return entry_save::taken(cx.save_ref(), word);
  }
  // With the flag clear these kinds still spawn, but changed: 0 to 5 lose their group mode, and 38
  // to 44 get group kind 0.
  if (saved && (in_range(p.kind, 0, 5) || in_range(p.kind, 38, 44)) && !area_flag(cx.save_ref(), area, p.save_bit)) {
    if (p.kind <= 5) p.group_mode = -1;
    else p.group_kind = 0;
  }
  return false;
}

// Works on its own copy of the placement. Circles made by precheck return the empty result, so
// that does not mean that nothing was spawned.
SpawnResult step_member(EntryChains& chains, EntryCx& cx, EntryObject& hooks, EntryPlacement p, std::int32_t n) {
  // 1. The save image and the kind first.
  if (precheck(chains, cx, hooks, p)) return {};
  // A placement of the area's data that names no foe row or gimmick row spawns nothing.
  if (p.mode == 0 && !foe_kind(cx.tables_ref(), p.kind)) return {};
  // A missing table passes this test; the bounds are checked only when there are rows to compare
  // with.
  if (p.mode == 1 && cx.gimmicks != nullptr &&
      (p.kind < 0 || static_cast<std::size_t>(p.kind) >= cx.gimmicks->gimmicks.size())) {
    return {};
  }
  EntryWorld& world = cx.world_ref();
  // 2. One member at the placement itself.
  if (n == 1) {
    // Only a ground of -1 asks for the world's height; other placements keep the z they came with.
    if (p.ground == -1) p.position.z = world.ground_height(p.position, kEntryGroundMask);
    if (p.mode == 1) return {true, spawn_object(chains, cx, hooks, p)};
    if (p.mode == 0) {
      // For foes group_size carries the member's index from here on, 0 for a lone one.
      p.group_size = 0;
      return {true, spawn_foe(chains, cx, hooks, p)};
    }
    return {};
  }
  // 3. Several on a circle of 300.0 around it, each facing outward, the first half a step
  // past a quarter turn back from the heading.
  SpawnResult out;
  if (n <= 0) return out;
  const ps2f::Vec4 centre = p.position;
  // The step goes through whole angle units and back, so it is rounded to one of them. For four
  // members it is a quarter turn.
  const std::uint32_t step = angle_radians(radians_to_angle(ps2f::div(kRingTurn, ps2f::from_i32(n))));
  const std::uint32_t base = angle_radians(turned(radians_to_angle(p.heading), -kQuarter));
  for (std::int32_t i = 0; i < n; ++i) {
    // With four members and heading 0 the angles are -45, 45, 135 and 225 degrees before
    // normalizing. Each is computed from i instead of added up, and the order of the additions
    // matters because each one rounds.
    const std::uint32_t a = normalize_angle(
        ps2f::add(ps2f::add(ps2f::div(step, kHalving), base), ps2f::mul(step, ps2f::from_i32(i))));
    const ps2f::Vec4 ring = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a), {kRing, 0, 0, 0});
    // Measured from the saved centre, since p.position is overwritten for each member and would
    // otherwise drift outward.
    p.position = {ps2f::add(centre.x, ring.x), ps2f::add(centre.y, ring.y), centre.z, centre.w};
    if (p.ground == -1) p.position.z = world.ground_height(p.position, kEntryGroundMask);
    // Ring members do not keep the placement's own tilt and scale.
    p.tilt = {0, 0};
    p.heading = angle_radians(turned(radians_to_angle(a), kQuarter));
    p.scale = ps2f::kOne;
    if (p.mode == 0) {
      p.group_size = i;
      // The result is overwritten each time, so the caller gets the slot of the last member.
      out = {true, spawn_foe(chains, cx, hooks, p)};
      // The draw follows each spawn, the last included, and sets the kind of the next member only.
      // A kind whose group_max is neither 3 nor 4 uses up the draw but leaves the kind as it was.
      if (p.group_word != 0 && p.group_word != 3) {
        const std::int32_t k = draw_kind(cx);
        const auto kind = foe_kind(cx.tables_ref(), k);
        if (kind && (kind->group_max == 3 || kind->group_max == 4)) p.kind = k;
      }
    } else if (p.mode == 1) {
      out = {true, spawn_object(chains, cx, hooks, p)};
    }
  }
  return out;
}

Slot spawn_foe(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& p) {
  Scene& scene = cx.scene_ref();
  std::vector<EnemyState>& states = cx.states_ref();
  // The slot is numbered before the character exists because the builders need it. The body is
  // then stored at that same number, so a builder must not add slots of its own.
  const Slot slot = scene.slot_count();
  chains.cover(slot);
  check_kind(cx.tables_ref(), p.kind);
  const std::int32_t race = races::race_of(cx.tables_ref(), p.kind);
  const auto race_number = static_cast<std::uint32_t>(race);
  std::optional<FoeBuild> built = races::build_foe(cx, race_number, p, slot);
  // The hook is asked only when the built-in races have no build for this number, and its answer
  // is used without a further test.
  if (!built) built = hooks.make_foe(cx, race_number, p, slot);
  scene.store_chara(states, slot, std::move(built->body));
  states[slot] = std::move(built->state);
  // The entry is put in place before match_key and link, which both work on this slot.
  chains.entries[slot] = FoeEntry{};
  chains.match_key(cx, slot);
  chains.link(EntryChains::kFoes, slot);
  return slot;
}

Slot spawn_object(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& p) {
  Scene& scene = cx.scene_ref();
  const Slot slot = scene.slot_count();
  chains.cover(slot);
  // Same path as for foes, but the built state lives in the entry; the slot's EnemyState is only
  // the one store_chara adds.
  std::optional<ObjectBuild> built = gimmick_build(hooks, cx, p, slot);
  if (!built) built = hooks.make_object(cx, p, slot);
  scene.store_chara(cx.states_ref(), slot, std::move(built->body));
  chains.entries[slot] = ObjectEntry{std::move(built->state)};
  chains.match_key(cx, slot);
  chains.link(EntryChains::kObjects, slot);
  return slot;
}

Chara object_body(EntryCx& cx, const EntryPlacement& p) {
  CharaHead head;
  // A kind outside the table leaves the name unset and still gives a body at the position.
  if (cx.gimmicks != nullptr && p.kind >= 0 && static_cast<std::size_t>(p.kind) < cx.gimmicks->gimmicks.size()) {
    head.name = cx.gimmicks->gimmicks[static_cast<std::size_t>(p.kind)].model;
  }
  Chara body = Chara::new_inline(std::move(head), ParamBlock{});
  body.pos = p.position;
  body.center = cx.world_ref().near_point(p.position);
  return body;
}

Slot spawn_circle(EntryChains& chains, EntryCx& cx, const EntryPlacement& placement) {
  EntryWorld& world = cx.world_ref();
  // A copy, so that the caller's placement keeps its own height while the circle is lifted above
  // the ground.
  EntryPlacement p = placement;
  p.position.z = ps2f::add(world.ground_height(p.position, kEntryGroundMask), kCircleLift);
  Scene& scene = cx.scene_ref();
  const Slot slot = scene.slot_count();
  chains.cover(slot);
  Chara body = object_body(cx, p);
  // One less than the array's size leaves out the closing zero, so the name is passed as its 12
  // characters.
  world.set_member_object(slot, false, std::span(reinterpret_cast<const std::uint8_t*>(kCircleBody),
                                                  sizeof(kCircleBody) - 1));
  EntryBoxState state = EntryBoxState::make(p);
  state.id = EntryBoxState::kCircleId;
  state.parked = 1;
  // The particles get their full number up front, before the state is moved into the entry.
  state.circle.particles.resize(CircleState::kParticles);
  scene.store_chara(cx.states_ref(), slot, std::move(body));
  chains.entries[slot] = CircleEntry{Box<EntryBoxState>(std::move(state))};
  chains.match_key(cx, slot);
  chains.link(EntryChains::kCircles, slot);
  return slot;
}

}  // namespace entry

// The save words.
namespace entry_save {

std::uint8_t defeats(const SaveData& save, const Tables& tables, std::int32_t kind) {
  check_kind(tables, kind);
  return save.u8_at(kDefeats + static_cast<std::size_t>(kind));
}

void count_defeat(SaveData& save, const Tables& tables, std::int32_t kind) {
  const std::uint8_t n = defeats(save, tables, kind);
  // The count stops at the cap instead of wrapping to 0, and a stored value above the cap is
  // brought down to it.
  save.set_u8(kDefeats + static_cast<std::size_t>(kind), n >= kDefeatCap ? kDefeatCap : static_cast<std::uint8_t>(n + 1));
}

std::array<std::uint16_t, 4> defeat_values(const SaveData& save, const Tables& tables, std::int32_t kind) {
  check_kind(tables, kind);
  std::array<std::uint16_t, 4> out{};
  // Each kind has 8 bytes for its four 16-bit values: value 2 of kind 3 lies 24 + 4 = 28 bytes in.
  for (std::size_t i = 0; i < 4; ++i) out[i] = save.u16_at(kDefeatValues + 8 * static_cast<std::size_t>(kind) + 2 * i);
  return out;
}

void set_defeat_values(SaveData& save, const Tables& tables, std::int32_t kind,
                       const std::array<std::uint16_t, 4>& values) {
  check_kind(tables, kind);
  for (std::size_t i = 0; i < 4; ++i) {
    save.set_u16(kDefeatValues + 8 * static_cast<std::size_t>(kind) + 2 * i, values[i]);
  }
}

bool taken(const SaveData& save, std::uint32_t word) {
  for (std::size_t i = 0; i < kTakenCount; ++i) {
    if (save.u32_at(kTakenObjects + 4 * i) == word) return true;
  }
  return false;
}

void count_up(SaveData& save, std::size_t offset) {
  // The console compared the new value as signed, so a counter somehow past 32767 stays.
  const auto next = static_cast<std::uint16_t>(save.u16_at(offset) + 1);
  save.set_u16(offset, static_cast<std::int16_t>(next) > kCircleCap ? static_cast<std::uint16_t>(kCircleCap) : next);
}

// Area kind 2 uses the dungeon counter, except type 4 with id 0, which counts as field. Other area
// kinds have no counter.
std::optional<std::size_t> area_circle_counter(std::int32_t area_kind, std::int32_t type_code, std::int32_t id) {
  if (area_kind == 1) return kFieldCircles;
  if (area_kind == 2) return type_code == 4 && id == 0 ? kFieldCircles : kDungeonCircles;
  return std::nullopt;
}

}  // namespace entry_save

namespace {
// Gives the word and bit of a flag, or false and untouched outputs when the area or bit is out of
// range; area 0 has no flags. Area 2, bit 37 lies 48 + 4 bytes in, with mask 1 << 5.
bool flag_place(std::int32_t area, std::int32_t bit, std::size_t& offset, std::uint32_t& mask) {
  if (area <= 0 || area > entry_save::kAreas || bit < 0 || bit >= entry_save::kAreaBits) return false;
  offset = entry_save::kAreaFlags + 24 * static_cast<std::size_t>(area) + 4 * static_cast<std::size_t>(bit / 32);
  mask = 1u << (bit % 32);
  return true;
}
}  // namespace

bool area_flag(const SaveData& save, std::int32_t area, std::int32_t bit) {
  std::size_t offset = 0;
  std::uint32_t mask = 0;
  // A flag out of range reads the same as a clear one, so precheck treats both alike.
  return flag_place(area, bit, offset, mask) && (save.u32_at(offset) & mask) != 0;
}

void clear_area_flag(SaveData& save, std::int32_t area, const EntryPlacement& p) {
  // The same test as precheck's for a saved object; other placements have no flag to clear.
  if (p.mode != 1 || p.group_word != 0 || p.save_bit == -1) return;
  std::size_t offset = 0;
  std::uint32_t mask = 0;
  if (flag_place(area, p.save_bit, offset, mask)) save.set_u32(offset, save.u32_at(offset) & ~mask);
}

}  // namespace tovel::battle
