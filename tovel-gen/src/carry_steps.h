#pragma once
// The steps of one carrying run over the volume's five programs, shared by the files that
// make them: the names and built addresses (carry.cpp), the content and text-pointer
// tables (carry_content.cpp) and the reference order (carry_order.cpp).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tovel/gen/carry.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_code.h"

namespace tovel::carry::detail {

// The five programs in their fixed order; a range records its module by this index.
inline constexpr std::size_t kModuleCount = 5;
std::optional<std::string_view> module_name(std::size_t index);
// The program of (volume, module) from the thread's cache; one not loaded stops the
// process, as every step runs after carry_labels loaded both volumes.
ProgramHandle program_of(std::uint8_t volume, std::optional<std::string_view> module);

// Where an overlay's addresses begin: a volume-1 global below it is the main executable's.
inline constexpr std::uint32_t kOverlayAddresses = 0x400000;

struct Run {
  std::uint8_t volume = 0;
  std::string vol;  // "GLE", "FER" or "BRA"
  CarryMap map;
};

// Steps 3 and 4: plain data found byte for byte, tables of text pointers by their texts.
void carry_content(Run& run);
// Step 5: globals that paired functions reference in the same order.
void carry_in_order(Run& run);

// The bytes a program image holds: an overlay's text and data, or the main executable's
// code segment as the file holds it.
struct ImageSpan {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  bool contains(std::uint32_t address) const { return address - start < size; }
};
ImageSpan image_span(const Program& program);
// The span's bytes; an unreadable span stops with "{VOL}: its own span: {error}".
std::vector<std::uint8_t> image_bytes(const Run& run, const Program& program);

// Of a text table's votes (base, count, in the order first voted), the base the table is
// taken at: the top count reaches a third of the table's `texts` non-empty texts and at
// least 3, and twice the runner-up's count does not pass it.
std::optional<std::uint32_t> vote_winner(std::vector<std::pair<std::uint32_t, std::uint32_t>> votes, std::size_t texts);
// The bases that lie from the table at `address` as the nearest carried object of the
// module before it lies from its own start; none without such an object.
std::vector<std::uint32_t> beside_neighbour(const CarryMap& map, std::uint32_t mi, std::uint32_t address,
                                            std::vector<std::uint32_t> bases);

// A volume-1 global, as the built-address votes name it, and the starts its references
// imply with their counts.
using GlobalKey = std::tuple<std::string, std::uint32_t, std::uint32_t>;
using Candidates = std::unordered_map<std::uint32_t, std::uint32_t>;
// The start of every global whose votes name one: the references at its start when there
// are any, else those inside it; a global with two starts is left out.
std::map<GlobalKey, std::uint32_t> resolve_starts(const std::map<GlobalKey, Candidates>& at_start,
                                                  const std::map<GlobalKey, Candidates>& inside);

// The reference order's candidates of one function pair, from the addresses its code
// builds in both volumes (`a_refs` volume 1's): none when the lists differ in length, when
// no carried global sits where it should, or when one (not of the at sign) sits elsewhere.
using OrderKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // module, address, size
struct OrderCandidate {
  OrderKey key;
  std::uint32_t target = 0;
  bool operator==(const OrderCandidate&) const = default;
};
using GlobalAt = std::function<std::optional<SymbolHit>(std::uint32_t)>;
// Whether volume 1's global is the one at the target: `carried` when the map has it.
using SameGlobal = std::function<bool(const Symbol&, std::uint32_t, bool)>;
std::optional<std::vector<OrderCandidate>> order_candidates(std::span<const std::uint32_t> a_refs,
                                                            std::span<const std::uint32_t> b_refs, std::uint32_t mi,
                                                            const CarryMap& map, const GlobalAt& global_at,
                                                            const SameGlobal& same);

// Whether an address lies inside the volume's program as loaded (an overlay from its load
// address to its bss's end, else the main segment in memory), both ends excluded.
bool inside_program(const Program& program, std::uint32_t b);
// Whether the named place t of an n-byte table holds more of volume 1's first 1024 bytes
// at l than the built place b, both readable: only then does the name stay.
bool named_place_holds_more(std::uint32_t n, const RelocIndex& relocs, std::uint32_t l, const Program& source,
                            const Program& target, std::uint32_t t, std::uint32_t b);

// The word runs of a function named the same in both volumes, cut from the two programs'
// code; none when either lies outside its words or is empty.
struct FunctionRuns {
  std::span<const std::uint32_t> source, target;
};
std::optional<FunctionRuns> function_runs(const xfer::ProgramCode& source, const Symbol& s,
                                          const xfer::ProgramCode& target, const Symbol& d);

}  // namespace tovel::carry::detail
