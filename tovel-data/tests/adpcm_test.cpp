// The SPU ADPCM decoder against blocks worked out by hand, and round trips through the
// test encoder that catch nibble-order and sign faults no single block shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "adpcm_encoder.h"
#include "tovel/data/adpcm.h"

namespace tovel::adpcm {
namespace {

using Block = std::array<std::uint8_t, kBlockBytes>;

// Values fill the block from byte 2. Byte 1, the loop flags, and any byte not listed stay zero, so
// a short list leaves the later samples to the filter alone. At most 14 values fit.
Block block(std::uint8_t header, std::initializer_list<std::uint8_t> values) {
  Block b{};
  b[0] = header;
  std::size_t i = 2;
  for (auto v : values) b[i++] = v;
  return b;
}

TEST(Adpcm, DecodesBlocksWorkedOutByHand) {
  // Byte 2 holds samples 0 (low nibble) and 1 (high nibble), and so on.
  struct Case {
    const char* name;
    Block bytes;
    // Newest sample first. With filter 1 and {1000, 2000} only the 1000 counts: (60 × 1000 + 32)
    // >> 6 = 938.
    History history;
    std::vector<std::int16_t> first;  // the first samples of the 28
    // In the clamping case the sums are 58672, 59391, -2049 and -34689. The first, second and
    // fourth leave the 16-bit range, which makes 3, and each prediction starts from the clamped
    // value.
    int clamped;
  } cases[] = {
      {"filter 0 shift 0: nibbles 1, 7, -8, -1 at full scale",
       block(0x00, {0x71, 0xF8}), {0, 0}, {4096, 28672, -32768, -4096, 0, 0}, 0},
      {"shift 12 leaves the nibble itself", block(0x0C, {0x71, 0xF8}), {0, 0}, {1, 7, -8, -1, 0, 0}, 0},
      {"shift 13 reads as 9", block(0x0D, {0x71, 0xF8}), {0, 0}, {8, 56, -64, -8, 0, 0}, 0},
      {"shift 15 reads as 9", block(0x0F, {0x71, 0xF8}), {0, 0}, {8, 56, -64, -8, 0, 0}, 0},
      {"filter 0 ignores the history", block(0x00, {}), {1000, 2000}, {0, 0, 0, 0}, 0},
      {"filter 1 decays an impulse", block(0x10, {0x01}), {0, 0}, {4096, 3840, 3600, 3375, 3164, 2966}, 0},
      {"filter 1 from a history", block(0x10, {}), {1000, 2000}, {938, 879, 824, 773, 725, 680}, 0},
      {"filter 2, rounding down below zero", block(0x20, {}), {1000, 2000}, {172, -503, -1044, -1467, -1788, -2021}, 0},
      {"filter 3", block(0x30, {}), {1000, 2000}, {-187, -1146, -1594, -1456, -860, -66}, 0},
      {"filter 4", block(0x40, {}), {1000, 2000}, {31, -878, -1703, -2423, -3022, -3489}, 0},
      {"filter 5 reads as 4", block(0x50, {}), {1000, 2000}, {31, -878, -1703, -2423, -3022, -3489}, 0},
      {"filter 15 reads as 4", block(0xF0, {}), {1000, 2000}, {31, -878, -1703, -2423, -3022, -3489}, 0},
      {"clamps at both ends and counts each clamp", block(0x10, {0x77, 0x88}), {32000, 0},
       {32767, 32767, -2049, -32768, -30720, -28800}, 3},
      {"the loop flags do not change the samples", block(0x00, {0x71}), {0, 0}, {4096, 28672, 0}, 0},
  };
  // Set by position, because block() leaves the flag byte zero. The index must follow the loop
  // flags case if cases are added before it or reordered.
  cases[13].bytes[1] = kFlagEnd | kFlagRepeat | kFlagLoopStart;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    History history = c.history;
    std::array<std::int16_t, kBlockSamples> out{};
    EXPECT_EQ(decode_block(c.bytes, history, out), c.clamped);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + std::ptrdiff_t(c.first.size())), c.first);
    // The history left behind is the last two samples of the block, the newest at index 0.
    EXPECT_EQ(history[0], out[27]);
    EXPECT_EQ(history[1], out[26]);
  }
}

// The decoder's formula written out plainly in 64 bits, sample by sample.
int plain_decode(const Block& b, History& h, std::array<std::int16_t, kBlockSamples>& out) {
  // Weights of the last two samples in 64ths. Rows 5 to 15 are zero and never read, since the
  // index below stops at 4.
  static constexpr std::int64_t kC[16][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
  const std::int64_t* c = kC[std::min(b[0] >> 4, 4)];
  // Shifts 13 to 15 act as 9: nibble 1 becomes 4096 >> 9 = 8.
  const int shift = (b[0] & 0x0F) > 12 ? 9 : (b[0] & 0x0F);
  int clamped = 0;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    // Even samples take the low nibble and odd ones the high nibble, so 0x71 gives 1, then 7.
    const int nibble = (b[2 + i / 2] >> (4 * (i % 2))) & 0x0F;
    // Moving the nibble to the top of a 16-bit word puts its sign bit in place: 8 becomes -32768,
    // and the right shift then keeps the sign.
    const std::int64_t scaled = std::int64_t(std::int16_t(nibble << 12)) >> shift;
    // The products need 64 bits, as a history may be any 32-bit value. Adding 32 rounds to
    // nearest, and the shift rounds down: -32188 >> 6 is -503, not -502.
    std::int64_t s = scaled + ((c[0] * h[0] + c[1] * h[1] + 32) >> 6);
    if (s < -32768 || s > 32767) ++clamped;
    s = std::clamp<std::int64_t>(s, -32768, 32767);
    // The clamped sample enters the history, not the raw sum. The right side is built before the
    // assignment, so h[0] there is still the previous sample.
    h = {std::int32_t(s), h[0]};
    out[i] = std::int16_t(s);
  }
  return clamped;
}

TEST(Adpcm, MatchesThePlainFormulaOnRandomBlocksAndHistories) {
  std::mt19937 gen(2024);
  for (int n = 0; n < 20000; ++n) {
    Block b;
    for (auto& x : b) x = std::uint8_t(gen());
    // Mostly the 16-bit histories the decoder leaves, now and then any 32-bit value.
    History h = n % 8 == 0 ? History{std::int32_t(gen()), std::int32_t(gen())}
                           : History{std::int16_t(gen()), std::int16_t(gen())};
    // Copied before decode_block changes h, so both decoders start from the same history.
    History want_h = h;
    std::array<std::int16_t, kBlockSamples> got{}, want{};
    const int want_clamped = plain_decode(b, want_h, want);
    ASSERT_EQ(decode_block(b, h, got), want_clamped) << "block " << n;
    ASSERT_EQ(got, want) << "block " << n;
    ASSERT_EQ(h, want_h) << "block " << n;
  }
}

// Several streams' blocks at once come out as each decoded alone: any number of jobs,
// narrow and wide histories mixed, every filter and shift.
TEST(Adpcm, DecodesSeveralBlocksSideBySideAsOneByOne) {
  std::mt19937 gen(77);
  for (int n = 0; n < 3000; ++n) {
    // From 0 to 19 jobs, so an empty list and counts that fill no even group of lanes are covered
    // too.
    const std::size_t count = gen() % 20;
    std::vector<Block> blocks(count);
    std::vector<History> histories(count), want_histories(count);
    std::vector<std::array<std::int16_t, kBlockSamples>> got(count), want(count);
    // Jobs hold pointers into blocks, histories and got. Those vectors get their full size above
    // and must not grow while jobs is in use.
    std::vector<BlockJob> jobs;
    for (std::size_t k = 0; k < count; ++k) {
      for (auto& x : blocks[k]) x = std::uint8_t(gen());
      histories[k] = gen() % 6 == 0 ? History{std::int32_t(gen()), std::int32_t(gen())}
                                    : History{std::int16_t(gen()), std::int16_t(gen())};
      want_histories[k] = histories[k];
      // The expected result comes from decode_block on a copy of the history, which leaves
      // histories[k] untouched for the job.
      decode_block(blocks[k], want_histories[k], want[k]);
      jobs.push_back({blocks[k].data(), &histories[k], got[k].data()});
    }
    decode_blocks(jobs);
    for (std::size_t k = 0; k < count; ++k) {
      ASSERT_EQ(got[k], want[k]) << "round " << n << ", job " << k << " of " << count;
      ASSERT_EQ(histories[k], want_histories[k]) << "round " << n << ", job " << k << " of " << count;
    }
  }
}

TEST(Adpcm, CarriesHistoryIntoTheNextBlock) {
  // The first block ends on 8192 then 4096; the second predicts from them.
  const Block first = block(0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12});
  const Block second = block(0x20, {});
  History history{};
  std::array<std::int16_t, kBlockSamples> out{};
  decode_block(first, history, out);
  // The last byte, 0x12, gives sample 26 the nibble 2 (8192) and sample 27 the nibble 1 (4096).
  EXPECT_EQ(history, (History{4096, 8192}));
  decode_block(second, history, out);
  // (115 × 4096 - 52 × 8192 + 32) >> 6 = 704. The next sample uses 704 and 4096: (115 × 704 - 52 ×
  // 4096 + 32) >> 6 = -2063.
  EXPECT_EQ(out[0], 704);
  EXPECT_EQ(out[1], -2063);
  EXPECT_EQ(out[2], -4279);
}

TEST(Adpcm, RoundTripsThroughTheTestEncoder) {
  std::vector<std::int16_t> sine(48000 / 10), noise(4800), ramp(28 * 3 + 5);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine[i] = std::int16_t(std::lround(20000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 48000.0)));
  }
  std::mt19937 rng(7);
  // The standard fixes the generator's sequence but not this distribution's, so the noise can
  // differ between standard libraries. The limit below needs room for that.
  std::uniform_int_distribution<int> sample(-12000, 12000);
  for (auto& s : noise) s = std::int16_t(sample(rng));
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(-8000 + int(i) * 150);

  struct Case {
    const char* name;
    const std::vector<std::int16_t>& samples;
    double min_snr_db;
  } cases[] = {
      // Measured: 57.7 dB on the sine, 21.3 dB on white noise (which no filter predicts)
      // and 27.3 dB on the short ramp, whose first block starts from a zero history. A
      // swapped nibble order or a lost sign falls far below each.
      {"a 440 Hz sine", sine, 50.0},
      {"white noise", noise, 18.0},
      {"a ramp with a partial last block", ramp, 24.0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto blocks = test::encode_adpcm(c.samples);
    // The block count rounds up: the ramp's 89 samples take 4 blocks, or 64 bytes.
    EXPECT_EQ(blocks.size(), (c.samples.size() + 27) / 28 * 16);
    const auto back = test::decode_adpcm(blocks);
    EXPECT_GT(test::snr_db(c.samples, back), c.min_snr_db);
  }
}

TEST(Adpcm, TestEncoderSetsTheLoopFlags) {
  // Three full blocks give a first, a middle and a last one. Each is 16 bytes with its flags in
  // byte 1, hence the offsets 1, 17 and 33 below.
  const std::vector<std::int16_t> samples(28 * 3, 1000);
  struct Case {
    test::AdpcmEnd end;
    std::uint8_t first, middle, last;
  } cases[] = {
      {test::AdpcmEnd::None, 0, 0, 0},
      {test::AdpcmEnd::OneShot, 0, 0, kFlagEnd},
      {test::AdpcmEnd::Loop, kFlagLoopStart, 0, kFlagEnd | kFlagRepeat},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.end));
    const auto blocks = test::encode_adpcm(samples, c.end);
    ASSERT_EQ(blocks.size(), 48u);
    EXPECT_EQ(blocks[1], c.first);
    EXPECT_EQ(blocks[17], c.middle);
    EXPECT_EQ(blocks[33], c.last);
  }
}

}  // namespace
}  // namespace tovel::adpcm
