// The event scripts' party orders: who a reference names, taking a member under event
// control, and the walks, puts and turns written into its AI record.
#include "tovel/battle/evparty/party_event.h"

#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

std::optional<Slot> PartySlots::slot_of(std::int32_t id) const {
  if (id < 0) return std::nullopt;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) return slots[i];
  }
  return std::nullopt;
}

namespace evparty {
namespace {

constexpr std::uint32_t kTen = 0x41200000u;      // 10.0: scripts count in tens of units
constexpr std::uint32_t kBeside = 0x43480000u;   // 200.0 from the player
constexpr std::int16_t kTurnRate = 64;
constexpr std::uint16_t kFromPlayer = 0x8000;
// The party member's act codes of a fall, and the standing one it is brought back to.
constexpr std::int16_t kFirstDownAct = 9, kLastDownAct = 11, kStandAct = 2;
constexpr std::uint32_t kLitFlag = 1u << 6;
constexpr std::int16_t kBroughtBack = 2;
constexpr std::uint8_t kLeftScene = 6;

std::uint32_t tens(std::int16_t v) { return ps2f::mul(ps2f::from_i32(v), kTen); }
ps2f::Vec4 script_point(std::int16_t x, std::int16_t y, std::int16_t z) { return {tens(x), tens(y), tens(z), ps2f::kOne}; }
std::int16_t angle16(std::uint32_t radians) { return static_cast<std::int16_t>(radians_to_angle(radians)); }

MemberAi* ai_of(PartyEventCx& cx, Slot slot) {
  const auto it = cx.party_ai.member_ais.find(slot);
  return it == cx.party_ai.member_ais.end() ? nullptr : &it->second;
}
// The follow record that carries the member's facing.
FollowAi& facing_record(PartyEventCx& cx, const MemberAi& ai) {
  return FollowAi::get_or_insert(cx.party_ai.follow_ais, static_cast<Slot>(ai.follow_key));
}

// A character id among the five.
std::optional<Slot> own(const PartyEventCx& cx, std::int16_t pc) { return cx.slots.slot_of(pc); }
// The same, or -1 and -2 for the fighting party's second and third member.
std::optional<Slot> with_companions(const PartyEventCx& cx, std::int16_t pc) {
  if (pc == -1) return cx.slots.party.members[1];
  if (pc == -2) return cx.slots.party.members[2];
  return own(cx, pc);
}
// The member the party puts move: the second one unless it is the named character, else
// the third unless that one is too.
std::optional<Slot> other_companion(const PartyEventCx& cx, std::int16_t pc) {
  const Party& party = cx.slots.party;
  const auto is_pc = [&](std::size_t i) { return static_cast<std::int32_t>(party.ids[i]) == pc; };
  const std::size_t i = is_pc(1) ? 2 : 1;
  if (i == 2 && is_pc(2)) return std::nullopt;
  return party.members[i];
}

// Mode 0 the world's marker; 1 and 2 the area's table.
std::optional<MarkerPlace> marker_place(const PartyEventCx& cx, std::int32_t marker) {
  if (cx.marker_mode == 0) return cx.marker_source ? cx.marker_source(marker) : std::nullopt;
  if (cx.marker_mode == 1 || cx.marker_mode == 2) return marker_by_id(cx.markers, marker, cx.origin);
  return std::nullopt;
}

// Where the other character of a walk or a face stands: the world's people and objects
// for kinds 3 and 4, else a battle slot.
std::optional<ps2f::Vec4> other_position(const PartyEventCx& cx, std::int16_t ty, std::int16_t code) {
  if (ty == 3 || ty == 4) return cx.character_source ? cx.character_source(ty, code) : std::nullopt;
  const std::optional<Slot> slot = resolve_member(cx, ty, code);
  if (!slot) return std::nullopt;
  return cx.scene.at(*slot).pos;
}

// A point m away from p in the direction a (0 along -y).
ps2f::Vec4 along(const ps2f::Vec4& p, std::int16_t rot, std::int16_t dist) {
  const std::uint32_t a = angle_to_radians(rot);
  const std::uint32_t m = tens(dist);
  return {ps2f::add(p.x, ps2f::mul(m, libm::sinf(a))), ps2f::sub(p.y, ps2f::mul(m, libm::cosf(a))), p.z, p.w};
}

// The walks' common start: under event control, then walking toward a point.
MemberAi* begin_walk(PartyEventCx& cx, Slot slot, std::int16_t mode) {
  take_control(cx, slot);
  MemberAi* ai = ai_of(cx, slot);
  if (ai == nullptr) return nullptr;
  ai->move_mode = mode;
  ai->move_pending = 1;
  return ai;
}
void aim_at(MemberAi* ai, const ps2f::Vec4& point) {
  if (ai == nullptr) return;
  ai->target_slot = -1;
  ai->target_point = point;
}

// A turn over the next frames at the given rate (1 the usual one), or at once for 0.
bool turn_to(PartyEventCx& cx, Slot slot, std::int16_t angle, std::int16_t chg) {
  MemberAi* ai = ai_of(cx, slot);
  if (ai == nullptr) return true;
  ai->event_heading = angle;
  if (chg != 0) ai->turn_rate = chg == 1 ? kTurnRate : chg;
  else facing_record(cx, *ai).rot.z = angle_to_radians(angle);
  return true;
}

}  // namespace

void take_control(PartyEventCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  // While the party still stands, a fallen member is brought back for the scene.
  if (!cx.slots.party.all_down(cx.scene)) {
    FollowAi& follow = FollowAi::get_or_insert(cx.party_ai.follow_ais, slot);
    if (c.state != 0) {
      c.state = 0;
      c.down_level = ps2f::kOne;
      c.motion_flags &= ~kLitFlag;
      follow.lit = 0;
      cx.world.set_volume(slot, follow.volume, true);
      c.up = follow.volume.registered;
    }
    if (c.motion >= kFirstDownAct && c.motion <= kLastDownAct) {
      c.motion = kStandAct;
      c.motion_sub = -1;
      follow.mode = kBroughtBack;
    }
  }
  MemberAi* ai = ai_of(cx, slot);
  if (ai == nullptr) return;
  ai->event_control = 1;
  const auto follow = cx.party_ai.follow_ais.find(static_cast<Slot>(ai->follow_key));
  ai->event_heading = angle16(follow == cx.party_ai.follow_ais.end() ? 0u : follow->second.rot.z);
  ai->turn_rate = kTurnRate;
  ai->move_mode = 0;
}

std::optional<Slot> resolve(const PartyEventCx& cx, std::int32_t kind, std::int16_t id) {
  if (kind >= 2 && kind <= 6) return resolve_member(cx, kind, id);
  if (kind < 0 || kind > 31) return std::nullopt;
  return cx.scene.find_by_id(1u << kind, id);
}

std::optional<Slot> resolve_member(const PartyEventCx& cx, std::int32_t kind, std::int16_t id) {
  if (kind == 2) {
    const Party& party = cx.slots.party;
    // The party's record keeps its second and third member's ids and its count after them.
    if (id == -1) return cx.slots.slot_of(static_cast<std::int32_t>(party.ids[1]));
    if (id == -2) return cx.slots.slot_of(static_cast<std::int32_t>(party.ids[2]));
    if (id == -3) return cx.slots.slot_of(static_cast<std::int32_t>(party.count));
    return cx.slots.slot_of(id);
  }
  if (kind != 5 && kind != 6) return std::nullopt;
  const std::uint32_t side = 1u << kind;
  std::optional<Slot> found;
  cx.chains.each(EntryChains::kFoes, [&](Slot slot) {
    if (found || slot >= cx.scene.slot_count()) return;
    const CharaHead& head = cx.scene.at(slot).head();
    if ((head.flags & side) != 0 && head.char_id == id) found = slot;
  });
  return found;
}

std::vector<Slot> member_slots(const PartyEventCx& cx, std::int16_t reference) {
  const Party& party = cx.slots.party;
  std::vector<Slot> out;
  const auto add = [&](std::uint32_t id) {
    if (const auto slot = cx.slots.slot_of(static_cast<std::int32_t>(id))) out.push_back(*slot);
  };
  if (reference == -3) {
    for (const std::uint32_t id : party.ids) add(id);
  } else if (reference == -1 || reference == -2) {
    add(party.ids[static_cast<std::size_t>(-reference)]);
  } else if (reference >= 0) {
    add(static_cast<std::uint32_t>(reference));
  }
  return out;
}

void set_place(PartyEventCx& cx, Slot slot, const ps2f::Vec4& position, std::uint32_t angle) {
  cx.scene.at(slot).pos = position;
  MemberAi* ai = ai_of(cx, slot);
  if (ai == nullptr) return;
  // The facing is the heading as the AI keeps it, so the two never disagree.
  const std::int16_t a = angle16(angle);
  ai->event_heading = a;
  facing_record(cx, *ai).rot.z = angle_to_radians(a);
}

bool place_member(PartyEventCx& cx, std::int32_t id, std::int32_t marker, std::int32_t mode,
                  const ps2f::Vec4& origin) {
  const std::optional<Slot> slot = cx.slots.slot_of(id);
  if (!slot) return false;
  MarkerPlace place;
  if (static_cast<std::uint16_t>(marker) < kFromPlayer) {
    if (cx.marker_mode != 0) {
      if (const auto at = marker_by_id(cx.markers, marker, origin)) place = *at;
    } else if (const auto at = cx.marker_source ? cx.marker_source(marker) : std::nullopt) {
      place = *at;
    } else {
      // No such marker in the world: the member stays where and as it stands.
      const MemberAi* ai = ai_of(cx, *slot);
      const auto follow = cx.party_ai.follow_ais.find(ai ? static_cast<Slot>(ai->follow_key) : *slot);
      place = {cx.scene.at(*slot).pos, follow == cx.party_ai.follow_ais.end() ? 0u : follow->second.rot.z};
    }
  }
  set_place(cx, *slot, place.position, place.heading);
  if (mode == 5) cx.scene.enlist(*slot);
  return true;
}

bool walk_pos(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z, std::uint8_t run) {
  const std::optional<Slot> slot = with_companions(cx, pc);
  if (!slot) return false;
  aim_at(begin_walk(cx, *slot, run != 0 ? 2 : 1), script_point(x, y, z));
  return true;
}

bool walk_dir(PartyEventCx& cx, std::int16_t pc, std::int16_t rot, std::int16_t dist) {
  const std::optional<Slot> slot = own(cx, pc);
  if (!slot) return false;
  aim_at(begin_walk(cx, *slot, 1), along(cx.scene.at(*slot).pos, rot, dist));
  return true;
}

bool walk_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker) {
  const std::optional<Slot> slot = own(cx, pc);
  if (!slot) return false;
  MemberAi* ai = begin_walk(cx, *slot, 1);
  const std::optional<MarkerPlace> at = marker_place(cx, marker);
  // Without its marker the member still walks, to the origin.
  const ps2f::Vec4 p = at ? at->position : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  aim_at(ai, {p.x, p.y, p.z, ps2f::kOne});
  return at.has_value();
}

bool walk_char(PartyEventCx& cx, std::int16_t pc, std::int16_t ty, std::int16_t code, std::int16_t rot,
               std::int16_t dist) {
  const std::optional<Slot> slot = own(cx, pc);
  if (!slot) return false;
  MemberAi* ai = begin_walk(cx, *slot, 1);
  const std::optional<ps2f::Vec4> other = other_position(cx, ty, code);
  if (!other) return false;
  aim_at(ai, along(*other, rot, dist));
  return true;
}

bool command(PartyEventCx& cx, std::int16_t pc, std::int16_t on) {
  const std::vector<Slot> slots = member_slots(cx, pc);
  for (const Slot slot : slots) {
    if (on != 0) cx.scene.enlist(slot);
    else if (cx.scene.delist(slot)) entry::push_event(cx.events, {.slot = slot, .kind = kLeftScene});
  }
  return !slots.empty();
}

bool put_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker) {
  const std::optional<Slot> slot = with_companions(cx, pc);
  if (!slot) return false;
  if (cx.marker_mode != 0 && (static_cast<std::uint16_t>(marker) & kFromPlayer) != 0) {
    // Beside the player, on the line from it through the member; the heading stays.
    Chara& c = cx.scene.at(*slot);
    const std::uint32_t b = entry::bearing_to_reference(cx.world, c.pos);
    const ps2f::Vec4 offset{ps2f::neg(ps2f::mul(kBeside, libm::sinf(b))), ps2f::mul(kBeside, libm::cosf(b)), c.pos.z,
                            c.pos.w};
    c.pos = cx.world.wrap_point(offset);
    return true;
  }
  const std::optional<MarkerPlace> at = marker_place(cx, marker);
  if (!at) return false;
  set_place(cx, *slot, at->position, at->heading);
  return true;
}

bool party_put_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker) {
  const std::optional<Slot> slot = other_companion(cx, pc);
  if (!slot) return false;
  const std::optional<MarkerPlace> at = marker_place(cx, marker);
  if (!at) return false;
  set_place(cx, *slot, at->position, at->heading);
  return true;
}

bool party_put(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z) {
  const std::optional<Slot> slot = other_companion(cx, pc);
  if (!slot) return false;
  cx.scene.at(*slot).pos = script_point(x, y, z);
  return true;
}

bool set_position(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z) {
  const std::optional<Slot> slot = with_companions(cx, pc);
  if (!slot) return false;
  cx.scene.at(*slot).pos = script_point(x, y, z);
  return true;
}

bool turn(PartyEventCx& cx, std::int16_t pc, std::int16_t dirc, std::int16_t chg) {
  const std::optional<Slot> slot = with_companions(cx, pc);
  if (!slot) return false;
  return turn_to(cx, *slot, dirc, chg);
}

bool face(PartyEventCx& cx, std::int16_t pc, std::int16_t ty, std::int16_t code, std::int16_t chg) {
  const std::optional<Slot> slot = with_companions(cx, pc);
  if (!slot) return false;
  const std::optional<ps2f::Vec4> other = other_position(cx, ty, code);
  if (!other) return false;
  return turn_to(cx, *slot, angle16(heading(cx.scene.at(*slot).pos, *other)), chg);
}

}  // namespace evparty
}  // namespace tovel::battle
