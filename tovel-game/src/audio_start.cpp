#include "tovel/game/audio_start.h"

#include "tovel/data/disc_source.h"
#include "tovel/audio/voice_group.h"
#include "tovel/data/sound.h"
#include "game_log.h"

namespace tovel {

std::optional<AudioSetup> start_audio(const std::filesystem::path& disc) {
  // 1. The disc, its sound banks, the driver, the output.
  auto source = DiscSource::open(disc);
  if (!source) {
    kLog.warn("no sound: {}", source.error().display());
    return std::nullopt;
  }
  // SoundBanks::load, with the sound table asked for in the checked form: a disc whose
  // port data lacks it plays silent instead of stopping.
  auto volume = source->volume();
  if (!volume) {
    kLog.warn("no sound: {}", volume.error().display());
    return std::nullopt;
  }
  auto bytes = source->read("DATA/SNDDATA.BIN");
  if (!bytes) {
    kLog.warn("no sound: {}", bytes.error().display());
    return std::nullopt;
  }
  auto table = store::sound_checked(*volume);
  if (!table) {
    kLog.warn("no sound: {}", table.error());
    return std::nullopt;
  }
  auto banks = SoundBanks::build(std::move(*bytes), *volume, **table);
  if (!banks) {
    kLog.warn("no sound: {}", banks.error().display());
    return std::nullopt;
  }
  // The voice tables, checked too: without them the game plays no voice, and nothing else
  // is missing.
  auto voice = store::instance().group_checked<Voice>(*volume, store::Group::Voice, &store::read_group_record<Voice>);
  if (!voice) kLog.info("no voices: {}", voice.error());
  // 2. Without sound data there is no driver; the drain drops the requests.
  auto driver = audio::SoundDriver::create(std::move(*banks), voice ? audio::voice_tables_of(**voice) : nullptr);
  if (!driver) {
    kLog.warn("no sound: {}", driver.error());
    return std::nullopt;
  }
  driver->disc_path = disc;
  AudioSetup setup{std::move(*driver), std::nullopt};
  // 3. Without a stream the driver is kept: the game keeps its sound state, silent.
  auto output = audio::AudioOutput::start(setup.driver.shared());
  if (!output) kLog.warn("no sound: {}", output.error().empty() ? std::string("no output device") : output.error());
  else setup.output.emplace(std::move(*output));
  return setup;
}

}  // namespace tovel
