/*
 * Works out where volume 1's named data and functions lie in another volume and returns them as
 * ranges of address, length and target. The steps share one map keyed by module index and volume-1
 * address, and later steps can replace what earlier ones wrote, so their order decides the result:
 * names, then addresses built by paired code, then content and reference order, and the fonts
 * last. The main executable comes before the overlays because merge_built looks up its entries.
 * Where name and code disagree, table contents are compared with the help of volume 1's
 * relocations.
 */
#include "tovel/gen/carry.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "carry_steps.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"
#include "tovel/gen/xfer_compare.h"

namespace tovel::carry {

namespace {

constexpr std::uint32_t kProfileBytes = 1024;  // a conflict is settled by a table's first 256 words
constexpr std::uint32_t kRMips32 = 2;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint32_t kSymbolBytes = 16;

struct Font {
  const char* name;
  std::uint32_t length;
};
// The glyph tables the text drawer reads; their symbols' sizes are not what it reads.
constexpr Font kFonts[] = {{"ef12x20", 13440}, {"ef8x16", 7168}};

// Keyed by module name, with an empty key for the main executable. The volume is not part of the
// key because relocated_words reads volume 1 only.
thread_local std::map<std::string, std::shared_ptr<const RelocIndex>> reloc_indexes;
// The initialiser runs for its effect, handing over the callback. The map is thread_local, so the
// callback clears the map of whichever thread runs it.
[[maybe_unused]] const bool kForgettableRelocIndexes = source::keep_forgettable([] { reloc_indexes.clear(); });

// The section index of the ELF symbol a relocation names; 0 for an index outside the
// table (or a file without one).
std::uint16_t symbol_section(const Program& program, std::uint32_t symbol) {
  for (const Section& s : program.sections()) {
    if (s.type != kShtSymtab) continue;
    const ByteView file = program.file();
    // The sums are done in 64 bits so that a large symbol index cannot wrap past the bounds check.
    // A symbol's section index is the halfword at byte 14 of its 16-byte entry: for symbol 3 that
    // is bytes 62 and 63 of the table.
    const std::uint64_t at = std::uint64_t{s.offset} + std::uint64_t{symbol} * kSymbolBytes;
    if (std::uint64_t{symbol} * kSymbolBytes + kSymbolBytes > s.size || at + kSymbolBytes > file.size()) return 0;
    return le::u16(file.data() + at + 14);
  }
  return 0;
}

using detail::Candidates;
using detail::GlobalKey;
using detail::program_of;

}  // namespace

namespace detail {

bool inside_program(const Program& program, std::uint32_t b) {
  std::uint32_t lo = 0, hi = 0;
  if (const OverlayModule* overlay = program.overlay()) {
    lo = overlay->base, hi = overlay->end();
  } else {
    const MainSegment main = program.main_segment();
    lo = main.vaddr, hi = main.vaddr + main.memory_size;
  }
  // Both ends are excluded, so an address equal to the program's base is refused too. For the main
  // executable the end comes from the memory size, which also admits data that has no bytes in the
  // file.
  return b > lo && b < hi;
}

bool named_place_holds_more(std::uint32_t n, const RelocIndex& relocs, std::uint32_t l, const Program& source,
                            const Program& target, std::uint32_t t, std::uint32_t b) {
  const std::uint32_t c = std::min(n, kProfileBytes);
  auto p = table_profile(c, relocs, l, source, l);
  if (!p) return false;
  // Both places are scored against volume 1's own contents. The named place must score strictly
  // higher, so a tie, or an unreadable place, leaves the win with the built address.
  const ProfileScore at_t = profile_score(c, relocs, l, *p, target, t);
  const ProfileScore at_b = profile_score(c, relocs, l, *p, target, b);
  return at_t.readable && at_b.readable && at_t.score > at_b.score;
}

}  // namespace detail

namespace {

using detail::inside_program;

// Step 3.2: every volume-1 name the volume's program has too.
void carry_names(detail::Run& run, std::uint32_t mi, const SymbolIndex& ss, const SymbolIndex& ds,
                 const SymbolIndex& tm) {
  for (const std::string& name : ss.names) {
    const Symbol& s = ss.by_name.at(name);
    const Symbol* d = ds.find(name);
    // The fallback to the main symbols serves overlays only and passes over names that start with
    // '@'. The length stored below is volume 1's, even if the symbol found has another size.
    if (!d && mi != 0 && !name.starts_with('@') && !tm.by_name.empty()) d = tm.find(name);
    if (d) run.map[{mi, s.value}] = {s.size, d->value};
  }
}

// Step 3.3: the starts of volume-1 globals that paired instructions build, the votes of
// references at a global's start apart from those inside it.
std::map<GlobalKey, std::uint32_t> built_starts(const xfer::ProgramCode& s_code, const SymbolIndex& ss,
                                               const xfer::ProgramCode& d_code, const SymbolIndex& ds) {
  std::map<GlobalKey, Candidates> at_start, inside;
  const Program& sp = *s_code.program;
  for (const std::string& name : ss.names) {
    const Symbol& s = ss.by_name.at(name);
    const Symbol* d = ds.find(name);
    if (s.type != elf::kSttFunc || !d) continue;
    auto runs = detail::function_runs(s_code, s, d_code, *d);
    if (!runs) continue;
    const auto bs = xfer::built_addresses(runs->source, sp.gp());
    const auto bd = xfer::built_addresses(runs->target, d_code.program->gp());
    for (auto [i, j] : xfer::align(runs->source, runs->target)) {
      auto a = bs.at(i), b = bd.at(j);
      if (!a || !b) continue;
      // The xor exceeds 0x3FFFFFF exactly when the top six bits, the opcode, differ. An addiu
      // (0x24......) aligned with a lw (0x8c......) is therefore no vote, even if both form an
      // address.
      if ((runs->source[i] ^ runs->target[j]) > 0x3FFFFFFu) continue;
      auto hit = sp.symbol_at(*a, 0);
      if (!hit || hit->symbol->type != elf::kSttObject) continue;
      const Symbol& g = *hit->symbol;
      // Subtracting the offset turns any reference into a vote for the global's start: if volume 1
      // forms g + 8 and the target forms 0x00500108, the vote is 0x00500100, counted in `inside`.
      ++(hit->offset == 0 ? at_start : inside)[{g.name, g.value, g.size}][*b - hit->offset];
    }
  }
  return detail::resolve_starts(at_start, inside);
}

// Step 3.4: the built starts over the names, the code winning a conflict unless the
// named place holds more of the table's contents than the built one.
void merge_built(detail::Run& run, std::uint32_t mi, std::optional<std::string_view> module,
                 const xfer::ProgramCode& s_code, const xfer::ProgramCode& d_code,
                 const std::map<GlobalKey, std::uint32_t>& built) {
  const Program& dp = *d_code.program;
  for (const auto& [key, b] : built) {
    const auto& [name, l, n] = key;
    // Overlay code also refers to main's globals. When module 0 already carried this one to the
    // same target, a second entry under the overlay's index would only duplicate it.
    if (mi != 0 && l < detail::kOverlayAddresses) {
      auto main = run.map.find({0, l});
      if (main != run.map.end() && main->second.target == b) continue;
    }
    if (n == 0 || !inside_program(dp, b)) continue;
    auto it = run.map.find({mi, l});
    // With no entry yet, or one that agrees, the range is written with the global's full size and
    // nothing is reported.
    if (it == run.map.end() || it->second.target == b) {
      run.map[{mi, l}] = {n, b};
      continue;
    }
    const std::uint32_t t = it->second.target;
    // Contents are compared only for sizes that are whole words; any other conflict goes straight
    // to the code's address.
    if (n % 4 == 0 && detail::named_place_holds_more(n, *relocated_words(module), l, *s_code.program, dp, t, b))
      continue;
    syms::error_line(fmt::format("{}: {} named at {:08x}, built at {:08x}; the code wins", run.vol, name, t, b));
    it->second = {n, b};
  }
}

// Step 6: the two font tables, found by content in the volume's main executable.
std::expected<void, std::string> carry_fonts(detail::Run& run) {
  const ProgramHandle p1 = program_of(0, std::nullopt);
  const ProgramHandle pt = program_of(run.volume, std::nullopt);
  const MainSegment main = pt.program->main_segment();
  // Only the bytes present in the file are read, so an offset found in the image plus the
  // segment's address is the font's address. A font missing from volume 1 stops the process, while
  // one not found in this volume is returned as an error.
  auto image = pt.program->read(main.vaddr, main.file_size);
  if (!image) fatal(fmt::format("{}: main: {}", run.vol, image.error()));
  const ContentIndex index(*image);
  for (const Font& font : kFonts) {
    const Symbol* g = p1.program->symbol(font.name);
    if (!g) fatal(fmt::format("Saltwhirl has no {}", font.name));
    auto bytes = p1.program->read(g->value, font.length);
    if (!bytes) fatal(fmt::format("Saltwhirl's {}: {}", font.name, bytes.error()));
    auto found = index.find(*bytes);
    if (!found) return std::unexpected(fmt::format("{}: {} not found by content", run.vol, font.name));
    // The length is the one from kFonts, not the symbol's size, and it replaces any range already
    // carried for this address.
    run.map[{0, g->value}] = {font.length, main.vaddr + static_cast<std::uint32_t>(found->first)};
  }
  return {};
}

}  // namespace

namespace detail {

std::optional<std::string_view> module_name(std::size_t index) {
  // Module indexes are one ahead of kModules: 1 gives "gcmn", 4 gives "toppage", and a larger
  // index makes at() throw.
  if (index == 0) return std::nullopt;
  return volume::kModules.at(index - 1);
}

ProgramHandle program_of(std::uint8_t volume, std::optional<std::string_view> module) {
  auto handle = volume::program(volume, module);
  if (!handle) volume::unloaded(handle.error());
  return std::move(*handle);
}

std::map<GlobalKey, std::uint32_t> resolve_starts(const std::map<GlobalKey, Candidates>& at_start,
                                                  const std::map<GlobalKey, Candidates>& inside) {
  std::map<GlobalKey, std::uint32_t> out;
  auto resolve = [&](const GlobalKey& key, const Candidates& c) {
    // One distinct address is required, however the votes are spread: five votes for one address
    // and one for another resolve to nothing.
    if (c.size() == 1) out.emplace(key, c.begin()->first);
  };
  for (const auto& [key, c] : at_start) resolve(key, c);
  // Votes from inside a global count only if nothing referred to its start. Start votes that
  // disagree are not settled by the inside ones.
  for (const auto& [key, c] : inside)
    if (!at_start.contains(key)) resolve(key, c);
  return out;
}

std::optional<FunctionRuns> function_runs(const xfer::ProgramCode& source, const Symbol& s,
                                          const xfer::ProgramCode& target, const Symbol& d) {
  const std::size_t ns = s.size / 4, nd = d.size / 4;
  if (s.value < source.start || d.value < target.start || ns == 0 || nd == 0) return std::nullopt;
  const std::size_t is = (s.value - source.start) / 4, id = (d.value - target.start) / 4;
  // The index is checked before the subtraction, which would otherwise wrap for an unsigned value.
  // The spans returned point into the two ProgramCode records, which must outlive them.
  if (is > source.words.size() || ns > source.words.size() - is) return std::nullopt;
  if (id > target.words.size() || nd > target.words.size() - id) return std::nullopt;
  return FunctionRuns{std::span<const std::uint32_t>(source.words).subspan(is, ns),
                      std::span<const std::uint32_t>(target.words).subspan(id, nd)};
}

}  // namespace detail

std::uint16_t module_section(const Program& program, std::optional<std::string_view> module) {
  if (!module) return program.main_section();
  auto index = program.overlay_section(*module);
  if (!index) fatal("no entry found for key");
  return *index;
}

SymbolIndex symbol_index(const Program& program, std::optional<std::string_view> module) {
  const std::uint16_t section = module_section(program, module);
  SymbolIndex out;
  std::unordered_set<std::string> twice;
  for (const Symbol& s : program.symbols()) {
    if (s.section != section || (s.type != elf::kSttObject && s.type != elf::kSttFunc) || s.size == 0) continue;
    if (s.name.empty() || twice.contains(s.name)) continue;
    auto [it, fresh] = out.by_name.try_emplace(s.name, s);
    if (fresh) {
      // `names` keeps the order of first appearance, which carry_names and built_starts walk.
      out.names.push_back(s.name);
    } else if (it->second.value != s.value) {
      // A name at two different addresses is ambiguous. It goes into `twice` so that a third
      // occurrence cannot bring it back, and it is swept from `names` at the end, which keeps
      // every listed name present in `by_name`.
      twice.insert(s.name);
      out.by_name.erase(it);
    } else {
      it->second = s;
    }
  }
  std::erase_if(out.names, [&](const std::string& n) { return twice.contains(n); });
  return out;
}

std::shared_ptr<const RelocIndex> relocated_words(std::optional<std::string_view> module) {
  const std::string key(module.value_or(""));
  if (auto it = reloc_indexes.find(key); it != reloc_indexes.end()) return it->second;
  const ProgramHandle handle = program_of(0, module);
  const Program& p = *handle.program;
  auto index = std::make_shared<RelocIndex>();
  std::vector<std::string> sections = {"main"};
  if (p.overlay() && p.module()) sections.push_back(fmt::format("{}.prg", *p.module()));
  for (const std::string& section : sections) {
    for (const SectionRelocation& r : p.section_relocations(section)) {
      if (r.type == kRMips32) (*index)[r.address] = symbol_section(p, r.symbol);
    }
  }
  return reloc_indexes.emplace(key, std::move(index)).first->second;
}

std::optional<std::string> read_text(const Program& program, std::uint32_t address) {
  // Shorter reads are tried because a text near the end of readable memory may not have 64 bytes
  // after it. The result stops at the first zero byte, or at the full length read if there is
  // none.
  for (std::uint32_t length : {64u, 16u, 4u}) {
    auto bytes = program.read(address, length);
    if (!bytes) continue;
    auto end = std::find(bytes->begin(), bytes->end(), 0);
    return std::string(bytes->begin(), end);
  }
  return std::nullopt;
}

std::optional<TableProfile> table_profile(std::uint32_t count, const RelocIndex& relocs, std::uint32_t label,
                                          const Program& program, std::uint32_t address) {
  TableProfile out;
  // Rounds up, so 10 bytes make 3 words. One unreadable word voids the whole profile.
  const std::uint32_t words = count / 4 + (count % 4 != 0);
  for (std::uint32_t k = 0; k < words; ++k) {
    auto w = program.read_u32(address + 4 * k);
    if (!w) return std::nullopt;
    // Relocations are looked up by volume 1's address even when the words come from another
    // program, so word k is treated as a pointer in both or in neither. Pointers are compared by
    // the text they lead to, since their values move between volumes.
    if (relocs.contains(label + 4 * k)) {
      out.emplace_back(read_text(program, *w));
    } else {
      out.emplace_back(*w);
    }
  }
  return out;
}

ProfileScore profile_score(std::uint32_t count, const RelocIndex& relocs, std::uint32_t label,
                           const TableProfile& reference, const Program& program, std::uint32_t address) {
  auto profile = table_profile(count, relocs, label, program, address);
  if (!profile) return {};
  ProfileScore out{true, 0};
  for (std::size_t k = 0; k < std::min(profile->size(), reference.size()); ++k) {
    const ProfileElement& r = reference[k];
    const ProfileElement& c = (*profile)[k];
    if (r.index() != c.index()) continue;
    if (const auto* word = std::get_if<std::uint32_t>(&r)) {
      out.score += *word == std::get<std::uint32_t>(c);
      continue;
    }
    const auto& rt = std::get<std::optional<std::string>>(r);
    const auto& ct = std::get<std::optional<std::string>>(c);
    // Two pointers that both lead to nothing readable count as a match, but two empty texts do
    // not, because the second test requires text.
    if (!rt && !ct) ++out.score;
    if (rt && ct && !rt->empty() && *rt == *ct) ++out.score;
  }
  return out;
}

std::expected<AddressMap, std::string> carry_labels(std::uint8_t volume) {
  // 1. Both volumes' programs, before any step.
  if (auto loaded = volume::load(0); !loaded) return std::unexpected(loaded.error());
  if (auto loaded = volume::load(volume); !loaded) return std::unexpected(loaded.error());
  detail::Run run{volume, std::string(Volume::from_index(volume).upper()), {}};
  // 2. The volume's main symbols, where an overlay global missing from its overlay may be.
  const SymbolIndex tm = symbol_index(*program_of(volume, std::nullopt).program, std::nullopt);
  // 3. Names, then the addresses paired functions build, module by module.
  for (std::uint32_t mi = 0; mi < detail::kModuleCount; ++mi) {
    const auto module = detail::module_name(mi);
    const auto s_code = xfer::program_code(0, module);
    const auto d_code = xfer::program_code(volume, module);
    const SymbolIndex ss = symbol_index(*s_code->program, module);
    const SymbolIndex ds = symbol_index(*d_code->program, module);
    carry_names(run, mi, ss, ds, tm);
      merge_built(run, mi, module, *s_code, *d_code, built_starts(*s_code, ss, *d_code, ds));
  }
  // 4 and 5. What no name or code carried: by content, then by reference order.
  detail::carry_content(run);
  detail::carry_in_order(run);
  // 6. The fonts, over whatever the steps before put at their addresses.
  if (auto fonts = carry_fonts(run); !fonts) return std::unexpected(fonts.error());
  // 7. The ranges in key order.
  AddressMap out;
  out.reserve(run.map.size());
  for (const auto& [key, value] : run.map) out.push_back({key.first, key.second, value.length, value.target});
  return out;
}

}  // namespace tovel::carry
