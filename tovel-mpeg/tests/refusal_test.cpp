// Every stream form outside the movies' subset is refused with its sentence, whether
// ffmpeg made it so or a header was patched.
#include <gtest/gtest.h>

#include <functional>

#include "iso_builder.h"
#include "mpeg_fixtures.h"

namespace tovel::mpeg {
namespace {

using test::Bytes;

// Writes `value` into `width` bits of the unit at `at`, from bit `first`.
void set_bits(Bytes& s, std::size_t at, std::size_t first, std::size_t width, std::uint32_t value) {
  // The most significant bit goes first, as headers store numbers: value 1 in 2 bits from bit 22
  // clears bit 22 and sets bit 23. The stream keeps its length, so offsets found earlier stay
  // valid.
  for (std::size_t i = 0; i < width; ++i) test::set_bit(s, at, first + i, (value >> (width - 1 - i)) & 1);
}

// The offsets are collected once before the loop, so `edit` may change bits but must not insert or
// erase bytes.
void every_coding_extension(Bytes& s, const std::function<void(std::size_t)>& edit) {
  for (const std::size_t at : test::extensions_of(s, 8)) edit(at);
}

TEST(Refusals, EachFormOutsideTheSubsetGivesItsSentence) {
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("mpeg-refusals");
  const test::EncodeOptions plain{.args = "-bf 0 -g 4 -q:v 5", .pictures = 6};
  std::string matrix = "8";
  // The zero_in_matrix case needs a matrix in the sequence header to overwrite. 62 bits of fields
  // and the load flag come before it, so entry 5 in coded order starts at bit 63 + 8 * 5 = 103.
  for (int n = 1; n < 64; ++n) matrix += fmt::format(",{}", 16 + n % 20);
  struct Case {
    const char* name;
    test::EncodeOptions options;
    std::function<void(Bytes&)> edit;
    std::string error;
  } cases[] = {
      {"mpeg1", {.args = "-q:v 5", .pictures = 3, .codec = "mpeg1video"}, {},
       "mpeg: an MPEG-1 picture (no picture coding extension)"},
      {"interlaced_dct", {.args = "-flags +ildct -q:v 5", .pictures = 3}, {},
       "mpeg: frame_pred_frame_dct 0 (field prediction and field DCT)"},
      {"yuv422", {.args = "-q:v 5", .pictures = 3, .pix_fmt = "yuv422p"}, {}, "mpeg: chroma_format 2 (only 4:2:0)"},
      {"field_picture", plain,
       [](Bytes& s) { every_coding_extension(s, [&](std::size_t at) { set_bits(s, at, 22, 2, 1); }); },
       "mpeg: a field picture"},
      {"concealment", plain,
       [](Bytes& s) { every_coding_extension(s, [&](std::size_t at) { test::set_bit(s, at, 26, true); }); },
       "mpeg: concealment motion vectors"},
      {"coding_type_4", plain, [](Bytes& s) { set_bits(s, test::units_of(s, 0x00).at(0), 10, 3, 4); },
       "mpeg: picture_coding_type 4"},
      {"short_sequence_header", plain,
       [](Bytes& s) {
         // Seven payload bytes, then the next start code.
         const std::size_t at = test::units_of(s, 0xB3).at(0);
         // `at` is the value byte, so the payload is at + 1 to at + 8 when no matrix is loaded,
         // and this drops its eighth byte.
         s.erase(s.begin() + std::ptrdiff_t(at + 8), s.begin() + std::ptrdiff_t(at + 9));
       },
       "mpeg: short sequence header"},
      {"zero_in_matrix", {.args = "-q:v 5 -intra_matrix " + matrix, .pictures = 3},
       [](Bytes& s) { set_bits(s, test::units_of(s, 0xB3).at(0), 63 + 8 * 5, 8, 0); },
       "mpeg: a zero in a quantiser matrix"},
      {"slice_outside", plain,
       [](Bytes& s) {
         // The slice goes in front of the group header, before any picture has begun. It takes
         // over the group's old position, so its value byte sits at offset 25, the 0x19 in the
         // expected message; the assertion below pins that layout.
         const std::size_t gop = test::units_of(s, 0xB8).at(0);
         const Bytes slice{0x00, 0x00, 0x01, 0x01, 0x00};
         s.insert(s.begin() + std::ptrdiff_t(gop - 3), slice.begin(), slice.end());
         ASSERT_EQ(gop, 25u);
       },
       "mpeg: a slice outside a picture at 0x19"},
      {"size_change", {.args = "-bf 0 -g 2 -q:v 5", .pictures = 6},
       [](Bytes& s) { set_bits(s, test::units_of(s, 0xB3).at(1), 0, 12, 336); }, "mpeg: the picture size changes mid-stream"},
      {"too_large", plain, [](Bytes& s) { set_bits(s, test::units_of(s, 0xB3).at(0), 0, 12, 1936); },
       "mpeg: a picture of 1936x240 is larger than 1920x1152"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = test::encode_stream(dir, c.name, c.options);
    ASSERT_TRUE(stream) << stream.error();
    // Edited bytes are not written back to the file, since only our decoder reads them.
    if (c.edit) c.edit(*stream);
    const auto decoded = test::picture_md5s(*stream);
    // The message is evaluated only on failure, when `decoded` does hold pictures; past this line
    // `error()` is valid to call.
    ASSERT_FALSE(decoded) << decoded->size() << " pictures";
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel::mpeg
