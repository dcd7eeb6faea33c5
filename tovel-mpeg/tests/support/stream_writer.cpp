#include "stream_writer.h"

namespace tovel::test {

void BitWriter::put(std::uint32_t value, unsigned n) {
  for (unsigned i = n; i-- > 0;) bits_.push_back((value >> i) & 1);
}

void BitWriter::bits(std::string_view s) {
  for (const char c : s)
    if (c == '0' || c == '1') bits_.push_back(c == '1');
}

Bytes BitWriter::bytes() const {
  Bytes out((bits_.size() + 7) / 8);
  for (std::size_t i = 0; i < bits_.size(); ++i)
    if (bits_[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | 0x80 >> (i % 8));
  return out;
}

Bytes unit(std::uint8_t code, const Bytes& payload) {
  Bytes out{0x00, 0x00, 0x01, code};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes sequence(std::uint32_t width, std::uint32_t height) {
  BitWriter h;
  h.put(width, 12);
  h.put(height, 12);
  h.put(1, 4);        // square pixels
  h.put(3, 4);        // 25 pictures a second
  h.put(0x3FFFF, 18);
  h.put(1, 1);        // marker
  h.put(112, 10);
  h.put(0, 3);        // not constrained, no matrices
  BitWriter e;
  e.put(1, 4);
  e.put(0x48, 8);     // main profile, main level
  e.put(1, 1);        // progressive
  e.put(1, 2);        // 4:2:0
  e.put(0, 4);
  e.put(0, 12);
  e.put(1, 1);        // marker
  e.put(0, 8);
  e.put(0, 8);        // low delay 0, frame rate extension 0
  Bytes out = unit(0xB3, h.bytes());
  append(out, unit(0xB5, e.bytes()));
  return out;
}

Bytes picture(std::uint8_t type, std::uint32_t temporal_reference) {
  BitWriter h;
  h.put(temporal_reference, 10);
  h.put(type, 3);
  h.put(0xFFFF, 16);  // vbv_delay
  if (type != kI) h.put(0b0111, 4);
  if (type == kB) h.put(0b0111, 4);
  h.put(0, 1);
  BitWriter e;
  e.put(8, 4);
  e.put(type == kI ? 0xFFFF : 0x1111, 16);
  e.put(0, 2);        // intra_dc_precision
  e.put(3, 2);        // frame
  e.bits("0100000" "11" "0");  // frame_pred_frame_dct; chroma_420_type, progressive_frame
  Bytes out = unit(0x00, h.bytes());
  append(out, unit(0xB5, e.bytes()));
  return out;
}

Bytes slice(std::uint32_t row, std::string_view bits) {
  BitWriter w;
  w.bits(bits);
  w.put(0, 24);  // the slice's end: 23 zero bits and more
  return unit(static_cast<std::uint8_t>(row + 1), w.bytes());
}

std::string flat_intra_mb(std::string_view type_code) {
  // dct_dc_size 0 and end of block, four luminance blocks and two chrominance ones.
  return std::string(type_code) + "100" "10" "100" "10" "100" "10" "100" "10" "00" "10" "00" "10";
}

}  // namespace tovel::test
