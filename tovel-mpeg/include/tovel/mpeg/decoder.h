#pragma once
// The MPEG-2 video decoder of the PSS movies: one elementary stream, picture by picture,
// in display order. It takes the subset the movies use (4:2:0 frame pictures with frame
// prediction and frame DCT) and refuses every other form with a message.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/mpeg/vlc.h"

namespace tovel::mpeg {

// The largest picture of MPEG-2's Main profile at High level; a larger header is refused
// before a plane is allocated.
inline constexpr std::uint32_t kMaxWidth = 1920;
inline constexpr std::uint32_t kMaxHeight = 1152;

struct SequenceInfo {
  std::array<std::uint8_t, 64> intra_matrix{};      // raster order
  std::array<std::uint8_t, 64> non_intra_matrix{};  // raster order
  std::int32_t bit_rate = 0;
  std::int32_t vbv_buffer_size = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t frame_rate_extension_n = 0;
  std::uint8_t frame_rate_extension_d = 0;
  std::uint8_t aspect_ratio_information = 0;
  std::uint8_t frame_rate_code = 0;
  std::uint8_t profile_and_level_indication = 0;
  std::uint8_t chroma_format = 1;
  std::uint8_t load_intra_quantiser_matrix = 0;
  std::uint8_t load_non_intra_quantiser_matrix = 0;
  std::uint8_t has_extension = 0;
  std::uint8_t progressive_sequence = 1;
  std::uint8_t low_delay = 0;
};

struct PictureHeader {
  // [forward horizontal, forward vertical, backward horizontal, backward vertical]; the
  // values of a picture without a coding extension until one is read.
  std::array<std::uint8_t, 4> f_code{15, 15, 15, 15};
  std::uint16_t temporal_reference = 0;
  std::uint8_t intra_dc_precision = 0;
  std::uint8_t picture_structure = 3;
  std::uint8_t picture_coding_type = 0;
  std::uint8_t top_field_first = 0;
  std::uint8_t frame_pred_frame_dct = 1;
  std::uint8_t concealment_motion_vectors = 0;
  std::uint8_t q_scale_type = 0;
  std::uint8_t intra_vlc_format = 0;
  std::uint8_t alternate_scan = 0;
  std::uint8_t repeat_first_field = 0;
  std::uint8_t progressive_frame = 1;
};

inline constexpr std::uint8_t kPictureI = 1;
inline constexpr std::uint8_t kPictureP = 2;
inline constexpr std::uint8_t kPictureB = 3;

// A picture given out in display order, cropped to the sequence's size.
struct DecodedPicture {
  std::vector<std::uint8_t> y;   // width x height
  std::vector<std::uint8_t> cb;  // (width - width / 2) x (height - height / 2)
  std::vector<std::uint8_t> cr;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint32_t number = 0;
  PictureHeader header;
};

// A picture being decoded or held as a reference, on planes padded to whole macroblocks.
struct Picture {
  std::vector<std::uint8_t> y;
  std::vector<std::uint8_t> cb;
  std::vector<std::uint8_t> cr;
  std::size_t padded_width = 0;
  std::size_t padded_height = 0;
  std::uint32_t number = 0;
  PictureHeader header;

  static Picture blank(const SequenceInfo& sequence);
  DecodedPicture crop(std::uint64_t width, std::uint64_t height) const&;
  // The same from a picture no longer needed: planes that need no cropping move over.
  DecodedPicture crop(std::uint64_t width, std::uint64_t height) &&;
};

// The motion of one macroblock: vectors in half-pel units and the macroblock_type flags.
struct Prediction {
  std::array<std::int32_t, 2> forward{};
  std::array<std::int32_t, 2> backward{};
  std::int32_t flags = 0;
};

// Writes the prediction of the macroblock at `address` into `picture`.
void predict_macroblock(Picture& picture, const Picture* forward, const Picture* backward, std::size_t address,
                        const Prediction& prediction);
// One n x n block at (x, y) of `dst` from `ref` moved by a half-pel vector; references
// outside the plane repeat its edge samples.
void predict_block(std::span<std::uint8_t> dst, std::span<const std::uint8_t> ref, std::size_t stride,
                   std::size_t height, std::size_t x, std::size_t y, std::size_t n, std::int32_t vx, std::int32_t vy,
                   bool average);

// The standard's two scans, each the raster position of scan position n.
extern const std::array<std::array<std::uint8_t, 64>, 2> kScan;
extern const std::array<std::uint8_t, 64> kDefaultIntraMatrix;

class Decoder {
 public:
  // Finds every start code of the stream; nothing is decoded yet.
  explicit Decoder(std::vector<std::uint8_t> data);

  // The units before the first picture: user data, sequence header and extensions.
  Result<SequenceInfo> read_headers();
  // The next picture in display order, or none once the stream is exhausted.
  Result<std::optional<DecodedPicture>> next_picture();

  const std::optional<SequenceInfo>& sequence() const { return sequence_; }
  std::uint32_t pictures_decoded() const { return pictures_decoded_; }
  std::uint32_t pictures_output() const { return pictures_output_; }
  const std::vector<std::uint64_t>& starts() const { return starts_; }

 private:
  std::span<const std::uint8_t> unit(std::size_t index) const;
  std::uint8_t code(std::size_t index) const { return data_[starts_[index]]; }
  Result<void> read_unit(std::size_t index);
  Result<void> sequence_header(BitReader bits);
  Result<void> sequence_extension(BitReader bits);
  Result<void> quant_matrix_extension(BitReader bits);
  Result<std::optional<DecodedPicture>> picture();
  Result<std::optional<DecodedPicture>> decode_picture(const SequenceInfo& sequence, const PictureHeader& header);
  std::optional<DecodedPicture> flush();

  std::vector<std::uint8_t> data_;
  std::vector<std::uint64_t> starts_;
  std::optional<Picture> forward_ref_;
  std::optional<Picture> backward_ref_;
  std::optional<SequenceInfo> sequence_;
  std::size_t next_ = 0;
  std::uint32_t pictures_decoded_ = 0;
  std::uint32_t pictures_output_ = 0;
  bool flushed_ = true;
};

// The slices of one picture, from the unit at `next` on (the decoder's lower half).
struct SliceInput {
  const SequenceInfo& sequence;
  const PictureHeader& header;
  const Picture* forward;
  const Picture* backward;
};
// Decodes one slice unit (its start code value and payload) into `picture`.
Result<void> decode_slice(Picture& picture, const SliceInput& input, std::uint8_t code,
                          std::span<const std::uint8_t> payload);

}  // namespace tovel::mpeg
