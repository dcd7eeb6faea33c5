/*
 * Lays a test bank into a growing byte buffer as header, sequences and body, and returns the row
 * that locates them. Placing and body_offset both size the header through header_bytes, so they
 * agree on where the body lands.
 */
#include "snddata_builder.h"

#include <algorithm>

#include "bank_builder.h"
#include "iso_builder.h"
#include "sq_builder.h"

namespace tovel::test {
namespace {

Bytes header_bytes(const BankPlacement& p) {
  Bytes header = write_bank(BankSpec{.vags = {VagInfo{.offset = 0, .sample_rate = 44100}}, .body_size = p.body_size})
                     .bytes;
  // The larger size wins, so a small header_size never cuts the written header.
  header.resize(std::max<std::size_t>(header.size(), std::size_t(p.header_size)));
  return header;
}

// Growth fills any gap with zeros and bytes outside the written range stay, so banks can share one
// file.
void put_at(Bytes& file, std::int64_t at, const Bytes& bytes) {
  const auto from = static_cast<std::size_t>(at);
  if (file.size() < from + bytes.size()) file.resize(from + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(from));
}

}  // namespace

std::int64_t body_offset(const BankPlacement& p) {
  std::int64_t end = std::int64_t(p.offset) + std::int64_t(header_bytes(p).size());
  for (std::int32_t s : p.sequence_sizes) end += s;
  // Rounds up: an end of 8292 gives 10240, while 8192 stays.
  return (end + 2047) / 2048 * 2048;
}

SequenceRow place_bank(Bytes& file, const BankPlacement& p) {
  const Bytes header = header_bytes(p);
  put_at(file, p.offset, header);
  std::int64_t at = std::int64_t(p.offset) + std::int64_t(header.size());
  std::uint8_t program = 0;
  for (std::int32_t size : p.sequence_sizes) {
    if (size <= 0) continue;
    // Each block written selects its own program, counted from 0; skipped sizes use up no number.
    Bytes sq = write_sq({{0x00, 0xC0, program++, 0x00, 0xFF, 0x2F, 0x00}});
    sq.resize(std::size_t(size));
    put_at(file, at, sq);
    at += size;
  }
  put_at(file, body_offset(p), pattern_bytes(p.body_size, p.body_seed));
  return SequenceRow{.offset = p.offset,
                     .header_size = std::int32_t(header.size()),
                     .sequence_sizes = p.sequence_sizes,
                     .spu_size = p.spu_size};
}

}  // namespace tovel::test
