/*
 * Drives the Spu mixer through its register interface and compares frames, envelope levels and end
 * flags with numbers worked out in the tests. The mixer tests mostly share one path: put() copies
 * ADPCM blocks into sound RAM, start_voice() programs a voice and keys it on, run() or
 * mix_sample() advances time, and the voice's state or the mixed frame is then checked. Blocks
 * must be in RAM before key-on, because key-on decodes the first one at once. The two rendering
 * tests repeat the interpolation, envelope and volume arithmetic in integers, so the order of
 * their shifts matters. The last two tests check the register recorders instead of the mixer.
 */
#include "tovel/audio/spu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adpcm_encoder.h"
#include "recording_regs.h"
#include "tovel/data/adpcm.h"
#include "wav_writer.h"

namespace tovel::audio {
namespace {

using Phase = EnvelopePhase;

// A block of 28 samples of one nibble value (filter 0, shift 12: the value itself) with
// the given loop flags.
std::array<std::uint8_t, 16> flat_block(std::uint8_t flags, std::uint8_t nibble = 1) {
  std::array<std::uint8_t, 16> b{};
  // The low nibble of the header byte is the shift and the high nibble the filter. With filter 0
  // no earlier sample feeds into the result, so blocks can be chained in any order and still
  // decode flat.
  b[0] = 0x0C;
  b[1] = flags;
  // Both nibbles of a data byte get the value, since a byte carries two samples: 14 data bytes
  // make the 28. Nibbles are signed, so 8 to 15 would decode as negative levels.
  for (std::size_t k = 2; k < 16; ++k) b[k] = static_cast<std::uint8_t>(nibble | (nibble << 4));
  return b;
}

void put(Spu& spu, std::uint32_t address, std::span<const std::uint8_t> bytes) {
  // The address is a plain offset into RAM with no wrapping or bounds check here, so address plus
  // size must stay inside spu.ram.
  std::memcpy(spu.ram.data() + address, bytes.data(), bytes.size());
}

// Attack +14336 per frame, no decay to speak of, sustain at full level.
constexpr std::uint16_t kFastAdsr1 = 0x00FF, kFlatAdsr2 = 0x0000;

// Voice n of a core set up and keyed on through the registers, the way the sequencer
// does it.
void start_voice(Spu& spu, unsigned core, unsigned n, std::uint32_t start, std::uint16_t pitch,
                 std::uint16_t adsr1 = kFastAdsr1, std::uint16_t adsr2 = kFlatAdsr2) {
  // 0x3FFF is the largest positive register volume. It becomes the factor 0x7FFE, just under
  // unity, which is why expected values elsewhere in these tests come out slightly below the
  // input.
  spu.write_param(spu_address(core, n, spureg::kVolumeLeft), 0x3FFF);
  spu.write_param(spu_address(core, n, spureg::kVolumeRight), 0x3FFF);
  spu.write_param(spu_address(core, n, spureg::kPitch), pitch);
  spu.write_param(spu_address(core, n, spureg::kAdsr1), adsr1);
  spu.write_param(spu_address(core, n, spureg::kAdsr2), adsr2);
  // The start address has to be written before the key-on, because key-on copies it into the
  // voice's playing address and loop address and decodes from there.
  spu.write_address(spu_address(core, n, spureg::kStartAddress), start);
  // Key-on is a register of the core, with one bit per voice, so it is addressed as voice 0 and
  // the voice number goes into the bit. Writing 1 << n leaves the other voices alone.
  spu.write_bits(spu_address(core, 0, spureg::kKeyOn), 1u << n);
}

void run(Spu& spu, int frames) {
  for (int f = 0; f < frames; ++f) spu.mix_sample(0, 0);
}

TEST(GaussianTable, HasTheConsolesAnchorsAndSumsToUnity) {
  const auto& g = kGaussianTable;
  for (std::size_t k = 0; k + 1 < g.size(); ++k) ASSERT_LE(g[k], g[k + 1]) << "at " << k;
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(g[k], -1) << k;
  for (std::size_t k = 16; k < 23; ++k) EXPECT_EQ(g[k], 0) << k;
  // One weight out of every 32, so anchors[1] is g[32] and anchors[15] is g[480].
  const std::int16_t anchors[16] = {-1,   3,    39,    156,   424,   935,   1789,  3079,
                                    4871, 7170, 9901, 12905, 15948, 18746, 21004, 22467};
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(g[32 * k], anchors[k]) << 32 * k;
  EXPECT_EQ(g[255], 4807);
  EXPECT_EQ(g[511], 22963);
  // Between the anchors the weights are the console's too, not a curve through them:
  // a few of them, then every entry at once.
  struct Entry {
    std::size_t at;
    std::int16_t weight;
  } kBetween[] = {{23, 1}, {100, 179}, {200, 2067}, {270, 5817}, {300, 8150}, {400, 17396}, {500, 22897}};
  for (const Entry& e : kBetween) EXPECT_EQ(g[e.at], e.weight) << e.at;
  std::uint64_t hash = 1469598103934665603ull;
  // Xor followed by multiply makes the hash depend on the order of the entries as well as their
  // values. The cast to 16 bits keeps the -1 weights as 0xFFFF; without it they would sign-extend
  // over the whole 64-bit hash.
  for (const std::int16_t w : g) hash = (hash ^ static_cast<std::uint16_t>(w)) * 1099511628211ull;
  EXPECT_EQ(hash, 5195938500465158581ull);
  for (int i = 0; i < 256; ++i) {
    // These are the four weights that one output sample uses at phase i. At phase 0 they are 4807
    // + 22963 + 4871 - 1 = 32640, a little under 32768, so a constant input comes out very
    // slightly quieter and the sum cannot overflow 16 bits through gain.
    const int sum = g[255 - i] + g[511 - i] + g[256 + i] + g[i];
    EXPECT_GE(sum, 32639) << "phase " << i;
    EXPECT_LE(sum, 32641) << "phase " << i;
  }
}

TEST(Spu, VolumeFactorsTurnRegistersIntoSignedGains) {
  struct Case {
    std::uint16_t reg;
    std::int32_t factor;
  } kCases[] = {{0x0000, 0}, {0x3FFF, 0x7FFE}, {0x2000, 0x4000}, {0x4000, -0x8000},
                {0x7FFF, -2}, {0x8000, 0x7FFF}, {0xFFFF, 0x7FFF}};
  // With bit 15 clear the low 15 bits are doubled and read as signed: 0x3FFF gives 0x7FFE, 0x4000
  // gives -0x8000 and 0x7FFF gives 0xFFFE, which is -2. With bit 15 set the factor is 0x7FFF
  // whatever the other bits hold.
  for (const auto& c : kCases) EXPECT_EQ(volume_factor(c.reg), c.factor) << std::hex << c.reg;
}

TEST(Spu, StartsInItsCreationState) {
  auto spu = std::make_unique<Spu>();
  EXPECT_EQ(spu->ram.size(), kSpuRamBytes);
  EXPECT_EQ(spu->master_volume_left, 0x3FFF);
  EXPECT_EQ(spu->input_volume_right, 0x7FFF);
  EXPECT_EQ(spu->core1_input_volume_left, 0x3FFF);
  EXPECT_EQ(spu->reverb_mode, 1);
  for (const auto& v : spu->voices) EXPECT_EQ(v.phase, Phase::Off);
  EXPECT_EQ(spu->reverb[1].regs, kReverbPreset);
  // Silence in, silence out, whatever the reverb does.
  for (int f = 0; f < 100; ++f) ASSERT_EQ(spu->mix_sample(0, 0), StereoFrame{});
}

// The behaviours a player hears at the edges, each built through register writes.
TEST(Spu, EdgeCases) {
  // Each check gets a newly built Spu from the loop below, so a case may leave voices playing or
  // volumes changed without affecting the next one.
  struct Case {
    const char* name;
    std::function<void(Spu&)> check;
  } kCases[] = {
      {"a pitch above 0x4000 plays as 0x4000",
       [](Spu& spu) {
         start_voice(spu, 0, 2, 0x1000, 0x7000);
         run(spu, 1);
         // The counter has 12 fraction bits, so 0x4000 is four samples in one frame. The cap
         // applies while playing; the register itself still reads back as 0x7000.
         EXPECT_EQ(spu.voices[2].pitch_counter, 0x4000u);
         EXPECT_EQ(spu.read_param(spu_address(0, 2, spureg::kPitch)), 0x7000);
       }},
      {"pitch 0 holds the position while the envelope runs",
       [](Spu& spu) {
         start_voice(spu, 0, 0, 0x1000, 0, 0x0000);
         run(spu, 2);
         EXPECT_EQ(spu.voices[0].pitch_counter, 0u);
         EXPECT_EQ(spu.voices[0].address, 0x1000u);
         // Attack shift 0 with step 0 adds 14336 a frame, so two frames give 28672. The envelope
         // is clocked by frames, not by the sample position.
         EXPECT_EQ(spu.read_param(spu_address(0, 0, spureg::kEnvelopeLevel)), 28672);
       }},
      {"a one-block one-shot sample plays 28 frames, then ends at level 0",
       [](Spu& spu) {
         put(spu, 0x2000, flat_block(adpcm::kFlagEnd));
         start_voice(spu, 1, 5, 0x2000, 0x1000);
         // At pitch 0x1000 one frame consumes one sample. After 27 frames the block is not used
         // up, so neither the phase nor the end flag has changed yet.
         run(spu, 27);
         EXPECT_NE(spu.voices[29].phase, Phase::Off);
         EXPECT_EQ(spu.end_flags(1), 0u);
         run(spu, 1);
         // Voices are numbered across both cores, 24 to a core, so voice 5 of core 1 is index 24 +
         // 5 = 29. The end-flag register is per core and uses bit 5.
         EXPECT_EQ(spu.voices[29].phase, Phase::Off);
         EXPECT_EQ(spu.voices[29].env_level, 0);
         EXPECT_EQ(spu.read_bits(spu_address(1, 0, spureg::kEndFlags)), 1u << 5);
         // The flag stays until the next key-on, and a write to its register is ignored.
         spu.write_bits(spu_address(1, 0, spureg::kEndFlags), 0);
         run(spu, 10);
         EXPECT_EQ(spu.end_flags(1), 1u << 5);
         EXPECT_EQ(spu.end_flags(0), 0u);
         // Key-on clears the end flag of the voice it starts, with no frame needed in between.
         spu.write_bits(spu_address(1, 0, spureg::kKeyOn), 1u << 5);
         EXPECT_EQ(spu.end_flags(1), 0u);
       }},
      {"loop end with repeat jumps to the loop start a later block set",
       [](Spu& spu) {
         put(spu, 0x3000, flat_block(0));
         put(spu, 0x3010, flat_block(adpcm::kFlagLoopStart));
         put(spu, 0x3020, flat_block(adpcm::kFlagEnd | adpcm::kFlagRepeat));
         start_voice(spu, 0, 7, 0x3000, 0x1000);
         // Key-on makes the start address the loop address too. A sample whose blocks carry no
         // loop-start flag therefore repeats from its beginning.
         EXPECT_EQ(spu.voices[7].loop_address, 0x3000u);
         run(spu, 28);
         // The loop-start flag takes effect when its block is entered: frame 28 uses up the first
         // block and moves on to 0x3010.
         EXPECT_EQ(spu.voices[7].loop_address, 0x3010u);
         // Another 56 frames use up the second and third blocks. The third block's flags then send
         // the voice back to 0x3010 instead of 0x3000, and the end flag is raised even though the
         // voice goes on playing.
         run(spu, 56);
         EXPECT_EQ(spu.voices[7].address, 0x3010u);
         EXPECT_EQ(spu.voices[7].end_flag, 1);
         EXPECT_NE(spu.voices[7].phase, Phase::Off);
       }},
      {"key-off of an Off voice changes nothing",
       [](Spu& spu) {
         // All 24 voice bits of core 0. An Off voice must not enter Release.
         spu.write_bits(spu_address(0, 0, spureg::kKeyOff), 0xFFFFFF);
         for (const auto& v : spu.voices) EXPECT_EQ(v.phase, Phase::Off);
       }},
      {"key-on of a playing voice restarts it at level 0",
       [](Spu& spu) {
         put(spu, 0x1000, flat_block(0));
         start_voice(spu, 0, 3, 0x1000, 0x1000);
         run(spu, 40);
         EXPECT_GT(spu.voices[3].env_level, 0);
         spu.write_bits(spu_address(0, 0, spureg::kKeyOn), 1u << 3);
         EXPECT_EQ(spu.voices[3].env_level, 0);
         EXPECT_EQ(spu.voices[3].address, 0x1000u);
         EXPECT_EQ(spu.voices[3].pitch_counter, 0u);
         EXPECT_EQ(spu.voices[3].phase, Phase::Attack);
       }},
      {"a master-volume write on core 0 is ignored, on core 1 it takes effect at once",
       [](Spu& spu) {
         spu.reverb_mode = 0;
         // The input volume is a plain gain in which 0x8000 is exactly 1.0. It is not decoded like
         // a voice or master volume, where 0x8000 would give 0x7FFF.
         spu.input_volume_left = spu.input_volume_right = 0x8000;
         // 1000 through unity, then core 1's input (0x7FFE) and the master (0x7FFE).
         EXPECT_EQ(spu.mix_sample(1000, -1000), (StereoFrame{998, -1000}));
         // This bit marks an address as a core register. It is or-ed onto the address that
         // spu_address() builds.
         const std::uint16_t master = spureg::kCoreRegister;
         spu.write_param(spu_address(0, 0, spureg::kMasterLeft) | master, 0);
         EXPECT_EQ(spu.master_volume_left, 0x3FFF);
         EXPECT_EQ(spu.mix_sample(1000, -1000), (StereoFrame{998, -1000}));
         spu.write_param(spu_address(1, 0, spureg::kMasterLeft) | master, 0);
         spu.write_param(spu_address(1, 0, spureg::kMasterRight) | master, 0x4000);
         // Master 0x4000 is the factor -0x8000, an exact inversion, so the right side's -1000
         // comes out as 1000.
         EXPECT_EQ(spu.mix_sample(1000, -1000), (StereoFrame{0, 1000}));
         // Core registers never reach a voice, and are not readable.
         EXPECT_EQ(spu.voices[24].volume_left, 0);
         EXPECT_EQ(spu.read_param(spu_address(1, 0, spureg::kMasterLeft) | master), 0);
       }},
      {"reverb mode 0 throws the wet sends away and leaves both units as they were",
       [](Spu& spu) {
         put(spu, 0x1000, flat_block(0, 7));
         start_voice(spu, 0, 0, 0x1000, 0x1000);
         // The voice is sent to the wet bus and not to the dry one, so its sound could reach the
         // output through the reverb alone.
         spu.write_bits(spu_address(0, 0, spureg::kWetLeft), 1);
         spu.set_reverb_mode(0);
         for (int f = 0; f < 50; ++f) ASSERT_EQ(spu.mix_sample(0, 0), StereoFrame{});
         EXPECT_EQ(spu.reverb[0].position, 0u);
         EXPECT_EQ(spu.reverb[0].phase, 0);
         EXPECT_EQ(spu.reverb[1].position, 0u);
       }},
      {"reverb mode 2 runs core 0's unit only",
       [](Spu& spu) {
         spu.set_reverb_mode(2);
         run(spu, 10);
         // Ten frames move the unit by five positions, since a reverb unit advances once every two
         // frames.
         EXPECT_EQ(spu.reverb[0].position, 5u);
         EXPECT_EQ(spu.reverb[1].position, 0u);
       }},
      {"an attack rate of 0x7F never moves the level",
       [](Spu& spu) {
         // End with Repeat makes the single block loop on itself. Without Repeat the voice would
         // be Off after 28 frames, long before the 5000 frames are over.
         put(spu, 0x1000, flat_block(adpcm::kFlagEnd | adpcm::kFlagRepeat));
         // The two halves combine to 0xFFFF: attack rate 0x7F with the exponential bit set.
         start_voice(spu, 0, 0, 0x1000, 0x1000, 0x7F00 | 0x80FF);
         run(spu, 5000);
         EXPECT_EQ(spu.voices[0].env_level, 0);
         EXPECT_EQ(spu.voices[0].phase, Phase::Attack);
       }},
      {"a sustain rate of 0x7F never moves the level",
       [](Spu& spu) {
         put(spu, 0x1000, flat_block(adpcm::kFlagEnd | adpcm::kFlagRepeat));
         start_voice(spu, 0, 0, 0x1000, 0x1000, kFastAdsr1, 0x4000 | 0x1FC0);  // decreasing
         // Three frames of attack reach 0x7FFF and the fourth passes through Decay, since the
         // sustain level is already at the top. Only after that does the sustain rate apply.
         run(spu, 4);
         ASSERT_EQ(spu.voices[0].phase, Phase::Sustain);
         const std::int32_t level = spu.voices[0].env_level;
         run(spu, 5000);
         EXPECT_EQ(spu.voices[0].env_level, level);
       }},
      {"a release shift of 31 still moves the level, slowly",
       [](Spu& spu) {
         put(spu, 0x1000, flat_block(adpcm::kFlagEnd | adpcm::kFlagRepeat));
         start_voice(spu, 0, 0, 0x1000, 0x1000, kFastAdsr1, 0x001F);
         run(spu, 3);
         spu.write_bits(spu_address(0, 0, spureg::kKeyOff), 1);
         EXPECT_EQ(spu.voices[0].phase, Phase::Release);
         // At shift 31 a step comes once in 0x8000 frames. After 0x7FFF frames the level is
         // untouched, and the next frame takes off 8. An attack or sustain rate of 0x7F, in
         // contrast, has no step at all.
         run(spu, 0x7FFF);
         EXPECT_EQ(spu.voices[0].env_level, 0x7FFF);
         run(spu, 1);
         EXPECT_EQ(spu.voices[0].env_level, 0x7FFF - 8);
       }},
      {"voice numbers past 23 address voice 23, unknown registers read 0",
       [](Spu& spu) {
         // Voice 30 is limited to 23, so on core 1 the write lands in voices[24 + 23]. It does not
         // spill over into another voice or core.
         spu.write_param(spu_address(1, 30, spureg::kPitch), 0x1234);
         EXPECT_EQ(spu.voices[47].pitch, 0x1234);
         EXPECT_EQ(spu.read_param(spu_address(1, 23, spureg::kPitch)), 0x1234);
         spu.write_param(spu_address(1, 23, 0x07), 0x5555);
         EXPECT_EQ(spu.read_param(spu_address(1, 23, 0x07)), 0);
         EXPECT_EQ(spu.read_bits(spu_address(1, 0, spureg::kKeyOn)), 0u);
         // 0x22 is not the start-address register, so the write is dropped and the start address
         // keeps its 0.
         spu.write_address(spu_address(1, 23, 0x22), 0x1000);
         EXPECT_EQ(spu.voices[47].start_address, 0u);
       }},
      {"addresses past the RAM wrap into it",
       [](Spu& spu) {
         put(spu, 0x10, flat_block(adpcm::kFlagEnd, 3));
         // 0xFFE00010 lies 0x10 past a multiple of 2 MiB and so refers to the block at 0x10. No
         // frame is run: key-on alone has decoded it. The first three entries of samples are the
         // history from before the block, so index 3 is its first sample.
         start_voice(spu, 0, 0, 0xFFE00010, 0x1000);
         EXPECT_EQ(spu.voices[0].samples[3], 3);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto spu = std::make_unique<Spu>();
    c.check(*spu);
  }
}

TEST(Spu, EnvelopesStepAsComputedByHand) {
  // Each case keys voice 0 on over a silent repeating block and reads the level after
  // every frame.
  struct Case {
    const char* name;
    std::uint16_t adsr1, adsr2;
    // The key-off is written before the frame with this index is mixed, so levels[3] is the first
    // level after a key-off at 3. With -1 no index matches and the voice is held.
    int key_off_after;  // frames, or -1
    // Worked steps: linear attack adds 7 << 11 = 14336 at shift 0 and 7 every second frame at
    // shift 12. Linear release takes off 8 << 11 = 16384 at shift 0, so 0x7FFF goes to 0x3FFF,
    // then to 0 and Off. Exponential steps at shift 0 halve the level. Decay uses one frame even
    // when the level is already at the threshold, so a decreasing sustain first shows in the fifth
    // level.
    std::vector<std::int32_t> levels;
    Phase final_phase;
  } kCases[] = {
      {"attack shift 0, step 0: +14336 a frame, Decay after three", 0x00FF, 0, -1,
       {14336, 28672, 0x7FFF, 0x7FFF}, Phase::Sustain},
      {"attack shift 12 ticks every other frame", 0x30FF, 0, -1, {0, 7, 7, 14, 14, 21}, Phase::Attack},
      // Decay shift 0 halves the level each frame (rounded down) until it is at or below
      // (1 << 11) + 0x800.
      {"decay to the sustain threshold", 0x0001, 0, -1, {14336, 28672, 0x7FFF, 16383, 8191, 4095},
       Phase::Sustain},
      {"linear release: -8 a frame at shift 11", 0x00FF, 0x000B, 3, {14336, 28672, 0x7FFF, 0x7FF7, 0x7FEF},
       Phase::Release},
      {"exponential release at shift 0 halves the level", 0x00FF, 0x0020, 3, {14336, 28672, 0x7FFF, 16383, 8191, 4095},
       Phase::Release},
      {"release at shift 0 reaches Off", 0x00FF, 0x0000, 3, {14336, 28672, 0x7FFF, 0x3FFF, 0, 0}, Phase::Off},
      {"linear decreasing sustain at shift 11", 0x00FF, 0x4B00, -1, {14336, 28672, 0x7FFF, 0x7FFF, 0x7FFF - 8, 0x7FFF - 16},
       Phase::Sustain},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto spu = std::make_unique<Spu>();
    put(*spu, 0x1000, flat_block(adpcm::kFlagEnd | adpcm::kFlagRepeat, 0));
    start_voice(*spu, 0, 0, 0x1000, 0x1000, c.adsr1, c.adsr2);
    for (std::size_t f = 0; f < c.levels.size(); ++f) {
      if (int(f) == c.key_off_after) spu->write_bits(spu_address(0, 0, spureg::kKeyOff), 1);
      spu->mix_sample(0, 0);
      EXPECT_EQ(spu->voices[0].env_level, c.levels[f]) << "after frame " << f;
    }
    EXPECT_EQ(spu->voices[0].phase, c.final_phase);
  }
}

TEST(Spu, PlaysAnEncodedSampleAsComputedByHand) {
  // A falling-then-rising shape over two blocks, encoded and copied into sound RAM.
  std::vector<std::int16_t> shape(56);
  for (std::size_t k = 0; k < shape.size(); ++k)
    shape[k] = static_cast<std::int16_t>(k < 28 ? 9000 - int(k) * 700 : -10600 + int(k - 28) * 500);
  const auto blocks = test::encode_adpcm(shape, test::AdpcmEnd::Loop);
  // ADPCM loses detail, so the expected output is built from the decoded blocks and not from the
  // original shape.
  const auto decoded = test::decode_adpcm(blocks);

  auto spu = std::make_unique<Spu>();
  put(*spu, 0x4000, blocks);
  spu->set_reverb_mode(0);
  // Core 0's voices pass through core 1's input volume and then the master volume. Both decode
  // 0x8000 to the factor 0x7FFF, which is why through() multiplies twice.
  spu->core1_input_volume_left = spu->core1_input_volume_right = 0x8000;
  spu->master_volume_left = spu->master_volume_right = 0x8000;
  start_voice(*spu, 0, 3, 0x4000, 0x0800);
  spu->write_param(spu_address(0, 3, spureg::kVolumeRight), 0x2000);
  spu->write_bits(spu_address(0, 0, spureg::kDryLeft), 1u << 3);
  spu->write_bits(spu_address(0, 0, spureg::kDryRight), 1u << 3);

  // Half speed: the 28 samples of the first block last 56 frames, every odd frame
  // halfway between two samples.
  std::array<std::int32_t, 31> s{};
  // The first three entries stay 0 for the silence before the sample. With 28 decoded samples
  // after them, the last frame's highest tap, s[27 + 3], is the end of the array.
  for (std::size_t k = 0; k < 28; ++k) s[3 + k] = decoded[k];
  const auto& g = kGaussianTable;
  std::vector<StereoFrame> frames;
  for (std::uint32_t n = 0; n < 56; ++n) {
    // The top bits of the counter choose the sample and bits 4 to 11 the table phase. Frame 1 is
    // at 0x800, giving j = 0 and phase 128; frame 2 is at 0x1000, giving j = 1 and phase 0.
    const std::uint32_t counter = n * 0x800, j = counter >> 12, i = (counter >> 4) & 0xFF;
    // Each product is shifted down before the sum. Adding first and shifting once would round
    // differently and miss the expected value by a unit or more on some frames.
    const std::int32_t interp = ((s[j] * g[255 - i]) >> 15) + ((s[j + 1] * g[511 - i]) >> 15) +
                                ((s[j + 2] * g[256 + i]) >> 15) + ((s[j + 3] * g[i]) >> 15);
    // A frame is mixed with the level from before its own envelope step: frame 0 is silent, frame
    // 1 uses 14336, and from frame 3 on the level is held at 0x7FFF.
    const std::int32_t env = std::min<std::int32_t>(14336 * std::int32_t(n), 0x7FFF);
    const std::int32_t v = (interp * env) >> 15;
    const std::int32_t left = (v * 0x7FFE) >> 15, right = (v * 0x4000) >> 15;
    const auto through = [](std::int32_t x) { return ((((x * 0x7FFF) >> 15)) * 0x7FFF) >> 15; };
    const StereoFrame got = spu->mix_sample(0, 0);
    frames.push_back(got);
    ASSERT_EQ(got, (StereoFrame{std::int16_t(through(left)), std::int16_t(through(right))})) << "frame " << n;
  }
  EXPECT_EQ(spu->voices[3].address, 0x4010u);  // the last frame moved on to the second block
  // The rest of the loop, several times over, for a person to listen to.
  for (int n = 0; n < 48000; ++n) frames.push_back(spu->mix_sample(0, 0));
  EXPECT_TRUE(test::write_wav(std::string(TOVEL_TEST_TMP) + "/spu_encoded_voice.wav", frames));
}

// The interpolation of a whole voice against the formula worked in the test: a loud,
// busy sample decoded once into one long run, each frame's four neighbours and their
// weights taken straight from the table, at pitches that land on every phase, cross
// blocks in the middle of a frame's step, and hit the four-sample cap.
TEST(Spu, RendersAVoiceAtEachPitchAsTheTableGives) {
  std::vector<std::int16_t> noise(28 * 48);
  std::uint32_t seed = 0x1234567;
  // A fixed seed makes the noise the same on every run. The assignment inside the cast carries the
  // seed forward, and the upper 16 bits become the sample.
  for (auto& x : noise) x = static_cast<std::int16_t>((seed = seed * 1664525u + 1013904223u) >> 16);
  const auto blocks = test::encode_adpcm(noise, test::AdpcmEnd::None);
  const auto decoded = test::decode_adpcm(blocks);
  // Sample k of the run, with the silence before the first block a key-on starts from.
  const auto at = [&](std::int64_t k) -> std::int32_t { return k < 0 ? 0 : decoded.at(std::size_t(k)); };
  const auto& g = kGaussianTable;

  struct Case {
    const char* name;
    std::uint16_t pitch;
    std::uint16_t volume;
  } kCases[] = {
      {"a sixteenth of the rate", 0x0100, 0x3FFF},     {"an odd step through every phase", 0x0123, 0x3FFF},
      {"the normal rate", 0x1000, 0x2000},             {"just under the normal rate", 0x0FFF, 0x3FFF},
      {"a third faster", 0x1555, 0x1234},              {"an inverted volume", 0x2AAB, 0x4000},
      {"just under the cap", 0x3FFF, 0x3FFF},          {"the cap", 0x4000, 0x3FFF},
      {"past the cap plays as the cap", 0x7000, 0x3FFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto spu = std::make_unique<Spu>();
    put(*spu, 0x8000, blocks);
    spu->set_reverb_mode(0);
    spu->master_volume_left = spu->master_volume_right = 0x8000;
    start_voice(*spu, 1, 9, 0x8000, c.pitch);
    // Only the left volume is replaced. The right stays at start_voice()'s 0x3FFF, hence the fixed
    // factor 0x7FFE in the expected right side.
    spu->write_param(spu_address(1, 9, spureg::kVolumeLeft), c.volume);
    spu->write_bits(spu_address(1, 0, spureg::kDryLeft), 1u << 9);
    spu->write_bits(spu_address(1, 0, spureg::kDryRight), 1u << 9);
    const std::int32_t left_factor = volume_factor(c.volume);

    const std::uint64_t step = std::min<std::uint16_t>(c.pitch, 0x4000);
    std::uint64_t position = 0;  // in 1/4096 samples from the first sample of the run
    // At the cap the 300 frames reach sample 299 x 4 = 1196, inside the 1344 of the run, so no
    // case gets to the end of the blocks.
    for (std::uint32_t n = 0; n < 300 && (position >> 12) < decoded.size(); ++n, position += step) {
      // The window's four taps end at the sample under the position: the block's first
      // taps reach three samples back, into the block before.
      const std::int64_t j = std::int64_t(position >> 12) - 3;
      // The low four bits of the position do not select a weight but still accumulate. With pitch
      // 0x0123 they carry into the phase over later frames.
      const std::uint32_t i = (position >> 4) & 0xFF;
      const std::int32_t interp = ((at(j) * g[255 - i]) >> 15) + ((at(j + 1) * g[511 - i]) >> 15) +
                                  ((at(j + 2) * g[256 + i]) >> 15) + ((at(j + 3) * g[i]) >> 15);
      const std::int32_t env = std::min<std::int32_t>(14336 * std::int32_t(n), 0x7FFF);
      const std::int32_t v = (interp * env) >> 15;
      const std::int32_t left = (v * left_factor) >> 15, right = (v * 0x7FFE) >> 15;
      // Core 1's voices meet only its master volume on the way out.
      const auto through = [](std::int32_t x) { return (x * 0x7FFF) >> 15; };
      ASSERT_EQ(spu->mix_sample(0, 0), (StereoFrame{std::int16_t(through(left)), std::int16_t(through(right))}))
          << "frame " << n << " at sample " << (position >> 12) << " phase " << i;
    }
  }
}

TEST(Spu, RegisterRecorderKeepsEveryWriteAndTheLastValue) {
  RegisterRecorder rec;
  SpuRegs& regs = rec;
  // Both writes go to the same register. The list of writes keeps the two in order, while the map
  // of values holds only the later 0x0800.
  regs.write_param(0x0203, 0x1000);
  regs.write_param(0x0203, 0x0800);
  regs.write_param(0x0001, 0x3FFF);
  regs.write_bits(spu_address(0, 0, spureg::kKeyOn), 1);
  EXPECT_EQ(rec.writes, (std::vector<RegisterRecorder::Write>{{'p', 0x0203, 0x1000}, {'p', 0x0203, 0x0800},
                                                              {'p', 0x0001, 0x3FFF}}));
  EXPECT_EQ(rec.values.size(), 2u);
  // The map's key puts the kind of write, 'p', above the 16-bit address. The write_bits call above
  // adds nothing to either container, and read_param answers 0 instead of the recorded value.
  EXPECT_EQ(rec.values.at((std::uint32_t{'p'} << 16) | 0x0203), 0x0800);
  EXPECT_EQ(regs.read_param(0x0203), 0);
}

TEST(Spu, RecordingFakeLogsEveryCallInOrder) {
  test::RecordingRegs regs;
  // Answers are set before the calls, keyed by address. A read returns the prepared value and logs
  // it with the call, so reads and writes share one ordered list.
  regs.param_answers[spu_address(0, 1, spureg::kEnvelopeLevel)] = 0x1234;
  regs.bits_answers[spu_address(1, 0, spureg::kEndFlags)] = 0x10;
  SpuRegs& r = regs;
  r.write_param(spu_address(0, 1, spureg::kPitch), 0x1000);
  EXPECT_EQ(r.read_param(spu_address(0, 1, spureg::kEnvelopeLevel)), 0x1234);
  r.write_bits(spu_address(0, 0, spureg::kKeyOn), 2);
  EXPECT_EQ(r.read_bits(spu_address(1, 0, spureg::kEndFlags)), 0x10u);
  r.write_address(spu_address(0, 1, spureg::kStartAddress), 0x5000);
  r.write_core_attr(spu_address(0, 0, 8), 63);
  using test::RegCall;
  using test::RegOp;
  // The literal addresses show the packing: register number in the high byte, voice number times
  // two below it, and the core in bit 0. Register 2 of voice 1 on core 0 is 0x0202, and register
  // 0x17 on core 1 is 0x1701.
  const std::vector<RegCall> want{{RegOp::WriteParam, 0x0202, 0x1000}, {RegOp::ReadParam, 0x0502, 0x1234},
                                  {RegOp::WriteBits, 0x1500, 2},       {RegOp::ReadBits, 0x1701, 0x10},
                                  {RegOp::WriteAddress, 0x2002, 0x5000}, {RegOp::WriteCoreAttr, 0x0800, 63}};
  EXPECT_EQ(regs.calls, want);
  EXPECT_EQ(regs.of(RegOp::WriteBits).size(), 1u);
  EXPECT_EQ(test::describe(regs.calls[0]), "write_param(0x0202, 0x1000)");
}

}  // namespace
}  // namespace tovel::audio
