#pragma once
// One lossy animated WebP built frame by frame through libwebp's animation encoder.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tovel {

class WebpAnimation {
 public:
  // libwebp's reason when the encoder cannot be made.
  static std::expected<WebpAnimation, std::string> start(std::uint32_t width, std::uint32_t height, float quality);
  WebpAnimation(WebpAnimation&& other) noexcept;
  WebpAnimation& operator=(WebpAnimation&&) = delete;
  ~WebpAnimation();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // RGBA rows, top first, shown from `timestamp_ms` on.
  std::expected<void, std::string> add(std::span<const std::uint8_t> rgba, std::int32_t timestamp_ms);
  // The file's bytes; the last frame lasts until `end_ms`.
  std::expected<std::vector<std::uint8_t>, std::string> finish(std::int32_t end_ms);

 private:
  WebpAnimation(void* encoder, std::uint32_t width, std::uint32_t height, float quality)
      : encoder_(encoder), width_(width), height_(height), quality_(quality) {}
  void* encoder_ = nullptr;  // WebPAnimEncoder
  std::uint32_t width_ = 0, height_ = 0;
  float quality_ = 80;
};

// Vertical blanks of the 59.94 Hz field as milliseconds, halves away from zero.
std::int32_t blanks_to_ms(std::uint64_t blanks);

}  // namespace tovel
