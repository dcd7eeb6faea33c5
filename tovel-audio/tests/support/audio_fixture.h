#pragma once
// A volume's sound data for driver tests: DATA/SNDDATA.BIN holding a common SE bank whose
// one program plays a test-encoded 1000 Hz sine (looped, so a note holds), and the sound
// table naming it, with SE rows 0 to 19 on that program at key 60, the sine's own pitch
// (rows 17 to 19 are the quit prompt's menu sounds).
//
//   auto f = test::audio_fixture();
//   auto banks = SoundBanks::build(f.snddata, Volume::from_index(0), f.table);
//   auto driver = audio::SoundDriver::create(std::move(*banks));
#include <cstdint>
#include <vector>

#include "tovel/data/sound.h"

namespace tovel::test {

// 1000 Hz at 48 kHz: 48 samples a period, 7 periods in 12 ADPCM blocks, so the loop is
// seamless.
std::vector<std::int16_t> sine_loop(int amplitude = 12000);
inline constexpr double kSineHz = 1000;

struct AudioFixtureDesc {
  std::uint32_t common_offset = 0;
  // Extra area banks after the common one, each a body of this many patterned bytes.
  std::vector<std::uint32_t> area_bodies;
  std::uint32_t area_base = 0x1000;  // commse[2]
  // Sequence files of one more area bank on the sine, its set named by the desktop's and
  // field type 0's set 0 (bindings on slots 0 to 2, ports 1 to 3, volume 256, play type
  // 0) and by BGM row 0.
  std::vector<std::vector<std::uint8_t>> music;
};

struct AudioFixture {
  std::vector<std::uint8_t> snddata;
  SoundTable table;
  std::vector<std::uint8_t> common_body;
  std::vector<std::int32_t> area_offsets;  // of each area bank, in order
  std::int32_t music_offset = -1;
};

AudioFixture audio_fixture(const AudioFixtureDesc& desc = {});

// SE row: program, channel, key, velocity, range word.
SeRow se_row(std::uint8_t program, std::uint8_t channel, std::int8_t key, std::int8_t velocity,
             std::uint16_t range = 256);

}  // namespace tovel::test
