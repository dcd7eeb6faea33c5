#pragma once
// The one error type of every reader of outside bytes, and the four bounds-checked
// reads they are built on: a truncated or corrupt file becomes a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace tovel {

class DataError {
 public:
  enum class Kind : std::uint8_t { Io, Format, NotFound };

  // An input/output error, shown as the operating system's own text.
  static DataError io(std::string os_text) { return {Kind::Io, std::move(os_text)}; }
  // The same, from an errno value (strerror's text).
  static DataError io_errno(int error_number);
  static DataError format(std::string what) { return {Kind::Format, std::move(what)}; }
  static DataError not_found(std::string what) { return {Kind::NotFound, std::move(what)}; }

  Kind kind() const { return kind_; }
  bool is_io() const { return kind_ == Kind::Io; }
  bool is_format() const { return kind_ == Kind::Format; }
  bool is_not_found() const { return kind_ == Kind::NotFound; }
  // The text the error carries, without the case's prefix.
  const std::string& text() const { return text_; }
  // The text shown to a person: "{}", "format: {}" or "not found: {}".
  std::string display() const;

  bool operator==(const DataError&) const = default;

 private:
  DataError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <class T>
using DataResult = std::expected<T, DataError>;

using ByteView = std::span<const std::uint8_t>;

DataResult<std::uint8_t> read_u8_at(ByteView bytes, std::size_t offset);
DataResult<std::uint16_t> read_u16_at(ByteView bytes, std::size_t offset);
DataResult<std::uint32_t> read_u32_at(ByteView bytes, std::size_t offset);
DataResult<ByteView> slice_at(ByteView bytes, std::size_t offset, std::size_t count);
// Whether every byte is zero (as an unused record or padding is).
bool all_zero(ByteView bytes);

// The Format error of a read that runs past the end, for readers that check by hand.
DataError past_end_error(std::size_t wanted, std::size_t offset, std::size_t length);

}  // namespace tovel

template <>
struct fmt::formatter<tovel::DataError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tovel::DataError& e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", e.display());
  }
};
