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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // Inlined at every call: a big record reads hundreds of thousands of numbers, and a
  // call apiece would cost more than the reads.
  [[gnu::always_inline]] std::uint8_t u8() { return *take(1); }
  [[gnu::always_inline]] std::uint16_t u16() { return le::u16(take(2)); }
  [[gnu::always_inline]] std::uint32_t u32() { return le::u32(take(4)); }
  [[gnu::always_inline]] std::uint64_t u64() { return le::u64(take(8)); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  // A single-precision value as its bit pattern, untouched (see ps2f.h).
  std::uint32_t f32() { return u32(); }

  // A 32-bit byte length and that many bytes of UTF-8, viewed in the kept bytes. Inlined:
  // a record holds tens of thousands of texts, and most are checked by their words alone.
  std::string_view text() {
    const std::uint8_t* const at = cur_;
    const std::uint32_t n = u32();
    const std::uint8_t* p = take(n);
    if (stopped()) [[unlikely]]
      return {};
    if (!all_ascii(p, n)) return checked_text(at, p, n);
    return {reinterpret_cast<const char*>(p), n};
  }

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

  // `count` rows, each made in place at the end of `out` by `into(reader, row)` from a
  // value-initialised row; a row during which a stop is met is taken off again, so after a
  // stop the list stops growing as with `vec`. The storage is reserved as `vec` does.
  template <class T, class F>
  void rows_into(std::vector<T>& out, std::uint32_t count, F&& into) {
    if (count == 0) return;
    if (count <= left()) out.reserve(out.size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
      into(*this, out.emplace_back());
      if (stopped()) [[unlikely]] {
        out.pop_back();
        break;
      }
    }
  }

  // The bytes not read yet (none after a stop).
  std::size_t left() const { return static_cast<std::size_t>(end_ - cur_); }
  // The next `n` bytes copied to `out` as they lie; the caller has checked that `n` is at
  // most `left()`.
  void copy_to(void* out, std::size_t n) {
    if (n == 0) return;
    std::memcpy(out, cur_, n);
    cur_ += n;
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
  [[gnu::always_inline]] const std::uint8_t* take(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - cur_)) [[unlikely]]
      return ran_out(n);
    const std::uint8_t* p = cur_;
    cur_ += n;
    return p;
  }
  [[gnu::cold]] const std::uint8_t* ran_out(std::size_t n);

  // Whether none of the `n` bytes at `p` (which lie before the end) has its high bit set,
  // eight at a time. A text of eight bytes or more ends on a word that overlaps the last
  // one; a shorter one is one word masked to its length while eight bytes remain.
  bool all_ascii(const std::uint8_t* p, std::size_t n) const {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::uint64_t w;
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (w & kHighBits) return false;
      }
      std::memcpy(&w, p + n - 8, 8);
      return (w & kHighBits) == 0;
    }
    if constexpr (std::endian::native == std::endian::little) {
      if (end_ - p >= 8) {
        std::memcpy(&w, p, 8);
        return (w & kHighBits & ((std::uint64_t{1} << (8 * n)) - 1)) == 0;
      }
    }
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] >= 0x80) return false;
    return true;
  }
  // A text with a byte past ASCII: its UTF-8 check, and the stop when it fails, with the
  // cursor back at its length field `at`. Out of line, so the path of an ASCII text stays
  // short.
  std::string_view checked_text(const std::uint8_t* at, const std::uint8_t* p, std::size_t n);
  void stop_at(std::string message);

  std::string context_;
  const std::uint8_t* begin_;
  const std::uint8_t* cur_;
  const std::uint8_t* end_;
  std::size_t length_;
  std::optional<std::string> stop_;
};

}  // namespace tovel::store
