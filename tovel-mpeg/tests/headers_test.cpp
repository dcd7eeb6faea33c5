// The start-code index and the sequence-level units, on hand-made streams.
#include <gtest/gtest.h>

#include "stream_writer.h"
#include "tovel/mpeg/decoder.h"

namespace tovel::mpeg {
namespace {

using test::Bytes;

// A sequence header payload: sizes, then zeros, `length` bytes in all, with the intra
// matrix's load flag set or not.
Bytes header_payload(std::uint32_t w, std::uint32_t h, std::size_t length, bool load_intra, std::uint8_t fill = 16) {
  test::BitWriter b;
  b.put(w, 12);
  b.put(h, 12);
  b.put(0x13, 8);
  b.put(0x3FFFF, 18);
  b.put(1, 1);
  b.put(112, 10);
  b.put(0, 1);
  b.put(load_intra, 1);
  if (load_intra)
    for (int n = 0; n < 64; ++n) b.put(n == 0 ? 8 : fill, 8);
  b.put(0, 1);
  Bytes out = b.bytes();
  out.resize(length, 0);
  return out;
}

Bytes quant_matrix_extension(std::uint8_t value) {
  test::BitWriter b;
  b.put(3, 4);
  b.put(1, 1);
  for (int n = 0; n < 64; ++n) b.put(value, 8);
  b.put(0, 3);
  return test::unit(0xB5, b.bytes());
}

TEST(Headers, SequenceHeadersAreCheckedInTheirOrder) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string error;  // empty: accepted
  } cases[] = {
      {"eight bytes, no matrices", test::unit(0xB3, header_payload(16, 16, 8, false)), ""},
      {"seven bytes", test::unit(0xB3, header_payload(16, 16, 7, false)), "mpeg: short sequence header"},
      {"an intra matrix cut at 40 bytes", test::unit(0xB3, header_payload(16, 16, 40, true)),
       "mpeg: short sequence header"},
      {"width 0", test::unit(0xB3, header_payload(0, 16, 8, false)), "mpeg: short sequence header"},
      {"height 0", test::unit(0xB3, header_payload(16, 0, 8, false)), "mpeg: short sequence header"},
      {"a zero in a loaded matrix", test::unit(0xB3, header_payload(16, 16, 72, true, 0)),
       "mpeg: a zero in a quantiser matrix"},
      {"larger than the limit", test::unit(0xB3, header_payload(1921, 16, 8, false)),
       "mpeg: a picture of 1921x16 is larger than 1920x1152"},
      {"an extension before the header", test::unit(0xB5, {0x14, 0x8A, 0, 1, 0, 0}),
       "mpeg: a sequence extension before the sequence header"},
      {"a quant matrix extension before the header", quant_matrix_extension(9),
       "mpeg: a quant matrix extension before the sequence header"},
      {"no header", test::picture(test::kI, 0), "mpeg: no sequence header before the first picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.stream;
    test::append(stream, test::picture(test::kI, 0));
    Decoder decoder(stream);
    const auto r = decoder.read_headers();
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(Headers, LaterHeadersReplaceMatricesButNotTheSize) {
  Bytes stream = test::sequence(16, 16);
  test::append(stream, quant_matrix_extension(0));  // not tested for 0
  test::append(stream, test::unit(0xB3, header_payload(16, 16, 72, true, 20)));
  Decoder decoder(stream);
  const auto r = decoder.read_headers();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->intra_matrix[kScan[0][5]], 20);
  EXPECT_EQ(r->intra_matrix[0], 8);
  EXPECT_EQ(r->has_extension, 1);

  Bytes changed = test::sequence(16, 16);
  test::append(changed, test::unit(0xB3, header_payload(32, 16, 8, false)));
  ASSERT_FALSE(Decoder(changed).read_headers());
  EXPECT_EQ(Decoder(changed).read_headers().error(), "mpeg: the picture size changes mid-stream");
}

TEST(Headers, StartCodesAreFoundWhereverTheyStand) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::uint64_t> starts;
  } cases[] = {
      {"back to back", {0, 0, 1, 0xB3, 0, 0, 1, 0xB5}, {3, 7}},
      {"after odd zeros", {0xFF, 0, 0, 0, 1, 0x01, 0x12, 0, 0, 1, 0xB8}, {5, 10}},
      {"value byte past the end", {0, 0, 1, 0xB3, 7, 0, 0, 1}, {3}},
      {"01 not after two zeros", {0, 1, 0, 1, 0, 0, 2, 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoder(c.data).starts(), c.starts);
  }
}

TEST(Headers, ASliceBeforeAnyPictureNamesItsOffset) {
  Bytes stream = test::sequence(16, 16);  // 12 + 10 bytes
  stream.resize(28, 0);                   // six zero bytes of stuffing
  test::append(stream, test::slice(0, "00001" "0"));
  Decoder decoder(stream);
  ASSERT_TRUE(decoder.read_headers());
  const auto r = decoder.next_picture();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "mpeg: a slice outside a picture at 0x1f");
}

}  // namespace
}  // namespace tovel::mpeg
