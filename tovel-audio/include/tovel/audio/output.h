#pragma once
// The audio output: the shared sound state rendered on the machine's default output
// device. A stream's callback locks the state once per device buffer, renders 48 kHz
// stereo frames, resamples them linearly when the device runs at another rate, and
// converts them to the device's channel count and sample format.
//
// The audio-output layer is reached through a small back-end interface (the default
// device and its configuration, its supported ranges, building a stream for one format,
// starting it, stopping it when dropped); SDL's audio is the one the game uses, and tests
// drive the rules through a fake one.
//
//   auto output = AudioOutput::start(driver.shared());   // "no output device", ...
//   if (!output) log.warn("no sound: {}", output.error());
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tovel/audio/driver.h"

namespace tovel::audio {

enum class SampleFormat : std::uint8_t { I16, I32, U16, F32, F64, Other };

struct DeviceConfig {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;
  SampleFormat format = SampleFormat::I16;
  std::string format_name = "i16";  // the layer's own name, for a format none of the five
};

struct ConfigRange {
  std::uint16_t channels = 2;
  SampleFormat format = SampleFormat::I16;
  std::uint32_t min_rate = 0, max_rate = 0;
};

struct StreamConfig {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;
};

// One device buffer as bytes in the stream's format; and an error during playback.
using DataCallback = std::function<void(std::span<std::uint8_t> buffer)>;
using ErrorCallback = std::function<void(const std::string& error)>;

class OutputStream {
 public:
  virtual ~OutputStream() = default;  // stops the stream; no callback runs afterwards
  virtual std::expected<void, std::string> play() = 0;
  // The layer's number for the device, for its device-removed notice.
  virtual std::uint32_t device_id() const { return 0; }
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual std::expected<DeviceConfig, std::string> default_config() = 0;
  virtual std::expected<std::vector<ConfigRange>, std::string> supported_ranges() = 0;
  virtual std::expected<std::unique_ptr<OutputStream>, std::string> build_stream(const StreamConfig& config,
                                                                                 SampleFormat format,
                                                                                 DataCallback data,
                                                                                 ErrorCallback error) = 0;
};

class OutputHost {
 public:
  virtual ~OutputHost() = default;
  // The default output device; a null device when there is none; the layer's error text
  // when it cannot start at all.
  virtual std::expected<std::unique_ptr<OutputDevice>, std::string> default_device() = 0;
};

// SDL's audio: the driver SDL picks (SDL_AUDIODRIVER chooses another), its default
// device, 48 kHz in the default format and channel count, which SDL converts to the
// hardware's.
std::unique_ptr<OutputHost> sdl_output_host();

// The state one stream's callback keeps between buffers.
struct Resampler {
  std::vector<std::int16_t> scratch;
  std::uint64_t phase = 0;
  std::uint32_t device_rate = 48000;
  StereoFrame previous, next;
};

// A float sample (sample / 32768) as each device format takes it.
std::int16_t sample_i16(float x);
std::int32_t sample_i32(float x);
std::uint16_t sample_u16(float x);
double sample_f64(float x);

// One device buffer: silence, then under the lock the rendered frames, resampled and
// converted to `channels` channels of `format`.
void fill_output(SampleFormat format, std::span<std::uint8_t> buffer, std::uint16_t channels, SharedSound& shared,
                 Resampler& resampler);

class AudioOutput {
 public:
  static std::expected<AudioOutput, std::string> start(std::shared_ptr<SharedSound> shared);
  static std::expected<AudioOutput, std::string> start(std::shared_ptr<SharedSound> shared, OutputHost& host);

  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  SampleFormat format() const { return format_; }
  // The layer says a device went away: for ours, a warning; the stream is not restarted.
  void device_removed(std::uint32_t device_id) const;

 private:
  AudioOutput(std::unique_ptr<OutputStream> stream, std::uint32_t rate, std::uint16_t channels, SampleFormat format)
      : stream_(std::move(stream)), sample_rate_(rate), channels_(channels), format_(format) {}
  std::unique_ptr<OutputStream> stream_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  SampleFormat format_;
};

// The stream's error line: a warning under tovel_audio::output.
void report_stream_error(const std::string& error);

}  // namespace tovel::audio
