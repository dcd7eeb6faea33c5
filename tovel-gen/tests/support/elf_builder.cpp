/*
 * Collects sections, symbols, relocations and segments in memory, then has build() turn them into
 * one ELF32 image. Sections and symbols are numbered from 1 because slot 0 is the null entry, and
 * those numbers are what relocations, symbols and segments refer to. build() works on copies, so
 * the builder can be extended and built again. It reserves the leading headers, places segment
 * contents, then the remaining sections and the section headers, and fills in the leading headers
 * last, when the offsets are known. overlay_bytes() is independent of the class and writes a
 * different, flat format.
 */
#include "elf_builder.h"

#include <algorithm>
#include <map>

#include "tovel/data/bytes.h"

namespace tovel::test {

using le::put16;
using le::put32;

std::uint16_t ElfBuilder::add_section(std::string name, std::uint32_t address, std::vector<std::uint8_t> bytes,
                                      std::uint32_t flags, std::uint32_t type) {
  // The size is read from `bytes` before the next line moves the contents out; swapping the two
  // would record 0.
  Sec s{std::move(name), type, flags, address, static_cast<std::uint32_t>(bytes.size())};
  s.bytes = std::move(bytes);
  sections_.push_back(std::move(s));
  return static_cast<std::uint16_t>(sections_.size());
}

std::uint16_t ElfBuilder::add_bss(std::string name, std::uint32_t address, std::uint32_t size) {
  sections_.push_back(Sec{std::move(name), elf::kShtNobits, elf::kShfAlloc | elf::kShfWrite, address, size});
  return static_cast<std::uint16_t>(sections_.size());
}

std::uint32_t ElfBuilder::add_symbol(std::string name, std::uint32_t value, std::uint32_t size,
                                     std::uint16_t section, std::uint8_t type, std::uint8_t bind) {
  // The info byte holds the binding in its high four bits and the type in its low four: a global
  // (1) function (2) gives 0x12.
  symbols_.push_back({std::move(name), value, size, section, static_cast<std::uint8_t>((bind << 4) | type)});
  return static_cast<std::uint32_t>(symbols_.size());
}

void ElfBuilder::add_relocation(std::uint16_t target, std::uint32_t place, std::uint8_t type, std::uint32_t symbol) {
  // The symbol index fills the upper 24 bits and the type the low 8, so symbol 3 with type 4 is
  // stored as 0x304.
  relocations_.push_back({target, place, (symbol << 8) | type});
}

void ElfBuilder::add_segment(std::vector<std::uint16_t> sections) { segments_.push_back(std::move(sections)); }

namespace {

void align(std::vector<std::uint8_t>& out, std::size_t to) {
  while (out.size() % to) out.push_back(0);
}

// Returns the offset at which the name starts. The string tables begin with a zero byte, so the
// first name lands at 1 and offset 0 reads as the empty name. Equal names are stored again, not
// shared.
std::uint32_t add_name(std::vector<std::uint8_t>& table, std::string_view name) {
  auto at = static_cast<std::uint32_t>(table.size());
  table.insert(table.end(), name.begin(), name.end());
  table.push_back(0);
  return at;
}

}  // namespace

std::vector<std::uint8_t> ElfBuilder::build() const {
  // The full section list: the caller's, then .reginfo, the REL sections, the symbol
  // and string tables and the section name table.
  std::vector<Sec> secs = sections_;
  // Appended after the caller's sections so that the indices already handed out stay valid. The gp
  // value is the last word of the 24-byte record, at offset 20.
  if (gp_) {
    std::vector<std::uint8_t> reginfo(24, 0);
    le::store32(reginfo.data() + 20, *gp_);
    Sec r{".reginfo", elf::kShtMipsReginfo, elf::kShfAlloc, 0, 24};
    r.bytes = std::move(reginfo);
    r.entsize = 24;
    secs.push_back(std::move(r));
  }
  if (!stripped_) {
    // The map gathers the entries of one target into one section and orders those sections by
    // target index, whatever order the relocations were added in.
    std::map<std::uint16_t, std::vector<std::uint8_t>> rels;
    for (const auto& r : relocations_) {
      put32(rels[r.target], r.place);
      put32(rels[r.target], r.info);
    }
    // The REL headers need the symbol table's index before it exists. With two sections and one
    // REL section so far, the REL section is 3, .symtab is 4 and .strtab is 5. The sections must
    // therefore be appended in exactly this order.
    auto symtab_index = static_cast<std::uint32_t>(secs.size() + rels.size() + 1);
    for (auto& [target, bytes] : rels) {
      // at() throws when the target is not an index that add_section() or add_bss() returned; 0
      // fails too.
      Sec r{".rel" + sections_.at(target - 1).name, elf::kShtRel, 0, 0, static_cast<std::uint32_t>(bytes.size())};
      r.bytes = std::move(bytes);
      r.link = symtab_index;
      r.info = target;
      r.entsize = elf::kRelSize;
      secs.push_back(std::move(r));
    }
    std::vector<std::uint8_t> strtab{0}, symtab(elf::kSymSize, 0);
    // Starts at 1 to count the null symbol. The sum becomes the symbol table's info field, which
    // ELF defines as one past the last local symbol. Symbols are written in the order added, so
    // callers must add local ones before the others.
    std::uint32_t locals = 1;
    for (const auto& s : symbols_) {
      put32(symtab, add_name(strtab, s.name));
      put32(symtab, s.value);
      put32(symtab, s.size);
      symtab.push_back(s.info);
      symtab.push_back(0);
      put16(symtab, s.section);
      if ((s.info >> 4) == elf::kStbLocal) ++locals;
    }
    Sec st{".symtab", elf::kShtSymtab, 0, 0, static_cast<std::uint32_t>(symtab.size())};
    st.bytes = std::move(symtab);
    st.link = symtab_index + 1;
    st.info = locals;
    st.entsize = elf::kSymSize;
    secs.push_back(std::move(st));
    Sec str{".strtab", elf::kShtStrtab, 0, 0, static_cast<std::uint32_t>(strtab.size())};
    str.bytes = std::move(strtab);
    str.align = 1;
    secs.push_back(std::move(str));
  }
  std::vector<std::uint8_t> shstrtab{0};
  std::vector<std::uint32_t> name_at;
  for (const auto& s : secs) name_at.push_back(add_name(shstrtab, s.name));
  // The table contains its own name, so this must be added before the size and contents are taken
  // below. name_at stays parallel to secs.
  auto shstr_name = add_name(shstrtab, ".shstrtab");
  Sec shs{".shstrtab", elf::kShtStrtab, 0, 0, static_cast<std::uint32_t>(shstrtab.size())};
  shs.bytes = shstrtab;
  shs.align = 1;
  secs.push_back(std::move(shs));
  name_at.push_back(shstr_name);

  auto segments = segments_;
  if (segments.empty()) {
    // Runs over the caller's sections alone, so .reginfo gets no default segment although it is
    // flagged as allocated.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].flags & elf::kShfAlloc) segments.push_back({static_cast<std::uint16_t>(i + 1)});
    }
  }

  // The segment list must be final here, since its length decides how much room the program
  // headers take.
  std::vector<std::uint8_t> out(elf::kEhdrSize + elf::kPhdrSize * segments.size(), 0);
  std::vector<std::uint32_t> offsets(secs.size(), 0);
  struct Ph {
    std::uint32_t offset, vaddr, filesz, memsz, flags;
  };
  std::vector<Ph> phs;
  std::vector<bool> placed(secs.size(), false);
  // A segment's sections share one stretch of the file, laid out by address, as a
  // linker lays out what it loads together.
  for (const auto& seg : segments) {
    std::uint32_t low = 0xFFFFFFFF, high_file = 0, high_mem = 0, flags = 4;  // PF_R
    for (auto i : seg) {
      const Sec& s = secs.at(i - 1);
      low = std::min(low, s.address);
    }
    align(out, 16);
    auto base = static_cast<std::uint32_t>(out.size());
    for (auto i : seg) {
      const Sec& s = secs.at(i - 1);
      // Distance in memory is kept as distance in the file. With one segment the headers end at 84
      // and base is 96 (0x60); sections at 0x100000 and 0x100080 then start at file offsets 0x60
      // and 0xE0.
      std::uint32_t off = s.address - low;
      if (s.flags & elf::kShfExecinstr) flags |= 1;
      if (s.flags & elf::kShfWrite) flags |= 2;
      high_mem = std::max(high_mem, off + s.size);
      offsets[i - 1] = base + off;
      placed[i - 1] = true;
      // A section without file contents has already raised the memory size above but must not
      // raise the file size; the loader zeroes the difference.
      if (s.type == elf::kShtNobits) continue;
      high_file = std::max(high_file, off + s.size);
      // Grows but never shrinks, so sections may be listed in any address order and the gaps
      // between them are zero.
      if (out.size() < base + off + s.size) out.resize(base + off + s.size, 0);
      std::copy(s.bytes.begin(), s.bytes.end(), out.begin() + base + off);
    }
    out.resize(base + high_file, 0);
    phs.push_back({base, low, high_file, high_mem, flags});
  }
  // What no segment has placed follows at its own alignment. An unplaced section without contents
  // keeps file offset 0.
  for (std::size_t i = 0; i < secs.size(); ++i) {
    if (placed[i] || secs[i].type == elf::kShtNobits) continue;
    align(out, secs[i].align);
    offsets[i] = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), secs[i].bytes.begin(), secs[i].bytes.end());
  }
  align(out, 4);
  auto shoff = static_cast<std::uint32_t>(out.size());
  out.resize(out.size() + elf::kShdrSize, 0);  // the null section
  for (std::size_t i = 0; i < secs.size(); ++i) {
    const Sec& s = secs[i];
    put32(out, name_at[i]);
    put32(out, s.type);
    put32(out, s.flags);
    put32(out, s.address);
    put32(out, offsets[i]);
    put32(out, s.size);
    put32(out, s.link);
    put32(out, s.info);
    put32(out, s.align);
    put32(out, s.entsize);
  }

  // Taken after the last growth of `out`, as a resize could move the buffer and leave the pointer
  // dangling.
  std::uint8_t* h = out.data();
  const std::uint8_t ident[16] = {0x7f, 'E', 'L', 'F', 1, 1, 1, 0};
  std::copy(std::begin(ident), std::end(ident), h);
  le::store16(h + 16, 2);  // ET_EXEC
  le::store16(h + 18, elf::kMachineMips);
  le::store32(h + 20, 1);
  le::store32(h + 24, entry_);
  le::store32(h + 28, elf::kEhdrSize);
  le::store32(h + 32, shoff);
  le::store32(h + 36, 0x20924001);  // noreorder, 32-bit mode, MIPS III with the R5900 extension
  le::store16(h + 40, elf::kEhdrSize);
  le::store16(h + 42, elf::kPhdrSize);
  le::store16(h + 44, static_cast<std::uint16_t>(phs.size()));
  le::store16(h + 46, elf::kShdrSize);
  // The count includes the null section, and the name table is the last one: with five entries in
  // secs the count is 6 and the name table's index is 5.
  le::store16(h + 48, static_cast<std::uint16_t>(secs.size() + 1));
  le::store16(h + 50, static_cast<std::uint16_t>(secs.size()));
  for (std::size_t i = 0; i < phs.size(); ++i) {
    std::uint8_t* p = h + elf::kEhdrSize + i * elf::kPhdrSize;
    le::store32(p, elf::kPtLoad);
    le::store32(p + 4, phs[i].offset);
    le::store32(p + 8, phs[i].vaddr);
    le::store32(p + 12, phs[i].vaddr);
    le::store32(p + 16, phs[i].filesz);
    le::store32(p + 20, phs[i].memsz);
    le::store32(p + 24, phs[i].flags);
    le::store32(p + 28, 16);
  }
  return out;
}

std::vector<std::uint8_t> overlay_bytes(std::string_view name, std::uint32_t base, const std::vector<std::uint8_t>& text,
                                        const std::vector<std::uint8_t>& data, std::uint32_t bss_size,
                                        std::uint32_t ctor_start, std::uint32_t ctor_end) {
  namespace h = overlay_header;
  std::vector<std::uint8_t> out(h::kSize, 0);
  std::copy_n("MWo3", 4, out.begin() + h::kMagic);
  le::store32(out.data() + h::kBase, base);
  le::store32(out.data() + h::kTextSize, static_cast<std::uint32_t>(text.size()));
  le::store32(out.data() + h::kDataSize, static_cast<std::uint32_t>(data.size()));
  le::store32(out.data() + h::kBssSize, bss_size);
  le::store32(out.data() + h::kCtorStart, ctor_start);
  le::store32(out.data() + h::kCtorEnd, ctor_end);
  // Copies at most kNameSize - 1 characters, so a long name is cut and the zero already in the
  // header still ends it.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), h::kNameSize - 1), out.begin() + h::kName);
  le::put_bytes(out, text);
  le::put_bytes(out, data);
  return out;
}

}  // namespace tovel::test
