/*
 * Turns an ELF file into segments and a symbol map, and puts them into a Machine. read_elf loads
 * the whole file, takes its class from the header and picks each field's offset for ELF32 or
 * ELF64. Its reads go through Reader, which records a failure instead of stopping, so the ok flag
 * has to be tested before the values are used. load_into then copies the segments and looks up
 * `_gp`.
 */
#include "elf_image.h"

#include <cstring>
#include <fstream>
#include <iterator>


namespace tovel::eemu::testing {

namespace {

// A read past the end returns 0 and clears ok, which is never set again, so one test covers a
// group of reads.
struct Reader {
  const std::vector<std::uint8_t>& b;
  bool wide;
  bool ok = true;
  std::uint64_t u(std::uint64_t off, int n) {
    if (off + n > b.size()) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    // Starts at the last byte so that the first ends up lowest: bytes 34 12 give 0x1234.
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[off + i];
    return v;
  }
  std::uint64_t word(std::uint64_t off) { return u(off, wide ? 8 : 4); }
};

}  // namespace

std::optional<std::uint32_t> ElfImage::symbol(std::string_view name) const {
  auto it = symbols.find(name);
  if (it == symbols.end()) return std::nullopt;
  return it->second;
}

void ElfImage::load_into(Machine& m) const {
  // The zeroing must come first, or it would wipe the bytes just written.
  for (const auto& s : segments) {
    (void)m.fill(s.vaddr, s.memsz, 0);
    (void)m.write(s.vaddr, s.bytes);
  }
  m.set_gp(symbol("_gp"));
}

std::expected<ElfImage, std::string> read_elf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 52 bytes is the size of the ELF32 header.
  if (b.size() < 52 || std::memcmp(b.data(), "\x7F" "ELF", 4) != 0 || b[5] != 1)
    return std::unexpected(path + ": not a little-endian ELF file");
  Reader r{b, b[4] == 2};
  const bool w = r.wide;
  ElfImage image;
  const std::uint64_t phoff = r.word(w ? 32 : 28);
  const std::uint64_t shoff = r.word(w ? 40 : 32);
  const std::uint64_t phentsize = r.u(w ? 54 : 42, 2), phnum = r.u(w ? 56 : 44, 2);
  const std::uint64_t shentsize = r.u(w ? 58 : 46, 2), shnum = r.u(w ? 60 : 48, 2);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t p = phoff + i * phentsize;
    if (r.u(p, 4) != 1) continue;  // PT_LOAD
    // ELF64 has p_flags right after p_type, so its offset field starts at 8, not 4.
    const std::uint64_t off = w ? r.u(p + 8, 8) : r.u(p + 4, 4);
    const std::uint64_t vaddr = w ? r.u(p + 16, 8) : r.u(p + 8, 4);
    const std::uint64_t filesz = w ? r.u(p + 32, 8) : r.u(p + 16, 4);
    const std::uint64_t memsz = w ? r.u(p + 40, 8) : r.u(p + 20, 4);
    if (!r.ok || off + filesz > b.size()) return std::unexpected(path + ": a segment past the file");
    image.segments.push_back({static_cast<std::uint32_t>(vaddr), static_cast<std::uint32_t>(memsz),
                              std::vector<std::uint8_t>(b.begin() + off, b.begin() + off + filesz)});
  }
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const std::uint64_t s = shoff + i * shentsize;
    if (r.u(s + 4, 4) != 2) continue;  // SHT_SYMTAB
    const std::uint64_t off = r.word(s + (w ? 24 : 16));
    const std::uint64_t size = r.word(s + (w ? 32 : 20));
    const std::uint64_t link = r.u(s + (w ? 40 : 24), 4);
    const std::uint64_t entsize = r.word(s + (w ? 56 : 36));
    // The symbol table's link field is the section index of its string table.
    const std::uint64_t str = shoff + link * shentsize;
    const std::uint64_t stroff = r.word(str + (w ? 24 : 16));
    // An entry size of zero would keep the loop below from ever advancing.
    if (!r.ok || entsize == 0) return std::unexpected(path + ": a broken symbol table");
    for (std::uint64_t e = off; e + entsize <= off + size; e += entsize) {
      const std::uint64_t name = r.u(e, 4);
      const std::uint64_t value = w ? r.u(e + 8, 8) : r.u(e + 4, 4);
      std::string text;
      for (std::uint64_t k = stroff + name; k < b.size() && b[k] != 0; ++k) text.push_back(static_cast<char>(b[k]));
      // Addresses keep their low 32 bits, so a sign-extended 0xFFFFFFFF80100000 becomes
      // 0x80100000. When a name occurs twice, emplace keeps the first.
      if (!text.empty()) image.symbols.emplace(text, static_cast<std::uint32_t>(value));
    }
  }
  // Catches reads in the symbol loop that ran past the end after the last test.
  if (!r.ok) return std::unexpected(path + ": truncated");
  return image;
}

std::string program_path(std::string_view name) {
#ifdef TOVEL_EEMU_PROGRAMS
  std::string p = std::string(TOVEL_EEMU_PROGRAMS) + "/" + std::string(name);
  if (std::ifstream(p).good()) return p;
#endif
  (void)name;
  return {};
}

}  // namespace tovel::eemu::testing
