/*
 * Builds the text of data errors and reads numbers and slices out of a byte view. Each read tests
 * its range with fits first and returns past_end_error when the bytes run out, so a bad offset is
 * answered before memory is touched.
 */
#include "tovel/data/error.h"

#include <algorithm>
#include <cstring>

#include "tovel/data/bytes.h"

namespace tovel {

DataError DataError::io_errno(int error_number) { return io(std::strerror(error_number)); }

std::string DataError::display() const {
  switch (kind_) {
    case Kind::Io: return text_;
    case Kind::Format: return "format: " + text_;
    case Kind::NotFound: return "not found: " + text_;
  }
  return text_;
}

DataError past_end_error(std::size_t wanted, std::size_t offset, std::size_t length) {
  return DataError::format(
      fmt::format("read of {} bytes at 0x{:x} runs past the end (0x{:x})", wanted, offset, length));
}

namespace {

// True when [offset, offset + count) lies inside a buffer of `length` bytes, computed so
// that no sum can wrap.
bool fits(std::size_t length, std::size_t offset, std::size_t count) {
  // The first test keeps length - offset from wrapping. With length 10, offset 8 and count 4, 4
  // exceeds 2 and the read is refused.
  return offset <= length && count <= length - offset;
}

}  // namespace

DataResult<std::uint8_t> read_u8_at(ByteView bytes, std::size_t offset) {
  if (!fits(bytes.size(), offset, 1)) return std::unexpected(past_end_error(1, offset, bytes.size()));
  return bytes[offset];
}

DataResult<std::uint16_t> read_u16_at(ByteView bytes, std::size_t offset) {
  if (!fits(bytes.size(), offset, 2)) return std::unexpected(past_end_error(2, offset, bytes.size()));
  return le::u16(bytes.data() + offset);
}

DataResult<std::uint32_t> read_u32_at(ByteView bytes, std::size_t offset) {
  if (!fits(bytes.size(), offset, 4)) return std::unexpected(past_end_error(4, offset, bytes.size()));
  return le::u32(bytes.data() + offset);
}

DataResult<ByteView> slice_at(ByteView bytes, std::size_t offset, std::size_t count) {
  if (!fits(bytes.size(), offset, count)) {
    return std::unexpected(past_end_error(count, offset, bytes.size()));
  }
  // The slice shares the caller's bytes and must not outlive them; a count of 0 at the very end
  // gives an empty one.
  return bytes.subspan(offset, count);
}

bool all_zero(ByteView bytes) {
  // An empty view counts as all zero.
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace tovel
