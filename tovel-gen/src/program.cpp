/*
 * Turns an ELF image into a queryable view of addresses, symbols, bytes and relocations,
 * optionally with one overlay laid over the shared overlay space. Both loaders parse, index the
 * layout, then index the symbols, and the later steps read what the earlier ones filled in. The
 * resulting core is shared by the programs that with_overlay derives, so pointers and spans handed
 * out live as long as that core does. Address look-ups go through a list of symbol positions
 * sorted by value, and byte reads all pass through copy_out. Relocations are decoded on first
 * request and kept per program, since they depend on the chosen module.
 */
#include "tovel/gen/program.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "program_core.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"

namespace tovel {

namespace {

// How far back symbol_at looks for a symbol that holds the address: far enough for the
// small symbols that sit inside a large one, short enough to stay cheap.
constexpr std::size_t kHoldingWindow = 200;

// The low half as a signed number kept unsigned: 0x8010 becomes 0xFFFF8010, so adding it wraps
// round to subtracting 0x7FF0.
std::uint32_t sext16(std::uint32_t word) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word & 0xFFFF)));
}

// The layout facts that the carried names already need: main and overlay sections, the
// overlay space, the main segment and the mapped range.
void index_layout(Program::Core& c) {
  for (std::size_t i = 0; i < c.sections.size(); ++i) {
    const auto& name = c.sections[i].name;
    // Index 0 is ELF's null section, so a main_section of 0 stands for "none found" here and in
    // the code below.
    if (name == "main" && c.main_section == 0) c.main_section = static_cast<std::uint16_t>(i);
    // Only the loaded sections: a relocation section is named after its target.
    if (name.size() > 4 && name.ends_with(".prg") && (c.sections[i].flags & elf::kShfAlloc)) {
      // The key is the name without its four-character suffix; emplace keeps the first section if
      // two share a name.
      c.overlay_sections.emplace(name.substr(0, name.size() - 4), static_cast<std::uint16_t>(i));
    }
  }
  // Without a section called main, the allocated section that holds the entry point takes its
  // place.
  if (c.main_section == 0) {
    for (std::size_t i = 1; i < c.sections.size(); ++i) {
      const auto& s = c.sections[i];
      if ((s.flags & elf::kShfAlloc) && c.entry >= s.address && c.entry - s.address < s.size) {
        c.main_section = static_cast<std::uint16_t>(i);
        break;
      }
    }
  }
  if (!c.overlay_sections.empty()) {
    // Overlays share a base, so the space starts at the lowest overlay section and is as long as
    // the largest segment loaded exactly there.
    std::uint32_t start = 0xFFFFFFFF;
    for (const auto& [name, i] : c.overlay_sections) start = std::min(start, c.sections[i].address);
    std::uint32_t size = 0;
    for (const auto& s : c.segments) {
      if (s.vaddr == start) size = std::max(size, s.memory_size);
    }
    // Summed in 64 bits and then capped: 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits, but
    // gives 0xFFFFFFFF here.
    c.overlay_space = {start, static_cast<std::uint32_t>(std::min<std::uint64_t>(0xFFFFFFFF, std::uint64_t{start} + size))};
  }
  auto is_overlay = [&](const Segment& s) { return c.overlay_space.start != 0 && s.vaddr == c.overlay_space.start; };
  const Segment* main = nullptr;
  if (c.main_section != 0) {
    std::uint32_t at = c.sections[c.main_section].address;
    for (const auto& s : c.segments) {
      // A size of at least 1 lets an empty segment still match its own start address.
      if (!is_overlay(s) && at >= s.vaddr && at - s.vaddr < std::max<std::uint32_t>(s.memory_size, 1)) {
        main = &s;
        break;
      }
    }
  }
  // Fallbacks in falling order of preference: the first executable segment outside the overlay
  // space, then the first one of any kind outside it, then simply the first. Each loop does
  // nothing once main is set.
  for (const auto& s : c.segments) {
    if (!main && !is_overlay(s) && (s.flags & 1)) main = &s;  // PF_X
  }
  for (const auto& s : c.segments) {
    if (!main && !is_overlay(s)) main = &s;
  }
  if (!main) main = &c.segments.front();
  c.main_segment = {main->vaddr, main->file_size, main->memory_size};
  // Starts one past the largest address so that the first segment lowers it. The range spans gaps
  // between segments and only serves to choose the error text in copy_out.
  c.mapped_low = 0xFFFFFFFFull + 1;
  c.mapped_high = 0;
  for (const auto& s : c.segments) {
    c.mapped_low = std::min<std::uint64_t>(c.mapped_low, s.vaddr);
    c.mapped_high = std::max<std::uint64_t>(c.mapped_high, std::uint64_t{s.vaddr} + s.memory_size);
  }
  if (c.mapped_high == 0) c.mapped_low = 0;
}

// The NUL keeps the two parts apart: without it, "ab" + "c" and "a" + "bc" would give one key.
std::string module_key(std::string_view module, std::string_view name) {
  std::string key(module);
  key.push_back('\0');
  key.append(name);
  return key;
}

// The address-ordered list, the function list and the name indices.
void index_symbols(Program::Core& c, bool from_elf) {
  // ELF symbols get their module from the overlay section they lie in, which is why index_layout
  // has to run first. The others keep the module they came with.
  if (from_elf) {
    for (Symbol& s : c.symbols) {
      for (const auto& [module, index] : c.overlay_sections) {
        if (index == s.section) s.module = module;
      }
    }
  }
  c.by_address.clear();
  for (std::uint32_t i = 0; i < c.symbols.size(); ++i) {
    const Symbol& s = c.symbols[i];
    if (s.type == elf::kSttSection || s.type == elf::kSttFile) continue;
    // Entry 0 of an ELF symbol table is the reserved null symbol, and undefined symbols have no
    // address here. In a carried list entry 0 is an ordinary symbol.
    if (from_elf && (i == 0 || s.section == elf::kShnUndef)) continue;
    c.by_address.push_back(i);
  }
  // The sort must be stable: symbols at one address stay in file order, and symbol_at relies on
  // that to prefer the earliest.
  std::stable_sort(c.by_address.begin(), c.by_address.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return c.symbols[a].value < c.symbols[b].value; });
  // Holds positions in by_address, not indices into symbols, in rising address order with one
  // sized function per address.
  c.functions.clear();
  for (std::size_t p = 0; p < c.by_address.size(); ++p) {
    const Symbol& s = c.symbols[c.by_address[p]];
    if (s.type != elf::kSttFunc || s.size == 0) continue;
    if (!c.functions.empty() && c.symbols[c.by_address[c.functions.back()]].value == s.value) continue;
    c.functions.push_back(p);
  }
  c.by_name.clear();
  c.by_module_name.clear();
  for (std::uint32_t i = 0; i < c.symbols.size(); ++i) {
    const Symbol& s = c.symbols[i];
    if (s.name.empty()) continue;
    // try_emplace keeps the first symbol of a name, whatever its module; by_module_name tells the
    // modules apart.
    c.by_name.try_emplace(s.name, i);
    c.by_module_name.try_emplace(module_key(s.module, s.name), i);
  }
  // A gp found while parsing wins over the _gp symbol.
  if (!c.gp) {
    if (auto it = c.by_name.find("_gp"); it != c.by_name.end()) c.gp = c.symbols[it->second].value;
  }
}

}  // namespace

ProgramResult<Program> Program::load(std::vector<std::uint8_t> elf) {
  auto core = parse_elf(std::move(elf), true);
  if (!core) return std::unexpected(core.error());
  auto shared = std::make_shared<Core>(std::move(*core));
  index_layout(*shared);
  index_symbols(*shared, true);
  Program p;
  p.core_ = std::move(shared);
  p.lazy_ = std::make_shared<Lazy>();
  return p;
}

ProgramResult<Program> Program::load(std::vector<std::uint8_t> elf, std::string_view carried_names) {
  auto core = parse_elf(std::move(elf), false);
  if (!core) return std::unexpected(core.error());
  auto shared = std::make_shared<Core>(std::move(*core));
  index_layout(*shared);
  // Needs the layout in the core, and must finish before index_symbols, whose indices refer to the
  // final symbol list.
  auto symbols = parse_carried(*shared, carried_names);
  if (!symbols) return std::unexpected(symbols.error());
  shared->symbols = std::move(*symbols);
  index_symbols(*shared, false);
  Program p;
  p.core_ = std::move(shared);
  p.lazy_ = std::make_shared<Lazy>();
  return p;
}

// Shares the core and leaves this program unchanged. The new program gets its own Lazy, because a
// relocation list already built here would cover the wrong module.
Program Program::with_overlay(std::string module, OverlayModule overlay) const {
  Program p;
  p.core_ = core_;
  p.overlay_ = std::make_shared<const OverlayModule>(std::move(overlay));
  p.module_ = std::move(module);
  p.lazy_ = std::make_shared<Lazy>();
  return p;
}

ByteView Program::file() const { return core_->file; }
std::uint32_t Program::entry() const { return core_->entry; }
std::span<const Segment> Program::segments() const { return core_->segments; }
std::span<const Section> Program::sections() const { return core_->sections; }

std::optional<std::uint16_t> Program::section_index(std::string_view name) const {
  for (std::size_t i = 0; i < core_->sections.size(); ++i) {
    if (core_->sections[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

// No value means there is no such section; an empty view means the section exists but has no bytes
// in the file, as with bss.
std::optional<ByteView> Program::section_bytes(std::uint16_t index) const {
  if (index >= core_->sections.size()) return std::nullopt;
  const Section& s = core_->sections[index];
  if (s.type == elf::kShtNobits || s.type == elf::kShtNull) return ByteView{};
  return ByteView(core_->file).subspan(s.offset, s.size);
}

std::optional<ByteView> Program::section_bytes(std::string_view name) const {
  auto i = section_index(name);
  if (!i) return std::nullopt;
  return section_bytes(*i);
}

ByteView Program::segment_bytes(const Segment& segment) const {
  return ByteView(core_->file).subspan(segment.file_offset, segment.file_size);
}

// The reserved indices are not positions in the section table, so they are named before the bounds
// check.
std::string Program::section_label(std::uint16_t index) const {
  switch (index) {
    case elf::kShnAbs: return "ABS";
    case elf::kShnCommon: return "COMMON";
    case elf::kShnUndef: return "UND";
    default: break;
  }
  if (index >= core_->sections.size()) return std::to_string(index);
  return core_->sections[index].name;
}

std::uint16_t Program::main_section() const { return core_->main_section; }

const std::map<std::string, std::uint16_t, std::less<>>& Program::overlay_sections() const {
  return core_->overlay_sections;
}

std::optional<std::uint16_t> Program::overlay_section(std::string_view module) const {
  auto it = core_->overlay_sections.find(module);
  if (it == core_->overlay_sections.end()) return std::nullopt;
  return it->second;
}

std::span<const Symbol> Program::symbols() const { return core_->symbols; }

// Ignores modules and does not ask sees(), so with duplicate names the first in the symbol list is
// returned, even one from another overlay.
const Symbol* Program::symbol(std::string_view name) const {
  auto it = core_->by_name.find(name);
  return it == core_->by_name.end() ? nullptr : &core_->symbols[it->second];
}

const Symbol* Program::symbol(std::string_view name, std::string_view module) const {
  auto it = core_->by_module_name.find(module_key(module, name));
  return it == core_->by_module_name.end() ? nullptr : &core_->symbols[it->second];
}

std::span<const std::uint32_t> Program::by_address() const { return core_->by_address; }

const Symbol& Program::symbol_by_position(std::size_t position) const {
  return core_->symbols[core_->by_address.at(position)];
}

// For values 0x100, 0x100, 0x200 and address 0x180 this gives position 1, the last of the tied
// pair. It does not filter by module; symbol_at does that itself.
std::optional<std::size_t> Program::last_at_or_below(std::uint32_t address) const {
  const auto& list = core_->by_address;
  auto it = std::upper_bound(list.begin(), list.end(), address,
                             [&](std::uint32_t a, std::uint32_t i) { return a < core_->symbols[i].value; });
  if (it == list.begin()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin()) - 1;
}

std::optional<std::size_t> Program::first_above(std::uint32_t address) const {
  const auto& list = core_->by_address;
  auto it = std::upper_bound(list.begin(), list.end(), address,
                             [&](std::uint32_t a, std::uint32_t i) { return a < core_->symbols[i].value; });
  while (it != list.end() && !sees(core_->symbols[*it])) ++it;
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

std::span<const std::size_t> Program::function_symbols() const { return core_->functions; }

// Two passes walk down from the address: the first wants a symbol whose size covers it, the second
// settles for the nearest visible one within slack. With a function at 0x1000 of size 0x400 and a
// label at 0x1100 of size 0x10, address 0x1200 skips the label and gives the function at offset
// 0x200.
std::optional<SymbolHit> Program::symbol_at(std::uint32_t address, std::uint32_t slack) const {
  auto last = last_at_or_below(address);
  if (!last) return std::nullopt;
  // The overlays' symbols lie over each other: a module's program sees only its own.
  auto eligible = [&](std::size_t pos) { return sees(symbol_by_position(pos)); };
  auto holds = [&](std::size_t pos) {
    const Symbol& s = symbol_by_position(pos);
    // The subtraction cannot wrap, as positions up to last have values at or below the address. A
    // symbol of size 0 holds nothing.
    return address - s.value < s.size && eligible(pos);
  };
  // Among symbols at one address, the first in file order that `ok` accepts.
  auto first_of_value = [&](std::size_t pos, auto ok) {
    while (pos > 0 && symbol_by_position(pos - 1).value == symbol_by_position(pos).value && ok(pos - 1)) --pos;
    return pos;
  };
  // The test k <= *last keeps the unsigned position from dropping below 0.
  for (std::size_t k = 0; k < kHoldingWindow && k <= *last; ++k) {
    std::size_t pos = *last - k;
    if (!holds(pos)) continue;
    const Symbol& s = symbol_by_position(first_of_value(pos, holds));
    return SymbolHit{&s, address - s.value};
  }
  for (std::size_t k = 0; k < kHoldingWindow && k <= *last; ++k) {
    std::size_t pos = *last - k;
    if (!eligible(pos)) continue;
    const Symbol& nearest = symbol_by_position(first_of_value(pos, eligible));
    // The nearest visible symbol decides alone: at offset 0x30, a slack of 0x40 gives a hit and
    // 0x20 gives none, with no look further back.
    if (address - nearest.value <= slack) return SymbolHit{&nearest, address - nearest.value};
    return std::nullopt;
  }
  return std::nullopt;
}

MainSegment Program::main_segment() const { return core_->main_segment; }

LoadedRange Program::main_range() const {
  return {core_->main_segment.vaddr, core_->main_segment.memory_size};
}

const OverlayModule* Program::overlay() const { return overlay_.get(); }
const std::optional<std::string>& Program::module() const { return module_; }

std::optional<LoadedRange> Program::overlay_range() const {
  if (!overlay_) return std::nullopt;
  return LoadedRange{overlay_->base, overlay_->end() - overlay_->base};
}

OverlaySpace Program::overlay_space() const { return core_->overlay_space; }
std::optional<std::uint32_t> Program::gp() const { return core_->gp; }

ProgramResult<void> Program::read_into(std::uint32_t address, std::span<std::uint8_t> out) const {
  return copy_out(address, out.size(), out.data());
}

// Copies a range piece by piece, each piece clipped to the region that holds its first byte. With
// a null dst it only checks that the range is readable. On failure, pieces before the bad address
// have already been written.
ProgramResult<void> Program::copy_out(std::uint32_t address, std::uint64_t size, std::uint8_t* dst) const {
  const Core& c = *core_;
  // 64-bit, so a range that runs past 0xFFFFFFFF reaches the check in the loop instead of wrapping
  // to address 0.
  std::uint64_t pos = address;
  const std::uint64_t end = pos + size;
  auto copy = [&](ByteView from, std::uint64_t offset, std::uint64_t run) {
    if (dst) {
      // Memory beyond the stored bytes reads as zero: with 0x100 bytes in the file and 0x180 in
      // memory, 0x20 bytes from offset 0xF0 are 16 copied and 16 zeroed.
      std::uint64_t have = offset < from.size() ? std::min<std::uint64_t>(run, from.size() - offset) : 0;
      if (have) std::memcpy(dst, from.data() + offset, have);
      if (run > have) std::memset(dst + have, 0, run - have);
      dst += run;
    }
    pos += run;
  };
  // The body runs at least once, so even a read of length 0 fails at an unmapped address. A
  // continue goes on to the loop's condition, not past it.
  do {
    if (pos > 0xFFFFFFFFull) return std::unexpected(fmt::format("0x{:08x} is not mapped", pos));
    const auto at = static_cast<std::uint32_t>(pos);
    // The chosen overlay comes first, since its addresses also lie in the overlay space tested
    // next.
    if (overlay_ && at >= overlay_->base && at < overlay_->end()) {
      copy(overlay_->loaded(), at - overlay_->base, std::min<std::uint64_t>(end, overlay_->end()) - pos);
      continue;
    }
    if (c.overlay_space.contains(at)) {
      if (!overlay_) return std::unexpected(fmt::format("0x{:08x}, is overlay space; choose one with --overlay", at));
      // Bytes past the end of the loaded image read as zero up to the space's end.
      copy({}, 0, std::min<std::uint64_t>(end, c.overlay_space.end) - pos);
      continue;
    }
    const Segment* seg = nullptr;
    for (const auto& s : c.segments) {
      // Segments at the overlay base belong to different modules at the same addresses, so none of
      // them may answer for the space.
      if (c.overlay_space.start != 0 && s.vaddr == c.overlay_space.start) continue;
      if (at >= s.vaddr && at - s.vaddr < s.memory_size) {
        seg = &s;
        break;
      }
    }
    if (!seg) {
      if (pos >= c.mapped_low && pos < c.mapped_high) {
        return std::unexpected(fmt::format("0x{:08x} is not in a loaded segment", at));
      }
      return std::unexpected(fmt::format("0x{:08x} is not mapped", at));
    }
    copy(segment_bytes(*seg), at - seg->vaddr, std::min<std::uint64_t>(end, std::uint64_t{seg->vaddr} + seg->memory_size) - pos);
  } while (pos < end);
  return {};
}

ProgramResult<std::vector<std::uint8_t>> Program::read(std::uint32_t address, std::uint32_t length) const {
  // A dry run first, so that a bad range with a huge length fails before any memory is allocated.
  // The second call then walks the same path and cannot fail.
  if (auto r = copy_out(address, length, nullptr); !r) return std::unexpected(r.error());
  std::vector<std::uint8_t> out(length);
  (void)copy_out(address, length, out.data());
  return out;
}

ProgramResult<std::uint32_t> Program::read_u32(std::uint32_t address) const {
  std::uint8_t b[4];
  if (auto r = read_into(address, b); !r) return std::unexpected(r.error());
  return le::u32(b);
}

// Reads limit bytes and cuts at the first NUL, so the full limit must be readable even for a short
// string. Without a NUL all limit bytes are returned.
ProgramResult<std::vector<std::uint8_t>> Program::read_cstr(std::uint32_t address, std::uint32_t limit) const {
  auto bytes = read(address, limit);
  if (!bytes) return bytes;
  auto nul = std::find(bytes->begin(), bytes->end(), 0);
  bytes->erase(nul, bytes->end());
  return bytes;
}

std::vector<SectionRelocation> Program::section_relocations(std::string_view section) const {
  std::vector<SectionRelocation> out;
  auto target = section_index(section);
  if (!target) return out;
  for (const auto& s : core_->sections) {
    // In a relocation section, info is the index of the section the entries apply to.
    if (s.type != elf::kShtRel || s.info != *target) continue;
    for (std::uint32_t at = 0; at + elf::kRelSize <= s.size; at += elf::kRelSize) {
      const std::uint8_t* e = core_->file.data() + s.offset + at;
      std::uint32_t info = le::u32(e + 4);
      // The low 8 bits are the type and the rest the symbol index: 0x1205 is type 5 for symbol
      // 0x12.
      out.push_back({le::u32(e), static_cast<std::uint8_t>(info & 0xFF), info >> 8});
    }
  }
  return out;
}

const std::vector<Relocation>& Program::relocations() const {
  // Built once even when several threads ask at the same time; later calls return the same list.
  std::call_once(lazy_->once, [&] {
    const Core& c = *core_;
    // Just main and this program's module: the other overlays' places fall on the same addresses
    // and would be confused with it.
    std::vector<std::uint16_t> targets{c.main_section};
    if (module_) {
      if (auto i = overlay_section(*module_)) targets.push_back(*i);
    }
    auto& out = lazy_->relocations;
    for (const auto& rel : c.sections) {
      if (rel.type != elf::kShtRel) continue;
      // The test for 0 matters when no main section was found, since targets then contains 0.
      if (std::find(targets.begin(), targets.end(), rel.info) == targets.end() || rel.info == 0) continue;
      const Section& into = c.sections[rel.info];
      // The word at a place, from the relocated section's own bytes in the file: none for
      // a section without bytes there (bss, or a NULL section whose size means nothing).
      const ByteView bytes = section_bytes(static_cast<std::uint16_t>(rel.info)).value_or(ByteView{});
      auto word_at = [&](std::uint32_t place) -> std::optional<std::uint32_t> {
        if (place < into.address) return std::nullopt;
        std::uint32_t off = place - into.address;
        // Compared by what is left, so off + 4 cannot overflow: in 0x10 bytes, offset 0xC still
        // has a word and 0xE has none.
        if (off > bytes.size() || bytes.size() - off < 4) return std::nullopt;
        return le::u32(bytes.data() + off);
      };
      // A high half alone does not give the address, because the signed low half may borrow from
      // it. High halves therefore wait here, as indices into out, until a low half for the same
      // symbol arrives. Both maps start afresh for each relocation section.
      std::unordered_map<std::uint32_t, std::vector<std::size_t>> pending_hi;  // by symbol
      std::unordered_map<std::uint32_t, std::uint32_t> last_hi;                // symbol -> hi word
      for (std::uint32_t at = 0; at + elf::kRelSize <= rel.size; at += elf::kRelSize) {
        const std::uint8_t* e = c.file.data() + rel.offset + at;
        Relocation r;
        r.place = le::u32(e);
        std::uint32_t info = le::u32(e + 4);
        r.type = static_cast<std::uint8_t>(info & 0xFF);
        r.symbol = info >> 8;
        auto w = word_at(r.place);
        switch (r.type) {
          case elf::kRMips32:
            // Targets come from the words already in the file; the symbol's value is not looked
            // up.
            if (w) r.target = *w, r.resolved = true;
            break;
          case elf::kRMips26:
            // A jump holds 26 bits of word address and takes its top four bits from the delay
            // slot's address: word 0x0C040010 at 0x00100000 goes to 0x00100040.
            if (w) r.target = ((r.place + 4) & 0xF0000000) | ((*w & 0x03FFFFFF) << 2), r.resolved = true;
            break;
          case elf::kRMipsHi16:
            if (w) {
              r.target = (*w & 0xFFFF) << 16;
              // out.size() is the index this entry gets when it is pushed after the switch.
              pending_hi[r.symbol].push_back(out.size());
              last_hi[r.symbol] = *w & 0xFFFF;
            }
            break;
          case elf::kRMipsLo16:
            if (w) {
              std::uint32_t lo = sext16(*w);
              if (auto p = pending_hi.find(r.symbol); p != pending_hi.end()) {
                for (std::size_t i : p->second) {
                  // A high half of 0x0035 with a low half of 0x8010 gives 0x00350000 - 0x7FF0 =
                  // 0x00348010.
                  out[i].target += lo;
                  out[i].resolved = true;
                }
                // Erased so that a further low half does not add to the same entries again.
                // last_hi stays, because several low halves may share one high half.
                pending_hi.erase(p);
              }
              if (auto h = last_hi.find(r.symbol); h != last_hi.end()) {
                r.target = (h->second << 16) + lo;
                r.resolved = true;
              } else {
                // With no high half seen for the symbol, only the offset is known and the entry
                // stays unresolved.
                r.target = lo;
              }
            }
            break;
          case elf::kRMipsGprel16:
            if (w && c.gp) r.target = *c.gp + sext16(*w), r.resolved = true;
            break;
          default: break;
        }
        // Entries of other types, or without a readable word, are listed too, so callers must
        // check resolved before using target.
        out.push_back(r);
      }
    }
  });
  return lazy_->relocations;
}

}  // namespace tovel
