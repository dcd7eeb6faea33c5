// The upper half of the decoder: the start-code index, the sequence and picture headers,
// the walk over the stream's units, and the order pictures leave in.
#include "tovel/mpeg/decoder.h"

#include <fmt/format.h>

namespace tovel::mpeg {
namespace {

// Start codes: the byte that follows 00 00 01 in the stream.
constexpr std::uint8_t kPictureStart = 0x00;
constexpr std::uint8_t kLastSlice = 0xAF;
constexpr std::uint8_t kUserData = 0xB2;
constexpr std::uint8_t kSequenceHeader = 0xB3;
constexpr std::uint8_t kExtension = 0xB5;
constexpr std::uint8_t kSequenceEnd = 0xB7;

// Extension ids, the first four bits of a unit whose code is kExtension.
constexpr unsigned kSequenceExtensionId = 1;
constexpr unsigned kQuantMatrixExtensionId = 3;
constexpr unsigned kPictureCodingExtensionId = 8;

bool is_slice(std::uint8_t code) { return code >= 0x01 && code <= kLastSlice; }

// A header may give 16383 x 16383, about 400 MB a picture with five alive at once: the
// size is refused before any plane is allocated.
Result<void> check_size(std::uint32_t width, std::uint32_t height) {
  if (width > kMaxWidth || height > kMaxHeight)
    return error(fmt::format("a picture of {}x{} is larger than {}x{}", width, height, kMaxWidth, kMaxHeight));
  return {};
}

// 64 matrix values in scan order, placed at their raster positions.
void read_matrix(BitReader& bits, std::array<std::uint8_t, 64>& matrix) {
  // The order is that of scan table 0 whatever a picture's alternate_scan says.
  for (std::size_t n = 0; n < 64; ++n) matrix[kScan[0][n]] = static_cast<std::uint8_t>(bits.read(8));
}

}  // namespace

// In raster order already, as read_matrix leaves a loaded matrix, so sequence_header can copy it
// as it is.
const std::array<std::uint8_t, 64> kDefaultIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// Indexes every start code by the position of its code byte. `pos` stands where the 01 of a prefix
// might be: a byte above 1 can belong to no prefix, so the search jumps three, while a 0 may be
// one of the two zeros and allows a step of one only. The bytes 00 00 01 B3 at the start of the
// data record position 3.
Decoder::Decoder(std::vector<std::uint8_t> data) : data_(std::move(data)) {
  const std::size_t n = data_.size();
  std::size_t pos = 2;
  while (pos < n) {
    if (data_[pos] > 1) {
      pos += 3;
    } else if (data_[pos] == 0) {
      pos += 1;
    } else if (data_[pos - 1] == 0 && data_[pos - 2] == 0) {
      // A prefix that ends the data has no code byte and is left out, so code() and unit() can
      // rely on one for each entry.
      if (pos + 1 < n) starts_.push_back(pos + 1);
      pos += 3;
    } else {
      pos += 1;
    }
  }
}

// The bytes between a unit's code byte and the next prefix. Codes at 3 and 15 give bytes 4 to 11,
// the prefix taking 12 to 14.
std::span<const std::uint8_t> Decoder::unit(std::size_t index) const {
  const std::size_t begin = starts_[index] + 1;
  const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 3 : data_.size();
  // Two prefixes can share a zero: in 00 00 01 00 00 01 the first code byte also opens the second
  // prefix, so begin is 4 and end 3. The subtraction below would wrap.
  if (end <= begin) return {};
  return std::span<const std::uint8_t>(data_).subspan(begin, end - begin);
}

// Consumes the units ahead of the first picture and stops at the first code of another kind, which
// next_picture then starts from. On an error next_ stays at the refused unit.
Result<SequenceInfo> Decoder::read_headers() {
  while (next_ < starts_.size()) {
    const std::uint8_t c = code(next_);
    if (c != kUserData && c != kSequenceHeader && c != kExtension) break;
    if (auto r = read_unit(next_); !r) return std::unexpected(r.error());
    ++next_;
  }
  if (!sequence_) return error("no sequence header before the first picture");
  return *sequence_;
}

Result<void> Decoder::read_unit(std::size_t index) {
  BitReader bits(unit(index));
  switch (code(index)) {
    case kSequenceHeader:
      return sequence_header(bits);
    case kExtension:
      // Peeked, not read: the extension handlers receive the reader at the unit's start and skip
      // the id themselves.
      switch (bits.peek(4)) {
        case kSequenceExtensionId:
          return sequence_extension(bits);
        case kQuantMatrixExtensionId:
          return quant_matrix_extension(bits);
        default:
          return {};
      }
    default:
      return {};
  }
}

Result<void> Decoder::sequence_header(BitReader bits) {
  // Works on a copy stored only at the end, so a refused header leaves sequence_ alone. Starting
  // from the old values keeps the extension's fields when a header is repeated.
  SequenceInfo next = sequence_.value_or(SequenceInfo{});
  const std::uint32_t width = bits.read(12);
  const std::uint32_t height = bits.read(12);
  next.aspect_ratio_information = static_cast<std::uint8_t>(bits.read(4));
  next.frame_rate_code = static_cast<std::uint8_t>(bits.read(4));
  const std::uint32_t bit_rate = bits.read(18);
  bits.skip(1);
  const std::uint32_t vbv = bits.read(10);
  bits.skip(1);
  // Each sequence header resets both matrices, so one loaded earlier lasts only until the next
  // header.
  next.intra_matrix = kDefaultIntraMatrix;
  next.non_intra_matrix.fill(16);
  next.load_intra_quantiser_matrix = bits.read_bit();
  if (next.load_intra_quantiser_matrix) read_matrix(bits, next.intra_matrix);
  next.load_non_intra_quantiser_matrix = bits.read_bit();
  if (next.load_non_intra_quantiser_matrix) read_matrix(bits, next.non_intra_matrix);

  // Tested before the matrix values because the reader gives zeros past the end: a header cut off
  // inside a matrix is reported as short, not as holding a zero.
  if (bits.past_end() || width == 0 || height == 0) return error("short sequence header");
  if (auto r = check_size(width, height); !r) return r;
  for (const auto* matrix : {&next.intra_matrix, &next.non_intra_matrix})
    for (const std::uint8_t v : *matrix)
      if (v == 0) return error("a zero in a quantiser matrix");
  // The references kept for prediction have the old size.
  if (sequence_ && (sequence_->width != width || sequence_->height != height))
    return error("the picture size changes mid-stream");

  next.width = static_cast<std::uint16_t>(width);
  next.height = static_cast<std::uint16_t>(height);
  next.bit_rate = static_cast<std::int32_t>(bit_rate);
  next.vbv_buffer_size = static_cast<std::int32_t>(vbv);
  sequence_ = next;
  return {};
}

Result<void> Decoder::sequence_extension(BitReader bits) {
  if (!sequence_) return error("a sequence extension before the sequence header");
  SequenceInfo next = *sequence_;
  bits.skip(4);
  next.profile_and_level_indication = static_cast<std::uint8_t>(bits.read(8));
  next.progressive_sequence = bits.read_bit();
  next.chroma_format = static_cast<std::uint8_t>(bits.read(2));
  // The header holds the low 12 bits and the extension the top two: 720 with extension bits 01
  // becomes 4816. Masking the old value first lets a repeated extension replace the top bits;
  // bit_rate and vbv_buffer_size are joined the same way.
  const std::uint32_t width = (next.width & 0xFFFu) | bits.read(2) << 12;
  const std::uint32_t height = (next.height & 0xFFFu) | bits.read(2) << 12;
  next.bit_rate = static_cast<std::int32_t>((std::uint32_t(next.bit_rate) & 0x3FFFFu) | bits.read(12) << 18);
  bits.skip(1);
  next.vbv_buffer_size = static_cast<std::int32_t>((std::uint32_t(next.vbv_buffer_size) & 0x3FFu) | bits.read(8) << 10);
  next.low_delay = bits.read_bit();
  next.frame_rate_extension_n = static_cast<std::uint8_t>(bits.read(2));
  next.frame_rate_extension_d = static_cast<std::uint8_t>(bits.read(5));
  next.has_extension = 1;
  // The extension's size bits can make a picture as large as the header's limit refuses.
  if (auto r = check_size(width, height); !r) return r;
  next.width = static_cast<std::uint16_t>(width);
  next.height = static_cast<std::uint16_t>(height);
  sequence_ = next;
  if (next.chroma_format != 1) return error(fmt::format("chroma_format {} (only 4:2:0)", next.chroma_format));
  return {};
}

Result<void> Decoder::quant_matrix_extension(BitReader bits) {
  if (!sequence_) return error("a quant matrix extension before the sequence header");
  bits.skip(4);
  // Changes the current sequence in place, so the matrices hold for later pictures too, until
  // replaced.
  if (bits.read_bit()) read_matrix(bits, sequence_->intra_matrix);
  if (bits.read_bit()) read_matrix(bits, sequence_->non_intra_matrix);
  return {};
}

std::optional<DecodedPicture> Decoder::flush() {
  if (flushed_) return std::nullopt;
  flushed_ = true;
  if (!sequence_ || !backward_ref_) return std::nullopt;
  ++pictures_output_;
  return backward_ref_->crop(sequence_->width, sequence_->height);
}

Result<std::optional<DecodedPicture>> Decoder::next_picture() {
  while (next_ < starts_.size()) {
    const std::uint8_t c = code(next_);
    if (c == kPictureStart) {
      auto out = picture();
      // An empty result means the picture was decoded but is held back as a reference, so the walk
      // goes on to the next unit.
      if (!out || *out) return out;
    } else if (c == kSequenceEnd) {
      // Moved on before returning, or the next call would meet the same sequence end again.
      ++next_;
      if (auto out = flush()) return out;
    } else if (is_slice(c)) {
      // decode_picture consumes the slices that follow a picture's headers, so one met here has no
      // header before it.
      return error(fmt::format("a slice outside a picture at 0x{:x}", starts_[next_]));
    } else {
      if (auto r = read_unit(next_); !r) return std::unexpected(r.error());
      ++next_;
    }
  }
  // At the end of the data the first call may give the last reference; later calls give nothing.
  return flush();
}

// Reads the picture header and the extensions behind it, refuses the coding modes the slices are
// not decoded for, then hands over with next_ at the first unit after those headers.
Result<std::optional<DecodedPicture>> Decoder::picture() {
  if (!sequence_) return error("a picture before the sequence header");
  BitReader bits(unit(next_));
  PictureHeader header;
  header.temporal_reference = static_cast<std::uint16_t>(bits.read(10));
  header.picture_coding_type = static_cast<std::uint8_t>(bits.read(3));
  if (header.picture_coding_type < kPictureI || header.picture_coding_type > kPictureB)
    return error(fmt::format("picture_coding_type {}", header.picture_coding_type));
  ++next_;

  bool coding_extension = false;
  for (; next_ < starts_.size(); ++next_) {
    const std::uint8_t c = code(next_);
    if (c == kUserData) continue;
    if (c != kExtension) break;
    BitReader ext(unit(next_));
    const auto id = ext.read(4);
    if (id == kQuantMatrixExtensionId) {
      // Needs a fresh reader because `ext` has already passed the id that quant_matrix_extension
      // skips.
      if (auto r = quant_matrix_extension(BitReader(unit(next_))); !r) return std::unexpected(r.error());
    } else if (id == kPictureCodingExtensionId) {
      for (auto& f : header.f_code) f = static_cast<std::uint8_t>(ext.read(4));
      header.intra_dc_precision = static_cast<std::uint8_t>(ext.read(2));
      header.picture_structure = static_cast<std::uint8_t>(ext.read(2));
      header.top_field_first = ext.read_bit();
      header.frame_pred_frame_dct = ext.read_bit();
      header.concealment_motion_vectors = ext.read_bit();
      header.q_scale_type = ext.read_bit();
      header.intra_vlc_format = ext.read_bit();
      header.alternate_scan = ext.read_bit();
      header.repeat_first_field = ext.read_bit();
      ext.skip(1);  // chroma_420_type
      header.progressive_frame = ext.read_bit();
      coding_extension = true;
    }
  }
  if (!coding_extension) return error("an MPEG-1 picture (no picture coding extension)");
  // Structure 3 is a whole frame; 1 and 2 are single fields.
  if (header.picture_structure != 3) return error("a field picture");
  if (header.frame_pred_frame_dct == 0) return error("frame_pred_frame_dct 0 (field prediction and field DCT)");
  if (header.concealment_motion_vectors) return error("concealment motion vectors");
  return decode_picture(*sequence_, header);
}

Result<std::optional<DecodedPicture>> Decoder::decode_picture(const SequenceInfo& sequence,
                                                              const PictureHeader& header) {
  Picture current = Picture::blank(sequence);
  current.number = pictures_decoded_;
  current.header = header;
  const Picture* forward = nullptr;
  const Picture* backward = nullptr;
  if (header.picture_coding_type == kPictureP) {
    // A P picture predicts from the newest reference, which is still in backward_ref_ until this
    // picture replaces it.
    forward = backward_ref_ ? &*backward_ref_ : nullptr;
    if (!forward) return error("a predicted picture without its reference");
  } else if (header.picture_coding_type == kPictureB) {
    forward = forward_ref_ ? &*forward_ref_ : nullptr;
    backward = backward_ref_ ? &*backward_ref_ : nullptr;
    if (!forward || !backward) return error("a predicted picture without its reference");
  }

  // The slices; an error leaves `next` at the failing one and the references untouched.
  const SliceInput input{sequence, header, forward, backward};
  for (; next_ < starts_.size() && is_slice(code(next_)); ++next_)
    if (auto r = decode_slice(current, input, code(next_), unit(next_)); !r) return std::unexpected(r.error());

  ++pictures_decoded_;
  // A B picture is never a reference, so it leaves at once and both references stay.
  if (header.picture_coding_type == kPictureB) {
    ++pictures_output_;
    return std::move(current).crop(sequence.width, sequence.height);
  }
  // An I or P picture becomes the newest reference; the one it replaces is given out now
  // unless a sequence end gave it out already.
  std::optional<Picture> held = std::move(backward_ref_);
  backward_ref_ = std::move(current);
  std::optional<DecodedPicture> out;
  if (!flushed_ && held) {
    ++pictures_output_;
    out = held->crop(sequence.width, sequence.height);
  }
  // The new reference has not been given out yet, so the next flush must release it.
  flushed_ = false;
  // Done after the crop, which still reads the picture, and even when a flush gave it out: B
  // pictures that follow need it as their older reference.
  if (held) forward_ref_ = std::move(held);
  return out;
}

}  // namespace tovel::mpeg
