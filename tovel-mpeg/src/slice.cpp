// The lower half of the decoder: a picture's planes, its slices and macroblocks, the
// coefficient blocks and half-pel motion compensation.
#include <algorithm>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/mpeg/decoder.h"
#include "tovel/mpeg/idct.h"

namespace tovel::mpeg {

// Maps a coefficient's place in the stream to its index in the 8x8 block, eight to a row;
// alternate_scan picks which order. The third coefficient lands at index 8 in the first order and
// at 16 in the second. Both start at 0, so the DC coefficient comes first either way.
const std::array<std::array<std::uint8_t, 64>, 2> kScan = {{
    {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
     41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
     30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
     4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
     52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63},
}};

// Sizes are rounded up to whole macroblocks so that the slice code can write 16x16 areas without
// checking the picture's edge: a width of 350 becomes 352. The chrominance planes have half the
// width and half the height.
Picture Picture::blank(const SequenceInfo& sequence) {
  Picture p;
  p.padded_width = (std::size_t(sequence.width) + 15) / 16 * 16;
  p.padded_height = (std::size_t(sequence.height) + 15) / 16 * 16;
  p.y.assign(p.padded_width * p.padded_height, 0);
  p.cb.assign(p.padded_width * p.padded_height / 4, 0);
  p.cr.assign(p.padded_width * p.padded_height / 4, 0);
  return p;
}

// Copies row by row, because the planes are padded_width apart while the result is packed. Odd
// sizes round up for chrominance, so a width of 5 keeps 3 chrominance samples.
DecodedPicture Picture::crop(std::uint64_t width, std::uint64_t height) const& {
  DecodedPicture out;
  out.width = width;
  out.height = height;
  out.number = number;
  out.header = header;
  auto copy = [](const std::vector<std::uint8_t>& plane, std::size_t stride, std::size_t w, std::size_t h) {
    std::vector<std::uint8_t> rows(w * h);
    for (std::size_t r = 0; r < h; ++r)
      std::copy_n(plane.begin() + std::ptrdiff_t(r * stride), w, rows.begin() + std::ptrdiff_t(r * w));
    return rows;
  };
  const std::size_t cw = width - width / 2, ch = height - height / 2;
  out.y = copy(y, padded_width, width, height);
  out.cb = copy(cb, padded_width / 2, cw, ch);
  out.cr = copy(cr, padded_width / 2, cw, ch);
  return out;
}

// For a picture about to be discarded. With no padding to cut off, the planes are moved out and
// the picture is left without them; otherwise the copying overload does the work.
DecodedPicture Picture::crop(std::uint64_t width, std::uint64_t height) && {
  if (width != padded_width || height != padded_height) return static_cast<const Picture&>(*this).crop(width, height);
  DecodedPicture out;
  out.width = width;
  out.height = height;
  out.number = number;
  out.header = header;
  out.y = std::move(y);
  out.cb = std::move(cb);
  out.cr = std::move(cr);
  return out;
}

namespace {

// kHalf holds the half-pel position: bit 0 for half a sample to the right, bit 1 for half a sample
// down. A half position reads one column or row beyond the n x n block, which the caller must have
// checked. Means round up at the half: 10 and 13 give 12. With kAverage the result is blended with
// what dst already holds, so dst must contain the first prediction.
template <bool kAverage, int kHalf>
inline void predict_rows(std::uint8_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t stride,
                         std::size_t n) {
  for (std::size_t r = 0; r < n; ++r, dst += dst_stride, src += stride) {
    for (std::size_t c = 0; c < n; ++c) {
      unsigned p;
      if constexpr (kHalf == 0) p = src[c];
      if constexpr (kHalf == 1) p = (src[c] + src[c + 1] + 1u) >> 1;
      if constexpr (kHalf == 2) p = (src[c] + src[c + stride] + 1u) >> 1;
      if constexpr (kHalf == 3) p = (src[c] + src[c + 1] + src[c + stride] + src[c + stride + 1] + 2u) >> 2;
      if constexpr (kAverage) p = (p + dst[c] + 1u) >> 1;
      dst[c] = static_cast<std::uint8_t>(p);
    }
  }
}

#if defined(__SSE2__)
// predict_rows on the vector units, a row at a time: pavgb's (a + b + 1) >> 1 is the
// half-pel mean of two samples and the mean with the other prediction; the mean of four
// is summed in 16 bits.
template <std::size_t kN>
inline __m128i load_row(const std::uint8_t* p) {
  // The narrow form reads eight bytes only, so a block at the end of a plane is not read past its
  // end.
  if constexpr (kN == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// The narrow form writes just the low eight bytes and leaves the samples beside the block alone.
template <std::size_t kN>
inline void store_row(std::uint8_t* p, __m128i v) {
  if constexpr (kN == 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  else
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// The sum of four samples and the rounding can reach 1022, so bytes are widened first. Chaining
// pavgb instead would round twice: for 0, 0, 0, 1 it gives 1, while the true (1 + 2) >> 2 is 0.
inline __m128i mean_of_four(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  auto half = [&](auto unpack) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(unpack(a, zero), unpack(b, zero)),
                                      _mm_add_epi16(unpack(c, zero), unpack(d, zero)));
    return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
  };
  return _mm_packus_epi16(half([](__m128i x, __m128i z) { return _mm_unpacklo_epi8(x, z); }),
                          half([](__m128i x, __m128i z) { return _mm_unpackhi_epi8(x, z); }));
}

template <bool kAverage, int kHalf, std::size_t kN>
inline void predict_rows_wide(std::uint8_t* dst, std::size_t dst_stride, const std::uint8_t* src,
                              std::size_t stride) {
  for (std::size_t r = 0; r < kN; ++r, dst += dst_stride, src += stride) {
    __m128i p;
    if constexpr (kHalf == 0) p = load_row<kN>(src);
    if constexpr (kHalf == 1) p = _mm_avg_epu8(load_row<kN>(src), load_row<kN>(src + 1));
    if constexpr (kHalf == 2) p = _mm_avg_epu8(load_row<kN>(src), load_row<kN>(src + stride));
    if constexpr (kHalf == 3)
      p = mean_of_four(load_row<kN>(src), load_row<kN>(src + 1), load_row<kN>(src + stride),
                       load_row<kN>(src + stride + 1));
    if constexpr (kAverage) p = _mm_avg_epu8(p, load_row<kN>(dst));
    store_row<kN>(dst, p);
  }
}

// Luminance blocks are 16 wide and chrominance blocks 8; another size falls back to the plain
// loop, which gives the same samples.
template <bool kAverage, int kHalf>
inline void predict_rows_any(std::uint8_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t stride,
                             std::size_t n) {
  if (n == 16) return predict_rows_wide<kAverage, kHalf, 16>(dst, dst_stride, src, stride);
  if (n == 8) return predict_rows_wide<kAverage, kHalf, 8>(dst, dst_stride, src, stride);
  predict_rows<kAverage, kHalf>(dst, dst_stride, src, stride, n);
}
#else
template <bool kAverage, int kHalf>
inline void predict_rows_any(std::uint8_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t stride,
                             std::size_t n) {
  predict_rows<kAverage, kHalf>(dst, dst_stride, src, stride, n);
}
#endif

// Turns the run-time half-pel position into a template argument once per block, so that the row
// loops carry no branch on it.
template <bool kAverage>
inline void predict_direct(std::uint8_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t stride,
                           std::size_t n, int half) {
  switch (half) {
    case 0: return predict_rows_any<kAverage, 0>(dst, dst_stride, src, stride, n);
    case 1: return predict_rows_any<kAverage, 1>(dst, dst_stride, src, stride, n);
    case 2: return predict_rows_any<kAverage, 2>(dst, dst_stride, src, stride, n);
    default: return predict_rows_any<kAverage, 3>(dst, dst_stride, src, stride, n);
  }
}

}  // namespace

// Predicts the n x n block at (x, y) from ref, displaced by a vector in half samples. The target
// must lie inside its plane, since a wrong one is a caller's mistake and fatal; the source may lie
// outside, since vectors come from the stream. dst and ref share one stride and height.
void predict_block(std::span<std::uint8_t> dst, std::span<const std::uint8_t> ref, std::size_t stride,
                   std::size_t height, std::size_t x, std::size_t y, std::size_t n, std::int32_t vx, std::int32_t vy,
                   bool average) {
  if ((x + n) > stride || (y + n) > height || dst.size() < stride * height || ref.size() < stride * height)
    fatal("a predicted block outside its plane");
  // The shift rounds down and the low bit keeps the remaining half, also for negative vectors: -3
  // becomes -2 whole samples plus one half, which is -1.5.
  const std::int64_t sx = std::int64_t(x) + (vx >> 1), sy = std::int64_t(y) + (vy >> 1);
  const int hx = vx & 1, hy = vy & 1;
  std::uint8_t* out = dst.data() + y * stride + x;
  // The whole source area, with the extra column and row a half-pel position reads,
  // inside the plane: no clamping needed.
  if (sx >= 0 && sy >= 0 && sx + std::int64_t(n) + hx <= std::int64_t(stride) &&
      sy + std::int64_t(n) + hy <= std::int64_t(height)) {
    const std::uint8_t* src = ref.data() + std::size_t(sy) * stride + std::size_t(sx);
    if (average)
      predict_direct<true>(out, stride, src, stride, n, hx | hy << 1);
    else
      predict_direct<false>(out, stride, src, stride, n, hx | hy << 1);
    return;
  }
  // Coordinates outside the plane take the nearest edge sample, so column -3 reads column 0. The
  // loop below applies the same rounding as predict_rows, so both paths agree where they meet.
  auto at = [&](std::int64_t px, std::int64_t py) -> unsigned {
    px = std::clamp<std::int64_t>(px, 0, std::int64_t(stride) - 1);
    py = std::clamp<std::int64_t>(py, 0, std::int64_t(height) - 1);
    return ref[std::size_t(py) * stride + std::size_t(px)];
  };
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      const std::int64_t px = sx + std::int64_t(c), py = sy + std::int64_t(r);
      const unsigned a = at(px, py);
      unsigned p = a;
      if (hx && !hy) p = (a + at(px + 1, py) + 1) >> 1;
      if (!hx && hy) p = (a + at(px, py + 1) + 1) >> 1;
      if (hx && hy) p = (a + at(px + 1, py) + at(px, py + 1) + at(px + 1, py + 1) + 2) >> 2;
      std::uint8_t& d = out[r * stride + c];
      if (average) p = (p + d + 1) >> 1;
      d = static_cast<std::uint8_t>(p);
    }
  }
}

// Writes the prediction straight into the picture; the residual is added on top later. The address
// counts macroblocks row by row, so with 22 in a row address 45 is column 1 of row 2. A direction
// whose reference is null is left out, and if none remains the picture's samples stay as they
// were.
void predict_macroblock(Picture& picture, const Picture* forward, const Picture* backward, std::size_t address,
                        const Prediction& prediction) {
  const std::size_t mb_width = picture.padded_width / 16;
  const std::size_t col = address % mb_width, row = address / mb_width;
  auto one = [&](const Picture& ref, const std::array<std::int32_t, 2>& v, bool average) {
    const std::size_t w = picture.padded_width, h = picture.padded_height;
    predict_block(picture.y, ref.y, w, h, 16 * col, 16 * row, 16, v[0], v[1], average);
    // Chrominance vectors are halved, rounded towards zero.
    const std::int32_t cx = v[0] / 2, cy = v[1] / 2;
    // A luminance vector of -3 gives -1 here, where a shift would give -2. The result counts half
    // samples of the smaller plane.
    predict_block(picture.cb, ref.cb, w / 2, h / 2, 8 * col, 8 * row, 8, cx, cy, average);
    predict_block(picture.cr, ref.cr, w / 2, h / 2, 8 * col, 8 * row, 8, cx, cy, average);
  };
  const bool use_forward = (prediction.flags & kMbForward) && forward;
  const bool use_backward = (prediction.flags & kMbBackward) && backward;
  if (use_forward)
    one(*forward, prediction.forward, false);
  else if (use_backward)
    one(*backward, prediction.backward, false);
  // The forward prediction must already be in the picture, because averaging reads the target
  // back.
  if (use_forward && use_backward) one(*backward, prediction.backward, true);
}

namespace {

// Quantiser scales for the five-bit code when q_scale_type is set. They are finer at the low end
// and coarser at the high end than the linear rule of twice the code: code 10 gives 12 instead of
// 20, code 31 gives 112 instead of 62.
constexpr std::uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                              24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

inline std::int16_t clamp_coefficient(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -2048, 2047)); }

// The decoding of one slice: its predictors, the macroblock loop and the blocks.
class SliceDecoder {
 public:
  // Slice codes count rows from 1. A code of 0 wraps round to a huge row, which run() then refuses
  // along with rows below the picture. The DC reset value is the middle of the range for the
  // precision: 128 for precision 0, 1024 for precision 3. The picture and the input are held by
  // reference and must outlive the decoder.
  SliceDecoder(Picture& picture, const SliceInput& input, std::uint8_t code, std::span<const std::uint8_t> payload)
      : picture_(picture),
        in_(input),
        t_(CodeTables::get()),
        bits_(payload),
        row_(std::size_t(code) - 1),
        mb_width_(picture.padded_width / 16),
        mb_count_(mb_width_ * (picture.padded_height / 16)),
        type_(input.header.picture_coding_type),
        scan_(kScan[input.header.alternate_scan & 1]),
        dc_reset_(1 << (7 + input.header.intra_dc_precision)) {}

  // Reads the slice header, then macroblocks until the data ends. After an error the macroblocks
  // already decoded stay in the picture.
  Result<void> run() {
    if (row_ >= picture_.padded_height / 16) return error(fmt::format("slice row {} below the picture", row_));
    set_quantiser(bits_.read(5));
    // Each optional group is a one bit followed by eight bits that are passed over; the zero bit
    // that closes the list is skipped after the loop.
    if (bits_.peek(1)) {
      bits_.skip(9);
      while (bits_.peek(1)) bits_.skip(9);
    }
    bits_.skip(1);
    reset_dc();
    for (bool first = true;; first = false) {
      if (auto r = macroblock(first); !r) return r;
      // This test has to come before the next one: bytes past the data read as zeros, so a
      // truncated slice would otherwise look like one that ended properly.
      if (bits_.past_end()) return error(fmt::format("slice in row {} runs past its data", row_));
      // No macroblock starts with 23 zero bits, but a start code does, so this marks the end of
      // the slice.
      if (bits_.peek(23) == 0) return {};
    }
  }

 private:
  void set_quantiser(std::uint32_t code) {
    const std::int32_t scale = in_.header.q_scale_type ? kNonLinearScale[code & 31] : std::int32_t(2 * code);
    // The weights are rebuilt only when the scale changes. The initial -1 matches no code, so the
    // first call in a slice fills them.
    if (scale == quantiser_scale_) return;
    quantiser_scale_ = scale;
    // The weights times the scale, in scan order, as the block loops take them.
    for (std::size_t pos = 0; pos < 64; ++pos) {
      intra_weights_[pos] = scale * in_.sequence.intra_matrix[scan_[pos]];
      non_intra_weights_[pos] = scale * in_.sequence.non_intra_matrix[scan_[pos]];
    }
  }
  // Intra DC values are coded as differences from the previous intra block. The chain is broken at
  // the start of a slice, by a non-intra macroblock and by skipped ones.
  void reset_dc() { dc_pred_.fill(dc_reset_); }

  // Decodes one macroblock. The parts are read in the order the stream holds them: address, type,
  // quantiser, vectors, pattern, then blocks. Moving any read would put all later ones at the
  // wrong bit.
  Result<void> macroblock(bool first) {
    std::size_t increment = 0;
    for (;;) {
      const auto v = t_.macroblock_address_increment.read(bits_);
      if (!v) return error(fmt::format("bad macroblock_address_increment in row {}", row_));
      if (*v == kIncrementStuffing) continue;
      if (*v == kIncrementEscape) {
        // An escape adds 33 and another code follows, so an escape and then the code for 2 make
        // 35.
        increment += 33;
        continue;
      }
      increment += std::size_t(*v);
      break;
    }
    // The first increment counts from the left edge of the slice's row, later ones from the last
    // macroblock. With 22 in a row, row 2 and a first increment of 1 give address 44. The codes
    // start at 1, so the subtraction cannot go below zero.
    const std::size_t address = first ? row_ * mb_width_ + increment - 1 : address_ + increment;
    if (address >= mb_count_) return error("a macroblock past the end of the picture");
    // An increment of 3 means two macroblocks were skipped. They are filled before the new type is
    // read, because in a B picture they repeat current_, which is about to be replaced. On the
    // first macroblock the increment only sets the position.
    if (!first && increment > 1) {
      if (auto r = skip(address_ + 1, address); !r) return r;
    }
    address_ = address;

    const VlcTable& types = type_ == kPictureI   ? t_.macroblock_type_i
                            : type_ == kPictureP ? t_.macroblock_type_p
                                                 : t_.macroblock_type_b;
    const auto flags = types.read(bits_);
    if (!flags) return error(fmt::format("bad macroblock_type at macroblock {}", address));
    if (*flags & kMbQuant) set_quantiser(bits_.read(5));
    current_ = Prediction{.flags = *flags};
    previous_flags_ = *flags;

    if (*flags & kMbForward) {
      if (auto r = vector(0, current_.forward); !r) return r;
    }
    if (*flags & kMbBackward) {
      if (auto r = vector(1, current_.backward); !r) return r;
    }
    const bool intra = *flags & kMbIntra;
    // One bit for each of the six blocks. Intra macroblocks code all of them; others code none
    // unless a pattern follows.
    std::uint32_t pattern = intra ? 63 : 0;
    if (*flags & kMbPattern) {
      const auto p = t_.coded_block_pattern.read(bits_);
      if (!p) return error(fmt::format("bad coded_block_pattern at macroblock {}", address));
      pattern = std::uint32_t(*p);
    }

    const std::size_t col = address % mb_width_, row = address / mb_width_;
    const std::size_t stride = picture_.padded_width, cstride = stride / 2;
    const std::size_t luma = 16 * row * stride + 16 * col;
    const std::size_t chroma = 8 * row * cstride + 8 * col;
    struct Target {
      std::vector<std::uint8_t>& plane;
      std::size_t offset, stride;
    };
    // The order is that of the blocks in the stream: four luminance blocks, then Cb and Cr.
    // Pattern bit 5 belongs to the first and bit 0 to the last, so a pattern of 60 codes the
    // luminance alone.
    const Target targets[6] = {
        {picture_.y, luma, stride},     {picture_.y, luma + 8, stride},
        {picture_.y, luma + 8 * stride, stride}, {picture_.y, luma + 8 * stride + 8, stride},
        {picture_.cb, chroma, cstride}, {picture_.cr, chroma, cstride},
    };

    if (!intra) {
      reset_dc();
      // A P macroblock without a vector is still predicted from the forward picture, with a zero
      // vector; current_.forward is zero already because vector() was not called for it. The
      // vector predictors start again from zero.
      if (type_ == kPictureP && !(current_.flags & kMbForward)) {
        current_.flags |= kMbForward;
        pmv_ = {};
      }
      // The prediction goes in first, since idct_add adds the residual to the samples it finds
      // there.
      predict_macroblock(picture_, in_.forward, in_.backward, address, current_);
      for (int k = 0; k < 6; ++k) {
        if (!(pattern >> (5 - k) & 1)) continue;
        if (auto r = non_intra_block(); !r) return r;
        idct_add(block_, targets[k].plane, targets[k].offset, targets[k].stride);
      }
    } else {
      // Intra blocks replace the samples, so no prediction is made, and the next vector is coded
      // against zero.
      for (int k = 0; k < 6; ++k) {
        if (auto r = intra_block(k); !r) return r;
        idct_put(block_, targets[k].plane, targets[k].offset, targets[k].stride);
      }
      pmv_ = {};
    }
    return {};
  }

  // The macroblocks from `from` up to (not including) `to` that the stream skipped.
  Result<void> skip(std::size_t from, std::size_t to) {
    if (type_ == kPictureI) return error("a skipped macroblock in an I picture");
    if (type_ == kPictureP) {
      const Prediction still{.flags = kMbForward};
      for (std::size_t a = from; a < to; ++a) predict_macroblock(picture_, in_.forward, in_.backward, a, still);
      pmv_ = {};
    } else {
      if (previous_flags_ & kMbIntra) return error("a skipped macroblock after an intra one in a B picture");
      for (std::size_t a = from; a < to; ++a) predict_macroblock(picture_, in_.forward, in_.backward, a, current_);
    }
    reset_dc();
    return {};
  }

  // Reads one vector, horizontal part first, as a difference from the last vector in the same
  // direction (0 forward, 1 backward).
  Result<void> vector(int direction, std::array<std::int32_t, 2>& out) {
    for (int axis = 0; axis < 2; ++axis) {
      const auto motion_code = t_.motion_code.read(bits_);
      if (!motion_code) return error("bad motion_code");
      const unsigned f_code = in_.header.f_code[std::size_t(2 * direction + axis)];
      // Checked only when a vector needs it. The limit keeps r_size between 0 and 8, so the shifts
      // and the read below stay small.
      if (f_code < 1 || f_code > 9) return error(fmt::format("f_code {} used", f_code));
      const unsigned r_size = f_code - 1;
      std::int32_t delta = *motion_code;
      // The code gives the coarse step and the residual the position within it. With r_size 2,
      // code 2 and residual 1 the difference is (1 << 2) + 1 + 1 = 6; the sign is that of the
      // code. A code of 0 has no residual.
      if (r_size != 0 && *motion_code != 0) {
        const auto residual = std::int32_t(bits_.read(r_size));
        delta = ((std::abs(*motion_code) - 1) << r_size) + residual + 1;
        if (*motion_code < 0) delta = -delta;
      }
      std::int32_t& predictor = pmv_[std::size_t(direction)][std::size_t(axis)];
      std::int32_t v = predictor + delta;
      // Vectors wrap round within their range, which lets a short difference reach any value. With
      // r_size 2 the range is -64 to 63: predictor 60 plus 6 is 66, which becomes -62.
      if (v < -(16 << r_size))
        v += 32 << r_size;
      else if (v >= (16 << r_size))
        v -= 32 << r_size;
      predictor = v;
      out[std::size_t(axis)] = v;
    }
    return {};
  }

  // The block loops work on local copies of the reader, the block and the tables: a store
  // into the block through an index read from a table could, for all the compiler knows,
  // land on any member, which would then be read again from memory after every
  // coefficient.
  Result<void> non_intra_block() {
    BitWindow bits(bits_);
    auto r = non_intra_coefficients(bits, block_.data(), scan_.data(), non_intra_weights_.data(), t_.dct_zero);
    // The position must be handed back, or the next block would be read from the start of this
    // one.
    bits_ = bits.reader();
    return r;
  }

  // Blocks 0 to 3 are luminance and share the first DC predictor; block 4 uses the second and
  // block 5 the third. The DC difference is read here, the other coefficients by
  // intra_coefficients.
  Result<void> intra_block(int k) {
    const VlcTable& sizes = k < 4 ? t_.dct_dc_size_luminance : t_.dct_dc_size_chrominance;
    const auto size = sizes.read(bits_);
    if (!size) return error("bad dct_dc_size");
    std::int32_t& predictor = dc_pred_[k < 4 ? 0 : std::size_t(k - 3)];
    if (*size != 0) {
      const auto d = std::int32_t(bits_.read(unsigned(*size)));
      // A leading one bit means a positive difference, taken as it stands; a leading zero means a
      // negative one. With size 3, bits 101 are 5 and bits 010 are 2 + 1 - 8 = -5. Size 0 leaves
      // the predictor as it is.
      predictor += (d >> (*size - 1)) == 0 ? d + 1 - (1 << *size) : d;
    }
    // Brings each precision to the same scale: 128 at precision 0 and 1024 at precision 3 both
    // become 1024. Only the stored value is clamped; the predictor keeps the full sum.
    const std::int16_t dc = clamp_coefficient(std::int64_t(predictor) << (3 - in_.header.intra_dc_precision));
    BitWindow bits(bits_);
    auto r = intra_coefficients(bits, block_.data(), dc, scan_.data(), intra_weights_.data(),
                                in_.header.intra_vlc_format ? t_.dct_one : t_.dct_zero);
    bits_ = bits.reader();
    return r;
  }

  // One block is reused throughout the slice and only coded coefficients are written, so old
  // values have to go first.
  static void clear(std::int16_t* block) {
#if defined(__SSE2__)
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), _mm_setzero_si128());
#else
    std::fill_n(block, 64, 0);
#endif
  }

  static DctRead next_dct(BitWindow& bits, const VlcTable& table, std::uint32_t& run, std::int32_t& level) {
    const DctStep step = decode_dct(bits.peek32(), table, run, level);
    bits.skip(step.bits);
    return step.read;
  }

  // The products below stay under 2^27 (levels to 2047, scales to 112, matrix weights to 255).
  static Result<void> non_intra_coefficients(BitWindow& bits, std::int16_t* block, const std::uint8_t* scan,
                                             const std::int32_t* weights, const VlcTable& table) {
    // Reads the coefficients of a block that is added to a prediction. The first one needs its own
    // rule, since an end of block cannot come there.
    clear(block);
    std::int32_t sum = 0;
    std::uint32_t pos = 0, run = 0;
    std::int32_t level = 0;
    DctRead r = DctRead::kCoefficient;
    // In first place a leading one bit alone stands for run 0 and level 1, with the sign in the
    // next bit: 10 is +1 and 11 is -1. Elsewhere the table reads 10 as the end of the block.
    if (const std::uint32_t word = bits.peek32(); word >> 31) {
      level = (word >> 30 & 1) ? -1 : 1;
      bits.skip(2);
    } else {
      r = next_dct(bits, table, run, level);
    }
    for (bool first = true; r != DctRead::kEndOfBlock; first = false) {
      if (r != DctRead::kCoefficient) return dct_error(r);
      // The run counts the zeros before a coefficient. A first run of 2 lands at position 2, and a
      // following run of 0 at position 3. The limit is tested before the position is used as an
      // index.
      pos = first ? run : pos + run + 1;
      if (pos > 63) return error("DCT coefficients run past 64");
      const std::size_t i = scan[pos];
      // The extra 1 puts the value in the middle of its quantiser step: level 1 with weight 160
      // gives 3 * 160 >> 5 = 15. The sign is applied after the shift, so that negative values also
      // round towards zero.
      std::int32_t value = ((2 * std::abs(level) + 1) * weights[pos]) >> 5;
      if (level < 0) value = -value;
      block[i] = clamp_coefficient(value);
      sum += block[i];
      r = next_dct(bits, table, run, level);
    }
    // Mismatch control: the sum of the coefficients is made odd by flipping the lowest bit of the
    // last one, which keeps different inverse transforms from drifting apart. A lone 16 turns
    // coefficient 63 from 0 into 1; a lone 15 changes nothing.
    if ((sum & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
    return {};
  }

  static Result<void> intra_coefficients(BitWindow& bits, std::int16_t* block, std::int16_t dc, const std::uint8_t* scan,
                                         const std::int32_t* weights, const VlcTable& table) {
    clear(block);
    // The DC value arrives already scaled and takes no weight, but it counts in the parity sum. It
    // occupies position 0, so a first run of 0 lands at position 1.
    block[0] = dc;
    std::int32_t sum = dc;
    std::uint32_t pos = 0, run = 0;
    std::int32_t level = 0;
    for (;;) {
      const DctRead r = next_dct(bits, table, run, level);
      if (r == DctRead::kEndOfBlock) break;
      if (r != DctRead::kCoefficient) return dct_error(r);
      pos += run + 1;
      if (pos > 63) return error("DCT coefficients run past 64");
      const std::size_t i = scan[pos];
      // Without the half step of the other kind of block: level 3 with weight 160 gives 480 >> 4 =
      // 30.
      std::int32_t value = (std::abs(level) * weights[pos]) >> 4;
      if (level < 0) value = -value;
      block[i] = clamp_coefficient(value);
      sum += block[i];
    }
    if ((sum & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
    return {};
  }

  Picture& picture_;
  const SliceInput& in_;
  const CodeTables& t_;
  BitReader bits_;
  std::size_t row_;
  std::size_t mb_width_;
  // Computed from mb_width_, so it has to stay declared after it.
  std::size_t mb_count_;
  std::uint8_t type_;
  const std::array<std::uint8_t, 64>& scan_;
  std::int32_t dc_reset_;
  std::int32_t quantiser_scale_ = -1;
  std::array<std::int32_t, 64> intra_weights_{};
  std::array<std::int32_t, 64> non_intra_weights_{};
  // Predictors for luminance, Cb and Cr, in the coded precision rather than the scaled one.
  std::array<std::int32_t, 3> dc_pred_{};
  // The last vector by direction and axis, in half samples. It carries over from one macroblock to
  // the next within the slice.
  std::array<std::array<std::int32_t, 2>, 2> pmv_{};
  Prediction current_;
  // The flags as they were read, without the forward flag that a P macroblock may gain later.
  std::int32_t previous_flags_ = 0;
  std::size_t address_ = 0;
  Block block_{};
};

}  // namespace

// Each slice gets a decoder of its own, so no predictor or quantiser carries over from the slice
// before. The payload starts at the quantiser code.
Result<void> decode_slice(Picture& picture, const SliceInput& input, std::uint8_t code,
                          std::span<const std::uint8_t> payload) {
  return SliceDecoder(picture, input, code, payload).run();
}

}  // namespace tovel::mpeg
