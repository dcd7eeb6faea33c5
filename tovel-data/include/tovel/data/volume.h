#pragma once
// The four volumes of the series, and every way the program writes one: in messages,
// on command lines, in container names and on the discs themselves.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/core.h>

namespace tovel {

class Volume {
 public:
  static constexpr std::uint8_t kCount = 4;

  constexpr Volume() = default;
  // Index 0 to 3; anything larger is a broken invariant of the caller.
  static Volume from_index(unsigned index);
  static constexpr std::optional<Volume> try_index(unsigned index) {
    if (index >= kCount) return std::nullopt;
    return Volume(static_cast<std::uint8_t>(index));
  }
  static constexpr std::array<Volume, kCount> all() {
    return {Volume(0), Volume(1), Volume(2), Volume(3)};
  }
  // A command-line form: "1" to "4", "sal" ... "bra" or "saltwhirl" ... "brackmoore",
  // in any letter case.
  static std::optional<Volume> parse(std::string_view text);

  constexpr std::uint8_t index() const { return index_; }
  // ".murk//Saltwhirl": how messages show a volume.
  std::string_view title() const;
  // "Saltwhirl": the disc check's sentences.
  std::string_view short_title() const;
  // "SAL": build errors.
  std::string_view upper() const;
  // "Sal": debug texts and element ids.
  std::string_view debug_text() const;
  // "sal": the command-line short form.
  std::string_view cli() const;
  // "saltwhirl": the container's stem and the per-volume folders.
  std::string_view stem() const;
  // "saltwhirl.disc".
  std::string_view container_name() const;
  // "SLUS_901.01": the boot executable's serial.
  std::string_view serial() const;

  constexpr auto operator<=>(const Volume&) const = default;

 private:
  constexpr explicit Volume(std::uint8_t index) : index_(index) {}
  std::uint8_t index_ = 0;
};

// The online game's serial, which shares the series' discs' layout but is not played.
inline constexpr std::string_view kOnlineGameSerial = "SLPS_901.05";

}  // namespace tovel

template <>
struct fmt::formatter<tovel::Volume> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(tovel::Volume v, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", v.title());
  }
};
