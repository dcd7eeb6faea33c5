#pragma once
// A stream game of a few pictures that ends with its word: the desktop's and the title's
// streams without a disc's cut-scene behind them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovel/game/desktop_scene.h"

namespace tovel::test {

// Shows `frames` pictures of the clear colour 0x123456, then ends with the word 77.
class CountedStream final : public DesktopStream {
 public:
  explicit CountedStream(int frames) : left_(frames) {}
  std::optional<gs::GsFrame> step(const PadFrame&, std::vector<ModeRequest>&) override {
    if (left_ == 0) return std::nullopt;
    --left_;
    ++shown_;
    gs::GsFrame f;
    f.clear_colour = 0x123456;
    return f;
  }
  std::uint64_t stream_word() const override { return 77; }
  std::int32_t number() const override { return 5; }
  std::uint64_t frame() const override { return shown_; }
  ArchiveRef archive() const override { return nullptr; }

 private:
  int left_;
  std::uint64_t shown_ = 0;
};

// Starts a counted stream of `frames` pictures for every number, noting the numbers.
inline DesktopStreamStart counted_start(int frames, std::vector<std::int32_t>* started = nullptr) {
  return [frames, started](const std::filesystem::path&, ArchiveRef, const desktop::SaveContext&, std::uint32_t,
                           std::int32_t n, std::vector<ModeRequest>&) -> std::expected<DesktopStreamBox, std::string> {
    if (started) started->push_back(n);
    return std::make_unique<CountedStream>(frames);
  };
}

// A start that fails for every number, as one whose stream the volume does not hold.
inline DesktopStreamStart failing_start() {
  return [](const std::filesystem::path&, ArchiveRef, const desktop::SaveContext&, std::uint32_t, std::int32_t n,
            std::vector<ModeRequest>&) -> std::expected<DesktopStreamBox, std::string> {
    return std::unexpected(fmt::format("stream {}: not found: stream {}", n, n));
  };
}

}  // namespace tovel::test
