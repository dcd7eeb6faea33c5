#pragma once
// Which battle notes concern the party's chat. A note of a member being hit hard, struck
// down, hurt or greeted turns into the chat event the member may speak about; any other
// note gives no event, and the stage and the player's commands keep a note only when it
// does (or when it is one of the few kinds the effect host needs).
#include <cstdint>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/note.h"

namespace tovel::world {

// The note's chat event; `extra` is the caller's word some events carry. The event is
// `ChatEvent::kNone` unless the note is of a mapped kind and names its subject slot.
battle::ChatEvent note_chat_event(const battle::BattleNote& note, std::uint64_t extra);

// Whether the stage keeps a note that makes no chat event: kinds 21, 22, 23, 30 and 35
// naming a slot first, and every note of kind 31.
bool note_kept_for_host(const battle::BattleNote& note);

// The slot a note's first subject names, none unless it names one.
std::optional<battle::Slot> first_subject_slot(const battle::BattleNote& note);

}  // namespace tovel::world
