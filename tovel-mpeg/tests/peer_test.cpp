// Every picture of ffmpeg-made streams, decoded here and by ffmpeg's own decoder with its
// "simple" inverse DCT, must hash the same.
#include <gtest/gtest.h>

#include <functional>

#include "iso_builder.h"
#include "mpeg_fixtures.h"

namespace tovel::mpeg {
namespace {

using test::Bytes;

// A quant matrix extension loading both matrices, to go before a picture's first slice.
Bytes quant_matrix_extension() {
  // The four start code bytes are written whole, but the payload is gathered as bits: a 4-bit
  // identifier and a load flag put the first matrix entry at bit 5, and the second load flag moves
  // the other matrix to bit 518. The full payload is 5 + 512 + 1 + 512 + 2 = 1032 bits, or 129
  // bytes.
  Bytes out{0x00, 0x00, 0x01, 0xB5};
  std::vector<bool> bits{false, false, true, true, true};  // identifier 3, load intra
  auto put = [&](unsigned v) {
    for (int b = 7; b >= 0; --b) bits.push_back((v >> b) & 1);
  };
  // Entries run from 9 to 48 here and from 12 to 37 in the second matrix. None is zero, so no run
  // of zero bits in the payload can grow long enough to look like a start code.
  for (unsigned n = 0; n < 64; ++n) put(9 + (n * 7) % 40);
  bits.push_back(true);  // load non-intra
  for (unsigned n = 0; n < 64; ++n) put(12 + (n * 5) % 30);
  bits.push_back(false);  // no chroma intra matrix
  bits.push_back(false);  // no chroma non-intra matrix
  while (bits.size() % 8) bits.push_back(false);
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t byte = 0;
    for (std::size_t b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + b]);
    out.push_back(byte);
  }
  return out;
}

// Bit 29 of a picture coding extension (identifier 8) is alternate_scan. The coefficient bits stay
// as they were encoded, so the pictures come out scrambled, but both decoders must scramble them
// alike.
void set_alternate_scan(Bytes& stream) {
  for (const std::size_t at : test::extensions_of(stream, 8)) test::set_bit(stream, at, 29, true);
}

// Offsets point at a start code's value byte, so `at - 3` is its first zero and the extension
// lands between whole units. The insertion shifts later offsets, hence the return straight after
// it.
void insert_quant_matrix(Bytes& stream) {
  // Before the first slice of the second picture.
  const auto pictures = test::units_of(stream, 0x00);
  ASSERT_GE(pictures.size(), 2u);
  for (const std::size_t at : test::units_of(stream, 0x01)) {
    if (at > pictures[1]) {
      const Bytes ext = quant_matrix_extension();
      stream.insert(stream.begin() + std::ptrdiff_t(at - 3), ext.begin(), ext.end());
      return;
    }
  }
  FAIL() << "no slice after the second picture";
}

TEST(PeerDecode, EveryPictureHashesAsFfmpegDecodesIt) {
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("mpeg-peer");
  const std::string matrix = "8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,38,22,22,26,27,"
                             "29,34,37,40,22,26,27,29,32,35,40,48,26,27,29,32,35,40,48,58,26,27,29,34,38,46,56,69,"
                             "27,29,35,38,46,56,69,83";
  std::string inter;
  // Gives 64 values from 16 to 32 that wrap at 17 steps: n = 5 gives 31, n = 6 gives 17.
  for (int n = 0; n < 64; ++n) inter += fmt::format("{}{}", n ? "," : "", 16 + (n * 3) % 17);
  struct Case {
    const char* name;
    test::EncodeOptions options;
    std::function<void(Bytes&)> edit;
  } cases[] = {
      {"base", {.args = "-bf 0 -g 12 -q:v 4", .end_code = false}, {}},
      {"base_end", {.args = "-bf 0 -g 12 -q:v 4"}, {}},
      {"b_pictures", {.args = "-bf 2 -g 12 -q:v 5", .pictures = 26}, {}},
      {"non_linear", {.args = "-non_linear_quant 1 -qmax 28 -b:v 600k"}, {}},
      {"intra_vlc", {.args = "-intra_vlc 1 -q:v 3"}, {}},
      {"dc9", {.args = "-dc 9 -q:v 4"}, {}},
      {"dc10", {.args = "-dc 10 -q:v 4"}, {}},
      {"dc11", {.args = "-dc 11 -q:v 4"}, {}},
      {"matrices", {.args = "-q:v 4 -intra_matrix " + matrix + " -inter_matrix " + inter}, {}},
      {"display_ext", {.args = "-seq_disp_ext 1 -q:v 4"}, {}},
      {"scan_offset", {.args = "-scan_offset 1 -q:v 4"}, {}},
      {"512x448", {.args = "-bf 2 -q:v 6", .size = "512x448", .pictures = 8}, {}},
      {"640x448", {.args = "-bf 2 -q:v 6", .size = "640x448", .pictures = 8}, {}},
      {"100x60", {.args = "-bf 2 -q:v 3", .size = "100x60"}, {}},
      {"alternate_scan", {.args = "-bf 2 -q:v 4"}, set_alternate_scan},
      {"quant_matrix_extension", {.args = "-bf 2 -q:v 4"}, insert_quant_matrix},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = test::encode_stream(dir, c.name, c.options);
    ASSERT_TRUE(stream) << stream.error();
    // ffmpeg reads the file while our decoder reads the bytes in memory, so an edited stream must
    // be written back or the two would decode different streams.
    if (c.edit) {
      c.edit(*stream);
      test::write_file(dir / (std::string(c.name) + ".m2v"), *stream);
    }
    const auto peer = test::peer_md5s(dir / (std::string(c.name) + ".m2v"));
    // An ffmpeg run that fails shows up only as an empty list, which would equal ours if we found
    // no pictures either.
    EXPECT_FALSE(peer.empty());
    const auto ours = test::picture_md5s(*stream);
    if (!ours) {
      ADD_FAILURE() << ours.error();
      continue;
    }
    // Comparing whole lists also checks the number of pictures and their output order.
    EXPECT_EQ(*ours, peer);
  }
}

}  // namespace
}  // namespace tovel::mpeg
