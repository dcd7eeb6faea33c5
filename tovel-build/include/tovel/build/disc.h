#pragma once
// What a disc image is, before anything is built from it: one of the four supported
// volumes, the online game, a PAL or Japanese disc of the series, no disc of the series,
// or a damaged image. Identification never fails: every problem is a verdict.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <fmt/core.h>

#include "tovel/data/error.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/volume.h"

namespace tovel::disc {

struct DiscRecord {
  std::string serial;  // as SYSTEM.CNF writes it, letter case kept
  std::uint64_t size = 0;
  std::uint64_t hash = 0;  // FNV-1a of DATA/GCMN.PRG
  Volume volume;

  bool operator==(const DiscRecord&) const = default;
};

// What the player is shown for the disc: its serial, or "Demonstration" for the image
// tovel-demo-disc writes.
std::string shown_serial(const DiscRecord& record);

class DiscCheck {
 public:
  struct Disc { DiscRecord record; bool operator==(const Disc&) const = default; };
  struct OnlineGame { std::string serial; bool operator==(const OnlineGame&) const = default; };
  struct PalOrJapanese { bool operator==(const PalOrJapanese&) const = default; };
  struct NotSeries { bool operator==(const NotSeries&) const = default; };
  struct Damaged { std::string reason; bool operator==(const Damaged&) const = default; };
  using Case = std::variant<Disc, OnlineGame, PalOrJapanese, NotSeries, Damaged>;

  // Every case converts to its verdict.
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, DiscCheck> && std::is_constructible_v<Case, T &&>)
  DiscCheck(T&& c) : case_(std::forward<T>(c)) {}  // NOLINT(google-explicit-constructor)

  const Case& value() const { return case_; }
  template <class T>
  bool is() const { return std::holds_alternative<T>(case_); }
  template <class T>
  const T* get() const { return std::get_if<T>(&case_); }
  // The record of a supported volume, else none.
  std::optional<DiscRecord> record() const;

  // The sentence shown to the player.
  std::string fmt() const;
  // Why a damaged image was judged so (the system's error, the sizes that disagree ...),
  // for the logs and the line under the sentence; empty for every other verdict.
  std::string reason() const;
  bool operator==(const DiscCheck&) const = default;

 private:
  Case case_;
};

DiscCheck identify(const std::filesystem::path& image);
// The same with a given table of known discs' DATA/GCMN.PRG.
DiscCheck identify_with(const std::filesystem::path& image, GcmnTable known);

// The serial that SYSTEM.CNF's first BOOT2 line boots, if it names one.
std::optional<std::string> boot_serial(ByteView system_cnf);

}  // namespace tovel::disc

template <>
struct fmt::formatter<tovel::disc::DiscCheck> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tovel::disc::DiscCheck& c, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", c.fmt());
  }
};
