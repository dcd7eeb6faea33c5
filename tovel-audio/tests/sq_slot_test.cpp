/*
 * Loads small sequence files built in memory into SqSlot and checks the MIDI messages that come
 * out of step(). A slot must be loaded and then set playing before step() produces notes;
 * playing_slot() does both, and sent() turns a step's messages into values that can be compared.
 * Starting and stopping take effect in the messages of the following step, so tests call step()
 * once more after set_playing(). The last test passes three slots through feed_sequence_slots()
 * into the synthesizer's input ports.
 */
#include "tovel/audio/sq_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sq_builder.h"
#include "tovel/audio/hsyn.h"

namespace tovel::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds its own copy of the bytes, so a step's messages can still be compared after the slot has
// moved on.
struct Sent {
  unsigned port;
  Bytes bytes;
  bool operator==(const Sent&) const = default;
};

// Flattens the messages in the order they were queued. The order across ports is kept, and the
// tests depend on it.
std::vector<Sent> sent(const SqMessages& m) {
  std::vector<Sent> out;
  for (const auto& msg : m.list) {
    const auto b = m.bytes_of(msg);
    out.push_back({msg.port, Bytes(b.begin(), b.end())});
  }
  return out;
}

// Compares the whole status byte, channel included: 0x90 counts note-ons on channel 0 alone.
// Messages must not be empty, since the first byte is read unchecked.
std::size_t count_status(const std::vector<Sent>& s, std::uint8_t status) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [&](const Sent& m) { return m.bytes[0] == status; }));
}

SqSlot playing_slot(const test::SqEvents& events, std::uint16_t resolution = 480) {
  SqSlot slot;
  // EXPECT is used because an ASSERT returns without a value and cannot stand in a function that
  // returns a slot. A failed load is reported and the slot is returned anyway.
  EXPECT_TRUE(slot.load(test::write_sq({events.bytes}, resolution), 0));
  EXPECT_TRUE(slot.set_playing(true));
  return slot;
}

TEST(SqSlot, RefusesFilesThatFailTheChunkChecks) {
  const Bytes good = test::write_sq({test::SqEvents().end_of_track().bytes});
  struct Case {
    const char* name;
    std::size_t at;  // a byte to break, or the length to cut to
    bool cut;
  } cases[] = {
      {"the Vers tag", 0, false},   {"the Sequ offset", 8, false}, {"the Sequ tag", 0x10, false},
      {"the Midi offset", 0x24, false}, {"the Midi tag", 0x28, false}, {"seven bytes", 7, true},
      {"a file without its Sequ chunk", 0x14, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    // The break is an xor with a nonzero value, so the chosen byte is sure to change whatever it
    // held. The cut cases shorten the file instead.
    if (c.cut)
      file.resize(c.at);
    else
      file[c.at] ^= 0x5A;
    SqSlot slot;
    EXPECT_FALSE(slot.load(file, 0));
    // A refused file must also leave the slot unable to start, so a caller that ignores load()'s
    // result gets no playback.
    EXPECT_FALSE(slot.set_playing(true));
  }
  SqSlot slot;
  EXPECT_TRUE(slot.load(good, 1));
  // Loaded for port 1, channel 5 holds 2, which is 1 << 1 and agrees with the port masks that
  // send() takes.
  EXPECT_EQ(slot.channel_port[5], 2);
  // The file has one sequence, number 0, so selecting number 1 is refused.
  EXPECT_FALSE(slot.select(1));
}

TEST(SqSlot, AdvancesAboutFourTicksAStepAtTheDefaultTempo) {
  // The distant note-off keeps event data ahead of the slot. A sequence that runs out of data
  // stops playing.
  auto slot = playing_slot(test::SqEvents().after(4).note_on(0, 60, 100).after(1).note_on(0, 62, 100).after(1000).note_off(0, 62));
  EXPECT_EQ(slot.tick_len, 133333u);
  auto first = sent(slot.step());
  // A step is worth 533,376 units, and 533,376 / 133,333 is 4 whole ticks with 44 units left over.
  // The note at tick 4 belongs to this step and the one at tick 5 to the next.
  EXPECT_EQ(slot.tick, 4u);
  EXPECT_EQ(first, (std::vector<Sent>{{0, {0x90, 60, 100}}}));
  EXPECT_EQ(sent(slot.step()), (std::vector<Sent>{{0, {0x90, 62, 100}}}));
}

TEST(SqSlot, ATickLengthOfAFewUnitsRunsAtMost256TicksAStep) {
  test::SqEvents events;
  for (int i = 0; i < 600; ++i) events.after(1).note_on(0, 60, 100);
  auto slot = playing_slot(events);
  // A tempo of a few microseconds a beat: a step would otherwise hold 533,376 ticks.
  slot.tick_len = 1;
  slot.step();
  EXPECT_EQ(slot.tick, 256u);
  // The time beyond the 256 ticks is dropped, not saved up. A leftover would make later steps run
  // at the limit even after the tempo had returned to normal.
  EXPECT_EQ(slot.time_acc, 0u);
  slot.step();
  EXPECT_EQ(slot.tick, 512u);
  EXPECT_TRUE(slot.playing());
}

TEST(SqSlot, SequencesEndOrStopAsTheirEventsSay) {
  struct Case {
    const char* name;
    Bytes events;
    std::uint16_t resolution;
    // A sequence that has ended is different from one that merely stopped: the ended flag comes
    // from the end of the track or a resolution of 0, while malformed or missing data only stops
    // playback.
    bool ended;
  } cases[] = {
      {"a tempo event of the wrong length", {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0x90, 60, 100}, 480, false},
      {"the end of the track", test::SqEvents().end_of_track().note_on(0, 60, 100).bytes, 480, true},
      {"a resolution of 0", test::SqEvents().note_on(0, 60, 100).bytes, 0, true},
      {"a status from F1 to FE", {0x00, 0xF4, 0x00, 0x00, 0x90, 60, 100}, 480, false},
      {"data running out", {0x00, 0x90, 60}, 480, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SqSlot slot;
    ASSERT_TRUE(slot.load(test::write_sq({c.events}, c.resolution), 0));
    ASSERT_TRUE(slot.set_playing(true));
    const auto out = sent(slot.step());
    EXPECT_FALSE(slot.playing());
    EXPECT_EQ(bool(slot.slot_flags & kSlotEnded), c.ended);
    // The truncated note-on still goes out, and it is counted by its status alone. The other cases
    // stop before reaching their note. The name is compared as a std::string, because two const
    // char pointers would compare by address.
    EXPECT_EQ(count_status(out, 0x90), c.name == std::string("data running out") ? 1u : 0u);
    // A merely stopped slot can be started again; an ended one refuses.
    EXPECT_EQ(slot.set_playing(true), !c.ended);
  }
}

TEST(SqSlot, AVelocityWithBit7SendsClearedAndTakesNoDelta) {
  // 0xC0 is velocity 0x40 with bit 7 set. The byte after it is already the next status, with no
  // delta time between, so both messages fall on the same tick. Note-offs here carry a key and no
  // velocity.
  auto slot = playing_slot(test::SqEvents().event({0x90, 60, 0xC0, 0x80, 60}).after(100).note_on(0, 61, 1));
  EXPECT_EQ(sent(slot.step()), (std::vector<Sent>{{0, {0x90, 60, 0x40}}, {0, {0x80, 60}}}));
}

TEST(SqSlot, LoopsPlayCountPlusOneTimesOrForever) {
  for (const std::uint8_t count : {2, 0}) {
    SCOPED_TRACE(count);
    auto slot = playing_slot(test::SqEvents()
                                 .loop_start(0, 1)
                                 .note_on(0, 60, 100)
                                 .after(10)
                                 .note_off(0, 60)
                                 .loop_end(0, 1, count)
                                 .after(10)
                                 .note_on(0, 70, 100)
                                 .end_of_track());
    std::size_t notes = 0, after = 0;
    // The limit of 100 steps ends the endless case. At about four ticks a step that is some 400
    // ticks, or about 40 passes of the 10-tick loop, well above the 30 required.
    for (int s = 0; s < 100 && slot.playing(); ++s) {
      for (const auto& m : sent(slot.step())) {
        if (m.bytes == Bytes{0x90, 60, 100}) ++notes;
        if (m.bytes == Bytes{0x90, 70, 100}) ++after;
      }
    }
    if (count == 2) {
      EXPECT_EQ(notes, 3u);
      EXPECT_EQ(after, 1u);
      EXPECT_FALSE(slot.playing());
    } else {
      EXPECT_GT(notes, 30u);
      EXPECT_EQ(after, 0u);
      EXPECT_TRUE(slot.playing());
    }
  }
}

TEST(SqSlot, AZeroLengthLoopPlaysOncePerTickAndNeverHangs) {
  auto slot = playing_slot(test::SqEvents().loop_start(0, 1).note_on(0, 60, 100).loop_end(0, 1, 0));
  const auto out = sent(slot.step());
  EXPECT_TRUE(slot.playing());
  // The loop comes round a few times on each of the step's MIDI ticks, not for ever.
  EXPECT_GE(count_status(out, 0x90), 5u);
  EXPECT_LE(count_status(out, 0x90), 10u);
}

TEST(SqSlot, TwoLoopsJumpingIntoEachOtherDoNotHang) {
  // Loop 1 opens at tick 0 and loop 2 at tick 5; from each start the other's end comes
  // with no time between, so every jump leads straight to the next one.
  auto slot = playing_slot(
      test::SqEvents().loop_start(0, 1).loop_end(0, 2, 0).after(5).loop_start(0, 2).loop_end(0, 1, 0));
  // One step reaches tick 4, so loop 2 opens during the second. Four steps are enough to go
  // through the jumps in both directions.
  for (int s = 0; s < 4; ++s) slot.step();
  EXPECT_TRUE(slot.playing());
}

TEST(SqSlot, StoppingSendsPedalAndNotesOffToUsedChannels) {
  auto slot = playing_slot(test::SqEvents().note_on(0, 60, 100).note_on(9, 40, 100).after(1000).note_off(0, 60));
  slot.step();
  ASSERT_TRUE(slot.set_playing(false));
  // Set_playing(false) itself sends nothing; the next step does. The channels that played get
  // controller 64 at 0, which lifts the pedal, and then 123, all notes off, in rising channel
  // order.
  EXPECT_EQ(sent(slot.step()), (std::vector<Sent>{{0, {0xB0, 64, 0}},
                                                   {0, {0xB0, 123, 0}},
                                                   {0, {0xB9, 64, 0}},
                                                   {0, {0xB9, 123, 0}}}));
  EXPECT_EQ(slot.used_channels, 0);
}

TEST(SqSlot, KeepsEachPortWithinItsBudget) {
  SqSlot slot;
  const std::uint8_t m[] = {0x90, 60, 100};
  // The first argument is a mask of ports: 0b101 queues the message on ports 0 and 2, and the two
  // are counted separately. A 342nd message would need 341 x 3 + 3 + 8 = 1034 bytes and is left
  // out.
  for (int k = 0; k < 400; ++k) slot.send(0b101, m);
  std::size_t port0 = 0, port2 = 0;
  for (const auto& s : slot.messages.list) (s.port == 0 ? port0 : port2) += 1;
  EXPECT_EQ(port0, 341u);  // 340 x 3 + 3 + 8 is the last to fit 1032
  EXPECT_EQ(port2, 341u);
  slot.send(0b1000, m);  // there is no port 3
  EXPECT_EQ(slot.messages.list.size(), 682u);
}

TEST(SqSlot, Controller32MovesTheChannelToAnotherPort) {
  auto slot = playing_slot(test::SqEvents().controller(3, 32, 2).note_on(3, 60, 100).after(1000).note_off(3, 60));
  // The controller message itself already goes to the new port, followed by the channel's notes.
  EXPECT_EQ(sent(slot.step()), (std::vector<Sent>{{2, {0xB3, 32, 2}}, {2, {0x93, 60, 100}}}));
}

TEST(SqSlot, ResumingRestoresTheRememberedControllersInOrder) {
  auto slot = playing_slot(test::SqEvents()
                               .controller(1, 10, 30)
                               .event({0xE1, 0x00, 0x50})
                               .controller(1, 7, 100)
                               .program(1, 5)
                               .controller(1, 0, 2)
                               .controller(1, 64, 127)
                               .after(1000)
                               .note_on(1, 60, 100));
  slot.step();
  slot.set_playing(false);
  // This step sends the pedal and note-offs of the stop. The pedal value of 0 sent here does not
  // replace the remembered 127, which is restored on resuming.
  slot.step();
  ASSERT_TRUE(slot.set_playing(true));
  // The order is fixed and not the order in which the events came: bank, program, pan, pedal, then
  // pitch bend. Volume is absent when resuming from a stop.
  const std::vector<Sent> stopped_resume = {{0, {0xB1, 0, 2}},   {0, {0xC1, 5}},     {0, {0xB1, 10, 30}},
                                            {0, {0xB1, 64, 127}}, {0, {0xE1, 0, 0x50}}};
  EXPECT_EQ(sent(slot.step()), stopped_resume);
  // Again while playing: the volume goes out too, scaled.
  ASSERT_TRUE(slot.set_playing(true));
  const auto again = sent(slot.step());
  ASSERT_EQ(again.size(), 6u);
  // Volume takes its place after the program, which makes six messages instead of five.
  EXPECT_EQ(again[2], (Sent{0, {0xB1, 7, 100}}));
}

TEST(SqSlot, NoteTableEntriesExpandToNotes) {
  test::SqSequence seq;
  // An entry is two bytes, a note-on status with its channel and a key. The velocity comes from
  // the event that refers to the entry.
  seq.note_table = {0x92, 64, 0x93, 67};  // entries 0 and 1
  // The low nibble of the status and the high nibble of the next byte form the index, and the low
  // nibble of that byte gives the velocity. The last note waits 0x60 = 96 ticks, far beyond the
  // first step.
  seq.events = {0x00, 0xA1, 0x05, 0x00, 0xA0, 0x13, 0x60, 0x90, 60, 1};
  SqSlot slot;
  ASSERT_TRUE(slot.load(test::write_sq_sequences({seq}), 0));
  ASSERT_TRUE(slot.set_playing(true));
  // Entry (0x00 | 1) gives channel 3, key 67, velocity 5 x 8 + 7; index 0x10 is past the table.
  EXPECT_EQ(sent(slot.step()), (std::vector<Sent>{{0, {0x93, 67, 47}}}));
  EXPECT_EQ(slot.used_channels, 1u << 3);
}

TEST(SqSlot, TheSynthesizerTickFeedsPortsOneToThree) {
  std::array<SqSlot, 3> slots;
  std::array<bool, 3> started{true, true, false}, running{};
  Hsyn hsyn;
  ASSERT_TRUE(slots[0].load(test::write_sq({test::SqEvents().note_on(0, 60, 100).after(1000).note_off(0, 60).bytes}), 0));
  ASSERT_TRUE(slots[2].load(test::write_sq({test::SqEvents().note_on(0, 62, 100).after(1000).note_off(0, 62).bytes}), 2));
  ASSERT_TRUE(slots[0].set_playing(true));
  ASSERT_TRUE(slots[2].set_playing(true));
  feed_sequence_slots(slots, started, running, hsyn);
  // A loaded, playing slot is reported as running even if it was not marked as started. Slot 1 was
  // never loaded, so its started mark is taken back.
  EXPECT_EQ(running, (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(started, (std::array<bool, 3>{true, false, false}));  // slot 1 was not playing
  // Messages on port 0 arrive in ports[1] and those on port 2 in ports[3], one higher in the
  // synthesizer's numbering.
  EXPECT_EQ(hsyn.ports[1].input, (Bytes{0x90, 60, 100}));
  EXPECT_EQ(hsyn.ports[3].input, (Bytes{0x90, 62, 100}));
}

}  // namespace
}  // namespace tovel::audio
