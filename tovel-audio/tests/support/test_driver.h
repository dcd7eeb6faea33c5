#pragma once
// A sound driver over the audio fixture's banks, with a table the test may edit first.
//
//   auto m = test::make_driver({}, 0, [](SoundTable& t) { t.bgm = {...}; });
//   m.driver->se(3);
#include <functional>
#include <memory>
#include <optional>

#include "audio_fixture.h"
#include "tovel/audio/driver.h"

namespace tovel::test {

struct MadeDriver {
  AudioFixture fixture;
  std::unique_ptr<SoundTable> table;  // on the heap: the banks and the driver point into it
  std::optional<audio::SoundDriver> driver;
};

MadeDriver make_driver(const AudioFixtureDesc& desc = {}, unsigned volume = 0,
                       const std::function<void(SoundTable&)>& edit = {},
                       std::shared_ptr<const audio::VoiceTables> voice = nullptr);

inline audio::SoundState& state(audio::SoundDriver& d) { return d.shared()->state; }

}  // namespace tovel::test
