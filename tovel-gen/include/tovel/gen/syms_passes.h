#pragma once
// The naming passes that follow the transfer, each a function of the stripped volume
// (index 1 to 3) and the carried list as the step before left it. Each gives the list
// back changed as its pass does and the count of the report's line.
//
//   std::uint32_t moved = tovel::syms::callees_pass(1, list);
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tovel/gen/carried.h"
#include "tovel/gen/syms_shared.h"

namespace tovel::syms {

// Globals found by what they hold (how "content"): the new entries, for appending, or a
// failed read of the stripped volume's data.
std::expected<std::vector<CarriedSymbol>, std::string> content_pass(std::uint8_t volume,
                                                                     std::span<const CarriedSymbol> list);

// What data_similarity needs beside the programs: the stripped volume and volume 1's
// pointer words as (module, address).
struct SimilarityContext {
  std::uint8_t volume = 0;
  std::unordered_set<std::pair<std::string, std::uint32_t>, KeyHash<std::pair<std::string, std::uint32_t>>>
      pointer_places;
};
// The share of a volume-1 global's words (at a, n bytes) that the stripped address b
// reproduces in section s; none where a read fails or b is no address.
std::optional<double> data_similarity(const SimilarityContext& ctx, std::string_view s, std::uint32_t a,
                                      std::uint32_t n, std::int64_t b);
// Misplaced pairs of data-pass globals swapped, and runs between two globals shifted alike
// placed (how "layout"); the list comes back sorted.
struct LayoutResult {
  std::uint32_t named = 0, moved = 0;
};
LayoutResult layout_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);

// Globals named through the pointer words of carried globals that look like volume 1's
// (how "pointer"), at most six sweeps; data-pass and pointer names can move.
struct PointerResult {
  std::uint32_t named = 0, moved = 0;
};
PointerResult pointer_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);

// "order" names whose calls disagree, moved to the one start between their neighbours
// whose calls agree (how "callees"). The driver sorts the list afterwards.
std::uint32_t callees_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);

// What the cross pass knows of the list before it runs.
struct CrossMaps {
  std::unordered_map<std::string, std::uint32_t> object_va;  // OBJECT name to va, the first entry's
  std::unordered_set<SectionName, KeyHash<SectionName>> names;  // (section, name) of every entry
  std::unordered_set<std::uint32_t> vas;                        // the va of every entry
};
CrossMaps cross_maps(std::span<const CarriedSymbol> list);
// Globals named by the order of the addresses paired functions build; new "data" entries
// appended.
std::uint32_t cross_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list, CrossMaps maps);

// What the code pass knows of the list before it runs.
struct CodeMaps {
  GlobalIndex globals;
  std::unordered_set<std::pair<std::string, std::uint32_t>, KeyHash<std::pair<std::string, std::uint32_t>>> placed;
};
CodeMaps code_maps(std::span<const CarriedSymbol> list);
// "data" globals moved where paired functions build them (how "code").
std::uint32_t code_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list, const CodeMaps& maps);

// Functions named by the globals and literals they build (how "ref"), appended; a failed
// read of the stripped volume's data is the error.
std::expected<std::uint32_t, std::string> ref_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);
// An unnamed literal's text as the ref pass finds it again: the bytes before a NUL at
// offset 3 or later, none of them a control byte but tab, line feed and carriage return.
std::optional<std::string> literal_text(std::span<const std::uint8_t> bytes);

// Functions named by an opening of 24 words that one volume-1 function of the section and
// one start of the stripped volume have (how "prefix"); the new entries, for appending.
std::vector<CarriedSymbol> prefix_pass(std::uint8_t volume, std::span<const CarriedSymbol> list);

// Functions the carried bodies call or build the address of, named when every vote agrees
// (how "call"), for at most six rounds a module; the list comes back sorted.
std::uint32_t late_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);

// The overlays' static initialisers named from their constructor lists (how "ctor"); the
// list comes back sorted by section and va.
std::uint32_t ctor_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);

// Two overloads, one taking nothing, whose bodies contradict their names swap names (how
// "overload"); the count is of pairs.
std::uint32_t overload_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list);
// The name up to and including the F that opens its argument list, or none.
std::optional<std::string_view> overload_stem(std::string_view name);

}  // namespace tovel::syms
