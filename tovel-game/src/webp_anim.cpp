/*
 * Encodes a run of RGBA frames into one lossy animated WebP held in memory. start() makes the
 * encoder, add() takes each frame with its time, and finish() closes the last frame and returns
 * the bytes. The encoder has a single owner: a move leaves null behind, so the destructor frees it
 * once.
 */
#include "webp_anim.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace tovel {
namespace {

WebPAnimEncoder* as_encoder(void* p) { return static_cast<WebPAnimEncoder*>(p); }

// The fallback serves when there is no encoder or libwebp has no message for the error.
std::string encoder_error(void* p, const char* fallback) {
  const char* e = p ? WebPAnimEncoderGetError(as_encoder(p)) : nullptr;
  return e && *e ? e : fallback;
}

}  // namespace

// Times come from the whole count, so rounding does not pile up from frame to frame: 1 blank is
// 16.68 ms and gives 17, 60 blanks give 1001.
std::int32_t blanks_to_ms(std::uint64_t blanks) {
  // Past 2^31 ms (24 days of frames) the encoder's timestamp saturates rather than wrap
  // round to a time before the first frame.
  const double ms = std::round(double(blanks) * 1000.0 / 59.94005994005994);
  // Compared as a double, since converting one beyond the int32 range is undefined.
  if (ms >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(ms);
}

std::expected<WebpAnimation, std::string> WebpAnimation::start(std::uint32_t width, std::uint32_t height,
                                                               float quality) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return std::unexpected("this libwebp does not match its headers");
  // Checked before the casts to int below, which a huge unsigned size would not survive.
  if (width == 0 || height == 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
    return std::unexpected("a frame size the animation encoder cannot take");
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(width), int(height), &options);
  if (!encoder) return std::unexpected("the animation encoder could not be made");
  return WebpAnimation(encoder, width, height, quality);
}

WebpAnimation::WebpAnimation(WebpAnimation&& other) noexcept
    : encoder_(std::exchange(other.encoder_, nullptr)),
      width_(other.width_),
      height_(other.height_),
      quality_(other.quality_) {}

WebpAnimation::~WebpAnimation() {
  if (encoder_) WebPAnimEncoderDelete(as_encoder(encoder_));
}

std::expected<void, std::string> WebpAnimation::add(std::span<const std::uint8_t> rgba, std::int32_t timestamp_ms) {
  // The encoder reads width x height x 4 bytes whatever it is handed.
  if (rgba.size() != std::size_t(width_) * height_ * 4)
    return std::unexpected(fmt::format("a {}-byte frame for {}x{}", rgba.size(), width_, height_));
  WebPConfig config;
  if (!WebPConfigInit(&config)) return std::unexpected("this libwebp does not match its headers");
  config.lossless = 0;
  config.quality = quality_;
  if (!WebPValidateConfig(&config)) return std::unexpected("the encoder settings are refused");
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return std::unexpected("this libwebp does not match its headers");
  picture.width = int(width_);
  picture.height = int(height_);
  // Makes the import store ARGB rather than YUV pixels, the form the animation encoder works in.
  picture.use_argb = 1;
  // Frees the picture's pixels on every way out from here, a failed import included.
  struct Free {
    WebPPicture* p;
    ~Free() { WebPPictureFree(p); }
  } free_picture{&picture};
  // The last argument is the row stride in bytes: rows are packed, so 640 pixels make 2560.
  if (!WebPPictureImportRGBA(&picture, rgba.data(), int(width_ * 4)))
    return std::unexpected("the frame could not be taken in");
  if (!WebPAnimEncoderAdd(as_encoder(encoder_), &picture, timestamp_ms, &config))
    return std::unexpected(encoder_error(encoder_, "the frame was refused"));
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> WebpAnimation::finish(std::int32_t end_ms) {
  // A null frame tells libwebp that no more will come, and must precede the assembling.
  if (!WebPAnimEncoderAdd(as_encoder(encoder_), nullptr, end_ms, nullptr))
    return std::unexpected(encoder_error(encoder_, "the animation could not be ended"));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(as_encoder(encoder_), &data))
    return std::unexpected(encoder_error(encoder_, "the animation could not be assembled"));
  // Copied out because the assembled bytes are libwebp's to free, which WebPDataClear does.
  std::vector<std::uint8_t> out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return out;
}

}  // namespace tovel
