#pragma once
// A 16-bit stereo PCM WAV file of rendered frames, for a person to listen to what a test
// played; no test asserts on it.
//
//   test::write_wav(std::string(TOVEL_TEST_TMP) + "/voice.wav", frames);
#include <span>
#include <string>
#include <vector>

#include "tovel/audio/spu.h"

namespace tovel::test {

std::vector<std::uint8_t> wav_bytes(std::span<const audio::StereoFrame> frames, std::uint32_t rate = 48000);
// False when the file cannot be written.
bool write_wav(const std::string& path, std::span<const audio::StereoFrame> frames, std::uint32_t rate = 48000);

}  // namespace tovel::test
