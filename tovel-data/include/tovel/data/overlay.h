#pragma once
// The game's overlay modules (DATA/*.PRG): a 64-byte header, then the text and data
// that load right behind it, then bss. The same parser serves the generators, which map
// an overlay into a program's overlay space, and the game, which reads texts out of it.
//
//   auto module = tovel::OverlayModule::parse(std::move(bytes));
//   auto image = tovel::ExeImage::add_overlay({}, *module);
//   auto text = tovel::exe::string_at(image, 0x00480010);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

// Where the header keeps each value. Only the magic, the constructor list and the name
// are known for sure; the load address and the three sizes sit in the words between
// them, and are named here once so that a real overlay can confirm or move them.
namespace overlay_header {
inline constexpr std::size_t kSize = 64;
inline constexpr std::size_t kMagic = 0;  // "MWo3"
inline constexpr std::size_t kBase = 8;
inline constexpr std::size_t kTextSize = 12;
inline constexpr std::size_t kDataSize = 16;
inline constexpr std::size_t kBssSize = 20;
inline constexpr std::size_t kCtorStart = 24;
inline constexpr std::size_t kCtorEnd = 28;
inline constexpr std::size_t kName = 32;
inline constexpr std::size_t kNameSize = 32;
}  // namespace overlay_header

struct OverlayModule {
  // The whole file as read; byte 0 is the header, loaded at `base`.
  std::vector<std::uint8_t> image;
  // The NUL-ended text of the header's name field ("desktop.prg").
  std::string name;
  std::uint32_t base = 0;
  std::uint32_t text_size = 0;
  std::uint32_t data_size = 0;
  std::uint32_t bss_size = 0;
  // The static constructors' list, as game-memory addresses [ctor_start, ctor_end).
  std::uint32_t ctor_start = 0;
  std::uint32_t ctor_end = 0;

  // "not an MWo3 overlay" without the magic; a header, text or data that runs past the
  // end of the bytes, or a module that would wrap the 32-bit address space, is a Format
  // error naming what and where.
  static DataResult<OverlayModule> parse(std::vector<std::uint8_t> bytes);

  // What the console's loader puts at `base`: the header, text and data. Bytes the file
  // holds past them are none of the module's; its bss starts cleared.
  ByteView loaded() const;

  std::uint32_t text_start() const { return base + static_cast<std::uint32_t>(overlay_header::kSize); }
  std::uint32_t data_start() const { return text_start() + text_size; }
  std::uint32_t bss_start() const { return data_start() + data_size; }
  // One past the last byte of bss.
  std::uint32_t end() const { return bss_start() + bss_size; }
};

// What the main executable says of a module it was linked with: its overlay space and
// its "<module>.prg" section, and the module's bss where the section table has one.
struct OverlayPlacement {
  std::string module;  // "gcmn"
  std::uint32_t space_start = 0;
  std::uint32_t space_end = 0;
  std::uint32_t section_address = 0;
  std::uint32_t section_size = 0;
  std::optional<std::uint32_t> bss_size;
};

// Whether the header's base and sizes agree with the executable: the text must start in
// the overlay space, and the section must hold the text and data, at the text's start or
// (with the header) at the base. A mismatch is a Format error naming the module, the
// header's values and the section's, so that a header read at the wrong offsets shows
// at once instead of shifting every read in overlay space.
DataResult<void> check_placement(const OverlayModule& module, const OverlayPlacement& placement);

// A piece of game memory: `size` bytes at `address`, of which those past `bytes` are zero.
struct ExeSection {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> bytes;
};

// Game memory as the executable's sections lay it out, for reading texts by address.
struct ExeImage {
  std::vector<ExeSection> sections;

  // The image with the module's text, data and bss added at their addresses.
  static ExeImage add_overlay(ExeImage image, const OverlayModule& module);
};

namespace exe {

// The bytes from `address` up to (not including) the first NUL. NotFound when no section
// holds the address; Format when the text runs to the end of the image without a NUL.
// Sections that follow each other without a gap read as one.
DataResult<std::vector<std::uint8_t>> string_at(const ExeImage& image, std::uint32_t address);

}  // namespace exe
}  // namespace tovel
