/*
 * Edits the save image in place, at fixed byte offsets or through the state helpers, with one case
 * for each instruction and nothing carried over between calls but the save. The call instructions
 * share two words: the callable members, whose bit 31 says the calls are locked, and a copy that
 * call_unlock puts back. Most operands are signed words, so the cases mask them, test them or
 * leave the range to a helper. The mode matters only to save_party, virus_core, item_add and
 * clear_count.
 */
#pragma once
// The instructions that write the story's lasting state straight into the save image:
// members and calls, gates, towns and areas, items and gold, statuses and counters. Every
// one is done at once; the host is asked only for a story area's record, whether it takes
// an item itself and who is in the party.
#include <algorithm>
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"

namespace tovel::event {
namespace party {

// Both bases are indexed by the full character number. Numbers 0 to 17 use bytes 8716 to 8733;
// number 18 uses 35254 + 18 = 35272, the first late byte written.
inline constexpr std::size_t kTalkCounts = 8716, kLateTalkCounts = 35254;
inline constexpr std::size_t kMembers = 8736, kCallable = 8740, kSavedCallable = 8744, kExperience = 8748;
inline constexpr std::size_t kSavedParty = 8752, kTowns = 8756;
// The lists stand back to back, each of five 32-bit words or 20 bytes, so list 2 begins at 20552 +
// 40 = 20592.
inline constexpr std::size_t kGateMarks = 20552, kGateMarkList = 20, kGateMarkWords = 5, kGateMarkLists = 5;
inline constexpr std::size_t kStatuses = 25848, kStatusCount = 80;
inline constexpr std::size_t kProtected = 26056, kProtectedWords = 5;
inline constexpr std::size_t kDrainGiven = 26481, kCrisis = 26482;
inline constexpr std::size_t kLastTown = 33830, kClearCount = 33834, kParody = 33835;
// This bit lives in the callable word beside the members' own bits, so 31 cannot serve as a
// member's call number.
inline constexpr std::uint32_t kLocked = std::uint32_t{1} << 31;
inline constexpr std::uint32_t kFirstVolumeLockMask = 0xFFFC0000;  // bits 18 to 31
inline constexpr std::uint32_t kLaterLockMask = 0xFFE00000;        // bits 21 to 31
inline constexpr std::int64_t kGoldCap = 9999999;

// The mask keeps the shift defined for any word: 33 gives bit 1 and -1 gives bit 31.
inline std::uint32_t bit_of(std::int16_t n) { return std::uint32_t{1} << (static_cast<std::uint16_t>(n) & 31); }
inline void or_u32(SaveData& s, std::size_t at, std::uint32_t bits) { s.set_u32(at, s.u32_at(at) | bits); }
inline void clear_u32(SaveData& s, std::size_t at, std::uint32_t bits) { s.set_u32(at, s.u32_at(at) & ~bits); }
inline bool parody_on(const SaveData& s) { return s.u8_at(kParody) != 0; }

// A status changed by a step, mod 256; an index outside the table changes nothing.
inline void step_status(SaveData& s, std::int16_t index, std::int32_t by) {
  // The sum is cut to a byte: 250 plus 10 stores 4, and 3 minus 5 stores 254.
  const std::uint8_t now = state::byte_in(s, kStatuses, kStatusCount, index).value_or(0);
  state::write_byte_in(s, kStatuses, kStatusCount, index, static_cast<std::uint8_t>(now + by));
}

}  // namespace party

// Every one of them is done at once.
template <class Host>
void party_family(EventVm& vm, Host& host, int mode, const ScriptInstruction& ins) {
  using namespace party;
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(ins.words[j]); };
  SaveData& save = host.save;
  switch (ins.type) {
    case 78: state::add_member(save, static_cast<std::uint8_t>(ins.words[0])); return;  // member_add
    case 80:  // call_on
      // While calls are locked the bit goes into the saved word too, since call_unlock overwrites
      // the callable word with it and the new call would be lost.
      or_u32(save, kCallable, bit_of(w(0)));
      if (save.u32_at(kCallable) & kLocked) or_u32(save, kSavedCallable, bit_of(w(0)));
      return;
    case 81:  // call_on_later
      // Under a lock only the saved word takes the bit, so the call first appears at call_unlock;
      // without a lock it counts at once.
      or_u32(save, save.u32_at(kCallable) & kLocked ? kSavedCallable : kCallable, bit_of(w(0)));
      return;
    case 82:  // call_off
      // Under a lock the bit must leave both words, or call_unlock would bring the call back.
      clear_u32(save, kCallable, bit_of(w(0)));
      if (save.u32_at(kCallable) & kLocked) clear_u32(save, kSavedCallable, bit_of(w(0)));
      return;
    case 83: {  // call_lock
      // The whole word is saved before the lock bit is set and the low bits are dropped. From
      // 0x00240005, volume 0 leaves 0x80240000 and a later volume 0x80200000. Without scripts the
      // later mask is used.
      const std::uint32_t callable = save.u32_at(kCallable);
      save.set_u32(kSavedCallable, callable);
      const std::uint32_t mask = vm.scripts && vm.scripts->volume() == 0 ? kFirstVolumeLockMask : kLaterLockMask;
      save.set_u32(kCallable, (callable | kLocked) & mask);
      return;
    }
    case 84:  // call_unlock
      // The saved word is read before it is emptied. It was copied before the lock bit was set, so
      // putting it back also ends the lock.
      save.set_u32(kCallable, save.u32_at(kSavedCallable));
      save.set_u32(kSavedCallable, 0);
      return;
    case 85: or_u32(save, kExperience, bit_of(w(0))); return;     // exp_on
    case 86: clear_u32(save, kExperience, bit_of(w(0))); return;  // exp_off
    case 87: {  // save_party
      // Applied at once, the party saved earlier stays as it is. Otherwise the word is built from
      // nothing, so members no longer in the party lose their bits: slots 0, 4 and -1 give 0x11.
      // The desktop's mail_member tests these bits.
      if (mode == 1) return;
      std::uint32_t bits = 0;
      for (std::int32_t m : host.party().slots) {
        if (m >= 0) bits |= std::uint32_t{1} << (m & 31);
      }
      save.set_u32(kSavedParty, bits);
      return;
    }
    case 88: state::add_story_area(save, w(0), host.story_area(w(0))); return;  // gate_add
    case 90:    // gate_mark
    case 91: {  // gate_unmark
      const auto entry = host.story_area(w(0));
      // The area's record chooses the list, and an area without a record falls to list 0. The
      // bound is tested before the offset is formed, so a number outside the five lists writes
      // nothing.
      const std::int32_t list = entry ? entry->server : 0;
      if (list < 0 || list >= static_cast<std::int32_t>(kGateMarkLists)) return;
      const std::size_t base = kGateMarks + kGateMarkList * static_cast<std::size_t>(list);
      if (ins.type == 90) {
        state::set_bit(save, base, kGateMarkWords, w(0));
      } else {
        state::clear_bit(save, base, kGateMarkWords, w(0));
      }
      return;
    }
    case 125: {  // town_move
      // Only the low byte counts, taken modulo 32: 0x0123 gives 35 and then bit 3. Results from 16
      // to 31 have no place in the 16-bit word and change nothing.
      const unsigned bit = (ins.words[0] & 0xFFu) % 32;
      if (bit < 16) save.set_u16(kTowns, static_cast<std::uint16_t>(save.u16_at(kTowns) | (1u << bit)));
      return;
    }
    case 154: save.set_u8(kLastTown, static_cast<std::uint8_t>(ins.words[0])); return;  // last_town
    case 128: state::add_quad(save, {w(0), w(1), w(2), w(3)}); return;     // area_ban
    case 129: state::remove_quad(save, {w(0), w(1), w(2), w(3)}); return;  // area_unban
    case 140: state::set_bit(save, kProtected, kProtectedWords, w(0)); return;  // protect
    case 124: {  // virus_core
      // This acts only when an event is applied at once: the area is protected and each key item
      // in its record with a count other than 0 is taken away. An area without a record is still
      // protected.
      if (mode != 1) return;
      state::set_bit(save, kProtected, kProtectedWords, w(0));
      if (const auto entry = host.story_area(w(0))) {
        for (const StoryAreaEntry::KeyItem& k : entry->key_items) {
          if (k.count != 0) {
            state::take_item(save, 0, 15, static_cast<std::int16_t>(k.id), static_cast<std::int16_t>(k.count));
          }
        }
      }
      return;
    }
    case 92:  // item_add
      // The host is asked last because its call may take the item. If it does, neither the add nor
      // the report below may run, or the item would be counted twice.
      if (mode == 2 && w(0) != 0 && ins.words[1] < 10 && host.add_spc_item(w(0), w(1), w(2), w(3))) return;
      state::add_item(save, w(0), w(1), w(2), w(3));
      state::report_item_gain(w(0), w(1), w(2), w(3));
      return;
    case 94: state::take_item(save, w(0), w(1), w(2), w(3)); return;  // item_del
    case 95: {  // gold_add
      const auto member = static_cast<std::uint32_t>(std::int32_t{w(0)});
      // The sum is made in 64 signed bits so that a loss cannot wrap before the clamp: 300 with
      // -1000 gives 0, and 9999000 with 5000 gives 9999999.
      const std::int64_t v = std::int64_t{state::gold(save, member)} + w(1);
      state::set_gold(save, member, static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, kGoldCap)));
      return;
    }
    case 137:  // status_set
      state::write_byte_in(save, kStatuses, kStatusCount, w(0), static_cast<std::uint8_t>(ins.words[1]));
      return;
    case 138: step_status(save, w(0), ins.words[1] & 0xFF); return;   // status_add
    case 139: step_status(save, w(0), -(ins.words[1] & 0xFF)); return;  // status_sub
    case 141: {  // talk_num
      const std::int16_t pc = w(0);
      // With parody on, character 1 gets 0 whatever the instruction says. Numbers outside 0 to 20
      // match neither range below and store nothing.
      const auto num = static_cast<std::uint8_t>(pc == 1 && parody_on(save) ? 0 : ins.words[1]);
      if (pc >= 0 && pc <= 17) save.set_u8(kTalkCounts + static_cast<std::size_t>(pc), num);
      if (pc >= 18 && pc <= 20) save.set_u8(kLateTalkCounts + static_cast<std::size_t>(pc), num);
      return;
    }
    case 147:  // clear_count
      // Neither an event applied at once nor a parody run raises the count. The desktop's
      // deliver_by_volume compares it with the event's hundred.
      if (mode != 1 && !parody_on(save)) save.set_u8(kClearCount, static_cast<std::uint8_t>(save.u8_at(kClearCount) + 1));
      return;
    case 148: {  // friendship
      const auto member = static_cast<std::uint32_t>(std::int32_t{w(0)});
      // Volumes count from 0 but are passed on from 1; without scripts the value is 1, the same as
      // for volume 0.
      state::add_member_points(save, member, w(1), vm.scripts ? vm.scripts->volume() + 1u : 1u);
      return;
    }
    // Any word other than 0 is stored as 1.
    case 115: save.set_u8(kCrisis, w(0) != 0 ? 1 : 0); return;  // crisis
    case 126:  // quell_drain
      // The byte is not tested first, so running this again asks for the skill again.
      save.set_u8(kDrainGiven, 1);
      state::learn_skill(save, 0, 2);
      return;
    default: return;
  }
}

}  // namespace tovel::event
