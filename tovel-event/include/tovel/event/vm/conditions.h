/*
 * Answers yes or no from the save image, the machine's state and questions to the host.
 * conditions_hold is the entry: for a block it first has settings_hold judge
 * state.current_settings, then passes the list one by one to condition_holds, and all must agree.
 * The helpers in vm_detail turn stored words and bytes into the signed numbers or bit positions
 * that the tests compare. A byte index out of range reads as 0 and an unknown kind fails, so odd
 * script data gives an answer instead of an error.
 */
#pragma once
// Whether an event may start and a block may run: the settings in force for the running
// event, then the conditions in list order. The first test that fails ends the answer, so
// the host is never asked about a condition after it.
#include <bit>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f.h"
#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"

namespace tovel::event {
namespace vm_detail {

// Byte offsets into the save image; the number of bytes behind each is given where it is read.
inline constexpr std::size_t kStatusBytes = 25848;
inline constexpr std::size_t kMailStates = 8804;
// 128 bytes long, so it ends at 10468, just where the board states begin.
inline constexpr std::size_t kNewsStates = 10340;
inline constexpr std::size_t kBoardStates = 10468;
// The same offset as state::kAddressBook. It is read as one 32-bit word, which ends where
// kCallableSet starts.
inline constexpr std::size_t kMemberSet = 8736;
inline constexpr std::size_t kCallableSet = 8740;
inline constexpr std::size_t kSavedPartySet = 8752;
inline constexpr std::size_t kParodyFlag = 33835;
// A float's bit pattern, as the ps2f functions take their operands.
inline constexpr std::uint32_t kTen = 0x41200000u;  // 10.0

inline std::int16_t op(const ScriptCondition& c, std::size_t j) { return static_cast<std::int16_t>(c.words[j]); }
// A bit number of which only the low byte counts.
inline std::uint32_t low_bit(std::uint16_t word, std::uint32_t mask) { return (word & 0xFFu) & mask; }

// The byte is signed, so a stored 0xFF reads as -1. An index outside 0 to 79 reads as 0 and is
// still compared, so it can satisfy a test for 0.
inline std::int32_t status_byte(const SaveData& save, std::int32_t index) {
  return static_cast<std::int8_t>(state::byte_in(save, kStatusBytes, 80, index).value_or(0));
}

inline bool parody(const SaveData& save) { return save.u8_at(kParodyFlag) != 0; }

// Counts slots that are not negative; each true comparison adds 1.
inline std::int32_t occupied(const PartyAnswer& p) {
  std::int32_t n = 0;
  for (std::int32_t s : p.slots) n += s >= 0;
  return n;
}
// A pc of -1 would match a slot holding -1, so kinds 22 and 23 deal with -1 before they ask.
inline bool in_slots(const PartyAnswer& p, std::int32_t pc) {
  return p.slots[0] == pc || p.slots[1] == pc || p.slots[2] == pc;
}

}  // namespace vm_detail

// Each setting left at -1 is skipped, so a block without settings passes. The tests are joined by
// "and", and the host is asked only for those that are set.
template <class Host>
bool EventVm::settings_hold(Host& host, std::uint32_t event) {
  using namespace vm_detail;
  const BlockSettings& c = state.current_settings;
  if (c.phase_value != -1 && !compare_by(static_cast<std::uint16_t>(c.phase_comparison), state.phase, c.phase_value)) {
    return false;
  }
  if (c.game_status != -1 && c.game_status != host.game_status()) return false;
  // This one value switches the whole place test on: with -1 here, the town, field, dungeon, floor
  // and block are not looked at. Once on, each of those may be -1 to accept anything.
  if (c.area_kind != -1) {
    const Place p = host.place();
    if (p.kind != c.area_kind) return false;
    const auto off = [](std::int16_t want, std::int32_t have) { return want != -1 && want != have; };
    if (off(c.town, p.town) || off(c.field, p.field) || off(c.dungeon, p.dungeon) || off(c.floor, p.floor) ||
        off(c.block, p.block)) {
      return false;
    }
  }
  // The mask keeps the shift within the 64-bit event word, so a done_bit of 64 tests bit 0.
  if (c.done_bit != -1 && !((state::event_word(host.save, event) >> (c.done_bit & 63)) & 1)) return false;
  if (c.status_index != -1) {
    const std::int32_t v = status_byte(host.save, c.status_index);
    // The meaning of status_high depends on status_range: with 0 it is the comparison kind and
    // status_low the wanted value; otherwise the two are inclusive bounds, so 3 and 5 accept 5 and
    // refuse 6.
    if (c.status_range == 0) {
      if (!compare_by(static_cast<std::uint16_t>(c.status_high), v, c.status_low)) return false;
    } else if (v < c.status_low || v > c.status_high) {
      return false;
    }
  }
  return true;
}

// An empty list holds by itself, leaving the answer to the settings alone.
template <class Host>
bool EventVm::conditions_hold(Host& host, std::uint32_t event, std::int32_t block,
                              std::span<const ScriptCondition> conditions) {
  // A negative block stands for the event's own start conditions, which are judged without the
  // settings.
  if (block >= 0 && !settings_hold(host, event)) return false;
  for (const ScriptCondition& c : conditions) {
    if (!condition_holds(host, event, c)) return false;
  }
  return true;
}

// Only kind 1 uses e, the running event; kind 0 names its event in its own word.
template <class Host>
bool EventVm::condition_holds(Host& host, std::uint32_t e, const ScriptCondition& c) {
  using namespace vm_detail;
  const SaveData& save = host.save;
  const auto o = [&](std::size_t j) { return op(c, j); };
  // Comparison words stay unsigned, so 65535 is not turned into -1.
  const auto comp = [&](std::size_t j) { return static_cast<std::int32_t>(c.words[j]); };
  const auto byte_state = [&](std::size_t base, std::size_t count, std::int32_t index) {
    return static_cast<std::int32_t>(state::byte_in(save, base, count, index).value_or(0));
  };
  // Bit numbers wrap within the 32-bit word: 33 tests bit 1, and 256 tests bit 0 because its low
  // byte is 0.
  const auto mask_bit = [&](std::size_t offset, std::uint16_t word) {
    return ((state::read_u32(save, offset) >> low_bit(word, 31)) & 1u) != 0;
  };
  switch (c.kind) {
    case 0: return (state::event_word(save, static_cast<std::uint16_t>(o(0))) >> 62) & 1;
    case 1: return (state::event_word(save, e) >> low_bit(c.words[0], 63)) & 1;
    case 2: return compare_by(comp(1), state.phase, o(0));
    case 3: return host.game_status() == o(0);
    // Without a room for the given point the condition fails before the host is asked for the
    // place.
    case 4: {
      const auto room = state.set_point_room(o(0));
      if (!room) return false;
      const Place p = host.place();
      return room->floor == p.floor && room->block == p.block;
    }
    // All six values must match exactly; -1 is no wildcard here, unlike in settings_hold.
    case 5: {
      const Place p = host.place();
      return p.kind == o(0) && p.town == o(1) && p.field == o(2) && p.dungeon == o(3) && p.floor == o(4) &&
             p.block == o(5);
    }
    case 6: {
      const Place p = host.place();
      return p.kind == 0 && p.town == o(0);
    }
    case 7: {
      const Place p = host.place();
      return p.kind == 1 && p.town == o(0) && p.field == o(1);
    }
    case 8: {
      const Place p = host.place();
      return p.kind == 2 && p.town == o(0) && p.field == o(1) && p.dungeon == o(2);
    }
    case 9: return compare_by(comp(2), status_byte(save, o(0)), o(1));
    case 10: {
      const std::int32_t v = status_byte(save, o(0));
      return o(1) <= v && v <= o(2);
    }
    // All words of the current area code must be set, else neither form of the question holds. A
    // missing record or word counts as 0 and so does a missing record's server, so code 0, 0, 0 on
    // server 0 matches an unknown area. Field 1 asks for a difference with 1 and for a match with
    // 0.
    case 11: {  // gate_words
      for (std::int16_t w : state.area_code_now) {
        if (w < 0) return false;
      }
      const auto record = host.story_area(o(0));
      const Place p = host.place();
      bool differs = p.server != (record ? record->server : 0);
      for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t word = record ? record->words[k].value_or(0) : 0;
        differs = differs || word != state.area_code_now[k];
      }
      return (o(1) == 1 && differs) || (o(1) == 0 && !differs);
    }
    case 12: {  // talked_to
      if (state.operate_now != 9 || state.operated == 0) return false;
      const TalkTarget& t = state.talk;
      if (!host.target_alive(t.chara, t.type_mask, t.code)) return false;
      return ((t.type_mask >> (c.words[0] & 31u)) & 1u) != 0 && t.code == o(1);
    }
    // The shift passes through a signed 32-bit value, which widens bit 31: an operate_now of 9
    // gives 512, but 31, and also -1, gives a mask with bits 31 to 63 set.
    case 13: {  // operate
      const std::int32_t now = state.operate_now;
      const auto mask = static_cast<std::uint64_t>(static_cast<std::int64_t>(
          static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(now) & 31u))));
      const bool s = (state.operate_set & mask) != 0;
      const std::int16_t num = o(0), except = o(1);
      // With -1 as the number the question is about membership in operate_set, otherwise about one
      // operation. The form with except 1 also needs some operation to be under way when a number
      // is given.
      if (except == 0) return num == -1 ? !s : now == num;
      if (except == 1) return num == -1 ? s : (now != -1 && now != num);
      return false;
    }
    case 14: {  // near_marker
      // Stays at this value when the position or marker is missing or the place is of another
      // kind, so the comparison is still made instead of failing outright.
      std::uint32_t d = kFarthest;
      const Place p = host.place();
      if (p.kind == 1 || p.kind == 2) {
        if (const PositionSlot* at = state.position(o(0))) d = host.player_distance({at->x, at->y, at->z});
      } else if (p.kind == 0) {
        if (const auto m = host.marker(o(0))) d = host.player_distance({m->x, m->y, m->z});
      }
      // The script's distance is in tens: 5 means 50.0.
      const std::uint32_t threshold = ps2f::mul(ps2f::from_i32(o(1)), kTen);
      switch (comp(2)) {
        case 0: return ps2f::order_key(d) == ps2f::order_key(threshold);
        case 1: return ps2f::le(threshold, d);
        case 2: return ps2f::le(d, threshold);
        default: return false;
      }
    }
    case 15: return state.answer.msg == o(0) && state.answer.select == o(1);
    // The bytes form 128 rows of 48, so fields 2 and 5 read byte 101.
    case 16: return byte_state(kBoardStates, 6144, 48 * o(0) + o(1)) == 3;
    // Covers the three states that kinds 18, 19 and 20 test singly.
    case 17: {
      const std::int32_t m = byte_state(kMailStates, 512, o(0));
      return m >= 4 && m <= 6;
    }
    case 18: return byte_state(kMailStates, 512, o(0)) == 4;
    case 19: return byte_state(kMailStates, 512, o(0)) == 5;
    case 20: return byte_state(kMailStates, 512, o(0)) == 6;
    case 21: return byte_state(kNewsStates, 128, o(0)) == 3;
    // With -1 the question is whether at least two slots are filled; kind 23 is the exact opposite
    // in both forms.
    case 22: {
      const PartyAnswer p = host.party();
      return o(0) == -1 ? occupied(p) >= 2 : in_slots(p, o(0));
    }
    case 23: {
      const PartyAnswer p = host.party();
      return o(0) == -1 ? occupied(p) < 2 : !in_slots(p, o(0));
    }
    case 24: {
      const PartyAnswer p = host.party();
      return occupied(p) == 2 && in_slots(p, o(0));
    }
    // Slot 0 is left out: with field 3, slots 0, 3, -1 fail and slots 0, 3, 4 hold.
    case 25: {
      const PartyAnswer p = host.party();
      return (p.slots[1] != -1 && p.slots[1] != o(0)) || (p.slots[2] != -1 && p.slots[2] != o(0));
    }
    case 26: return mask_bit(kCallableSet, c.words[0]);
    case 27:
    case 28: {  // present, absent
      const std::int16_t type = o(0), code = o(1);
      const bool present = c.kind == 27;
      // Comparing with present gives the host's answer for kind 27 and its opposite for kind 28.
      if (type == 5 || type == 6) return host.entry_present(0, type, code) == present;
      if (type == 20) return host.entry_present(1, 20, code) == present;
      // The host answers whether the boss is there and standing; it cannot tell a
      // defeated boss from none, so `absent` of a boss never holds.
      if (type == 7) return present && host.boss(code);
      if (type == 2 && present) return host.spc_present(code);
      // What no line above answered counts as not there: kind 27 fails and kind 28 holds, type 2
      // under kind 28 included.
      return !present;
    }
    case 29: return host.no_active_object();
    case 30: return host.no_entries();
    case 31: return !host.field_menu().has_value();
    // Word 4 goes in twice, as the code and as the extra that code 3 refers to.
    case 32: return state::item_count_test(save, o(0), o(1), o(2), o(3), c.words[4], c.words[4]);
    // Points are stored unsigned but compared as signed, so 65535 counts as -1.
    case 33: return compare_by(comp(2), static_cast<std::int16_t>(state::member_points(save, c.words[0])), o(1));
    case 34: return host.pad_pushed(c.words[0]);
    case 35: return host.enemy_pp(o(0), o(1));
    case 36: return mask_bit(kMemberSet, c.words[0]);
    case 37: return mask_bit(kSavedPartySet, c.words[0]);
    // The set counts volumes from 0 and the scripts from 1.
    case 38: return compare_by(comp(1), scripts->volume() + 1, o(0));
    case 39: {
      const Place p = host.place();
      return p.floor == o(0) && p.block == o(1);
    }
    default: return false;
  }
}

}  // namespace tovel::event
