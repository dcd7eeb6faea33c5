// The synthesizer's tick over port bytes: what each message does to the channel and
// which registers the tick writes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "recording_regs.h"
#include "synth_bank.h"
#include "tovel/audio/hsyn.h"

namespace tovel::audio {
namespace {

using test::RegCall;
using test::RegOp;

struct Fixture {
  Hsyn h;
  test::RecordingRegs regs;
  Fixture() {
    h.set_bank(1, test::synth_bank({test::synth_sample({})}), 0x5020);
    test::select_program(h, 1, 0);
  }
  // Replaces whatever input port 1 still holds, then runs one tick, which must consume all of it.
  // Recorded register calls pile up over ticks until a test clears them.
  void tick(std::vector<std::uint8_t> bytes) {
    h.ports[1].input = std::move(bytes);
    h.tick(regs);
  }
  const HsynChannel& channel(unsigned n = 0) const { return h.ports[1].channels[n]; }
  // Counts the voices on both cores, since successive notes alternate between them: the first note
  // takes voice 23, the second voice 47.
  std::size_t sounding() const { return h.active[0].size() + h.active[1].size(); }
};

// One tick's bytes for port 1 and the check to run afterwards. Each case gets a fresh Fixture, so
// no state carries over from one to the next.
struct ByteCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::function<void(Fixture&)> check;
};

const ByteCase kByteCases[] = {
    {"a note-on and note-off in one tick never sound",
     {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x40},
     [](Fixture& f) {
       EXPECT_EQ(f.sounding(), 0u);
       EXPECT_TRUE(f.regs.of(RegOp::WriteBits).empty());
       // All 48 voices, 24 per core, are still free: the note-off cancelled the note before a
       // voice was taken for good.
       EXPECT_EQ(f.h.free[0].size() + f.h.free[1].size(), 48u);
     }},
    {"a note-on sounds at the tick with one key-on mask",
     {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40},
     [](Fixture& f) {
       EXPECT_EQ(f.sounding(), 2u);
       const auto bits = f.regs.of(RegOp::WriteBits);
       // The shift drops the low byte of the address, which tells the cores apart, so writes for
       // both are counted. The two notes sit on different cores and each core gets one mask.
       EXPECT_EQ(std::count_if(bits.begin(), bits.end(), [](const RegCall& c) { return (c.address >> 8) == spureg::kKeyOn; }),
                 2);  // one per core
       EXPECT_EQ(f.regs.of(RegOp::WriteAddress).front().value, 0x5020u);
     }},
    {"velocity 0 is a note-off; stray data bytes are skipped",
     {0x3C, 0x40, 0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00, 0x45},
     [](Fixture& f) { EXPECT_EQ(f.sounding(), 0u); }},
    {"an incomplete controller at the end is lost",
     {0xB0, 0x07, 0x00, 0xB0, 0x07},
     [](Fixture& f) { EXPECT_EQ(f.channel().volume, 0); }},
    {"controller 7 at 127 stores 128",
     {0xB0, 0x07, 0x7F},
     [](Fixture& f) { EXPECT_EQ(f.channel().volume, 128); }},
    {"controller 10 at 0 and 1 stores -63",
     {0xB0, 0x0A, 0x00, 0xB1, 0x0A, 0x01, 0xB2, 0x0A, 0x40, 0xB3, 0x0A, 0x7F},
     [](Fixture& f) {
       // The stored pan is the data byte minus 64, with -63 as its floor: 0 gives -64 and is
       // raised to -63, 1 gives -63, 64 gives 0 and 127 gives 63.
       EXPECT_EQ(f.channel(0).pan, -63);
       EXPECT_EQ(f.channel(1).pan, -63);
       EXPECT_EQ(f.channel(2).pan, 0);
       EXPECT_EQ(f.channel(3).pan, 63);
     }},
    // Data bytes with bit 7 set reach the controller: the channel keeps what it got,
    // uncapped, as a signed byte.
    {"controller 10 from 128 to 191 stores up to 127, beyond it -63",
     {0xB0, 0x0A, 0x02, 0xB1, 0x0A, 0x80, 0xB2, 0x0A, 0xBF, 0xB3, 0x0A, 0xC0, 0xB4, 0x0A, 0xFF},
     [](Fixture& f) {
       EXPECT_EQ(f.channel(0).pan, -62);
       EXPECT_EQ(f.channel(1).pan, 64);
       // 191 - 64 = 127 is the largest value a signed byte holds. 192 - 64 = 128 wraps to -128,
       // and 255 - 64 = 191 wraps to -65; both are then raised to -63.
       EXPECT_EQ(f.channel(2).pan, 127);
       EXPECT_EQ(f.channel(3).pan, -63);
       EXPECT_EQ(f.channel(4).pan, -63);
     }},
    {"reset all controllers restores every controller",
     {0xB0, 0x07, 0x10, 0xB0, 0x0B, 0x10, 0xB0, 0x01, 0x10, 0xB0, 0x02, 0x10, 0xB0, 0x0A, 0x10, 0xE0, 0x00, 0x10,
      0xB0, 0x40, 0x7F, 0xB0, 0x41, 0x7F, 0xB0, 0x79, 0x00},
     [](Fixture& f) {
       const HsynChannel& c = f.channel();
       // Full volume is stored as 128, so this can't be left over from the 0x10 sent earlier in
       // the same tick.
       EXPECT_EQ(c.volume, 128);
       EXPECT_EQ(c.expression, 128);
       EXPECT_EQ(c.modulation, 0);
       EXPECT_EQ(c.breath, 0);
       EXPECT_EQ(c.pan, 0);
       EXPECT_EQ(c.bend, 0);
       EXPECT_EQ(c.sustain, 0);
       EXPECT_EQ(c.portamento_key, 255);
     }},
    {"a pitch bend is stored signed around 8192",
     {0xE0, 0x00, 0x00, 0xE1, 0x7F, 0x7F},
     [](Fixture& f) {
       EXPECT_EQ(f.channel(0).bend, -8192);
       // The low seven bits come first: 0x7F + 0x7F * 128 = 16383, and 16383 - 8192 = 8191.
       EXPECT_EQ(f.channel(1).bend, 8191);
     }},
    {"a program change to a missing program silences the channel",
     {0xC0, 0x05, 0x90, 0x3C, 0x40},
     [](Fixture& f) {
       EXPECT_FALSE(f.channel().program_set);
       // The note-on follows the failed program change in the same tick and finds no program to
       // play.
       EXPECT_EQ(f.sounding(), 0u);
     }},
    {"F9 sets the next note's values; system messages are skipped",
     {0xF0, 0x01, 0x90, 0xF7, 0xF9, 0x00, 0x02, 0x40, 0x00, 0xF9, 0x02, 0x02, 0x00, 0x50, 0xF8},
     [](Fixture& f) {
       EXPECT_EQ(f.channel(2).next_expression, 0x40);
       // The value arrives in two seven-bit halves, low one first: 0x00 and 0x50 give 0x50 * 128 =
       // 10240. Unlike the channel's bend, it is kept without subtracting 8192.
       EXPECT_EQ(f.channel(2).next_bend, 0x50 * 128);
       // The 0x90 between F0 and F7 belongs to the skipped message and must not be read as a
       // note-on.
       EXPECT_EQ(f.sounding(), 0u);
     }},
    {"an F9 cut short ends the parse",
     {0xF9, 0x01, 0x00, 0x10},
     [](Fixture& f) { EXPECT_EQ(f.channel().next_pan, 255); }},
    {"FD kind 16 plays and releases a note by id",
     {0xFD, 0x10, 0x00, 0x3C, 0x05, 0x40, 0x00, 0xFD, 0x10, 0x00, 0x3C, 0x06, 0x00, 0x00},
     [](Fixture& f) {
       // The second message has velocity 0 but names id 6, while the note was started under id 5.
       // A release must match the id, so the note keeps sounding.
       ASSERT_EQ(f.sounding(), 1u);
       EXPECT_EQ(f.h.voices[23].id, 5);
     }},
};

TEST(Sequencer, ParsesPortBytesIntoEvents) {
  for (const auto& c : kByteCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tick(c.bytes);
    EXPECT_TRUE(f.h.ports[1].input.empty());
    c.check(f);
  }
}

TEST(Sequencer, OneShotPanAppliesToOneNote) {
  Fixture f;
  f.tick({0xF9, 0x01, 0x00, 0x10, 0x00, 0x90, 0x3C, 0x7F});
  // Stops the test before the dereference below if the voice never got its parameters.
  ASSERT_TRUE(f.h.voices[23].params);
  // Pan 16 is offset -48: well to the left.
  const auto& p = *f.h.voices[23].params;
  EXPECT_EQ(p.left_factor, 128);
  // Only the side away from the source is lowered: (16 * 128 - 128) / 63 = 1920 / 63, which
  // truncates to 30 of 128. At pan 64 the same formula gives the full 128.
  EXPECT_EQ(p.right_factor, (16 * 128 - 128) / 63);
  // 255 means that no one-shot pan is waiting; the note has used it up.
  EXPECT_EQ(f.channel().next_pan, 255);
  f.tick({0x90, 0x3E, 0x7F});
  const auto& q = *f.h.voices[47].params;
  EXPECT_EQ(q.left_factor, 128);
  EXPECT_EQ(q.right_factor, 128);
}

TEST(Sequencer, PerVoiceVolumeSilencesWithoutReleasing) {
  Fixture f;
  f.tick({0x90, 0x3C, 0x7F, 0x90, 0x40, 0x7F});
  // Drops the writes made by the two note-ons, so the checks below see only what the volume
  // message causes.
  f.regs.calls.clear();
  f.tick({0xFD, 0x00, 0x10, 0x3C, 0x7F, 0x00, 0x00});
  EXPECT_EQ(f.sounding(), 2u);
  // Both notes must remain in the held list although they are silent, or a later note-off could
  // not find them.
  EXPECT_EQ(f.h.ports[1].channel_voices[0].held.size(), 2u);
  for (const std::uint8_t v : {23, 47}) {
    EXPECT_EQ(f.h.voices[v].params->expression_used, 0) << int(v);
    EXPECT_EQ(f.h.voices[v].params->voice_volume, 0);
  }
  for (const auto& c : f.regs.of(RegOp::WriteParam)) EXPECT_EQ(c.value, 0u) << test::describe(c);
  // No key-off may be pending on either core: silence comes from zero volume and not from a
  // release.
  EXPECT_EQ(f.h.key_off_bits[0] | f.h.key_off_bits[1], 0u);
}

TEST(Sequencer, ProgramChangeWithoutABankIsIgnored) {
  Hsyn h;
  test::RecordingRegs regs;
  // A value other than the default and other than the 1 in the message shows whether the program
  // change was applied.
  h.ports[2].channels[0].program = 7;
  h.ports[2].input = {0xC0, 0x01, 0x90, 0x3C, 0x40};
  h.tick(regs);
  EXPECT_EQ(h.ports[2].channels[0].program, 7);
  // Reading status bits is allowed without a bank, writing is not.
  EXPECT_TRUE(regs.calls.empty() ||
              std::all_of(regs.calls.begin(), regs.calls.end(), [](const RegCall& c) { return c.op == RegOp::ReadBits; }));
}

TEST(Sequencer, KeyOffsReachTheProcessorBeforeKeyOns) {
  Fixture f;
  f.tick({0x90, 0x3C, 0x7F});
  f.regs.calls.clear();
  f.tick({0x80, 0x3C, 0x90, 0x3E, 0x7F});
  const auto bits = f.regs.of(RegOp::WriteBits);
  ASSERT_GE(bits.size(), 2u);
  // The released note was voice 23 of core 0 and the new one is voice 23 of core 1. Sent the other
  // way round, a key-off could cut a voice that was released and reused within one tick.
  EXPECT_EQ(bits.front(), (RegCall{RegOp::WriteBits, spu_address(0, 0, spureg::kKeyOff), 1u << 23}));
  EXPECT_EQ(bits.back(), (RegCall{RegOp::WriteBits, spu_address(1, 0, spureg::kKeyOn), 1u << 23}));
}

}  // namespace
}  // namespace tovel::audio

namespace tovel::audio {
namespace {

TEST(Sequencer, PortControllerResetWritesNothingUntilTheNextTick) {
  Fixture f;
  f.tick({0xB0, 0x40, 0x7F, 0x90, 0x3C, 0x7F, 0xB0, 0x07, 0x20});
  f.tick({0x80, 0x3C});
  // With the pedal down (controller 64 at 127), the note-off moves the voice to the sustained list
  // and it goes on sounding.
  ASSERT_EQ(f.h.ports[1].channel_voices[0].sustained.size(), 1u);
  f.regs.calls.clear();
  f.h.reset_port_controllers(1);
  EXPECT_TRUE(f.regs.calls.empty());
  EXPECT_EQ(f.channel().volume, 128);
  // The reset lifts the pedal, so the sustained voice becomes a released one. That is only
  // bookkeeping: the reset is given no registers to write to.
  EXPECT_EQ(f.h.ports[1].channel_voices[0].released.size(), 1u);
  f.tick({});
  // An empty tick is enough to send the waiting key-off.
  EXPECT_EQ(f.regs.of(RegOp::WriteBits).front(), (RegCall{RegOp::WriteBits, spu_address(0, 0, spureg::kKeyOff), 1u << 23}));
}

}  // namespace
}  // namespace tovel::audio
