// Slices and macroblocks spelled out bit by bit: addresses, skips, vectors and their
// wrapping, the chroma vector's rounding, and the order pictures leave the decoder in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream_writer.h"
#include "tovel/mpeg/decoder.h"

namespace tovel::mpeg {
namespace {

SequenceInfo sized(std::uint16_t w, std::uint16_t h) {
  SequenceInfo s;
  s.width = w;
  s.height = h;
  s.intra_matrix = kDefaultIntraMatrix;
  s.non_intra_matrix.fill(16);
  return s;
}

PictureHeader header(std::uint8_t type) {
  PictureHeader h;
  h.picture_coding_type = type;
  h.f_code = type == kPictureI ? std::array<std::uint8_t, 4>{15, 15, 15, 15} : std::array<std::uint8_t, 4>{1, 1, 1, 1};
  return h;
}

// A reference whose luminance is a horizontal ramp (x & 0xFF) and whose chrominance rises
// by 4 a sample, so a vector shows in the samples it moves.
Picture ramp(const SequenceInfo& s) {
  Picture p = Picture::blank(s);
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = static_cast<std::uint8_t>(i % p.padded_width);
  for (std::size_t i = 0; i < p.cb.size(); ++i) p.cb[i] = p.cr[i] = static_cast<std::uint8_t>(4 * (i % (p.padded_width / 2)));
  return p;
}

Picture flat(const SequenceInfo& s, std::uint8_t v) {
  Picture p = Picture::blank(s);
  std::fill(p.y.begin(), p.y.end(), v);
  std::fill(p.cb.begin(), p.cb.end(), v);
  std::fill(p.cr.begin(), p.cr.end(), v);
  return p;
}

// The slice's payload without its start code.
std::vector<std::uint8_t> payload(std::string_view bits) {
  auto u = test::slice(0, bits);
  return {u.begin() + 4, u.end()};
}

// Luminance sample (x, 0) of macroblock `mb` in row 0.
int luma(const Picture& p, std::size_t mb, std::size_t x = 0) { return p.y[16 * mb + x]; }

std::uint8_t type_of(char letter) { return letter == 'I' ? test::kI : letter == 'P' ? test::kP : test::kB; }

constexpr const char* kQuant = "00001" "0";  // quantiser_scale_code 1, no extra slice bits

TEST(Macroblocks, AddressesSkipsAndVectorsLandWhereTheStreamSays) {
  const SequenceInfo wide = sized(640, 16);
  const Picture ref = ramp(wide);
  struct Case {
    const char* name;
    std::string bits;
    std::function<void(const Picture&)> check;
  } cases[] = {
      {"an escape and 1 make an increment of 34",
       std::string(kQuant) + "1" "001" "1" "1" + "00000001000" "1" + test::flat_intra_mb("00011"),
       [&](const Picture& p) {
         EXPECT_EQ(luma(p, 1, 3), luma(ref, 1, 3));    // skipped: copied with zero motion
         EXPECT_EQ(luma(p, 33, 5), luma(ref, 33, 5));
         EXPECT_EQ(luma(p, 34), 128);                  // the intra macroblock
         EXPECT_EQ(luma(p, 35), 0);                    // never decoded
       }},
      {"a first increment of 3 predicts nothing before it",
       std::string(kQuant) + "010" "001" "1" "1",
       [&](const Picture& p) {
         EXPECT_EQ(luma(p, 0), 0);
         EXPECT_EQ(luma(p, 1), 0);
         EXPECT_EQ(luma(p, 2, 7), luma(ref, 2, 7));
       }},
      {"P skips copy and reset the vector predictors",
       // MB 0 moves by +4 half-pels; increment 3 skips 1 and 2; MB 3's +1 then starts from 0.
       std::string(kQuant) + "1" "001" "0000110" "1" + "010" "001" "010" "1",
       [&](const Picture& p) {
         EXPECT_EQ(luma(p, 0, 0), luma(ref, 0, 2));
         EXPECT_EQ(luma(p, 1, 4), luma(ref, 1, 4));
         EXPECT_EQ(luma(p, 2, 4), luma(ref, 2, 4));
         EXPECT_EQ(luma(p, 3, 0), (luma(ref, 3, 0) + luma(ref, 3, 1) + 1) >> 1);
       }},
      {"a vector reaching 16 wraps to -16",
       // +15 (motion_code 15), then +1 from that predictor: 16 becomes -16, eight pixels left.
       std::string(kQuant) + "1" "001" "00000011010" "1" + "1" "001" "010" "1",
       [&](const Picture& p) {
         EXPECT_EQ(luma(p, 1, 0), luma(ref, 0, 8));
         EXPECT_EQ(luma(p, 0, 1), (luma(ref, 0, 8) + luma(ref, 0, 9) + 1) >> 1);
       }},
      {"a vector reaching -17 wraps to 15",
       std::string(kQuant) + "1" "001" "1" "1" + "1" "001" "00000011001" "1" + "1" "001" "011" "1",
       [&](const Picture& p) {
         EXPECT_EQ(luma(p, 1, 0), luma(ref, 0, 8));   // -16: eight pixels left
         EXPECT_EQ(luma(p, 2, 0), (luma(ref, 2, 7) + luma(ref, 2, 8) + 1) >> 1);
       }},
      {"a chroma vector of -3 half-pels rounds towards zero",
       // Luminance -3 half-pels: chrominance -1, so integer part -1 and a half.
       std::string(kQuant) + "1" "001" "1" "1" + "1" "001" "00011" "1",
       [&](const Picture& p) {
         const std::size_t x = 8;  // macroblock 1's first chrominance sample
         EXPECT_EQ(p.cb[x], (ref.cb[x - 1] + ref.cb[x] + 1) >> 1);
         EXPECT_EQ(p.y[16], (luma(ref, 0, 14) + luma(ref, 0, 15) + 1) >> 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = Picture::blank(wide);
    const PictureHeader h = header(kPictureP);
    const auto bytes = payload(c.bits);
    const auto r = decode_slice(p, {wide, h, &ref, nullptr}, 1, bytes);
    ASSERT_TRUE(r) << r.error();
    c.check(p);
  }
}

TEST(Macroblocks, BSkipsAfterABidirectionalMacroblockAverageBothReferences) {
  const SequenceInfo wide = sized(128, 16);
  const Picture forward = flat(wide, 40), backward = flat(wide, 80);
  Picture p = Picture::blank(wide);
  const PictureHeader h = header(kPictureB);
  // MB 0 both directions, increment 5 skips 1 to 4, MB 5 backward only.
  const auto bytes = payload(std::string(kQuant) + "1" "10" "1111" + "0010" "010" "11");
  ASSERT_TRUE(decode_slice(p, {wide, h, &forward, &backward}, 1, bytes));
  for (std::size_t mb = 0; mb < 5; ++mb) EXPECT_EQ(luma(p, mb, 9), 60) << mb;
  EXPECT_EQ(luma(p, 5), 80);
  EXPECT_EQ(luma(p, 6), 0);
}

TEST(Macroblocks, RefusesBrokenSlices) {
  const SequenceInfo s = sized(48, 16);
  const Picture ref = flat(s, 10);
  struct Case {
    const char* name;
    std::uint8_t type;
    std::uint8_t code;
    std::string bits;
    std::string error;
  } cases[] = {
      {"row below", kPictureI, 2, std::string(kQuant) + "1" + test::flat_intra_mb("1"), "mpeg: slice row 1 below the picture"},
      {"skip in I", kPictureI, 1, std::string(kQuant) + "1" + test::flat_intra_mb("1") + "011" + "1" + test::flat_intra_mb("1"),
       "mpeg: a skipped macroblock in an I picture"},
      {"past the end", kPictureI, 1, std::string(kQuant) + "0011" + "1" + test::flat_intra_mb("1"),
       "mpeg: a macroblock past the end of the picture"},
      {"skip after intra in B", kPictureB, 1, std::string(kQuant) + "1" + test::flat_intra_mb("00011") + "011" "10" "1111",
       "mpeg: a skipped macroblock after an intra one in a B picture"},
      {"bad increment", kPictureI, 1, std::string(kQuant) + "00000000000", "mpeg: bad macroblock_address_increment in row 0"},
      {"bad type", kPictureP, 1, std::string(kQuant) + "1" "000000", "mpeg: bad macroblock_type at macroblock 0"},
      {"run past 64", kPictureP, 1,
       std::string(kQuant) + "1" "1" "1" "1" "01011" + "000001" "111111" "000000000001" + "000001" "000001" "000000000001",
       "mpeg: DCT coefficients run past 64"},
      // The vertical motion code's sign bit lies past the three bytes.
      {"runs past its data", kPictureP, 1, std::string(kQuant) + "00000001111" "1" "001" "1" "01",
       "mpeg: slice in row 0 runs past its data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = Picture::blank(s);
    const PictureHeader h = header(c.type);
    auto bits = payload(c.bits);
    if (std::string_view(c.name) == "runs past its data") bits.resize(3);
    const auto r = decode_slice(p, {s, h, &ref, &ref}, c.code, bits);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(Macroblocks, PicturesLeaveInDisplayOrder) {
  const char* order = "IPBBIBB";
  const std::string skip_all = std::string(kQuant) + "1" "001" "1" "1";          // P: one still macroblock
  const std::string both = std::string(kQuant) + "1" "10" "1111";                 // B: both directions
  const std::string intra = std::string(kQuant) + "1" + test::flat_intra_mb("1");
  test::Bytes s = test::sequence(16, 16);
  for (std::uint32_t i = 0; order[i]; ++i) {
    const std::uint8_t type = type_of(order[i]);
    test::append(s, test::picture(type, i));
    test::append(s, test::slice(0, type == test::kI ? intra : type == test::kP ? skip_all : both));
  }
  Decoder decoder(s);
  ASSERT_TRUE(decoder.read_headers());
  std::vector<std::uint32_t> numbers;
  for (;;) {
    auto p = decoder.next_picture();
    ASSERT_TRUE(p) << p.error();
    if (!*p) break;
    EXPECT_EQ((*p)->y[0], 128);
    numbers.push_back((*p)->number);
  }
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 2, 3, 1, 5, 6, 4}));
  EXPECT_EQ(decoder.pictures_output(), 7u);
}

TEST(Macroblocks, APredictedPictureNeedsItsReferences) {
  const std::string intra = std::string(kQuant) + "1" + test::flat_intra_mb("1");
  struct Case {
    const char* name;
    const char* order;
  } cases[] = {{"P first", "P"}, {"B after one I", "IB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Bytes s = test::sequence(16, 16);
    for (std::uint32_t i = 0; c.order[i]; ++i) {
      test::append(s, test::picture(type_of(c.order[i]), i));
      test::append(s, test::slice(0, intra));
    }
    Decoder decoder(s);
    ASSERT_TRUE(decoder.read_headers());
    Result<std::optional<DecodedPicture>> p = decoder.next_picture();
    while (p && *p) p = decoder.next_picture();
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "mpeg: a predicted picture without its reference");
  }
}

TEST(Macroblocks, EveryHalfPelFormPredictsTheStandardsMeans) {
  // Noise in both planes, so a wrong sample, column or rounding shows; the blocks sit
  // inside the plane, and at its edge where the reference repeats its last samples.
  constexpr std::size_t kStride = 48, kHeight = 40;
  std::vector<std::uint8_t> ref(kStride * kHeight), before(kStride * kHeight);
  std::uint32_t seed = 7;
  auto next = [&] { return static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (auto& v : ref) v = next();
  for (auto& v : before) v = next();
  auto at = [&](std::int64_t x, std::int64_t y) -> unsigned {
    x = std::clamp<std::int64_t>(x, 0, kStride - 1);
    y = std::clamp<std::int64_t>(y, 0, kHeight - 1);
    return ref[std::size_t(y) * kStride + std::size_t(x)];
  };
  struct Case {
    std::size_t x, y, n;
  } cases[] = {{16, 8, 16}, {8, 16, 8}, {32, 24, 16}, {40, 32, 8}};
  for (const auto& c : cases)
    for (const std::int32_t vx : {-3, -2, 0, 1, 2, 5})
      for (const std::int32_t vy : {-1, 0, 2, 3})
        for (const bool average : {false, true}) {
          SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " n " << c.n << " v " << vx << "," << vy
                                            << (average ? " averaged" : ""));
          auto dst = before;
          predict_block(dst, ref, kStride, kHeight, c.x, c.y, c.n, vx, vy, average);
          for (std::size_t r = 0; r < c.n; ++r)
            for (std::size_t k = 0; k < c.n; ++k) {
              const std::int64_t px = std::int64_t(c.x + k) + (vx >> 1), py = std::int64_t(c.y + r) + (vy >> 1);
              const unsigned hx = vx & 1, hy = vy & 1;
              unsigned p = (at(px, py) + at(px + hx, py) + at(px, py + hy) + at(px + hx, py + hy) + 2) >> 2;
              if (hx != hy) p = (at(px, py) + at(px + hx, py + hy) + 1) >> 1;
              if (!hx && !hy) p = at(px, py);
              const std::size_t i = (c.y + r) * kStride + c.x + k;
              if (average) p = (p + before[i] + 1) >> 1;
              ASSERT_EQ(dst[i], p) << "row " << r << " column " << k;
            }
        }
}

}  // namespace
}  // namespace tovel::mpeg
