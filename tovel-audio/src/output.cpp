// The output stream's rules: the rate and channel choice, the callback's render,
// resampling and conversion.
#include "tovel/audio/output.h"

#include <algorithm>
#include <cstring>

#include "audio_log.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kRate = 48000;

// Only the specialisations have a body, so a sample type without its own silence and conversion
// fails to compile.
template <class T>
struct Format;
template <>
struct Format<std::int16_t> {
  static constexpr std::int16_t kSilence = 0;
  static std::int16_t of(float x) { return sample_i16(x); }
};
template <>
struct Format<std::int32_t> {
  static constexpr std::int32_t kSilence = 0;
  static std::int32_t of(float x) { return sample_i32(x); }
};
template <>
struct Format<std::uint16_t> {
  static constexpr std::uint16_t kSilence = 0x8000;
  static std::uint16_t of(float x) { return sample_u16(x); }
};
template <>
struct Format<float> {
  static constexpr float kSilence = 0;
  static float of(float x) { return x; }
};
template <>
struct Format<double> {
  static constexpr double kSilence = 0;
  static double of(float x) { return sample_f64(x); }
};

// The device's buffer may not be aligned for T, so each sample goes in as bytes; this
// also keeps the callback from needing a buffer of its own.
template <class T>
void store(std::uint8_t* out, std::size_t sample, T value) {
  std::memcpy(out + sample * sizeof(T), &value, sizeof(T));
}

template <class T>
void put_frame(std::uint8_t* out, std::size_t first, std::uint16_t channels, float left, float right) {
  // Mono gets the mean of both sides, so two full-scale sides still fit. Otherwise only the
  // frame's first two channels are written, and the rest keep the silence fill put there.
  if (channels == 1) {
    store<T>(out, first, Format<T>::of((left + right) * 0.5f));
    return;
  }
  store<T>(out, first, Format<T>::of(left));
  store<T>(out, first + 1, Format<T>::of(right));
}

template <class T>
void fill(std::span<std::uint8_t> bytes, std::uint16_t channels, SharedSound& shared, Resampler& r) {
  const std::size_t samples = bytes.size() / sizeof(T);
  // Silence goes in first because the loops below skip some samples: channels past the second, a
  // tail too short for a frame, and the whole buffer when channels is 0. With 3 channels and 10
  // samples, 3 frames are rendered and the last sample stays silent.
  for (std::size_t i = 0; i < samples; ++i) store<T>(bytes.data(), i, Format<T>::kSilence);
  const std::size_t frames = channels == 0 ? 0 : samples / channels;
  SoundLock lock(shared.mutex);
  constexpr float kScale = 1.0f / 32768.0f;
  if (r.device_rate == kRate) {
    // The scratch buffer only grows: after the first buffer of a size, none allocates.
    if (r.scratch.size() < 2 * frames) r.scratch.resize(2 * frames);
    const std::span<std::int16_t> rendered(r.scratch.data(), 2 * frames);
    std::fill(rendered.begin(), rendered.end(), std::int16_t{0});
    shared.state.render(rendered);
    for (std::size_t i = 0; i < frames; ++i)
      put_frame<T>(bytes.data(), i * channels, channels, float(rendered[2 * i]) * kScale,
                   float(rendered[2 * i + 1]) * kScale);
  } else {
    std::int16_t one[2];
    for (std::size_t i = 0; i < frames; ++i) {
      // phase is the position between previous and next in units of 1/device_rate of a rendered
      // frame, so device_rate must not be 0. At 44100, a phase of 0 grows to 48000 after one
      // output frame; the loop then renders one frame and leaves 3900, which puts t near 0.088.
      // The state outlives the call, so consecutive buffers join without a jump.
      while (r.phase >= r.device_rate) {
        r.phase -= r.device_rate;
        r.previous = r.next;
        shared.state.render(one);
        r.next = {one[0], one[1]};
      }
      const float t = float(r.phase) / float(r.device_rate);
      const float pl = float(r.previous.left) * kScale, pr = float(r.previous.right) * kScale;
      const float nl = float(r.next.left) * kScale, nr = float(r.next.right) * kScale;
      put_frame<T>(bytes.data(), i * channels, channels, pl + (nl - pl) * t, pr + (nr - pr) * t);
      r.phase += kRate;
    }
  }
}

}  // namespace

// 1.0 scales to 32768, one past the range, and is held at 32767; -1.0 fits exactly. The cast drops
// the fraction towards zero.
std::int16_t sample_i16(float x) { return std::int16_t(std::clamp(x * 32768.0f, -32768.0f, 32767.0f)); }

// 2147483647 has no exact float and would round up to 2147483648, so a float clamp could still
// overflow the cast. The limits are therefore tested before it.
std::int32_t sample_i32(float x) {
  const float v = x * 2147483648.0f;
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return std::int32_t(v);
}

// Flipping the top bit shifts the range up by 32768: -32768 becomes 0, 0 becomes 0x8000 and 32767
// becomes 0xFFFF.
std::uint16_t sample_u16(float x) { return std::uint16_t(std::uint16_t(sample_i16(x)) ^ 0x8000); }

double sample_f64(float x) { return double(x); }

void fill_output(SampleFormat format, std::span<std::uint8_t> buffer, std::uint16_t channels, SharedSound& shared,
                 Resampler& resampler) {
  switch (format) {
    case SampleFormat::I16: return fill<std::int16_t>(buffer, channels, shared, resampler);
    case SampleFormat::I32: return fill<std::int32_t>(buffer, channels, shared, resampler);
    case SampleFormat::U16: return fill<std::uint16_t>(buffer, channels, shared, resampler);
    case SampleFormat::F32: return fill<float>(buffer, channels, shared, resampler);
    case SampleFormat::F64: return fill<double>(buffer, channels, shared, resampler);
    // The buffer is left as it came; start refuses this format, so its own callback never gets
    // here.
    case SampleFormat::Other: return;
  }
}

void report_stream_error(const std::string& error) { kOutputLog.warn("{}", error); }

std::expected<AudioOutput, std::string> AudioOutput::start(std::shared_ptr<SharedSound> shared) {
  auto host = sdl_output_host();
  return start(std::move(shared), *host);
}

std::expected<AudioOutput, std::string> AudioOutput::start(std::shared_ptr<SharedSound> shared, OutputHost& host) {
  // 1. The default device.
  auto device = host.default_device();
  if (!device) return std::unexpected(device.error());
  // Finding no device is a success holding a null pointer, apart from the host's own errors, so
  // both need a test.
  if (!*device) return std::unexpected(std::string("no output device"));
  // 2. Its default configuration.
  auto config = (*device)->default_config();
  if (!config) return std::unexpected(config.error());
  std::uint32_t rate = config->rate;
  std::uint16_t channels = config->channels;
  // 3. 48 kHz when a range of the same format with two channels or more covers it; no
  // other rate is tried.
  if (rate != kRate) {
    // A failed query is no error here: the default rate stays and the callback resamples. The
    // first range that fits wins and also sets the channel count; a mono range is passed over.
    if (auto ranges = (*device)->supported_ranges()) {
      for (const ConfigRange& r : *ranges) {
        if (r.channels >= 2 && r.format == config->format && r.min_rate <= kRate && r.max_rate >= kRate) {
          rate = kRate;
          channels = r.channels;
          break;
        }
      }
    }
  }
  if (config->format == SampleFormat::Other)
    return std::unexpected("unsupported sample format " + config->format_name);
  // 4 to 6. The stream with its callback, then started.
  Resampler resampler;
  resampler.device_rate = rate;
  const SampleFormat format = config->format;
  // The callback shares ownership of the sound, which thus lives as long as the stream needs it.
  // It is mutable because its own resampler must carry phase and history from one buffer to the
  // next.
  DataCallback data = [shared = std::move(shared), resampler = std::move(resampler), channels,
                       format](std::span<std::uint8_t> buffer) mutable {
    fill_output(format, buffer, channels, *shared, resampler);
  };
  auto stream = (*device)->build_stream({rate, channels}, format, std::move(data), report_stream_error);
  if (!stream) return std::unexpected(stream.error());
  if (auto played = (*stream)->play(); !played) return std::unexpected(played.error());
  // 7.
  return AudioOutput(std::move(*stream), rate, channels, format);
}

void AudioOutput::device_removed(std::uint32_t device_id) const {
  if (stream_ && stream_->device_id() == device_id) report_stream_error("the audio device was removed");
}

}  // namespace tovel::audio
