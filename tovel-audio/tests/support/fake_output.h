#pragma once
// An audio-output layer for tests: one device with a chosen default configuration and
// ranges, whose stream records what it was built with and is driven by the test, one
// buffer at a time, in place of the layer's thread.
//
//   test::FakeHost host({.rate = 44100});
//   auto out = audio::AudioOutput::start(shared, host);
//   auto samples = host.pull<std::int16_t>(1024);   // one buffer of 1024 frames
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/audio/output.h"

namespace tovel::test {

struct FakeDeviceDesc {
  bool present = true;
  std::optional<std::string> host_error, config_error, build_error, play_error;
  audio::DeviceConfig config;
  std::optional<std::vector<audio::ConfigRange>> ranges;  // none: listing fails
};

class FakeHost final : public audio::OutputHost {
 public:
  explicit FakeHost(FakeDeviceDesc desc) : desc_(std::move(desc)) {}
  std::expected<std::unique_ptr<audio::OutputDevice>, std::string> default_device() override;

  // What the last stream was built with.
  struct Built {
    audio::StreamConfig config;
    audio::SampleFormat format = audio::SampleFormat::I16;
    bool playing = false;
  };
  const std::optional<Built>& built() const { return built_; }

  // One device buffer of `frames` frames through the stream's callback.
  template <class T>
  std::vector<T> pull(std::size_t frames) {
    std::vector<std::uint8_t> bytes(frames * built_->config.channels * sizeof(T), 0xAB);
    (*data_)(bytes);
    std::vector<T> out(frames * built_->config.channels);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }
  // One device buffer straight through the callback into bytes the test owns, as the
  // layer hands over its own.
  void pull_into(std::span<std::uint8_t> bytes) { (*data_)(bytes); }
  void raise_error(const std::string& text) { (*error_)(text); }

 private:
  friend class FakeDevice;
  friend class FakeStream;
  FakeDeviceDesc desc_;
  std::optional<Built> built_;
  std::shared_ptr<audio::DataCallback> data_;
  std::shared_ptr<audio::ErrorCallback> error_;
};

}  // namespace tovel::test
