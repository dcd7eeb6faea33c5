// The audio-output layer over SDL's audio. SDL reports the default configuration where
// its driver knows it, converts whatever we give it to the hardware, and has no 64-bit
// float samples and no stream error callback: a device-removed event is our stream error.
#include <SDL.h>

#include <fmt/format.h>

#include "tovel/audio/output.h"

namespace tovel::audio {
namespace {

constexpr std::uint16_t kBufferFrames = 1024;

// SDL's audio subsystem, held by the host and by every stream it made.
class SdlAudio {
 public:
  SdlAudio() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0), error_(ok_ ? "" : SDL_GetError()) {}
  ~SdlAudio() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_;
  std::string error_;
};

struct FormatName {
  SDL_AudioFormat sdl;
  SampleFormat format;
  const char* name;
};
constexpr FormatName kFormats[] = {
    {AUDIO_S16SYS, SampleFormat::I16, "i16"}, {AUDIO_S32SYS, SampleFormat::I32, "i32"},
    {AUDIO_U16SYS, SampleFormat::U16, "u16"}, {AUDIO_F32SYS, SampleFormat::F32, "f32"},
    {AUDIO_U8, SampleFormat::Other, "u8"},     {AUDIO_S8, SampleFormat::Other, "i8"},
};

DeviceConfig config_of(const SDL_AudioSpec& desc) {
  DeviceConfig c;
  c.rate = std::uint32_t(std::max(desc.freq, 1));
  c.channels = std::max<std::uint16_t>(desc.channels, 1);
  c.format = SampleFormat::Other;
  c.format_name = fmt::format("0x{:04x}", desc.format);
  for (const FormatName& f : kFormats)
    if (f.sdl == desc.format) c.format = f.format, c.format_name = f.name;
  return c;
}

class SdlStream final : public OutputStream {
 public:
  SdlStream(std::shared_ptr<SdlAudio> audio, DataCallback data) : audio_(std::move(audio)), data_(std::move(data)) {}
  ~SdlStream() override {
    // Closing waits for a callback that is running, so none runs once the stream is gone.
    if (id_ != 0) SDL_CloseAudioDevice(id_);
  }
  std::expected<void, std::string> open(const StreamConfig& config, SDL_AudioFormat format) {
    SDL_AudioSpec want{}, have{};
    want.freq = int(config.rate);
    want.format = format;
    want.channels = std::uint8_t(std::min<std::uint16_t>(config.channels, 255));
    want.samples = kBufferFrames;
    want.callback = &SdlStream::callback;
    want.userdata = this;
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0) return std::unexpected(std::string(SDL_GetError()));
    return {};
  }
  std::expected<void, std::string> play() override {
    SDL_PauseAudioDevice(id_, 0);
    return {};
  }
  std::uint32_t device_id() const override { return id_; }

 private:
  static void SDLCALL callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlStream*>(user);
    self->data_(std::span<std::uint8_t>(stream, std::size_t(std::max(len, 0))));
  }
  std::shared_ptr<SdlAudio> audio_;
  DataCallback data_;
  SDL_AudioDeviceID id_ = 0;
};

class SdlDevice final : public OutputDevice {
 public:
  explicit SdlDevice(std::shared_ptr<SdlAudio> audio) : audio_(std::move(audio)) {}

  std::expected<DeviceConfig, std::string> default_config() override {
    SDL_AudioSpec desc{};
    // The dummy and disk drivers know no default: they get 48 kHz stereo 16-bit.
    if (SDL_GetDefaultAudioInfo(nullptr, &desc, 0) != 0 || desc.freq <= 0 || desc.channels == 0) {
      desc = SDL_AudioSpec{};
      desc.freq = 48000, desc.channels = 2, desc.format = AUDIO_S16SYS;
    }
    if (desc.format == 0) desc.format = AUDIO_S16SYS;
    default_ = config_of(desc);
    return default_;
  }
  std::expected<std::vector<ConfigRange>, std::string> supported_ranges() override {
    // SDL converts to the hardware, so 48 kHz is always on offer.
    return std::vector<ConfigRange>{{default_.channels, default_.format, 48000, 48000}};
  }
  std::expected<std::unique_ptr<OutputStream>, std::string> build_stream(const StreamConfig& config,
                                                                         SampleFormat format, DataCallback data,
                                                                         ErrorCallback) override {
    const FormatName* f = nullptr;
    for (const FormatName& n : kFormats)
      if (n.format == format && format != SampleFormat::Other) f = &n;
    if (!f) return std::unexpected(std::string("SDL has no stream of that sample format"));
    auto stream = std::make_unique<SdlStream>(audio_, std::move(data));
    if (auto opened = stream->open(config, f->sdl); !opened) return std::unexpected(opened.error());
    return stream;
  }

 private:
  std::shared_ptr<SdlAudio> audio_;
  DeviceConfig default_;
};

class SdlHost final : public OutputHost {
 public:
  std::expected<std::unique_ptr<OutputDevice>, std::string> default_device() override {
    auto audio = std::make_shared<SdlAudio>();
    if (!audio->ok()) return std::unexpected(audio->error());
    if (SDL_GetNumAudioDevices(0) == 0) return std::unique_ptr<OutputDevice>();
    return std::make_unique<SdlDevice>(std::move(audio));
  }
};

}  // namespace

std::unique_ptr<OutputHost> sdl_output_host() { return std::make_unique<SdlHost>(); }

}  // namespace tovel::audio
