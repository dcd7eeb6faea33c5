// Sound-bank headers and sequence blocks, from files the test-side writers build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bank_builder.h"
#include "sq_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/scei.h"

namespace tovel {
namespace {

using test::Bytes;

std::shared_ptr<const SceiBank> parse_bank_ok(const Bytes& bytes) {
  auto bank = SceiBank::parse(bytes);
  if (!bank) {
    ADD_FAILURE() << bank.error().display();
    return std::make_shared<SceiBank>();
  }
  return *bank;
}

Bytes pattern(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(first + i);
  return b;
}

TEST(SceiBank, ReadsEveryListWithAbsentRecords) {
  const SplitBlock low{.sample_set = 0, .key_low = 0, .key_high = 59, .volume = 100};
  const SplitBlock high{.sample_set = 1, .key_low = 0x80 | 60, .crossfade_key = 64, .key_high = 127, .pan = -20};
  const SplitBlock top{.sample_set = 2, .key_low = 100, .key_high = 127, .bend_low = 2, .bend_high = 12};
  test::BankSpec desc;
  desc.programs = {BankProgram{.volume = 127, .pan = -64, .split_blocks = {low, high, top}}, std::nullopt,
                   BankProgram{.transpose = -12, .attribute = 1}};
  desc.sample_sets = {std::nullopt,
                      SampleSet{.velocity_curve = 2, .velocity_low = 0, .velocity_high = 127, .samples = {0, 2}},
                      SampleSet{.velocity_low = 1, .velocity_high = 64, .samples = {}},
                      SampleSet{.samples = {1}}};
  desc.samples = {BankSample{.vag = 0, .base_note = 60, .envelope1 = 0x80FF, .envelope2 = 0x5FC0},
                  std::nullopt,
                  // A VAG index past the last record: the synthesizer plays noise for it.
                  BankSample{.vag = 7, .group = 3, .spu_attribute = 0x2F}};
  desc.vags = {VagInfo{.offset = 0, .sample_rate = 44100, .loop = true}, std::nullopt,
               VagInfo{.offset = kNoVagOffset, .sample_rate = 22050}};
  desc.body_size = 0x12340;

  const auto written = test::write_bank(desc);
  const auto bank = parse_bank_ok(written.bytes);
  ASSERT_EQ(bank->programs.size(), 3u);
  EXPECT_EQ(bank->programs[0], test::as_written(*desc.programs[0]));
  EXPECT_EQ(bank->programs[1], std::nullopt);
  EXPECT_EQ(bank->programs[2], test::as_written(*desc.programs[2]));
  EXPECT_EQ(bank->programs[0]->split_blocks, (std::vector{low, high, top}));
  ASSERT_EQ(bank->sample_sets.size(), 4u);
  EXPECT_EQ(bank->sample_sets[0], std::nullopt);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(bank->sample_sets[i], test::as_written(*desc.sample_sets[i])) << i;
  EXPECT_EQ(bank->samples, desc.samples);
  EXPECT_EQ(bank->vags, desc.vags);
  EXPECT_EQ(bank->body_size, 0x12340u);
  EXPECT_EQ(le::u32(written.bytes.data() + 32), 0x12340u);  // where the bank table finds it
  EXPECT_EQ(bank->header_size, written.bytes.size());
}

TEST(SceiBank, EmptyListsAndChunksWithoutRecords) {
  auto written = test::write_bank(test::BankSpec{.vags = {VagInfo{}}});
  EXPECT_EQ(written.prog, test::kNoRecord);
  auto bank = parse_bank_ok(written.bytes);
  EXPECT_TRUE(bank->programs.empty());
  EXPECT_TRUE(bank->samples.empty());
  EXPECT_EQ(bank->vags.size(), 1u);
  // A chunk whose highest record number is -1 holds no records.
  le::store32(written.bytes.data() + written.vagi + 12, 0xFFFFFFFF);
  EXPECT_TRUE(parse_bank_ok(written.bytes)->vags.empty());
}

TEST(SceiBank, ReadsEveryFieldAtItsByte) {
  // Each record byte holds its own distinct value, so a field read from the wrong byte
  // or with the wrong sign or width shows.
  Bytes program = pattern(36, 0xC0);
  le::store32(program.data(), 36);
  program[4] = 1;
  program[5] = 20;
  const Bytes split = pattern(20, 0x80);
  program.insert(program.end(), split.begin(), split.end());
  test::RawBank raw{.programs = {program},
                    .sample_sets = {Bytes{0x0F, 0x10, 0x7F, 2, 0x34, 0x12, 0xFF, 0xFF}},
                    .samples = {pattern(42, 0xA0)},
                    .vags = {Bytes{0x78, 0x56, 0x34, 0x12, 0x44, 0xAC, 0x02, 0x99},
                             Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}};
  const auto bank = parse_bank_ok(test::write_bank(raw).bytes);

  const BankProgram want_program{
      .split_offset = 36, .split_count = 1, .split_size = 20,
      .volume = 0xC6, .pan = std::int8_t(0xC7), .transpose = std::int8_t(0xC8), .detune = std::int8_t(0xC9),
      .key_follow_pan = std::int8_t(0xCA), .key_follow_pan_centre = 0xCB, .attribute = 0xCC,
      .pitch_lfo_wave = 0xCE, .amp_lfo_wave = 0xCF, .pitch_lfo_start_phase = 0xD0, .amp_lfo_start_phase = 0xD1,
      .pitch_lfo_phase_random = 0xD2, .amp_lfo_phase_random = 0xD3,
      .pitch_lfo_cycle = 0xD5D4, .amp_lfo_cycle = 0xD7D6,
      .pitch_lfo_depth_positive = std::int16_t(0xD9D8), .pitch_lfo_depth_negative = std::int16_t(0xDBDA),
      .midi_pitch_depth_positive = std::int16_t(0xDDDC), .midi_pitch_depth_negative = std::int16_t(0xDFDE),
      .amp_lfo_depth_positive = std::int8_t(0xE0), .amp_lfo_depth_negative = std::int8_t(0xE1),
      .midi_amp_depth_positive = std::int8_t(0xE2), .midi_amp_depth_negative = std::int8_t(0xE3),
      .split_blocks = {SplitBlock{
          .sample_set = 0x8180, .key_low = 0x82, .crossfade_key = 0x83, .key_high = 0x84,
          .bend_low = 0x8786, .bend_high = 0x8988,
          .key_follow_pitch_lfo = std::int8_t(0x8A), .key_follow_pitch_lfo_centre = 0x8B,
          .key_follow_amp_lfo = std::int8_t(0x8C), .key_follow_amp_lfo_centre = 0x8D,
          .key_follow_pan = std::int8_t(0x8E), .key_follow_pan_centre = 0x8F,
          .volume = 0x90, .pan = std::int8_t(0x91), .transpose = std::int8_t(0x92), .detune = std::int8_t(0x93)}}};
  EXPECT_EQ(bank->programs.at(0), want_program);

  EXPECT_EQ(bank->sample_sets.at(0), (SampleSet{.velocity_curve = 0x0F, .velocity_low = 0x10, .velocity_high = 0x7F,
                                                .sample_count = 2, .samples = {0x1234, 0xFFFF}}));

  const BankSample want_sample{
      .vag = 0xA1A0, .velocity_low = 0xA2, .crossfade_velocity = 0xA3, .velocity_high = 0xA4,
      .velocity_follow_pitch_lfo = std::int8_t(0xA5), .velocity_follow_pitch_lfo_centre = 0xA6,
      .velocity_follow_pitch_lfo_curve = 0xA7, .velocity_follow_amp_lfo = std::int8_t(0xA8),
      .velocity_follow_amp_lfo_centre = 0xA9, .velocity_follow_amp_lfo_curve = 0xAA,
      .base_note = 0xAB, .detune = std::int8_t(0xAC), .pan = std::int8_t(0xAD), .group = 0xAE, .priority = 0xAF,
      .volume = 0xB0, .envelope1 = 0xB3B2, .envelope2 = 0xB5B4,
      .attack_follow = std::int8_t(0xB6), .attack_follow_centre = 0xB7,
      .decay_follow = std::int8_t(0xB8), .decay_follow_centre = 0xB9,
      .sustain_rate_follow = std::int8_t(0xBA), .sustain_rate_follow_centre = 0xBB,
      .release_follow = std::int8_t(0xBC), .release_follow_centre = 0xBD,
      .sustain_level_follow = std::int8_t(0xBE), .sustain_level_follow_centre = 0xBF,
      .pitch_lfo_delay = 0xC1C0, .pitch_lfo_fade = 0xC3C2, .amp_lfo_delay = 0xC5C4, .amp_lfo_fade = 0xC7C6,
      .lfo_attribute = 0xC8, .spu_attribute = 0xC9};
  EXPECT_EQ(bank->samples.at(0), want_sample);

  EXPECT_EQ(bank->vags.at(0), (VagInfo{.offset = 0x12345678, .sample_rate = 44100, .loop = true}));
  EXPECT_EQ(bank->vags.at(1), (VagInfo{.offset = kNoVagOffset, .sample_rate = 0, .loop = false}));
}

TEST(SceiBank, SplitBlocksAtTheirOffsetAndStride) {
  // The split blocks need not follow the program at once, and a larger split size
  // leaves room between them.
  Bytes program = test::program_bytes(BankProgram{});
  le::store32(program.data(), 40);
  program[4] = 2;
  program[5] = 24;
  program.resize(40 + 48, 0);
  program[40] = 5;       // first block's sample set
  program[40 + 24] = 6;  // second block's
  const auto bank = parse_bank_ok(test::write_bank(test::RawBank{.programs = {program}}).bytes);
  ASSERT_EQ(bank->programs.at(0)->split_blocks.size(), 2u);
  EXPECT_EQ(bank->programs[0]->split_blocks[0].sample_set, 5);
  EXPECT_EQ(bank->programs[0]->split_blocks[1].sample_set, 6);
}

TEST(SceiBank, RejectsBrokenHeaders) {
  const test::BankSpec desc{
      .programs = {BankProgram{.split_blocks = {SplitBlock{}, SplitBlock{}}}},
      .sample_sets = {SampleSet{.samples = {0, 0}}},
      .samples = {BankSample{}, BankSample{}},
      .vags = {VagInfo{}},
  };
  const auto good = test::write_bank(desc);
  const std::uint32_t prog = good.program_at[0], sset = good.sample_set_at[0];
  const std::size_t size = good.bytes.size();
  auto with = [&](auto change) {
    Bytes b = good.bytes;
    change(b);
    return b;
  };
  auto cut = [&](std::size_t n) { return Bytes(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(n)); };
  auto past = [](std::string what, std::size_t at, std::size_t size) {
    return fmt::format("{} at 0x{:x} runs past the header (0x{:x} bytes)", what, at, size);
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, past("Vers chunk", 0, 0)},
      {"tags written as plain text", with([](Bytes& b) { std::copy_n("SCEIVers", 8, b.begin()); }),
       "expected SCEI/Vers at 0x0, found IECS/sreV"},
      {"a Vers chunk only", cut(16), past("Head chunk", 0x10, 16)},
      {"a Head chunk cut short", cut(40), past("Head chunk", 0x10, 40)},
      {"another chunk where Head belongs", with([](Bytes& b) { b[20] = 'l'; }),
       "expected SCEI/Head at 0x10, found SCEI/Heal"},
      {"a chunk offset past the header", with([](Bytes& b) { le::store32(b.data() + 48, 0x10000); }),
       past("Vagi chunk", 0x10000, size)},
      {"a chunk offset at another chunk", with([&](Bytes& b) { le::store32(b.data() + 36, good.sset); }),
       fmt::format("expected SCEI/Prog at 0x{:x}, found SCEI/Sset", good.sset)},
      {"a record table past the header", with([&](Bytes& b) { le::store32(b.data() + good.smpl + 12, 0xFFFFFFFE); }),
       past("Smpl chunk's record table", good.smpl + 16, size)},
      {"a record past the header",
       with([&](Bytes& b) { le::store32(b.data() + good.smpl + 20, std::uint32_t(size - good.smpl - 41)); }),
       past("Smpl record 1", size - 41, size)},
      {"a header cut inside a record", cut(prog + 30), past("Prog record 0", prog, prog + 30)},
      {"a split list past the header", with([&](Bytes& b) { b[prog + 4] = 200; }),
       past("Prog record 0's split blocks", prog + 36, size)},
      {"a split offset past the header", with([&](Bytes& b) { le::store32(b.data() + prog, 0xFFFFFFF0); }),
       past("Prog record 0's split blocks", prog + 0xFFFFFFF0ull, size)},
      {"split blocks too small to hold one", with([&](Bytes& b) { b[prog + 5] = 16; }),
       fmt::format("Prog record 0 at 0x{:x} has split blocks of 16 bytes, under 20", prog)},
      {"a sample-index list past the header", with([&](Bytes& b) { b[sset + 3] = 255; }),
       past("Sset record 0's sample indices", sset + 4, size)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bank = SceiBank::parse(c.bytes);
    ASSERT_FALSE(bank);
    EXPECT_TRUE(bank.error().is_format());
    EXPECT_EQ(bank.error().text(), c.error);
  }
}

TEST(SceiBank, RefusesSharedRecordsThatOutgrowTheHeader) {
  // Every table entry names the same program of 255 split blocks: each decoded copy
  // would cost its 5 KB again, so the bank may decode only as many split blocks (and
  // sample indices) as its header could hold.
  struct Case {
    const char* name;
    bool programs;
    std::string what;
  } cases[] = {
      // About 6.8 KB of header: room for 340 split blocks, so the second copy fails.
      {"programs", true, "Prog record 1 at 0x{:x}: the records' split blocks add up to more than the header holds"},
      // About 2.2 KB: room for 1091 sample indices, four copies of 255.
      {"sample sets", false,
       "Sset record 4 at 0x{:x}: the records' sample indices add up to more than the header holds"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::RawBank raw;
    auto& list = c.programs ? raw.programs : raw.sample_sets;
    list.push_back(c.programs ? test::program_bytes(BankProgram{.split_blocks = std::vector<SplitBlock>(255)})
                              : test::sample_set_bytes(SampleSet{.samples = std::vector<std::uint16_t>(255)}));
    list.resize(400);
    auto written = test::write_bank(raw);
    const std::uint32_t chunk = c.programs ? written.prog : written.sset;
    const std::uint32_t record = (c.programs ? written.program_at : written.sample_set_at)[0];
    for (std::size_t i = 1; i < 400; ++i) le::store32(written.bytes.data() + chunk + 16 + 4 * i, record - chunk);
    auto bank = SceiBank::parse(written.bytes);
    ASSERT_FALSE(bank);
    EXPECT_EQ(bank.error().text(), fmt::format(fmt::runtime(c.what), record));
  }
}

TEST(SceiSequence, ChecksItsLeadingChunksAndKeepsTheBytes) {
  const Bytes good = test::write_sq({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x00, 0xFF, 0x2F, 0x00}});
  auto with = [&](std::size_t at, const char* text) {
    Bytes b = good;
    std::copy_n(text, 8, b.begin() + std::ptrdiff_t(at));
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;  // empty: parses
  } cases[] = {
      {"a sequence from the writer", good, ""},
      {"just the two chunk tags", Bytes(good.begin(), good.begin() + 0x18), ""},
      {"empty", {}, "not an SCEI .sq: no Vers chunk"},
      {"seven bytes", Bytes(good.begin(), good.begin() + 7), "not an SCEI .sq: no Vers chunk"},
      {"tags the wrong way round", with(0, "SCEIVers"), "not an SCEI .sq: no Vers chunk"},
      {"a bank header", test::write_bank(test::BankSpec{}).bytes, "no Sequ chunk at 0x10"},
      {"Vers only", Bytes(good.begin(), good.begin() + 0x10), "no Sequ chunk at 0x10"},
      {"Sequ cut short", Bytes(good.begin(), good.begin() + 0x17), "no Sequ chunk at 0x10"},
      {"Midi where Sequ belongs", with(0x10, "IECSidiM"), "no Sequ chunk at 0x10"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sq = SceiSequence::parse(c.bytes);
    if (c.error.empty()) {
      ASSERT_TRUE(sq) << sq.error().display();
      EXPECT_EQ(sq->bytes, c.bytes);
    } else {
      ASSERT_FALSE(sq);
      EXPECT_TRUE(sq.error().is_format());
      EXPECT_EQ(sq.error().text(), c.error);
    }
  }
}

TEST(SceiSequence, WriterLaysOutTheChunksTheSlotsRead) {
  const Bytes events{0x00, 0xFF, 0x2F, 0x00};
  const Bytes sq = test::write_sq({events, events}, 96);
  EXPECT_EQ(le::u32(sq.data() + 8), test::SqLayout::kSequ);
  EXPECT_EQ(le::u32(sq.data() + test::SqLayout::kSequ + 20), test::SqLayout::kMidi);
  EXPECT_EQ(std::string(sq.begin() + test::SqLayout::kMidi, sq.begin() + test::SqLayout::kMidi + 8), "IECSidiM");
  EXPECT_EQ(le::u32(sq.data() + test::SqLayout::kMidi + 12), 1u);  // highest sequence number
  const std::uint32_t second = test::SqLayout::kMidi + le::u32(sq.data() + test::SqLayout::kMidi + 20);
  EXPECT_EQ(le::u16(sq.data() + second + 4), 96);
  EXPECT_EQ(Bytes(sq.begin() + second + le::u32(sq.data() + second), sq.end()), events);
}

}  // namespace
}  // namespace tovel
