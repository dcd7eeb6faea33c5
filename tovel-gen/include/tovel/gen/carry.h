#pragma once
// Carrying volume-1 addresses to a stripped volume. The tables the build extracts are
// known by where volume 1 holds them; volumes 2 to 4 hold the same tables elsewhere. The
// carrying gathers the ranges that say where: from the names both volumes have, from the
// addresses paired functions build, from data found byte for byte, from tables of text
// pointers found through their texts, from globals referenced in the same order, and the
// two font tables. The volume's address map answers from these ranges.
//
//   auto ranges = tovel::carry::carry_labels(1);  // volume index 1 to 3
//   auto at = tovel::locate::map_address(*ranges, 1, 0x00401234);
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/gen/locate.h"
#include "tovel/gen/program.h"

namespace tovel::carry {

// The working state of one run: (module index, volume-1 start) -> (length, target).
// Entries of different keys may overlap; nothing merges or trims them.
struct CarryValue {
  std::uint32_t length = 0;
  std::uint32_t target = 0;
  bool operator==(const CarryValue&) const = default;
};
using CarryMap = std::map<std::pair<std::uint32_t, std::uint32_t>, CarryValue>;

// The module's usable symbols (its section, object or function, size not 0) in the
// program's symbol order, and by name. A name at two addresses is in neither.
struct SymbolIndex {
  std::vector<std::string> names;
  std::unordered_map<std::string, Symbol> by_name;

  const Symbol* find(const std::string& name) const {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : &it->second;
  }
};

// The section index of the module's symbols: the main executable's for none, else the
// overlay's; an overlay the program does not know stops the process.
std::uint16_t module_section(const Program& program, std::optional<std::string_view> module);
SymbolIndex symbol_index(const Program& program, std::optional<std::string_view> module);

// Volume 1's words that its relocations mark as 32-bit pointers, with the section index
// of the symbol each names (0 for a symbol outside the table). Made once per thread and
// module.
using RelocIndex = std::unordered_map<std::uint32_t, std::uint16_t>;
std::shared_ptr<const RelocIndex> relocated_words(std::optional<std::string_view> module);

// The text at an address: up to 64 bytes before the first zero, read as 64, 16 or 4
// bytes, whichever first reads; none when no read does.
std::optional<std::string> read_text(const Program& program, std::uint32_t address);

// One element per word of a table: its value, or for a pointer word the text it points
// at (none for one that does not read).
using ProfileElement = std::variant<std::uint32_t, std::optional<std::string>>;
using TableProfile = std::vector<ProfileElement>;
// The profile of `count` bytes at `address` of the program, the pointer words told by the
// volume-1 address `label`; none when a word does not read.
std::optional<TableProfile> table_profile(std::uint32_t count, const RelocIndex& relocs, std::uint32_t label,
                                          const Program& program, std::uint32_t address);
struct ProfileScore {
  bool readable = false;
  std::uint32_t score = 0;
  bool operator==(const ProfileScore&) const = default;
};
// How many elements of the candidate's profile agree with the reference's.
ProfileScore profile_score(std::uint32_t count, const RelocIndex& relocs, std::uint32_t label,
                           const TableProfile& reference, const Program& program, std::uint32_t address);

// Every occurrence of a byte string in one image, found through the positions of the
// image's 8-byte windows: a needle is checked only where its rarest window occurs.
class ContentIndex {
 public:
  explicit ContentIndex(std::span<const std::uint8_t> image);
  // The first offset the needle occurs at and whether it occurs again after it.
  struct Found {
    std::size_t first = 0;
    bool again = false;
  };
  std::optional<Found> find(std::span<const std::uint8_t> needle) const;

 private:
  std::span<const std::uint32_t> bucket(std::size_t b) const;
  std::size_t bucket_of(std::uint64_t window) const;
  std::optional<Found> find_plain(std::span<const std::uint8_t> needle) const;

  std::span<const std::uint8_t> image_;
  unsigned bits_ = 0;
  std::vector<std::uint32_t> offsets_;    // bucket b's positions are [offsets_[b], offsets_[b + 1])
  std::vector<std::uint32_t> positions_;  // window start offsets, grouped by bucket
};

// The ranges of volume index 1 to 3, ascending by (module, start), each key once; or the
// failure of a volume's load, or of a font table not found.
std::expected<AddressMap, std::string> carry_labels(std::uint8_t volume);

// The developer file: the ranges as one JSON array under work/analysis/carry of the
// source tree, for a volume whose disc is not registered.
std::filesystem::path analysis_path(const std::filesystem::path& root, std::uint8_t volume);
std::filesystem::path analysis_path(std::uint8_t volume);
// "[[module, start, length, target], ...]" on one line.
std::string analysis_text(const AddressMap& map);
// The entries in file order, or what is wrong with the text.
std::expected<AddressMap, std::string> parse_analysis(std::string_view text);
// Carries the volume and writes its file (NAME.part, then renamed), saying
// "{VOL} -> {path}" on standard error. `labels` stands in for carry_labels in tests.
using LabelsFn = std::expected<AddressMap, std::string> (*)(std::uint8_t);
std::expected<void, std::string> write_analysis(const std::filesystem::path& root, std::uint8_t volume,
                                                LabelsFn labels = carry_labels);
std::expected<void, std::string> write_analysis(std::uint8_t volume);
// The volume's ranges from its file, written first when it cannot be found.
std::expected<AddressMap, std::string> read_analysis(const std::filesystem::path& root, std::uint8_t volume,
                                                     LabelsFn labels = carry_labels);
std::expected<AddressMap, std::string> read_analysis(std::uint8_t volume);

}  // namespace tovel::carry
