#pragma once
// What the world leaves for the area to play out over the next frames: the party
// members' command queues (a battle command, or one of the area's own sounds, waits and
// field-UI commands), and the looping object sounds of the frame.
#include <cstdint>
#include <deque>
#include <variant>

#include "tovel/battle/item.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

namespace member_command {
struct Sound { std::int32_t id = 0; bool operator==(const Sound&) const = default; };
// A sound with its note byte; a negative value is heard as sound 0.
struct SoundNote {
  std::int32_t value = 0;
  std::uint8_t note = 0;
  bool operator==(const SoundNote&) const = default;
};
// The queue rests this many frames before its next command.
struct Wait { std::int32_t frames = 0; bool operator==(const Wait&) const = default; };
// The field UI's command word takes the value, as a menu order's does.
struct FieldUi { std::uint16_t value = 0; bool operator==(const FieldUi&) const = default; };
// Ends the queue: what follows it is dropped.
struct End { bool operator==(const End&) const = default; };
}  // namespace member_command

struct MemberCommand {
  std::variant<battle::item::ItemStep, member_command::Sound, member_command::SoundNote, member_command::Wait,
               member_command::FieldUi, member_command::End>
      kind;
  bool operator==(const MemberCommand&) const = default;
};

// One member's commands, in order, with the acting member and its target, and the frames
// the queue still rests.
struct MemberCommandQueue {
  std::deque<MemberCommand> commands;
  std::uint64_t member = 0, target = 0;
  std::int32_t wait = 0;
  bool operator==(const MemberCommandQueue&) const = default;
};

// A looping object sound of the frame, by kind: 2 a plain sound of the value, 3 the value
// heard at the place, 4 the field creature's loop starts, 5 it plays at the place at the
// rate the value holds, 6 a screen fade from the place's first word as colour over the
// value's frames; 0 and 1 are nothing, -1 ends the list. The place's first word is the
// record's own word.
struct LoopSound {
  std::int32_t kind = -1;
  std::uint32_t value = 0;
  ps2f::Vec4 place;
  bool operator==(const LoopSound&) const = default;
};

}  // namespace tovel::world
