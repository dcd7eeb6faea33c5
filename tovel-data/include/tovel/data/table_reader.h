#pragma once
// The cursor every group record is decoded with: little-endian numbers, float bit
// patterns, presence-byte options, texts viewed in place, counted lists. A group file
// carries no names and no types, so a reader must take exactly what the writer put
// there, in the same order and widths.
//
// The reader never stops the process itself. It keeps the first stop it meets (the
// bytes ran out, or a text is not UTF-8), and from then on every read gives zero, every
// text is empty and every list stops growing, so a record reader runs to its end without
// checks of its own. The store's loader then turns the kept stop into the process's stop,
// or into a failure value for the few callers that can go on without the group.
//
//   store::TableReader r("...'s area", bytes);
//   auto words = r.vec([](store::TableReader& r) { return r.text(); });
//   if (r.stop()) ...;
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovel/data/bytes.h"
#include "tovel/data/error.h"

namespace tovel::store {

class TableReader {
 public:
  // `data` outlives the reader and every record made from it: texts view into it.
  TableReader(std::string context, ByteView data)
      : context_(std::move(context)), begin_(data.data()), cur_(data.data()), end_(data.data() + data.size()),
        length_(data.size()) {}

  // "{title}'s {group}": the start of every stop message.
  const std::string& context() const { return context_; }
  // The offset of the next unread byte; after a stop, where the failing read began.
  std::size_t position() const { return static_cast<std::size_t>(cur_ - begin_); }
  std::size_t length() const { return length_; }
  // The first stop met: "{context}: ends at {} of {} wanting {} more" or
  // "{context}: text not UTF-8: {}".
  const std::optional<std::string>& stop() const { return stop_; }
  bool stopped() const { return stop_.has_value(); }
  // A record reader's own check that failed ("field: kind 5"): kept as the stop, unless
  // one was met before, and handled by the loader like a read past the end.
  void fail(std::string message) {
    if (!stopped()) stop_at(std::move(message));
  }

  std::uint8_t u8() { return *take(1); }
  std::uint16_t u16() { return le::u16(take(2)); }
  std::uint32_t u32() { return le::u32(take(4)); }
  std::uint64_t u64() { return le::u64(take(8)); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  // A single-precision value as its bit pattern, untouched (see ps2f.h).
  std::uint32_t f32() { return u32(); }

  // A 32-bit byte length and that many bytes of UTF-8, viewed in the kept bytes.
  std::string_view text();

  // A presence byte (any nonzero value is present), then the value read by `read`.
  template <class F>
  auto option(F&& read) -> std::optional<std::invoke_result_t<F&, TableReader&>> {
    if (u8() == 0) return std::nullopt;
    return read(*this);
  }
  std::optional<std::string_view> option_text() {
    if (u8() == 0) return std::nullopt;
    return text();
  }

  // A 32-bit count, then that many rows read by `row`. The storage is allocated once, for
  // exactly the count, when the bytes left can hold that many rows (each takes at least
  // one byte); a larger count runs into the end and stops at the row that no longer fits.
  template <class F>
  auto vec(F&& row) -> std::vector<std::invoke_result_t<F&, TableReader&>> {
    std::vector<std::invoke_result_t<F&, TableReader&>> out;
    const std::uint32_t count = u32();
    if (count == 0) return out;
    if (count <= static_cast<std::size_t>(end_ - cur_)) out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto value = row(*this);
      if (stopped()) [[unlikely]] break;
      out.push_back(std::move(value));
    }
    return out;
  }

  // N rows with no count (a fixed array of the record's declaration).
  template <std::size_t N, class F>
  auto array(F&& row) -> std::array<std::invoke_result_t<F&, TableReader&>, N> {
    std::array<std::invoke_result_t<F&, TableReader&>, N> out{};
    for (auto& v : out) v = row(*this);
    return out;
  }

 private:
  // The `n` bytes at the cursor, advanced past; eight zero bytes at or after a stop.
  const std::uint8_t* take(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - cur_)) [[unlikely]]
      return ran_out(n);
    const std::uint8_t* p = cur_;
    cur_ += n;
    return p;
  }
  const std::uint8_t* ran_out(std::size_t n);
  void stop_at(std::string message);

  std::string context_;
  const std::uint8_t* begin_;
  const std::uint8_t* cur_;
  const std::uint8_t* end_;
  std::size_t length_;
  std::optional<std::string> stop_;
};

}  // namespace tovel::store
