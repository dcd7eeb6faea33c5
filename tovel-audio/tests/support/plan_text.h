#pragma once
// Planned sound actions as one line of text, so that a test states a frame's whole plan
// and a failure shows it: "Silence Load(4096) Effect(0) Bind(0) Port(1=100) Start(0)".
// Also the music tables the planning tests load sets from.
#include <memory>
#include <string>

#include "tovel/audio/driver_state.h"

namespace tovel::test {

std::string plan_text(const audio::Plan& plan);

// A position on the plane, x and y as console floats.
ps2f::Vec4 point(std::int32_t x, std::int32_t y);

// Desktop set 0 (bank 0x1000, two sequences, bindings 100, 90, 80 on slots 0 to 2 and
// ports 1 to 3) and set 1 (bank 0x2000, three sequences); BGM rows 0 and 1 name them with
// kind 0, row 2 names set 1 with kind 7. Field type 3's set 0 (bank 0x3000) and field
// type 11's set 0 (bank 0x4000) have two sequences and play type 0; event set 15 (bank
// 0x5000) and town sets 0 and 1 (0x6000, 0x7000) two sequences. SE rows 0 to 44 play
// program 1 on channel 2 at key 60, velocity 100, range word 256.
SoundTable music_table();

// Archive 0 "VOICE/A.BIN", English archive 0 "VOICE/E.BIN"; events 0 to 99 with four
// clips of event 0 (offsets 0x1000, 0x2000, 0x3000 and none), events 50 and parody 0;
// field voice -5 with an English talk variant on talk flag 3; the food call; skill rows
// for 22 characters (bases 10 and 20) over 400 clips at offset 0x100 * index.
std::shared_ptr<const audio::VoiceTables> voice_tables();

}  // namespace tovel::test
