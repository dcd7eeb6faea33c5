/*
 * Stands in for an output layer without starting a thread: the host hands out a device, the device
 * a stream, and both write what happens back into the host. They hold plain references to it, so
 * the host must outlive them. A configured error text makes its step fail before that step records
 * anything.
 */
#include "fake_output.h"

namespace tovel::test {

class FakeStream final : public audio::OutputStream {
 public:
  explicit FakeStream(FakeHost& host) : host_(host) {}
  ~FakeStream() override {
    // Clears the flag alone; the build record and callbacks stay in the host after the stream is
    // gone.
    if (host_.built_) host_.built_->playing = false;
  }
  std::expected<void, std::string> play() override {
    if (host_.desc_.play_error) return std::unexpected(*host_.desc_.play_error);
    host_.built_->playing = true;
    return {};
  }

 private:
  FakeHost& host_;
};

class FakeDevice final : public audio::OutputDevice {
 public:
  explicit FakeDevice(FakeHost& host) : host_(host) {}
  std::expected<audio::DeviceConfig, std::string> default_config() override {
    if (host_.desc_.config_error) return std::unexpected(*host_.desc_.config_error);
    return host_.desc_.config;
  }
  std::expected<std::vector<audio::ConfigRange>, std::string> supported_ranges() override {
    // An absent list is a failure, whereas an empty one is a success with no ranges.
    if (!host_.desc_.ranges) return std::unexpected(std::string("no ranges"));
    return *host_.desc_.ranges;
  }
  std::expected<std::unique_ptr<audio::OutputStream>, std::string> build_stream(const audio::StreamConfig& config,
                                                                                audio::SampleFormat format,
                                                                                audio::DataCallback data,
                                                                                audio::ErrorCallback error) override {
    if (host_.desc_.build_error) return std::unexpected(*host_.desc_.build_error);
    // Replaces any earlier stream's record. The host's pull functions dereference what is set
    // here, so a build must succeed before they are called.
    host_.built_ = FakeHost::Built{config, format, false};
    host_.data_ = std::make_shared<audio::DataCallback>(std::move(data));
    host_.error_ = std::make_shared<audio::ErrorCallback>(std::move(error));
    return std::make_unique<FakeStream>(host_);
  }

 private:
  FakeHost& host_;
};

std::expected<std::unique_ptr<audio::OutputDevice>, std::string> FakeHost::default_device() {
  if (desc_.host_error) return std::unexpected(*desc_.host_error);
  // A null pointer inside a successful result means no device, which is distinct from host_error.
  if (!desc_.present) return std::unique_ptr<audio::OutputDevice>();
  return std::make_unique<FakeDevice>(*this);
}

}  // namespace tovel::test
