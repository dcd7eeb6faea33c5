/*
 * Turns an MWo3 overlay file into an OverlayModule, compares its header with the place the
 * executable gives it, and adds it to an ExeImage as text, data and bss sections. parse checks the
 * sizes against the file and the 32-bit address space before a module is returned. string_at reads
 * text by address from the sections of an image, crossing from one to the next where they adjoin.
 */
#include "tovel/data/overlay.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "tovel/data/bytes.h"

namespace tovel {

namespace h = overlay_header;

DataResult<OverlayModule> OverlayModule::parse(std::vector<std::uint8_t> bytes) {
  ByteView view(bytes);
  if (bytes.size() < 4 || std::memcmp(bytes.data() + h::kMagic, "MWo3", 4) != 0) {
    return std::unexpected(DataError::format("not an MWo3 overlay"));
  }
  if (bytes.size() < h::kSize) {
    return std::unexpected(DataError::format(
        fmt::format("overlay header runs past the end: 0x{:x} of 0x{:x} bytes", bytes.size(), h::kSize)));
  }
  OverlayModule m;
  m.base = le::u32(view.data() + h::kBase);
  m.text_size = le::u32(view.data() + h::kTextSize);
  m.data_size = le::u32(view.data() + h::kDataSize);
  m.bss_size = le::u32(view.data() + h::kBssSize);
  m.ctor_start = le::u32(view.data() + h::kCtorStart);
  m.ctor_end = le::u32(view.data() + h::kCtorEnd);
  const auto* name = reinterpret_cast<const char*>(view.data() + h::kName);
  // The name may fill its field without a NUL, so the length is bounded by the field.
  m.name.assign(name, strnlen(name, h::kNameSize));

  // The text and data must be in the file; only bss is made of nothing.
  std::uint64_t loaded = std::uint64_t{h::kSize} + m.text_size + m.data_size;
  // The sum is 64-bit because two 32-bit sizes could wrap and pass the test. Bytes after the data
  // are accepted and stay in the image.
  if (loaded > bytes.size()) {
    return std::unexpected(DataError::format(
        fmt::format("overlay {}: text and data run past the end at 0x{:x} (0x{:x} bytes)", m.name, loaded,
                    bytes.size())));
  }
  // The base is the header's address, so the header counts too. An end exactly at 4 GiB is still
  // allowed.
  if (std::uint64_t{m.base} + loaded + m.bss_size > 0x100000000ull) {
    return std::unexpected(DataError::format(
        fmt::format("overlay {}: 0x{:08x} plus its sizes runs past the address space", m.name, m.base)));
  }
  // The bytes move only here, after the last read through the view and the last message that needs
  // their size.
  m.image = std::move(bytes);
  return m;
}

ByteView OverlayModule::loaded() const {
  std::uint64_t n = std::uint64_t{h::kSize} + text_size + data_size;
  return ByteView(image).first(static_cast<std::size_t>(std::min<std::uint64_t>(n, image.size())));
}

DataResult<void> check_placement(const OverlayModule& m, const OverlayPlacement& p) {
  const std::uint64_t text_and_data = std::uint64_t{m.text_size} + m.data_size;
  const bool in_space = m.text_start() >= p.space_start && m.text_start() < p.space_end;
  // The executable's section may either start at the text or include the header. With text 0x100
  // and data 0x40 it must be 0x140 bytes at the text start, or 0x140 plus the header size at the
  // base.
  const bool without_header = p.section_address == m.text_start() && p.section_size == text_and_data;
  const bool with_header = p.section_address == m.base && p.section_size == text_and_data + h::kSize;
  // A placement without a bss size is not compared on that point.
  const bool bss = !p.bss_size || *p.bss_size == m.bss_size;
  if (in_space && (without_header || with_header) && bss) return {};
  std::string section_bss = p.bss_size ? fmt::format(", bss 0x{:x}", *p.bss_size) : "";
  return std::unexpected(DataError::format(fmt::format(
      "overlay {}: the header gives base 0x{:08x}, text 0x{:x}, data 0x{:x}, bss 0x{:x}, but the executable's "
      "{}.prg section lies at 0x{:08x} with 0x{:x} bytes{} in overlay space 0x{:08x}-0x{:08x}",
      p.module, m.base, m.text_size, m.data_size, m.bss_size, p.module, p.section_address, p.section_size,
      section_bss, p.space_start, p.space_end)));
}

ExeImage ExeImage::add_overlay(ExeImage image, const OverlayModule& module) {
  auto piece = [&](std::string_view what, std::uint32_t address, std::size_t offset, std::uint32_t size) {
    ExeSection s;
    s.name = fmt::format("{}:{}", module.name, what);
    s.address = address;
    s.size = size;
    // A section's bytes may be fewer than its size; string_at reads the rest as zeros.
    if (offset < module.image.size()) {
      std::size_t n = std::min<std::size_t>(size, module.image.size() - offset);
      s.bytes.assign(module.image.begin() + offset, module.image.begin() + offset + n);
    }
    image.sections.push_back(std::move(s));
  };
  piece("text", module.text_start(), h::kSize, module.text_size);
  piece("data", module.data_start(), h::kSize + module.text_size, module.data_size);
  // The offset is the end of the file, so the bss section gets a size but no bytes, even when the
  // file has some left after the data.
  piece("bss", module.bss_start(), module.image.size(), module.bss_size);
  return image;
}

namespace exe {

namespace {

const ExeSection* holding(const ExeImage& image, std::uint32_t address) {
  for (const auto& s : image.sections) {
    // Subtracting the start avoids the sum of address and size, which wraps to zero for a section
    // that ends at 4 GiB. Where sections overlap, the first listed wins.
    if (address >= s.address && address - s.address < s.size) return &s;
  }
  return nullptr;
}

}  // namespace

// Fails as not found when the start lies in no section, and as a format error when no NUL comes
// before the sections stop adjoining.
DataResult<std::vector<std::uint8_t>> string_at(const ExeImage& image, std::uint32_t address) {
  const ExeSection* s = holding(image, address);
  if (!s) return std::unexpected(DataError::not_found(fmt::format("0x{:08x} is outside the image", address)));
  std::vector<std::uint8_t> out;
  std::uint32_t at = address;
  while (s) {
    for (std::uint32_t off = at - s->address; off < s->size; ++off) {
      std::uint8_t b = off < s->bytes.size() ? s->bytes[off] : 0;
      if (b == 0) return out;
      out.push_back(b);
    }
    // Text may run on: from a section at 0x1000 of 0x10 bytes the search continues at 0x1010. The
    // 64-bit sum shows when there is no next address.
    std::uint64_t next = std::uint64_t{s->address} + s->size;
    if (next > 0xFFFFFFFFull) break;
    at = static_cast<std::uint32_t>(next);
    s = holding(image, at);
  }
  return std::unexpected(
      DataError::format(fmt::format("the text at 0x{:08x} runs to the end of the image without a NUL", address)));
}

}  // namespace exe
}  // namespace tovel
