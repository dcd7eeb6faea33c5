#pragma once
// The waits that hold a block while the player reads a window: speech, information
// lines, lessons, the colour line, desktop announcements, the staff roll and the host
// tasks. A wait is called once a frame by its instruction and answers true to stay; its
// whole progress lives in the instruction's run state: `phase` its own steps, `count` the
// calls, `aux` the window's frame kind in the low byte and, once answered, the calls to
// linger above it.
#include <array>
#include <cstdint>
#include <string>

#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"

namespace tovel::event::waits {

inline constexpr std::int32_t kAnnounceSound = 74;
inline constexpr std::size_t kColourRecord = 25872;
inline constexpr std::size_t kWallpapers = state::kDesktopItems;

// The frame a window opens in: 0 during a scene's set-up passes, 1 on the desktop, 2 in
// the field.
template <class Host>
std::uint8_t frame_kind(const EventVm& vm, Host& host) {
  if (vm.state.phase < 4) return 0;
  const std::int32_t status = host.game_status();
  return status == 2 || status == 3 ? 1 : 2;
}

inline MessagePlace place_of(std::uint8_t kind) { return static_cast<MessagePlace>(kind); }

inline MessageList list_of(const SaveData& save) {
  return save.u8_at(33835) != 0 ? MessageList::Parody : MessageList::Messages;
}

// Whether a menu keeps a window from opening; speech may open over menu 62.
template <class Host>
bool menu_in_way(Host& host, std::uint8_t kind, bool speech) {
  if (kind == 2) {
    const auto menu = host.field_menu();
    return menu && !(speech && *menu == 62);
  }
  if (kind == 1) return host.desktop_menu();
  return false;
}

struct Window {
  std::uint8_t base = 0;        // the phase of the opening call
  bool speech = false;          // the speech menu gate
  bool long_display = false;    // ten calls of display whatever the frame
  bool close_at_setup = true;   // a set-up window is closed by the wait at its end
};

// The protocol the message, info, colour and announcement waits share: open after the
// menu gate, a minimum display, the check for the answer, the linger. `show` (kind) opens
// the window; `answered` (kind, answer) acts on the answer and gives the linger count.
template <class Host, class Show, class Answered>
bool window(const EventVm& vm, Host& host, InstructionRun& run, const Window& w, Show&& show, Answered&& answered) {
  int s = run.phase - w.base;
  auto kind = static_cast<std::uint8_t>(run.aux & 0xFF);
  if (s == 0) {
    kind = frame_kind(vm, host);
    if (menu_in_way(host, kind, w.speech)) return true;
    show(kind);
    run.aux = kind;
    run.phase = static_cast<std::uint8_t>(w.base + 1);
    run.count = 1;
    return true;
  }
  if (s == 1) {
    const std::int32_t least = kind == 0 || w.long_display ? 10 : 5;
    if (run.count < least) {
      ++run.count;
      return true;
    }
    run.phase = static_cast<std::uint8_t>(w.base + 2);
    s = 2;
  }
  if (s == 2) {
    const std::int32_t answer = host.message_check();
    if (answer == 0) return true;
    const std::int32_t linger = answered(kind, answer);
    run.aux = kind | (linger << 8);
    run.count = 1;
    run.phase = static_cast<std::uint8_t>(w.base + 3);
    return true;
  }
  if (run.count < (run.aux >> 8)) {
    ++run.count;
    return true;
  }
  if (kind == 0 && w.close_at_setup) host.message_close();
  return false;
}

inline std::uint32_t mode_of(const ScriptMessage* record) { return record ? record->mode & 0xFFu : 0; }

template <class Host>
bool message(EventVm& vm, Host& host, InstructionRun& run, std::uint32_t event, std::int16_t msg) {
  const ScriptMessage* record = vm.scripts->message(static_cast<std::int32_t>(event), msg, list_of(host.save));
  const std::uint32_t mode = mode_of(record);
  return window(
      vm, host, run, Window{0, true, false, record != nullptr},
      [&](std::uint8_t kind) {
        host.message_open({record, MessageKind::speech(), static_cast<std::uint16_t>(event), msg, place_of(kind)});
      },
      [&](std::uint8_t kind, std::int32_t answer) -> std::int32_t {
        if (kind == 1) {
          if (mode == 0) host.desktop_message_done();
          return mode == 0 ? 11 : 1;
        }
        if (record && mode == 3) vm.state.answer = {answer, msg};
        if (kind == 0) return 17;
        return mode == 0 || mode == 3 ? 11 : 1;
      });
}

template <class Host>
bool info(EventVm& vm, Host& host, InstructionRun& run, std::uint32_t event, std::int16_t msg, bool now) {
  const ScriptMessage* record = vm.scripts->message(static_cast<std::int32_t>(event), msg, list_of(host.save));
  const std::uint32_t mode = mode_of(record);
  return window(
      vm, host, run, Window{0, false, now, record != nullptr},
      [&](std::uint8_t kind) {
        host.message_open({record, now ? MessageKind::info_now() : MessageKind::info(),
                           static_cast<std::uint16_t>(event), msg, place_of(kind)});
      },
      [&](std::uint8_t kind, std::int32_t) -> std::int32_t {
        if (kind == 2) host.message_close();
        if (kind == 1 && mode == 0) host.message_close(), host.desktop_message_done();
        return !record && kind == 0 ? 1 : 10;
      });
}

// After the answer of the colour line and of an announcement.
template <class Host>
std::int32_t plain_answer(const EventVm& vm, Host& host, std::uint8_t kind) {
  if (kind == 1 || kind == 2) host.message_close();
  if (kind == 1) host.desktop_message_done();
  return kind == 1 && vm.scripts->volume() != 0 ? 11 : 10;
}

// Phases 1 to 4: the instruction that runs it keeps phase 0 for itself.
template <class Host>
bool colour(EventVm& vm, Host& host, InstructionRun& run, std::uint32_t event) {
  return window(
      vm, host, run, Window{1, false, false, true},
      [&](std::uint8_t) {
        const auto n = static_cast<std::int8_t>(host.save.u8_at(kColourRecord));
        const ScriptMessage* record = vm.scripts->message(static_cast<std::int32_t>(event), n, list_of(host.save));
        const std::array<std::string, 1> line{record && !record->lines.empty() ? record->lines.front() : std::string()};
        host.info_lines(line);
      },
      [&](std::uint8_t kind, std::int32_t) { return plain_answer(vm, host, kind); });
}

// The sound on the call at `base`, then the window from base + 1 to base + 4.
template <class Host>
bool announcement(EventVm& vm, Host& host, InstructionRun& run, std::uint8_t base, const DesktopTarget& target) {
  if (run.phase == base) {
    host.sound_effect(kAnnounceSound);
    run.phase = static_cast<std::uint8_t>(base + 1);
  }
  return window(
      vm, host, run, Window{static_cast<std::uint8_t>(base + 1), false, false, true},
      [&](std::uint8_t) { host.announce(target); },
      [&](std::uint8_t kind, std::int32_t) { return plain_answer(vm, host, kind); });
}

template <class Host>
bool teach(EventVm& vm, Host& host, InstructionRun& run, std::uint32_t event, std::uint8_t lesson) {
  if (run.phase == 0) {
    constexpr std::int16_t kCamera[] = {55, 56, 57}, kPlain[] = {7, 9, 11};
    const std::int16_t msg = host.camera_type() != 0 ? kCamera[lesson - 1] : kPlain[lesson - 1];
    const ScriptMessage* record = vm.scripts->message(static_cast<std::int32_t>(event), msg, list_of(host.save));
    const std::uint8_t kind = frame_kind(vm, host);
    host.message_open({record, MessageKind::teach(lesson), static_cast<std::uint16_t>(event), msg, place_of(kind)});
    run.phase = 1;
  }
  if (lesson == 3) {
    if (run.phase == 1) {
      const TeachInput in = host.teach_input();
      if (in[2] == 1 || in[0] == 2) run.phase = 2;
      return true;
    }
    if (run.count < 44) {
      ++run.count;
      return true;
    }
    host.message_close();
    return false;
  }
  if (run.count >= 150) {
    host.message_close();
    return false;
  }
  const TeachInput in = host.teach_input();
  if (in[lesson - 1] == 1 || in[0] == 2) ++run.count;
  return true;
}

template <class Host>
bool task(Host& host, InstructionRun& run, HostTask t) {
  if (run.phase == 0) {
    host.begin(t);
    run.phase = 1;
  }
  if (host.busy(t)) return true;
  host.end(t);
  return false;
}

// Stays `calls` calls, then moves to `next` and goes on in the same call.
inline bool hold_for(InstructionRun& run, std::int32_t calls, std::uint8_t next) {
  if (run.count < calls) {
    ++run.count;
    return true;
  }
  run.count = 0;
  run.phase = next;
  return false;
}

template <class Host>
bool staff_roll(EventVm& vm, Host& host, InstructionRun& run) {
  const std::uint8_t v = vm.scripts->volume();
  const bool parody = list_of(host.save) == MessageList::Parody;
  for (;;) {
    switch (run.phase) {
      case 0:
        host.staff_roll_sleep();
        if (v <= 2) host.begin(HostTask::StaffRoll);
        run.phase = v <= 2 ? 1 : 3;
        continue;
      case 1:
        if (host.busy(HostTask::StaffRoll)) return true;
        host.end(HostTask::StaffRoll);
        run.phase = 2;
        continue;
      case 2:
        if (hold_for(run, 30, 3)) return true;
        continue;
      case 3:
        host.set_frame_rate(2);
        run.phase = parody ? 8 : v <= 1 ? 5 : 10;
        continue;
      case 4:
        if (hold_for(run, 30, 5)) return true;
        continue;
      case 5:
        host.desktop_menu_open();
        run.phase = 6;
        continue;
      case 6: run.phase = 7; return true;
      case 7:
        if (host.desktop_menu()) return true;
        run.phase = 8;
        continue;
      case 8:
        if (v <= 2) host.bgm_control();
        run.phase = 9;
        continue;
      case 9:
        if (run.count == 0) {
          run.count = 1;
          return true;
        }
        host.staff_roll_done();
        return false;
      default: break;
    }
    // The awards, five phases each from phase 10: the sound and the announcement of one
    // wallpaper, then its bit.
    if (v <= 1 || run.phase < 10) return false;
    const int i = (run.phase - 10) / 5;
    const std::uint8_t base = static_cast<std::uint8_t>(10 + 5 * i);
    const std::int16_t w = static_cast<std::int16_t>((v == 2 ? 57 : 77) + i);
    if (announcement(vm, host, run, base, DesktopTarget{DesktopTarget::DesktopItem{0, w}})) return true;
    state::set_bit(host.save, kWallpapers, 3, w - 1);
    run.count = 0;
    run.aux = 0;
    run.phase = w < (v == 2 ? 65 : 85) ? static_cast<std::uint8_t>(base + 5) : 4;
  }
}

}  // namespace tovel::event::waits
