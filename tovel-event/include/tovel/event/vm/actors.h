/*
 * Turns one decoded instruction into at most one call of host.camera, host.npc, host.pc or
 * host.gimmick, chosen by the instruction's type number. Operand words are reread as signed 16-bit
 * values and placed by position in the payload struct nested in the matching command type. Nothing
 * is kept between calls and no answer comes back, so the order of the instructions is the only
 * order the host sees.
 */
#pragma once
// The camera, character and gimmick commands of the cut-scenes: each copies its fields
// into one payload for the host and is done at once. The machine never looks at what the
// host makes of it.
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/host_records.h"
#include "tovel/event/vm/vm.h"

namespace tovel::event {

// Works with any Host that has the four command calls; the payload is a temporary built in the
// call. Since nothing is returned, a caller cannot tell a handled type from one that fell to the
// default.
template <class Host>
void actors_family(Host& host, const ScriptInstruction& ins) {
  // Operands are stored unsigned, so the cast brings negatives back: 0xFFFF becomes -1. The index
  // is not checked; the highest one used below is 7, so the words array must hold at least eight.
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(ins.words[j]); };
  // Takes three neighbouring words: triple(3) is words 3, 4 and 5.
  const auto triple = [&](std::size_t j) { return Triple{w(j), w(j + 1), w(j + 2)}; };
  using C = CameraCommand;
  using N = NpcCommand;
  using P = PcCommand;
  using G = GimmickCommand;
  // Payloads are filled by position, so the order of a struct's members must follow the key order
  // of its instruction.
  switch (ins.type) {
    case 21: host.camera(C{C::LookPos{w(0), w(1), w(2), false}}); return;
    // Shares its payload with type 21 and differs only in the closing flag; 22 and 26, 24 and 27,
    // 29 and 30, 33 and 34, and 60 and 163 pair up in the same way.
    case 25: host.camera(C{C::LookPos{w(0), w(1), w(2), true}}); return;
    case 22: host.camera(C{C::LookChar{w(0), w(1), w(2), false}}); return;
    case 26: host.camera(C{C::LookChar{w(0), w(1), w(2), true}}); return;
    case 23: host.camera(C{C::FollowChar{w(0), w(1), w(2)}}); return;
    case 24: host.camera(C{C::LookMarker{w(0), false}}); return;
    case 27: host.camera(C{C::LookMarker{w(0), true}}); return;
    case 28: host.camera(C{C::PanPos{w(0), w(1), w(2), w(3)}}); return;
    case 29: host.camera(C{C::PanChar{w(0), w(1), w(2), w(3), false}}); return;
    case 30: host.camera(C{C::PanChar{w(0), w(1), w(2), w(3), true}}); return;
    case 31: host.camera(C{C::PanMarker{w(0), w(1)}}); return;
    case 32: host.camera(C{C::Orbit{w(0), w(1), w(2)}}); return;
    case 33: host.camera(C{C::OrbitMove{w(0), w(1), w(2), w(3), false}}); return;
    case 34: host.camera(C{C::OrbitMove{w(0), w(1), w(2), w(3), true}}); return;
    case 35: host.camera(C{C::Mode4{}}); return;
    case 39: host.camera(C{C::ZSet{triple(0), triple(3)}}); return;
    // Uses eight words: 0 to 2 and 3 to 5 as triples, then 6 and 7 alone.
    case 40: host.camera(C{C::ZMove{triple(0), triple(3), w(6), w(7)}}); return;
    case 41: host.camera(C{C::ZSpeed{w(0), w(1)}}); return;
    // The single word comes first here, so the triples start at 1 and 4 instead of 0 and 3.
    case 42: host.camera(C{C::ZPoint{w(0), triple(1), triple(4)}}); return;
    case 43: host.camera(C{C::ZPath{w(0), w(1), w(2), w(3)}}); return;
    case 47: host.camera(C{C::Char{w(0), w(1), w(2), w(3), w(4), w(5)}}); return;
    case 48: host.camera(C{C::End{}}); return;
    case 49: host.camera(C{C::EndReset{}}); return;
    case 50: host.npc(N{N::Act{w(0), w(1)}}); return;
    case 51: host.npc(N{N::WalkPos{w(0), w(1), w(2), w(3)}}); return;
    case 52: host.npc(N{N::WalkDir{w(0), w(1), w(2)}}); return;
    case 53: host.npc(N{N::WalkMarker{w(0), w(1)}}); return;
    case 54: host.npc(N{N::WalkChar{w(0), w(1), w(2), w(3), w(4)}}); return;
    case 55: host.npc(N{N::PutMarker{w(0), w(1)}}); return;
    case 56: host.npc(N{N::Put{w(0), w(1), w(2), w(3)}}); return;
    case 57: host.npc(N{N::Turn{w(0), w(1), w(2)}}); return;
    case 58: host.npc(N{N::Face{w(0), w(1), w(2), w(3)}}); return;
    case 59: host.pc(P{P::Act{w(0), w(1)}}); return;
    case 60: host.pc(P{P::WalkPos{w(0), w(1), w(2), w(3), false}}); return;
    case 163: host.pc(P{P::WalkPos{w(0), w(1), w(2), w(3), true}}); return;
    case 61: host.pc(P{P::WalkDir{w(0), w(1), w(2)}}); return;
    case 62: host.pc(P{P::WalkMarker{w(0), w(1)}}); return;
    case 63: host.pc(P{P::WalkChar{w(0), w(1), w(2), w(3), w(4)}}); return;
    case 64: host.pc(P{P::Mode{w(0), w(1)}}); return;
    case 65: host.pc(P{P::Command{w(0), w(1)}}); return;
    case 66: host.pc(P{P::PutMarker{w(0), w(1)}}); return;
    case 67: host.pc(P{P::PartyPutMarker{w(0), w(1)}}); return;
    case 68: host.pc(P{P::PartyPut{w(0), w(1), w(2), w(3)}}); return;
    case 69: host.pc(P{P::Put{w(0), w(1), w(2), w(3)}}); return;
    case 70: host.pc(P{P::Turn{w(0), w(1), w(2)}}); return;
    case 71: host.pc(P{P::Face{w(0), w(1), w(2), w(3)}}); return;
    case 72: host.pc(P{P::UseSkill{w(0), w(1)}}); return;
    case 134: host.pc(P{P::Tint{w(0), w(1), w(2), w(3), w(4)}}); return;
    case 135: host.pc(P{P::TintOff{w(0)}}); return;
    // Types 44 to 46 lie between camera types 43 and 47, so a range of numbers does not tell which
    // host call is due.
    case 44: host.gimmick(G{G::Radiator{w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7)}}); return;
    case 45: host.gimmick(G{G::BossSmoke{w(0), w(1), w(2), w(3), w(4)}}); return;
    case 46: host.gimmick(G{G::DeleteAll19{}}); return;
    case 157: host.gimmick(G{G::OpenDoor{}}); return;
    case 158: host.gimmick(G{G::CloseDoor{}}); return;
    // A type outside this family reaches the host with nothing and is no error.
    default: return;
  }
}

}  // namespace tovel::event
