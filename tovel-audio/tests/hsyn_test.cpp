/*
 * Plays notes and port messages into a synthesizer whose registers are replaced by a recorder,
 * then checks both the voice lists and the recorded writes. A note-on takes a voice from the back
 * of a core's free list and leaves it pending; tick starts it, and only from then on does a
 * note-off have to collect a key-off bit. The recorder also supplies the answers to register
 * reads, so a case can choose a voice's envelope level or end flag before the next tick. Each case
 * starts on its own synthesizer and recorder, with the same bank on ports 0 and 1.
 */
#include "tovel/audio/hsyn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording_regs.h"
#include "synth_bank.h"

namespace tovel::audio {
namespace {

using test::RegCall;
using test::RegOp;

std::vector<std::uint8_t> list_of(const VoiceList& l) { return {l.begin(), l.end()}; }

TEST(VoiceList, InsertsAtTheFrontAndRemovesInPlace) {
  VoiceList l;
  // Pushing 1, 2, 3, 2 at the front leaves 2, 3, 2, 1. remove takes only the match nearest the
  // front and keeps the order of the rest, and pop_back returns the entry that has been in the
  // list longest.
  for (std::uint8_t v : {1, 2, 3, 2}) l.push_front(v);
  EXPECT_EQ(list_of(l), (std::vector<std::uint8_t>{2, 3, 2, 1}));
  EXPECT_TRUE(l.remove(2));
  EXPECT_EQ(list_of(l), (std::vector<std::uint8_t>{3, 2, 1}));
  l.remove_all(2);
  EXPECT_EQ(list_of(l), (std::vector<std::uint8_t>{3, 1}));
  EXPECT_FALSE(l.remove(7));
  EXPECT_EQ(l.pop_back(), 1);
  EXPECT_EQ(l.pop_back(), 3);
  EXPECT_TRUE(l.empty());
}

TEST(Hsyn, StartsWithEveryVoiceFreeInOrder) {
  Hsyn h;
  // Each core has 24 voices, numbered 0 to 23 and 24 to 47. Allocation works from the back, so an
  // unused synthesizer hands out 23 or 47 first, numbers the cases below rely on.
  ASSERT_EQ(h.free[0].size(), 24u);
  EXPECT_EQ(h.free[0][0], 0);
  EXPECT_EQ(h.free[0].back(), 23);
  EXPECT_EQ(h.free[1][0], 24);
  EXPECT_EQ(h.ports[0].voice_limit, 16);
  EXPECT_EQ(h.ports[0].priority_base, 64);
  EXPECT_EQ(h.ports[2].voice_limit, 32);
  EXPECT_EQ(h.lfo_seed, 47114711u);
}

// Each case sets up a synthesizer with the test bank on port 1 (and port 0), plays, and
// checks what the voices did.
struct VoiceCase {
  const char* name;
  std::function<void(Hsyn&, test::RecordingRegs&)> run;
};

const VoiceCase kVoiceCases[] = {
    {"the voice free longest is taken",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 255, regs);
       EXPECT_TRUE(h.voices[23].in_use);  // core 0 on a tie, from the end of its list
       h.note_off(1, 0, 60, 255);         // pending: freed at once, to the front
       EXPECT_FALSE(h.voices[23].in_use);
       EXPECT_EQ(h.free[0][0], 23);
       // Both free lists are back at 24 entries, so the tie goes to core 0 again. Voice 23, now at
       // the front, would be the last of its list to be reused.
       h.note_on(1, 0, 62, 100, 255, regs);
       EXPECT_TRUE(h.voices[22].in_use);  // 23 went to the front
       h.note_on(1, 0, 64, 100, 255, regs);
       EXPECT_TRUE(h.voices[47].in_use);  // core 1 now has more free voices
     }},
    {"core bits pin the core: steal there, never the other core",
     [](Hsyn& h, test::RecordingRegs& regs) {
       // This sample's attribute pins its notes to core 1, so 24 of them use up that core while
       // all of core 0 stays free.
       h.set_bank(1, test::synth_bank({test::synth_sample({.priority = 5, .spu_attribute = 0x2F})}), 0);
       test::select_program(h, 1, 0);
       for (std::uint8_t k = 0; k < 24; ++k) h.note_on(1, 0, k, 100, 255, regs);
       EXPECT_TRUE(h.free[1].empty());
       EXPECT_EQ(h.free[0].size(), 24u);
       // All 24 are pending at equal priority: the one met first from the end is
       // stolen, which is the oldest.
       h.note_on(1, 0, 100, 100, 255, regs);
       EXPECT_EQ(h.free[0].size(), 24u);
       EXPECT_EQ(h.pending[1].size(), 24u);
       // Voice 47 was handed out first and held key 0. One voice leaves as the new one enters, so
       // the port's count stays at 24.
       EXPECT_EQ(h.voices[47].key, 100);
       EXPECT_EQ(h.ports[1].active_voices, 24);
     }},
    {"port 0 at its limit steals its lowest voice, released first, or drops the note",
     [](Hsyn& h, test::RecordingRegs& regs) {
       for (std::uint8_t k = 0; k < 16; ++k) h.note_on(0, 0, k, 100, 255, regs);
       // The tick makes the notes active. Without it the note-off below would free its voice at
       // once and leave no released voice to steal.
       h.tick(regs);
       // New voices go to the front of held, so the keys run from 15 down to 0 and index 12 is key
       // 15 - 12 = 3.
       const std::uint8_t released = h.ports[0].channel_voices[0].held[12];  // key 3
       ASSERT_EQ(h.voices[released].key, 3);
       h.note_off(0, 0, 3, 255);
       regs.calls.clear();
       h.note_on(0, 0, 90, 100, 255, regs);
       // The steal writes one voice parameter at once, the second envelope word of the released
       // voice; the new note's own parameters wait for the next tick.
       EXPECT_EQ(regs.of(RegOp::WriteParam),
                 (std::vector<RegCall>{{RegOp::WriteParam, voice_address(released, spureg::kAdsr2), 0xC021}}));
       EXPECT_EQ(h.ports[0].active_voices, 16);
       EXPECT_TRUE(h.ports[0].channel_voices[0].released.empty());
       EXPECT_EQ(h.voices[h.ports[0].channel_voices[0].held[0]].key, 90);
       // Every voice of the port above the new note's priority: the note is dropped.
       for (auto& v : h.voices)
         if (v.in_use) v.priority = 100;
       // Equal priority is enough for a voice to be stolen, as in the pinned-core case; a higher
       // one protects it, and then the note leaves no register call and no change in the held
       // list.
       regs.calls.clear();
       h.note_on(0, 0, 91, 100, 255, regs);
       EXPECT_TRUE(regs.calls.empty());
       EXPECT_EQ(h.voices[h.ports[0].channel_voices[0].held[0]].key, 90);
     }},
    {"a stolen slot still fading delays its key-on",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 255, regs);
       // The tick reads the slot's envelope before starting it. A level of 1000 keeps the voice
       // pending with nothing written, and 999 lets it start.
       regs.param_answers[voice_address(23, spureg::kEnvelopeLevel)] = 1000;
       h.tick(regs);
       EXPECT_TRUE(regs.of(RegOp::WriteParam).empty());
       EXPECT_EQ(h.pending[0].size(), 1u);
       regs.param_answers[voice_address(23, spureg::kEnvelopeLevel)] = 999;
       h.tick(regs);
       EXPECT_EQ(h.active[0].size(), 1u);
       const auto bits = regs.of(RegOp::WriteBits);
       // The key-on has to be the last of the bit writes. Its bit is the voice's number within its
       // core, here 23 on core 0.
       EXPECT_EQ(bits.back(), (RegCall{RegOp::WriteBits, spu_address(0, 0, spureg::kKeyOn), 1u << 23}));
     }},
    {"a note-off while pending frees silently",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 255, regs);
       h.note_off(1, 0, 60, 255);
       // The voice was never keyed on, so there is nothing to key off, and the tick below finds no
       // work for it.
       EXPECT_EQ(h.key_off_bits[0], 0u);
       EXPECT_EQ(h.free[0].size(), 24u);
       EXPECT_EQ(h.ports[1].active_voices, 0);
       h.tick(regs);
       EXPECT_TRUE(regs.of(RegOp::WriteBits).empty());
     }},
    {"one note-off with id 255 releases two notes of a key",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 3, regs);
       h.note_on(1, 0, 60, 100, 255, regs);
       h.tick(regs);
       // In a note-off, id 255 matches any id, so the note started with id 3 goes too. The notes
       // sit on voices 23 and 47, which are both bit 23 of their own core.
       h.note_off(1, 0, 60, 255);
       EXPECT_EQ(h.ports[1].channel_voices[0].released.size(), 2u);
       EXPECT_EQ(h.key_off_bits[0], 1u << 23);
       EXPECT_EQ(h.key_off_bits[1], 1u << 23);
     }},
    {"sustained voices are keyed off in their note-off order",
     [](Hsyn& h, test::RecordingRegs& regs) {
       for (std::uint8_t k : {60, 62, 64}) h.note_on(1, 0, k, 100, 255, regs);
       h.tick(regs);
       h.sustain(1, 0, 127);
       for (std::uint8_t k : {62, 64, 60}) h.note_off(1, 0, k, 255);
       // While the sustain is down a note-off collects no key-off bits; they appear when it is
       // lifted.
       EXPECT_EQ(h.key_off_bits[0] | h.key_off_bits[1], 0u);
       h.sustain(1, 0, 0);
       std::vector<std::uint8_t> keys;
       // Released voices are pushed at the front, so inserting each key at the front of the vector
       // turns the list back into release order. That must be 62, 64, 60, the order of the
       // note-offs and not of the note-ons.
       for (const std::uint8_t v : h.ports[1].channel_voices[0].released) keys.insert(keys.begin(), h.voices[v].key);
       EXPECT_EQ(keys, (std::vector<std::uint8_t>{62, 64, 60}));
       EXPECT_EQ(std::popcount(h.key_off_bits[0]) + std::popcount(h.key_off_bits[1]), 3);
     }},
    {"a group cut stops a pending voice before it sounds",
     [](Hsyn& h, test::RecordingRegs& regs) {
       const BankSample grouped = test::synth_sample({.group = 4});
       h.set_bank(1, test::synth_bank({grouped, grouped}), 0);
       test::select_program(h, 1, 0);
       // Both samples answer this one note and share a group, so starting the second cuts the
       // first while it is still pending. One voice remains and one sample address is written.
       h.note_on(1, 0, 60, 100, 255, regs);
       EXPECT_EQ(h.pending[0].size() + h.pending[1].size(), 1u);
       EXPECT_EQ(h.ports[1].active_voices, 1);
       h.tick(regs);
       EXPECT_EQ(regs.of(RegOp::WriteAddress).size(), 1u);
     }},
    {"a VAG index past the last plays noise with the slot's old envelope",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.set_bank(1, test::synth_bank({test::synth_sample({.vag = 9})}), 0);
       test::select_program(h, 1, 0);
       h.note_on(1, 0, 100, 100, 255, regs);
       h.tick(regs);
       EXPECT_EQ(regs.of(RegOp::WriteCoreAttr), (std::vector<RegCall>{{RegOp::WriteCoreAttr, 8, 63}}));
       EXPECT_TRUE(regs.of(RegOp::WriteAddress).empty());
       // The high part of the address is the register number. Only the two volumes may be written,
       // which leaves the slot's envelope registers as its last sound set them.
       for (const auto& c : regs.of(RegOp::WriteParam)) {
         const unsigned reg = c.address >> 8;
         EXPECT_TRUE(reg == spureg::kVolumeLeft || reg == spureg::kVolumeRight) << test::describe(c);
       }
       EXPECT_EQ(h.noise_bits[0], 1u << 23);
     }},
    {"a held voice whose sample ended is freed after the end guard",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 255, regs);
       regs.bits_answers[spu_address(0, 0, spureg::kEndFlags)] = 1u << 23;  // still set from before
       // The end flag is up from the start, yet the voice survives three ticks and is freed on the
       // fourth. Without that guard a flag left by the slot's previous sound would end a new note
       // early.
       for (int t = 0; t < 3; ++t) {
         h.tick(regs);
         EXPECT_TRUE(h.voices[23].in_use) << "tick " << t;
       }
       h.tick(regs);
       EXPECT_FALSE(h.voices[23].in_use);
       EXPECT_TRUE(h.ports[1].channel_voices[0].held.empty());
     }},
    {"the one-shot values stay when no voice started",
     [](Hsyn& h, test::RecordingRegs& regs) {
       auto& c = h.ports[1].channels[0];
       c.next_pan = 16;
       c.next_bend = 100;
       // Velocity 127 is above the sample's limit of 120, so no voice starts and the pending pan
       // and bend are kept. The next note, at 100, uses them up and resets them to 255 and -1, the
       // values for none.
       h.note_on(1, 0, 60, 0x7F, 255, regs);  // above the sample set's velocities
       EXPECT_EQ(c.next_pan, 16);
       EXPECT_EQ(c.next_bend, 100);
       h.note_on(1, 0, 60, 100, 255, regs);
       EXPECT_EQ(c.next_pan, 255);
       EXPECT_EQ(c.next_bend, -1);
     }},
    {"with every voice busy, a finished voice is reclaimed, else a released one stolen",
     [](Hsyn& h, test::RecordingRegs& regs) {
       for (const std::uint16_t env : {0, 500}) {
         SCOPED_TRACE(env);
         // The second round needs a new synthesizer, and with it the banks and programs again,
         // since the shared setup ran only once.
         h = Hsyn();
         const auto bank = test::synth_bank({test::synth_sample({})});
         for (unsigned p = 1; p < 3; ++p) {
           h.set_bank(p, bank, 0);
           test::select_program(h, p, 0);
         }
         for (std::uint8_t k = 0; k < 48; ++k) h.note_on(1 + k % 2, 0, k, 100, 255, regs);
         // In the second round the recorder still answers with levels from the first, at most 800.
         // That is under the 1000 at which a start is put off, so these notes are not held back.
         h.tick(regs);
         ASSERT_TRUE(h.free[0].empty() && h.free[1].empty());
         const std::uint8_t released = h.ports[1].channel_voices[0].held[3];
         h.note_off(1, 0, h.voices[released].key, 255);
         // Drops the bit set by the note-off just above, so that a bit seen later can only come
         // from the steal.
         h.key_off_bits = {};
         regs.param_answers.clear();
         // Every voice reads as sounding at 800 except the released one, whose level decides the
         // round: 0 means it has finished and is reclaimed, 500 that it still sounds and must be
         // stolen.
         for (std::uint8_t v = 0; v < 48; ++v) regs.param_answers[voice_address(v, spureg::kEnvelopeLevel)] = 800;
         regs.param_answers[voice_address(released, spureg::kEnvelopeLevel)] = env;
         h.note_on(2, 0, 100, 100, 255, regs);
         EXPECT_FALSE(h.reclaim_allowed);
         EXPECT_EQ(h.voices[released].key, 100);
         EXPECT_EQ(h.voices[released].port, 2);
         // Reclaimed voices had finished; a stolen one is still sounding and is keyed off.
         EXPECT_EQ(h.key_off_bits[released / 24], env == 0 ? 0u : 1u << (released % 24));
         EXPECT_EQ(h.ports[1].active_voices, 23);
         h.tick(regs);
         EXPECT_TRUE(h.reclaim_allowed);
       }
     }},
    {"per-voice pan and bend change only the matching voices",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 7, regs);
       h.note_on(1, 0, 64, 100, 8, regs);
       // The first message names key 60 and id 7 and so reaches voice 23 alone. In the second, 7F
       // 7F is the 14-bit value 16383, which is 8191 above the centre of 8192 and gives an offset
       // of 255.
       const std::uint8_t m[] = {0xFD, 0x01, 0x00, 60, 7, 16, 0, 0xFD, 0x02, 0x10, 0, 127, 0x7F, 0x7F};
       h.parse_port(1, m, regs);
       const VoiceParams& a = *h.voices[23].params;
       const VoiceParams& b = *h.voices[47].params;
       // Pan 16 gives (2048 - 128) / 63 = 30 on the right side. The other voice matches neither
       // key nor id and keeps its 128.
       EXPECT_EQ(a.right_factor, (16 * 128 - 128) / 63);
       EXPECT_EQ(b.right_factor, 128);
       EXPECT_EQ(a.bend_offset, 8191 * 256 / 8192);  // every key, every id
       EXPECT_EQ(b.bend_offset, 8191 * 256 / 8192);
       EXPECT_EQ(h.ports[1].channels[0].bend, 0);  // the channel keeps its own
     }},
    {"a per-voice pan past 63 is held at the right edge",
     [](Hsyn& h, test::RecordingRegs& regs) {
       h.note_on(1, 0, 60, 100, 7, regs);
       h.note_on(1, 0, 64, 100, 8, regs);
       // The two pans, 0xA0 and 0x7F, are both past 63 and must end in the same factors. The last
       // check rules out that both messages were simply ignored and left a centred pan.
       const std::uint8_t m[] = {0xFD, 0x01, 0x00, 60, 7, 0xA0, 0, 0xFD, 0x01, 0x00, 64, 8, 0x7F, 0};
       h.parse_port(1, m, regs);
       const VoiceParams& past = *h.voices[23].params;
       const VoiceParams& edge = *h.voices[47].params;
       EXPECT_EQ(past.left_factor, edge.left_factor);
       EXPECT_EQ(past.right_factor, edge.right_factor);
       EXPECT_NE(edge.left_factor, edge.right_factor);
     }},
    {"a channel controller reaches the channel's voices",
     [](Hsyn& h, test::RecordingRegs& regs) {
       test::select_program(h, 1, 1);
       h.note_on(1, 0, 60, 100, 255, regs);
       h.note_on(1, 1, 60, 100, 255, regs);
       ASSERT_TRUE(h.voices[47].params);
       const std::uint16_t before = h.voices[23].params->voice_volume;
       // Controller 7 is MIDI channel volume, sent here to channel 0 only. The voice on channel 1
       // plays the same key on the same port and must keep its volume.
       const std::uint8_t m[] = {0xB0, 7, 64};
       h.parse_port(1, m, regs);
       EXPECT_EQ(h.voices[23].params->voice_volume, before / 2);
       EXPECT_EQ(h.voices[47].params->voice_volume, before);
     }},
    {"all sound off cuts every list and frees the voices",
     [](Hsyn& h, test::RecordingRegs& regs) {
       for (std::uint8_t k : {60, 61, 62}) h.note_on(1, 0, k, 100, 255, regs);
       h.tick(regs);
       h.note_off(1, 0, 61, 255);
       regs.calls.clear();
       h.all_sound_off(1, 0, regs);
       // Two voices are held and one is released, and each gets one parameter write. The calls
       // were cleared first so that the writes of the tick are not counted.
       EXPECT_EQ(regs.of(RegOp::WriteParam).size(), 3u);
       EXPECT_EQ(h.free[0].size() + h.free[1].size(), 48u);
       EXPECT_EQ(h.ports[1].active_voices, 0);
     }},
};

TEST(Hsyn, AllocatesStealsReleasesAndCutsVoices) {
  for (const auto& c : kVoiceCases) {
    SCOPED_TRACE(c.name);
    Hsyn h;
    test::RecordingRegs regs;
    // The velocity limit of 120 is there for the one-shot case, which needs a note that no sample
    // answers; the other cases play at 100.
    const auto bank = test::synth_bank({test::synth_sample({.velocity_high = 120})});
    h.set_bank(0, bank, 0x5020);
    h.set_bank(1, bank, 0x5020);
    test::select_program(h, 0, 0);
    test::select_program(h, 1, 0);
    c.run(h, regs);
  }
}

}  // namespace
}  // namespace tovel::audio
