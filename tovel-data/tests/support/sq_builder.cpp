#include "sq_builder.h"

#include "bank_builder.h"
#include "tovel/data/bytes.h"

namespace tovel::test {

std::vector<std::uint8_t> write_sq(const std::vector<std::vector<std::uint8_t>>& sequences, std::uint16_t resolution) {
  std::vector<std::uint8_t> out;
  put_scei_tag(out, "Vers");
  le::put32(out, SqLayout::kSequ);  // the Vers chunk's size, which is where Sequ starts
  le::put32(out, 0x0001'0000);
  put_scei_tag(out, "Sequ");
  le::put32(out, 24);
  le::put32(out, 0);
  le::put32(out, 0);
  le::put32(out, SqLayout::kMidi);
  put_scei_tag(out, "Midi");
  const std::size_t size_at = out.size();
  le::put32(out, 0);
  le::put32(out, std::uint32_t(sequences.size() - 1));
  const std::size_t table = out.size();
  out.resize(out.size() + 4 * sequences.size());
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    le::store32(out.data() + table + 4 * i, std::uint32_t(out.size() - SqLayout::kMidi));
    le::put32(out, 10);  // the events follow the 10-byte header
    le::put16(out, resolution);
    le::put16(out, 0);  // no note table
    le::put16(out, 0);
    le::put_bytes(out, sequences[i]);
  }
  le::store32(out.data() + size_at, std::uint32_t(out.size() - SqLayout::kMidi));
  return out;
}

}  // namespace tovel::test
