/*
 * Sorts an instruction through two switches. The first, on its family, hands Lists, Party, Scene
 * and Actors to functions that finish in one call, while the desktop family gives its own answer
 * and may hold the block. Flow and message types go on to the second switch, whose default passes
 * them to waits_family. Whatever must last several frames keeps its place in the run state's phase
 * and count, which the code here takes to be 0 on the first call.
 */
#pragma once
// One instruction of the running block. The answer true keeps the block on it (the step
// calls it again next frame with its run state as left); false moves on. Mode 2 is a
// frame of the host; mode 1 applies an event at once, without presentation, so every
// instruction that only shows something is done at once there.
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/actors.h"
#include "tovel/event/vm/desktop.h"
#include "tovel/event/vm/lists.h"
#include "tovel/event/vm/party.h"
#include "tovel/event/vm/scene.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/waits.h"

namespace tovel::event {

// The instruction families, by the part of the game they reach.
enum class Family : std::uint8_t { Flow, Messages, Lists, Actors, Scene, Party, Desktop };

// The family of a type (every type 0 to 168 has one).
Family family_of(std::uint16_t type);
// Whether the type is done at once, changing nothing, when an event is applied at once.
bool inert_at_once(std::uint16_t type);

inline constexpr const char* kSetBlockProblem = "set_block with a bit of 30 or more stores to address 0";

template <class Host>
bool EventVm::execute(Host& host, int mode, std::uint32_t event, std::uint64_t block,
                      const ScriptInstruction& instruction, InstructionRun& run, std::uint8_t& mark_done) {
  const std::uint16_t type = instruction.type;
  // The bound comes before inert_at_once and family_of, so neither is asked about a type outside
  // the range; such a type is passed over and the block moves on.
  if (type >= kInstructionTypes) return false;
  if (mode == 1 && inert_at_once(type)) return false;
  switch (family_of(type)) {
    case Family::Lists: lists_family(*this, host, event, block, instruction); return false;
    case Family::Party: party_family(*this, host, mode, instruction); return false;
    case Family::Scene: scene_family(*this, host, instruction); return false;
    case Family::Actors: actors_family(host, instruction); return false;
    case Family::Desktop: return desktop_family(*this, host, mode, event, instruction, run);
    case Family::Flow:
    case Family::Messages: break;
  }
  // Words are read as signed here: 0xFFFF is -1 and 0xFFFE is -2, which the tests for negative
  // values below depend on.
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(instruction.words[j]); };
  SaveData& save = host.save;
  switch (type) {
    case 0: {  // end_event
      const std::int16_t grp = w(0);
      // Any negative group stands for the running event. With -2 in event 120, bits 63 and 62 of
      // word 120 are set; with 45, only bit 63 of word 45. Bits already there are kept.
      const std::uint32_t n = grp >= 0 ? static_cast<std::uint32_t>(grp) : event;
      std::uint64_t bits = std::uint64_t{1} << 63;
      if (grp == -2) bits |= std::uint64_t{1} << 62;
      state::set_event_word(save, n, state::event_word(save, n) | bits);
      return false;
    }
    case 1: {  // set_block
      const std::int16_t num = w(0);
      if (num >= 30) {
        push_problem(event, static_cast<std::uint32_t>(block), kSetBlockProblem);
        return false;
      }
      // From 0 to 29 the word names one bit. A negative word sets the bits of all blocks before
      // this one: block 5 gives 0x1F, bits 0 to 4, without its own. A block of 64 or more is split
      // off because a shift by the full width is undefined.
      const std::uint64_t bits =
          num >= 0 ? std::uint64_t{1} << num : (block >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << block) - 1);
      state::set_event_word(save, event, state::event_word(save, event) | bits);
      return false;
    }
    case 2:  // clear_block
      // The mask keeps the shift in range, so 65 clears bit 1. It also reaches bits 62 and 63, the
      // ones end_event sets.
      state::set_event_word(save, event, state::event_word(save, event) & ~(std::uint64_t{1} << (instruction.words[0] & 63)));
      return false;
    case 3:  // repeatable
      mark_done = 0;
      return false;
    case 4:  // wait
      // The test includes the limit, so a word of 3 holds the block for four calls, at counts 0 to
      // 3, and the fifth moves on. A word of 0 still costs one frame.
      if (run.count <= w(0)) {
        ++run.count;
        return true;
      }
      return false;
    default: return waits_family(host, mode, event, instruction, run);
  }
}

// Phase 0 marks the first call, so a start guarded by it is made once however many frames follow.
// Where a case goes on to its test in the same call, a task that is already finished costs no
// frame.
template <class Host>
bool EventVm::waits_family(Host& host, int mode, std::uint32_t event, const ScriptInstruction& instruction,
                           InstructionRun& run) {
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(instruction.words[j]); };
  SaveData& save = host.save;
  const auto busy_then = [&](HostTask t) { return host.busy(t); };
  switch (instruction.type) {
    case 5: return waits::message(*this, host, run, event, w(0));
    case 6: state.answer = {}; return false;
    case 7: return waits::info(*this, host, run, event, w(0), false);
    case 8: return waits::info(*this, host, run, event, w(0), true);
    case 36:
    case 37:
    case 38: return waits::teach(*this, host, run, event, static_cast<std::uint8_t>(instruction.type - 35));
    case 9:  // stream
      // The file list is reloaded only once the stream is no longer busy, and just once, since the
      // answer false then leaves the instruction.
      if (run.phase == 0) host.stream(w(0)), run.phase = 1;
      if (busy_then(HostTask::Stream)) return true;
      host.reload_file_list(state);
      return false;
    case 79:  // member_add_msg
      // The member is added only after the announcement has ended, so the save stays untouched
      // while the block is held. Outside mode 2 the add comes straight away.
      if (mode == 2 && waits::announcement(*this, host, run, 0, DesktopTarget{DesktopTarget::Member{w(0)}})) return true;
      state::add_member(save, static_cast<std::uint8_t>(instruction.words[0]));
      return false;
    case 89:  // gate_add_msg
      if (mode == 2 && waits::announcement(*this, host, run, 0, DesktopTarget{DesktopTarget::GateAddress{w(0)}})) {
        return true;
      }
      state::add_story_area(save, w(0), host.story_area(w(0)));
      return false;
    case 93:  // item_add_menu
      // Applied at once, the item goes directly into the save. In a frame this case writes nothing
      // to the save itself and gives the same four words to the host's menu.
      if (mode == 1) {
        state::add_item(save, w(0), w(1), w(2), w(3));
        state::report_item_gain(0, w(1), w(2), w(3));
        return false;
      }
      if (run.phase == 0) {
        host.item_get_menu(w(0), w(1), w(2), w(3));
        run.phase = 1;
        return true;
      }
      if (host.field_menu()) return true;
      host.item_get_menu_end();
      return false;
    case 114:  // overlay
      if (run.phase == 0) {
        // The range is tested before the cast, so only overlays 0 to 3 are asked for; a larger
        // word moves on with nothing loaded.
        if (instruction.words[0] >= 4) return false;
        host.load_overlay(static_cast<OverlayId>(instruction.words[0]));
        run.phase = 1;
      }
      return busy_then(HostTask::Overlay);
    case 122:  // show_map
      if (run.phase == 0) host.sound_effect(97), run.phase = 1;
      return !host.show_map();
    case 123:  // remove_trap
      if (run.phase == 0) host.sound_effect(228), host.remove_trap(), run.phase = 1;
      // Twenty calls are held, at counts 0 to 19, and the twenty-first reports the removal done.
      if (run.count < 20) {
        ++run.count;
        return true;
      }
      host.remove_trap_done();
      return false;
    case 136:  // hodrin_colour
      // Phases 1 to 7 belong to the colour announcement, 8 starts the host's task and 9 waits for
      // it. A refusal from the host jumps to 8, past the sound and announcement. The tests stand
      // in rising order, so one call can pass through several phases.
      if (run.phase == 0) {
        if (host.hodrin_colour(w(0))) {
          host.sound_effect(waits::kAnnounceSound);
          run.phase = 1;
        } else {
          run.phase = 8;
        }
      }
      if (run.phase >= 1 && run.phase <= 7) {
        if (waits::colour(*this, host, run, event)) return true;
        run.phase = 8;
      }
      if (run.phase == 8) host.begin(HostTask::HodrinColour), run.phase = 9;
      if (host.busy(HostTask::HodrinColour)) return true;
      host.end(HostTask::HodrinColour);
      return false;
    case 146: return waits::staff_roll(*this, host, run);
    case 149:  // menu
      // The first two calls hold the block without asking for the field menu; from the third on,
      // it is held until no menu is left.
      if (run.phase == 0) {
        host.open_menu(w(0));
        run.phase = 1;
        run.count = 1;
        return true;
      }
      if (run.phase == 1) {
        run.count = 2;
        run.phase = 2;
        return true;
      }
      return host.field_menu().has_value();
    case 152:  // player_skill
      // The task is begun on the first call and stepped on each later one, before its busy state
      // is read, so the last step and the end can fall in the same call.
      if (run.phase == 0) {
        host.begin(HostTask::PlayerSkill);
        run.phase = 1;
      } else {
        host.player_skill_step();
      }
      if (host.busy(HostTask::PlayerSkill)) return true;
      host.end(HostTask::PlayerSkill);
      return false;
    case 155:  // name_entry
      if (run.phase == 0) {
        host.name_entry_start();
        run.phase = 1;
        return true;
      }
      if (run.phase == 1) {
        if (!host.name_entry_step()) return true;
        run.phase = 2;
      }
      // Once the entry reports itself finished, the block is held for that call and one more;
      // name_entry_end runs on the call after those.
      if (run.count < 2) {
        ++run.count;
        return true;
      }
      host.name_entry_end();
      return false;
    case 156: return waits::task(host, run, HostTask::GateMurkAnim);
    case 168:  // ending_kanji
      // The pause must come before the task and only at phase 0; this case leaves moving the phase
      // to waits::task, which shares the run state.
      if (run.phase == 0) host.pause_block(true);
      return waits::task(host, run, HostTask::EndingKanji);
    default: return false;
  }
}

}  // namespace tovel::event
