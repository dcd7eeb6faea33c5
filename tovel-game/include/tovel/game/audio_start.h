#pragma once
// The audio engine started for a disc: its sound banks, the driver over them and the
// output stream on the default device. Audio never stops the game: each failure is one
// warning, "no sound: {}", and the game runs on without a driver, or with a driver and
// no stream (silent, its state kept).
#include <filesystem>
#include <optional>

#include "tovel/audio/driver.h"
#include "tovel/audio/output.h"

namespace tovel {

struct AudioSetup {
  audio::SoundDriver driver;
  // Declared after the driver, so its stream stops before the driver's state goes.
  std::optional<audio::AudioOutput> output;
};

std::optional<AudioSetup> start_audio(const std::filesystem::path& disc);

}  // namespace tovel
